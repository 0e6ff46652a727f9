#include "Components/CM/ComponentFrame.h"
#include "Components/SysCpuHandling/SysCpuHandling.h"
#include "Components/SysCpuHandling/SysCpuOs.h"

static_assert(!syscpu::kIsX86);

RTS_RESULT SysCpuFlushInstructionCache(void* address, RTS_SIZE size)
{
    __builtin___clear_cache(static_cast<char*>(address), static_cast<char*>(address) + size);
    return ERR_OK;
}

RTS_RESULT syscpu::CallWithStackBlock(ApiFunction, void*, RTS_SIZE)
{
    return ERR_NOT_IMPLEMENTED;
}

ApiFunction syscpu::BreakpointHandler()
{
    return StubRow(NotImplementedStub, "").function;
}
