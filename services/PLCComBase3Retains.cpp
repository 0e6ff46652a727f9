// Saving the retain data of applications into a file on the PLC, and restoring it from there.
#include "services/Applications.h"
#include "support/Text.h"

using namespace quorvin::online;
using namespace device;

namespace
{

constexpr RTS_UI32 kTagRetainFile = 0x13;

constexpr RTS_UI16 kCannotOpenFile = 0x32;
constexpr RTS_UI16 kRetainSizeDiffers = 0x50A;

/// The caller's buffer: the name to use, which the one that the PLC has used replaces.
struct RetainFile
{
    std::string_view Name() const { return TextOrEmpty(buffer); }

    /// False when the name is too long. The buffer's last byte is never used.
    bool Replace(std::string_view name) const
    {
        if (buffer == nullptr || size <= 0)
            return true;
        const std::span room(buffer, static_cast<size_t>(size) - 1);
        return name.size() < room.size() && CopyText(room, name);
    }

    char* buffer;
    RTS_I32 size;
};

PlcComResult OutcomeOf(RTS_UI16 result, Service service)
{
    if (result == kCannotOpenFile)
        return PLCCOM_FILE_OPEN_FAILED;
    if (service.id == kRestoreRetains.id && result == kPlcAccessDenied)
        return PLCCOM_APP_LOGIN_FAILED;
    if (service.id == kRestoreRetains.id && result == kRetainSizeDiffers)
        return PLCCOM_RETAIN_SIZE_MISMATCH;
    return OkIf(result == kPlcOk);
}

ServiceResult ForOneApplication(CPLCComBase3& plc, Service service, RetainFile file, const char* application)
{
    const AppSession session(plc, application);
    if (session.Result() == PLCCOM_APP_LOGIN_FAILED || session.Result() == PLCCOM_NO_PROGRAM)
        return {session.Result()};
    if (session.Result() != PLCCOM_OK)
        return kExchangeFailed;

    Request request = plc.NewRequest(service);
    session.WriteTo(request);
    if (!file.Name().empty())
        request.Text(kTagRetainFile, file.Name());

    PlcComResult outcome = PLCCOM_OK;
    Reply reply = plc.Exchange(request);
    const bool answered = reply.Walk([&](Tag& tag) {
        if (tag.Id() == kTagAppResult)
            KeepFirst(outcome, OutcomeOf(tag.U16(), service));
        else if (tag.Id() == kTagRetainFile && !file.Replace(tag.RestAsText()))
            outcome = PLCCOM_BUFFER_TOO_SMALL;
    });
    if (!answered)
        return kExchangeFailed;
    return {reply.Error() != kPlcOk ? ResultOfError(reply.Error()) : outcome};
}

/// Each application gets a file of the PLC's choice.
ServiceResult ForAllApplications(CPLCComBase3& plc, Service service, RetainFile file)
{
    if (!file.Name().empty())
        return {PLCCOM_INVALID_PARAMETER};
    std::vector<std::string> names;
    if (const PlcComResult listed = ListApplications(plc, names); listed != PLCCOM_OK)
        return {listed, PLCCOM_FAILED};
    if (names.empty())
        return {PLCCOM_NO_PROGRAM};

    const auto operation = service.id == kSaveRetains.id ? &CPLCComBase3::RetainSave : &CPLCComBase3::RetainRestore;
    ServiceResult result{PLCCOM_OK};
    for (auto name = names.begin(); name != names.end() && result.exchange == PLCCOM_OK; ++name)
    {
        PlcComResult outcome = PLCCOM_OK;
        result.exchange = (plc.*operation)(nullptr, 0, name->c_str(), &outcome);
        KeepFirst(result.outcome, outcome);
    }
    return result;
}

ServiceResult RetainService(CPLCComBase3& plc, Service service, RetainFile file, const char* application)
{
    return application != nullptr ? ForOneApplication(plc, service, file, application)
                                  : ForAllApplications(plc, service, file);
}

} // namespace

PlcComResult CPLCComBase3::RetainSave(char* pszRetainFile, RTS_I32 lBufferLen, const char* pszApplication,
                                      PlcComResult* plResult)
{
    Trace(*this, "CPLCComBase3: ->RetainSave(): pszRetainFile=%p, lBufferLen=%d, pszApplication=%p", pszRetainFile,
          lBufferLen, pszApplication);
    return RunOperation(*this, "RetainSave", plResult, [&] {
        return RetainService(*this, kSaveRetains, {pszRetainFile, lBufferLen}, pszApplication);
    });
}

PlcComResult CPLCComBase3::RetainRestore(char* pszRetainFile, RTS_I32 lBufferLen, const char* pszApplication,
                                         PlcComResult* plResult)
{
    Trace(*this, "CPLCComBase3: ->RetainRestore(): pszRetainFile=%p, lBufferLen=%d, pszApplication=%p", pszRetainFile,
          lBufferLen, pszApplication);
    return RunOperation(*this, "RetainRestore", plResult, [&] {
        return RetainService(*this, kRestoreRetains, {pszRetainFile, lBufferLen}, pszApplication);
    });
}
