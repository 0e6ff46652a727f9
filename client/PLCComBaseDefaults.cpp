// What a device answers to the operations that it does not offer.
#include "quorvin/PLCComBase.h"

#include "support/Device.h"

PlcComResult CPLCComBase::ScanNetwork(void*, PlcNodeFoundFunction)
{
    return PLCCOM_NOT_SUPPORTED;
}

PlcComResult CPLCComBase::SetConfigInteractive(PlcConfig*, PlcDeviceDesc*)
{
    return PLCCOM_NOT_SUPPORTED;
}

PlcComResult CPLCComBase::CheckConnectResult()
{
    return PLCCOM_OK;
}

PlcComResult CPLCComBase::SetProjectName(const char*)
{
    return PLCCOM_OK;
}

PlcComResult CPLCComBase::CheckConnection()
{
    return PLCCOM_OK;
}

PlcComResult CPLCComBase::GetApplicationList(char***, RTS_UI32*)
{
    return PLCCOM_NOT_SUPPORTED;
}

PlcComResult CPLCComBase::GetApplicationStatus(RTS_UI32*, const char*)
{
    return PLCCOM_NOT_SUPPORTED;
}

PlcComResult CPLCComBase::SetApplicationStatus(RTS_UI32, const char*)
{
    return PLCCOM_NOT_SUPPORTED;
}

PlcComResult CPLCComBase::ResetApplication(RTS_UI32, const char*)
{
    return PLCCOM_NOT_SUPPORTED;
}

PlcComResult CPLCComBase::LoadSymbolsOffline()
{
    return PLCCOM_FAILED;
}

PlcComResult CPLCComBase::GetSymbol(const char*, PlcSymbolDesc*)
{
    return PLCCOM_NOT_SUPPORTED;
}

PlcComResult CPLCComBase::ExpandSymbol(const char*, PlcSymbolDesc**, RTS_UI32*)
{
    return PLCCOM_NOT_SUPPORTED;
}

PlcComResult CPLCComBase::ReleaseExpandedSymbols(PlcSymbolDesc*)
{
    return PLCCOM_NOT_SUPPORTED;
}

PlcComResult CPLCComBase::GetLastError()
{
    return PLCCOM_OK;
}

PlcComResult CPLCComBase::AddVarsToVarList(PlcVarListHandle, const char* const*, RTS_UI32, PlcVarValue***)
{
    return PLCCOM_NOT_SUPPORTED;
}

PlcComResult CPLCComBase::RemoveVarsFromVarList(PlcVarListHandle, const RTS_UI32*, RTS_UI32, PlcVarValue***)
{
    return PLCCOM_NOT_SUPPORTED;
}

PlcComResult CPLCComBase::GetValueSizes(PlcVarListHandle, RTS_UI32*, RTS_UI32, RTS_UI32)
{
    return PLCCOM_NOT_SUPPORTED;
}

PlcComResult CPLCComBase::GetChangedValues(PlcVarListHandle, RTS_UI32*, PlcVarValue***, RTS_UI32*, RTS_UI32**,
                                           RTS_UI32*)
{
    return PLCCOM_NOT_SUPPORTED;
}

PlcComResult CPLCComBase::CreateDirectory(const char*, PlcComResult* plResult)
{
    return device::Handled(plResult, PLCCOM_NOT_SUPPORTED);
}

PlcComResult CPLCComBase::RenameDirectory(const char*, const char*, PlcComResult* plResult)
{
    return device::Handled(plResult, PLCCOM_NOT_SUPPORTED);
}

PlcComResult CPLCComBase::DeleteDirectory(const char*, PlcComResult* plResult)
{
    return device::Handled(plResult, PLCCOM_NOT_SUPPORTED);
}

PlcComResult CPLCComBase::BootAppRegister(const char*, PlcComResult* plResult)
{
    return device::Handled(plResult, PLCCOM_NOT_SUPPORTED);
}

PlcComResult CPLCComBase::BootAppReload(const char*, PlcComResult* plResult)
{
    return device::Handled(plResult, PLCCOM_NOT_SUPPORTED);
}

PlcComResult CPLCComBase::SendPlcEcho(RTS_UI32*, RTS_UI32*, PlcComResult*)
{
    return PLCCOM_NOT_SUPPORTED;
}

void CPLCComBase::Reserved() {}

PlcComResult CPLCComBase::GetAppInfo(const char*, PlcProjectInfo**, PlcAppInfo**)
{
    return PLCCOM_NOT_SUPPORTED;
}

RTS_UI32 CPLCComBase::GetSessionId()
{
    return 0;
}

PlcComResult CPLCComBase::GetDeviceInfo(DeviceInfoBlock**)
{
    return PLCCOM_NOT_SUPPORTED;
}
