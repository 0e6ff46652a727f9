#include "Components/CmpGwClientCommDrvShm/SlotLink.h"

#include <algorithm>
#include <utility>

#include "Components/CmpGwClient/Log.h"
#include "Components/SysTime/SysTime.h"
#include "support/Format.h"
#include "support/Result.h"
#include "support/Scope.h"

namespace gateway::shm
{
namespace
{

constexpr RTS_UI32 kAcceptTimeoutMs = 5000;
constexpr size_t kMemoryNameSize = 64;

OwnedMemory CreateDataMemory(const char* nameFormat, RTS_UINTPTR slotIndex)
{
    char name[kMemoryNameSize];
    FormatTo(name, nameFormat, kServiceName, static_cast<int>(slotIndex));
    RTS_UI32 size = kDataMemorySize;
    SysShmHandle memory = SysSharedMemoryCreate(name, kNamedMemory, &size, nullptr);
    return OwnedMemory(IsValidHandle(memory) ? memory : nullptr);
}

} // namespace

bool SlotLink::AdvanceConnect()
{
    if (m_connectResult)
        return false;

    Observe();
    if (m_phase == Phase::Claimed && CreateMemories())
    {
        // What an earlier connection left unread is no part of this one.
        m_slot.toClient.full = 0;
        m_slot.toGateway.full = 0;
        m_waitingSinceMs = SysTimeGetMs();
        if (m_slot.Change(SlotState::Requested, SlotState::MemoriesReady))
            m_phase = Phase::Waiting;
    }
    if (m_phase == Phase::Waiting && m_slot.state != SlotState::Connected)
    {
        const bool expired = SysTimeGetMs() - m_waitingSinceMs > kAcceptTimeoutMs;
        if (!expired || !m_slot.Change(SlotState::MemoriesReady, SlotState::Free))
            return false;
        Lose();
    }
    if (m_phase != Phase::Waiting)
        return AbortConnect();

    m_phase = Phase::Connected;
    m_connectResult = ERR_OK;
    return true;
}

bool SlotLink::AbortConnect()
{
    if (m_connectResult)
        return false;
    Release();
    m_connectResult = ERR_FAILED;
    return true;
}

bool SlotLink::CreateMemories()
{
    m_toGateway = CreateDataMemory("%s_%d_ToGateway", m_completion.id);
    m_toClient = CreateDataMemory("%s_%d_ToGwClient", m_completion.id);
    if (m_toGateway && m_toClient)
        return true;
    LogError<CMPID_CmpGwClientCommDrvShm>(ERR_NO_MEMORY, "Could not create sharedmem");
    return false;
}

void SlotLink::Observe()
{
    if (m_phase == Phase::Lost)
        return;
    const SlotState state = m_slot.state;
    const bool held = (m_phase == Phase::Claimed && state == SlotState::Requested) ||
                      (m_phase == Phase::Waiting && state == SlotState::MemoriesReady) ||
                      (m_phase != Phase::Claimed && state == SlotState::Connected);
    if (held)
        return;
    if (m_phase == Phase::Connected && state == SlotState::ClosedByGateway)
        KeepLastMessage();
    Lose();
}

void SlotLink::KeepLastMessage()
{
    RTS_UI32 size = 0;
    if (NoThrow([this] { m_lastMessage.resize(kDataMemorySize); }))
        ReadMessage(m_lastMessage, size);
    m_lastMessage.resize(size);
}

/// Hands the slot back, in the way that the gateway expects by now.
void SlotLink::Release()
{
    if (m_phase == Phase::Claimed)
        m_slot.Change(SlotState::Requested, SlotState::Free);
    if (m_phase == Phase::Waiting)
        m_slot.Change(SlotState::MemoriesReady, SlotState::ClosedByClient);
    if (m_phase == Phase::Waiting || m_phase == Phase::Connected)
        m_slot.Change(SlotState::Connected, SlotState::ClosedByClient);
    Lose();
}

void SlotLink::Lose()
{
    m_phase = Phase::Lost;
    m_receiveNotified = false;
    m_toGateway.reset();
    m_toClient.reset();
}

bool SlotLink::TakeSendNotice()
{
    return m_phase == Phase::Connected && m_slot.toGateway.full == 0 && !std::exchange(m_sendNotified, true);
}

bool SlotLink::TakeReceiveNotice()
{
    const bool news = m_phase == Phase::Lost || m_slot.toClient.full == 1;
    return m_connectResult == ERR_OK && news && !std::exchange(m_receiveNotified, true);
}

RTS_RESULT SlotLink::Send(ByteView bytes, RTS_UI32& sent)
{
    Observe();
    if (m_phase == Phase::Lost)
        return ERR_GW_CLOSED;
    Mailbox& box = m_slot.toGateway;
    if (!m_toGateway || box.full == 1)
    {
        m_sendNotified = false;
        return ERR_PENDING;
    }

    const auto size = static_cast<RTS_UI32>(std::min<size_t>(bytes.size(), kDataMemorySize));
    RTS_RESULT result = ERR_OK;
    sent = SysSharedMemoryWrite(m_toGateway.get(), 0, bytes.data(), size, &result);
    if (result != ERR_OK)
        return result;
    m_sendNotified = false;
    box.length = sent;
    box.position = 0;
    box.full = 1;
    return ERR_OK;
}

RTS_RESULT SlotLink::Receive(MutableByteView buffer, RTS_UI32& received)
{
    Observe();
    return m_phase == Phase::Lost ? ReadLastMessage(buffer, received) : ReadMessage(buffer, received);
}

RTS_RESULT SlotLink::ReadMessage(MutableByteView buffer, RTS_UI32& received)
{
    m_receiveNotified = false;
    Mailbox& box = m_slot.toClient;
    if (!m_toClient || box.full != 1)
        return ERR_PENDING;
    const RTS_UI32 length = box.length;
    const RTS_UI32 position = box.position;
    if (length > kDataMemorySize || position > length)
        return ERR_FAILED;

    const auto size = static_cast<RTS_UI32>(std::min<size_t>(buffer.size(), length - position));
    RTS_RESULT result = ERR_OK;
    received = SysSharedMemoryRead(m_toClient.get(), position, buffer.data(), size, &result);
    if (result != ERR_OK)
        return result;
    if (position + received == length)
        box.full = 0;
    else
        box.position = position + received;
    return ERR_OK;
}

RTS_RESULT SlotLink::ReadLastMessage(MutableByteView buffer, RTS_UI32& received)
{
    if (m_lastMessage.empty())
        return ERR_GW_CLOSED;
    received = static_cast<RTS_UI32>(std::min(buffer.size(), m_lastMessage.size()));
    std::copy_n(m_lastMessage.begin(), received, buffer.begin());
    m_lastMessage.erase(m_lastMessage.begin(), m_lastMessage.begin() + received);
    return ERR_OK;
}

} // namespace gateway::shm
