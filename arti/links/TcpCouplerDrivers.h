// Level 2 through couplers that are reached over TCP.
#pragma once

#include "arti/links/CouplerRoute.h"
#include "arti/links/TcpDrivers.h"

namespace quorvin::arti
{

class TcpCouplerDriver : public ARTISysDrvTcpIpL2
{
public:
    RTS_UI32 SetBlockSize(RTS_UI32 blockSize, RTS_UI32 maxSize) override;

protected:
    struct Model
    {
        std::string_view name;
        RTS_UI32 defaultLevels;
        bool knowsByteOrder;
    };

    TcpCouplerDriver(const Model& model, const ARTIParamList& list);

private:
    struct Settings
    {
        Settings(const Model& model, const ARTIParamList& list);
        bool operator==(const Settings&) const = default;

        CouplerRoute route;
        RTS_UI32 blockSize;
        std::endian order;
    };

    AddressMatch MatchDescriptor(const void* descriptor) const override;
    RTS_I32 ReceiveBytes(MutableByteView buffer) override;
    RTS_I32 SendBytes(ByteView bytes) override;

    /// As much as arrives of a routing header and `size` bytes behind it. Valid until the next transfer.
    ByteView ReadRouted(size_t size);

    /// A block's data have no routing header of their own, so they are fetched along with the block's header.
    bool ReadAnnouncedData(ByteView blockHeader);
    RTS_I32 TakePending(MutableByteView buffer);

    const Model m_model;
    const Settings m_settings;
    std::vector<std::byte> m_frame;
    std::vector<std::byte> m_pending;
};

class ARTIAbbDrvTcpIpL2 : public TcpCouplerDriver
{
public:
    static constexpr std::string_view kName = "Tcp/Ip (Level 2 ABB)";

    explicit ARTIAbbDrvTcpIpL2(const ARTIParamList& list)
        : TcpCouplerDriver({.name = kName, .defaultLevels = 0, .knowsByteOrder = false}, list)
    {
    }
};

class ARTIAbbDrvTcpIpL2AC : public TcpCouplerDriver
{
public:
    static constexpr std::string_view kName = "Tcp/Ip (Level 2 ABB AC)";

    explicit ARTIAbbDrvTcpIpL2AC(const ARTIParamList& list)
        : TcpCouplerDriver({.name = kName, .defaultLevels = 1, .knowsByteOrder = true}, list)
    {
    }
};

} // namespace quorvin::arti
