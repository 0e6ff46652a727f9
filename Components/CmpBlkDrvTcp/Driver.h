#pragma once

#include "Components/CmpBlkDrvTcp/Connection.h"
#include "Components/CmpBlkDrvTcp/Settings.h"
#include "support/Throttle.h"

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
    static constexpr RTS_UI32 kRefusalReportMs = 1000;

    void Listen();
    bool Accept();
    RTS_RESULT Connect(const BlockAddress& peer, ByteView firstDatagram);
    Connection* FindFree();
    Connection* FindRoomForConnect();
    void ReportRefusals();
    void Serve(Connection& connection, const Connection::SocketSets& ready);

    Settings m_settings;
    BlockAddress m_ownAddress{};
    RouterInterface m_interface;
    std::optional<SocketWait> m_wait; ///< from Open to Close
    Socket m_listener;

    Mutex m_mutex; ///< guards the pool; never held while the router is called
    std::array<Connection, kMaxConnections> m_pool;

    /// Connections accepted only to be closed for want of room; the pass's own.
    Throttle m_refusals{kRefusalReportMs};
};

} // namespace blkdrv::tcp
