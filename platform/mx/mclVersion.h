#pragma once
// The version text a library built on the array run time exports, read by its loader as the library's
// "FileVersion" (the data version of the results computed with it). Use once per library, in one source:
//   TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);   // the text from the build's version data
#define TN_EXPORT_FILE_VERSION(text) \
    extern "C" __attribute__((visibility("default"))) const char TnFileVersion[] = text

// The exported symbol's name.
#define TN_FILE_VERSION_SYMBOL "TnFileVersion"
