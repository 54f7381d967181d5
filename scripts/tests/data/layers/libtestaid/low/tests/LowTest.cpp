#include "support/Aid.h" // allowed: test code
int LowTest() { return Aid(); }
