/* The object through which a connection tells its host what has happened. C++ only. */
#ifndef QUORVIN_CALLBACK_H
#define QUORVIN_CALLBACK_H

#include "quorvin/Types.h"

class CQuorvin;

/* What Notify is told, with the meaning of its data and the thread that it runs on. */
typedef RTS_UI32 QuorvinNotifyKind;
enum
{
    NOTIFY_STATE_CHANGED = 0, /* the new QuorvinState; on whichever thread changed it, the host's own included */
    NOTIFY_UPDATE_READY = 1,  /* the handle of a cyclic list that was read; on the list's update thread */
    NOTIFY_DATA_CHANGED = 2,  /* the handle of a cyclic list whose values changed; on its update thread or a writer's */
    NOTIFY_ASYNC_REPLY = 3,   /* the invoke id of an answered request; on the thread that sends these */
    NOTIFY_SCAN_NODE = 4      /* a NodeInfoRecord*, valid during the call; on a thread of the communication stack */
};

/*
 * As it stands, signals a runtime event. Derive from it and override Notify to learn more.
 *
 * A connection never owns a callback: keep it alive for as long as the connection may call it.
 *
 * Notify may run while its thread holds locks of the connection, and Disconnect waits for the connection's threads. So
 * Notify must not wait for another thread that may be using the connection, least of all one that is in Disconnect,
 * and it must not delete the connection. Nor may it throw: the DLL cannot catch another module's exception.
 */
class QUORVIN_API CQuorvinCallback
{
public:
    CQuorvinCallback();
    CQuorvinCallback(RTS_HANDLE event, bool ownsEvent);

    /* Copies share the event, and each that owns it deletes it. */
    CQuorvinCallback(const CQuorvinCallback& other);
    CQuorvinCallback& operator=(const CQuorvinCallback& other);

    /* Deletes the event if it is owned. */
    virtual ~CQuorvinCallback();

    /* Signals the event and returns 1; 0 when there is none. The connection ignores the result. */
    virtual RTS_I32 Notify(CQuorvin* pHandler, QuorvinNotifyKind ulKind, RTS_UINTPTR ulData);

    RTS_HANDLE hEvent; /* none: RTS_INVALID_HANDLE or null */
    RTS_I32 bOwnsEvent;
};

#endif
