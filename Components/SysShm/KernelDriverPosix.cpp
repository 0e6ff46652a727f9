#include "Components/SysShm/KernelDriver.h"

// The driver exists for Windows only.
const kernel::Driver kernel::kSystemDriver{
    .startService = [] {},
    .open = [] { return RTS_INVALID_HANDLE; },
    .close = [](RTS_HANDLE) {},
    .control = [](RTS_HANDLE, Request, ByteView, MutableByteView) { return false; },
};
