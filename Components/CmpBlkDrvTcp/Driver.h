#pragma once

#include "Components/CmpBlkDrvTcp/Connection.h"
#include "Components/CmpBlkDrvTcp/Settings.h"

namespace blkdrv::tcp
{

inline constexpr RTS_UI32 kDriverHandle = CMPID_CmpBlkDrvTcp;

class Driver
{
public:
    /// Listens and registers. Without a listening socket the driver still works as a client.
    void Open(BlockSendFunction send);
    void Close();

    RTS_RESULT Send(const BlockAddress& receiver, ByteView datagram);

    RTS_UI32 Pass(bool mayWait);
    void Wake() const;

private:
    static constexpr size_t kMaxConnections = 5;

    void Listen();
    bool Accept();
    RTS_RESULT Connect(const BlockAddress& peer, ByteView firstDatagram);
    Connection* FindFree();
    void Serve(Connection& connection, const Connection::SocketSets& ready);

    Settings m_settings;
    BlockAddress m_ownAddress{};
    RouterInterface m_interface;
    std::optional<SocketWait> m_wait; ///< from Open to Close
    Socket m_listener;

    Mutex m_mutex; ///< guards the pool; never held while the router is called
    std::array<Connection, kMaxConnections> m_pool;
};

} // namespace blkdrv::tcp
