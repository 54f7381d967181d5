#include "low/Low.h"
#include "high/tests/HighAid.h" // planted: another module's test header
int LowTest() { return Low(); }
