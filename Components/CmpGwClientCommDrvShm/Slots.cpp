#include "Components/CmpGwClientCommDrvShm/Slots.h"

#include "Components/CmpGwClient/Log.h"
#include "support/Result.h"

namespace gateway::shm
{
namespace
{

RTS_UINTPTR IndexOf(RTS_HANDLE handle)
{
    return reinterpret_cast<RTS_UINTPTR>(handle);
}

RTS_HANDLE HandleOf(RTS_UINTPTR index)
{
    return reinterpret_cast<RTS_HANDLE>(index);
}

RTS_RESULT Fail(RTS_RESULT result, const char* format, auto... args)
{
    LogError<CMPID_CmpGwClientCommDrvShm>(result, format, args...);
    return result;
}

} // namespace

void Slots::Open()
{
    const std::lock_guard lock(m_mutex);
    m_open = true;
}

void Slots::Close()
{
    {
        const std::lock_guard lock(m_mutex);
        m_open = false;
    }
    StepConnects(&SlotLink::AbortConnect);

    const std::lock_guard lock(m_mutex);
    for (auto& link : m_links)
        link.reset();
    m_area = nullptr;
    m_service.reset();
}

RTS_RESULT Slots::OpenService()
{
    if (m_area == nullptr)
    {
        RTS_UI32 size = sizeof(GwShmServiceArea);
        SysShmHandle handle = SysSharedMemoryOpen(kServiceName, kNamedMemory, &size, nullptr);
        if (!IsValidHandle(handle))
            return Fail(ERR_NO_MEMORY, "Could not open sharedmemory (name=<name>%s</name>).", kServiceName);
        OwnedMemory service(handle);
        m_area = static_cast<GwShmServiceArea*>(SysSharedMemoryGetPointer(handle, nullptr));
        if (m_area == nullptr)
            return Fail(ERR_NO_MEMORY, "Could not get pointer to sharedmemory");
        m_service = std::move(service);
    }
    return m_area->IsSetUp() ? ERR_OK : ERR_PENDING;
}

RTS_RESULT Slots::BeginConnect(GwConnectCompletion& completion)
{
    const std::lock_guard lock(m_mutex);
    if (!m_open || OpenService() != ERR_OK)
        return Fail(ERR_FAILED, "Service shared memory not available");

    for (RTS_UINTPTR index = 0; index < kSlotCount; ++index)
    {
        GwShmSlot& slot = m_area->slots[index];
        if (!m_links[index] && slot.Change(SlotState::Free, SlotState::Requested))
        {
            completion.id = index;
            m_links[index].emplace(slot, completion);
            return ERR_PENDING;
        }
    }
    return ERR_TOO_MANY;
}

RTS_RESULT Slots::EndConnect(const GwConnectCompletion& completion, RTS_HANDLE& handle)
{
    if (completion.id >= kSlotCount)
        return ERR_PARAMETER;
    std::unique_lock lock(m_mutex);
    std::optional<SlotLink>& link = m_links[completion.id];
    m_connectEnded.Wait(lock, [&] { return !link || link->ConnectResult(); });
    if (!link)
        return ERR_PARAMETER;

    const RTS_RESULT result = link->ConnectResult().value_or(ERR_FAILED);
    if (result == ERR_OK)
        handle = HandleOf(completion.id);
    else
        link.reset();
    return result;
}

RTS_RESULT Slots::Transfer(RTS_HANDLE handle, const auto& transfer)
{
    if (IndexOf(handle) >= kSlotCount)
        return ERR_PARAMETER;
    const std::lock_guard lock(m_mutex);
    std::optional<SlotLink>& link = m_links[IndexOf(handle)];
    return link ? transfer(*link) : ERR_GW_CLOSED;
}

RTS_RESULT Slots::Send(RTS_HANDLE handle, ByteView bytes, RTS_UI32& sent)
{
    sent = 0;
    return Transfer(handle, [&](SlotLink& link) { return link.Send(bytes, sent); });
}

RTS_RESULT Slots::Receive(RTS_HANDLE handle, MutableByteView buffer, RTS_UI32& received)
{
    received = 0;
    return Transfer(handle, [&](SlotLink& link) { return link.Receive(buffer, received); });
}

RTS_RESULT Slots::Disconnect(RTS_HANDLE handle)
{
    if (IndexOf(handle) >= kSlotCount)
        return ERR_PARAMETER;
    const std::lock_guard lock(m_mutex);
    m_links[IndexOf(handle)].reset();
    return ERR_OK;
}

void Slots::Maintain()
{
    StepConnects(&SlotLink::AdvanceConnect);
    FreeClosedSlots();
}

/// Applies `step` to every link, and reports each connect that it ends.
void Slots::StepConnects(bool (SlotLink::*step)())
{
    std::unique_lock lock(m_mutex);
    for (auto& link : m_links)
    {
        if (!link || !((*link).*step)())
            continue;
        GwConnectCompletion completion = link->Completion();
        const Unlocked unlocked(lock);
        m_connectEnded.NotifyAll();
        if (completion.callback != nullptr)
            completion.callback(&completion);
    }
}

/// Those of other processes too, which may have died.
void Slots::FreeClosedSlots()
{
    const std::lock_guard lock(m_mutex);
    for (RTS_UINTPTR index = 0; m_area != nullptr && index < kSlotCount; ++index)
    {
        GwShmSlot& slot = m_area->slots[index];
        if (slot.state != SlotState::ClosedByGateway)
            continue;
        if (auto& link = m_links[index])
            link->Observe();
        slot.Change(SlotState::ClosedByGateway, SlotState::Free);
    }
}

void Slots::Poll(RTS_UI32 driverIndex)
{
    std::unique_lock lock(m_mutex);
    for (RTS_UINTPTR index = 0; index < kSlotCount; ++index)
    {
        std::optional<SlotLink>& link = m_links[index];
        if (!link)
            continue;
        link->Observe();
        const bool canSend = link->TakeSendNotice();
        const bool canReceive = link->TakeReceiveNotice();

        const Unlocked unlocked(lock);
        if (canSend)
            GWClientConnectionReady(driverIndex, HandleOf(index), kGwCanSend);
        if (canReceive)
            GWClientConnectionReady(driverIndex, HandleOf(index), kGwCanReceive);
    }
}

} // namespace gateway::shm
