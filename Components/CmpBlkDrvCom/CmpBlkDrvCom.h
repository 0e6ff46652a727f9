// CmpBlkDrvCom: carries router datagrams over up to three serial ports, each a link to one other node. The two ends
// can agree on their addresses, and on taking turns on a half-duplex line. Loaded on demand.
#pragma once

#include "quorvin/Component.h"

extern "C" QUORVIN_API RTS_RESULT CmpBlkDrvCom__Entry(ComponentInitStruct* init);
