/*
 * Provides what the connection tests share: a client attached to a scripted PLC, a recorder for
 * the states it reports, and helpers to configure it and run calls in the background. A test sets
 * up the PLC and the configuration, connects, usually with ConnectQuietly, and then compares the
 * calls the PLC received and the states taken. The client is destroyed before the PLC, which has
 * to outlive it.
 */
#pragma once

#include <future>

#include <gmock/gmock.h>

#include "quorvin/EasyQuorvin.h"
#include "support/Format.h"
#include "support/HostMemory.h"
#include "tests/harness/Files.h"
#include "tests/harness/Wait.h"
#include "tests/peers/ScriptedPlc.h"

namespace quorvin::test
{

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

inline constexpr RTS_UI32 kSynchronous = QUORVIN_INFINITE;
inline constexpr RTS_UI32 kNever = QUORVIN_INFINITE;
inline constexpr RTS_UI32 kHourMs = 3'600'000;

/// Keeps the states that a connection reports, and may act on them.
class StateRecorder : public CQuorvinCallback
{
public:
    RTS_I32 Notify(CQuorvin* client, QuorvinNotifyKind kind, RTS_UINTPTR data) override
    {
        EXPECT_EQ(kind, NOTIFY_STATE_CHANGED);
        const auto state = static_cast<QuorvinState>(data);
        // Runs outside the lock and before the state is kept, so whoever takes a state knows that
        // its action has returned.
        if (onState)
            onState(*client, state);
        const std::lock_guard lock(m_mutex);
        m_states.push_back(state);
        return 1;
    }

    std::vector<QuorvinState> Take()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_states, {});
    }

    // Read without the lock, so set it before the client starts to report.
    std::function<void(CQuorvin&, QuorvinState)> onState;

private:
    std::mutex m_mutex;
    std::vector<QuorvinState> m_states;
};

/// The connection's own record.
inline PlcConfig& ConfigOf(CQuorvin& client)
{
    PlcConfig* config = nullptr;
    client.GetConfig(&config, nullptr);
    return *config;
}

inline PlcDeviceDesc& DescOf(CQuorvin& client)
{
    PlcDeviceDesc* desc = nullptr;
    client.GetConfig(nullptr, &desc);
    return *desc;
}

/// Each as name=text or name#number.
inline std::vector<std::string> Parameters(const PlcDeviceDesc& desc)
{
    std::vector<std::string> lines;
    for (const PlcParameter& parameter : std::span(desc.pParameters, desc.ulNumParams))
    {
        const PlcParameterValue& value = parameter.pValue->value;
        // The type tells which member of the value is in use: a text Mode of fast gives Mode=fast,
        // a number Rate of 5 gives Rate#5.
        lines.push_back(parameter.pValue->ulType == PLC_PARAMETER_TEXT
                            ? Format("%s=%s", parameter.pszName, value.pszValue)
                            : Format("%s#%lu", parameter.pszName, value.ulValue));
    }
    return lines;
}

/// Configures the PLC "Press" from the lines of its section.
inline QuorvinResult Configure(CQuorvin& client, const std::string& keys)
{
    const std::string text = "[Server]\nPLCs=1\nPLC0=Press\n[PLC:Press]\n" + keys;
    return client.SetConfigFromText(text.data(), static_cast<RTS_UI32>(text.size()));
}

// Starts a thread at once. The destructor of the returned future waits for it, so a call whose
// result is dropped blocks until the body is done.
template <typename Body>
auto InBackground(Body body)
{
    return std::async(std::launch::async, std::move(body));
}

/// A connection to a scripted PLC. It reconnects every 10 ms.
class ConnectionTest : public testing::Test
{
protected:
    ConnectionTest()
    {
        plc.SetVariable("Alpha", int32_t{1});
        plc.SetVariable("beta", int16_t{2});
        plc.SetVariable("Gamma", double{3});
        plc.Attach(*client);
        ConfigOf(*client).ulReconnectTime = 10;
    }

    ~ConnectionTest() override
    {
        // Deleted here and not with the members, so that the count of devices can be checked
        // afterwards. A derived fixture may already have done it; a second reset does nothing.
        client.reset();
        EXPECT_EQ(plc.devicesAlive, 0);
    }

    /// Connects, waits for the first keep-alive check, and forgets the calls and states so far.
    void ConnectQuietly(bool loadSymbols = true)
    {
        plc.TakeCalls();
        ASSERT_EQ(client->Connect(kSynchronous, &states, loadSymbols), RESULT_OK);
        // The first CheckProjectIds belongs to connecting, the second is the keep-alive check.
        // Without symbols that check is CheckConnection.
        ASSERT_TRUE(loadSymbols ? plc.WaitForCalls("CheckProjectIds", 2) : plc.WaitForCalls("CheckConnection", 1));
        // Gets its turn once the exchange under way is over, so that check cannot add to the calls
        // after they are taken.
        client->EnterOnlineAccess();
        client->LeaveOnlineAccess();
        plc.TakeCalls();
        states.Take();
    }

    [[nodiscard]] bool Reaches(QuorvinState state)
    {
        return WaitUntil([&] { return client->GetState() == state; });
    }

    [[nodiscard]] bool HasReconnected()
    {
        // The state alone is not enough; the reconnect cycle must be back at 0 as well.
        return WaitUntil([&] { return client->GetState() == STATE_RUNNING && client->GetReconnectCycle() == 0; });
    }

    ScriptedPlc plc;
    StateRecorder states;
    // Declared last, so destroyed first if the destructor has not already done it.
    std::unique_ptr<CEasyQuorvin> client = std::make_unique<CEasyQuorvin>();
};

} // namespace quorvin::test
