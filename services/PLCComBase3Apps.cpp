// One application: its login, its state, its reset and its boot application.
#include "services/Applications.h"
#include "support/Text.h"

using namespace quorvin::online;
using namespace device;

namespace
{

// Login and logout.
constexpr RTS_UI32 kTagLoginName = 1;
constexpr RTS_UI32 kTagLoginAnswer = 0x81;
constexpr RTS_UI32 kTagSessionGrant = 0x10;
constexpr RTS_UI32 kTagAccess = 0x82;
constexpr RTS_UI32 kTagAccessResult = 0x20;
constexpr RTS_UI32 kTagLogoutSession = 0;

constexpr RTS_UI16 kNoSuchApplication = 0x500;
constexpr RTS_UI16 kApplicationNotLoaded = 0x501;

// State and reset.
constexpr RTS_UI32 kTagPlainResult = 0;
constexpr RTS_UI32 kTagCommandResult = 0x75;
constexpr RTS_UI32 kTagStateAnswer = 0x82;
constexpr RTS_UI32 kTagState = 0x13;
constexpr RTS_UI32 kTagResetCommand = 0x10;

/// The PLC counts the states from 1, a host from 0.
constexpr RTS_UI32 kFirstState = 1;
constexpr RTS_UI32 kLastState = 3;

/// A later tag overrides an earlier one.
struct AppLoginAnswer
{
    void ReadGrant(Tag& tag)
    {
        if (tag.Id() == TAG_ERROR && tag.U16() != kPlcOk)
            result = PLCCOM_FAILED;
        if (tag.Id() != kTagSessionGrant)
            return;
        const RTS_UI16 answer = tag.U16();
        if (answer == kPlcOk)
            sessionId = tag.U32();
        const bool missing = answer == kNoSuchApplication || answer == kApplicationNotLoaded;
        result = missing ? PLCCOM_NO_PROGRAM : OkIf(answer == kPlcOk);
    }

    void ReadAccess(Tag& tag)
    {
        if (const RTS_UI16 answer = tag.Id() == kTagAccessResult ? tag.U16() : kPlcOk; answer != kPlcOk)
            result = answer == kPlcAccessDenied ? PLCCOM_APP_LOGIN_FAILED : PLCCOM_FAILED;
    }

    PlcComResult result = PLCCOM_FAILED;
    RTS_UI32 sessionId = 0;
};

/// Logs in and sends a request that says nothing else. `refuses(tag)` reads a tag of the reply.
template <typename Refuses>
PlcComResult Command(CPLCComBase3& plc, const char* application, Service service, Refuses refuses)
{
    const AppSession session(plc, application);
    if (session.Result() != PLCCOM_OK)
        return session.Result();

    Request request = plc.NewRequest(service);
    session.WriteTo(request);
    bool refused = false;
    Reply reply = plc.Exchange(request);
    if (!reply.Walk([&](Tag& tag) { refused = refuses(tag) || refused; }))
        return PLCCOM_FAILED;
    return reply.Error() != kPlcOk ? ResultOfError(reply.Error()) : OkIf(!refused);
}

PlcComResult ReadStatus(CPLCComBase3& plc, const char* application, RTS_UI32& status)
{
    RTS_UI32 reported = status;
    const PlcComResult result = Command(plc, application, kAppState, [&](Tag& tag) {
        bool refused = tag.Id() == kTagCommandResult && tag.U16() != kPlcOk;
        if (tag.Id() == kTagStateAnswer)
            tag.Walk([&](Tag& field) {
                if (field.Id() != kTagState)
                    return;
                refused = field.U16() != kPlcOk || refused;
                const RTS_UI32 state = refused ? 0 : field.U32();
                reported =
                    state >= kFirstState && state <= kLastState ? state - kFirstState : RTS_UI32{PLC_STATUS_UNKNOWN};
            });
        return refused;
    });
    if (result == PLCCOM_OK)
        status = reported;
    return result;
}

ServiceResult BootAppService(CPLCComBase3& plc, Service service, const char* application)
{
    Request request = plc.NewRequest(service);
    WriteApplicationName(request, application);
    Reply reply = plc.Exchange(request);
    const bool done = reply.FindResult(kTagAppResult) == kPlcOk;
    return reply.Failed() ? kExchangeFailed : ServiceResult{OkIf(done)};
}

} // namespace

