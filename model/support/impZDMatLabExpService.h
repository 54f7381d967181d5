#pragma once
// The MAT export: an experiment's sample names and raw readings handed as run-time arrays to the library
// MatrixSaver10, which writes them as a MAT file; the algorithm object, the library's binding, the file exporter
// "Object .mat files" and its service.

#include "foundation/framework/impexp/impImpExpRegistry.h"
#include "model/intRun.h"
#include "model/impAcquisitionTable.h"
#include "model/samples/impColorCompAlgorithms.h"
#include "model/samples/intZDAlgorithm.h"
#include "foundation/util/arrays/tcUtil.h"

#include <string>

struct mxArray_tag;
typedef struct mxArray_tag mxArray;

namespace BaseModelSupport {

using BaseModel::IEMAlgorithm;
using BaseModel::TEMAlgorithm;

inline constexpr const char* MatFilesFormat = "Object .mat files";

// The algorithm's inputs (write only).
struct IMatLabExport : BaseModel::IEMAlgorithm {
    TN_INTERFACE(IMatLabExport, "{4E0B7A31-6C25-4D8E-9F13-2A7C5B9E1D30}");
    virtual void SetFilename(const std::string& value) = 0;
    virtual void SetSampleNames(const BaseRuntime::TtcStringArray& value) = 0;
    virtual void SetFluorescence(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetTemperature(const BaseRuntime::TtcDoubleArray& value) = 0;
    virtual void SetSampleNos(const BaseRuntime::TtcDoubleArray& value) = 0;
    virtual void SetPrograms(const BaseRuntime::TtcDoubleArray& value) = 0;
    virtual void SetCycles(const BaseRuntime::TtcDoubleArray& value) = 0;
};

// A run's raw readings (the run model declares what a run offers of them).
using BaseModel::IRawAcquisitionSource;

class TMatLabExport : public BaseModel::TEMAlgorithm, public IMatLabExport {
    TN_CLASS(TMatLabExport, BaseModel::TEMAlgorithm, IMatLabExport)
    TN_FORWARD_IINTERFACE(BaseModel::TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:

    void SetFilename(const std::string& value) override { FFilename = value; }
    void SetSampleNames(const BaseRuntime::TtcStringArray& value) override { FSampleNames = value; }
    void SetFluorescence(const BaseRuntime::TtcFloatMatrix& value) override { FFluorescence = value; }
    void SetTemperature(const BaseRuntime::TtcDoubleArray& value) override { FTemperature = value; }
    void SetSampleNos(const BaseRuntime::TtcDoubleArray& value) override { FSampleNos = value; }
    void SetPrograms(const BaseRuntime::TtcDoubleArray& value) override { FPrograms = value; }
    void SetCycles(const BaseRuntime::TtcDoubleArray& value) override { FCycles = value; }

protected:
    void DoCalculate() override;

private:
    std::string FFilename;
    BaseRuntime::TtcStringArray FSampleNames;
    BaseRuntime::TtcFloatMatrix FFluorescence;
    BaseRuntime::TtcDoubleArray FTemperature, FSampleNos, FPrograms, FCycles;
};

class TZD_MatLabExporter : public BaseRuntime::TBaseObjectExporter {
    TN_CLASS(TZD_MatLabExporter, BaseRuntime::TBaseObjectExporter)
public:
    // Writes the file name with the extension ".mat"; a failure deletes the ".mat" file the library may have
    // begun, never the name the caller gave.
    void Execute(const std::string& fileName, Rtl::IInterface* object) override;
    bool SupportsObject(Rtl::IInterface* object) override;
    bool SupportsObject(Rtl::TClass objectClass) override;
};

class TZDMatLabExportService : public BaseRuntime::TImpExpAwareService {
    TN_CLASS(TZDMatLabExportService, BaseRuntime::TImpExpAwareService)
public:
    void AfterConstruction() override;

protected:
    void DoLoaded() override;
    void DoUnloading() override;
};

namespace MatLabExportDLL {
// Loads the library at the first call (6003 when it cannot be loaded; a missing entry gives 6002 at each call
// that needs it) and calls its saver with the seven arrays.
mxArray* mlfMatrixSaver(mxArray* fileName, mxArray* sampleNames, mxArray* fluorescence, mxArray* temperature,
                        mxArray* sampleNos, mxArray* programs, mxArray* cycles);
// The library file (tests: another file; empty: the program folder's libMatrixSaver10.so). Unloaded state.
void SetLibraryFileForTests(const std::string& file);
} // namespace MatLabExportDLL

} // namespace BaseModelSupport
