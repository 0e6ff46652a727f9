// Writing a whole file to the PLC.
#include <string>

#include "Components/SysFile/SysFile.h"
#include "arti/services/Files.h"
#include "arti/services/Replies.h"

using namespace quorvin::arti;

namespace
{

constexpr RTS_UI32 kWhole = 100;

struct Download
{
    ARTIChannelEntry& channel;
    ARTICallFlags flags;
    RTS_UI32 timeoutMs;
    std::string remoteName;

    ARTIResult PutData(ByteView data) const;
    ARTIResult PutFile(const char* localName) const;
    ARTIResult PutFileAndKeepResult(const char* localName) const;
};

/// An answer that nobody has fetched would pass for that to the first block, and so on up to the last, whose own
/// answer would go unread.
ARTIResult DropEarlierAnswers(const ARTIChannelEntry& channel)
{
    ARTIDrvBase& driver = *channel.driver;
    for (RTS_I32 state = driver.GetState(channel.number); state != ARTI_STATE_IDLE;
         state = driver.GetState(channel.number))
    {
        if (state == ARTI_STATE_PENDING)
            return driver.GetLastDriverError() != ARTI_OK ? ARTI_ERR_FAILED : ARTI_ERR_BUSY;
        driver.ReleaseMessage(channel.number);
    }
    return ARTI_OK;
}

ARTIResult Download::PutData(ByteView data) const
{
    const DriverAccess access(channel);
    if (!access)
        return ARTI_ERR_CHANNEL;

    channel.transfer.Start(static_cast<RTS_UI32>(data.size()));
    if (const ARTIResult result = DropEarlierAnswers(channel); result != ARTI_OK)
        return result;
    size_t done = 0;
    while (done < data.size() && channel.transfer.Get().active)
    {
        const ByteView block = data.subspan(done, std::min(kFullFileBlock, data.size() - done));
        const char* name = done == 0 ? remoteName.c_str() : nullptr;
        const ARTIResult sent = WriteFileBlock(channel, flags | ARTI_SYNCHRONOUS, timeoutMs, block, name);
        if (const ARTIResult result = sent == ARTI_OK ? EvaluateStatus(channel) : sent; result != ARTI_OK)
            return result;
        done += block.size();
        channel.transfer.SetDone(static_cast<RTS_UI32>(done));
    }
    channel.transfer.Stop();
    return done == data.size() ? ARTI_OK : ARTI_ERR_TRANSFER_STOPPED;
}

ARTIResult Download::PutFile(const char* localName) const
{
    const DriverAccess access(channel);
    if (!access)
        return ARTI_ERR_CHANNEL;

    SysFileGuard file(SysFileOpen(localName, AM_READ, nullptr));
    const RTS_SIZE size = file ? SysFileGetSizeByHandle(file.Get(), nullptr) : 0;
    if (size == 0)
        return ARTI_ERR_FILE;
    if (size > INT32_MAX)
        return ARTI_ERR_MEMORYFATAL;
    std::vector<std::byte> data(size);
    if (SysFileRead(file.Get(), data.data(), size, nullptr) != size)
        return ARTI_ERR_MEMORYFATAL;
    file.Close();
    return PutData(data);
}

// Under the access lock, so that the result cannot overwrite that of a later download.
ARTIResult Download::PutFileAndKeepResult(const char* localName) const
{
    const DriverAccess access(channel);
    const ARTIResult result = NoThrow(ARTI_ERR_MEMORYFATAL, [&] { return PutFile(localName); });
    channel.transfer.SetResult(result);
    return result;
}

ARTIResult PutFileInBackground(const Download& download, const std::string& localName, SysEventHandle done)
{
    const DriverAccess access(download.channel);
    const auto work = [download, localName, done] {
        download.PutFileAndKeepResult(localName.c_str());
        SysEventSet(done);
    };
    if (!access || !download.channel.StartDownloadThread(work))
        return ARTI_ERR_FAILED;
    download.channel.transfer.SetResult(ARTI_OK);
    return ARTI_OK;
}

} // namespace

ARTIResult ARTIPutFileData(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs, const void* pData,
                           RTS_I32 lSize, const char* pszRemoteFile)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) -> ARTIResult {
        if (pData == nullptr || lSize < 0 || pszRemoteFile == nullptr)
            return ARTI_ERR_FAILED;
        return Download{entry, flags, ulTimeoutMs, pszRemoteFile}.PutData(AsBytes(pData, lSize));
    });
}

ARTIResult ARTIPutFile(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs, const char* pszLocalFile,
                       const char* pszRemoteFile)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) -> ARTIResult {
        if (pszLocalFile == nullptr || pszRemoteFile == nullptr)
            return ARTI_ERR_FAILED;
        return Download{entry, flags, ulTimeoutMs, pszRemoteFile}.PutFile(pszLocalFile);
    });
}

ARTIResult ARTIPutFileExt(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs, const char* pszLocalFile,
                          const char* pszRemoteFile, RTS_HANDLE hEvent)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) -> ARTIResult {
        if (pszLocalFile == nullptr || pszRemoteFile == nullptr)
            return ARTI_ERR_FAILED;
        const Download download{entry, flags, ulTimeoutMs, pszRemoteFile};
        return hEvent == RTS_INVALID_HANDLE ? download.PutFileAndKeepResult(pszLocalFile)
                                            : PutFileInBackground(download, pszLocalFile, hEvent);
    });
}

ARTIResult ARTIResultPutFileExt(ARTIChannel channel)
{
    return WithChannel(channel, [](ARTIChannelEntry& entry) { return entry.transfer.Get().result; });
}

RTS_I32 ARTIGetTransferState(ARTIChannel channel, RTS_UI32* pulPercent, RTS_UI32* pulTotalBytes)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) -> RTS_I32 {
        if (pulPercent == nullptr)
            return ARTI_ERR_FAILED;
        const Transfer::State state = entry.transfer.Get();
        SetOptional(pulTotalBytes, state.total);
        *pulPercent = state.total != 0 ? static_cast<RTS_UI32>(RTS_UI64{state.done} * kWhole / state.total) : 0;
        if (state.total == 0)
            return ARTI_TRANSFER_NONE;
        if (state.active)
            return ARTI_TRANSFER_ACTIVE;
        return *pulPercent == kWhole ? ARTI_TRANSFER_COMPLETE : ARTI_TRANSFER_INCOMPLETE;
    });
}

ARTIResult ARTIStopTransfer(ARTIChannel channel)
{
    return WithChannel(channel, [](ARTIChannelEntry& entry) {
        entry.transfer.Stop();
        return ARTI_OK;
    });
}
