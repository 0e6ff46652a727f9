#include <cstdio>
#include <cstdlib>

#include "Components/SysOut/SysOutOs.h"

void sysout::Emit(const char* text)
{
    if (std::getenv("QUORVIN_DEBUG_OUTPUT") != nullptr)
        std::fputs(text, stderr);
}
