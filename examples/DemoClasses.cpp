// What Demo.c does, through the C++ classes.
#include <condition_variable>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <stdexcept>

#include "quorvin/Quorvin.h"

namespace
{

void Require(bool succeeded, const char* step)
{
    if (!succeeded)
        throw std::runtime_error(step);
}

template <typename T>
T ValueOf(const PlcVarValue& value)
{
    T result;
    std::memcpy(&result, value.byData, sizeof result);
    return result;
}

const RTS_UI8* BytesOf(const void* value)
{
    return static_cast<const RTS_UI8*>(value);
}

/// Keeps the latest value of a list of one DINT.
class Watcher : public CQuorvinCallback
{
public:
    // Runs on the list's thread, which holds the value lock already.
    RTS_I32 Notify(CQuorvin* plc, QuorvinNotifyKind /*kind*/, RTS_UINTPTR list) override
    {
        PlcVarValue** values = nullptr;
        RTS_UI32 count = 0;
        if (plc->CycReadVars(reinterpret_cast<RTS_HANDLE>(list), &values, &count) != RESULT_OK ||
            values[0]->bValid == 0)
            return 0;
        const std::lock_guard lock(m_mutex);
        m_latest = ValueOf<RTS_I32>(*values[0]);
        m_changed.notify_one();
        return 1;
    }

    bool WaitFor(RTS_I32 value)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_latest == value; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    RTS_I32 m_latest = -1;
};

void ListSymbols(CQuorvin& plc)
{
    PlcSymbolDesc* symbols = nullptr;
    RTS_UI32 count = 0;
    Require(plc.GetAllItems(&symbols, &count) == RESULT_OK, "list the symbols");
    std::cout << count << " symbols:\n";
    for (RTS_UI32 i = 0; i < count; ++i)
        std::cout << "  " << std::left << std::setw(21) << symbols[i].pszName << symbols[i].pszType << '\n';
}

void WriteAndReadBack(CQuorvin& plc)
{
    const char* names[] = {"Plant.Pump.Speed", "Plant.Product"};
    const float speed = 1450.5F;
    const RTS_UI8* written[] = {BytesOf(&speed), BytesOf("Lemonade")};
    Require(plc.SyncWriteVarsToPlc(names, 2, written) == RESULT_OK, "write");

    PlcVarValue** values = nullptr;
    RTS_UI32 count = 0;
    RTS_HANDLE read = plc.SyncReadVarsFromPlc(names, 2, &values, &count);
    Require(read != nullptr && values[0]->bValid != 0 && values[1]->bValid != 0, "read");
    std::cout << "Written and read back: " << names[0] << " = " << ValueOf<float>(*values[0]) << ", " << names[1]
              << " = " << values[1]->byData << '\n';
    plc.SyncReadVarsFromPlcReleaseValues(read);
}

void WatchAChange(CQuorvin& plc, Watcher& watcher)
{
    const char* name = "Plant.Count";
    RTS_HANDLE list = plc.CycDefineVarList(&name, 1, 50, nullptr, &watcher);
    Require(list != nullptr, "define a cyclic list");

    const RTS_I32 count = 42;
    const RTS_UI8* written = BytesOf(&count);
    Require(plc.SyncWriteVarsToPlc(&name, 1, &written) == RESULT_OK, "write");
    Require(watcher.WaitFor(count), "see the change");
    std::cout << "The cyclic list reports a change: " << name << " = " << count << '\n';
    plc.CycDeleteVarList(list);
}

} // namespace

int main()
{
    try
    {
        Watcher watcher; // outlives the connection that calls it
        CQuorvin plc("Plant", "Plant.ini");
        Require(plc.Connect() == RESULT_OK, "connect");
        std::cout << "Connected to " << plc.GetName() << ".\n";

        ListSymbols(plc);
        WriteAndReadBack(plc);
        WatchAChange(plc, watcher);
        return EXIT_SUCCESS;
    }
    catch (const std::exception& failure)
    {
        std::cerr << "Could not " << failure.what() << ".\n";
        return EXIT_FAILURE;
    }
}
