#include "client/ParamList.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "client/ConfigRecords.h"
#include "support/Format.h"
#include "support/Text.h"

using namespace quorvin;

namespace
{

bool HasName(const PlcParameter& parameter, std::string_view name)
{
    return parameter.pszName != nullptr && parameter.pszName == name;
}

/// The value of the parameter if it has that name; a text that is null counts as no value.
const PlcParameterDesc* ValueIfNamed(const PlcParameter& parameter, std::string_view name)
{
    const PlcParameterDesc* value = parameter.pValue;
    if (!HasName(parameter, name) || value == nullptr)
        return nullptr;
    return value->ulType == PLC_PARAMETER_TEXT && value->value.pszValue == nullptr ? nullptr : value;
}

RTS_I32 ParseUnsigned(const char* digits, int radix)
{
    constexpr long long kMax = UINT32_MAX;
    const long long value = std::strtoll(digits, nullptr, radix);
    return static_cast<RTS_I32>(value < -kMax || value > kMax ? kMax : value);
}

} // namespace

namespace quorvin
{

RTS_I32 ParseIecInteger(const char* text)
{
    constexpr std::pair<std::string_view, int> kRadixPrefixes[] = {{"16#", 16}, {"8#", 8}, {"2#", 2}};
    for (const auto& [prefix, radix] : kRadixPrefixes)
    {
        if (std::string_view(text).starts_with(prefix))
            return ParseUnsigned(text + prefix.size(), radix);
    }
    return static_cast<RTS_I32>(std::clamp<long long>(std::strtoll(text, nullptr, 10), INT32_MIN, INT32_MAX));
}

BorrowedDeviceDesc::BorrowedDeviceDesc(const char* name, const char* instance, const char* project)
{
    m_desc.pszName = const_cast<char*>(name);
    m_desc.pszInstance = const_cast<char*>(instance);
    m_desc.pszProject = const_cast<char*>(project);
}

void BorrowedDeviceDesc::Add(const PlcParameter& parameter)
{
    m_parameters.push_back(parameter);
    m_desc.pParameters = m_parameters.data();
    m_desc.ulNumParams = static_cast<RTS_UI32>(m_parameters.size());
}

void BorrowedDeviceDesc::AddText(const char* name, const char* text)
{
    AddValue(name, PLC_PARAMETER_TEXT).pszValue = const_cast<char*>(text);
}

void BorrowedDeviceDesc::AddInteger(const char* name, RTS_UI32 value)
{
    AddValue(name, PLC_PARAMETER_INTEGER).ulValue = value;
}

PlcParameterValue& BorrowedDeviceDesc::AddValue(const char* name, RTS_UI32 type)
{
    PlcParameter parameter;
    parameter.pszName = const_cast<char*>(name);
    parameter.pValue = &m_values.emplace_back();
    parameter.pValue->ulType = type;
    Add(parameter);
    return parameter.pValue->value;
}

} // namespace quorvin

void ParamListRemove(const char* pszName, PlcDeviceDesc* desc)
{
    if (pszName == nullptr || desc == nullptr)
        return;

    // The name may be that of an entry, so nothing is freed until all are compared.
    const std::span parameters = ParametersOf(*desc);
    RTS_UI32 kept = 0;
    for (PlcParameter& parameter : parameters)
    {
        if (!HasName(parameter, pszName))
            std::swap(parameters[kept++], parameter);
    }
    for (PlcParameter& removed : parameters.subspan(kept))
        PlcParameterFree(&removed);

    desc->ulNumParams = kept;
    if (kept == 0 && !parameters.empty())
        delete[] std::exchange(desc->pParameters, nullptr);
}

RTS_I32 ParamListGetInt(const char* pszName, RTS_I32 lDefault, const PlcDeviceDesc* desc)
{
    if (pszName == nullptr || desc == nullptr)
        return lDefault;

    for (const PlcParameter& parameter : ParametersOf(*desc))
    {
        const PlcParameterDesc* found = ValueIfNamed(parameter, pszName);
        if (found == nullptr)
            continue;
        if (found->ulType == PLC_PARAMETER_TEXT)
            return ParseIecInteger(found->value.pszValue);
        return found->ulType == PLC_PARAMETER_INTEGER ? static_cast<RTS_I32>(found->value.ulValue) : lDefault;
    }
    return lDefault;
}

RTS_I32 ParamListGetString(const char* pszName, const char* pszDefault, char* pszBuffer, RTS_UI32 ulLen,
                           const PlcDeviceDesc* desc)
{
    if (pszName == nullptr || pszBuffer == nullptr || ulLen == 0 || desc == nullptr)
        return 0;

    const std::span buffer(pszBuffer, ulLen);
    for (const PlcParameter& parameter : ParametersOf(*desc))
    {
        const PlcParameterDesc* found = ValueIfNamed(parameter, pszName);
        if (found != nullptr && found->ulType == PLC_PARAMETER_TEXT)
            CopyText(buffer, found->value.pszValue);
        else if (found != nullptr && found->ulType == PLC_PARAMETER_INTEGER)
            FormatTo(buffer, "%lu", found->value.ulValue);
        else
            continue;
        buffer.back() = '\0';
        return 1;
    }
    CopyText(buffer, TextOrEmpty(pszDefault));
    buffer.back() = '\0';
    return 0;
}
