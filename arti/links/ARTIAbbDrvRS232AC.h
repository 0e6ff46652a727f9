// Level 2 through couplers that are reached over a serial line.
#pragma once

#include "arti/links/ARTISysDrvRs232.h"
#include "arti/links/CouplerRoute.h"

namespace quorvin::arti
{

/// Its type is that of the serial driver, although it is addressed by name.
class ARTIAbbDrvRS232AC : public ARTISysDrvRs232
{
public:
    static constexpr std::string_view kName = "ABB RS232 AC";

    explicit ARTIAbbDrvRS232AC(const ARTIParamList& list);

    AddressMatch Match(ARTIDriverType type, const void* descriptor) const override;

private:
    static constexpr size_t kFrameCapacity = 1024;

    RTS_I32 ReceiveBytes(MutableByteView buffer) override;
    RTS_I32 SendBytes(ByteView bytes) override;

    /// The size of the buffer once it is full, 0 when too little has come, or kLinkFailed.
    RTS_I32 ReadPatiently(MutableByteView buffer);

    const CouplerRoute m_route;
    const std::endian m_order;
    bool m_routingHeaderDue = false;
    std::array<std::byte, kFrameCapacity> m_frame{};
};

} // namespace quorvin::arti
