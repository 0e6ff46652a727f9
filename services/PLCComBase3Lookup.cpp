// Single symbols: by name, also inside unexpanded arrays; their descendants; their addresses.
#include "services/PLCComBase3.h"

#include "Components/CM/CMUtils.h"
#include "services/VariableTags.h"
#include "support/ParseNumber.h"
#include "support/Text.h"

using namespace quorvin::online;

namespace
{

constexpr size_t kMaxIndexLength = 99;

const char* SkipDot(const char* text)
{
    return *text == '.' ? text + 1 : text;
}

/// Whatever follows the first number, such as further indices behind commas, is not looked at.
bool IsWithin(std::string_view index, TypeDesc::Bounds bounds)
{
    const std::optional<RTS_I32> value = ParseLeadingNumber<RTS_I32>(index);
    return value && *value >= bounds.lower && *value <= bounds.upper;
}

} // namespace

const PlcSymbolDesc* CPLCComBase3::FindSymbol(const char* pszName, RTS_UI32* pulIndex)
{
    PublishSymbols();
    const RTS_UI32 index = FindSymbolInsertPos(pszName);
    const bool found = index < m_hostSymbols.size() && CMUtlStrICmp(m_hostSymbols[index].pszName, pszName) == 0;
    SetOptional(pulIndex, found ? index : static_cast<RTS_UI32>(m_hostSymbols.size()));
    return found ? &m_hostSymbols[index] : nullptr;
}

const SymbolNode* CPLCComBase3::FindNode(const char* pszName)
{
    RTS_UI32 index = 0;
    return FindSymbol(pszName, &index) != nullptr ? &m_ppNodes[index] : nullptr;
}

const SymbolNode* CPLCComBase3::FindParentSymbol(const char* pszName, const char** ppszRest)
{
    *ppszRest = nullptr;
    if (const SymbolNode* node = FindNode(pszName))
        return node;

    // Only an array that was left unexpanded hides symbols.
    if (!(m_bDontExpandSimpleTypeArrays || m_bDontExpandComplexTypeArrays) || !Contains(TextOrEmpty(pszName), "."))
        return nullptr;
    return NoThrow(nullptr, [&]() -> const SymbolNode* {
        std::string name = pszName;
        for (size_t cut = 0; (cut = name.find_last_of(".[")) != std::string::npos;)
        {
            name.resize(cut);
            if (const SymbolNode* node = FindNode(name.c_str()))
            {
                *ppszRest = pszName + cut;
                return node;
            }
        }
        return nullptr;
    });
}

PlcComResult CPLCComBase3::CheckArrayIndices(const char* pszRest, const TypeDesc& array, const char** ppszRest)
{
    const size_t dimensions = std::min<size_t>(array.dimensions, array.bounds.size());
    std::string_view rest = SkipDot(pszRest);
    size_t dimension = 0;
    for (; rest.starts_with('['); ++dimension)
    {
        const size_t end = rest.find(']');
        if (end == std::string_view::npos || end - 1 > kMaxIndexLength || dimension == dimensions ||
            !IsWithin(rest.substr(1, end - 1), array.bounds[dimension]))
            return PLCCOM_FAILED;
        rest.remove_prefix(end + 1);
    }
    if (dimension == 0)
        return PLCCOM_FAILED;
    *ppszRest = rest.data();
    return PLCCOM_OK;
}

PlcComResult CPLCComBase3::FindStructMember(const char* pszRest, const TypeDesc& structure, const char** ppszRest,
                                            TypeKey* pType)
{
    const std::string_view rest = SkipDot(pszRest);
    const size_t dot = rest.find('.');
    const auto member = std::ranges::find_if(structure.members, [&](const SymbolNode& candidate) {
        return EqualsIgnoringCase(candidate.name, rest.substr(0, dot));
    });
    if (member == structure.members.end())
        return PLCCOM_FAILED;
    *ppszRest = dot != std::string_view::npos ? rest.data() + dot + 1 : nullptr;
    *pType = member->type;
    return PLCCOM_OK;
}

const TypeDesc* CPLCComBase3::FindTypeBelow(const SymbolNode& parent, const char* pszRest)
{
    const TypeDesc* type = FindType(parent.type);
    while (type != nullptr && pszRest != nullptr)
    {
        TypeKey next = type->ElementType();
        if (type->typeClass == TypeClass::Array && CheckArrayIndices(pszRest, *type, &pszRest) == PLCCOM_OK)
            pszRest = *pszRest != '\0' ? pszRest : nullptr;
        else if (type->typeClass != TypeClass::Structure ||
                 FindStructMember(pszRest, *type, &pszRest, &next) != PLCCOM_OK)
            return nullptr;
        type = FindType(next);
    }
    return type;
}

