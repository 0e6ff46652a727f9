#include "Components/CmpRouter/Router.h"

namespace router
{

void Router::Configure()
{
    m_detectLoops = ReadLoopDetection();
    m_parallelRouting = ReadParallelRouting();
    m_topology.Configure();
}

void Router::Unregister(NetworkInterfaceEntry& network)
{
    m_sendQueue.Discard(network);
    m_topology.Unregister(network);
}

RTS_RESULT Router::RegisterHandler(RTS_UI32 protocolId, RouterProtocolHandler handler)
{
    const bool reserved = protocolId == kProtocolAddressRequest || protocolId == kProtocolAddressNotification;
    if (reserved || protocolId >= m_handlers.size() || m_handlers[protocolId] != nullptr || handler == nullptr)
        return ERR_PARAMETER;
    m_handlers[protocolId] = handler;
    return ERR_OK;
}

void Router::Cycle()
{
    UpdateAddressesIfDue();
    m_sendQueue.ResendQueuedPackets();
}

} // namespace router
