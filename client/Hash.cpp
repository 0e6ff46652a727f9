#include "quorvin/Hash.h"

#include <memory>
#include <string>

#include "support/Scope.h"
#include "support/Text.h"

namespace
{

size_t BucketOf(std::string_view key, RTS_I32 bucketCount)
{
    constexpr uint64_t kMultiplier = 17;
    uint64_t hash = 0;
    for (const char c : key)
        hash = (kMultiplier * hash + static_cast<unsigned char>(ToUpperAscii(c))) % bucketCount;
    return static_cast<size_t>(key.size() == 1 ? kMultiplier * hash % bucketCount : hash);
}

} // namespace

HashContent::HashContent() = default;
HashContent::HashContent(const HashContent& other) = default;
HashContent& HashContent::operator=(const HashContent& other) = default;
HashContent::~HashContent() = default;

void HashContent::OnInsert(const char* /*pszKey*/) {}

HashVarType::HashVarType(RTS_UI32 ulTypeId) : m_ulTypeId(ulTypeId) {}

HashVarType::HashVarType(const HashVarType& other) = default;
HashVarType& HashVarType::operator=(const HashVarType& other) = default;
HashVarType::~HashVarType() = default;

RTS_UI32 HashVarType::GetTypeId() const
{
    return m_ulTypeId;
}

struct Hash::Node
{
    std::string key;
    std::unique_ptr<HashContent> value;
    Node* next = nullptr;
};

Hash::Hash(RTS_I32 nBucketCount) : nBuckets(nBucketCount), ppBuckets(nullptr)
{
    if (nBuckets > 0)
        NoThrow([&] { ppBuckets = new Node*[nBuckets](); });
}

Hash& Hash::operator=(const Hash& other) = default;

Hash::~Hash()
{
    for (RTS_I32 i = 0; ppBuckets != nullptr && i < nBuckets; ++i)
    {
        while (const Node* node = ppBuckets[i])
        {
            ppBuckets[i] = node->next;
            delete node;
        }
    }
    delete[] ppBuckets;
}

/// The link that points to the key's node, or the null link at the end of its chain.
Hash::Node*& Hash::LinkTo(const char* pszKey) const
{
    Node** link = &ppBuckets[BucketOf(pszKey, nBuckets)];
    while (*link != nullptr && !EqualsIgnoringCase((*link)->key, pszKey))
        link = &(*link)->next;
    return *link;
}

HashContent* Hash::Insert(const char* pszKey, HashContent* pValue)
{
    if (ppBuckets == nullptr || pszKey == nullptr)
        return nullptr;

    std::unique_ptr<HashContent> value(pValue);
    Node*& link = LinkTo(pszKey);
    if (link != nullptr || !NoThrow([&] { link = new Node{pszKey, std::move(value)}; }))
        return nullptr;
    if (link->value != nullptr)
        link->value->OnInsert(link->key.c_str());
    return link->value.get();
}

HashContent* Hash::Find(const char* pszKey) const
{
    const Node* node = ppBuckets != nullptr && pszKey != nullptr ? LinkTo(pszKey) : nullptr;
    return node != nullptr ? node->value.get() : nullptr;
}
