// The services login, logout, runtime state and identity.
#include <array>

#include "arti/services/Replies.h"
#include "support/ByteWriter.h"
#include "support/Text.h"

using namespace quorvin::arti;

namespace
{

constexpr RTS_UI8 kServiceLogin = 1;
constexpr RTS_UI8 kServiceLogout = 2;
constexpr RTS_UI8 kServiceState = 16;
constexpr RTS_UI8 kServiceIdentity = 17;

constexpr size_t kLoginRequestSize = 14;
constexpr RTS_UI32 kLoginWords[] = {3, 5};
constexpr RTS_UI16 kLoginAccepted = 1000;
constexpr size_t kLongLoginReplySize = 206;
constexpr size_t kBufferSizeOffset = 14;

constexpr RTS_UI8 kUnknownState = 255;
constexpr RTS_UI32 kUnknownProject = 0xFFFFFFFF;

// Controllers put the project's name in one of two places. A place counts when the reply has three bytes there.
constexpr size_t kNameOffsets[] = {10, 26};
constexpr size_t kSmallestNameField = 3;

ARTIResult SendService(ARTIChannel channel, RTS_UI8 service, ARTICallFlags flags, RTS_UI32 timeoutMs)
{
    return ARTISendData(channel, &service, sizeof(service), flags, timeoutMs);
}

/// A copy of the reader that stands at an offset of the reply.
ByteReader At(ByteReader in, size_t offset)
{
    in.Skip(offset - in.Position());
    return in;
}

bool IsNameCharacter(char c)
{
    const char lower = ToLowerAscii(c);
    return (lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' || c == '.';
}

std::string_view ProjectName(const ByteReader& in)
{
    for (const size_t offset : kNameOffsets)
    {
        ByteReader field = At(in, offset);
        if (field.Remaining() < kSmallestNameField)
            break;
        if (const std::string_view name = field.Text(field.Remaining()); std::ranges::all_of(name, IsNameCharacter))
            return name;
    }
    return {};
}

} // namespace

ARTIResult ARTILogin(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs)
{
    std::array<std::byte, kLoginRequestSize> request{};
    ByteWriter out(request, ByteOrderOf(flags));
    out.U8(kServiceLogin).U32(kLoginWords[0]).U32(kLoginWords[1]);
    out.U32(sizeof("")).TerminatedText("");
    return ARTISendData(channel, request.data(), request.size(), flags, ulTimeoutMs);
}

ARTIResult ARTIResultLogin(ARTIChannel channel)
{
    return ARTIResultLoginEx(channel, nullptr);
}

ARTIResult ARTIResultLoginEx(ARTIChannel channel, RTS_UI32* pulBufferSize)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) {
        return EvaluateReply(entry, [&](RTS_UI16 status, ByteReader& in) {
            if (in.Position() + in.Remaining() >= kLongLoginReplySize)
                SetOptional(pulBufferSize, At(in, kBufferSizeOffset).U32());
            return status == kLoginAccepted ? ARTI_OK : ARTI_ERR_FAILED;
        });
    });
}

ARTIResult ARTILogout(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs)
{
    return SendService(channel, kServiceLogout, flags, ulTimeoutMs);
}

ARTIResult ARTIResultLogout(ARTIChannel channel)
{
    return WithChannel(channel, EvaluateStatus);
}

ARTIResult ARTIGetRTState(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs)
{
    return SendService(channel, kServiceState, flags, ulTimeoutMs);
}

ARTIResult ARTIResultGetRTState(ARTIChannel channel, RTS_UI8* pbyState)
{
    SetOptional(pbyState, kUnknownState);
    return WithChannel(channel, [&](ARTIChannelEntry& entry) -> ARTIResult {
        if (pbyState == nullptr)
            return ARTI_ERR_FAILED;
        return EvaluateReply(entry, [&](RTS_UI16 status, ByteReader& in) {
            if (status != kStatusOk)
                return ARTI_ERR_FAILED;
            if (in.AtEnd())
                return ARTI_ERR_REPLY_SIZE;
            *pbyState = in.U8();
            return ARTI_OK;
        });
    });
}

ARTIResult ARTIGetIdentity(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs)
{
    return SendService(channel, kServiceIdentity, flags, ulTimeoutMs);
}

ARTIResult ARTIResultGetIdentity(ARTIChannel channel, RTS_UI32* pulProjectId)
{
    return ARTIResultGetIdentityEx(channel, pulProjectId, nullptr, 0);
}

ARTIResult ARTIResultGetIdentityEx(ARTIChannel channel, RTS_UI32* pulProjectId, char* pszName, RTS_I32 lNameSize)
{
    SetOptional(pulProjectId, kUnknownProject);
    return WithChannel(channel, [&](ARTIChannelEntry& entry) -> ARTIResult {
        if (pulProjectId == nullptr || lNameSize < 0 || (pszName == nullptr && lNameSize != 0))
            return ARTI_ERR_FAILED;
        return EvaluateReply(entry, [&](RTS_UI16 status, ByteReader& in) {
            if (status != kStatusOk)
                return ARTI_ERR_FAILED;
            const RTS_UI32 projectId = in.U32();
            if (!in.Ok())
                return ARTI_ERR_REPLY_SIZE;
            *pulProjectId = projectId;
            const std::span<char> buffer(pszName, lNameSize);
            const std::string_view name = ProjectName(in);
            CopyText(buffer, name.size() < buffer.size() ? name : "");
            return ARTI_OK;
        });
    });
}
