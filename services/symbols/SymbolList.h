#pragma once

#include <deque>

#include "quorvin/Symbols.h"
#include "services/symbols/SymbolNode.h"

class CPLCComBase3;

/// The records that ExpandSymbol hands out. It owns their names; the type texts are the device's.
class CSymbolList
{
public:
    CSymbolList(CPLCComBase3& owner, size_t capacity);
    CSymbolList(const CSymbolList&) = delete;
    CSymbolList& operator=(const CSymbolList&) = delete;

    /// Takes the node's name. Throws std::bad_alloc.
    void Add(quorvin::online::SymbolNode&& node);

    PlcSymbolDesc* Entries() { return m_entries.data(); }
    RTS_UI32 Count() const { return static_cast<RTS_UI32>(m_entries.size()); }

private:
    CPLCComBase3& m_owner;
    std::deque<std::string> m_names;
    std::vector<PlcSymbolDesc> m_entries;
};
