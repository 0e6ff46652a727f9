// Copying a file from and to the PLC, block by block.
#include "Components/SysFile/SysFile.h"
#include "services/Operation.h"
#include "services/PLCComBase3.h"

using namespace quorvin::online;
using namespace device;

namespace
{

constexpr RTS_UI32 kTagFileName = 1;
constexpr RTS_UI32 kTagFileSize = 2;
constexpr RTS_UI32 kTagHandle = 3;
constexpr RTS_UI32 kTagBlock = 5;
constexpr RTS_UI32 kTagBlockLength = 6;
constexpr RTS_UI32 kTagLastBlock = 7;
constexpr RTS_UI32 kTagEnd = 7;
constexpr RTS_UI32 kTagResult = 8;
constexpr RTS_UI32 kTagStarted = 0x84;

/// The PLC's other word for a download that has arrived.
constexpr RTS_UI16 kDownloadAccepted = 0x801;

/// What a download block leaves free in the send buffer.
constexpr RTS_UI32 kBlockMargin = 6;

/// One transfer. Once the PLC has given a handle, it has to be ended or aborted.
class Transfer
{
public:
    Transfer(CPLCComBase3& plc, const char* plcFile) : m_plc(plc), m_plcFile(plcFile) {}

    ServiceResult Upload(const char* hostFile);
    PlcComResult Download(const char* hostFile);

private:
    bool Start(Service service);
    ServiceResult Finish(bool complete, RTS_UI16 otherSuccess = kPlcOk);

    /// Without a handle nothing can move, which is right only for an empty file.
    bool MayProceed() const { return m_agreed && (m_handle != 0 || m_size == 0); }

    bool ReceiveFile(const char* hostFile);
    bool ReceiveBlock(SysFileHandle file);
    bool Store(SysFileHandle file, ByteView data);
    bool SendBlock(SysFileHandle file);

