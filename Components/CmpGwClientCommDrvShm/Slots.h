#pragma once

#include <array>

#include "Components/CmpGwClientCommDrvShm/SlotLink.h"
#include "support/Sync.h"

namespace gateway::shm
{

/// The service memory and this process's links through it. A handle is a slot's index. Any thread may call any
/// function, and none calls back under the lock.
class Slots
{
public:
    /// Connects are accepted between these two.
    void Open();
    void Close();

    RTS_RESULT BeginConnect(GwConnectCompletion& completion);
    RTS_RESULT EndConnect(const GwConnectCompletion& completion, RTS_HANDLE& handle);
    RTS_RESULT Send(RTS_HANDLE handle, ByteView bytes, RTS_UI32& sent);
    RTS_RESULT Receive(RTS_HANDLE handle, MutableByteView buffer, RTS_UI32& received);
    RTS_RESULT Disconnect(RTS_HANDLE handle);

    /// Moves the connects on, and frees the slots that the gateway has closed.
    void Maintain();

    /// Tells the gateway client which links can go on.
    void Poll(RTS_UI32 driverIndex);

private:
    RTS_RESULT OpenService();
    void StepConnects(bool (SlotLink::*step)());
    void FreeClosedSlots();
    RTS_RESULT Transfer(RTS_HANDLE handle, const auto& transfer);

    Mutex m_mutex;
    Condition m_connectEnded;
    bool m_open = false;
    OwnedMemory m_service;
    GwShmServiceArea* m_area = nullptr;
    std::array<std::optional<SlotLink>, kSlotCount> m_links;
};

} // namespace gateway::shm
