// The objects of kEventCallbackClassId, and the calls into IEC programs.
#pragma once

#include "Components/CmpEventMgr/CmpEventMgr.h"

namespace eventmgr
{

/// An object whose owner has yet to set its handle and its interface's method; null when memory runs out.
ClassObject* CreateCallbackObject();

/// The interface of a new object that passes its calls on to the IEC object; null when memory runs out.
EventCallbackInterface* WrapIecObject(IecCallbackObject* iecObject);

/// Does nothing for an interface that belongs to none of these objects.
void FreeCallbackObject(const EventCallbackInterface* callbackInterface);
void FreeAllCallbackObjects();

void CallIecFunction(EventCallbackFunction function, EventParam* param);

} // namespace eventmgr
