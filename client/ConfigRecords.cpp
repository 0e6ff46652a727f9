#include "client/ConfigRecords.h"

#include <array>

#include "support/HostMemory.h"
#include "support/Scope.h"
#include "support/Text.h"

static_assert(sizeof(PlcParameterValue) == 8);
static_assert(sizeof(void*) != 4 || (sizeof(PlcConfig) == 64 && sizeof(GatewayConnection) == 16));
static_assert(sizeof(void*) != 4 || (sizeof(PlcParameter) == 12 && sizeof(PlcParameterDesc) == 12));
static_assert(sizeof(void*) != 4 || sizeof(PlcDeviceDesc) == 20);

using namespace quorvin;

namespace
{

void CopyIfPresent(char*& field, const char* text)
{
    if (text != nullptr)
        ReplaceText(field, text);
}

// Each fills a new record. When one throws, the record holds only what it owns, so that it can be freed.

void Fill(GatewayConnection& copy, const GatewayConnection& source)
{
    SetText(copy.pszDeviceName, TextOrEmpty(source.pszDeviceName));
    SetText(copy.pszAddress, TextOrEmpty(source.pszAddress));
    SetText(copy.pszPassword, TextOrEmpty(source.pszPassword));
    copy.ulPort = source.ulPort;
}

void Fill(PlcConfig& copy, const PlcConfig& source)
{
    constexpr std::array kTexts = {&PlcConfig::pszName, &PlcConfig::pszProjectName, &PlcConfig::pszHwType,
                                   &PlcConfig::pszDllDirectory};
    copy = source;
    copy.gwc = nullptr;
    for (const auto text : kTexts)
        copy.*text = nullptr;

    for (const auto text : kTexts)
        SetText(copy.*text, TextOrEmpty(source.*text));
    if (source.gwc != nullptr)
    {
        copy.gwc = new GatewayConnection;
        Fill(*copy.gwc, *source.gwc);
    }
}

void Fill(PlcParameterDesc& copy, const PlcParameterDesc& source)
{
    copy.ulType = source.ulType;
    if (source.ulType == PLC_PARAMETER_TEXT)
        CopyIfPresent(copy.value.pszValue, source.value.pszValue);
    else if (source.ulType == PLC_PARAMETER_DOUBLE)
        copy.value.dValue = source.value.dValue;
    else if (source.ulType == PLC_PARAMETER_FLOAT)
        copy.value.fValue = source.value.fValue;
    else if (source.ulType == PLC_PARAMETER_INTEGER)
        copy.value.ulValue = source.value.ulValue;
}

void Fill(PlcParameter& copy, const PlcParameter& source)
{
    copy.ulReserved = source.ulReserved;
    CopyIfPresent(copy.pszName, source.pszName);
    copy.pValue = new PlcParameterDesc;
    if (source.pValue != nullptr)
        Fill(*copy.pValue, *source.pValue);
}

void Fill(PlcDeviceDesc& copy, const PlcDeviceDesc& source)
{
    SetText(copy.pszName, TextOrEmpty(source.pszName));
    SetText(copy.pszInstance, TextOrEmpty(source.pszInstance));
    SetText(copy.pszProject, TextOrEmpty(source.pszProject));

    const std::span parameters = ParametersOf(source);
    if (parameters.empty())
        return;
    copy.pParameters = new PlcParameter[parameters.size()];
    copy.ulNumParams = source.ulNumParams;
    for (size_t i = 0; i < parameters.size(); ++i)
        Fill(copy.pParameters[i], parameters[i]);
}

/// Copies first and frees after, since `source` may point into `target`.
template <typename Record>
RTS_I32 DeepCopy(Record* target, const Record* source, void(QUORVIN_CDECL* freeRecord)(Record*))
{
    if (target == nullptr || source == nullptr)
        return 0;
    if (target == source)
        return 1;

    Record copy;
    if (!NoThrow([&] { Fill(copy, *source); }))
    {
        freeRecord(&copy);
        return 0;
    }
    freeRecord(target);
    *target = copy;
    copy = Record(); // the target owns the contents now
    return 1;
}

} // namespace

namespace quorvin
{

const char* InterfaceTypeName(InterfaceType type)
{
    constexpr std::array<const char*, IT_ARTI3 + 1> kNames = {
        nullptr, "IT_SIMULATION", "IT_ARTI", "IT_GATEWAY", "IT_DIRECT", "IT_GATEWAY3", "IT_SIMULATION3", "IT_ARTI3"};
    return type < kNames.size() ? kNames[type] : nullptr;
}

void SetText(char*& field, std::string_view text)
{
    if (text.empty())
        FreeText(field);
    else
        ReplaceText(field, text);
}

void RemoveGateway(PlcConfig& config)
{
    delete std::exchange(config.gwc, nullptr);
}

std::span<PlcParameter> ParametersOf(const PlcDeviceDesc& desc)
{
    return {desc.pParameters, desc.pParameters != nullptr ? desc.ulNumParams : 0};
}

} // namespace quorvin

