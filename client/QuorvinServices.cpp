// The PLC's online services: each is one exchange with the device, and a translation of what comes back.
#include <span>

#include "client/OnlineAccess.h"
#include "client/Trace.h"

using namespace quorvin;

namespace
{

constexpr RTS_UI32 kStatusUnknown = 255;
constexpr RTS_UI32 kLastResetCommand = 2;

/// What the host is told when the device lacks the operation. The services that every device has just fail.
enum class IfLacking : QuorvinResult
{
    Error = RESULT_ERROR,
    NotSupported = RESULT_NOT_SUPPORTED,
};

/// An answer of the PLC that has a result of its own. Any other refusal is RESULT_SERVICE_FAILED.
struct Outcome
{
    PlcComResult answer;
    QuorvinResult result;
};

constexpr std::span<const Outcome> kNoOutcomes;
constexpr Outcome kOptionalOutcomes[] = {{PLCCOM_NOT_SUPPORTED, RESULT_NOT_SUPPORTED}};

constexpr Outcome kRestoreOutcomes[] = {
    {PLCCOM_RETAIN_SIZE_MISMATCH, RESULT_RETAIN_SIZE_MISMATCH}, // first, since saving has all but this one
    {PLCCOM_NOT_SUPPORTED, RESULT_NOT_SUPPORTED},
    {PLCCOM_INVALID_PARAMETER, RESULT_INVALID_PARAMETER},
    {PLCCOM_APP_LOGIN_FAILED, RESULT_APP_LOGIN_FAILED},
    {PLCCOM_BUFFER_TOO_SMALL, RESULT_BUFFER_TOO_SMALL},
    {PLCCOM_NO_PROGRAM, RESULT_NO_PROGRAM},
    {PLCCOM_FILE_OPEN_FAILED, RESULT_FILE_OPEN_FAILED},
};
constexpr auto kSaveOutcomes = std::span(kRestoreOutcomes).subspan(1);

constexpr Outcome kEchoOutcomes[] = {
    {PLCCOM_NOT_SUPPORTED, RESULT_NOT_SUPPORTED},
    {PLCCOM_INVALID_PARAMETER, RESULT_INVALID_PARAMETER},
    {PLCCOM_BAD_REPLY, RESULT_REPLY_ERROR},
    {PLCCOM_ECHO_FAILED, RESULT_REPLY_ERROR},
};

template <typename Operation>
QuorvinResult Exchange(CQuorvin& owner, const char* name, IfLacking ifLacking, Operation operation)
{
    OnlineAccess access(owner, OnlineAccess::WhileRunning);
    if (!access)
        return Trace(owner, name).Refused(access.Refusal());

    const PlcComResult result = access.Exchange(operation);
    if (result == PLCCOM_OK)
        return RESULT_OK;
    return result == PLCCOM_NOT_SUPPORTED ? static_cast<QuorvinResult>(ifLacking) : RESULT_ERROR;
}

/// A service for which the device's result is all there is to know.
template <typename Method, typename... Args>
QuorvinResult Command(CQuorvin& owner, const char* name, IfLacking ifLacking, Method method, Args... args)
{
    return Exchange(owner, name, ifLacking, [&](CPLCComBase& device) { return (device.*method)(args...); });
}

/// A service that stores a status once the device has been asked, whatever it answers.
template <typename Method, typename... Args>
QuorvinResult StatusQuery(CQuorvin& owner, const char* name, IfLacking ifLacking, Method method, RTS_UI32* status,
                          Args... args)
{
    if (status == nullptr)
        return RESULT_INVALID_PARAMETER;
    return Exchange(owner, name, ifLacking, [&](CPLCComBase& device) {
        *status = kStatusUnknown;
        return (device.*method)(status, args...);
    });
}

/// A service that the PLC may refuse; the device reports its answer through a last argument.
template <typename Method, typename... Args>
QuorvinResult Request(CQuorvin& owner, const char* name, IfLacking ifLacking, std::span<const Outcome> outcomes,
                      Method method, Args... args)
{
    PlcComResult answer = PLCCOM_FAILED;
    const QuorvinResult result = Command(owner, name, ifLacking, method, args..., &answer);
    if (result != RESULT_OK || answer == PLCCOM_OK)
        return result;
    for (const Outcome& outcome : outcomes)
    {
        if (outcome.answer == answer)
            return outcome.result;
    }
    return RESULT_SERVICE_FAILED;
}

template <typename Method, typename... Args>
QuorvinResult FileRequest(CQuorvin& owner, const char* name, Method method, Args... args)
{
    return Request(owner, name, IfLacking::Error, kNoOutcomes, method, args...);
}

/// A request that only some kinds of PLC know.
template <typename Method, typename... Args>
QuorvinResult OptionalRequest(CQuorvin& owner, const char* name, Method method, Args... args)
{
    return Request(owner, name, IfLacking::Error, kOptionalOutcomes, method, args...);
}

} // namespace

