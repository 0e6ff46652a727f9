/* A small hash table with text keys that ignore letter case. */
#ifndef QUORVIN_HASH_H
#define QUORVIN_HASH_H

#include "quorvin/Types.h"

/* Base of every value in a Hash. */
class QUORVIN_API HashContent
{
public:
    HashContent();
    HashContent(const HashContent& other);
    HashContent& operator=(const HashContent& other);
    virtual ~HashContent();

    /* Called by Insert once the value is stored, with the table's own copy of the key. */
    virtual void OnInsert(const char* pszKey);
};

/* An IEC type id as the value of a Hash. */
class QUORVIN_API HashVarType : public HashContent
{
public:
    explicit HashVarType(RTS_UI32 ulTypeId);
    HashVarType(const HashVarType& other);
    HashVarType& operator=(const HashVarType& other);
    ~HashVarType() override;

    RTS_UI32 GetTypeId() const;

private:
    RTS_UI32 m_ulTypeId;
};

/* Owns its keys and values. An assignment shares them, so only one of the two tables may be destroyed. */
class QUORVIN_API Hash
{
public:
    static constexpr RTS_I32 kDefaultBuckets = 37;

    /* A table without buckets stores nothing. */
    explicit Hash(RTS_I32 nBucketCount = kDefaultBuckets);
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash& other);
    ~Hash();

    /*
     * Takes over a value that was made with `new` and returns it. When the key exists, or without memory, the value is
     * deleted and the result is null. A table without buckets, or a null key, gives null and leaves the value alone.
     */
    HashContent* Insert(const char* pszKey, HashContent* pValue);

    /* The value stays the table's; null when the key is unknown. */
    HashContent* Find(const char* pszKey) const;

private:
    struct Node;

    Node*& LinkTo(const char* pszKey) const;

    RTS_I32 nBuckets;
    Node** ppBuckets;
};

#endif
