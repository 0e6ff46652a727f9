#include "Components/CmpBlkDrvUdp/Link.h"

bool blkdrv::udp::BoundSocketHearsBroadcasts()
{
    return true;
}
