// The default file and directory services: those of an older PLC.
#include <cstring>
#include <limits>
#include <optional>

#include "Components/SysFile/SysFile.h"
#include "client/Telegram.h"

using device::ByteOrder;
using device::kExchangeFailed;
using device::RunService;
using device::ServiceResult;
using quorvin::telegram::kStatusOk;
using quorvin::telegram::Reply;
using quorvin::telegram::Request;
using quorvin::telegram::Service;

namespace
{

constexpr size_t kMaxBlockSize = 1000;

/// Besides kStatusOk, a PLC may accept the first block of a download with this status.
constexpr uint16_t kStatusDownloadStarted = 1000;

/// Ends an upload from a PLC that announces more for ever and sends nothing.
constexpr int kMaxEmptyBlocks = 100;

constexpr uint8_t kDirectoryFlag = 1;

/// A name behind its length, which counts the terminator and any padding.
class NameField
{
public:
    static NameField Plain(const char* name) { return {name, 1}; }
    static NameField EvenSized(const char* name) { return {name, 2}; }

    /// False without a name, or when the length does not fit its 16 bits.
    bool IsValid() const { return m_name != nullptr && m_size <= std::numeric_limits<uint16_t>::max(); }

    void AppendTo(Request& request) const
    {
        const std::string_view name = m_name;
        request->U16(static_cast<uint16_t>(m_size)).Bytes(AsBytes(name)).Zeros(m_size - name.size());
    }

private:
    NameField(const char* name, size_t alignment)
        : m_name(name), m_size(name != nullptr ? AlignUp(std::strlen(name) + 1, alignment) : 0)
    {
    }

    const char* m_name;
    size_t m_size;
};

/// For a reply that is a status word alone.
ServiceResult EvaluateStatus(Reply reply)
{
    const uint16_t status = reply->U16();
    if (!reply->Ok())
        return kExchangeFailed;
    return {status == kStatusOk ? PLCCOM_OK : PLCCOM_FAILED};
}

struct UploadBlock
{
    bool more;
    ByteView data;
};

std::optional<UploadBlock> ReadUploadBlock(Reply& reply)
{
    reply->Require(reply->U16() == kStatusOk);
    const UploadBlock block{.more = reply->U16() != 0, .data = reply->Bytes(reply->U16())};
    return reply->Ok() ? std::optional(block) : std::nullopt;
}

bool Write(SysFileHandle file, ByteView data)
{
    return data.empty() || SysFileWrite(file, data.data(), data.size(), nullptr) == data.size();
}

bool Upload(CPLCComBase& plc, std::endian order, const NameField& plcFile, SysFileHandle hostFile)
{
    Request first(Service::UploadFirst, order);
    first->U8(0);
    plcFile.AppendTo(first);
    Request next(Service::UploadNext, order);
    next->U8(0);

    Reply reply = first.Send(plc);
    std::optional<UploadBlock> block = ReadUploadBlock(reply);

    // What the host file held is given up only once the PLC has agreed to send.
    if (!block || SysFileTruncate(hostFile, 0) != ERR_OK)
        return false;

    for (int emptyBlocks = 0; block && emptyBlocks < kMaxEmptyBlocks && Write(hostFile, block->data);)
    {
        if (!block->more)
            return true;
        emptyBlocks = block->data.empty() ? emptyBlocks + 1 : 0;
        reply = next.Send(plc);
        block = ReadUploadBlock(reply);
    }
    return false;
}

ServiceResult Download(CPLCComBase& plc, std::endian order, SysFileHandle hostFile, const NameField& plcFile)
{
    size_t remaining = SysFileGetSizeByHandle(hostFile, nullptr);
    if (remaining == 0)
        return {PLCCOM_FAILED};

    for (bool isFirst = true; remaining > 0; isFirst = false)
    {
        const size_t size = std::min(remaining, kMaxBlockSize);
        remaining -= size;

        Request request(isFirst ? Service::DownloadFirst : Service::DownloadNext, order);
        request->U8(remaining > 0 ? 1 : 0).U16(static_cast<uint16_t>(size));
        if (isFirst)
            plcFile.AppendTo(request);
        if (SysFileRead(hostFile, request->Take(size).data(), size, nullptr) != size)
            return {PLCCOM_FAILED};

        Reply reply = request.Send(plc);
        if (reply.Result() != PLCCOM_OK)
            return {isFirst ? PLCCOM_FAILED : reply.Result(), reply.Result()};
        const uint16_t status = reply->U16();
        if (!reply->Ok())
            return kExchangeFailed;
        if (status != kStatusOk && !(isFirst && status == kStatusDownloadStarted))
            return {PLCCOM_FAILED};
    }
    return {PLCCOM_OK};
}

/// Takes the entries that lie whole within the reply.
std::unique_ptr<CDirInfo> ReadListing(Reply& reply, uint16_t count)
{
    auto listing = std::make_unique<CDirInfo>();
    while (listing->GetCount() < count)
    {
        const uint8_t flags = reply->U8();
        const std::string_view name = reply->TerminatedText();
        if (!reply->Ok())
            break;
        AddToListing(*listing, name.data(), flags & kDirectoryFlag);
    }
    return listing;
}

} // namespace

