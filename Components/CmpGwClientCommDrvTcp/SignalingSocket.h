#pragma once

#include <memory>

#include "Components/SysSocket/Socket.h"

namespace gateway::tcp
{

enum class Signal : char
{
    WriteInterest = 'w',
    ReadInterest = 'r',
    Close = 'd',
    Exit = 'x'
};

/// A loopback connection to itself, through which other threads end the I/O task's wait.
class SignalingSocket
{
public:
    /// Null, and logged, when no connection can be made.
    static std::shared_ptr<SignalingSocket> Create();

    /// Never blocks.
    void Send(Signal signal) const;

    /// Readable from Send until Drain.
    RTS_HANDLE Receiver() const { return m_receiver.Handle(); }
    void Drain() const;

private:
    bool Connect(RTS_UI16 port);
    bool AcceptSender(const Socket& listener);

    Socket m_sender;
    Socket m_receiver;
};

} // namespace gateway::tcp
