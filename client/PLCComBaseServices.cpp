// The default status, project and retain services: those of an older PLC.
#include <optional>
#include <string>

#include "client/Telegram.h"
#include "support/Text.h"

using device::ByteOrder;
using device::ServiceResult;
using quorvin::telegram::kStatusOk;
using quorvin::telegram::Reply;
using quorvin::telegram::Request;
using quorvin::telegram::Service;

namespace
{

constexpr size_t kBrowserRequestGap = 4;
constexpr size_t kBrowserReplyGap = 5;

/// Some PLCs put this many bytes between the numbers and the texts of the project information.
constexpr size_t kProjectInfoGap = 16;

/// An answer of the PLC's command interpreter that names the retain file, between `lead` and `close`.
struct RetainAnswer
{
    std::string_view lead;
    std::string_view close;
    PlcComResult outcome;
};

constexpr std::string_view kNoProgramAnswer = "ERROR: no program loaded";
constexpr RetainAnswer kOpenFailedAnswer{"ERROR: file <", "> could not be opened!", PLCCOM_FILE_OPEN_FAILED};
constexpr RetainAnswer kSaveAnswers[] = {{"retains stored in file ", "", PLCCOM_OK}, kOpenFailedAnswer};
constexpr RetainAnswer kRestoreAnswers[] = {
    {"retains restored out of file ", "", PLCCOM_OK},
    kOpenFailedAnswer,
    {"ERROR: retain size didn't match to file <", ">!", PLCCOM_RETAIN_SIZE_MISMATCH},
};

Reply SendBrowserCommand(CPLCComBase& plc, std::endian order, std::string_view command)
{
    Request request(Service::BrowserCommand, order);
    request->Zeros(kBrowserRequestGap).TerminatedText(command);
    return request.Send(plc);
}

/// Reads on from the status byte. Empty when the reply is not usable.
std::string_view ReadBrowserAnswer(Reply& reply)
{
    reply->Require(reply->U8() == kStatusOk);
    reply->Skip(kBrowserReplyGap);
    return reply->Text(reply->Remaining());
}

std::optional<std::string_view> FileNameIn(std::string_view text, const RetainAnswer& answer)
{
    if (!text.starts_with(answer.lead))
        return std::nullopt;
    text.remove_prefix(answer.lead.size());
    const size_t end = answer.close.empty() ? text.size() : text.find(answer.close);
    return end != std::string_view::npos ? std::optional(text.substr(0, end)) : std::nullopt;
}

PlcComResult EvaluateRetainAnswer(std::string_view text, std::span<const RetainAnswer> answers,
                                  std::span<char> fileName)
{
    if (text.starts_with(kNoProgramAnswer))
    {
        CopyText(fileName, "");
        return PLCCOM_NO_PROGRAM;
    }
    for (const RetainAnswer& answer : answers)
    {
        const std::optional<std::string_view> name = FileNameIn(text, answer);
        if (!name)
            continue;
        if (!fileName.empty() && name->size() >= fileName.size() - 1)
            return PLCCOM_BUFFER_TOO_SMALL;
        CopyText(fileName, *name);
        return answer.outcome;
    }
    return PLCCOM_FAILED;
}

ServiceResult RunRetainCommand(Reply reply, std::span<const RetainAnswer> answers, char* buffer, RTS_I32 bufferSize)
{
    if (!reply.Arrived())
        return {PLCCOM_FAILED, reply.Result()};

    reply->Require(static_cast<Service>(reply->U8()) == Service::BrowserCommand);
    const std::span fileName(buffer, buffer != nullptr ? std::max(bufferSize, 0) : 0);
    return {EvaluateRetainAnswer(ReadBrowserAnswer(reply), answers, fileName)};
}

bool BeginsWithValidText(ByteView bytes)
{
    return CPLCComBase::IsValidText(AsText(bytes).data(), static_cast<RTS_I32>(bytes.size())) != 0;
}

void ReadProjectTexts(ByteView bytes, PlcProjectInfo& info)
{
    if (!BeginsWithValidText(bytes))
        bytes = bytes.subspan(std::min(kProjectInfoGap, bytes.size()));
    if (!BeginsWithValidText(bytes))
        return;

    std::string_view rest = AsText(bytes);
    for (char*& field : info.pszTexts)
    {
        if (rest.empty())
            break;
        const std::string_view text = rest.substr(0, rest.find('\0'));
        ReplaceText(field, text);
        rest.remove_prefix(std::min(text.size() + 1, rest.size()));
    }
}

} // namespace

