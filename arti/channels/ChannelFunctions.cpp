// The exported functions that concern channels and their drivers.
#include <algorithm>

#include "Components/CmpLog/CmpLog.h"
#include "arti/channels/ARTIClient.h"

using namespace quorvin::arti;

ARTIChannel ARTIOpenChannelLogged(ARTIDriverType type, const void* pDescriptor, RTS_UI32, RTS_UI32 ulBufferSize,
                                  RTS_HANDLE hLogger)
{
    return ARTIClientOpenChannel(type, pDescriptor, ulBufferSize, hLogger);
}

ARTIChannel ARTIOpenChannel(ARTIDriverType type, const void* pDescriptor, RTS_UI32 ulReserved, RTS_UI32 ulBufferSize)
{
    return ARTIOpenChannelLogged(type, pDescriptor, ulReserved, ulBufferSize, STD_LOGGER);
}

ARTIResult ARTICloseChannel(ARTIChannel channel)
{
    if (channel < 0)
        return ARTI_ERR_CHANNEL;
    const std::shared_ptr<ARTIClient> client = ARTIClientHolder::Get();
    return client ? client->CloseChannel(channel) : ARTI_ERR_FAILED;
}

ARTIResult ARTIGetLastError(ARTIChannel channel, RTS_UI32* pulError)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) {
        SetOptional(pulError, entry.lastError);
        return pulError != nullptr ? ARTI_OK : ARTI_ERR_FAILED;
    });
}

ARTIResult ARTISetLastError(ARTIChannel channel, RTS_I32 lError)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) {
        entry.lastError = lError;
        return ARTI_OK;
    });
}

ARTIResult ARTISetHWDesc(ARTIChannel channel, RTS_UI16 usType, RTS_UI16 usVersion)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) {
        entry.hardware = {.type = usType, .version = usVersion};
        return ARTI_OK;
    });
}

ARTIResult ARTIGetHWDesc(ARTIChannel channel, RTS_UI16* pusType, RTS_UI16* pusVersion)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) {
        const HardwareDescription hardware = entry.hardware;
        SetOptional(pusType, hardware.type);
        SetOptional(pusVersion, hardware.version);
        return pusType != nullptr || pusVersion != nullptr ? ARTI_OK : ARTI_ERR_FAILED;
    });
}

RTS_I32 ARTIGetCommBufferSize(ARTIChannel channel)
{
    return WithChannel(channel, [](ARTIChannelEntry& entry) {
        return static_cast<RTS_I32>(std::min<RTS_UI32>(entry.driver->GetMaxSize(), INT32_MAX));
    });
}

ARTIResult ARTISetCommBufferSize(ARTIChannel channel, RTS_I32 lSize)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) {
        if (lSize < 0)
            return ARTI_ERR_FAILED;
        entry.driver->SetBlockSize(0, lSize);
        return ARTI_OK;
    });
}

ARTIResult ARTISetCommThreadPrio(ARTIChannel channel, RTS_UI32 ulPriority)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) { return entry.driver->SetThreadPriority(ulPriority); });
}

ARTIResult ARTISetCommTimeout(ARTIChannel channel, RTS_UI32 ulTimeoutMs)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) {
        entry.driver->SetTimeout(ulTimeoutMs);
        return ARTI_OK;
    });
}

ARTIResult ARTIGetCommTimeout(ARTIChannel channel, RTS_UI32* pulTimeoutMs)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) {
        SetOptional(pulTimeoutMs, entry.driver->GetTimeout());
        return pulTimeoutMs != nullptr ? ARTI_OK : ARTI_ERR_FAILED;
    });
}

ARTIResult ARTIEnterDriverAccess(ARTIChannel channel)
{
    return WithChannel(channel, [](ARTIChannelEntry& entry) {
        return entry.driver->EnterDriverAccess(entry.number) ? ARTI_OK : ARTI_ERR_CHANNEL;
    });
}

ARTIResult ARTILeaveDriverAccess(ARTIChannel channel)
{
    return WithChannel(channel, [](ARTIChannelEntry& entry) {
        entry.driver->LeaveDriverAccess();
        return ARTI_OK;
    });
}
