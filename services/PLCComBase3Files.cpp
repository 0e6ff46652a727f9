// The PLC's files and directories: deleting, renaming, creating and listing them.
#include "services/Operation.h"
#include "services/PLCComBase3.h"

using namespace quorvin::online;
using namespace device;

namespace
{

constexpr RTS_UI32 kTagFileName = 1;
constexpr RTS_UI32 kTagResult = 8;
constexpr RTS_UI32 kTagDirectoryName = 0x0B;
constexpr RTS_UI32 kTagContinueFrom = 0x0C;
constexpr RTS_UI32 kTagEntries = 0x8D;
constexpr RTS_UI32 kTagEntry = 0x90;
constexpr RTS_UI32 kTagEntryName = 0x0E;
constexpr RTS_UI32 kTagEntryData = 0x0F;
constexpr RTS_UI32 kTagContinuation = 0x1F;

constexpr size_t kEntryFlagsOffset = 16;
constexpr RTS_UI32 kEntryIsDirectory = 2;

/// A service that takes only names, each in a tag of the same id.
PlcComResult RunOnNames(CPLCComBase3& plc, const char* operation, Service service, RTS_UI32 nameTag,
                        std::initializer_list<const char*> names, PlcComResult* plResult)
{
    return RunOperation(plc, operation, plResult, [&]() -> ServiceResult {
        Request request = plc.NewRequest(service);
        for (const char* name : names)
        {
            if (name == nullptr)
                return {PLCCOM_INVALID_PARAMETER};
            request.Text(nameTag, name);
        }
        Reply reply = plc.Exchange(request);
        const bool done = reply.FindResult(kTagResult) == kPlcOk;
        return reply.Accepted() ? ServiceResult{OkIf(done)} : kExchangeFailed;
    });
}

/// Collects a listing from as many replies as the PLC needs for it.
class DirectoryReader
{
public:
    DirectoryReader(CPLCComBase3& plc, CDirInfo& listing) : m_plc(plc), m_listing(listing) {}

    ServiceResult Read(const char* directory);

private:
    bool ReadPage(Request& request);
    void ReadEntry(Tag& entry);

    CPLCComBase3& m_plc;
    CDirInfo& m_listing;
    bool m_good = true;
    bool m_more = false;
    RTS_UI32 m_continuation = 0;
};

ServiceResult DirectoryReader::Read(const char* directory)
{
    Request first = m_plc.NewRequest(kReadDirectory);
    if (directory != nullptr)
        first.Text(kTagDirectoryName, directory);
    if (!ReadPage(first))
        return kExchangeFailed;

    while (m_continuation != 0 && std::exchange(m_more, false))
    {
        const std::pair before(m_continuation, m_listing.GetCount());
        Request next = m_plc.NewRequest(kReadDirectory);
        next.Number(kTagContinueFrom, m_continuation);
        if (!ReadPage(next) || (m_more && before == std::pair(m_continuation, m_listing.GetCount())))
            return kExchangeFailed;
    }
    return {OkIf(m_good)};
}

bool DirectoryReader::ReadPage(Request& request)
{
    Reply reply = m_plc.Exchange(request);
    const bool answered = reply.WalkInside(kTagEntries, [&](Tag& tag) {
        if (tag.Id() == kTagEntry)
            ReadEntry(tag);
    });
    m_good = m_good && reply.Error() == kPlcOk;
    return answered;
}

void DirectoryReader::ReadEntry(Tag& entry)
{
    std::optional<std::string> name;
    entry.Walk([&](Tag& tag) {
        if (tag.Id() == kTagEntryName)
            name = tag.RestAsText();
        else if (tag.Id() == kTagEntryData)
        {
            tag.Skip(kEntryFlagsOffset);
            const RTS_UI32 flags = tag.U32();
            if (name && m_listing.AddEntry(name->c_str(), flags & kEntryIsDirectory) == 0)
                m_good = false;
            name.reset();
        }
        else if (tag.Id() == kTagResult)
        {
            const RTS_UI16 result = tag.U16();
            m_more = m_more || result == kPlcMoreToCome;
            m_good = m_good && (result == kPlcOk || result == kPlcMoreToCome);
        }
        else if (tag.Id() == kTagContinuation)
            m_continuation = tag.U32();
    });
}

} // namespace

PlcComResult CPLCComBase3::FileRename(const char* pszOldFile, const char* pszNewFile, PlcComResult* plResult)
{
    Trace(*this, "CPLCComBase3: ->FileRename(): pszOldFile=%p, pszNewFile=%p", pszOldFile, pszNewFile);
    return RunOnNames(*this, "FileRename", kRenameFile, kTagFileName, {pszOldFile, pszNewFile}, plResult);
}

PlcComResult CPLCComBase3::FileDelete(const char* pszFile, PlcComResult* plResult)
{
    Trace(*this, "CPLCComBase3: ->FileDelete(): pszFile=%p", pszFile);
    return RunOnNames(*this, "FileDelete", kDeleteFile, kTagFileName, {pszFile}, plResult);
}

PlcComResult CPLCComBase3::CreateDirectory(const char* pszDir, PlcComResult* plResult)
{
    Trace(*this, "CPLCComBase3: ->CreateDirectory(): pszDir=%p", pszDir);
    return RunOnNames(*this, "CreateDirectory", kCreateDirectory, kTagDirectoryName, {pszDir}, plResult);
}

PlcComResult CPLCComBase3::RenameDirectory(const char* pszOldDir, const char* pszNewDir, PlcComResult* plResult)
{
    Trace(*this, "CPLCComBase3: ->RenameDirectory(): pszOldDir=%p, pszNewDir=%p", pszOldDir, pszNewDir);
    return RunOnNames(*this, "RenameDirectory", kRenameDirectory, kTagDirectoryName, {pszOldDir, pszNewDir}, plResult);
}

PlcComResult CPLCComBase3::DeleteDirectory(const char* pszDir, PlcComResult* plResult)
{
    Trace(*this, "CPLCComBase3: ->DeleteDirectory(): pszDir=%p", pszDir);
    return RunOnNames(*this, "DeleteDirectory", kDeleteDirectory, kTagDirectoryName, {pszDir}, plResult);
}

PlcComResult CPLCComBase3::ReadDirectory(CDirInfo** ppDirInfo, const char* pszBaseDir, PlcComResult* plResult)
{
    Trace(*this, "CPLCComBase3: ->ReadDirectory(): pszBaseDir=%p", pszBaseDir);
    return RunOperation(*this, "ReadDirectory", plResult, [&]() -> ServiceResult {
        if (ppDirInfo == nullptr)
            return {PLCCOM_INVALID_PARAMETER};
        auto listing = std::make_unique<CDirInfo>();
        const ServiceResult result = DirectoryReader(*this, *listing).Read(pszBaseDir);
        if (result.outcome == PLCCOM_OK)
            *ppDirInfo = listing.release();
        return result;
    });
}
