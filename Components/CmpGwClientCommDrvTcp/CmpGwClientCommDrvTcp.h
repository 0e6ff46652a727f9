// CmpGwClientCommDrvTcp: the gateway client's transport over TCP. Loaded on demand.
#pragma once

#include "quorvin/Component.h"

namespace gateway::tcp
{

inline constexpr RTS_WCHAR kDriverName[] = u"TCP/IP";

// A connect takes both parameters.
inline constexpr RTS_UI32 kParamAddress = 0; ///< "IP-Address", GW_PARAM_TEXT: a dotted address or a host name
inline constexpr RTS_UI32 kParamPort = 1;    ///< "Port", GW_PARAM_WORD

} // namespace gateway::tcp

extern "C" QUORVIN_API RTS_RESULT CmpGwClientCommDrvTcp__Entry(ComponentInitStruct* init);
