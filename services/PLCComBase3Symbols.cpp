// Loading the symbols, and the index that holds them.
#include "services/PLCComBase3.h"

#include "Components/CM/CMUtils.h"
#include "services/symbols/SymbolExpander.h"
#include "services/symbols/SymbolRequests.h"
#include "services/symbols/TypeNames.h"

using namespace quorvin::online;

namespace
{

/// Sorts by name; of equal names the one that came later goes first.
std::vector<SymbolNode> Sorted(std::vector<SymbolNode> nodes)
{
    std::vector<std::pair<const char*, SymbolNode*>> order;
    order.reserve(nodes.size());
    for (SymbolNode& node : nodes)
        order.emplace_back(node.name.c_str(), &node);
    std::ranges::reverse(order);
    std::ranges::stable_sort(order, [](const auto& a, const auto& b) { return CMUtlStrICmp(a.first, b.first) < 0; });

    std::vector<SymbolNode> sorted;
    sorted.reserve(nodes.size());
    for (const auto& entry : order)
        sorted.push_back(std::move(*entry.second));
    return sorted;
}

PlcComResult LoadFailed(CPLCComBase3& device, const char* reason, RTS_I32 result)
{
    device::LogError(device, reason);
    device::TraceFailure(device, "CPLCComBase3: <-LoadSymbols() (Result = %ld)", result);
    return PLCCOM_FAILED;
}

PlcComResult BrowseFailed(CPLCComBase3& device, RTS_I32 result)
{
    return LoadFailed(device, "CPLCComBase3: No symbols available on PLC (browse failed)", result);
}

} // namespace

PlcComResult CPLCComBase3::LoadSymbols()
{
    device::Trace(*this, "CPLCComBase3: ->LoadSymbols()");
    DiscardSymbols();
    PlcComResult result = PLCCOM_FAILED;
    if (!NoThrow([&] { result = LoadSymbolIndex(); }))
        BrowseFailed(*this, ERR_NO_MEMORY);
    if (result != PLCCOM_OK)
        DiscardSymbols();
    return result;
}

PlcComResult CPLCComBase3::LoadSymbolIndex()
{
    std::optional<SymbolConfiguration> configuration = RequestSymbolConfiguration(*this, m_pszDeviceNameInProject);
    if (!configuration)
        return BrowseFailed(*this, ERR_FAILED);

    m_ulProjectIdV3 = configuration->projectId.value_or(m_ulProjectIdV3);
    m_pTypeInterfaces = std::move(configuration->interfaces);
    if (configuration->roots.empty())
        return LoadFailed(*this, "CPLCComBase3: No symbols available on PLC", configuration->result);
    device::Trace(*this, "CPLCComBase3: LoadSymbols() %ld RootNodes found",
                  static_cast<RTS_UI32>(configuration->roots.size()));
    if (configuration->result != kPlcOk)
        return BrowseFailed(*this, configuration->result);

    if (m_bDontLoadSymbolsFromPlc)
    {
        m_lNumNodes = kSymbolsLeftOnPlc;
        device::Trace(*this, "CPLCComBase3: <-LoadSymbols() No Symbols loaded, because DontLoadSymbolsFromPlc is set");
        return PLCCOM_OK;
    }

    std::optional<std::vector<SymbolNode>> nodes =
        BrowseLeaves(*this, std::move(configuration->roots), m_bClientAddressResolution);
    if (!nodes || !AppendDescendants(*nodes, !m_bDontExpandSimpleTypeArrays, !m_bDontExpandComplexTypeArrays))
        return BrowseFailed(*this, ERR_FAILED);

    m_ppNodes = Sorted(std::move(*nodes));
    m_lNumNodes = static_cast<RTS_I32>(m_ppNodes.size());
    device::Trace(*this, "CPLCComBase3: <-LoadSymbols() %ld LeafNodes found", m_lNumNodes);
    return PLCCOM_OK;
}

