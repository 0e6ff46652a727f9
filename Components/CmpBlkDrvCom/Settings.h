#pragma once

#include <string>

#include "Components/CmpBlkDrvCom/Line.h"
#include "Components/SysCom/SysCom.h"

namespace blkdrv::com
{

inline constexpr int kMaxPorts = 3;

struct PortSettings
{
    /// Nothing for a port that is not configured. Port 0 always is.
    static std::optional<PortSettings> Read(int index);

    /// Also writes it to the settings, for the next start.
    void SetLocalAddress(RTS_UI8 address);

    ComSettings com{};
    bool toggleRts = false;
    LineMode mode = LineMode::Plain;
    RTS_UI8 localAddress = 0;
    std::string localAddressKey;
    std::string name;
};

} // namespace blkdrv::com
