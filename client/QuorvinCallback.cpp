#include "quorvin/Callback.h"

#include "Components/SysEvent/SysEvent.h"

CQuorvinCallback::CQuorvinCallback() : CQuorvinCallback(nullptr, false) {}

CQuorvinCallback::CQuorvinCallback(RTS_HANDLE event, bool ownsEvent) : hEvent(event), bOwnsEvent(ownsEvent ? 1 : 0) {}

CQuorvinCallback::CQuorvinCallback(const CQuorvinCallback& other) = default;
CQuorvinCallback& CQuorvinCallback::operator=(const CQuorvinCallback& other) = default;

CQuorvinCallback::~CQuorvinCallback()
{
    if (bOwnsEvent != 0 && IsValidHandle(hEvent))
        SysEventDelete(hEvent);
}

RTS_I32 CQuorvinCallback::Notify(CQuorvin* /*pHandler*/, QuorvinNotifyKind /*ulKind*/, RTS_UINTPTR /*ulData*/)
{
    if (!IsValidHandle(hEvent))
        return 0;
    SysEventSet(hEvent);
    return 1;
}
