#include "arti/devices/SymbolArray.h"

#include "Components/CM/CMUtils.h"

namespace quorvin::arti
{

bool SymbolArray::IsBefore(const PlcSymbolDesc& a, const PlcSymbolDesc& b)
{
    return CMUtlStrICmp(a.pszName, b.pszName) < 0;
}

const PlcSymbolDesc* SymbolArray::Find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (!m_byName)
        m_byName.emplace(m_symbols.size(), [this](size_t index) { return m_symbols[index].pszName; });
    const std::optional<uint32_t> index = m_byName->Find(name);
    return index ? &m_symbols[*index] : nullptr;
}

} // namespace quorvin::arti
