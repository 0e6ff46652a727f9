#include "quorvin/DirInfo.h"

#include <bit>
#include <span>

#include "support/HostMemory.h"
#include "support/Scope.h"
#include "support/Text.h"

_DirInfo::_DirInfo() : ulFlag(0), pszName(nullptr) {}

_DirInfo& _DirInfo::operator=(const _DirInfo& other) = default;

_DirInfo::~_DirInfo()
{
    FreeText(pszName);
}

CDirInfo::CDirInfo() : ppEntries(nullptr), ulCount(0) {}

CDirInfo& CDirInfo::operator=(const CDirInfo& other) = default;

CDirInfo::~CDirInfo()
{
    for (const _DirInfo* entry : std::span(ppEntries, ulCount))
        delete entry;
    delete[] ppEntries;
}

RTS_I32 CDirInfo::AddEntry(const char* pszName, RTS_UI32 ulFlag)
{
    return NoThrow([&] {
        auto entry = std::make_unique<_DirInfo>();
        entry->ulFlag = ulFlag;
        ReplaceText(entry->pszName, TextOrEmpty(pszName));

        // The array doubles, so it is full exactly when the count is 0 or a power of two.
        if (std::popcount(ulCount) <= 1)
        {
            auto larger = std::make_unique<_DirInfo*[]>(std::bit_ceil(ulCount + 1));
            std::copy_n(ppEntries, ulCount, larger.get());
            delete[] ppEntries;
            ppEntries = larger.release();
        }
        ppEntries[ulCount++] = entry.release();
    });
}

RTS_I32 CDirInfo::GetEntry(const char** ppszName, RTS_UI32* pulFlag, RTS_I32 lIndex) const
{
    if (lIndex < 0 || static_cast<RTS_UI32>(lIndex) >= ulCount)
        return 0;
    SetOptional(ppszName, ppEntries[lIndex]->pszName);
    SetOptional(pulFlag, ppEntries[lIndex]->ulFlag);
    return 1;
}

RTS_UI32 CDirInfo::GetCount() const
{
    return ulCount;
}
