// The exported TLX functions: they check their arguments and hand them on.
#include "quorvin/Agent.h"

#include "Components/SysSocket/SocketOs.h"
#include "agent/Agent.h"
#include "agent/LocalMemory.h"
#include "agent/Print.h"
#include "support/NeverDestroyed.h"
#include "support/Result.h"

using namespace quorvin::agent;

namespace
{

constexpr RTS_I32 kAgentVersion = 0x104;
constexpr sock::os::LibraryVersion kSocketLibraryVersion{2, 2};
constexpr size_t kIpAddressSize = 32;
constexpr size_t kCredentialSize = 60;
constexpr size_t kSymbolNameSize = 255;

NeverDestroyed<LocalMemory> g_localMemory;

/// The system counts the starts of the whole process, so a stop too many would take the host's sockets away.
size_t g_socketStarts = 0;

bool IsGiven(const char* text)
{
    return !TextOrEmpty(text).empty();
}

bool IsCredential(const char* text)
{
    return TextOrEmpty(text).size() < kCredentialSize;
}

/// Changes the sectors of a connection, unless `arguments` tells of a fault in the other arguments.
template <typename Change>
TlxResult ChangeSectors(const char* connection, const char* sector, Change change, TlxResult arguments = TLX_OK)
{
    return Agent::Instance().WhileStopped([&](const DataConnections& connections) -> TlxResult {
        if (!IsName(connection) || !IsName(sector))
            return TLX_INVALID_ARGUMENT;
        if (arguments != TLX_OK)
            return arguments;
        const std::shared_ptr<DataConnection> found = Agent::Find(connections, connection);
        return found ? change(*found) : TLX_NO_CONNECTION;
    });
}

/// Runs a read that reports a number of bytes; that is 0 unless the read sets it.
template <typename Read>
TlxResult WithSize(RTS_I32* size, Read read)
{
    size_t count = 0;
    const TlxResult result = read(count);
    SetOptional(size, static_cast<RTS_I32>(count));
    return result;
}

} // namespace

TlxResult TLX_Initialize()
{
    return Agent::Instance().WhileStopped([](const DataConnections&) {
        if (!sock::os::StartLibrary(kSocketLibraryVersion))
            return TLX_SOCKETS_START_FAILED;
        ++g_socketStarts;
        if (!NoThrow(false, [] { return g_localMemory->Open(); }))
            Print("Not currently running on Zonaq, failed to access shared memory\n");
        return TLX_OK;
    });
}

TlxResult TLX_Terminate()
{
    return Agent::Instance().WhileStopped([](const DataConnections&) {
        if (g_socketStarts == 0)
            return TLX_SOCKETS_STOP_FAILED;
        --g_socketStarts;
        g_localMemory->Close();
        return sock::os::StopLibrary() ? TLX_OK : TLX_SOCKETS_STOP_FAILED;
    });
}

RTS_I32 TLX_GetVersion()
{
    return kAgentVersion;
}

TlxResult TLX_StartDataPolling()
{
    return Agent::Instance().Start();
}

TlxResult TLX_StopDataPolling()
{
    return Agent::Instance().Stop();
}

TlxResult TLX_SetTLXPriority(RTS_I32 priority)
{
    return Agent::Instance().SetPriority(priority);
}

TlxResult TLX_ReleaseTLXResource()
{
    return Agent::Instance().WhileStopped([](DataConnections& connections) {
        connections = DataConnections();
        return TLX_OK;
    });
}

TlxResult TLX_ShowConnection()
{
    return NoThrow([] { Print("%s", Agent::Instance().Describe().c_str()); }) ? TLX_OK : TLX_OUT_OF_MEMORY;
}

TlxResult TLX_NewDataConnect(const char* name, const char* ipAddress, const char* userName, const char* password,
                             RTS_UI32 pollingInterval, RTS_UI32 connectInterval, RTS_UI32 responseTimeout,
                             TlxConnectionCallback onConnection, TlxConnectionCallback onDisconnected, void* user)
{
    return Agent::Instance().WhileStopped([&](DataConnections& connections) {
        if (!IsName(name) || !IsName(ipAddress, kIpAddressSize) || !IsCredential(userName) || !IsCredential(password) ||
            pollingInterval == 0 || connectInterval == 0 || responseTimeout == 0)
            return TLX_INVALID_ARGUMENT;
        if (Agent::Find(connections, name))
            return TLX_DUPLICATE_NAME;

        connections.push_back(std::make_shared<DataConnection>(ConnectionSettings{
            .record = RecordNamed(name),
            .ipAddress = ipAddress,
            .userName = std::string(TextOrEmpty(userName)),
            .password = std::string(TextOrEmpty(password)),
            .pollingIntervalMs = pollingInterval,
            .connectIntervalMs = connectInterval,
            .responseTimeoutMs = responseTimeout,
            .onConnection = onConnection,
            .onDisconnected = onDisconnected,
            .user = user,
        }));
        return TLX_OK;
    });
}

TlxResult TLX_NewSymdataSector(const char* connection, const char* sector, TlxSectorCallback callback)
{
    return ChangeSectors(connection, sector, [&](DataConnection& c) {
        return c.symbols.AddSector({RecordNamed(sector), callback});
    });
}

