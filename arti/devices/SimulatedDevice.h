#pragma once

#include "quorvin/PLCComBase.h"

namespace quorvin
{

/// What the simulations of both generations share: a session that always works, a stored status and the host's files.
class SimulatedDevice : public CPLCComBase
{
public:
    SimulatedDevice(const PlcConfig* pConfig, const PlcDeviceDesc* pDeviceDesc, RTS_HANDLE hLogFile);

    PlcComResult Open() override { return PLCCOM_OK; }
    PlcComResult Close() override { return PLCCOM_OK; }
    PlcComResult Login() override { return PLCCOM_OK; }
    PlcComResult Logout() override { return PLCCOM_OK; }
    PlcComResult GetProjectName(char* pszBuffer, RTS_UI32 ulBufferLen) override;

    PlcComResult GetPlcStatus(RTS_UI32* pulPlcStatus) override;
    PlcComResult SetPlcStatus(RTS_UI32 ulPlcStatus) override;
    PlcComResult ResetPlc(RTS_UI32 ulResetCommand) override;

    // A read is complete at once: GetVarList takes the values from memory.
    PlcComResult SendVarList(PlcVarListHandle hVarList, RTS_HANDLE hEvent, RTS_HANDLE hValueSemaphore,
                             RTS_UI32* pulComplete, RTS_I32 bGetChangedValues, RTS_UI32* pulVarFlags) override;
    PlcComResult GetValues(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues) override;

    PlcComResult UploadFile(const char* pszPlcFile, const char* pszHostFile, PlcComResult* plResult) override;
    PlcComResult DownloadFile(const char* pszHostFile, const char* pszPlcFile, PlcComResult* plResult) override;
    PlcComResult FileRename(const char* pszOldFile, const char* pszNewFile, PlcComResult* plResult) override;
    PlcComResult FileDelete(const char* pszFile, PlcComResult* plResult) override;

    // Not supported. The inherited services would fail instead, and the reconnect after that would zero every value.
    PlcComResult SendService(const RTS_UI8* pbySend, RTS_UI32 ulSendSize, RTS_UI8** ppbyRecv,
                             RTS_UI32* pulRecvSize) override;
    PlcComResult ReadDirectory(CDirInfo** ppDirInfo, const char* pszBaseDir, PlcComResult* plResult) override;
    PlcComResult ReloadBootproject(PlcComResult* plResult) override;
    PlcComResult GetProjectInfo(PlcProjectInfo** ppPrjInfo) override;

private:
    RTS_UI32 m_ulPlcStatus = PLC_STATUS_RUN;
};

} // namespace quorvin
