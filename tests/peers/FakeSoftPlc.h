#pragma once

#include <list>

#include "tests/peers/StandIn.h"

namespace quorvin::test
{
/// Stands in for Drevon.dll. Version 2 has an access lock, and fails the test when it is not used properly.
class FakeSoftPlc : public StandIn
{
public:
    explicit FakeSoftPlc(int version = 2);
    ~FakeSoftPlc();

private:
    struct Symbol
    {
        const char* name;
        const char* type;
        uint32_t unused;
        uint16_t area;
        uint32_t offset;
        uint32_t size;
        uint16_t access;
    };

    struct Entry
    {
        uint32_t unused;
        uint32_t size;
        char* data;
    };

    struct List
    {
        std::vector<Variable> variables;
        std::vector<Entry> entries;
    };

    /// On, for a function that needs the access lock.
    void OnLocked(const std::string& function, const Handler& handler);

    Word GetAllSymbols(const Arguments& call);
    Word Define(const Arguments& call);

    /// Copies each of the list's values from the PLC, or to it.
    Word Transfer(List& list, bool write);

    bool m_locked;
    std::vector<Symbol> m_symbols;
    std::list<List> m_lists;
};
} // namespace quorvin::test
