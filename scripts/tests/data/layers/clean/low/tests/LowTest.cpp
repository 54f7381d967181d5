#include "low/Low.h"
#include <vector>
int LowTest() { return Low(); }
