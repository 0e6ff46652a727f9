#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Components/CmpGwClient/CommDriver.h"
#include "Components/CmpGwClientCommDrvShm/ServiceArea.h"
#include "Components/SysShm/SysShm.h"
#include "support/Bytes.h"

namespace gateway::shm
{

struct MemoryCloser
{
    void operator()(SysShmHandle memory) const { SysSharedMemoryClose(memory); }
};
using OwnedMemory = std::unique_ptr<void, MemoryCloser>;

/// This process's use of one slot, from claiming it until CommDrvClose, or CommDrvEndConnect when the connect fails.
/// Once the slot has been lost it is not touched again, since it may be another process's by then.
class SlotLink
{
public:
    /// The slot has just been claimed.
    SlotLink(GwShmSlot& slot, const GwConnectCompletion& completion) : m_slot(slot), m_completion(completion) {}
    SlotLink(const SlotLink&) = delete;
    SlotLink& operator=(const SlotLink&) = delete;
    ~SlotLink() { Release(); }

    const GwConnectCompletion& Completion() const { return m_completion; }

    /// Nothing while the connect goes on.
    std::optional<RTS_RESULT> ConnectResult() const { return m_connectResult; }

    /// True when this has ended the connect.
    bool AdvanceConnect();
    bool AbortConnect();

    /// Notices that the slot has been lost. Needed before anyone in this process frees it.
    void Observe();

    // Whether the gateway client has to be told; each answers true once for each chance to go on.
    bool TakeSendNotice();
    bool TakeReceiveNotice();

    RTS_RESULT Send(ByteView bytes, RTS_UI32& sent);
    RTS_RESULT Receive(MutableByteView buffer, RTS_UI32& received);

private:
    enum class Phase
    {
        Claimed,
        Waiting,
        Connected,
        Lost
    };

    bool CreateMemories();
    RTS_RESULT ReadMessage(MutableByteView buffer, RTS_UI32& received);
    RTS_RESULT ReadLastMessage(MutableByteView buffer, RTS_UI32& received);
    void KeepLastMessage();
    void Release();
    void Lose();

    GwShmSlot& m_slot;
    GwConnectCompletion m_completion;
    Phase m_phase = Phase::Claimed;
    std::optional<RTS_RESULT> m_connectResult;
    RTS_UI32 m_waitingSinceMs = 0;
    OwnedMemory m_toGateway;
    OwnedMemory m_toClient;
    bool m_sendNotified = false;
    bool m_receiveNotified = false;
    std::vector<std::byte> m_lastMessage; // what was still unread when the gateway closed
};

} // namespace gateway::shm
