#include "low/Low.h"
int Fake() { return 1; }
