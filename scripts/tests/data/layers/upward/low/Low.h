#pragma once
#include "high/High.h" // planted: the lower module reaches up
int Low();
