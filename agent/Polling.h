// The bodies of the two polling threads. Each closes its side of all connections before it returns.
#pragma once

#include "agent/DataConnection.h"
#include "agent/Worker.h"

namespace quorvin::agent
{

void PollMemory(const DataConnections& connections, Worker& thread);
void PollSymbols(const DataConnections& connections, Worker& thread);

} // namespace quorvin::agent
