// SysInt: callbacks on hardware interrupts, through the kernel driver. A handle is the interrupt's number.
#pragma once

#include "quorvin/Component.h"

using InterruptCallback = void (*)(RTS_UINTPTR parameter);

extern "C" QUORVIN_API RTS_RESULT SysInt__Entry(ComponentInitStruct* init);

RTS_HANDLE SysIntOpen(RTS_UI32 interrupt, void* unused, RTS_RESULT* result);

/// Not available: always ERR_NOT_IMPLEMENTED.
RTS_HANDLE SysIntOpenByName(const char* name, RTS_RESULT* result);

/// Both give the driver's answer, or ERR_FAILED when there is none. The driver is told only the callback.
RTS_RESULT SysIntRegister(RTS_HANDLE interrupt, RTS_I32 fromIec, InterruptCallback callback, RTS_UINTPTR parameter);
RTS_RESULT SysIntUnregister(RTS_HANDLE interrupt, InterruptCallback callback);
