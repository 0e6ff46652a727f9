// CmpNameServiceClient: finds nodes by name, by address, behind a block driver's address, or all that answer.
//
// A request cannot be taken back. Its callback may come until one with `complete` set has come or the runtime stops,
// even when sending the request failed, so `user` has to stay meaningful that long.
#pragma once

#include "Components/CmpRouter/CmpRouter.h"

/// Flag of NSResolveBlkDrvAddress2: with kInterfaceOrdinary, this node itself is meant.
inline constexpr RTS_UI32 kResolveLocalNode = 0x02;

/// What a node tells about itself. The parent's address and the three terminated names follow the record in memory.
struct NSNodeRecord
{
    RTS_UI16 channelCount;
    RTS_UI8 reserved;
    RTS_UI8 ownAddressWords; ///< the words at the end of the node's address that are not its parent's
    RTS_UI16 parentAddressLength;
    RTS_UI16 nodeNameLength;
    RTS_UI16 deviceNameLength;
    RTS_UI16 vendorNameLength;
    RTS_UI32 targetType;
    RTS_UI32 targetId;
    RTS_UI32 targetVersion;

    const RTS_UI16* ParentAddress() const { return reinterpret_cast<const RTS_UI16*>(this + 1); }
    const RTS_WCHAR* NodeName() const { return reinterpret_cast<const RTS_WCHAR*>(this + 1) + parentAddressLength; }
    const RTS_WCHAR* DeviceName() const { return NodeName() + nodeNameLength + 1; }
    const RTS_WCHAR* VendorName() const { return DeviceName() + deviceNameLength + 1; }
};
static_assert(sizeof(NSNodeRecord) == 24);

/// ERR_OK: a node answered; this runs on a driver's task under the router's lock, so it must not wait for the network.
/// ERR_TIMEOUT: the request has ended without (further) answer; this runs in the communication cycle, with a null
/// record. The record is valid during the call only. A callback may start a new request.
using NSNodeInfoCallback = void (*)(RTS_I32 status, NodeAddress address, const NSNodeRecord* record, RTS_UI32 version,
                                    void* user, RTS_UI32 complete);

extern "C" QUORVIN_API RTS_RESULT CmpNameServiceClient__Entry(ComponentInitStruct* init);

// Each gives ERR_TOO_MANY while eight requests are pending.

/// These collect answers until the time-out.
RTS_RESULT NSResolveName(const RTS_WCHAR* name, void* user, NSNodeInfoCallback callback);
RTS_RESULT NSResolveAll(void* user, NSNodeInfoCallback callback);
RTS_RESULT NSResolveAll2(void* user, NSNodeInfoCallback callback);

/// These end with the first answer.
RTS_RESULT NSResolveAddress(NodeAddress address, void* user, NSNodeInfoCallback callback);
RTS_RESULT NSResolveAddress2(NodeAddress address, void* user, NSNodeInfoCallback callback);

/// A block address of length 0 is as long as `addressBits` need.
RTS_RESULT NSResolveBlkDrvAddress2(RTS_UI8 interfaceType, RTS_UI32 flags, RTS_UI8 addressBits,
                                   const BlockAddress* blockAddress, void* user, NSNodeInfoCallback callback);
