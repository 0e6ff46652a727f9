// CmpGwClientCommDrvShm: the gateway client's transport through shared memory, for a gateway on the same machine.
// Loaded on demand; a connect takes no parameters.
#pragma once

#include "quorvin/Component.h"

namespace gateway::shm
{

inline constexpr RTS_WCHAR kDriverName[] = u"SharedMemory";

} // namespace gateway::shm

extern "C" QUORVIN_API RTS_RESULT CmpGwClientCommDrvShm__Entry(ComponentInitStruct* init);