PlcComResult CPLCComBase3::FillSymbolDesc(const char* pszName, const SymbolNode& node, const TypeDesc& typeDesc,
                                          PlcSymbolDesc* pOut)
{
    *pOut = UntypedSymbolDesc(pszName, typeDesc.size, node.access);
    GetTypeName(typeDesc, &pOut->pszType, &pOut->ulTypeId);
    return PLCCOM_OK;
}

PlcComResult CPLCComBase3::GetSymbol(const char* pszSymbol, PlcSymbolDesc* pSymbolDesc)
{
    if (pszSymbol == nullptr || pSymbolDesc == nullptr)
        return PLCCOM_INVALID_PARAMETER;
    if (const PlcSymbolDesc* symbol = FindSymbol(pszSymbol, nullptr))
    {
        *pSymbolDesc = *symbol;
        return PLCCOM_OK;
    }

    const char* rest = nullptr;
    const SymbolNode* parent = FindParentSymbol(pszSymbol, &rest);
    if (const TypeDesc* type = parent != nullptr ? FindTypeBelow(*parent, rest) : nullptr)
        return FillSymbolDesc(pszSymbol, *parent, *type, pSymbolDesc);
    *pSymbolDesc = PlcSymbolDesc();
    return PLCCOM_NOT_SUPPORTED;
}

PlcComResult CPLCComBase3::ExpandSymbol(const char* pszSymbol, PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols)
{
    if (pszSymbol == nullptr || ppSymbolList == nullptr || pulNumOfSymbols == nullptr)
        return PLCCOM_INVALID_PARAMETER;
    const char* rest = nullptr;
    const SymbolNode* symbol = FindParentSymbol(pszSymbol, &rest);
    if (symbol == nullptr)
        return PLCCOM_SYMBOL_NOT_FOUND;

    return NoThrow(PLCCOM_FAILED, [&] {
        std::vector<SymbolNode> nodes{*symbol};
        if (!AppendDescendants(nodes, true, true) || nodes.size() == 1)
            return PLCCOM_FAILED;

        auto list = std::make_unique<CSymbolList>(*this, nodes.size() - 1);
        for (SymbolNode& node : std::span(nodes).subspan(1))
            list->Add(std::move(node));
        m_expandedLists.push_back(std::move(list));
        *ppSymbolList = m_expandedLists.back()->Entries();
        *pulNumOfSymbols = m_expandedLists.back()->Count();
        return PLCCOM_OK;
    });
}

PlcComResult CPLCComBase3::ReleaseExpandedSymbols(PlcSymbolDesc* pSymbolList)
{
    if (pSymbolList == nullptr)
        return PLCCOM_INVALID_PARAMETER;
    const auto owns = [&](const std::unique_ptr<CSymbolList>& list) { return list->Entries() == pSymbolList; };
    return std::erase_if(m_expandedLists, owns) != 0 ? PLCCOM_OK : PLCCOM_FAILED;
}

PlcComResult CPLCComBase3::GetSymbolAddress(RTS_UI32 ulSymbolIndex, char* pszMappedAddr, RTS_I32 lLen)
{
    device::Trace(*this, "CPLCComBase3: ->GetSymbolAddress()");
    if (ulSymbolIndex >= m_ppNodes.size() || pszMappedAddr == nullptr || lLen <= 0)
        return PLCCOM_INVALID_PARAMETER;

    const std::span address(pszMappedAddr, static_cast<size_t>(lLen));
    std::ranges::fill(address, '\0');
    const SymbolNode& node = m_ppNodes[ulSymbolIndex];
    if ((node.flags & kSymbolHasAddress) == 0)
        return PLCCOM_OK;

    Request request = NewRequest(kSymbolAddress);
    request.Text(kTagSymbolName, node.name, kBTagAlign40);
    std::string_view text;
    Reply reply = Exchange(request);
    const bool answered = reply.Walk([&](Tag& tag) {
        if (tag.Id() == kTagAddressText)
            text = tag.Text(tag.U16());
    });
    if (answered)
        CopyText(address, text);
    return reply.Failed() ? PLCCOM_FAILED : PLCCOM_OK;
}
