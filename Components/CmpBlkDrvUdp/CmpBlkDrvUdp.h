// CmpBlkDrvUdp: carries router datagrams over UDP. Each IPv4 address of the host is one network interface, which
// listens on one of the ports 1740 to 1743. Loaded on demand.
#pragma once

#include "quorvin/Component.h"

extern "C" QUORVIN_API RTS_RESULT CmpBlkDrvUdp__Entry(ComponentInitStruct* init);
