/* Runtime nodes on the router network: their addresses, and what a network scan tells about them. */
#ifndef QUORVIN_NODE_H
#define QUORVIN_NODE_H

#include "quorvin/Types.h"

#define MAX_NODEADDR_LEN 15

/* The address of a node's parent, followed by the words that identify the node below that parent. */
typedef struct NodeAddress
{
    RTS_UI32 length;                  /* in words */
    RTS_UI16 words[MAX_NODEADDR_LEN]; /* each high byte first in memory, whatever the host's byte order */
} NodeAddress;

/* Values of NodeInfoRecord.result. */
enum
{
    NODE_INFO_FOUND = 0,
    NODE_INFO_ERROR = -1,
    NODE_INFO_END_OF_SCAN = -522
};

/*
 * Handed to a scan callback for each node that answers and once at the end of the scan, on a thread of the library.
 * The record and its texts belong to the library and are valid during the call only. Unless the result is
 * NODE_INFO_FOUND, all fields after `complete` are zero.
 */
typedef struct NodeInfoRecord
{
    RTS_I32 result;
    RTS_UI32 complete;         /* 1 in the final record */
    const char* nodeAddress;   /* such as "0001.7F3A" */
    const char* parentAddress; /* empty for a node without parent */
    const RTS_WCHAR* nodeName;
    const RTS_WCHAR* deviceName;
    const RTS_WCHAR* vendorName;
    RTS_UI32 targetType;
    RTS_UI32 targetId;
    RTS_UI32 targetVersion;
    RTS_UI16 channelCount;
} NodeInfoRecord;

#endif
