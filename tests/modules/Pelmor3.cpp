// A gateway library that takes an open mode.
#define PELMOR_VERSION 3
#include "tests/modules/PelmorExports.h"
