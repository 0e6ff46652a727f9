#include "arti/devices/SimulatedDevice.h"

#include "Components/SysFile/SysFile.h"
#include "support/Device.h"
#include "support/Text.h"

using device::Handled;

namespace quorvin
{
namespace
{

PlcComResult HandledOnHost(PlcComResult* plResult, bool done)
{
    return Handled(plResult, done ? PLCCOM_OK : PLCCOM_FAILED);
}

PlcComResult CopyHostFile(const char* source, const char* destination, PlcComResult* plResult)
{
    RTS_SIZE copied = 0;
    return HandledOnHost(plResult, source != nullptr && destination != nullptr &&
                                       SysFileCopy(destination, source, &copied) == ERR_OK);
}

} // namespace

SimulatedDevice::SimulatedDevice(const PlcConfig* pConfig, const PlcDeviceDesc* pDeviceDesc, RTS_HANDLE hLogFile)
    : CPLCComBase(pConfig, pDeviceDesc, hLogFile)
{
    if (pConfig != nullptr)
        m_ulInitStatus = PLCCOMSTATUS_OK;
}

PlcComResult SimulatedDevice::GetProjectName(char* pszBuffer, RTS_UI32 ulBufferLen)
{
    if (pszBuffer == nullptr || ulBufferLen == 0)
        return PLCCOM_INVALID_PARAMETER;
    if (m_pszProjectName == nullptr)
        return PLCCOM_FAILED;
    CopyText({pszBuffer, ulBufferLen}, m_pszProjectName);
    return PLCCOM_OK;
}

PlcComResult SimulatedDevice::GetPlcStatus(RTS_UI32* pulPlcStatus)
{
    SetOptional(pulPlcStatus, m_ulPlcStatus);
    return PLCCOM_OK;
}

PlcComResult SimulatedDevice::SetPlcStatus(RTS_UI32 ulPlcStatus)
{
    m_ulPlcStatus = ulPlcStatus;
    return PLCCOM_OK;
}

PlcComResult SimulatedDevice::ResetPlc(RTS_UI32 /*ulResetCommand*/)
{
    m_ulPlcStatus = PLC_STATUS_STOP;
    return PLCCOM_OK;
}

PlcComResult SimulatedDevice::SendVarList(PlcVarListHandle, RTS_HANDLE, RTS_HANDLE, RTS_UI32* pulComplete, RTS_I32,
                                          RTS_UI32*)
{
    SetOptional(pulComplete, 1);
    return PLCCOM_OK;
}

PlcComResult SimulatedDevice::GetValues(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues)
{
    return GetVarList(hVarList, pppValues, pulNumOfValues);
}

PlcComResult SimulatedDevice::UploadFile(const char* pszPlcFile, const char* pszHostFile, PlcComResult* plResult)
{
    return CopyHostFile(pszPlcFile, pszHostFile, plResult);
}

PlcComResult SimulatedDevice::DownloadFile(const char* pszHostFile, const char* pszPlcFile, PlcComResult* plResult)
{
    return CopyHostFile(pszHostFile, pszPlcFile, plResult);
}

PlcComResult SimulatedDevice::FileRename(const char* pszOldFile, const char* pszNewFile, PlcComResult* plResult)
{
    return HandledOnHost(plResult, SysFileRename(pszOldFile, pszNewFile) == ERR_OK);
}

PlcComResult SimulatedDevice::FileDelete(const char* pszFile, PlcComResult* plResult)
{
    return HandledOnHost(plResult, SysFileDelete(pszFile) == ERR_OK);
}

PlcComResult SimulatedDevice::SendService(const RTS_UI8*, RTS_UI32, RTS_UI8**, RTS_UI32*)
{
    return PLCCOM_NOT_SUPPORTED;
}

PlcComResult SimulatedDevice::ReadDirectory(CDirInfo**, const char*, PlcComResult* plResult)
{
    return Handled(plResult, PLCCOM_NOT_SUPPORTED);
}

PlcComResult SimulatedDevice::ReloadBootproject(PlcComResult* plResult)
{
    return Handled(plResult, PLCCOM_NOT_SUPPORTED);
}

PlcComResult SimulatedDevice::GetProjectInfo(PlcProjectInfo**)
{
    return PLCCOM_NOT_SUPPORTED;
}

} // namespace quorvin
