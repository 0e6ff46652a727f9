// A gateway library that only knows the window.
#define PELMOR_VERSION 1
#include "tests/modules/PelmorExports.h"