PlcComResult CPLCComBase::GetPlcStatus(RTS_UI32* pulPlcStatus)
{
    return NoThrow(PLCCOM_NO_MEMORY, [&] {
        Reply reply = Request(Service::ReadStatus, ByteOrder(m_bMotorola)).Send(*this);
        reply->Require(reply->U16() == kStatusOk);
        const uint8_t plcStatus = reply->U8();
        if (reply->Ok())
            SetOptional(pulPlcStatus, plcStatus);
        return reply.Result();
    });
}

PlcComResult CPLCComBase::SetPlcStatus(RTS_UI32 ulPlcStatus)
{
    if (ulPlcStatus != PLC_STATUS_RUN && ulPlcStatus != PLC_STATUS_STOP)
        return PLCCOM_INVALID_PARAMETER;

    const Service service = ulPlcStatus == PLC_STATUS_RUN ? Service::Start : Service::Stop;
    return NoThrow(PLCCOM_NO_MEMORY, [&] { return Request(service, ByteOrder(m_bMotorola)).Send(*this).Result(); });
}

PlcComResult CPLCComBase::ResetPlc(RTS_UI32 ulResetCommand)
{
    return NoThrow(PLCCOM_NO_MEMORY, [&] {
        Request request(Service::Reset, ByteOrder(m_bMotorola));
        request->U8(static_cast<uint8_t>(ulResetCommand));
        Reply reply = request.Send(*this);
        if (reply.Result() != PLCCOM_OK)
            return reply.Result();

        const uint16_t status = reply->U16();
        if (!reply->Ok())
            return PLCCOM_FAILED;
        return status == kStatusOk ? PLCCOM_OK : PLCCOM_NOT_SUPPORTED;
    });
}

PlcComResult CPLCComBase::ReloadBootproject(PlcComResult* plResult)
{
    return device::RunService(plResult, [&]() -> ServiceResult {
        constexpr std::string_view kCommand = "reload";
        Reply reply = SendBrowserCommand(*this, ByteOrder(m_bMotorola), kCommand);
        if (!reply.Arrived())
            return device::kExchangeFailed;

        reply->Skip(sizeof(Service));
        return {ReadBrowserAnswer(reply).find(kCommand) != std::string_view::npos ? PLCCOM_OK : PLCCOM_FAILED};
    });
}

PlcComResult CPLCComBase::RetainSave(char* pszRetainFile, RTS_I32 lBufferLen, const char* /*pszApplication*/,
                                     PlcComResult* plResult)
{
    return device::RunService(plResult, [&] {
        std::string command = "Saveretain";
        if (!TextOrEmpty(pszRetainFile).empty())
            command.append(" ").append(pszRetainFile);
        return RunRetainCommand(SendBrowserCommand(*this, ByteOrder(m_bMotorola), command), kSaveAnswers, pszRetainFile,
                                lBufferLen);
    });
}

PlcComResult CPLCComBase::RetainRestore(char* pszRetainFile, RTS_I32 lBufferLen, const char* /*pszApplication*/,
                                        PlcComResult* plResult)
{
    return device::RunService(plResult, [&] {
        std::string command = "Restoreretain";
        if (pszRetainFile != nullptr)
            command.append(" ").append(pszRetainFile);
        return RunRetainCommand(SendBrowserCommand(*this, ByteOrder(m_bMotorola), command), kRestoreAnswers,
                                pszRetainFile, lBufferLen);
    });
}

PlcComResult CPLCComBase::GetProjectInfo(PlcProjectInfo** ppPrjInfo)
{
    if (ppPrjInfo == nullptr)
        return PLCCOM_INVALID_PARAMETER;

    *ppPrjInfo = nullptr;
    FreeProjectInfo();
    return NoThrow(PLCCOM_NO_MEMORY, [&] {
        m_pPrjInfo = new PlcProjectInfo{};
        Reply reply = Request(Service::ReadProjectInfo, ByteOrder(m_bMotorola)).Send(*this);
        if (!reply.Arrived())
            return PLCCOM_FAILED;

        reply->Require(reply->U16() == kStatusOk);
        m_pPrjInfo->ulNumbers[0] = reply->U32();
        if (!reply->Ok())
            return PLCCOM_OK;

        // The reply may end before any of the rest.
        m_pPrjInfo->ulNumbers[1] = reply->U32();
        ReadProjectTexts(reply->Rest(), *m_pPrjInfo);
        *ppPrjInfo = m_pPrjInfo;
        return PLCCOM_OK;
    });
}
