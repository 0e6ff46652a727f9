#include "agent/ModbusLink.h"

namespace quorvin::agent
{
namespace
{

constexpr RTS_UI16 kModbusPort = 503;

bool HasSocketError(const Socket& socket)
{
    RTS_I32 error = 0;
    RTS_I32 length = sizeof(error);
    return SysSockGetOption(socket.Handle(), kSockLevelSocket, kSockOptionError, &error, &length) != ERR_OK ||
           error != 0;
}

bool StartConnecting(const Socket& socket, const std::string& ipAddress)
{
    RTS_UI32 ip = 0;
    if (SysSockInetAddr(ipAddress.c_str(), &ip) != ERR_OK || socket.SetNonBlocking(true) != ERR_OK)
        return false;
    const RTS_RESULT result = socket.Connect(MakeSockAddress(ip, kModbusPort));
    return result == ERR_OK || result == ERR_SOCK_WOULD_BLOCK;
}

} // namespace

TlxResult ModbusLink::AddSector(const MemorySector& sector)
{
    const std::lock_guard lock(m_mutex);
    m_image.Reserve(sector.range.Offset(), sector.range.SizeWithin(kMemorySize));
    return m_sectors.Add(sector);
}

TlxResult ModbusLink::Read(size_t offset, MutableByteView buffer)
{
    const std::lock_guard lock(m_mutex);
    if (!m_current)
        return m_hadSocket ? TLX_MODBUS_NOT_CONNECTED : TLX_NO_CONNECTION;
    m_image.Read(offset, buffer);
    return TLX_OK;
}

TlxResult ModbusLink::QueueWrite(const MemoryRange& range, const void* data, TlxWriteCallback callback)
{
    const std::lock_guard lock(m_mutex);
    if (!m_connected)
        return TLX_MODBUS_NOT_CONNECTED;
    if (m_write)
        return TLX_MODBUS_WRITE_PENDING;
    if (const TlxResult result = CheckModbusRange(range); result != TLX_OK)
        return result;
    m_write = {ModbusExchange::Write(range, AsBytes(data, range.SizeWithin(kMemorySize))), callback};
    return TLX_OK;
}

void ModbusLink::Step(Readiness readiness)
{
    if (m_state == State::Connecting)
        ContinueConnect(readiness);
    else if (m_state == State::Receiving)
        ContinueReceive(readiness);
    else if (m_state == State::Idle && !m_sectors.Empty() && m_sinceRead.Passed(m_settings.connectIntervalMs))
        BeginConnect();

    if (m_state == State::Ready && ChooseRequest())
        SendRequest();
}

void ModbusLink::Stop()
{
    const bool writing = m_state == State::Receiving && m_exchange->IsWrite();
    if (m_state != State::Idle)
        Close(writing ? std::optional<TlxResult>(TLX_MODBUS_NO_RESPONSE) : std::nullopt);
}

void ModbusLink::BeginConnect()
{
    m_sinceRead.Restart();
    m_socket = Socket::Tcp();
    if (!m_socket)
        return FailConnect(TLX_MODBUS_NO_SOCKET);
    {
        const std::lock_guard lock(m_mutex);
        m_hadSocket = true;
    }
    if (!StartConnecting(m_socket, m_settings.ipAddress))
        return FailConnect(TLX_MODBUS_CONNECT_FAILED);
    m_state = State::Connecting;
}

void ModbusLink::ContinueConnect(Readiness readiness)
{
    if (readiness == Readiness::Silent)
    {
        if (m_sinceRead.Passed(m_settings.connectIntervalMs))
            FailConnect(TLX_MODBUS_CONNECT_TIMEOUT);
        return;
    }
    if (readiness == Readiness::Failed || HasSocketError(m_socket))
        return FailConnect(TLX_MODBUS_CONNECT_FAILED);

    if (m_socket.SetLinger({}) == ERR_OK)
        m_socket.SetOption(kSockLevelTcp, kSockOptionNoDelay, 1);
    m_state = State::Ready;
    m_currentSector = m_sectors.begin();
    {
        const std::lock_guard lock(m_mutex);
        m_connected = true;
    }
    m_settings.NotifyConnection(TLX_MODBUS_CONNECTED);
}

void ModbusLink::FailConnect(TlxResult code)
{
    m_socket.Close();
    m_state = State::Idle;
    m_settings.NotifyConnection(code);
}

/// A write goes first, but a row of writes does not keep a read that is due from its turn.
bool ModbusLink::ChooseRequest()
{
    const bool readIsDue = m_sinceRead.Passed(m_settings.pollingIntervalMs);
    const bool lastWasWrite = m_exchange && m_exchange->IsWrite();

    const std::lock_guard lock(m_mutex);
    if (m_write && !(readIsDue && lastWasWrite))
        m_exchange = m_write->exchange;
    else if (readIsDue)
        m_exchange = ModbusExchange::Read(m_currentSector->range);
    return m_write || readIsDue;
}

void ModbusLink::SendRequest()
{
    m_sinceRequest.Restart();
    if (!m_exchange->IsWrite())
        m_sinceRead.Restart();

    // The PLC has answered all earlier requests, so a sound socket has room for the whole frame.
    const ByteView frame = m_exchange->Begin(++m_transactionId);
    if (m_socket.Send(frame, nullptr) != frame.size())
        return Close(TLX_MODBUS_SEND_FAILED);
    m_state = State::Receiving;
}

void ModbusLink::ContinueReceive(Readiness readiness)
{
    std::optional<TlxResult> outcome;
    RTS_RESULT result = readiness == Readiness::Failed ? ERR_FAILED : ERR_OK;
    while (readiness == Readiness::Ready && result == ERR_OK && !outcome)
    {
        if (const size_t count = m_socket.Receive(m_exchange->Room(), &result); count > 0)
            outcome = m_exchange->Received(count);
    }

    const bool broken = result != ERR_OK && result != ERR_SOCK_WOULD_BLOCK;
    const bool late = readiness == Readiness::Silent && m_sinceRequest.Passed(m_settings.responseTimeoutMs);
    if (broken || late || outcome == TLX_MODBUS_NO_RESPONSE)
        return Close(TLX_MODBUS_NO_RESPONSE);
    if (!outcome)
        return;

    m_state = State::Ready;
    if (m_exchange->IsWrite())
        FinishWrite(*outcome);
    else
        FinishRead(*outcome);
}

/// The sectors are read in turn, so once as many in a row as there are have been answered, each of them has.
void ModbusLink::FinishRead(TlxResult code)
{
    const MemorySector& sector = *m_currentSector;
    if (++m_currentSector == m_sectors.end())
        m_currentSector = m_sectors.begin();
    m_answersInARow = m_exchange->Answered() ? m_answersInARow + 1 : 0;
    {
        const std::lock_guard lock(m_mutex);
        if (code == TLX_OK)
            m_image.Write(sector.range.Offset(), m_exchange->Data());
        // Not for the request that a Close cut off.
        m_current = m_current || (m_connected && m_answersInARow >= m_sectors.Size());
    }
    m_settings.Notify(sector.callback, code, &sector.record, sector.range.count);
}

/// Does nothing without a pending write.
void ModbusLink::FinishWrite(TlxResult code)
{
    std::unique_lock lock(m_mutex);
    const TlxWriteCallback callback = m_write ? m_write->callback : nullptr;
    m_write.reset();
    lock.unlock();
    m_settings.Notify(callback, code);
}

/// `requestOutcome` is for the request under way, if its callback is to learn of this.
void ModbusLink::Close(std::optional<TlxResult> requestOutcome)
{
    {
        const std::lock_guard lock(m_mutex);
        m_connected = false;
        m_current = false;
    }
    m_answersInARow = 0;
    SysSockShutdown(m_socket.Handle(), kSockShutdownBoth);
    m_socket.Close();
    m_state = State::Idle;

    if (requestOutcome && m_exchange->IsWrite())
        FinishWrite(*requestOutcome);
    else if (requestOutcome)
        FinishRead(*requestOutcome);
    FinishWrite(TLX_MODBUS_NOT_CONNECTED); // one that was never sent
    m_exchange.reset();
    m_settings.NotifyDisconnected();
}

} // namespace quorvin::agent
