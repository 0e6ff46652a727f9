#pragma once

#include "Components/CmpGwClient/Log.h"

namespace gateway::tcp
{

/// Logs the text unless the step has succeeded, which it then returns.
inline bool Succeeded(RTS_RESULT result, const char* failureText)
{
    if (result != ERR_OK)
        LogError<CMPID_CmpGwClientCommDrvTcp>(result, "%s", failureText);
    return result == ERR_OK;
}

} // namespace gateway::tcp
