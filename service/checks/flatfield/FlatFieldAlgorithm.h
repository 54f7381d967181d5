#pragma once
// The flat-field package's binding of the compiled flat-field library: its own small library loader (by base
// name, from the program folder), the library object with the two calculation entries, and the algorithm object
// that converts the per-well intensities to run-time arrays, calls the library under a lock of its own and keeps
// the results. The package loads the library itself; it takes no lock of the matrix service.

#include "foundation/util/arrays/tcUtil.h"
#include "platform/mx/mx.h"

#include <memory>
#include <mutex>
#include <string>

namespace FieldFlatCheck {

using BaseRuntime::TtcDoubleArray;

// A library loaded by base name. Its two failures are silent aborts (Rtl::EAbort): "Unable to load DLL %s!"
// and "Unable to get procedure address of %s in %s!", each naming the library as the texts always have,
// "<base>.dll"; the file is lib<base>.so of the library folder.
class TDynamicDLL {
public:
    TDynamicDLL(const TDynamicDLL&) = delete;
    TDynamicDLL& operator=(const TDynamicDLL&) = delete;
    virtual ~TDynamicDLL() = default;

    // Keeps the name and loads the library when nothing is loaded; runs AfterLoad, and frees the library again
    // when that raises.
    void Load(const std::string& name);
    // Runs BeforeUnload and frees the library when one is loaded.
    void Unload();
    bool Loaded() const { return FLoaded; }
    const std::string& BaseName() const { return FBaseName; }
    // The library's name in messages.
    std::string DisplayName() const { return FBaseName + ".dll"; }
    void* GetProcAddress(const std::string& entry);

    // The folder the libraries are loaded from: the program folder unless one was set (an empty text sets the
    // program folder again).
    static std::string Folder();
    static void SetFolder(std::string folder);

protected:
    TDynamicDLL() = default;
    // Loads the library GetFileName names; the makers of the derived classes call it once they stand.
    void Open() { Load(GetFileName()); }
    virtual std::string GetFileName() = 0;
    virtual void AfterLoad() {}
    virtual void BeforeUnload() {}

private:
    std::string FBaseName;
    void* FHandle = nullptr;
    bool FLoaded = false;
};

// A compiled math library: its "<base>Initialize" entry runs after the load, "<base>Terminate" before the unload.
class TMatLabDynamicDLL : public TDynamicDLL {
protected:
    void AfterLoad() override;
    void BeforeUnload() override;

private:
    using TEntry = void (*)();
    TEntry FInitialize = nullptr;
    TEntry FTerminate = nullptr;
};

class TFlatFieldDLL : public TMatLabDynamicDLL {
public:
    // Made and loaded at once; a failed load raises and leaves nothing behind.
    static std::unique_ptr<TFlatFieldDLL> Create();
    ~TFlatFieldDLL() override { Unload(); }

    // Outputs 2 to 5 into the four slots; returns output 1.
    mxArray* FlatField(mxArray** out2, mxArray** out3, mxArray** out4, mxArray** out5, mxArray* in1, mxArray* in2);
    // Outputs 1 to 7 into the seven slots.
    void FlatFieldCheck(mxArray** out1, mxArray** out2, mxArray** out3, mxArray** out4, mxArray** out5,
                        mxArray** out6, mxArray** out7, mxArray* in1);

protected:
    std::string GetFileName() override { return "FieldFlatten1"; }
    void AfterLoad() override;

private:
    TFlatFieldDLL() = default;
    using TPar = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*);
    using TCheck = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*);
    TPar FFlatfieldPar = nullptr;
    TCheck FFlatfieldCheck = nullptr;
};

// The package's one library object, made (and the library loaded) on first use and kept until the package
// unloads. A failed load keeps nothing: the next call tries again.
TFlatFieldDLL& FlatFieldDLL();
// Whether the package's library object stands.
bool FlatFieldDLLLoaded();
// Drops the library object and unloads the library, as the package's unloading does.
void FreeFlatFieldDLL();

// An algorithm with one error message.
struct IEMAlgorithm {
    virtual bool Calculate() = 0;
    virtual void ClearErrorMessage() = 0;
    virtual std::string GetErrorMessage() = 0;
    virtual bool GetHasErrors() = 0;

protected:
    ~IEMAlgorithm() = default;
};

class TEMAlgorithm : public virtual IEMAlgorithm {
public:
    virtual ~TEMAlgorithm() = default;
    // Clears the message, runs DoCalculate and answers whether no message was set.
    bool Calculate() override;
    void ClearErrorMessage() override { FErrorMessage.clear(); }
    std::string GetErrorMessage() override { return FErrorMessage; }
    bool GetHasErrors() override { return !FErrorMessage.empty(); }
    void SetErrorMessage(const std::string& text) { FErrorMessage = text; }

protected:
    virtual void DoCalculate() = 0;

private:
    std::string FErrorMessage;
};

struct IFlatFieldAlgorithm : virtual IEMAlgorithm {
    virtual double Getsymmetrie_faktor() = 0;
    virtual double Getfit_mittel_min() = 0;
    virtual double Getpos_x_min() = 0;
    virtual double Getpos_y_min() = 0;
    virtual TtcDoubleArray Getflatfield_parameter() = 0;
    virtual void Setintens_normal(const TtcDoubleArray& value) = 0;
    virtual void Setintens_invers(const TtcDoubleArray& value) = 0;

protected:
    ~IFlatFieldAlgorithm() = default;
};

// Owned by its creator (no reference counting). Inputs are kept by reference to the caller's arrays. Failures
// of the library or of its loading leave the calculations as exceptions; the message stays empty.
class TFlatFieldAlgorithm : public TEMAlgorithm, public IFlatFieldAlgorithm {
public:
    double Getsymmetrie_faktor() override { return Fsymmetrie_faktor; }
    double Getfit_mittel_min() override { return Ffit_mittel_min; }
    double Getpos_x_min() override { return Fpos_x_min; }
    double Getpos_y_min() override { return Fpos_y_min; }
    TtcDoubleArray Getflatfield_parameter() override { return Fflatfield_parameter; }
    void Setintens_normal(const TtcDoubleArray& value) override { Fintens_normal = value; }
    void Setintens_invers(const TtcDoubleArray& value) override { Fintens_invers = value; }
    double Getpos_x_max() const { return Fpos_x_max; }
    double Getpos_y_max() const { return Fpos_y_max; }
    double Getfit_abweichung_max() const { return Ffit_abweichung_max; }
    double Getfit_abweichung_min() const { return Ffit_abweichung_min; }

    // The flat-field parameters of the two runs (library entry mlfFlatfield_par).
    void DoCalculate() override;
    // The check of one run against the current parameters (library entry mlfFlatfield_check).
    void DoCheckCalculation();

private:
    std::mutex& Lock();

    double Fsymmetrie_faktor = 0, Ffit_mittel_min = 0;
    double Fpos_x_min = 0, Fpos_y_min = 0, Fpos_x_max = 0, Fpos_y_max = 0;
    double Ffit_abweichung_max = 0, Ffit_abweichung_min = 0;
    TtcDoubleArray Fflatfield_parameter, Fintens_normal, Fintens_invers;
    std::unique_ptr<std::mutex> FLock;
};

// Run-time arrays of the package's own: a 1-by-N real array of the values (the empty array for none), bound to
// a variable so that it outlives the context; the first element (NaN without array or data); every element in
// storage order.
mxArray* FloatArrayToMxArray(const TtcDoubleArray& values);
double MxArrayToDouble(const mxArray* a);
TtcDoubleArray MxArrayToFloatArray(const mxArray* a);

} // namespace FieldFlatCheck
