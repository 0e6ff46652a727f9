// The router's section of the settings file.
#pragma once

#include <optional>
#include <string>

#include "quorvin/Types.h"

namespace router
{

/// Which broadcasts are handed to the node's other router instances too.
enum class ParallelRouting
{
    Never,
    Always,
    OwnBroadcasts,
};

size_t ReadMaxRouters();
bool ReadLoopDetection();
ParallelRouting ReadParallelRouting();

std::string ReadInstanceName(size_t instance);
size_t ReadSubnetCount(size_t instance);

/// Nothing when no interface is named.
std::optional<std::string> ReadMainNetName(size_t instance);
std::string ReadSubnetName(size_t instance, size_t subnet);

RTS_UI32 ReadMainNetIntervalMs(size_t instance);
RTS_UI32 ReadSubnetIntervalMs(size_t instance, size_t subnet);

} // namespace router
