#include "arti/links/DriverFactory.h"

#include "arti/links/ARTIAbbDrvRS232AC.h"
#include "arti/links/TcpCouplerDrivers.h"
#include "support/Scope.h"

static_assert(sizeof(ARTIStatusRecord) == 8 && sizeof(ARTIRs232Desc) == 16);
static_assert(sizeof(void*) != 4 || (sizeof(ARTITcpIpDesc) == 8 && sizeof(ARTITcpIpRouteDesc) == 16));
static_assert(sizeof(void*) != 4 ||
              (sizeof(ARTIParamList) == 12 && sizeof(ARTIParam) == 12 && sizeof(ARTIParamValue) == 12));

namespace quorvin::arti
{
namespace
{

using DriverPtr = std::shared_ptr<ARTIDrvBase>;

// The thread calls virtual functions, so it has to end before the first destructor runs.
template <typename Driver, typename Descriptor>
DriverPtr Make(const void* descriptor)
{
    return {new Driver(*static_cast<const Descriptor*>(descriptor)), [](Driver* driver) {
                driver->Close();
                delete driver;
            }};
}

DriverPtr MakeByName(const ARTIParamList* list)
{
    const std::string_view name = TextOrEmpty(list->pszDriverName);
    if (name == ARTIAbbDrvTcpIpL2::kName)
        return Make<ARTIAbbDrvTcpIpL2, ARTIParamList>(list);
    if (name == ARTIAbbDrvTcpIpL2AC::kName)
        return Make<ARTIAbbDrvTcpIpL2AC, ARTIParamList>(list);
    if (name == ARTIAbbDrvRS232AC::kName)
        return Make<ARTIAbbDrvRS232AC, ARTIParamList>(list);
    return nullptr;
}

DriverPtr MakeByType(ARTIDriverType type, const void* descriptor)
{
    switch (type)
    {
    case ARTI_DRIVER_TCPIP_L2_ROUTE:
        return Make<ARTISysDrvTcpIpL2Route, ARTITcpIpRouteDesc>(descriptor);
    case ARTI_DRIVER_TCPIP_L4:
        return Make<ARTISysDrvTcpIpL4, ARTITcpIpDesc>(descriptor);
    case ARTI_DRIVER_TCPIP_L2:
        return Make<ARTISysDrvTcpIpL2, ARTITcpIpDesc>(descriptor);
    case ARTI_DRIVER_RS232:
        return Make<ARTISysDrvRs232, ARTIRs232Desc>(descriptor);
    case ARTI_DRIVER_BY_NAME:
        return MakeByName(static_cast<const ARTIParamList*>(descriptor));
    default:
        return nullptr;
    }
}

} // namespace

DriverPtr CreateARTIDriver(ARTIDriverType type, const void* descriptor, RTS_HANDLE logger)
{
    if (descriptor == nullptr)
        return nullptr;
    DriverPtr driver = NoThrow(nullptr, [&] { return MakeByType(type, descriptor); });
    if (driver)
        driver->SetLogger(logger);
    return driver;
}

} // namespace quorvin::arti
