// The exports that every version of the soft PLC's library has.
#pragma once

#include "tests/modules/Forward.h"

FORWARD2(SymGetAllSymbols)
FORWARD2(SymDefineVarList)
FORWARD1(SymDeleteVarList)
FORWARD1(SymGetValueList)
FORWARD1(SymReadVarList)
FORWARD1(SymWriteVarList)
FORWARD0(CtrlControllerStatus)
FORWARD0(CtrlGetIdentity)
