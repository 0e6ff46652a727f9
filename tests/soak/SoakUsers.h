// The threads of a host. Each fails the soak when it is given a wrong value as valid, or a lost write as done.
#pragma once

#include <functional>

#include "quorvin/Types.h"
#include "tests/soak/SoakPlcs.h"

namespace quorvin::test
{
/// One turn of a thread's work. True when it has got fresh values or has written one.
using Step = std::function<bool()>;

/// Watches the clocks through a cyclic list, which it defines anew when it is lost, and now and then for no reason.
Step WatchList(RTS_HANDLE client, SoakPlc& plc);

/// Reads the clocks, and writes the variable.
Step ReadAndWrite(RTS_HANDLE client, SoakPlc& plc, int variable);

/// Makes a client, connects, does the above, and deletes the client.
Step Visit(const std::string& plcName, SoakPlc& plc, int variable);

/// Declares the agent's connection, with both kinds of sector.
void DeclareAgent(const SoakPlc& symbols, const SoakPlc& memory);
Step UseAgentSymbols(SoakPlc& plc, int variable);
Step UseAgentMemory(SoakPlc& plc, int variable);
} // namespace quorvin::test
