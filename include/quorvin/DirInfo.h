/* The listing of a directory on the PLC. */
#ifndef QUORVIN_DIR_INFO_H
#define QUORVIN_DIR_INFO_H

#include "quorvin/Types.h"

/* One entry, which owns its name. An assignment shares the name, so only one of the two may be destroyed. */
struct QUORVIN_API _DirInfo // NOLINT(bugprone-reserved-identifier): hosts know it by this name
{
    _DirInfo();
    _DirInfo(const _DirInfo&) = delete;
    _DirInfo& operator=(const _DirInfo& other);
    ~_DirInfo();

    RTS_UI32 ulFlag; /* not 0 for a directory */
    char* pszName;
};

/*
 * The caller of ReadDirectory owns the listing and frees it with `delete`. An assignment shares the entries, so only
 * one of the two listings may be destroyed.
 */
class QUORVIN_API CDirInfo
{
public:
    CDirInfo();
    CDirInfo(const CDirInfo&) = delete;
    CDirInfo& operator=(const CDirInfo& other);
    ~CDirInfo();

    /* Appends an entry with a copy of the name. Returns 1, or 0 without memory. */
    RTS_I32 AddEntry(const char* pszName, RTS_UI32 ulFlag);

    /* Returns 1 and fills the outputs that are not null, or 0 for a bad index. The name stays the listing's. */
    RTS_I32 GetEntry(const char** ppszName, RTS_UI32* pulFlag, RTS_I32 lIndex) const;

    RTS_UI32 GetCount() const;

private:
    _DirInfo** ppEntries;
    RTS_UI32 ulCount;
};

#endif
