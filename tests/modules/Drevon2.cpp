// A soft PLC with all functions.
#include "tests/modules/DrevonExports.h"

FORWARD0(SymGetIdentity)
FORWARD0(SymEnterAccess)
FORWARD0(SymLeaveAccess)
