#pragma once

#include <deque>

#include <gmock/gmock.h>

#include "quorvin/Config.h"
#include "support/HostMemory.h"
#include "support/VarValues.h"
#include "tests/harness/Runtime.h"

namespace quorvin::test
{

using namespace std::string_literals;
using testing::ElementsAre;

/// The running runtime, and the records that a device is made from.
class DeviceTest : public testing::Test
{
protected:
    void AddParameter(const char* name, const char* text) { Add(name, PLC_PARAMETER_TEXT).pszValue = Keep(text); }
    void AddNumber(const char* name, RTS_UI32 number) { Add(name, PLC_PARAMETER_INTEGER).ulValue = number; }
    char* Keep(const char* text) { return m_texts.emplace_back(text).data(); }

    Runtime runtime;
    PlcConfig config;
    PlcDeviceDesc desc;

private:
    PlcParameterValue& Add(const char* name, RTS_UI32 type)
    {
        PlcParameter& parameter = m_parameters.emplace_back();
        parameter.pszName = Keep(name);
        parameter.pValue = &m_values.emplace_back();
        parameter.pValue->ulType = type;
        desc.pParameters = m_parameters.data();
        ++desc.ulNumParams;
        return parameter.pValue->value;
    }

    std::deque<std::string> m_texts;
    std::deque<PlcParameterDesc> m_values;
    std::vector<PlcParameter> m_parameters;
};

inline PlcVarListHandle Define(CPLCComBase& device, const char* name)
{
    return device.DefineVarList(&name, 1, 0);
}

inline std::string BytesOf(const PlcVarValue* value, size_t size)
{
    return value->bValid != 0 ? std::string(AsText(ValueBytes(*value, size))) : "invalid";
}

inline std::string Read(CPLCComBase& device, const char* name, size_t size)
{
    PlcVarListHandle list = Define(device, name);
    PlcVarValue** values = nullptr;
    RTS_UI32 count = 0;
    std::string bytes = device.GetVarList(list, &values, &count) == PLCCOM_OK ? BytesOf(values[0], size) : "failed";
    device.DeleteVarList(list, 0);
    return bytes;
}

/// From a block of exactly the value's size, so that a sanitizer sees any read beyond it.
inline PlcComResult Write(CPLCComBase& device, const char* name, const std::string& value, bool withSize = true)
{
    const std::vector<RTS_UI8> block(value.begin(), value.end());
    const RTS_UI8* data = block.data();
    const auto size = static_cast<RTS_UI32>(block.size());
    return device.WriteVars(&name, 1, &data, withSize ? &size : nullptr);
}

inline std::vector<std::string> SymbolNames(CPLCComBase& device)
{
    PlcSymbolDesc* symbols = nullptr;
    RTS_UI32 count = 0;
    std::vector<std::string> names;
    if (device.GetSymbols(&symbols, &count) == PLCCOM_OK)
        std::transform(symbols, symbols + count, back_inserter(names),
                       [](const auto& symbol) { return symbol.pszName; });
    return names;
}

/// For a device with .Counter (DINT) and .Message (STRING of 21 bytes).
inline void ExpectShortValuesAreNotOverRead(CPLCComBase& device)
{
    ASSERT_EQ(Write(device, ".Message", std::string(30, 'x')), PLCCOM_OK);
    EXPECT_EQ(Read(device, ".Message", 21), std::string(21, 'x'));
    EXPECT_EQ(Write(device, ".Message", "abc"), PLCCOM_OK);
    EXPECT_EQ(Read(device, ".Message", 21), "abc" + std::string(18, '\0'));
    EXPECT_EQ(Write(device, ".Message", "z\0"s, false), PLCCOM_OK);
    EXPECT_EQ(Read(device, ".Message", 21), "z" + std::string(20, '\0'));
    EXPECT_EQ(Write(device, ".Counter", "ab"), PLCCOM_BAD_REPLY);
    EXPECT_EQ(Read(device, ".Counter", 4), std::string(4, '\0'));
}

} // namespace quorvin::test
