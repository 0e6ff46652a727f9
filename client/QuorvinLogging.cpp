// The connection's log lines, and the dump of its configuration.
#include <cstdarg>

#include "client/ConfigRecords.h"
#include "client/OnlineAccess.h"
#include "client/PlcLog.h"
#include "client/Version.h"
#include "support/Result.h"
#include "support/Text.h"

using namespace quorvin;

namespace
{

constexpr char kDefaultLogFile[] = "Quorvin.log";
constexpr char kHiddenPassword[] = "XXX :-)";
constexpr size_t kLoggedNameSize = 128;
constexpr size_t kLoggedValueSize = 255;

class ConfigDump
{
public:
    explicit ConfigDump(CQuorvin& owner) : m_owner(owner) {}

    void Write(const PlcConfig& config, const PlcDeviceDesc& desc) const
    {
        Line("---------- Configuration ----------");
        Line("Quorvin Version: %s", kLibraryVersionText);
        WriteIdentity(config);
        WriteSettings(config);
        if (config.gwc != nullptr)
            WriteGateway(*config.gwc);
        WriteDevice(desc);
        Line("-----------------------------------");
    }

private:
    template <typename... Args>
    void Line(const char* format, Args... args) const
    {
        m_owner.Log(QUORVIN_LOG_INFO, 0, format, args...);
    }

    template <typename... Args>
    void LineIfSet(const char* format, const char* text, Args... args) const
    {
        if (text != nullptr)
            Line(format, text, args...);
    }

    void WriteIdentity(const PlcConfig& config) const
    {
        if (config.pszName != nullptr)
            Line("m_pPlcConfig->ulId = %ld, m_pPlcConfig->pszName = %s", config.ulId, config.pszName);
        else
            Line("m_pPlcConfig->ulID = %ld, m_pPlcConfig->pszName =", config.ulId);

        if (const char* type = InterfaceTypeName(config.it))
            Line("m_pPlcConfig->it = %s, m_pPlcConfig->bActive = %d", type, config.bActive);
        else
            Line("m_pPlcConfig->it = IT_INVALID,m_pPlcConfig-> bActive = %d", config.bActive);
    }

    void WriteSettings(const PlcConfig& config) const
    {
        Line("m_pPlcConfig->bLogToFile = %d, m_pPlcConfig->ulLogFilter = 0x%X", config.bLogToFile, config.ulLogFilter);
        Line("m_pPlcConfig->bMotorola = %d, m_pPlcConfig->bLogin = %d", config.bMotorola, config.bLogin);
        Line("m_pPlcConfig->ulBufferSize = %ld, m_pPlcConfig->bPreCheckIdentity = %d", config.ulBufferSize,
             config.bPreCheckIdentity);
        if (config.pszHwType != nullptr)
            Line("m_pPlcConfig->pszHwType = %s, m_pPlcConfig->ulHwVersion = %d", config.pszHwType, config.ulHwVersion);
        else
            Line("m_pPlcConfig->ulHwVersion = %d", config.ulHwVersion);
        Line("m_pPlcConfig->ulTimeout = %ld, m_pPlcConfig->ulNumTries = %ld", config.ulTimeout, config.ulNumTries);
        Line("m_pPlcConfig->ulWaitTime = %ld, m_pPlcConfig->ulReconnectTime = %ld", config.ulWaitTime,
             config.ulReconnectTime);
        LineIfSet("m_pPlcConfig->pszProjectName = %s", config.pszProjectName);
        LineIfSet("m_pPlcConfig->pszDllDirectory = %s", config.pszDllDirectory);
    }

    void WriteGateway(const GatewayConnection& gateway) const
    {
        LineIfSet("m_pPlcConfig->gwc->pszDeviceName = %s", gateway.pszDeviceName);
        LineIfSet("m_pPlcConfig->gwc->pszAddress = %s, m_pPlcConfig->gwc->ulPort = %ld", gateway.pszAddress,
                  gateway.ulPort);
        if (gateway.pszPassword != nullptr)
            Line("m_pPlcConfig->gwc->pszPassword = %s", kHiddenPassword);
    }

