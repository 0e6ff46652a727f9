#pragma once

#include <gmock/gmock.h>

#include "quorvin/Corvane.h"
#include "tests/harness/Wait.h"
#include "tests/peers/ScriptedPlc.h"

namespace quorvin::test
{

/// A client of the C functions with a scripted PLC. It tries once, and never reconnects.
class FunctionsTest : public testing::Test
{
protected:
    FunctionsTest()
    {
        plc.Attach(*static_cast<CQuorvin*>(client));
        Config().ulReconnectTime = QUORVIN_INFINITE;
    }

    ~FunctionsTest() override { Exit(); }

    PlcConfig& Config() const
    {
        PlcConfig* config = nullptr;
        QuorvinGetConfig(client, &config, nullptr);
        return *config;
    }

    void Connect() const { ASSERT_EQ(HandlerConnect(client, 0), RESULT_OK); }
    void Exit() { QuorvinExit(std::exchange(client, nullptr)); }

    ScriptedPlc plc;
    RTS_HANDLE client = QuorvinInit2(IT_ARTI3, nullptr);
};

/// What `action` writes to the standard output.
inline std::string Printed(const std::function<void()>& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

} // namespace quorvin::test
