/*
 * Binds the entries of the colour-compensation libraries and forwards calls to them unchanged.
 * Each wrapper class looks up its entry in AfterLoad, which the base class runs while loading, so
 * a constructed object is ready for use. The coefficient conversion has no wrapper object: its
 * library is bound under a lock on the first call and stays loaded.
 */
#include "model/samples/ColorCompDLL.h"

#include <dlfcn.h>

#include <mutex>

using namespace BaseRuntime;

namespace BaseModel {

// The base step comes first, then this class's entry is looked up. A missing entry raises an error
// out of the load, so the object never counts as loaded with FEntry null.
void TApplyCCValidateDLL::AfterLoad() {
    TKoralDynamicDLL::AfterLoad();
    FEntry = reinterpret_cast<TEntry>(GetProcAddress("mlfApplyCCValidate"));
}
mxArray* TApplyCCValidateDLL::ApplyCCValidate(mxArray** o2, mxArray** o3, mxArray** o4, mxArray** o5, mxArray** o6,
                                              mxArray* i1, mxArray* i2, mxArray* i3, mxArray* i4, mxArray* i5,
                                              mxArray* i6, mxArray* i7) {
    // Call only while the library is loaded, because the pointer leads into its code.
    return FEntry(o2, o3, o4, o5, o6, i1, i2, i3, i4, i5, i6, i7);
}

void TApplyColorCompObjectDLL::AfterLoad() {
    TKoralDynamicDLL::AfterLoad();
    FEntry = reinterpret_cast<TEntry>(GetProcAddress("mlfApplyColorCompObject"));
}
mxArray* TApplyColorCompObjectDLL::ApplyColorCompObject(mxArray** o2, mxArray* i1, mxArray* i2, mxArray* i3,
                                                        mxArray* i4, mxArray* i5, mxArray* i6, mxArray* i7,
                                                        mxArray* i8, mxArray* i9) {
    return FEntry(o2, i1, i2, i3, i4, i5, i6, i7, i8, i9);
}

// The inherited step runs the library's Initialize entry, so the library is initialised before its
// own entry is bound or called.
void TMakeCCValidateDLL::AfterLoad() {
    TMatLabDynamicDLL::AfterLoad();
    FEntry = reinterpret_cast<TEntry>(GetProcAddress("mlfMakeCCValidate"));
}
mxArray* TMakeCCValidateDLL::MakeCCValidate(mxArray** o2, mxArray** o3, mxArray** o4, mxArray** o5, mxArray** o6,
                                            mxArray* i1, mxArray* i2, mxArray* i3, mxArray* i4) {
    return FEntry(o2, o3, o4, o5, o6, i1, i2, i3, i4);
}

void TMakeColorCompObjectDLL::AfterLoad() {
    TMatLabDynamicDLL::AfterLoad();
    FEntry = reinterpret_cast<TEntry>(GetProcAddress("mlfMakeColorCompObject"));
}
mxArray* TMakeColorCompObjectDLL::MakeColorCompObject(mxArray** o2, mxArray** o3, mxArray** o4, mxArray** o5,
                                                      mxArray* i1, mxArray* i2, mxArray* i3, mxArray* i4,
                                                      mxArray* i5, mxArray* i6) {
    return FEntry(o2, o3, o4, o5, i1, i2, i3, i4, i5, i6);
}

namespace ColorCompDLL {

namespace {

using TConvert = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*);
using TPlain = void (*)();

TConvert BindConvert() {
    const std::string file = "ColorCorrect13";
    void* handle = dlopen(TDynamicDLL::LibraryPath(file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw EEMException(NelkoFmt, "Unable to load DLL %s!", {file}, 1000, NelkoES_Warning);
    auto entry = [&](const std::string& name) {
        void* p = dlsym(handle, name.c_str());
        if (!p)
            throw EEMException(NelkoFmt, "Unable to get procedure address of %s in %s!", {name, file}, 1000,
                               NelkoES_Warning);
        return p;
    };
    // Every entry is bound before any is called; the library stays for the life of the process.
    auto convert = reinterpret_cast<TConvert>(entry("mlfConvertCoefCCC"));
    auto initialize = reinterpret_cast<TPlain>(entry("ColorCorrect13Initialize"));
    // Looked up only for the check: a library without this entry is refused, and the address is
    // dropped because nothing here calls it.
    entry("ColorCorrect13Terminate");
    // Runs before the pointer is returned, so the caller cannot store or use an entry of an
    // uninitialised library.
    initialize();
    return convert;
}

} // namespace

mxArray* mlfConvertCoefCCC(mxArray** output2, mxArray** output3, mxArray* input1, mxArray* input2) {
    static std::mutex lock;
    static TConvert convert = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        // If binding throws, convert stays null and the next call tries again.
        if (!convert) convert = BindConvert();
    }
    // Outside the lock, so conversions are not serialised by it; the pointer does not change once
    // set.
    return convert(output2, output3, input1, input2);
}

} // namespace ColorCompDLL

} // namespace BaseModel
