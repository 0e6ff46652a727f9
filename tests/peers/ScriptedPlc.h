#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "quorvin/Quorvin.h"

namespace quorvin::test
{

/// A PLC behind a device object whose operations a test can make fail, dawdle or hang. Left alone, everything works.
///
///     ScriptedPlc plc;
///     plc.SetVariable("Count", int32_t{7});
///     CQuorvin client;
///     plc.Attach(client);
///     plc.Answer("Open", COMM_FATAL, 2);
///
/// Operations go by their names in CPLCComBase. The PLC has to outlive its connections. Any thread may use it.
class ScriptedPlc
{
public:
    static constexpr int kAlways = -1;
    using Value = std::vector<RTS_UI8>;

    /// From now on the connection gets its device objects from here, whatever its interface type.
    void Attach(CQuorvin& client);

    // ---- Variables. The devices' symbols are the variables as of LoadSymbols, in the order of their making.

    /// Makes or changes a variable. One of no bytes is a bit; give it a value of one byte afterwards.
    void SetBytes(const std::string& name, Value value, RTS_UI32 typeId = IEC_TYPE_USER_DEFINED);
    Value Bytes(const std::string& name) const;

    /// Its records lose their valid flag, and GetValueSizes gives 0xFFFFFFFF for it.
    void Refuse(const std::string& name);

    template <typename T>
    void SetVariable(const std::string& name, const T& value)
    {
        const auto* bytes = reinterpret_cast<const RTS_UI8*>(&value);
        SetBytes(name, Value(bytes, bytes + sizeof value));
    }

    // ---- The script. A call is recorded, runs its hook, waits for its delay and its release, and then answers.

    /// The next calls give this result and do nothing else. DefineVarList gives null, and the result as GetLastError.
    void Answer(const std::string& operation, PlcComResult result, int times = kAlways);
    void Heal(const std::string& operation) { Answer(operation, PLCCOM_OK, 0); }

    /// What a service stores in its plResult.
    void Outcome(const std::string& operation, PlcComResult outcome);

    void OnCall(const std::string& operation, std::function<void()> hook);
    void Delay(const std::string& operation, std::chrono::milliseconds delay);

    /// Calls hang until Release, but no longer than kPatience, so that a test that fails still ends.
    void Block(const std::string& operation);
    void Release(const std::string& operation);
    [[nodiscard]] bool WaitUntilBlocked(const std::string& operation);

    // ---- What happened.

    std::vector<std::string> Calls() const;
    std::vector<std::string> TakeCalls();
    int Count(const std::string& operation) const;
    [[nodiscard]] bool WaitForCalls(const std::string& operation, int count);

    /// The argument of the latest SetProjectName.
    std::string ProjectNameGiven() const;

    struct ListRead
    {
        bool changesOnly;
        std::vector<RTS_UI32> varFlags;
        bool operator==(const ListRead&) const = default;
    };

    /// The arguments of the SendVarList calls so far, without those that repeat the one before.
    std::vector<ListRead> ListReads() const;

    /// Delivers a record to the connection that last started a scan, on the calling thread.
    void ReportNode(NodeInfoRecord node);

    enum class Reply
    {
        AtOnce,
        ByEvent, ///< SendVarList leaves *pulComplete at 0 and signals the event
        Never,   ///< nor does it signal the event
    };

    std::atomic<Reply> reply = Reply::AtOnce;
    std::atomic<bool> reportsChanges = false; ///< GetChangedValues is supported
    std::atomic<bool> hasOfflineSymbols = false;
    std::atomic<bool> claimsSortedSymbols = false;
    std::atomic<RTS_UI32> initStatus = PLCCOMSTATUS_OK;

    std::atomic<int> devicesMade = 0;
    std::atomic<int> devicesAlive = 0;
    std::atomic<int> listsAlive = 0;        ///< defined and not yet deleted by DeleteVarList
    std::atomic<int> listsDeletedOnPlc = 0; ///< without bDeleteLocalListOnly
    std::atomic<InterfaceType> lastInterfaceType = IT_INVALID;

private:
    class Device;

    struct Variable
    {
        std::string name;
        RTS_UI32 typeId;
        RTS_UI32 size;
        Value value;
        bool refused = false;
    };

    struct Script
    {
        PlcComResult result = PLCCOM_OK;
        int times = 0;
        PlcComResult outcome = PLCCOM_OK;
        std::function<void()> hook;
        std::chrono::milliseconds delay{};
        bool blocked = false;
        int waiting = 0;
    };

    std::unique_ptr<CPLCComBase> MakeDevice(const PlcConfig& config, const PlcDeviceDesc* desc, RTS_HANDLE logger);

    /// Runs the operation's script. Nothing means that the device is to do its work.
    std::optional<PlcComResult> Play(const std::string& operation);

    /// Under m_mutex.
    std::optional<size_t> IndexOf(const char* name) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, Script> m_scripts;
    std::vector<std::string> m_calls;
    std::vector<Variable> m_variables;
    std::vector<ListRead> m_listReads;
    std::string m_projectNameGiven;
    std::function<void(NodeInfoRecord*)> m_nodeFound;
};

} // namespace quorvin::test