    void WriteDevice(const PlcDeviceDesc& desc) const
    {
        LineIfSet("m_pDeviceDesc->pszName = %s", desc.pszName);
        LineIfSet("m_pDeviceDesc->pszInstance = %s", desc.pszInstance);
        LineIfSet("m_pDeviceDesc->pszProject = %s", desc.pszProject);
        Line("m_pDeviceDesc->ulNumParams = %d", desc.ulNumParams);

        RTS_UI32 index = 0;
        for (const PlcParameter& parameter : ParametersOf(desc))
        {
            const std::string_view name = TextOrEmpty(parameter.pszName);
            char value[kLoggedValueSize] = "";
            if (EqualsIgnoringCase(name, "Password"))
                CopyText(value, kHiddenPassword);
            else
                ParamListGetString(parameter.pszName, "", value, sizeof(value), &desc);
            Line("parameter%ld = %s, value%ld = %s", index, name.data(), index, value);
            ++index;
        }
    }

    CQuorvin& m_owner;
};

} // namespace

RTS_I32 CQuorvin::SetLogging(RTS_I32 bLogToFile, RTS_UI32 ulLogFilter)
{
    const auto stored = static_cast<RTS_I8>(bLogToFile);
    {
        const std::lock_guard lock(m_impl->m_configLock);
        m_impl->m_config.bLogToFile = stored;
        m_impl->m_config.ulLogFilter = ulLogFilter;
    }
    if (!m_impl->HasDevice())
        return stored;

    if (stored != 0 && !IsValidHandle(GetLogFile()))
        OpenLogFile(kDefaultLogFile);
    const OnlineAccess access(*this, OnlineAccess::InAnyState);
    if (CPLCComBase* device = access.Device())
        device->SetLogging(stored, ulLogFilter);
    return stored;
}

RTS_I32 CQuorvin::GetLogging()
{
    return m_impl->Setting(&PlcConfig::bLogToFile);
}

QuorvinResult CQuorvin::SetLogFileLimits(RTS_UI32 ulMaxFileSize, RTS_UI32 ulMaxFiles)
{
    m_impl->m_log.SetLimits(ulMaxFileSize, ulMaxFiles);
    return RESULT_OK;
}

QuorvinResult CQuorvin::OpenLogFile(const char* pszFileName)
{
    if (TextOrEmpty(pszFileName).empty())
        return RESULT_INVALID_PARAMETER;
    if (GetLogging() == 0)
        return RESULT_NO_LOGFILE;
    if (!m_impl->m_runtime.Running() || !m_impl->m_log.Open(pszFileName, m_impl->m_bUseLocalTimeInLogfile))
        return RESULT_ERROR;

    if (m_impl->HasDevice())
    {
        const OnlineAccess access(*this, OnlineAccess::InAnyState);
        if (CPLCComBase* device = access.Device())
            device->SetLogFile(GetLogFile());
    }
    return RESULT_OK;
}

QuorvinResult CQuorvin::SetLogFile(RTS_HANDLE hLogFile)
{
    if (!IsValidHandle(hLogFile))
        return RESULT_INVALID_PARAMETER;
    return m_impl->m_log.Use(hLogFile) ? RESULT_OK : RESULT_ERROR;
}

RTS_HANDLE CQuorvin::GetLogFile()
{
    return m_impl->m_log.Handle();
}

void CQuorvin::Log(RTS_UI32 ulFilter, RTS_UI32 ulErrorId, const char* pszFormat, ...)
{
    const LoggerHandle logger = m_impl->m_log.Handle();
    if (!IsValidHandle(logger))
        return;

    char nameCopy[kLoggedNameSize];
    const char* name = nullptr;
    {
        const std::lock_guard lock(m_impl->m_configLock);
        const PlcConfig& config = m_impl->m_config;
        if (config.bLogToFile == 0 || (config.ulLogFilter & ulFilter) == 0)
            return;
        if (config.pszName != nullptr)
        {
            CopyText(nameCopy, config.pszName);
            name = nameCopy;
        }
    }

    va_list args;
    va_start(args, pszFormat);
    LogWithPlcName(logger, name, ulFilter, ulErrorId, pszFormat, args);
    va_end(args);
}

QuorvinResult CQuorvin::LogV(RTS_UI32 /*ulUnused*/, RTS_UI32 ulClassId, RTS_UI32 ulErrorId, const char* pszFormat, ...)
{
    const LoggerHandle logger = m_impl->m_log.Handle();
    if (!IsValidHandle(logger))
        return RESULT_NO_LOGFILE;

    va_list args;
    va_start(args, pszFormat);
    const RTS_RESULT result = LogAddArg(logger, CMPID_CmpQuorvin, ulClassId, ulErrorId, 0, pszFormat, args);
    va_end(args);
    return result == ERR_OK ? RESULT_OK : RESULT_ERROR;
}

void CQuorvin::LogConfiguration()
{
    const std::lock_guard lock(m_impl->m_configLock);
    ConfigDump(*this).Write(m_impl->m_config, m_impl->m_deviceDesc);
}
