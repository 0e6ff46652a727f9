// CmpRouter: the datagram layer between the block drivers and the protocols above them.
//
// One re-entrant lock guards the router. It is held while a driver's send function runs, so a driver never calls the
// router while it holds a lock that its send function takes.
#pragma once

#include "quorvin/Component.h"
#include "quorvin/Node.h"
#include "support/Bytes.h"

inline constexpr RTS_RESULT ERR_MSGSIZE = 258;
inline constexpr RTS_RESULT ERR_NO_ROUTE = 259;
inline constexpr RTS_RESULT ERR_NO_PROTOCOL_HANDLER = 289;

/// Including the header.
inline constexpr RTS_UI32 kMaxDatagramSize = 512;
inline constexpr RTS_UI32 kMaxBlockAddressSize = 8;
inline constexpr size_t kInterfaceNameSize = 20;
inline constexpr RTS_UI8 kRouterPriorityNormal = 1;

/// One router instance of this node.
using RouterHandle = RTS_HANDLE;

using NetworkInterfaceHandle = RTS_UI32;
inline constexpr NetworkInterfaceHandle kNoNetworkInterface = 0xFFFFFFFF;

enum RouterProtocolId : RTS_UI8
{
    kProtocolAddressRequest = 1,
    kProtocolAddressNotification = 2,
    kProtocolNameRequest = 3,
    kProtocolNameReply = 4,
    kProtocolChannel = 0x40,
};
inline constexpr RTS_UI32 kProtocolCount = 66;

enum RouterAddressType : RTS_UI32
{
    kAddressAbsolute = 0,
    kAddressRelative = 1,
};

/// Refers to the words of a node address without owning them. A length of 0 means broadcast.
struct RouterPeerAddress
{
    RouterAddressType type;
    RTS_I32 reference; ///< of a relative address: minus the words to climb towards the root before `words` apply
    RTS_UI32 length;
    const RTS_UI16* words;
};

inline RouterPeerAddress AbsoluteAddress(const NodeAddress& address)
{
    return {kAddressAbsolute, 0, address.length, address.words};
}

/// The words as they stand on the wire. Read them this way: within a datagram they need not be aligned.
inline ByteView AddressBytes(const RouterPeerAddress& address)
{
    return AsBytes(address.words, address.length * sizeof(RTS_UI16));
}

/// The address of a node on one network, high byte first. A length of 0 means broadcast on that network.
struct BlockAddress
{
    RTS_UI32 length;
    RTS_UI8 bytes[kMaxBlockAddressSize];
};

enum NetworkInterfaceType : RTS_UI16
{
    kInterfaceOrdinary = 0,
    kInterfacePointToPoint = 1, ///< never a subnet
    kInterfaceSerial = 2,
    kInterfaceSerialAlternative = 3, ///< routed like kInterfaceSerial
};

/// Sends one datagram, which is valid during the call only. ERR_NO_BUFFER: busy, the router may try again later.
using BlockSendFunction = RTS_RESULT (*)(RTS_UI32 hDriver, BlockAddress receiver, const void* data, RTS_UI32 length);

struct NetworkInterfaceInfo
{
    BlockSendFunction pfSend;
    RTS_UI32 hDriver;
    RTS_UI32 maxBlockSize;
    RTS_UI32 addressBits; ///< the significant bits of a block address on this network
    RTS_UI32 driverWord;
    BlockAddress ownAddress;
    char name[kInterfaceNameSize];
    NetworkInterfaceType type; ///< read by RouterRegisterNetworkInterface2 only
    RTS_UI32 driverWord2;      ///< likewise
};

/// Runs on the thread that received or sent the datagram, under the router's lock unless the protocol is
/// kProtocolChannel. Addresses and payload are valid during the call only.
using RouterProtocolHandler = RTS_RESULT (*)(RouterHandle router, RTS_UI8 protocolId, RouterPeerAddress sender,
                                             RouterPeerAddress receiver, const void* payload, RTS_UI32 length,
                                             RTS_UI8 messageId, RTS_UI16 extraValue);

extern "C" QUORVIN_API RTS_RESULT CmpRouter__Entry(ComponentInitStruct* init);

/// An interface whose own address is the broadcast address gives ERR_PARAMETER, yet is registered and has a handle.
RTS_RESULT RouterRegisterNetworkInterface(const NetworkInterfaceInfo* info, NetworkInterfaceHandle* handle);
RTS_RESULT RouterRegisterNetworkInterface2(const NetworkInterfaceInfo* info, NetworkInterfaceHandle* handle);
RTS_RESULT RouterRegisterOnDemandNWInterface(const NetworkInterfaceInfo* info, const void* ignored,
                                             NetworkInterfaceHandle* handle);

/// Once it returns, the interface's send function is no longer called.
RTS_RESULT RouterUnregisterNetworkInterface(NetworkInterfaceHandle handle);

/// Routes a datagram that a driver received. The router neither changes nor keeps `data`.
RTS_RESULT RouterHandleData(NetworkInterfaceHandle handle, BlockAddress sender, const void* data, RTS_UI32 length);

/// Parses a datagram's header; the addresses point into the datagram. `headerLength` may be null.
RTS_RESULT RouterGetBlkAddresses(const void* data, RTS_UI32 length, RouterPeerAddress* receiver,
                                 RouterPeerAddress* sender, RTS_UI32* headerLength);

RTS_RESULT RouterRegisterProtocolHandler(RTS_UI32 protocolId, RouterProtocolHandler handler);

/// Only kProtocolNameRequest may be broadcast. With `queueIfBusy` a datagram waits for a busy driver.
RTS_RESULT RouterSend2(RouterHandle router, RouterPeerAddress receiver, RTS_UI8 protocolId, RTS_UI8 messageId,
                       RTS_UI8 priority, const void* data, RTS_UI32 length, RTS_UI32 queueIfBusy);
RTS_RESULT RouterSend(RouterHandle router, RouterPeerAddress receiver, RTS_UI8 protocolId, RTS_UI8 messageId,
                      RTS_UI8 priority, const void* data, RTS_UI32 length);

/// 1 when equal, else 0.
RTS_I32 RouterCompareAddresses(const RouterPeerAddress* first, const RouterPeerAddress* second);

/// A null name gives the first instance.
RTS_RESULT RouterGetInstanceByName(const char* name, RouterHandle* router);
RTS_RESULT RouterGetName(RouterHandle router, char* name, RTS_I32 size);

/// For these two, null and RTS_INVALID_HANDLE mean the first instance. An unknown parent has the length 0.
RTS_RESULT RouterGetHostAddress(RouterHandle router, NodeAddress* address);
RTS_RESULT RouterGetParentAddress(RouterHandle router, NodeAddress* address);

/// The largest payload of a datagram to `receiver`, or of one whose two addresses have `totalLength` words together.
RTS_RESULT RouterGetMaxMessageSize(RouterHandle router, RouterPeerAddress receiver, RTS_UI16* size);
RTS_RESULT RouterGetMaxMessageSizeByAddressLength(RouterHandle ignored, RTS_UI32 totalLength, RTS_UI16* size);

/// The words of the own address and of `receiver` together.
RTS_RESULT RouterGetMaxAddressSize(RouterHandle router, RouterPeerAddress receiver, RTS_UI8* totalLength);

/// The node address under which this node reaches a block address on its interface of the given type.
/// kInterfaceOrdinary gives this node's own address.
RTS_RESULT RouterCalculateNodeAddr(RTS_UI16 interfaceType, RTS_UI8 addressBits, const BlockAddress* blockAddress,
                                   NodeAddress* address);
