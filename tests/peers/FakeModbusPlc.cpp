/*
 * Serves Modbus TCP reads and writes from a byte memory that tests fill and inspect with Set and
 * Get. Serve takes in a frame, records it, lets Execute work on the memory and build the response,
 * and sends that or hands it to the injected fault. Memory, faults and records share one mutex,
 * which Serve lets go before it sends.
 */
#include "tests/peers/FakeModbusPlc.h"

namespace quorvin::test
{
namespace
{
constexpr size_t kHeaderSize = 6;
constexpr size_t kRequestsKept = 100;

// Where the fields stand in a request.
constexpr size_t kLength = 4;
constexpr size_t kUnit = 6;
constexpr size_t kFunction = 7;
constexpr size_t kAddress = 8;
constexpr size_t kCount = 10;
constexpr size_t kData = 13;

size_t Word(const FakeModbusPlc::Bytes& frame, size_t at)
{
    return frame.at(at) * 256 + frame.at(at + 1);
}

/// The last register of a bank has the next bank's number.
size_t FirstByte(const FakeModbusPlc::Bytes& request)
{
    const size_t address = Word(request, kAddress);
    // The low six bits of the unit give the bank, counted from 1. Unit 2 with address 5 leads to
    // byte 2 * (65536 + 5) = 131082, and unit 2 with address 0xFFFF to 131070, the first bank's
    // last register.
    const size_t bank = std::max(request.at(kUnit) & 0x3F, 1) - 1 - (address == 0xFFFF);
    return 2 * (bank * 0x10000 + address);
}
} // namespace

FakeModbusPlc::FakeModbusPlc(const std::string& ip)
    : m_server([this](PeerSocket& connection) { Serve(connection); }, kPort, ip)
{
}

void FakeModbusPlc::Set(size_t offset, const Bytes& bytes)
{
    const std::lock_guard lock(m_mutex);
    for (const uint8_t byte : bytes)
        m_memory[offset++] = byte;
}

FakeModbusPlc::Bytes FakeModbusPlc::Get(size_t offset, size_t size) const
{
    const std::lock_guard lock(m_mutex);
    Bytes bytes;
    for (size_t at = offset; at < offset + size; ++at)
        bytes.push_back(m_memory.contains(at) ? m_memory.at(at) : 0);
    return bytes;
}

void FakeModbusPlc::Inject(uint8_t function, Fault fault)
{
    const std::lock_guard lock(m_mutex);
    m_faults[function] = std::move(fault);
}

std::vector<FakeModbusPlc::Bytes> FakeModbusPlc::Requests(uint8_t function) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_requests.find(function);
    return found != m_requests.end() ? std::vector(found->second.begin(), found->second.end()) : std::vector<Bytes>();
}

void FakeModbusPlc::Serve(PeerSocket& connection)
{
    while (auto request = connection.ReceiveExactly(kHeaderSize, PeerSocket::kForever))
    {
        const auto body = connection.ReceiveExactly(Word(*request, kLength));
        if (!body)
            return;
        request->insert(request->end(), body->begin(), body->end());

        std::unique_lock lock(m_mutex);
        std::list<Bytes>& kept = m_requests[request->at(kFunction)];
        kept.push_back(*request);
        if (kept.size() > kRequestsKept)
            kept.pop_front();
        // Runs ahead of the fault, so a write changes the memory even if its response never goes
        // out.
        const Bytes response = Execute(*request);
        const Fault fault = m_faults[request->at(kFunction)];
        // A fault may call Set or Get, which take the lock themselves, or may block for long.
        lock.unlock();

        m_faultsFired += fault != nullptr;
        if (fault)
            fault(connection, response);
        else
            connection.Send(response);
    }
}

FakeModbusPlc::Bytes FakeModbusPlc::Execute(const Bytes& request)
{
    const size_t first = FirstByte(request);
    const size_t size = 2 * Word(request, kCount);
    Bytes response(request.begin(), request.begin() + kAddress);
    if (request[kFunction] == kRead)
    {
        response.push_back(static_cast<uint8_t>(size));
        // i ^ 1 swaps the bytes of each register: the memory holds the low byte first, the frame
        // the high one.
        for (size_t i = 0; i < size; ++i)
            response.push_back(m_memory[first + (i ^ 1)]);
    }
    else
    {
        const bool oddStart = (request[kUnit] & 0x80) != 0;
        const bool oddCount = (request[kUnit] & 0x40) != 0;
        // Of two registers, 4 bytes, no mark writes bytes 0 to 3, the start mark alone 1 and 2,
        // the count mark alone 0 to 2, and both 1 to 3.
        for (size_t i = oddStart; i < size - (oddStart != oddCount); ++i)
            m_memory[first + i] = request.at(kData + (i ^ 1));
        response.insert(response.end(), request.begin() + kAddress, request.begin() + kCount + 2);
    }
    // The copied header still has the request's length. Reading two registers gives 13 bytes in
    // all, so 7 is put here.
    response[kLength] = static_cast<uint8_t>((response.size() - kHeaderSize) / 256);
    response[kLength + 1] = static_cast<uint8_t>(response.size() - kHeaderSize);
    return response;
}
} // namespace quorvin::test
