// A soft PLC without an access lock.
#include "tests/modules/DrevonExports.h"
