#include <filesystem>
#include <windows.h>

#include "tests/peers/StandIn.h"

namespace quorvin::test::standin
{
void* Load(const std::string& path)
{
    return LoadLibraryA(path.c_str());
}

void* Find(void* module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void Unload(void* module, const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    while (GetModuleHandleA(name.c_str()) != nullptr && FreeLibrary(static_cast<HMODULE>(module)))
    {
    }
}

void PostToWindow(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    PostMessageA(static_cast<HWND>(window), message, wParam, lParam);
}
} // namespace quorvin::test::standin
