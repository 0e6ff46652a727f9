// A gateway library with all functions.
#define PELMOR_VERSION 4
#include "tests/modules/PelmorExports.h"
