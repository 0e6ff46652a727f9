#include <windows.h>

#include "Components/SysOut/SysOutOs.h"

void sysout::Emit(const char* text)
{
    OutputDebugStringA(text);
}
