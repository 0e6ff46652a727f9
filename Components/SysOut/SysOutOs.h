#pragma once

namespace sysout
{

void Emit(const char* text);

} // namespace sysout
