// The only place that knows all device classes.
#include "client/DeviceFactory.h"

#include "arti/devices/PLCComARTI.h"
#include "arti/devices/PLCComDirect.h"
#include "arti/devices/PLCComSim.h"
#include "arti/gateway/PLCComGateway.h"
#include "client/PLCComSim3.h"
#include "services/PLCComARTI3.h"
#include "services/PLCComGateway3.h"

namespace quorvin
{

std::unique_ptr<CPLCComBase> CreateDevice(const PlcConfig& config, const PlcDeviceDesc* desc, RTS_HANDLE logger)
{
    switch (config.it)
    {
    case IT_ARTI:
        return std::make_unique<CPLCComARTI>(&config, desc, logger);
    case IT_SIMULATION:
        return std::make_unique<CPLCComSim>(&config, desc, logger);
    case IT_GATEWAY:
        return std::make_unique<CPLCComGateway>(&config, desc, logger);
    case IT_DIRECT:
        return std::make_unique<CPLCComDirect>(&config, desc, logger);
    case IT_SIMULATION3:
        return std::make_unique<CPLCComSim3>(&config, desc, logger);
    case IT_ARTI3:
        return std::make_unique<CPLCComARTI3>(&config, desc, logger);
    case IT_GATEWAY3:
        return std::make_unique<CPLCComGateway3>(&config, desc, logger);
    default:
        return nullptr;
    }
}

} // namespace quorvin