PlcComResult CPLCComBase::UploadFile(const char* pszPlcFile, const char* pszHostFile, PlcComResult* plResult)
{
    return RunService(plResult, [&]() -> ServiceResult {
        const NameField plcFile = NameField::EvenSized(pszPlcFile);
        if (!plcFile.IsValid())
            return {PLCCOM_INVALID_PARAMETER};

        SysFileGuard hostFile(SysFileOpen(pszHostFile != nullptr ? pszHostFile : pszPlcFile, AM_APPEND_PLUS, nullptr));
        if (!hostFile)
            return {PLCCOM_FILE_OPEN_FAILED};

        const bool done = Upload(*this, ByteOrder(m_bMotorola), plcFile, hostFile.Get()) && hostFile.Close() == ERR_OK;
        return {done ? PLCCOM_OK : PLCCOM_FAILED};
    });
}

PlcComResult CPLCComBase::DownloadFile(const char* pszHostFile, const char* pszPlcFile, PlcComResult* plResult)
{
    return RunService(plResult, [&]() -> ServiceResult {
        const NameField plcFile = NameField::EvenSized(pszPlcFile != nullptr ? pszPlcFile : pszHostFile);
        if (pszHostFile == nullptr || !plcFile.IsValid())
            return {PLCCOM_INVALID_PARAMETER};

        const SysFileGuard hostFile(SysFileOpen(pszHostFile, AM_READ, nullptr));
        if (!hostFile)
            return {PLCCOM_FILE_OPEN_FAILED};
        return Download(*this, ByteOrder(m_bMotorola), hostFile.Get(), plcFile);
    });
}

PlcComResult CPLCComBase::FileRename(const char* pszOldFile, const char* pszNewFile, PlcComResult* plResult)
{
    return RunService(plResult, [&]() -> ServiceResult {
        const NameField oldFile = NameField::Plain(pszOldFile);
        const NameField newFile = NameField::Plain(pszNewFile);
        if (!oldFile.IsValid() || !newFile.IsValid())
            return {PLCCOM_INVALID_PARAMETER};

        Request request(Service::RenameFile, ByteOrder(m_bMotorola));
        request->U8(0);
        oldFile.AppendTo(request);
        newFile.AppendTo(request);
        return EvaluateStatus(request.Send(*this));
    });
}

PlcComResult CPLCComBase::FileDelete(const char* pszFile, PlcComResult* plResult)
{
    return RunService(plResult, [&]() -> ServiceResult {
        const NameField file = NameField::Plain(pszFile);
        if (!file.IsValid())
            return {PLCCOM_INVALID_PARAMETER};

        Request request(Service::DeleteFile, ByteOrder(m_bMotorola));
        request->U8(0);
        file.AppendTo(request);
        return EvaluateStatus(request.Send(*this));
    });
}

PlcComResult CPLCComBase::ReadDirectory(CDirInfo** ppDirInfo, const char* pszBaseDir, PlcComResult* plResult)
{
    return RunService(plResult, [&]() -> ServiceResult {
        const NameField directory = NameField::Plain(pszBaseDir);
        if (ppDirInfo == nullptr || (pszBaseDir != nullptr && !directory.IsValid()))
            return {PLCCOM_INVALID_PARAMETER};

        Request request(Service::ReadDirectory, ByteOrder(m_bMotorola));
        request->U8(0);
        if (pszBaseDir != nullptr)
            directory.AppendTo(request);
        else
            request->U16(0).TerminatedText("");

        Reply reply = request.Send(*this);
        if (reply->U16() != kStatusOk)
            return {PLCCOM_FAILED};
        reply->Skip(sizeof(uint16_t));
        const uint16_t count = reply->U16();
        if (!reply->Ok())
            return kExchangeFailed;

        *ppDirInfo = ReadListing(reply, count).release();
        return {PLCCOM_OK};
    });
}
