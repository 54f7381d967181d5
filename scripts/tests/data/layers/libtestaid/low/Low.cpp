#include "support/Aid.h" // planted: library code uses a test aid
int Low() { return Aid(); }
