// What the UDP and the TCP block driver share.
#pragma once

#include <vector>

#include "Components/CmpRouter/BlockDriver.h"
#include "Components/SysSocket/Socket.h"

namespace blkdrv
{

/// The addresses of the host's own name, in network order; empty when it cannot be looked up.
std::vector<RTS_UI32> HostAddresses();

/// A dotted address, in network order.
std::optional<RTS_UI32> ParseIp(const std::string& text);

/// The two addresses within a datagram, for a driver to correct. Both are empty when the header is invalid.
struct DatagramAddresses
{
    explicit DatagramAddresses(MutableByteView datagram);

    MutableByteView receiver;
    MutableByteView sender;
};

/// The wait of a driver's pass for its sockets, which any thread can end.
class SocketWait
{
public:
    explicit SocketWait(DriverLog log) : m_log(log) {}

    /// Leaves the ready sockets in the sets, none after a time-out. False when the wait has failed.
    bool Select(SocketFdSet* read, SocketFdSet* write, SocketFdSet* error, RTS_UI32 timeoutMs);
    void Wake() const { m_waker.Wake(); }

private:
    DriverLog m_log;
    SocketWaker m_waker;
    int m_warnings = 0;
};

inline bool IsIn(const SocketFdSet& set, const Socket& socket)
{
    return socket && SysSockFdIsset(socket.Handle(), &set) != 0;
}

inline void AddTo(SocketFdSet& set, const Socket& socket)
{
    if (socket)
        SysSockFdInit(socket.Handle(), &set);
}

} // namespace blkdrv
