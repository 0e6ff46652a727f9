#pragma once

#include "quorvin/Agent.h"
#include "tests/harness/Wait.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

namespace quorvin::test
{
using Bytes = std::vector<uint8_t>;

/// A host of the agent that notes every callback: under "connect", "disconnect", "write" or the sector's name.
class AgentHost : public testing::Test
{
protected:
    static constexpr char kPlc[] = "press";
    static constexpr RTS_UI32 kNever = 600'000;

    struct Times
    {
        RTS_UI32 polling = 5;
        RTS_UI32 connect = 500;
        RTS_UI32 response = kNever;
    };

    AgentHost() { EXPECT_EQ(TLX_Initialize(), TLX_OK); }

    ~AgentHost() override
    {
        TLX_StopDataPolling();
        EXPECT_EQ(TLX_ReleaseTLXResource(), TLX_OK);
        EXPECT_EQ(TLX_Terminate(), TLX_OK);
    }

    void Declare(Times times, const char* name = kPlc, const char* ip = "127.0.0.1", const char* userName = nullptr,
                 const char* password = nullptr)
    {
        EXPECT_EQ(TLX_NewDataConnect(name, ip, userName, password, times.polling, times.connect, times.response,
                                     OnConnect, OnDisconnect, this),
                  TLX_OK);
    }

    std::vector<TlxResult> Codes(const std::string& source)
    {
        const std::lock_guard lock(m_mutex);
        return m_codes[source];
    }

    /// Waits for the code, and forgets the source's callbacks up to it.
    [[nodiscard]] bool Reports(const std::string& source, TlxResult code)
    {
        return WaitUntil([&] {
            const std::lock_guard lock(m_mutex);
            std::vector<TlxResult>& codes = m_codes[source];
            const auto found = std::ranges::find(codes, code);
            const bool reported = found != codes.end();
            if (reported)
                codes.erase(codes.begin(), found + 1);
            return reported;
        });
    }

    void Forget(const std::string& source)
    {
        const std::lock_guard lock(m_mutex);
        m_codes.erase(source);
    }

    /// Empty after a failure.
    static Bytes ReadMemory(const char* address, RTS_I32 count, const char* connection = kPlc)
    {
        Bytes bytes(1024);
        auto size = static_cast<RTS_I32>(bytes.size());
        TLX_ReadMultipleMemoryValue(connection, address, count, bytes.data(), &size);
        bytes.resize(size);
        return bytes;
    }

    static TlxResult WriteMemory(const char* address, RTS_I32 count, const Bytes& data, const char* connection = kPlc)
    {
        const auto size = static_cast<RTS_I32>(data.size());
        return TLX_WriteMultipleMemoryValue(connection, address, count, data.data(), &size, OnWrite);
    }

    static void OnSector(TlxResult code, const TlxRecord* sector, RTS_UI32 count, void* self)
    {
        static_cast<AgentHost*>(self)->m_lastCount = count;
        Note(self, sector->name, code);
    }

    static void OnWrite(TlxResult code, void* self) { Note(self, "write", code); }

    std::function<void(const std::string& source)> m_inCallback; // set it before polling starts
    std::atomic<RTS_UI32> m_lastCount = 0;

private:
    static void OnConnect(TlxResult code, const TlxRecord*, void* self) { Note(self, "connect", code); }
    static void OnDisconnect(TlxResult code, const TlxRecord*, void* self) { Note(self, "disconnect", code); }

    static void Note(void* self, const std::string& source, TlxResult code)
    {
        AgentHost& host = *static_cast<AgentHost*>(self);
        {
            const std::lock_guard lock(host.m_mutex);
            host.m_codes[source].push_back(code);
        }
        if (host.m_inCallback)
            host.m_inCallback(source);
    }

    std::mutex m_mutex;
    std::map<std::string, std::vector<TlxResult>> m_codes;
};
} // namespace quorvin::test