bool CPLCComBase3::AppendDescendants(std::vector<SymbolNode>& nodes, bool simpleArrays, bool arraysOfStructures)
{
    SymbolExpander expander(
        [this](TypeKey key) { return LookUpType(key); },
        {.simpleArrays = simpleArrays, .arraysOfStructures = arraysOfStructures, .maxNodes = m_maxNodes});
    return expander.Expand(nodes);
}

PlcComResult CPLCComBase3::DeleteSymbols()
{
    const device::TraceScope trace(*this, "CPLCComBase3: ->DeleteSymbols()", "CPLCComBase3: <-DeleteSymbols()");
    DiscardSymbols();
    return PLCCOM_OK;
}

void CPLCComBase3::DiscardSymbols()
{
    m_expandedLists.clear();
    WithdrawSymbols();
    m_ppNodes = std::vector<SymbolNode>();
    m_lNumNodes = 0;
    m_arrayTypes.clear();
    m_typeCache.clear();
    m_pTypeInterfaces.clear();
}

PlcComResult CPLCComBase3::GetSymbols(PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols)
{
    device::Trace(*this, "CPLCComBase3: ->GetSymbols() ppSymbolList = 0x%p, pulNumOfSymbols = 0x%p", ppSymbolList,
                  pulNumOfSymbols);
    if (pulNumOfSymbols == nullptr)
    {
        device::Trace(*this, "CPLCComBase3: <-GetSymbols() Invalid Parameters, pulNumOfSymbols = 0x%p",
                      pulNumOfSymbols);
        return PLCCOM_FAILED;
    }

    if (m_lNumNodes == 0)
        LoadSymbols();
    if (m_lNumNodes == 0 || !PublishSymbols())
    {
        device::Trace(*this, "CPLCComBase3: <-GetSymbols() No symbols");
        return PLCCOM_NO_SYMBOLS;
    }

    SetOptional(ppSymbolList, m_pSymbols);
    *pulNumOfSymbols = m_ulNumOfSymbols;
    if (m_lNumNodes == kSymbolsLeftOnPlc)
        device::Trace(*this, "CPLCComBase3: <-GetSymbols() No Symbols loaded, because DontLoadSymbolsFromPlc is set");
    else
        device::Trace(*this, "CPLCComBase3: <-GetSymbols() %ld Symbols available", m_ulNumOfSymbols);
    return PLCCOM_OK;
}

bool CPLCComBase3::PublishSymbols()
{
    if (m_hostSymbols.empty() && !m_ppNodes.empty())
    {
        if (!NoThrow([&] { m_hostSymbols.reserve(m_ppNodes.size()); }))
            return false;
        for (const SymbolNode& node : m_ppNodes)
        {
            PlcSymbolDesc& symbol =
                m_hostSymbols.emplace_back(UntypedSymbolDesc(node.name.c_str(), node.size, node.access));
            GetTypeNameForList(&node, TypeClass::None, &symbol.pszType, &symbol.ulTypeId);
        }
        m_pSymbols = m_hostSymbols.data();
    }
    m_ulNumOfSymbols = static_cast<RTS_UI32>(m_lNumNodes);
    return true;
}

void CPLCComBase3::WithdrawSymbols()
{
    m_hostSymbols = std::vector<PlcSymbolDesc>();
    m_pSymbols = nullptr;
    m_ulNumOfSymbols = 0;
}

RTS_UI32 CPLCComBase3::FindSymbolInsertPos(const char* pszName)
{
    const auto position = std::ranges::partition_point(
        m_ppNodes, [&](const SymbolNode& node) { return CMUtlStrICmp(node.name.c_str(), pszName) < 0; });
    return static_cast<RTS_UI32>(position - m_ppNodes.begin());
}

PlcComResult CPLCComBase3::InsertSymbolSorted(SymbolNode node)
{
    WithdrawSymbols();
    const auto position = m_ppNodes.begin() + static_cast<std::ptrdiff_t>(FindSymbolInsertPos(node.name.c_str()));
    if (!NoThrow([&] { m_ppNodes.insert(position, std::move(node)); }))
        return PLCCOM_NO_MEMORY;
    m_lNumNodes = static_cast<RTS_I32>(m_ppNodes.size());
    return PLCCOM_OK;
}
