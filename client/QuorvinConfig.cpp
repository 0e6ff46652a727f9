// The ways in which a connection gets its configuration.
#include <algorithm>

#include "client/ConfigRecords.h"
#include "client/Connection.h"
#include "client/PlcIni.h"
#include "support/HostMemory.h"
#include "support/Scope.h"

using namespace quorvin;

namespace
{

constexpr RTS_UI32 kShortestTimeoutMs = 1000;
constexpr RTS_UI32 kSimulationTimeMs = 10000;

void ApplyTypeDefaults(PlcConfig& config, PlcDeviceDesc& desc)
{
    if (config.it == IT_GATEWAY && desc.pszInstance == nullptr)
        desc.pszInstance = DuplicateText("DefaultInstance");
    if (config.it == IT_GATEWAY3 || config.it == IT_ARTI3)
        config.bLogin = 1;
    if (config.it == IT_SIMULATION || config.it == IT_SIMULATION3)
    {
        if (config.ulWaitTime == 0)
            config.ulWaitTime = kSimulationTimeMs;
        if (config.ulReconnectTime == 0)
            config.ulReconnectTime = kSimulationTimeMs;
    }
}

/// Hands out the connection's own record, or copies it into the caller's. False without memory.
template <typename Record>
bool HandOut(Connection& connection, Record& own, Record** out, RTS_I32(QUORVIN_CDECL* copy)(Record*, const Record*))
{
    if (out == nullptr)
        return true;
    if (*out == nullptr)
        *out = &own;
    if (*out == &own)
        connection.NoteConfigChange();
    return copy(*out, &own) != 0;
}

} // namespace

QuorvinResult CQuorvin::SetConfig(const PlcConfig* pPlcConfig, const PlcDeviceDesc* pDeviceDesc)
{
    if (pPlcConfig == nullptr && pDeviceDesc == nullptr)
        return RESULT_INVALID_PARAMETER;
    if (pPlcConfig != nullptr && pPlcConfig->it == IT_INVALID)
        return RESULT_INVALID_CONFIG;

    {
        const std::lock_guard lock(m_impl->m_configLock);
        m_impl->NoteConfigChange();
        if (pPlcConfig != nullptr && PlcConfigCopy(&m_impl->m_config, pPlcConfig) == 0)
            return RESULT_ERROR;
        if (pDeviceDesc != nullptr && PlcDeviceDescCopy(&m_impl->m_deviceDesc, pDeviceDesc) == 0)
            return RESULT_ERROR;
    }
    if (pPlcConfig != nullptr)
        SetLogging(GetLogging(), m_impl->Setting(&PlcConfig::ulLogFilter));
    m_impl->AcceptConfig();
    return RESULT_OK;
}

QuorvinResult CQuorvin::GetConfig(PlcConfig** ppPlcConfig, PlcDeviceDesc** ppDeviceDesc)
{
    Connection& connection = *m_impl;
    const std::lock_guard lock(connection.m_configLock);
    const bool done = HandOut(connection, connection.m_config, ppPlcConfig, PlcConfigCopy) &&
                      HandOut(connection, connection.m_deviceDesc, ppDeviceDesc, PlcDeviceDescCopy);
    return done ? RESULT_OK : RESULT_ERROR;
}

QuorvinResult CQuorvin::ReadConfig(const char* pszIniFile)
{
    return NoThrow(RESULT_ERROR, [&] { return m_impl->ReadConfig(IniFile::Load(pszIniFile)); });
}

QuorvinResult CQuorvin::SetConfigFromText(const char* pszText, RTS_UI32 ulLen)
{
    if (pszText == nullptr)
        return RESULT_INVALID_PARAMETER;
    return NoThrow(RESULT_ERROR, [&] { return m_impl->ReadConfig(IniFile(std::string(pszText, ulLen))); });
}

QuorvinResult CQuorvin::SetConfigInteractive()
{
    const InterfaceType type = m_impl->Setting(&PlcConfig::it);
    if (type == IT_INVALID)
        return RESULT_INVALID_CONFIG;
    if (type != IT_GATEWAY)
        return RESULT_NOT_SUPPORTED;
    Log(QUORVIN_LOG_TRACE, 0, "CQuorvin: SetConfigInteractive: Interface IT_GATEWAY used");
    return m_impl->ConfigureInteractively();
}

RTS_I32 CQuorvin::FindPlcInServerList(const char* pszPlcName, const char* pszIniFile)
{
    if (pszPlcName == nullptr || pszIniFile == nullptr)
        return kPlcNotListed;
    return NoThrow(kPlcNotListed, [&] { return FindPlc(IniFile::Load(pszIniFile), pszPlcName); });
}

void CQuorvin::ApplyConfigDefaults()
{
    Connection& connection = *m_impl;
    const std::lock_guard lock(connection.m_configLock);
    PlcConfig& config = connection.m_config;
    PlcDeviceDesc& desc = connection.m_deviceDesc;

    if (config.pszProjectName == nullptr)
        config.pszProjectName = std::exchange(desc.pszProject, nullptr);
    else if (desc.pszProject != nullptr)
        FreeText(config.pszProjectName);

    ApplyTypeDefaults(config, desc);
    config.ulTimeout = std::max(config.ulTimeout, kShortestTimeoutMs);
    config.ulNumTries = std::max<RTS_UI32>(config.ulNumTries, 1);

    connection.m_bWriteThroughReadCache = ParamListGetInt("WriteThroughReadCache", 0, &desc) != 0;
    connection.m_bCheckDataChangeOnPlc = ParamListGetInt("CheckDataChangeOnPlc", 0, &desc) != 0;
    connection.m_bUseLocalTimeInLogfile = ParamListGetInt("UseLocalTimeInLogfile", 0, &desc) != 0;
    connection.NoteConfigChange();
}

namespace quorvin
{

QuorvinResult Connection::ReadConfig(const IniFile& ini)
{
    std::unique_lock lock(m_configLock);
    NoteConfigChange();
    const bool listed = ReadPlc(ini, m_config, m_deviceDesc);
    lock.unlock();

    if (!listed)
    {
        m_owner.SetState(STATE_CONFIG_INVALID);
        return RESULT_ERROR;
    }
    m_owner.SetLogging(m_owner.GetLogging(), Setting(&PlcConfig::ulLogFilter));
    AcceptConfig();
    return RESULT_OK;
}

void Connection::AcceptConfig()
{
    m_owner.ApplyConfigDefaults();
    if (m_lState == STATE_CONFIG_INVALID)
        m_owner.SetState(STATE_PLC_NOT_CONNECTED);
}

void Connection::NoteConfigChange()
{
    m_bConfigLogged = false;
    m_deviceOutdated = true;
}

} // namespace quorvin
