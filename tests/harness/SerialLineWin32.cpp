#include "tests/harness/SerialLine.h"

#include <windows.h>

namespace quorvin::test
{
intptr_t SerialLine::Open(int port)
{
    const std::string name = R"(\\.\COM)" + std::to_string(port);
    HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    COMMTIMEOUTS returnAtOnce{.ReadIntervalTimeout = MAXDWORD};
    SetCommTimeouts(handle, &returnAtOnce);
    return reinterpret_cast<intptr_t>(handle);
}

void SerialLine::Close(intptr_t handle)
{
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

size_t SerialLine::ReadAvailable(intptr_t handle, std::span<uint8_t> buffer)
{
    DWORD count = 0;
    return ::ReadFile(reinterpret_cast<HANDLE>(handle), buffer.data(), buffer.size(), &count, nullptr) ? count : 0;
}

size_t SerialLine::WriteSome(intptr_t handle, std::span<const uint8_t> bytes)
{
    DWORD count = 0;
    return ::WriteFile(reinterpret_cast<HANDLE>(handle), bytes.data(), bytes.size(), &count, nullptr) ? count : 0;
}
} // namespace quorvin::test
