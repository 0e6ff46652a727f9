#include "tests/peers/FakeOlderGateway.h"

#include <utility>

#include <gtest/gtest.h>

#include "quorvin/Component.h"

namespace quorvin::test
{
namespace
{
constexpr uint16_t kReply = 2;
constexpr uint32_t kWindowMessage = 0x3733;

std::vector<std::string> NamesOf(const StandIn::Arguments& call)
{
    return {call.Pointer<const char*>(1), call.Pointer<const char*>(1) + call.Number(2)};
}
} // namespace

FakeOlderGateway::FakeOlderGateway(int version) : StandIn("Pelmor", version)
{
    ServeConfiguration();
    ServeSession();
    ServeSymbols();
    ServeVariables();
}

FakeOlderGateway::~FakeOlderGateway()
{
    EXPECT_TRUE(m_handles.empty() && m_lists.empty()) << "something was left in the gateway library";
}

StandIn::Word FakeOlderGateway::NewHandle()
{
    return *m_handles.insert(++m_lastHandle).first;
}

void FakeOlderGateway::ServeConfiguration()
{
    for (const char* create : {"PelmDevTabCreate", "PelmDevTabDuplicate", "PelmDevDescCreate", "PelmDevDescDuplicate",
                               "PelmParamDescGetParameter"})
        On(create, [this](const Arguments&) { return NewHandle(); });
    for (const char* destroy : {"PelmDevTabDestroy", "PelmDevDescDestroy", "PelmParamDestroy", "PelmParamDescDestroy",
                                "PelmSymDeleteOfflineSymbolList"})
    {
        On(destroy, [=, this](const Arguments& call) {
            EXPECT_EQ(m_handles.erase(call.words[0]), 1U) << destroy;
            return 1;
        });
    }

    On("PelmClientSetGP", [this](const Arguments& call) {
        *call.Pointer<uint32_t>(0) = m_told.kind = call.Number(1);
        m_told.block.assign(call.Pointer<char>(3), call.Pointer<char>(3) + call.Number(2));
        m_told.password = call.words[4] != 0 ? call.Pointer<char>(4) : "";
        return 0;
    });
    On("PelmDevTabGetDeviceByName", [this](const Arguments& call) {
        m_told.device = call.Pointer<char>(1);
        return NewHandle();
    });
    On("PelmDevDescGetParameterByName", [this](const Arguments& call) {
        m_parameter = call.Pointer<char>(1);
        return NewHandle();
    });
    On("PelmDevDescGetParameterById", [this](const Arguments& call) {
        m_parameter = "#" + std::to_string(call.Number(1));
        return NewHandle();
    });
    On("PelmParamSetValue", [this](const Arguments& call) {
        m_told.parameters[m_parameter] = call.Pointer<char>(1);
        return 0;
    });
    On("PelmClientSetDWord", [this](const Arguments& call) { return m_told.keys[call.Number(1)] = call.Number(2); });
}

void FakeOlderGateway::ServeSession()
{
    const auto open = [](void*& target, size_t index) {
        return [&target, index](const Arguments& call) {
            target = call.Pointer<void>(index);
            return kChannel;
        };
    };
    Answer("PelmClientGConnectGatewayEx", kConnection);
    On("PelmSymGOpenChannelEx3", open(m_event, 3));
    On("PelmSymOpenChannelEx3", open(m_event, 2));
    On("PelmSymOpenChannelEx2", open(m_event, 2));
    On("PelmSymOpenChannel", open(m_window, 2));
    On("PelmSymCloseChannel", [this](const Arguments&) {
        m_event = m_window = nullptr;
        m_lists.clear();
        return 1;
    });
    On("PelmSymGetNotifyParam", [this](const Arguments&) -> Word {
        if (m_pending.empty())
            return 0;
        m_current = m_pending.front();
        m_pending.pop_front();
        Signal();
        return AsWord(&m_current);
    });

    for (const char* request : {"PelmSymLogin", "PelmSymLogout", "PelmSymPLCState", "PelmSymPLCProjectId"})
        On(request, [this](const Arguments&) { return Complete(); });
    On("PelmSymLoginResultEx", [](const Arguments& call) { return *call.Pointer<uint32_t>(1) = kPlcBufferSize; });
    On("PelmSymPLCStateResult", [](const Arguments& call) { return *call.Pointer<uint8_t>(1) = 1; });
    On("PelmSymGetProjectId", [this](const Arguments&) { return m_loadedProjectId; });
    On("PelmSymPLCProjectIdResult", [this](const Arguments& call) { return *call.Pointer<uint32_t>(1) = m_projectId; });

    On("PelmClientWrite", [this](const Arguments& call) {
        m_reply = std::exchange(m_nextReply, {}).value_or(std::string(call.Pointer<char>(1), call.Number(2)));
        return Complete(static_cast<uint32_t>(m_reply.size()));
    });
    On("PelmClientRead", [this](const Arguments& call) { return m_reply.copy(call.Pointer<char>(1), call.Number(2)); });
}

void FakeOlderGateway::ServeSymbols()
{
    On("PelmSymLoadSymbolsEx", [this](const Arguments& call) {
        FillSymbols(call.Pointer<Symbol**>(2), call.Pointer<uint32_t>(3));
        return Complete();
    });
    On("PelmSymLoadSymbolsOfflineEx", [this](const Arguments& call) {
        FillSymbols(call.Pointer<Symbol**>(3), call.Pointer<uint32_t>(4));
        return NewHandle();
    });
    On("PelmSymGetAllSymbols", [this](const Arguments& call) {
        *call.Pointer<Symbol*>(1) = m_symbols.data();
        return *call.Pointer<uint32_t>(2) = static_cast<uint32_t>(m_symbols.size());
    });
    On("PelmSymDeleteSymbols", [this](const Arguments&) {
        m_symbols.clear();
        m_loaded.clear();
        return 1;
    });
}

void FakeOlderGateway::ServeVariables()
{
    On("PelmSymDefineVarListEx", [this](const Arguments& call) -> Word {
        List list{NamesOf(call)};
        for (const std::string& name : list.names)
        {
            if (Find(name) == nullptr)
                return 0;
            list.pointers.push_back(list.records.emplace_back(5 + Find(name)->value.size()).data());
        }
        return AsWord(&m_lists.emplace_back(std::move(list)));
    });
    On("PelmSymDeleteVarList", [this](const Arguments& call) {
        EXPECT_EQ(m_lists.remove_if([&](const List& list) { return &list == call.Pointer<List>(1); }), 1U);
        return 1;
    });
    On("PelmSymSendVarListEx", [this](const Arguments& call) {
        Read(*call.Pointer<List>(1));
        return Complete();
    });
    On("PelmSymGetValues", [](const Arguments& call) {
        *call.Pointer<char**>(2) = call.Pointer<List>(1)->pointers.data();
        return *call.Pointer<uint32_t>(3) = static_cast<uint32_t>(call.Pointer<List>(1)->pointers.size());
    });
    On("PelmSymWriteVarListEx", [this](const Arguments& call) {
        m_written = Write(call.Pointer<List>(1)->names, call.Pointer<const char*>(2));
        return Complete();
    });
    On("PelmSymWriteVarsEx", [this](const Arguments& call) {
        m_written = Write(NamesOf(call), call.Pointer<const char*>(3));
        return Complete();
    });
    for (const char* result : {"PelmSymWriteResult", "PelmSymWriteResultEx"})
        On(result, [this](const Arguments&) { return m_written; });
}

void FakeOlderGateway::FillSymbols(Symbol*** symbols, uint32_t* count)
{
    m_loadedProjectId = m_projectId;
    m_loaded = m_variables;
    m_symbols.clear();
    m_symbolPointers.clear();
    for (const Variable& variable : m_loaded)
        m_symbols.push_back({variable.name.c_str(), variable.type.c_str(), 2, 8, variable.size, 'b'});
    for (Symbol& symbol : m_symbols)
        m_symbolPointers.push_back(&symbol);
    *symbols = m_symbolPointers.data();
    *count = static_cast<uint32_t>(m_symbols.size());
}

void FakeOlderGateway::Read(List& list)
{
    for (size_t i = 0; i < list.names.size(); ++i)
    {
        const Variable* variable = Find(list.names[i]);
        list.records[i][4] = static_cast<char>(variable != nullptr);
        if (variable != nullptr)
            variable->value.copy(&list.records[i][5], list.records[i].size() - 5);
    }
}

bool FakeOlderGateway::Write(const std::vector<std::string>& names, const char* const* values)
{
    for (size_t i = 0; i < names.size(); ++i)
    {
        Variable* variable = Find(names[i]);
        if (variable == nullptr)
            return false;
        variable->value.assign(values[i], variable->value.size());
    }
    return true;
}

StandIn::Word FakeOlderGateway::Complete(uint32_t value)
{
    Notify(std::exchange(m_script, {}).value_or(std::deque{Notification{kReply, value}}));
    return 1;
}

void FakeOlderGateway::Signal()
{
    if (m_pending.empty())
        return;
    if (m_window != nullptr)
    {
        for (const Notification& notification : std::exchange(m_pending, {}))
            standin::PostToWindow(m_window, kWindowMessage, notification.kind,
                                  static_cast<intptr_t>(notification.value));
        return;
    }
    ApiFunction setEvent = nullptr;
    ASSERT_EQ(CMGetAPI("SysEventSet", &setEvent, 0), ERR_OK);
    reinterpret_cast<RTS_RESULT (*)(RTS_HANDLE)>(setEvent)(m_event);
}

void FakeOlderGateway::Notify(std::deque<Notification> notifications)
{
    const std::lock_guard lock(m_mutex);
    m_pending = std::move(notifications);
    Signal();
}

void FakeOlderGateway::Script(std::deque<Notification> notifications)
{
    const std::lock_guard lock(m_mutex);
    m_script = std::move(notifications);
}

void FakeOlderGateway::ReplyWith(std::string reply)
{
    const std::lock_guard lock(m_mutex);
    m_nextReply = std::move(reply);
}

FakeOlderGateway::Settings FakeOlderGateway::Told() const
{
    const std::lock_guard lock(m_mutex);
    return m_told;
}
} // namespace quorvin::test
