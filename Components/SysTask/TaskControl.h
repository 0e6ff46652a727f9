// The steps of a task's life that the SysTask functions and the class Task share.
#pragma once

#include "Components/SysTask/TaskList.h"

namespace systask
{

RTS_RESULT Resume(Record& task);
void End(Record& task);
RTS_RESULT Exit(Record& task, RTS_UI32 timeoutMs);

/// Gives up the handle unless the system refuses.
bool Terminate(Record& task);

} // namespace systask
