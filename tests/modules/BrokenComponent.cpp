// A component in a module that makes the start of the runtime fail.
#include "quorvin/Component.h"

extern "C" QUORVIN_API RTS_RESULT ComponentEntry(ComponentInitStruct*)
{
    return ERR_FAILED;
}
