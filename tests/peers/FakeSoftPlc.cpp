#include "tests/peers/FakeSoftPlc.h"

#include <utility>

#include <gtest/gtest.h>

namespace quorvin::test
{
FakeSoftPlc::FakeSoftPlc(int version) : StandIn("Drevon", version), m_locked(version < 2)
{
    // The stand-in's own lock serves as the access lock, so the test cannot change the project under a reader.
    On("SymEnterAccess", [this](const Arguments&) {
        m_mutex.lock();
        EXPECT_FALSE(std::exchange(m_locked, true));
        return 0;
    });
    On("SymLeaveAccess", [this](const Arguments&) {
        EXPECT_TRUE(std::exchange(m_locked, false));
        m_mutex.unlock();
        return 0;
    });
    On(version < 2 ? "CtrlGetIdentity" : "SymGetIdentity", [this](const Arguments&) { return m_projectId; });

    OnLocked("SymGetAllSymbols", [this](const Arguments& call) { return GetAllSymbols(call); });
    OnLocked("SymDefineVarList", [this](const Arguments& call) { return Define(call); });
    OnLocked("SymReadVarList", [this](const Arguments& call) { return Transfer(*call.Pointer<List>(0), false); });
    OnLocked("SymWriteVarList", [this](const Arguments& call) { return Transfer(*call.Pointer<List>(0), true); });
    OnLocked("SymDeleteVarList", [this](const Arguments& call) {
        return m_lists.remove_if([&](const List& list) { return &list == call.Pointer<List>(0); });
    });
    OnLocked("SymGetValueList", [](const Arguments& call) {
        List& list = *call.Pointer<List>(0);
        list.entries.clear();
        for (Variable& variable : list.variables)
            list.entries.push_back({0, static_cast<uint32_t>(variable.value.size()), variable.value.data()});
        return AsWord(list.entries.data());
    });
}

FakeSoftPlc::~FakeSoftPlc()
{
    EXPECT_TRUE(m_lists.empty()) << "a list was left in the soft PLC";
}

void FakeSoftPlc::OnLocked(const std::string& function, const Handler& handler)
{
    On(function, [=, this](const Arguments& call) {
        EXPECT_TRUE(m_locked) << function;
        return handler(call);
    });
}

StandIn::Word FakeSoftPlc::GetAllSymbols(const Arguments& call)
{
    m_symbols.clear();
    for (const Variable& variable : m_variables)
        m_symbols.push_back({variable.name.c_str(), variable.type.c_str(), 0xDEAD, 2, 8, variable.size, 'b'});
    *call.Pointer<Symbol*>(0) = m_symbols.data();
    *call.Pointer<uint32_t>(1) = static_cast<uint32_t>(m_symbols.size());
    return 1;
}

StandIn::Word FakeSoftPlc::Define(const Arguments& call)
{
    List list;
    for (uint32_t i = 0; i < call.Number(1); ++i)
    {
        const Variable* variable = Find(call.Pointer<const char*>(0)[i]);
        if (variable == nullptr)
            return 0;
        list.variables.push_back({variable->name, variable->type, variable->size});
    }
    return AsWord(&m_lists.emplace_back(std::move(list)));
}

StandIn::Word FakeSoftPlc::Transfer(List& list, bool write)
{
    for (Variable& listed : list.variables)
    {
        Variable* variable = Find(listed.name);
        if (variable == nullptr)
            return 0;
        (write ? variable->value : listed.value) = write ? listed.value : variable->value;
    }
    return 1;
}
} // namespace quorvin::test
