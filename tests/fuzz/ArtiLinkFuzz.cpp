// Feeds the input to a link driver as all that its PLC says during one exchange. The first byte picks the link and the
// byte order, the second the maximum message size.
#include "arti/links/ARTIAbbDrvRS232AC.h"
#include "arti/links/TcpCouplerDrivers.h"

#include <cstdlib>

using namespace quorvin::arti;

namespace
{
ByteView g_input;

size_t Take(MutableByteView buffer)
{
    const size_t count = std::min(buffer.size(), g_input.size());
    std::copy_n(g_input.begin(), count, buffer.begin());
    g_input = g_input.subspan(count);
    return count;
}

template <typename Driver>
struct FedSocket : Driver
{
    using Driver::Driver;
    bool ReadSocket(MutableByteView buffer) override { return Take(buffer) == buffer.size(); }
    bool WriteSocket(ByteView) override { return true; }
    void Pause(RTS_UI32) override {}
};

template <typename Driver>
struct FedPort : Driver
{
    using Driver::Driver;
    RTS_I32 ReadPort(MutableByteView buffer) override { return static_cast<RTS_I32>(Take(buffer)); }
    RTS_I32 WritePort(ByteView bytes) override { return static_cast<RTS_I32>(bytes.size()); }
    void Pause(RTS_UI32) override {}
};

std::unique_ptr<ARTIDrvBase> MakeDriver(int link, bool motorola)
{
    const ARTIParamValue address{ARTI_PARAM_TEXT, {"1,2,3,4,5"}};
    const ARTIParamValue order{ARTI_PARAM_NUMBER, {.ulNumber = motorola}};
    const ARTIParam parameters[] = {
        {0, "Level1 Address", &address}, {0, "Level2 Address", &address}, {0, "Motorola byteorder", &order}};
    const ARTIParamList list{"", std::size(parameters), parameters};
    switch (link % 6)
    {
    case 0:
        return std::make_unique<FedSocket<ARTISysDrvTcpIpL4>>(ARTITcpIpDesc{});
    case 1:
        return std::make_unique<FedSocket<ARTISysDrvTcpIpL2>>(ARTITcpIpDesc{});
    case 2:
        return std::make_unique<FedSocket<ARTISysDrvTcpIpL2Route>>(ARTITcpIpRouteDesc{});
    case 3:
        return std::make_unique<FedSocket<ARTIAbbDrvTcpIpL2AC>>(list);
    case 4:
        return std::make_unique<FedPort<ARTISysDrvRs232>>(ARTIRs232Desc{});
    default:
        return std::make_unique<FedPort<ARTIAbbDrvRS232AC>>(list);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool motorola = (data[0] & 1) != 0;
    const std::unique_ptr<ARTIDrvBase> driver = MakeDriver(data[0] / 2, motorola);
    driver->SetBlockSize(0, data[1]);
    g_input = AsBytes(data + 2, size - 2);

    std::vector<std::byte> reply;
    const ARTIResult result = driver->Exchange(
        {.data = AsBytes("request"), .order = motorola ? std::endian::big : std::endian::little}, reply);
    const bool known = result == ARTI_OK || result == ARTI_ERR_COMMFATAL || result == ARTI_ERR_MEMORYFATAL;
    if (!known || reply.size() > size)
        std::abort();
    return 0;
}
