#include "Components/SysInt/SysInt.h"

#include "Components/CM/ComponentFrame.h"
#include "Components/SysShm/KernelDriver.h"
#include "support/Result.h"
#include "support/Sync.h"

namespace
{

/// The processor keeps the vectors below this one for its own exceptions.
constexpr RTS_UI32 kFirstInterruptVector = 32;

Mutex g_mutex;

/// Stays open from the first registration on, for as long as the driver may call back.
RTS_HANDLE g_device = RTS_INVALID_HANDLE;

RTS_RESULT SendCallback(kernel::Request request, RTS_HANDLE interrupt, InterruptCallback callback)
{
    if (interrupt == RTS_INVALID_HANDLE || callback == nullptr)
        return ERR_PARAMETER;

    const std::lock_guard lock(g_mutex);
    if (g_device == RTS_INVALID_HANDLE && request == kernel::Request::RegisterInterrupt)
    {
        kernel::g_driver->startService();
        g_device = kernel::g_driver->open();
    }
    const RTS_UI32 vector = kernel::ToWord(interrupt) + kFirstInterruptVector;
    std::byte answer[1]{};
    if (g_device == RTS_INVALID_HANDLE || !kernel::Send(g_device, request, {kernel::ToWord(callback), vector}, answer))
        return ERR_FAILED;
    return std::to_integer<RTS_RESULT>(answer[0]);
}

} // namespace

RTS_HANDLE SysIntOpen(RTS_UI32 interrupt, void*, RTS_RESULT* result)
{
    return WithResult(reinterpret_cast<RTS_HANDLE>(RTS_UINTPTR{interrupt}), result);
}

RTS_HANDLE SysIntOpenByName(const char*, RTS_RESULT* result)
{
    return NoHandle(result, ERR_NOT_IMPLEMENTED);
}

RTS_RESULT SysIntRegister(RTS_HANDLE interrupt, RTS_I32, InterruptCallback callback, RTS_UINTPTR)
{
    return SendCallback(kernel::Request::RegisterInterrupt, interrupt, callback);
}

RTS_RESULT SysIntUnregister(RTS_HANDLE interrupt, InterruptCallback callback)
{
    return SendCallback(kernel::Request::UnregisterInterrupt, interrupt, callback);
}

namespace
{

struct IecHandlerObject
{
    void* unused;
    InterruptCallback callback;
};

RTS_RESULT RegisterFromIec(RTS_HANDLE interrupt, InterruptCallback callback, RTS_UINTPTR parameter)
{
    return SysIntRegister(interrupt, true, callback, parameter);
}

RTS_RESULT RegisterInstance(RTS_HANDLE interrupt, RTS_UI32, ClassId classId, const IecHandlerObject* object,
                            RTS_UINTPTR parameter)
{
    if (classId != CMPID_SysInt)
        return ERR_FAILED;
    return object != nullptr ? RegisterFromIec(interrupt, object->callback, parameter) : ERR_PARAMETER;
}

RTS_RESULT UnregisterInstance(RTS_HANDLE interrupt, const IecHandlerObject* object)
{
    return object != nullptr ? SysIntUnregister(interrupt, object->callback) : ERR_PARAMETER;
}

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&SysIntOpen>("sysintopen", kVersion3550),
    IecRow<&SysIntOpenByName>("sysintopenbyname", kVersion3550),
    IecRow<&RegisterFromIec>("sysintregister", kVersion3550),
    IecRow<&SysIntUnregister>("sysintunregister", kVersion3550),
    IecRow<&RegisterInstance>("sysintregisterinstance", kVersion3550),
    IecRow<&UnregisterInstance>("sysintunregisterinstance", kVersion3550),
    IecRow<&NotImplementedStub<RTS_HANDLE>>("sysintclose", kVersion3550),
    IecRow<&NotImplementedStub<RTS_HANDLE>>("sysintenable", kVersion3550),
    IecRow<&NotImplementedStub<RTS_HANDLE>>("sysintdisable", kVersion3550),
    IecRow<&NotImplementedStub<RTS_HANDLE>>("sysintenableall", kVersion3550),
    IecRow<&NotImplementedStub<RTS_HANDLE>>("sysintdisableall", kVersion3550),
    IecRow<&NotImplementedStub<>>("sysintlevel", kVersion3550),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SysIntOpen),
    C_ROW(SysIntOpenByName),
    C_ROW(SysIntRegister),
    C_ROW(SysIntUnregister),
    StubRow(NotImplementedStub, "SysIntClose"),
    StubRow(NotImplementedStub, "SysIntEnable"),
    StubRow(NotImplementedStub, "SysIntDisable"),
    StubRow(NotImplementedStub, "SysIntEnableAll"),
    StubRow(NotImplementedStub, "SysIntDisableAll"),
    StubRow(NotImplementedStub, "SysIntLevel"),
    {},
};

constinit ComponentFrame g_frame(CMPID_SysInt, kIecFunctions, kFunctions);

RTS_RESULT SysIntExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT SysInt__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = SysIntExportFunctions});
}
