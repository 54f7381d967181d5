// MatrixSaver10: writes an experiment's sample names and raw readings into a MAT file (Level 5) through the array
// run time's save. Loaded by file name; three C entries: initialise, terminate, and the saver, which answers an
// empty text on success and the reason otherwise.

#include "platform/mx/mx.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#define TN_MS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string TextOf(const mxArray* a) {
    if (!a) return {};
    char* s = mxArrayToString(a);
    if (!s) return {};
    std::string text(s);
    mxFree(s);
    return text;
}

} // namespace

TN_MS_EXPORT void MatrixSaver10Initialize() {}
TN_MS_EXPORT void MatrixSaver10Terminate() {}

// The six arrays are saved under their own names; the file is written anew.
TN_MS_EXPORT mxArray* mlfMatrixSaver(mxArray* fileName, mxArray* sampleNames, mxArray* fluorescence,
                                     mxArray* temperature, mxArray* sampleNos, mxArray* programs, mxArray* cycles) {
    const std::string file = TextOf(fileName);
    if (file.empty()) return mxCreateString("MatrixSaver10: no file name.");
    // The file is checked first, so that a folder that cannot be written gives the system's reason.
    if (std::FILE* probe = std::fopen(file.c_str(), "ab")) {
        std::fclose(probe);
    } else {
        const std::string text = "MatrixSaver10: unable to write file '" + file + "': " + std::strerror(errno);
        return mxCreateString(text.c_str());
    }
    static const char* const names[] = {"SampleNames", "Fluorescence", "Temperature", "SampleNos", "Programs", "Cycles"};
    mxArray* const values[] = {sampleNames, fluorescence, temperature, sampleNos, programs, cycles};
    try {
        mlfSave(file.c_str(), "w", 6, names, values);
    } catch (const std::exception& e) {
        const std::string text = std::string("MatrixSaver10: ") + e.what();
        return mxCreateString(text.c_str());
    }
    return mxCreateString("");
}
