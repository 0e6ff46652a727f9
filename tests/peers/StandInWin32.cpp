#include <filesystem>
#include <windows.h>

#include "tests/peers/StandIn.h"

namespace quorvin::test::standin
{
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
