// The services that describe, read and write a file of the PLC, one block at a time.
#include "arti/services/Files.h"

#include <string>

#include "arti/services/Replies.h"
#include "support/ByteWriter.h"

using namespace quorvin::arti;

namespace
{

constexpr RTS_UI8 kServiceWriteFirst = 0x2F;
constexpr RTS_UI8 kServiceWriteNext = 0x30;
constexpr RTS_UI8 kServiceReadFirst = 0x31;
constexpr RTS_UI8 kServiceReadNext = 0x32;
constexpr RTS_UI8 kServiceFileInfo = 0x34;

constexpr RTS_UI16 kStatusNotFound = 50;
constexpr RTS_UI16 kStatusFileError = 80;

constexpr size_t kMaxRequestSize = 1024;

// Early versions of this hardware want to be told the drive.
constexpr RTS_UI16 kHardwareWithDrive = 1;
constexpr RTS_UI16 kFirstVersionWithoutDrive = 1200;
constexpr char kDrive[] = "ide0:\\";

class FileRequest
{
public:
    FileRequest(RTS_UI8 service, ARTICallFlags flags) : m_flags(flags), m_out(m_bytes, ByteOrderOf(flags))
    {
        m_out.U8(service);
    }

    ByteWriter* operator->() { return &m_out; }

    void AddName(std::string_view name)
    {
        const size_t fieldSize = AlignUp(name.size() + 1, 2);
        m_out.U16(static_cast<RTS_UI16>(fieldSize)).Bytes(AsBytes(name)).Zeros(fieldSize - name.size());
    }

    ARTIResult Send(ARTIChannelEntry& channel, RTS_UI32 timeoutMs) const
    {
        if (!m_out.Ok())
            return ARTI_ERR_REQUEST_SIZE;
        return channel.driver->Send(channel.number, m_out.Written(), m_flags, timeoutMs);
    }

private:
    ARTICallFlags m_flags;
    std::byte m_bytes[kMaxRequestSize]{};
    ByteWriter m_out;
};

ARTIResult AskForFile(ARTIChannelEntry& channel, RTS_UI8 service, ARTICallFlags flags, RTS_UI32 timeoutMs,
                      const char* name)
{
    const HardwareDescription hardware = channel.hardware;
    const bool needsDrive = hardware.type == kHardwareWithDrive && hardware.version < kFirstVersionWithoutDrive;
    FileRequest request(service, flags);
    request->U8(0);
    request.AddName(std::string(needsDrive ? kDrive : "") + name);
    return request.Send(channel, timeoutMs);
}

ARTIResult FailureOf(RTS_UI16 status)
{
    return status == kStatusFileError ? ARTI_ERR_FILE : ARTI_ERR_FAILED;
}

/// Where the caller of a read wants its data.
struct PartBuffer
{
    void*& memory;
    size_t capacity;
    bool replaceable;

    /// The bytes stored, or a negative code.
    RTS_I32 Store(ByteView data)
    {
        if (data.size() > capacity && replaceable)
        {
            ARTIDeleteBuffer(&memory);
            if (const ARTIResult result = ARTIGetBuffer(&memory, static_cast<RTS_I32>(data.size())); result != ARTI_OK)
                return result;
            capacity = data.size();
        }
        const size_t count = std::min(data.size(), capacity);
        std::copy_n(data.begin(), count, static_cast<std::byte*>(memory));
        return static_cast<RTS_I32>(count);
    }
};

RTS_I32 EvaluatePart(RTS_UI16 status, ByteReader& in, PartBuffer buffer, RTS_UI32& length)
{
    if (status != kStatusOk)
        return FailureOf(status);
    const RTS_UI16 continuation = in.U16();
    const size_t announced = in.U16();
    if (!in.Ok())
        return ARTI_ERR_REPLY_SIZE;
    const RTS_I32 stored = buffer.Store(in.Bytes(std::min(announced, in.Remaining())));
    if (stored < 0)
        return stored;
    length = stored;
    return continuation;
}

} // namespace

ARTIResult quorvin::arti::WriteFileBlock(ARTIChannelEntry& channel, ARTICallFlags flags, RTS_UI32 timeoutMs,
                                         ByteView data, const char* name)
{
    FileRequest request(name != nullptr ? kServiceWriteFirst : kServiceWriteNext, flags);
    request->U8(data.size() == kFullFileBlock).U16(static_cast<RTS_UI16>(data.size()));
    if (name != nullptr)
        request.AddName(name);
    request->Bytes(data);
    return request.Send(channel, timeoutMs);
}

ARTIResult ARTIGetRTFileInfo(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs, const char* pszFile)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) {
        return pszFile != nullptr ? AskForFile(entry, kServiceFileInfo, flags, ulTimeoutMs, pszFile) : ARTI_ERR_FAILED;
    });
}

ARTIResult ARTIResultGetRTFileInfo(ARTIChannel channel, RTS_UI32* pulSize)
{
    SetOptional(pulSize, 0);
    return WithChannel(channel, [&](ARTIChannelEntry& entry) -> ARTIResult {
        if (pulSize == nullptr)
            return ARTI_ERR_FAILED;
        return EvaluateReply(entry, [&](RTS_UI16 status, ByteReader& in) -> ARTIResult {
            if (status != kStatusOk)
                return status == kStatusNotFound ? ARTI_ERR_FILE_NOT_FOUND : FailureOf(status);
            *pulSize = in.U32();
            return in.Ok() ? ARTI_OK : ARTI_ERR_REPLY_SIZE;
        });
    });
}

ARTIResult ARTIReadRTFile(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs, const char* pszFile)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) {
        return pszFile != nullptr ? AskForFile(entry, kServiceReadFirst, flags, ulTimeoutMs, pszFile)
                                  : FileRequest(kServiceReadNext, flags).Send(entry, ulTimeoutMs);
    });
}

RTS_I32 ARTIResultReadRTFile(ARTIChannel channel, void* pBuffer, RTS_UI32* pulLength, RTS_I32 lCapacity)
{
    RTS_UI32 unwanted = 0;
    return ARTIResultReadRTFileExt(channel, lCapacity > 0 ? &pBuffer : nullptr,
                                   pulLength != nullptr ? pulLength : &unwanted, lCapacity, false);
}

RTS_I32 ARTIResultReadRTFileExt(ARTIChannel channel, void** ppBuffer, RTS_UI32* pulLength, RTS_I32 lCapacity,
                                RTS_UI8 bAllocate)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) -> RTS_I32 {
        if (ppBuffer == nullptr || pulLength == nullptr || lCapacity < 0 || (*ppBuffer == nullptr && bAllocate == 0))
            return ARTI_ERR_FAILED;
        *pulLength = 0;
        const PartBuffer buffer{.memory = *ppBuffer,
                                .capacity = *ppBuffer != nullptr ? static_cast<size_t>(lCapacity) : 0,
                                .replaceable = bAllocate != 0};
        return EvaluateReply(
            entry, [&](RTS_UI16 status, ByteReader& in) { return EvaluatePart(status, in, buffer, *pulLength); });
    });
}

ARTIResult ARTIWriteRTFile(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs, const void* pData,
                           RTS_I32 lSize, const char* pszFile)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) -> ARTIResult {
        if (pData == nullptr || lSize < 0)
            return ARTI_ERR_FAILED;
        return WriteFileBlock(entry, flags, ulTimeoutMs, AsBytes(pData, lSize), pszFile);
    });
}

ARTIResult ARTIResultWriteRTFile(ARTIChannel channel)
{
    return WithChannel(channel, EvaluateStatus);
}
