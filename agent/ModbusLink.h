#pragma once

#include "Components/SysSocket/Socket.h"
#include "agent/MemoryImage.h"
#include "agent/ModbusExchange.h"
#include "agent/Records.h"
#include "agent/Stopwatch.h"
#include "support/Sync.h"

namespace quorvin::agent
{

struct MemorySector
{
    TlxRecord record;
    MemoryRange range;
    TlxSectorCallback callback;
};

/// The memory side of a data connection: it reads the sectors in turn into the image and sends the host's writes, one
/// request at a time. Nothing in it waits for the network.
class ModbusLink
{
public:
    enum class State
    {
        Idle,
        Connecting, ///< waits for its socket to become writable, or to fail
        Ready,
        Receiving ///< waits for its socket to become readable
    };

    /// What the last wait found out about the socket.
    enum class Readiness
    {
        Silent,
        Ready,
        Failed
    };

    explicit ModbusLink(const ConnectionSettings& settings) : m_settings(settings) {}

    // While polling is stopped.
    TlxResult AddSector(const MemorySector& sector);
    TlxResult DeleteSector(const char* name) { return m_sectors.Delete(name); }

    // For the host.
    const Sectors<MemorySector>& GetSectors() const { return m_sectors; }
    TlxResult Read(size_t offset, MutableByteView buffer);
    TlxResult QueueWrite(const MemoryRange& range, const void* data, TlxWriteCallback callback);

    // For the Modbus thread.
    State GetState() const { return m_state; }
    RTS_HANDLE SocketHandle() const { return m_socket.Handle(); }
    void Step(Readiness readiness);
    void Stop();

private:
    struct PendingWrite
    {
        ModbusExchange exchange;
        TlxWriteCallback callback;
    };

    void BeginConnect();
    void ContinueConnect(Readiness readiness);
    void FailConnect(TlxResult code);
    bool ChooseRequest();
    void SendRequest();
    void ContinueReceive(Readiness readiness);
    void FinishRead(TlxResult code);
    void FinishWrite(TlxResult code);
    void Close(std::optional<TlxResult> requestOutcome);

    const ConnectionSettings& m_settings;
    Sectors<MemorySector> m_sectors;

    // Shared with the host's threads.
    Mutex m_mutex;
    MemoryImage m_image;
    bool m_hadSocket = false;
    bool m_connected = false;
    bool m_current = false;              // every sector has been answered since the connection last failed
    std::optional<PendingWrite> m_write; // from its acceptance until its callback is due

    // The Modbus thread's own.
    State m_state = State::Idle;
    Socket m_socket;
    uint16_t m_transactionId = 0;
    std::list<MemorySector>::const_iterator m_currentSector;
    std::optional<ModbusExchange> m_exchange; // under way, or the last one on this socket
    size_t m_answersInARow = 0;               // reads answered in a row on this socket
    Stopwatch m_sinceRead;                    // or since the last attempt to connect
    Stopwatch m_sinceRequest;
};

} // namespace quorvin::agent
