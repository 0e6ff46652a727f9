// A gateway library that signals an event.
#define PELMOR_VERSION 2
#include "tests/modules/PelmorExports.h"
