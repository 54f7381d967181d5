// What every test of the store shares.

// The engine's client library and the ICU it loads keep caches until the process ends; the leak checker of
// sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfbclient.so\nleak:libicuuc.so\n"; }