QuorvinResult CQuorvin::GetPlcStatus(RTS_UI32* pulPlcStatus)
{
    return StatusQuery(*this, "GetPlcStatus", IfLacking::Error, &CPLCComBase::GetPlcStatus, pulPlcStatus);
}

QuorvinResult CQuorvin::SetPlcStatus(RTS_UI32 ulPlcStatus)
{
    return Command(*this, "SetPlcStatus", IfLacking::Error, &CPLCComBase::SetPlcStatus, ulPlcStatus);
}

QuorvinResult CQuorvin::ResetPlc(RTS_UI32 ulResetCommand)
{
    if (ulResetCommand > kLastResetCommand)
        return RESULT_INVALID_PARAMETER;
    return Command(*this, "ResetPlc", IfLacking::Error, &CPLCComBase::ResetPlc, ulResetCommand);
}

QuorvinResult CQuorvin::GetApplicationList(char*** pppszApplications, RTS_UI32* pulNumOfApplications)
{
    if (pulNumOfApplications == nullptr)
        return RESULT_INVALID_PARAMETER;
    return Command(*this, "GetApplicationList", IfLacking::NotSupported, &CPLCComBase::GetApplicationList,
                   pppszApplications, pulNumOfApplications);
}

QuorvinResult CQuorvin::GetApplicationStatus(RTS_UI32* pAppStatus, const char* pszApplication)
{
    return StatusQuery(*this, "GetApplicationStatus", IfLacking::NotSupported, &CPLCComBase::GetApplicationStatus,
                       pAppStatus, pszApplication);
}

QuorvinResult CQuorvin::SetApplicationStatus(RTS_UI32 AppStatus, const char* pszApplication)
{
    return Command(*this, "SetApplicationStatus", IfLacking::NotSupported, &CPLCComBase::SetApplicationStatus,
                   AppStatus, pszApplication);
}

QuorvinResult CQuorvin::ResetApplication(RTS_UI32 ResetCommand, const char* pszApplication)
{
    if (ResetCommand > kLastResetCommand)
        return RESULT_INVALID_PARAMETER;
    return Command(*this, "ResetApplication", IfLacking::NotSupported, &CPLCComBase::ResetApplication, ResetCommand,
                   pszApplication);
}

QuorvinResult CQuorvin::GetProjectInfo(PlcProjectInfo** ppPrjInfo)
{
    return Command(*this, "GetProjectInfo", IfLacking::NotSupported, &CPLCComBase::GetProjectInfo, ppPrjInfo);
}

QuorvinResult CQuorvin::GetApplicationInfo(const char* pszApplication, PlcProjectInfo** ppPrjInfo,
                                           PlcAppInfo** ppAppInfo)
{
    return Command(*this, "GetApplicationInfo", IfLacking::NotSupported, &CPLCComBase::GetAppInfo, pszApplication,
                   ppPrjInfo, ppAppInfo);
}

QuorvinResult CQuorvin::GetDeviceInfo(DeviceInfoBlock** ppDeviceInfo)
{
    if (ppDeviceInfo == nullptr)
        return RESULT_INVALID_PARAMETER;
    *ppDeviceInfo = nullptr;
    return Command(*this, "GetDeviceInfo", IfLacking::NotSupported, &CPLCComBase::GetDeviceInfo, ppDeviceInfo);
}

QuorvinResult CQuorvin::UploadFile(const char* pszPlcFile, const char* pszHostFile)
{
    if (pszPlcFile == nullptr)
        return RESULT_INVALID_PARAMETER;
    return FileRequest(*this, "UploadFile", &CPLCComBase::UploadFile, pszPlcFile, pszHostFile);
}

