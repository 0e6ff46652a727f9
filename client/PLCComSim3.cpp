// The simulation's symbols.
#include "client/PLCComSim3.h"

#include "Components/CM/CMUtils.h"
#include "Components/SysFile/SysFile.h"
#include "client/SimulatedSymbols.h"
#include "support/Device.h"
#include "support/Text.h"

using device::Trace;
using device::TraceFailure;

namespace
{

std::string FileNameOf(const std::string& path)
{
    std::string name(path.size() + 1, '\0');
    SplitFilePath(path.c_str(), nullptr, nullptr, name.data(), nullptr);
    return name.substr(0, name.find('\0'));
}

} // namespace

CPLCComSim3::CPLCComSim3(const PlcConfig* pConfig, const PlcDeviceDesc* pDeviceDesc, RTS_HANDLE hLogFile)
    : SimulatedDevice(pConfig, pDeviceDesc, hLogFile),
      m_bDontExpandSimpleTypeArrays(ParamListGetInt("DontExpandSimpleTypeArrays", 0, pDeviceDesc) != 0),
      m_bDontExpandComplexTypeArrays(ParamListGetInt("DontExpandComplexTypeArrays", 0, pDeviceDesc) != 0)
{
    m_bSymbolsSorted = 0;
}

CPLCComSim3::~CPLCComSim3() = default;

/// Looks in the symbol file path first, and leaves the last name it tried in `fileName`.
std::optional<std::string> CPLCComSim3::ReadSymbolFile(std::string& fileName)
{
    SysFileHandle handle = RTS_INVALID_HANDLE;
    if (m_pszSymbolFilePath != nullptr)
    {
        fileName = m_pszSymbolFilePath + FileNameOf(m_pszProjectName);
        handle = SysFileOpen(fileName.c_str(), AM_READ, nullptr);
    }
    if (handle == RTS_INVALID_HANDLE)
    {
        fileName = m_pszProjectName;
        handle = SysFileOpen(fileName.c_str(), AM_READ, nullptr);
    }

    const SysFileGuard file(handle);
    if (!file)
    {
        TraceFailure(*this, "CPLCComSim3::LoadSymbols: Unable to open symbolconfiguration file %s", fileName.c_str());
        return std::nullopt;
    }
    std::string text(SysFileGetSizeByHandle(file.Get(), nullptr), '\0');
    if (text.empty())
    {
        TraceFailure(*this, "CPLCComSim3::LoadSymbols: symbolconfiguration file %s has size 0", fileName.c_str());
        return std::nullopt;
    }
    Trace(*this, "CPLCComSim3::LoadSymbols: symbolconfiguration file %s opened successful", fileName.c_str());
    text.resize(SysFileRead(file.Get(), text.data(), text.size(), nullptr));
    return text;
}

std::unique_ptr<quorvin::sim3::SimulatedSymbols> CPLCComSim3::BuildSymbols()
{
    std::string fileName;
    const std::optional<std::string> xml = ReadSymbolFile(fileName);
    if (!xml)
        return nullptr;

    std::optional<quorvin::sim3::SymbolConfig> config = quorvin::sim3::ParseSymbolConfig(*xml);
    if (!config || config->nodes.empty())
    {
        TraceFailure(*this,
                     config ? "CPLCComSim3::LoadSymbols: symbolconfiguration file %s contains no symbol nodes"
                            : "CPLCComSim3::LoadSymbols: symbolconfiguration file %s parse error",
                     fileName.c_str());
        return nullptr;
    }
    Trace(*this, "CPLCComSim3::LoadSymbols: %d symbol nodes found", static_cast<int>(config->nodes.size()));

    const quorvin::sim3::ExpansionOptions options{
        .typeIdByName = [this](const char* name, RTS_UI32 size) { return GetTypeIdByName(name, size); },
        .expandSimpleArrays = !m_bDontExpandSimpleTypeArrays,
        .expandComplexArrays = !m_bDontExpandComplexTypeArrays};
    std::optional<std::string> missingType;
    auto symbols = quorvin::sim3::SimulatedSymbols::Expand(std::move(*config), options, missingType);
    if (missingType)
        TraceFailure(*this, "CPLCComSim3::LoadSymbols: Type description %s is not available", missingType->c_str());
    else if (symbols == nullptr)
        TraceFailure(*this, "CPLCComSim3::LoadSymbols: symbolconfiguration file %s has a type of impossible size",
                     fileName.c_str());
    return symbols;
}

PlcComResult CPLCComSim3::LoadSymbols()
{
    DeleteSymbols();
    if (m_pszProjectName != nullptr)
        NoThrow([&] { m_symbols = BuildSymbols(); });
    if (m_symbols == nullptr)
        return PLCCOM_FAILED;

    m_pSymbols = m_symbols->Descriptions().data();
    m_ulNumOfSymbols = static_cast<RTS_UI32>(m_symbols->Descriptions().size());
    return PLCCOM_OK;
}

PlcComResult CPLCComSim3::DeleteSymbols()
{
    m_pSymbols = nullptr;
    m_ulNumOfSymbols = 0;
    m_symbols.reset();
    ++m_generation;
    return PLCCOM_OK;
}

PlcComResult CPLCComSim3::GetSymbols(PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols)
{
    if (pulNumOfSymbols == nullptr)
    {
        TraceFailure(*this, "CPLCComSim3: <-GetSymbols() Invalid Parameters, pulNumOfSymbols = 0x%p", pulNumOfSymbols);
        return PLCCOM_FAILED;
    }
    if (m_symbols == nullptr && LoadSymbols() != PLCCOM_OK)
    {
        TraceFailure(*this, "CPLCComSim3: <-GetSymbols() No symbols");
        return PLCCOM_NO_SYMBOLS;
    }

    *pulNumOfSymbols = m_ulNumOfSymbols;
    SetOptional(ppSymbolList, m_pSymbols);
    Trace(*this, "CPLCComSim3: <-GetSymbols() %ld Symbols available", m_ulNumOfSymbols);
    return PLCCOM_OK;
}

PlcComResult CPLCComSim3::GetSymbolAddress(RTS_UI32 ulSymbolIndex, char* pszMappedAddr, RTS_I32 lLen)
{
    if (ulSymbolIndex >= m_ulNumOfSymbols || pszMappedAddr == nullptr || lLen < 1)
        return PLCCOM_INVALID_PARAMETER;

    const std::span buffer(pszMappedAddr, lLen);
    std::ranges::fill(buffer, '\0');
    CopyText(buffer, m_symbols->Address(ulSymbolIndex));
    return PLCCOM_OK;
}
