#pragma once

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "quorvin/Agent.h"
#include "quorvin/Corvane.h"
#include "quorvin/Gateway.h"
#include "tests/harness/Files.h"
#include "tests/harness/Process.h"
#include "tests/harness/Wait.h"

/// The export of that name, with the type that its header gives it.
#define IMPORTED(name) Find<decltype(name)>(#name)

namespace quorvin::test
{
/// A host that is not linked with the library. It works with the PLCs of Quorvin.ini, and throws when a step fails.
class DynamicHost
{
public:
    static constexpr char kVariable[] = "Plant.Count";
    static constexpr char kOlderVariable[] = ".Counter";

    DynamicHost() { Require(m_library != nullptr, "load the library"); }

    /// Connects to every PLC, and leaves a cyclic list running on each.
    void Connect()
    {
        while (RTS_HANDLE client = IMPORTED(HandlerInitByFile)(m_clients.size(), "Quorvin.ini", "Host.log"))
        {
            m_clients.push_back(client);
            const std::string name = IMPORTED(HandlerGetName)(client);
            Require(IMPORTED(HandlerConnect)(client, 30'000) == RESULT_OK, "connect to " + name);
            Require(WriteAndWatch(client, name.starts_with("Older") ? kOlderVariable : kVariable), "work with " + name);
        }
        Require(!m_clients.empty(), "find a PLC");
    }

    void StartAgent()
    {
        const auto onSector = [](TlxResult code, const TlxRecord* sector, RTS_UI32, void* self) {
            if (code == TLX_OK)
                ++static_cast<DynamicHost*>(self)->m_sectorReads[sector->name == std::string("memory")];
        };
        IMPORTED(TLX_Initialize)();
        IMPORTED(TLX_NewDataConnect)("plc", "127.0.0.1", nullptr, nullptr, 1, 2000, 30'000, nullptr, nullptr, this);
        IMPORTED(TLX_NewSymdataSector)("plc", "symbols", onSector);
        IMPORTED(TLX_AddSymbolToSector)("plc", "symbols", kVariable);
        IMPORTED(TLX_NewMemdataSector)("plc", "memory", "%MW0", 4, onSector);
        IMPORTED(TLX_StartDataPolling)();
        Require(WaitUntil([&] { return m_sectorReads[0] > 0 && m_sectorReads[1] > 0; }), "poll");
    }

    /// The functions that keep something of their own from one call to the next.
    void UseReadyMadeClients()
    {
        m_clients.push_back(IMPORTED(HandlerInitByIP)("127.0.0.1"));
        Require(IMPORTED(CorvaneHandlerScanNetwork)() == RESULT_OK, "scan");
    }

    /// The gateway client throws at an unknown driver, and the C++ runtime keeps a state in each thread that has
    /// thrown.
    void ProvokeExceptions()
    {
        const auto provoke = [this] {
            constexpr RTS_UI32 kUnknownDriver = 0xBAD;
            const GwParamValue value{};
            GwConnectionHandle connection = 0;
            return IMPORTED(BeginConnectToGateway)(kUnknownDriver, 1, &value, &connection, nullptr);
        };
        std::thread(provoke).join();
        Require(provoke() == ERR_PARAMETER, "be refused");
    }

    void CleanUp()
    {
        IMPORTED(TLX_StopDataPolling)();
        IMPORTED(TLX_ReleaseTLXResource)();
        IMPORTED(TLX_Terminate)();
        for (RTS_HANDLE client : m_clients)
            IMPORTED(HandlerExit)(client);
    }

    void Unload() { UnloadModule(m_library); }

private:
    static void Require(bool succeeded, const std::string& step)
    {
        if (!succeeded)
            throw std::runtime_error("could not " + step);
    }

    template <typename Function>
    Function* Find(const char* name) const
    {
        void* function = FindInModule(m_library, name);
        Require(function != nullptr, std::string("find ") + name);
        return reinterpret_cast<Function*>(function);
    }

    bool WriteAndWatch(RTS_HANDLE client, const char* name)
    {
        static RTS_I32 written = 0;
        ++written;
        RTS_HANDLE list = IMPORTED(HandlerCycDefineVarList)(client, &name, 1, 2, nullptr, nullptr);
        return IMPORTED(CorvaneHandlerSyncWriteVarsToPlc)(client, &name, 1, &written) == RESULT_OK && WaitUntil([&] {
                   constexpr RTS_UI32 kSize = sizeof written;
                   CorvaneValue value{};
                   RTS_UI32 count = 0;
                   IMPORTED(CorvaneQuorvinCycReadVars)(client, list, &kSize, &value, &count);
                   return value.bValid != 0 && std::memcmp(value.byData, &written, kSize) == 0;
               });
    }

    void* m_library = LoadModule(LibraryPath());
    std::vector<RTS_HANDLE> m_clients;
    std::atomic<int> m_sectorReads[2] = {};
};
} // namespace quorvin::test
