// CmpBlkDrvShm: carries router datagrams between the processes of one computer, through named shared memory. Each
// process owns a receive channel under a local address; broadcasts go through one common ring. Loaded on demand.
#pragma once

#include "quorvin/Component.h"

extern "C" QUORVIN_API RTS_RESULT CmpBlkDrvShm__Entry(ComponentInitStruct* init);
