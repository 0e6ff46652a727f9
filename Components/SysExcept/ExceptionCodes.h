#pragma once

#include "quorvin/Types.h"

enum ExceptionCode : RTS_UI32
{
    kExceptionNone = 0,
    kExceptionWatchdog = 16,
    kExceptionHardwareWatchdog = 17,
    kExceptionIoConfigError = 18,
    kExceptionProgramChecksum = 19,
    kExceptionFieldbusError = 20,
    kExceptionIoUpdateError = 21,
    kExceptionCycleTimeExceed = 22,
    kExceptionOnlineChangeProgramExceed = 23,
    kExceptionUnresolvedExternalReferences = 24,
    kExceptionDownloadRejected = 25,
    kExceptionBootprojectRejectedRetainError = 26,
    kExceptionLoadBootprojectFailed = 27,
    kExceptionOutOfMemory = 28,
    kExceptionRetainMemoryError = 29,
    kExceptionBootprojectCrash = 30,
    kExceptionBootprojectTargetMismatch = 33,
    kExceptionScheduleError = 34,
    kExceptionFileChecksumError = 35,
    kExceptionRetainIdentityMismatch = 36,
    kExceptionIecTaskConfigError = 37,
    kExceptionTargetMismatch = 38,
    kExceptionIllegalInstruction = 80,
    kExceptionAccessViolation = 81,
    kExceptionPrivilegedInstruction = 82,
    kExceptionInPageError = 83,
    kExceptionStackOverflow = 84,
    kExceptionInvalidDisposition = 85,
    kExceptionInvalidHandle = 86,
    kExceptionGuardPage = 87,
    kExceptionDoubleFault = 88,
    kExceptionInvalidOpCode = 89,
    kExceptionMisalignment = 256,
    kExceptionArrayBounds = 257,
    kExceptionDivisionByZero = 258,
    kExceptionOverflow = 259,
    kExceptionNonContinuable = 260,
    kExceptionProcessorLoadWatchdog = 261,
    kExceptionFpuError = 336,
    kExceptionFpuDenormalOperand = 337,
    kExceptionFpuDivisionByZero = 338,
    kExceptionFpuInexactResult = 339,
    kExceptionFpuInvalidOperation = 340,
    kExceptionFpuOverflow = 341,
    kExceptionFpuStackCheck = 342,
    kExceptionFpuUnderflow = 343,
    kExceptionOmittedCycleWatchdog = 0x1010,
    kExceptionVendor = 0x2000,
};

/// The runtime's code for a Windows exception code; one without a counterpart comes back unchanged.
RTS_UI32 SysExceptMapException(RTS_UI32 windowsCode);

/// An unknown code gives "UNKNOWN" and ERR_PARAMETER.
RTS_RESULT SysExceptConvertToString(RTS_UI32 code, char* buffer, RTS_SIZE size);
