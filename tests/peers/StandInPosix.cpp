#include <dlfcn.h>

#include "tests/peers/StandIn.h"

namespace quorvin::test::standin
{
void Unload(void* module, const std::string& /*path*/)
{
    dlclose(module);
}

void PostToWindow(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    using Post = int (*)(void*, uint32_t, uintptr_t, intptr_t);
    (*static_cast<Post*>(window))(window, message, wParam, lParam);
}
} // namespace quorvin::test::standin
