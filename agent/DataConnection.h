#pragma once

#include <memory>
#include <vector>

#include "agent/ModbusLink.h"
#include "agent/SymbolLink.h"

namespace quorvin::agent
{

/// One PLC. Its two sides share nothing but the settings; each has its own thread and its own lock, so that a host
/// which reads one PLC never waits for another.
struct DataConnection
{
    explicit DataConnection(ConnectionSettings declared) : settings(std::move(declared)) {}

    const ConnectionSettings settings;
    SymbolLink symbols{settings};
    ModbusLink memory{settings};
};

using DataConnections = std::vector<std::shared_ptr<DataConnection>>;

} // namespace quorvin::agent