TlxResult TLX_AddSymbolToSector(const char* connection, const char* sector, const char* symbol)
{
    return ChangeSectors(
        connection, sector, [&](DataConnection& c) { return c.symbols.AddSymbol(sector, symbol); },
        IsName(symbol, kSymbolNameSize) ? TLX_OK : TLX_INVALID_ARGUMENT);
}

TlxResult TLX_DelSymdataSector(const char* connection, const char* sector)
{
    return ChangeSectors(connection, sector, [&](DataConnection& c) { return c.symbols.DeleteSector(sector); });
}

TlxResult TLX_NewMemdataSector(const char* connection, const char* sector, const char* address, RTS_I32 count,
                               TlxSectorCallback callback)
{
    const std::optional<MemoryRange> range = MemoryRange::Parse(address, count);
    const auto add = [&](DataConnection& c) { return c.memory.AddSector({RecordNamed(sector), *range, callback}); };
    return ChangeSectors(connection, sector, add, range ? CheckModbusRange(*range) : TLX_INVALID_ARGUMENT);
}

TlxResult TLX_DelMemdataSector(const char* connection, const char* sector)
{
    return ChangeSectors(connection, sector, [&](DataConnection& c) { return c.memory.DeleteSector(sector); });
}

TlxResult TLX_ReadSymbolValue(const char* connection, const char* symbol, void* buffer, RTS_I32* size)
{
    return WithSize(size, [&](size_t& valueSize) -> TlxResult {
        if (!IsGiven(connection) || !IsGiven(symbol) || buffer == nullptr || size == nullptr || *size < 1)
            return TLX_INVALID_ARGUMENT;
        return Agent::Instance().WhilePolling(connection, [&](DataConnection& c) {
            return c.symbols.Read(symbol, AsMutableBytes(buffer, *size), valueSize);
        });
    });
}

TlxResult TLX_WriteSymbolValue(const char* connection, const char* symbol, const void* value, TlxWriteCallback callback)
{
    if (!IsGiven(connection) || !IsGiven(symbol) || value == nullptr)
        return TLX_INVALID_ARGUMENT;
    return Agent::Instance().WhilePolling(connection,
                                          [&](DataConnection& c) { return c.symbols.Write(symbol, value, callback); });
}

TlxResult TLX_ReadSingleMemoryValue(const char* connection, const char* address, void* buffer, RTS_I32* size)
{
    return TLX_ReadMultipleMemoryValue(connection, address, 1, buffer, size);
}

TlxResult TLX_ReadMultipleMemoryValue(const char* connection, const char* address, RTS_I32 count, void* buffer,
                                      RTS_I32* size)
{
    return WithSize(size, [&](size_t& copied) -> TlxResult {
        const std::optional<MemoryRange> range = MemoryRange::ParseFor(address, count, buffer, size);
        if (!IsGiven(connection) || !range)
            return TLX_INVALID_ARGUMENT;
        const MutableByteView bytes = AsMutableBytes(buffer, range->SizeWithin(kMemorySize));
        const TlxResult result = Agent::Instance().WhilePolling(
            connection, [&](DataConnection& c) { return c.memory.Read(range->Offset(), bytes); });
        copied = result == TLX_OK ? bytes.size() : 0;
        return result;
    });
}

TlxResult TLX_WriteSingleMemoryValue(const char* connection, const char* address, const void* data, const RTS_I32* size,
                                     TlxWriteCallback callback)
{
    return TLX_WriteMultipleMemoryValue(connection, address, 1, data, size, callback);
}

TlxResult TLX_WriteMultipleMemoryValue(const char* connection, const char* address, RTS_I32 count, const void* data,
                                       const RTS_I32* size, TlxWriteCallback callback)
{
    const std::optional<MemoryRange> range = MemoryRange::ParseFor(address, count, data, size);
    if (!IsGiven(connection) || !range)
        return TLX_INVALID_ARGUMENT;
    return Agent::Instance().WhilePolling(
        connection, [&](DataConnection& c) { return c.memory.QueueWrite(*range, data, callback); });
}

TlxResult TLX_ReadSingleMemoryValue_Local(const char* address, void* buffer, RTS_I32* size)
{
    return TLX_ReadMultipleMemoryValue_Local(address, 1, buffer, size);
}

TlxResult TLX_ReadMultipleMemoryValue_Local(const char* address, RTS_I32 count, void* buffer, RTS_I32* size)
{
    return WithSize(size, [&](size_t& copied) -> TlxResult {
        const std::optional<MemoryRange> range = MemoryRange::ParseFor(address, count, buffer, size);
        return range ? g_localMemory->Read(*range, buffer, copied) : TLX_INVALID_ARGUMENT;
    });
}

TlxResult TLX_WriteSingleMemoryValue_Local(const char* address, const void* data, const RTS_I32* size)
{
    return TLX_WriteMultipleMemoryValue_Local(address, 1, data, size);
}

TlxResult TLX_WriteMultipleMemoryValue_Local(const char* address, RTS_I32 count, const void* data, const RTS_I32* size)
{
    const std::optional<MemoryRange> range = MemoryRange::ParseFor(address, count, data, size);
    return range ? g_localMemory->Write(*range, data) : TLX_INVALID_ARGUMENT;
}