    CPLCComBase3& m_plc;
    const char* m_plcFile;
    bool m_agreed = false;
    RTS_UI32 m_handle = 0;
    RTS_UI32 m_size = 0;
    RTS_UI32 m_done = 0;
    bool m_lastBlockCame = false;
};

/// False when the exchange failed. An upload learns the size here.
bool Transfer::Start(Service service)
{
    bool sizeKnown = service.id != kStartUpload.id;
    const auto read = [&](Tag& tag) {
        if (tag.Id() == kTagHandle)
            m_handle = tag.U32();
        else if (tag.Id() == kTagResult)
            m_agreed = tag.U16() == kPlcOk;
        else if (tag.Id() == kTagFileSize && service.id == kStartUpload.id)
        {
            tag.Skip(sizeof(RTS_UI32));
            m_size = tag.U32();
            sizeKnown = true;
        }
    };
    Request request = m_plc.NewRequest(service);
    request.Text(kTagFileName, m_plcFile).Begin(kTagFileSize).U32(0).U32(m_size).End();
    const bool answered = m_plc.Exchange(request).WalkInside(kTagStarted, read);

    // A file whose size is not told must not pass for an empty one.
    m_agreed = m_agreed && sizeKnown;
    return answered;
}

ServiceResult Transfer::Finish(bool complete, RTS_UI16 otherSuccess)
{
    if (m_handle == 0)
        return {OkIf(complete)};

    Request request = m_plc.NewRequest(complete ? kEndTransfer : kAbortTransfer);
    request.Begin(kTagEnd).U32(m_handle).TerminatedText(m_plcFile).End();
    Reply reply = m_plc.Exchange(request);
    const std::optional<RTS_UI16> result = reply.FindResult(kTagEnd);
    if (!reply.Accepted())
        return kExchangeFailed;
    return {OkIf(complete && (result == kPlcOk || result == otherSuccess))};
}

ServiceResult Transfer::Upload(const char* hostFile)
{
    if (!Start(kStartUpload))
        return kExchangeFailed;
    return Finish(MayProceed() && ReceiveFile(hostFile));
}

bool Transfer::ReceiveFile(const char* hostFile)
{
    SysFileGuard file(SysFileOpen(hostFile, AM_WRITE, nullptr));
    if (!file)
        return false;
    while (m_done < m_size && !m_lastBlockCame)
    {
        if (!ReceiveBlock(file.Get()))
            return false;
    }
    return m_done == m_size && (m_lastBlockCame || m_size == 0) && file.Close() == ERR_OK;
}

/// False also for a reply that brings nothing, lest the PLC be asked for ever.
bool Transfer::ReceiveBlock(SysFileHandle file)
{
    const RTS_UI32 doneBefore = m_done;
    RTS_UI32 length = 0;
    bool good = true;
    Request request = m_plc.NewRequest(kUploadBlock);
    request.Begin(kTagBlock).U32(m_handle).U32(0).End();
    const bool answered = m_plc.Exchange(request).Walk([&](Tag& tag) {
        if (tag.Id() == kTagBlockLength)
            length = tag.U32();
        else if (tag.Id() == kTagResult)
            good = tag.U16() == kPlcOk && good;
        else if (tag.Id() == kTagBlock || tag.Id() == kTagLastBlock)
        {
            good = good && Store(file, tag.Bytes(length));
            m_lastBlockCame = m_lastBlockCame || tag.Id() == kTagLastBlock;
        }
    });
    return answered && good && m_done > doneBefore;
}

bool Transfer::Store(SysFileHandle file, ByteView data)
{
    if (data.size() > m_size - m_done ||
        (!data.empty() && SysFileWrite(file, data.data(), data.size(), nullptr) != data.size()))
        return false;
    m_done += static_cast<RTS_UI32>(data.size());
    return true;
}

PlcComResult Transfer::Download(const char* hostFile)
{
    const SysFileGuard file(SysFileOpen(hostFile, AM_READ, nullptr));
    RTS_RESULT sizeResult = ERR_FAILED;
    const RTS_SIZE size = file ? SysFileGetSizeByHandle(file.Get(), &sizeResult) : 0;
    m_size = static_cast<RTS_UI32>(size);
    if (sizeResult != ERR_OK || m_size != size || !Start(kStartDownload))
        return PLCCOM_FAILED;

    bool good = MayProceed();
    while (good && m_done < m_size)
        good = SendBlock(file.Get());
    return Finish(good, kDownloadAccepted).outcome;
}

bool Transfer::SendBlock(SysFileHandle file)
{
    Request request = m_plc.NewRequest(kDownloadBlock);
    ByteWriter lengthField = request.NumberToFollow(kTagBlockLength);
    const RTS_UI32 space = request.Begin(kTagBlock).U32(m_handle).Available();
    if (space <= kBlockMargin)
        return false;

    const RTS_UI32 length = std::min(space - kBlockMargin, m_size - m_done);
    const MutableByteView block = request.Reserve(length);
    if (SysFileRead(file, block.data(), block.size(), nullptr) != length)
        return false;
    request.End();
    lengthField.U32(length);

    m_done += length;
    return m_plc.Exchange(request).FindResult(kTagBlock) == kPlcOk;
}

} // namespace

PlcComResult CPLCComBase3::UploadFile(const char* pszPlcFile, const char* pszHostFile, PlcComResult* plResult)
{
    Trace(*this, "CPLCComBase3: ->UploadFile(): pszPlc=%p, pszHost=%p", pszPlcFile, pszHostFile);
    return RunOperation(*this, "UploadFile", plResult, [&]() -> ServiceResult {
        if (pszPlcFile == nullptr)
            return {PLCCOM_INVALID_PARAMETER};
        return Transfer(*this, pszPlcFile).Upload(pszHostFile != nullptr ? pszHostFile : pszPlcFile);
    });
}

/// Even a failed exchange shows only in the outcome.
PlcComResult CPLCComBase3::DownloadFile(const char* pszHostFile, const char* pszPlcFile, PlcComResult* plResult)
{
    Trace(*this, "CPLCComBase3: ->DownloadFile(): pszHost=%p, pszPlc=%p", pszHostFile, pszPlcFile);
    return RunOperation(*this, "DownloadFile", plResult, [&]() -> ServiceResult {
        if (pszHostFile == nullptr)
            return {PLCCOM_INVALID_PARAMETER};
        return {Transfer(*this, pszPlcFile != nullptr ? pszPlcFile : pszHostFile).Download(pszHostFile)};
    });
}
