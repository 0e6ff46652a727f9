// CmpQuorvin: the PLC client's own component. It knows whether the runtime runs, passes its start and stop on to the
// layers that are no components, and keeps the functions of an optional TLS component.
#pragma once

#include "quorvin/Component.h"

extern "C" QUORVIN_API RTS_RESULT CmpQuorvin__Entry(ComponentInitStruct* init);

/// The function gets CH_INIT_EVENTS at every start of the runtime and CH_EXIT_EVENTS at every stop, for the life of the
/// process. May be called from a static initialiser. ERR_FAILED for a third function.
RTS_RESULT CmpQuorvinRegisterHookCallback(HookFunction callback);

/// ERR_OK from the first communication cycle on; otherwise ERR_NOT_INITIALIZED, or the result of a start that failed.
RTS_RESULT CmpQuorvinGetRuntimeState();
void CmpQuorvinSetRuntimeState(RTS_RESULT state);

/// Each is null unless a component offers it.
struct TlsFunctions
{
    ApiFunction TlsCleanUpSecureChannel;
    ApiFunction TlsInitSecureChannel;
    ApiFunction TlsCheckIfChannelIsSecure;
    ApiFunction TlsGetSecureChannelSize;
    ApiFunction TlsHandleData;
};

/// Looks the TLS functions up anew; always ERR_OK.
RTS_RESULT CmpQuorvinImportFunctions();
TlsFunctions CmpQuorvinGetTlsFunctions();
