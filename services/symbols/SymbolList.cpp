#include "services/symbols/SymbolList.h"

#include "services/PLCComBase3.h"
#include "services/symbols/TypeNames.h"

using namespace quorvin::online;

CSymbolList::CSymbolList(CPLCComBase3& owner, size_t capacity) : m_owner(owner)
{
    m_entries.reserve(capacity);
}

void CSymbolList::Add(SymbolNode&& node)
{
    const std::string& name = m_names.emplace_back(std::move(node.name));
    PlcSymbolDesc& entry = m_entries.emplace_back(UntypedSymbolDesc(name.c_str(), node.size, node.access));
    m_owner.GetTypeNameForList(&node, TypeClass::None, &entry.pszType, &entry.ulTypeId);
}