GatewayConnection::GatewayConnection()
    : pszDeviceName(nullptr), pszAddress(nullptr), ulPort(kGatewayPort), pszPassword(nullptr)
{
}

GatewayConnection& GatewayConnection::operator=(const GatewayConnection& other) = default;

GatewayConnection::~GatewayConnection()
{
    GatewayConnectionFree(this);
}

PlcConfig::PlcConfig()
    : ulId(0), pszName(nullptr), it(IT_ARTI), bActive(1), bMotorola(0), bLogin(1), bLogToFile(0), bPreCheckIdentity(0),
      ulTimeout(10000), ulNumTries(3), ulWaitTime(10000), ulReconnectTime(20000), pszHwType(nullptr), ulHwVersion(0),
      ulBufferSize(0), pszProjectName(nullptr), pszDllDirectory(nullptr), gwc(nullptr),
      ulLogFilter(QUORVIN_LOG_INFO | QUORVIN_LOG_WARNING | QUORVIN_LOG_ERROR | QUORVIN_LOG_EXCEPTION)
{
}

PlcConfig& PlcConfig::operator=(const PlcConfig& other) = default;

PlcConfig::~PlcConfig()
{
    PlcConfigFree(this);
}

PlcParameterValue& PlcParameterValue::operator=(const PlcParameterValue& other) = default;

PlcParameterDesc::PlcParameterDesc() : ulType(0), value() {}

PlcParameterDesc& PlcParameterDesc::operator=(const PlcParameterDesc& other) = default;
PlcParameterDesc::~PlcParameterDesc() = default;

PlcParameter::PlcParameter() : ulReserved(0), pszName(nullptr), pValue(nullptr) {}

PlcParameter& PlcParameter::operator=(const PlcParameter& other) = default;
PlcParameter::~PlcParameter() = default;

PlcDeviceDesc::PlcDeviceDesc()
    : pszName(nullptr), pszInstance(nullptr), pszProject(nullptr), ulNumParams(0), pParameters(nullptr)
{
}

PlcDeviceDesc& PlcDeviceDesc::operator=(const PlcDeviceDesc& other) = default;
PlcDeviceDesc::~PlcDeviceDesc() = default;

void GatewayConnectionFree(GatewayConnection* gwc)
{
    if (gwc == nullptr)
        return;
    FreeText(gwc->pszDeviceName);
    FreeText(gwc->pszAddress);
    FreeText(gwc->pszPassword);
}

void PlcConfigFree(PlcConfig* config)
{
    if (config == nullptr)
        return;
    FreeText(config->pszName);
    FreeText(config->pszProjectName);
    FreeText(config->pszHwType);
    FreeText(config->pszDllDirectory);
    RemoveGateway(*config);
}

void PlcParameterDescFree(PlcParameterDesc* desc)
{
    if (desc != nullptr && desc->ulType == PLC_PARAMETER_TEXT)
        FreeText(desc->value.pszValue);
}

void PlcParameterFree(PlcParameter* param)
{
    if (param == nullptr)
        return;
    FreeText(param->pszName);
    PlcParameterDescFree(param->pValue);
    delete std::exchange(param->pValue, nullptr);
}

void PlcDeviceDescFree(PlcDeviceDesc* desc)
{
    if (desc == nullptr)
        return;
    FreeText(desc->pszName);
    FreeText(desc->pszInstance);
    FreeText(desc->pszProject);
    for (PlcParameter& parameter : ParametersOf(*desc))
        PlcParameterFree(&parameter);
    delete[] std::exchange(desc->pParameters, nullptr);
    desc->ulNumParams = 0;
}

RTS_I32 GatewayConnectionCopy(GatewayConnection* dst, const GatewayConnection* src)
{
    return DeepCopy(dst, src, GatewayConnectionFree);
}

RTS_I32 PlcConfigCopy(PlcConfig* dst, const PlcConfig* src)
{
    return DeepCopy(dst, src, PlcConfigFree);
}

RTS_I32 PlcParameterDescCopy(PlcParameterDesc* dst, const PlcParameterDesc* src)
{
    return DeepCopy(dst, src, PlcParameterDescFree);
}

RTS_I32 PlcParameterCopy(PlcParameter* dst, const PlcParameter* src)
{
    return DeepCopy(dst, src, PlcParameterFree);
}

RTS_I32 PlcDeviceDescCopy(PlcDeviceDesc* dst, const PlcDeviceDesc* src)
{
    return DeepCopy(dst, src, PlcDeviceDescFree);
}
