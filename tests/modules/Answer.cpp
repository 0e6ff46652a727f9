// A module with one function.
#include "quorvin/Export.h"

extern "C" QUORVIN_API int Answer()
{
    return 42;
}
