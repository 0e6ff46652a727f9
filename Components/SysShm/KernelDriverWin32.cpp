#include "Components/SysShm/KernelDriver.h"

#include <memory>

#include <windows.h>

namespace
{

using ServiceHandle = std::unique_ptr<SC_HANDLE__, decltype(&CloseServiceHandle)>;

void WaitWhileStarting(SC_HANDLE service)
{
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service, &status))
        return;
    while (status.dwCurrentState == SERVICE_START_PENDING)
    {
        const DWORD checkPoint = status.dwCheckPoint;
        Sleep(status.dwWaitHint);
        if (!QueryServiceStatus(service, &status) || status.dwCheckPoint <= checkPoint)
            return;
    }
}

void StartDriverService()
{
    const ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS), CloseServiceHandle);
    if (!manager)
        return;
    const ServiceHandle service(OpenServiceA(manager.get(), "sysdrvqz", SERVICE_ALL_ACCESS), CloseServiceHandle);
    if (service && StartServiceA(service.get(), 0, nullptr))
        WaitWhileStarting(service.get());
}

RTS_HANDLE OpenDevice()
{
    return CreateFileA(R"(\\.\SYSDRVQZ)", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void CloseDevice(RTS_HANDLE device)
{
    CloseHandle(device);
}

bool Control(RTS_HANDLE device, kernel::Request request, ByteView input, MutableByteView output)
{
    DWORD answered = 0;
    return DeviceIoControl(device, static_cast<DWORD>(request), const_cast<std::byte*>(input.data()), input.size(),
                           output.data(), output.size(), &answered, nullptr) &&
           answered >= output.size();
}

} // namespace

const kernel::Driver kernel::kSystemDriver{StartDriverService, OpenDevice, CloseDevice, Control};
