#include "arti/channels/ARTIClient.h"

#include <algorithm>

#include "Components/CM/CM.h"
#include "Components/CM/ComponentIds.h"
#include "Components/CmpLog/CmpLog.h"
#include "Components/CmpQuorvin/CmpQuorvin.h"
#include "arti/links/DriverFactory.h"
#include "support/NeverDestroyed.h"

namespace quorvin::arti
{
namespace
{

constinit Mutex g_mutex;
constinit NeverDestroyed<std::shared_ptr<ARTIClient>> g_client;

/// The old client ends outside the lock.
void ReplaceClient(std::shared_ptr<ARTIClient> client)
{
    const std::lock_guard lock(g_mutex);
    g_client->swap(client);
}

RTS_RESULT OnRuntimeHook(RTS_UI32 hook, RTS_UINTPTR, RTS_UINTPTR)
{
    if (hook == CH_INIT_EVENTS)
        NoThrow([] { ReplaceClient(std::make_shared<ARTIClient>()); });
    else if (hook == CH_EXIT_EVENTS)
        ReplaceClient(nullptr);
    return ERR_OK;
}

[[maybe_unused]] const RTS_RESULT g_hookRegistered = CmpQuorvinRegisterHookCallback(OnRuntimeHook);

void LogFailure(RTS_HANDLE logger, const char* format, RTS_I32 value)
{
    if (logger != RTS_INVALID_HANDLE)
        LogAdd(logger, CMPID_CmpQuorvin, LOG_ERROR, 0, 0, format, value);
}

/// Whoever gets the access lock first opens the driver for all.
ARTIResult EnsureDriverIsOpen(const ARTIChannelEntry& entry)
{
    if (entry.driver->IsOpen())
        return ARTI_OK;
    const DriverAccess access(entry);
    return entry.driver->IsOpen() ? ARTI_OK : NoThrow(ARTI_ERR_FAILED, [&] { return entry.driver->Open(); });
}

} // namespace

ARTIClient::~ARTIClient()
{
    for (size_t channel = 0; channel < m_channels.size(); ++channel)
        CloseChannel(static_cast<ARTIChannel>(channel));
}

ARTIChannel ARTIClient::OpenChannel(ARTIDriverType type, const void* descriptor, RTS_UI32 maxSize, RTS_HANDLE logger)
{
    DriverPtr driver;
    const ARTIResult acquired =
        NoThrow(ARTI_ERR_NO_DRIVER, [&] { return AcquireDriver(type, descriptor, maxSize, logger, driver); });
    if (acquired != ARTI_OK)
        return acquired;

    const ChannelPtr entry = NoThrow(nullptr, [&] { return AddChannel(driver); });
    if (!entry)
    {
        LogFailure(logger, "ARTICLIENT: AddChannel failed, lChannel=%ld", ARTI_ERR_FAILED);
        ReleaseDriver(driver);
        return ARTI_ERR_FAILED;
    }
    if (const ARTIResult opened = EnsureDriverIsOpen(*entry); opened != ARTI_OK)
    {
        LogFailure(logger, "ARTICLIENT: pDriver->Open failed, lResult=%ld", opened);
        RemoveChannel(entry);
        return ARTI_ERR_FAILED;
    }

    const std::lock_guard lock(m_channelsMutex);
    m_channels[entry->number].open = true;
    return entry->number;
}

ARTIResult ARTIClient::CloseChannel(ARTIChannel channel)
{
    std::unique_lock lock(m_channelsMutex);
    if (static_cast<size_t>(channel) >= m_channels.size() || !std::exchange(m_channels[channel].open, false))
        return ARTI_ERR_FAILED;
    const ChannelPtr entry = m_channels[channel].entry;
    lock.unlock();
    return RemoveChannel(entry);
}

ChannelPtr ARTIClient::Find(ARTIChannel channel) const
{
    const std::lock_guard lock(m_channelsMutex);
    const bool open = static_cast<size_t>(channel) < m_channels.size() && m_channels[channel].open;
    return open ? m_channels[channel].entry : nullptr;
}

ARTIResult ARTIClient::AcquireDriver(ARTIDriverType type, const void* descriptor, RTS_UI32 maxSize, RTS_HANDLE logger,
                                     DriverPtr& driver)
{
    const std::lock_guard lock(m_driversMutex);
    SharedDriver* chosen = nullptr;
    for (SharedDriver& shared : m_drivers)
    {
        const AddressMatch match = shared.driver->Match(type, descriptor);
        if (match == AddressMatch::Conflict && shared.driver->IsOpen())
            return ARTI_ERR_FAILED;
        if (match == AddressMatch::Same)
            chosen = &shared;
    }
    if (chosen == nullptr)
    {
        const DriverPtr created = CreateARTIDriver(type, descriptor, logger);
        if (!created)
            return ARTI_ERR_NO_DRIVER;
        created->SetBlockSize(0, maxSize);
        chosen = &m_drivers.emplace_back(SharedDriver{.driver = created});
    }
    ++chosen->users;
    driver = chosen->driver;
    return ARTI_OK;
}

ARTIResult ARTIClient::ReleaseDriver(const DriverPtr& driver)
{
    {
        const std::lock_guard lock(m_driversMutex);
        const auto shared = std::ranges::find(m_drivers, driver, &SharedDriver::driver);
        if (--shared->users > 0)
            return ARTI_OK;
        m_drivers.erase(shared);
    }
    return driver->IsOpen() ? driver->Close() : ARTI_ERR_FAILED;
}

ChannelPtr ARTIClient::AddChannel(const DriverPtr& driver)
{
    const std::lock_guard lock(m_channelsMutex);
    auto slot = std::ranges::find(m_channels, nullptr, &Slot::entry);
    if (slot == m_channels.end())
        slot = m_channels.emplace(slot);
    slot->entry = std::make_shared<ARTIChannelEntry>(static_cast<ARTIChannel>(slot - m_channels.begin()), driver);
    return slot->entry;
}

ARTIResult ARTIClient::RemoveChannel(const ChannelPtr& entry)
{
    entry->Close();
    {
        const std::lock_guard lock(m_channelsMutex);
        m_channels[entry->number] = {};
    }
    return ReleaseDriver(entry->driver);
}

std::shared_ptr<ARTIClient> ARTIClientHolder::Get()
{
    const std::lock_guard lock(g_mutex);
    return *g_client;
}

ARTIChannel ARTIClientOpenChannel(ARTIDriverType type, const void* descriptor, RTS_UI32 maxSize, RTS_HANDLE logger)
{
    const std::shared_ptr<ARTIClient> client = ARTIClientHolder::Get();
    return client && descriptor != nullptr ? client->OpenChannel(type, descriptor, maxSize, logger) : ARTI_ERR_FAILED;
}

std::shared_ptr<ARTIDrvBase> ARTIClientGetDriver(ARTIChannel channel)
{
    ChannelPtr entry;
    return FindChannel(channel, entry) == ARTI_OK ? entry->driver : nullptr;
}

ARTIResult FindChannel(ARTIChannel channel, ChannelPtr& entry)
{
    if (channel < 0)
        return ARTI_ERR_CHANNEL;
    const std::shared_ptr<ARTIClient> client = ARTIClientHolder::Get();
    if (!client)
        return ARTI_ERR_FAILED;
    entry = client->Find(channel);
    return entry ? ARTI_OK : ARTI_ERR_CHANNEL;
}

} // namespace quorvin::arti
