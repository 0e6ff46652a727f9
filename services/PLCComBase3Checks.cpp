// The services that test the connection: keep-alive, project check and echo.
#include "services/PLCComBase3.h"

#include "services/VariableTags.h"

using namespace quorvin::online;
using namespace device;

namespace
{

// Echo.
constexpr RTS_UI32 kTagEchoResult = 1;
constexpr RTS_UI32 kTagDataLength = 0x51;
constexpr RTS_UI32 kTagReplyLength = 0x52;
constexpr RTS_UI32 kTagEchoData = 0x53;

constexpr RTS_UI16 kEchoLengthRefused = 0x36;

/// Cuts `sendLength` down to what fits.
void WriteEcho(Request& request, RTS_UI32& sendLength, RTS_UI32 replyLength)
{
    ByteWriter dataLength = request.NumberToFollow(kTagDataLength);
    request.Number(kTagReplyLength, replyLength).Begin(kTagEchoData);
    sendLength = std::min(sendLength, request.Available());
    std::ranges::generate(request.Reserve(sendLength), [next = RTS_UI8{0}]() mutable { return std::byte{next++}; });
    request.End();
    dataLength.U32(sendLength);
}

/// `replyLength` is null when no data was asked for.
void ReadEchoTag(Tag& tag, RTS_UI32* replyLength, PlcComResult& outcome)
{
    const bool unasked = replyLength == nullptr && (tag.Id() == kTagEchoData || tag.Id() == kTagReplyLength);
    if (unasked)
        outcome = outcome != PLCCOM_OK ? outcome : PLCCOM_ECHO_FAILED;
    else if (tag.Id() == kTagReplyLength)
        *replyLength = tag.U32();
    else if (tag.Id() == kTagEchoData)
    {
        if (outcome == PLCCOM_OK && (*replyLength > tag.Remaining() || AlignUp(*replyLength, 4) != tag.Remaining()))
            outcome = PLCCOM_BAD_REPLY;
    }
    else if (tag.Id() == kTagEchoResult)
    {
        if (const RTS_UI16 result = tag.U16(); result != kPlcOk)
            outcome = result == kEchoLengthRefused ? PLCCOM_BAD_REPLY : PLCCOM_FAILED;
    }
    else if (tag.Id() == TAG_ERROR)
    {
        if (const RTS_UI16 error = tag.U16(); error != kPlcOk)
            outcome = ResultOfError(error);
    }
}

} // namespace

PlcComResult CPLCComBase3::CheckConnection()
{
    Trace(*this, "CPLCComBase3: ->CheckConnection()");
    Request request = NewRequest(kIdentify);
    if (const Reply reply = Exchange(request); reply.Failed())
        return TraceFailedExit(*this, "CPLCComBase3: <-CheckConnection() failed, lResult=%ld", reply.Result());
    Trace(*this, "CPLCComBase3: <-CheckConnection() successful");
    return PLCCOM_OK;
}

PlcComResult CPLCComBase3::CheckProjectIds()
{
    Trace(*this, "CPLCComBase3: ->CheckProjectIds()");
    PlcComResult result = PLCCOM_OK;
    RTS_UI32 projectId = m_ulProjectIdV3;
    Request request = NewRequest(kSymbolConfiguration);
    Reply reply = Exchange(request);
    const bool answered = reply.Walk([&](Tag& tag) {
        if (tag.Id() == kTagProjectId)
            projectId = tag.U32();
        else if (tag.Id() == TAG_IECVARACC_RESULT && result == PLCCOM_OK)
            result = tag.U16();
    });

    if (!answered || reply.Error() != kPlcOk)
        result = PLCCOM_FAILED;
    else if (result == PLCCOM_OK && projectId != m_ulProjectIdV3)
        result = PLCCOM_PROJECT_CHANGED;
    if (result != PLCCOM_OK)
        return TraceFailedExit(*this, "CPLCComBase3: <-CheckProjectIds() failed, lResult=%ld", result);
    Trace(*this, "CPLCComBase3: <-CheckProjectIds() successful");
    return PLCCOM_OK;
}

PlcComResult CPLCComBase3::GetProjectName(char* /*pszBuffer*/, RTS_UI32 /*ulBufferLen*/)
{
    return PLCCOM_FAILED;
}

PlcComResult CPLCComBase3::SendPlcEcho(RTS_UI32* pulSendDataLen, RTS_UI32* pulReceiveDataLen, PlcComResult* plResult)
{
    return RunService(plResult, [&]() -> ServiceResult {
        if ((pulSendDataLen == nullptr) != (pulReceiveDataLen == nullptr))
            return {PLCCOM_INVALID_PARAMETER};

        Request request = NewRequest(kEcho);
        if (pulSendDataLen != nullptr)
            WriteEcho(request, *pulSendDataLen, *pulReceiveDataLen);

        PlcComResult outcome = PLCCOM_OK;
        Reply reply = Exchange(request);
        if (reply.Walk([&](Tag& tag) { ReadEchoTag(tag, pulReceiveDataLen, outcome); }))
            return {outcome};
        return reply.Failed() ? kExchangeFailed : ServiceResult{PLCCOM_BAD_REPLY};
    });
}
