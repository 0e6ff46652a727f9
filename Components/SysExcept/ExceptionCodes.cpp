#include "Components/SysExcept/ExceptionCodes.h"

#include <optional>

#include "Components/CM/CMUtils.h"

namespace
{

struct KnownException
{
    ExceptionCode code;
    const char* name;
    std::optional<RTS_UI32> windowsCode;
};

constexpr KnownException kKnownExceptions[] = {
    {kExceptionNone, "NoException"},
    {kExceptionWatchdog, "Watchdog"},
    {kExceptionHardwareWatchdog, "HardwareWatchdog"},
    {kExceptionIoConfigError, "IoConfigError"},
    {kExceptionProgramChecksum, "ProgramChecksum"},
    {kExceptionFieldbusError, "FieldbusError"},
    {kExceptionIoUpdateError, "IoUpdateError"},
    {kExceptionCycleTimeExceed, "CycleTimeExceed"},
    {kExceptionOnlineChangeProgramExceed, "OnlineChangeProgramExceed"},
    {kExceptionUnresolvedExternalReferences, "UnresolvedExternalReferences"},
    {kExceptionDownloadRejected, "DownloadRejected"},
    {kExceptionBootprojectRejectedRetainError, "BootprojectRejectedRetainError"},
    {kExceptionLoadBootprojectFailed, "LoadBootprojectFailed"},
    {kExceptionOutOfMemory, "OutOfMemory"},
    {kExceptionRetainMemoryError, "RetainMemoryError"},
    {kExceptionBootprojectCrash, "BootprojectCrash"},
    {kExceptionBootprojectTargetMismatch, "BootprojectTargetMismatch"},
    {kExceptionScheduleError, "ScheduleError"},
    {kExceptionFileChecksumError, "FileChecksumError"},
    {kExceptionRetainIdentityMismatch, "RetainIdentityMismatch"},
    {kExceptionIecTaskConfigError, "IecTaskConfigError"},
    {kExceptionTargetMismatch, "TargetMismatch"},
    {kExceptionIllegalInstruction, "IllegalInstruction"},
    {kExceptionAccessViolation, "AccessViolation", 0xC0000005},
    {kExceptionPrivilegedInstruction, "PriviledgedInstruction", 0xC0000096},
    {kExceptionInPageError, "InPageError"},
    {kExceptionStackOverflow, "StackOverflow"},
    {kExceptionInvalidDisposition, "InvalidDisposition"},
    {kExceptionInvalidHandle, "InvalidHandle"},
    {kExceptionGuardPage, "GuardPage"},
    {kExceptionDoubleFault, "DoubleFault"},
    {kExceptionInvalidOpCode, "InvalidOpCode"},
    {kExceptionMisalignment, "Misalignment", 0x80000002},
    {kExceptionArrayBounds, "ArrayBounds", 0xC000008C},
    {kExceptionDivisionByZero, "DivisionByZero", 0xC0000094},
    {kExceptionOverflow, "Overflow", 0xC0000095},
    {kExceptionNonContinuable, "NonContinuable", 0xC0000025},
    {kExceptionProcessorLoadWatchdog, "ProcessorLoadWatchdog"},
    {kExceptionFpuError, "FPU Error"},
    {kExceptionFpuDenormalOperand, "FPU DenormalOperand", 0xC000008D},
    {kExceptionFpuDivisionByZero, "FPU DivisionByZero", 0xC000008E},
    {kExceptionFpuInexactResult, "FPU InexactResult", 0xC000008F},
    {kExceptionFpuInvalidOperation, "FPU InvalidOperation", 0xC0000090},
    {kExceptionFpuOverflow, "FPU Overflow", 0xC0000091},
    {kExceptionFpuStackCheck, "FPU StackCheck", 0xC0000092},
    {kExceptionFpuUnderflow, "FPU Underflow", 0xC0000093},
    {kExceptionOmittedCycleWatchdog, "OmittedCycle watchdog"},
    {kExceptionVendor, "VendorException"},
};

} // namespace

RTS_UI32 SysExceptMapException(RTS_UI32 windowsCode)
{
    for (const KnownException& known : kKnownExceptions)
    {
        if (known.windowsCode == windowsCode)
            return known.code;
    }
    return windowsCode;
}

RTS_RESULT SysExceptConvertToString(RTS_UI32 code, char* buffer, RTS_SIZE size)
{
    for (const KnownException& known : kKnownExceptions)
    {
        if (known.code == code)
            return CMUtlSafeStrCpy(buffer, size, known.name) == ERR_PARAMETER ? ERR_PARAMETER : ERR_OK;
    }
    CMUtlSafeStrCpy(buffer, size, "UNKNOWN");
    return ERR_PARAMETER;
}