PlcComResult CPLCComBase3::AppLogin(const char* pszApplication, RTS_UI32* pulAppSessionId)
{
    if (pszApplication == nullptr || pulAppSessionId == nullptr)
        return PLCCOM_INVALID_PARAMETER;

    AppLoginAnswer answer;
    Request request = NewRequest(kAppLogin);
    request.Text(kTagLoginName, pszApplication);
    const bool answered = Exchange(request).Walk([&](Tag& tag) {
        if (tag.Id() == kTagLoginAnswer)
            tag.Walk([&](Tag& field) { answer.ReadGrant(field); });
        else if (tag.Id() == kTagAccess)
            tag.Walk([&](Tag& field) { answer.ReadAccess(field); });
    });
    if (!answered)
        return PLCCOM_FAILED;
    if (answer.result == PLCCOM_OK)
        *pulAppSessionId = answer.sessionId;
    return answer.result;
}

/// Only a refusal counts as a failure.
PlcComResult CPLCComBase3::AppLogout(RTS_UI32 ulAppSessionId)
{
    Request request = NewRequest(kAppLogout);
    request.Number(kTagLogoutSession, ulAppSessionId);
    return OkIf(Exchange(request).FindResult(kTagAppResult).value_or(kPlcOk) == kPlcOk);
}

PlcComResult CPLCComBase3::GetApplicationStatus(RTS_UI32* pAppStatus, const char* pszApplication)
{
    Trace(*this, "CPLCComBase3: ->GetApplicationStatus(): pAppStatus=%p, pszApplication=%p", pAppStatus,
          pszApplication);
    return RunOperation(*this, "GetApplicationStatus", [&] {
        if (pAppStatus == nullptr)
            return PLCCOM_INVALID_PARAMETER;
        return pszApplication != nullptr ? ReadStatus(*this, pszApplication, *pAppStatus) : GetPlcStatus(pAppStatus);
    });
}

PlcComResult CPLCComBase3::SetApplicationStatus(RTS_UI32 AppStatus, const char* pszApplication)
{
    Trace(*this, "CPLCComBase3: ->SetApplicationStatus(): AppStatus=%d, pszApplication=%p", AppStatus, pszApplication);
    return RunOperation(*this, "SetApplicationStatus", [&] {
        if (AppStatus != PLC_STATUS_RUN && AppStatus != PLC_STATUS_STOP)
            return PLCCOM_INVALID_PARAMETER;
        if (TextOrEmpty(pszApplication).empty())
            return SetPlcStatus(AppStatus);
        return Command(*this, pszApplication, AppStatus == PLC_STATUS_RUN ? kStartApp : kStopApp, [](Tag& tag) {
            return (tag.Id() == kTagPlainResult || tag.Id() == kTagCommandResult) && tag.U16() != kPlcOk;
        });
    });
}

PlcComResult CPLCComBase3::ResetApplication(RTS_UI32 ResetCommand, const char* pszApplication)
{
    Trace(*this, "CPLCComBase3: ->ResetApplication(): ResetCommand=%d, pszApplication=%p", ResetCommand,
          pszApplication);
    return RunOperation(*this, "ResetApplication", [&] {
        if (TextOrEmpty(pszApplication).empty())
            return ResetPlc(ResetCommand);
        const AppSession session(*this, pszApplication);
        if (session.Result() != PLCCOM_OK)
            return session.Result();

        Request request = NewRequest(kResetApp);
        request.Begin(kTagApplication);
        request.Begin(kTagResetCommand, kBTagAlign42).U16(static_cast<RTS_UI16>(ResetCommand)).End();
        request.Number(kTagAppSession, session.Id()).End();
        bool done = false;
        const bool answered = Exchange(request).Walk([&](Tag& tag) {
            if (tag.Id() == kTagPlainResult || tag.Id() == kTagAppResult)
                done = tag.U16() == kPlcOk || done;
        });
        return OkIf(answered && done);
    });
}

PlcComResult CPLCComBase3::BootAppRegister(const char* pszApplication, PlcComResult* plResult)
{
    Trace(*this, "CPLCComBase3: ->BootAppRegister(): pszApplication=%p", pszApplication);
    return RunOperation(*this, "BootAppRegister", plResult, [&]() -> ServiceResult {
        if (pszApplication == nullptr)
            return {PLCCOM_INVALID_PARAMETER};
        return BootAppService(*this, kRegisterBootApp, pszApplication);
    });
}

PlcComResult CPLCComBase3::BootAppReload(const char* pszApplication, PlcComResult* plResult)
{
    Trace(*this, "CPLCComBase3: ->BootAppReload(): pszApplication=%p", pszApplication);
    return RunOperation(*this, "BootAppReload", plResult,
                        [&] { return BootAppService(*this, kReloadBootApp, pszApplication); });
}

PlcComResult CPLCComBase3::ReloadBootproject(PlcComResult* plResult)
{
    return BootAppReload(nullptr, plResult);
}
