#pragma once
// Compiled algorithm libraries loaded by name at run time: "lib" + base name + ".so" from the program folder.
// Loading runs the library's initialisation entry (base name + "Initialize"); unloading its termination entry
// (base name + "Terminate"). The library's file version is the text it exports as TnFileVersion (empty when it
// exports none), the data version of everything computed with it.

#include "model/intDUDuvModel.h"
#include "platform/rtl/Object.h"

#include <string>

namespace BaseModel {

TN_DECLARE_NELKO_EXCEPTION(EMatLabException, BaseRuntime::ENelkoException, 999);

class TDynamicDLL : public Rtl::TObject {
    TN_CLASS(TDynamicDLL, Rtl::TObject)
public:
    // Loads the library named by GetFileName.
    void AfterConstruction() override;
    // Unloads it.
    void BeforeDestruction() override;

    void Load(const std::string& name);
    void Unload();
    // The entry's address; a missing entry raises the class's entry error.
    void* GetProcAddress(const std::string& entryName);

    bool GetLoaded() const { return FLoaded; }
    const std::string& GetBaseName() const { return FBaseName; }
    const std::string& GetFileVersion() const { return FFileVersion; }
    // The file loaded for a base name.
    static std::string LibraryPath(const std::string& baseName);

protected:
    // The base name of the library (without folder, prefix or extension).
    virtual std::string GetFileName() = 0;
    [[noreturn]] virtual void RaiseLoadError(const std::string& message);
    [[noreturn]] virtual void RaiseProcError(const std::string& message);
    virtual void AfterLoad() {}
    virtual void BeforeUnload() {}

private:
    std::string FBaseName;
    bool FLoaded = false;
    void* FHandle = nullptr;
    std::string FFileVersion;
};

// A library with the run time's initialisation and termination entries.
class TMatLabDynamicDLL : public TDynamicDLL {
    TN_CLASS(TMatLabDynamicDLL, TDynamicDLL)
protected:
    [[noreturn]] void RaiseLoadError(const std::string& message) override;
    [[noreturn]] void RaiseProcError(const std::string& message) override;
    void AfterLoad() override;
    void BeforeUnload() override;

private:
    using TEntry = void (*)();
    TEntry FInitialize = nullptr;
    TEntry FTerminate = nullptr;
};

} // namespace BaseModel
