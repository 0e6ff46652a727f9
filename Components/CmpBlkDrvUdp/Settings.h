#pragma once

#include <string>
#include <vector>

#include "Components/CmpBlkDrvUdp/Network.h"
#include "Components/CmpRouter/IpDriver.h"

namespace blkdrv::udp
{

inline constexpr DriverLog kLog{CMPID_CmpBlkDrvUdp};
inline constexpr RTS_I32 kMaxSlots = 10;

enum class BindOption : RTS_I32
{
    InterfaceAddress = 0,
    AnyAddress = 1,
    WithBroadcastSocket = 2,
};

struct SlotSettings
{
    std::string name;
    std::optional<RTS_UI32> ip; ///< reserves the slot for this address or, with `mask`, for its network
    std::optional<RTS_UI32> mask;
    std::optional<RTS_UI32> portIndex;
    std::optional<RTS_UI32> remote; ///< the other end of a point-to-point link
};

struct Settings
{
    RTS_I64 refreshIntervalMs = 0; ///< never unless positive
    BindOption bindOption = BindOption::InterfaceAddress;
    bool globalBroadcast = false;
    bool sortReceived = false;
    bool sortSent = false;
    std::vector<SlotSettings> slots;
};

/// Logs what it finds.
Settings ReadSettings();

inline std::string IpText(RTS_UI32 ip)
{
    return IpToText(SysSockHtonl(ip));
}

} // namespace blkdrv::udp
