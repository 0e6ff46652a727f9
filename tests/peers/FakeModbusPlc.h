#pragma once

#include "tests/peers/TcpServer.h"

#include <map>

namespace quorvin::test
{
/// A PLC that offers its %M memory over Modbus TCP, with the unit id as the bank and the marks of byte writes.
class FakeModbusPlc
{
public:
    using Bytes = std::vector<uint8_t>;

    static constexpr uint16_t kPort = 503;
    static constexpr uint8_t kRead = 3;
    static constexpr uint8_t kWrite = 16;

    /// Sends whatever it likes in place of the proper response.
    using Fault = std::function<void(PeerSocket& connection, Bytes response)>;

    explicit FakeModbusPlc(const std::string& ip = PeerSocket::kLoopbackIp);

    void Set(size_t offset, const Bytes& bytes);
    Bytes Get(size_t offset, size_t size) const;

    /// For all requests with that function code from now on; an empty fault ends that.
    void Inject(uint8_t function, Fault fault);
    int FaultsFired() const { return m_faultsFired; }

    /// The latest frames of that function, the oldest first.
    std::vector<Bytes> Requests(uint8_t function) const;

    TcpServer& Server() { return m_server; }

private:
    void Serve(PeerSocket& connection);
    Bytes Execute(const Bytes& request);

    mutable std::mutex m_mutex;
    std::map<size_t, uint8_t> m_memory;
    std::map<uint8_t, Fault> m_faults;
    std::map<uint8_t, std::list<Bytes>> m_requests;
    std::atomic<int> m_faultsFired = 0;
    TcpServer m_server;
};
} // namespace quorvin::test
