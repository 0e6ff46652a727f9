#include "client/PlcIni.h"

#include <algorithm>
#include <set>

#include "client/ConfigRecords.h"
#include "client/ParamList.h"
#include "support/Format.h"

namespace quorvin
{
namespace
{

constexpr char kServerSection[] = "Server";
constexpr char kOverloadable[] = "ConfigIsOverloadable";
constexpr RTS_UI32 kMsPerSecond = 1000;

// A key that is missing leaves its field as it is.

void ReadText(const IniSection& section, const char* key, char*& field)
{
    if (const char* text = IniReadString(section, key))
        SetText(field, text);
}

template <typename Number>
void ReadNumber(const IniSection& section, const char* key, Number& field)
{
    field = static_cast<Number>(IniReadInt(section, key, static_cast<RTS_I32>(field)));
}

/// The file spells the types without their prefix.
InterfaceType ParseInterfaceType(const char* text)
{
    const std::string name = std::string("IT_") + text;
    for (InterfaceType type = IT_SIMULATION; InterfaceTypeName(type) != nullptr; ++type)
    {
        if (name == InterfaceTypeName(type))
            return type;
    }
    return IT_INVALID;
}

void ReadIdentity(const IniSection& section, PlcConfig& config)
{
    ReadText(section, "project", config.pszProjectName);
    if (const char* type = IniReadString(section, "interfacetype"))
        config.it = ParseInterfaceType(type);
    ReadText(section, "dlldirectory", config.pszDllDirectory);

    const RTS_UI32 previousVersion = config.ulHwVersion;
    ReadNumber(section, "max4version", config.ulHwVersion);
    if (config.ulHwVersion != previousVersion)
        SetText(config.pszHwType, config.ulHwVersion != 0 ? "VaveZeZ4" : "");
}

void ReadBehaviour(const IniSection& section, PlcConfig& config)
{
    ReadNumber(section, "logfilter", config.ulLogFilter);
    config.bLogToFile = IniReadInt(section, "logevents", config.bLogToFile) == 1;
    ReadNumber(section, "active", config.bActive);
    ReadNumber(section, "motorola", config.bMotorola);
    config.bLogin = IniReadInt(section, "nologin", config.bLogin == 0) == 0;
    ReadNumber(section, "precheckidentity", config.bPreCheckIdentity);
    ReadNumber(section, "buffersize", config.ulBufferSize);
}

void ReadTimes(const IniSection& section, PlcConfig& config)
{
    ReadNumber(section, "timeout", config.ulTimeout);
    ReadNumber(section, "tries", config.ulNumTries);
    if (const char* seconds = IniReadString(section, "waittime"))
        config.ulWaitTime = static_cast<RTS_UI32>(ParseIecInteger(seconds)) * kMsPerSecond;
    if (const char* text = IniReadString(section, "reconnecttime"))
    {
        const auto seconds = static_cast<RTS_UI32>(ParseIecInteger(text));
        config.ulReconnectTime = seconds == QUORVIN_INFINITE ? QUORVIN_INFINITE : seconds * kMsPerSecond;
    }
}

void ReadGateway(const IniSection& section, PlcConfig& config)
{
    constexpr const char* kKeys[] = {"gateway", "gatewaypassword", "gatewayaddress", "gatewayport"};
    if (std::ranges::none_of(kKeys, [&](const char* key) { return section.contains(key); }))
        return;

    if (config.gwc == nullptr)
    {
        config.gwc = new GatewayConnection;
        config.gwc->ulPort = config.it == IT_GATEWAY ? kGatewayPort : kGateway3Port;
    }
    ReadText(section, "gateway", config.gwc->pszDeviceName);
    ReadText(section, "gatewaypassword", config.gwc->pszPassword);
    ReadText(section, "gatewayaddress", config.gwc->pszAddress);
    ReadNumber(section, "gatewayport", config.gwc->ulPort);
}

/// The file's parameters come first, and then those of the description that the file does not name.
void ReadDevice(const IniSection& section, PlcDeviceDesc& desc)
{
    ReadText(section, "device", desc.pszName);
    ReadText(section, "instance", desc.pszInstance);
    ParamListRemove(kOverloadable, &desc);

    BorrowedDeviceDesc merged(desc.pszName, desc.pszInstance, desc.pszProject);
    std::set<std::string_view> names;
    for (const auto& [index, name] : IniReadNumbered(section, "parameter", IniReadInt(section, "parameters", 0)))
    {
        names.insert(name);
        if (const char* value = IniReadString(section, Format("%s%ld", "value", index)))
            merged.AddText(name, value);
    }
    for (const PlcParameter& parameter : ParametersOf(desc))
    {
        if (parameter.pszName == nullptr || !names.contains(parameter.pszName))
            merged.Add(parameter);
    }
    if (PlcDeviceDescCopy(&desc, merged.Get()) == 0)
        throw std::bad_alloc();
}

void ResetToDefaults(PlcConfig& config, PlcDeviceDesc& desc)
{
    PlcConfig defaults;
    defaults.ulId = config.ulId;
    PlcConfigCopy(&config, &defaults);
    PlcDeviceDescFree(&desc);
}

} // namespace

RTS_I32 FindPlc(const IniFile& ini, std::string_view plcName)
{
    const IniSection server = ini.Section(kServerSection);
    for (const auto& [index, name] : IniReadNumbered(server, "PLC", IniReadInt(server, "PLCs", 0)))
    {
        if (name == plcName)
            return index;
    }
    return kPlcNotListed;
}

bool ReadPlc(const IniFile& ini, PlcConfig& config, PlcDeviceDesc& desc)
{
    if (ParamListGetInt(kOverloadable, 0, &desc) == 0)
        ResetToDefaults(config, desc);

    const IniSection server = ini.Section(kServerSection);
    const char* name = IniReadString(server, Format("PLC%ld", config.ulId));
    if (name == nullptr)
        return false;
    SetText(config.pszName, name);

    const IniSection section = ini.Section(std::string("PLC:") + name);
    ReadIdentity(section, config);
    ReadBehaviour(section, config);
    ReadTimes(section, config);
    ReadGateway(section, config);
    ReadDevice(section, desc);
    return true;
}

} // namespace quorvin