QuorvinResult CQuorvin::DownloadFile(const char* pszHostFile, const char* pszPlcFile)
{
    if (pszHostFile == nullptr)
        return RESULT_INVALID_PARAMETER;
    return FileRequest(*this, "DownloadFile", &CPLCComBase::DownloadFile, pszHostFile, pszPlcFile);
}

QuorvinResult CQuorvin::RenameFile(const char* pszOldFile, const char* pszNewFile)
{
    if (pszOldFile == nullptr || pszNewFile == nullptr)
        return RESULT_INVALID_PARAMETER;
    return FileRequest(*this, "RenameFile", &CPLCComBase::FileRename, pszOldFile, pszNewFile);
}

QuorvinResult CQuorvin::DeleteFile(const char* pszFile)
{
    if (pszFile == nullptr)
        return RESULT_INVALID_PARAMETER;
    return FileRequest(*this, "DeleteFile", &CPLCComBase::FileDelete, pszFile);
}

QuorvinResult CQuorvin::ReadDirectory(CDirInfo** ppDirInfo, const char* pszBaseDir)
{
    if (ppDirInfo == nullptr)
        return RESULT_INVALID_PARAMETER;
    return FileRequest(*this, "ReadDirectory", &CPLCComBase::ReadDirectory, ppDirInfo, pszBaseDir);
}

QuorvinResult CQuorvin::CreateDirectory(const char* pszDir)
{
    if (pszDir == nullptr)
        return RESULT_INVALID_PARAMETER;
    return OptionalRequest(*this, "CreateDirectory", &CPLCComBase::CreateDirectory, pszDir);
}

QuorvinResult CQuorvin::RenameDirectory(const char* pszOldDir, const char* pszNewDir)
{
    if (pszOldDir == nullptr || pszNewDir == nullptr)
        return RESULT_INVALID_PARAMETER;
    return OptionalRequest(*this, "RenameDirectory", &CPLCComBase::RenameDirectory, pszOldDir, pszNewDir);
}

QuorvinResult CQuorvin::DeleteDirectory(const char* pszDir)
{
    if (pszDir == nullptr)
        return RESULT_INVALID_PARAMETER;
    return OptionalRequest(*this, "DeleteDirectory", &CPLCComBase::DeleteDirectory, pszDir);
}

QuorvinResult CQuorvin::ReloadBootproject()
{
    return OptionalRequest(*this, "ReloadBootproject", &CPLCComBase::ReloadBootproject);
}

QuorvinResult CQuorvin::RegisterBootApplication(const char* pszApplication)
{
    return OptionalRequest(*this, "RegisterBootApplication", &CPLCComBase::BootAppRegister, pszApplication);
}

QuorvinResult CQuorvin::ReloadBootApplication(const char* pszApplication)
{
    return OptionalRequest(*this, "ReloadBootApplication", &CPLCComBase::BootAppReload, pszApplication);
}

QuorvinResult CQuorvin::SaveRetains(char* pszRetainFile, RTS_I32 lBufferLen, const char* pszApplication)
{
    return Request(*this, "SaveRetains", IfLacking::NotSupported, kSaveOutcomes, &CPLCComBase::RetainSave,
                   pszRetainFile, lBufferLen, pszApplication);
}

QuorvinResult CQuorvin::RestoreRetains(char* pszRetainFile, RTS_I32 lBufferLen, const char* pszApplication)
{
    return Request(*this, "RestoreRetains", IfLacking::NotSupported, kRestoreOutcomes, &CPLCComBase::RetainRestore,
                   pszRetainFile, lBufferLen, pszApplication);
}

QuorvinResult CQuorvin::SendPlcEcho(RTS_UI32* pulSendDataLen, RTS_UI32* pulReceiveDataLen)
{
    const Trace trace(*this, "SendPlcEcho");
    trace.Line("CQuorvin: ->SendPlcEcho(pulSendDataLen=0x%p, pulReceiveDataLen=0x%p)", pulSendDataLen,
               pulReceiveDataLen);
    return trace.Exit(Request(*this, "SendPlcEcho", IfLacking::NotSupported, kEchoOutcomes, &CPLCComBase::SendPlcEcho,
                              pulSendDataLen, pulReceiveDataLen));
}
