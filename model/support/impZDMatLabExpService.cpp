/*
 * Exports the raw fluorescence readings of an experiment to a .mat file through a shared library
 * that is loaded on first use. TZD_MatLabExporter::Execute gathers the sample names and one entry
 * per acquisition into parallel arrays and hands them to the algorithm. TMatLabExport::DoCalculate
 * converts these to mxArray values, calls the library through mlfMatrixSaver and keeps the
 * returned text as the error message. The library binding is one object for the whole process,
 * guarded by a mutex. The service registers the exporter when it is loaded and withdraws it on
 * unloading.
 */
#include "model/support/impZDMatLabExpService.h"

#include "model/intRun.h"
#include "model/samples/DLLDynamicLoad.h"
#include "model/samples/impAcquisitionStore.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impZDSample.h"
#include "model/samples/intMatLabService.h"

#include <dlfcn.h>
#include <filesystem>
#include <mutex>

namespace BaseModelSupport {

using namespace BaseRuntime;
using namespace BaseModel;
using Rtl::Intf;

// ---- the library binding

namespace MatLabExportDLL {
namespace {

using TEntry = void (*)();
using TSaver = mxArray* (*)(mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);

// State of the loaded library. Load and Finish do not lock, so their callers have to hold Lock;
// the destructor, which runs at process exit, is the exception.
struct TBinding {
    std::mutex Lock;
    std::string File; // empty: the program folder's library
    bool Loaded = false;
    void* Handle = nullptr;
    TSaver Saver = nullptr;
    TEntry Initialize = nullptr;
    TEntry Terminate = nullptr;

    std::string FileName() const { return File.empty() ? TDynamicDLL::LibraryPath("MatrixSaver10") : File; }
    std::string ShortName() const { return std::filesystem::path(FileName()).filename().string(); }

    void Load() {
        if (Loaded) return;
        // RTLD_NOW resolves the library's symbols at once, so an unresolved one fails here and not
        // in the middle of an export. RTLD_LOCAL keeps its symbols from serving libraries loaded
        // later.
        Handle = dlopen(FileName().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!Handle)
            throw EKORALException(NelkoFmt, "Unable to load DLL %s!", {ShortName()}, 6003, NelkoES_Warning);
        // Set before the entry points are looked up. If one is missing, the next call does not
        // open the library again but reaches the checks in mlfMatrixSaver.
        Loaded = true;
        // A missing saver is reported only by mlfMatrixSaver, and a missing terminate entry is
        // tolerated, since Finish tests for it. Only the initialize entry is required here,
        // because it is called right away.
        Saver = reinterpret_cast<TSaver>(dlsym(Handle, "mlfMatrixSaver"));
        Initialize = reinterpret_cast<TEntry>(dlsym(Handle, "MatrixSaver10Initialize"));
        Terminate = reinterpret_cast<TEntry>(dlsym(Handle, "MatrixSaver10Terminate"));
        if (!Initialize) Missing("MatrixSaver10Initialize");
        Initialize();
    }
    [[noreturn]] void Missing(const char* entry) const {
        throw EKORALException(NelkoFmt, "Unable to get procedure address of %s in %s!",
                              {std::string(entry), ShortName()}, 6002, NelkoES_Warning);
    }
    void Finish() {
        // Terminate is called only for a library whose initialize entry was found. Resetting the
        // fields lets the next Load open and initialise a library again.
        if (Loaded && Initialize && Terminate) Terminate();
        Loaded = false;
        Saver = nullptr;
        Initialize = Terminate = nullptr;
        Handle = nullptr; // the module stays mapped
    }
    ~TBinding() { Finish(); }
};

// Constructed on the first call, which C++ makes thread-safe, so no library is touched until an
// export needs it.
TBinding& Binding() {
    static TBinding binding;
    return binding;
}

} // namespace

mxArray* mlfMatrixSaver(mxArray* fileName, mxArray* sampleNames, mxArray* fluorescence, mxArray* temperature,
                        mxArray* sampleNos, mxArray* programs, mxArray* cycles) {
    TBinding& b = Binding();
    // The pointer is copied under the lock and called after its release, so a long export does not
    // hold up other callers. In return, SetLibraryFileForTests must not run during an export,
    // because Finish terminates the library.
    TSaver saver;
    {
        std::lock_guard<std::mutex> guard(b.Lock);
        b.Load();
        // Needed although Load checks the same entry: after a first failure Loaded is set and Load
        // returns at once, so this line repeats the error.
        if (!b.Initialize) b.Missing("MatrixSaver10Initialize");
        if (!b.Saver) b.Missing("mlfMatrixSaver");
        saver = b.Saver;
    }
    return saver(fileName, sampleNames, fluorescence, temperature, sampleNos, programs, cycles);
}

void SetLibraryFileForTests(const std::string& file) {
    TBinding& b = Binding();
    std::lock_guard<std::mutex> guard(b.Lock);
    // Without this the library already loaded would stay in use, since Load returns early while
    // Loaded is set. An empty name goes back to the default library.
    b.Finish();
    b.File = file;
}

} // namespace MatLabExportDLL

// ---- the algorithm

void TMatLabExport::DoCalculate() {
    TMatLabCall call;
    IMatLabService* b = call.Bridge();
    mxArray* file = call.Bind(b->StringToMxArray(FFilename));
    mxArray* names = call.Bind(b->StringArrayToMxArray(FSampleNames));
    mxArray* fluor = call.Bind(b->FloatMatrixToMxMatrix(FFluorescence, false));
    mxArray* temp = call.Bind(b->FloatArrayToMxArray(FTemperature));
    mxArray* samples = call.Bind(b->FloatArrayToMxArray(FSampleNos));
    mxArray* programs = call.Bind(b->FloatArrayToMxArray(FPrograms));
    mxArray* cycles = call.Bind(b->FloatArrayToMxArray(FCycles));
    // All seven arguments have the same type, so the compiler would not notice two swapped ones;
    // their order must match TSaver and the library.
    mxArray* result = call.Bind(MatLabExportDLL::mlfMatrixSaver(file, names, fluor, temp, samples, programs, cycles));
    // The library answers with text, which Execute puts into its exception when Calculate reports
    // failure.
    SetErrorMessage(b->MxArrayToStr(result));
}

// ---- the exporter

namespace {

// Prefers the run's raw acquisitions and falls back to a table made from its acquisition store. A
// run that supports the first interface decides the result, even if it returns null. Without a
// source, a run or either interface the result is null, and Execute exports empty arrays.
Intf<IAcquisitionTable> RawReadingsOf(IExperimentDataSource* source) {
    Intf<IBaseRun> run = source ? source->GetRun() : nullptr;
    if (!run) return nullptr;
    if (auto raw = Rtl::Supports<IRawAcquisitionSource>(run)) return raw->GetRawAcquisitions();
    if (auto acquisitions = Rtl::Supports<IRunAcquisitions>(run))
        if (Intf<IBaseAcquisitionStore> store = acquisitions->GetAcquisitionStore()) return store->CreateAcquisitionTable();
    return nullptr;
}

std::string WithMatExtension(const std::string& fileName) {
    std::filesystem::path p(fileName);
    // Replaces the last extension or adds one: "run.1.abt" becomes "run.1.mat" and "run" becomes
    // "run.mat", but "run.1" becomes "run.mat".
    p.replace_extension(".mat");
    return p.string();
}

} // namespace

void TZD_MatLabExporter::Execute(const std::string& fileName, Rtl::IInterface* object) {
    const std::string matFile = WithMatExtension(fileName);
    // Records whether the library may have written to matFile. Until then a file of that name is
    // not from this export, and the handler must leave it alone.
    bool libraryCalled = false;
    try {
        Intf<IMatLabExport> algorithm = Rtl::As<IMatLabExport>(CreateAlgorithm("MatLabExportAlgorithm"));
        Intf<IEMExperiment> experiment = Rtl::As<IEMExperiment>(Intf<Rtl::IInterface>(object));
        auto source = Rtl::Supports<IExperimentDataSource>(experiment);

        TtcStringArray names;
        if (Intf<IEMList> samples = source ? source->GetSamples() : nullptr) {
            // Names keep the index of their sample. A sample with neither interface below still
            // takes up its slot, so the following names do not shift.
            names.SetLength(samples->GetCount());
            for (std::int32_t i = 0; i < samples->GetCount(); ++i) {
                Intf<IEMRoot> sample = samples->GetItems(i);
                // The position's name goes first; the general object name is used only for samples
                // that are not positions.
                if (auto position = Rtl::Supports<IEMSamplePosition>(sample)) names[i] = position->GetName();
                else if (auto named = Rtl::Supports<IEMNamedObject>(sample)) names[i] = named->GetName();
            }
        }
        TtcFloatMatrix fluor;
        TtcDoubleArray temperature, sampleNos, programs, cycles;
        if (Intf<IAcquisitionTable> table = RawReadingsOf(source.get())) {
            // Every StartReading needs its StopReading, so the inner handler stops the table and
            // rethrows when a read fails.
            table->StartReading();
            try {
                const std::int32_t r = table->GetCount();
                // All five arrays have one entry per acquisition, and index i means the same
                // acquisition in each of them.
                fluor.SetLength(r);
                temperature.SetLength(r);
                sampleNos.SetLength(r);
                programs.SetLength(r);
                cycles.SetLength(r);
                for (std::int32_t i = 0; i < r; ++i) {
                    TAcquisition* a = table->GetItems(i);
                    // Read for every acquisition, so a row is as long as its own channel count:
                    // three channels give a row of three values.
                    const std::int32_t v = a->GetChannelCount();
                    TtcDoubleArray row;
                    row.SetLength(v);
                    for (std::int32_t c = 0; c < v; ++c) row[c] = a->GetRawFluor(c);
                    fluor[i] = row;
                    temperature[i] = a->Temperature;
                    // Sample, program and cycle numbers are stored as doubles because they go
                    // through the same array conversion as the temperatures.
                    sampleNos[i] = a->SampleNo;
                    programs[i] = a->ProgramNo;
                    cycles[i] = a->CycleNo;
                }
            } catch (...) {
                table->StopReading();
                throw;
            }
            table->StopReading();
        }
        algorithm->SetFilename(matFile);
        algorithm->SetSampleNames(names);
        algorithm->SetFluorescence(fluor);
        algorithm->SetTemperature(temperature);
        algorithm->SetSampleNos(sampleNos);
        algorithm->SetPrograms(programs);
        algorithm->SetCycles(cycles);
        // Set directly before the calculation, so a failure while collecting the data does not
        // delete an existing file.
        libraryCalled = true;
        // Thrown inside the try block, so the handler below cleans up and passes this message on
        // within error 1247.
        if (!algorithm->Calculate()) throw EEMException(algorithm->GetErrorMessage(), 1246, NelkoES_Warning);
    } catch (const std::exception& e) {
        const std::string message = dynamic_cast<const Rtl::Exception*>(&e)
                                        ? dynamic_cast<const Rtl::Exception*>(&e)->Message()
                                        : std::string(e.what());
        std::error_code ignored;
        // The error_code overloads do not throw on file system errors, so a failed clean-up cannot
        // replace the message of the original problem.
        if (libraryCalled && std::filesystem::is_regular_file(matFile, ignored)) std::filesystem::remove(matFile, ignored);
        throw EEMException(NelkoFmt, "A problem was encountered while exporting: %s", {message}, 1247,
                           NelkoES_Warning,
                           "An error occurred while exporting file:\r\n\t" + fileName +
                               ".\r\n\r\nPlease verify that the media is available\r\nand has enough free space.");
    }
}

bool TZD_MatLabExporter::SupportsObject(Rtl::IInterface* object) {
    return static_cast<bool>(Rtl::Supports<IEMExperiment>(object));
}

// Answers for a class without needing an instance; a null class gives false.
bool TZD_MatLabExporter::SupportsObject(Rtl::TClass objectClass) {
    return objectClass && objectClass->Supports(IEMExperiment::IID);
}

void TZDMatLabExportService::AfterConstruction() {
    TImpExpAwareService::AfterConstruction();
    FVersionDescription = "KORAL MatLab export service";
}

void TZDMatLabExportService::DoLoaded() {
    TImpExpAwareService::DoLoaded();
    if (Intf<IImpExpRegistry> registry = GetRegistry())
        registry->RegisterFileExporter(MatFilesFormat, "TZD_MatLabExporter", "mat", false);
}

void TZDMatLabExportService::DoUnloading() {
    // Withdrawn before the base class unloads, in the reverse order of DoLoaded. A missing
    // registry is skipped in both.
    if (Intf<IImpExpRegistry> registry = GetRegistry()) registry->UnregisterFileExporter(MatFilesFormat);
    TImpExpAwareService::DoUnloading();
}

namespace {
const Rtl::TClassRegistrar RegisterMatExporter(TZD_MatLabExporter::StaticClass());
const Rtl::TClassRegistrar RegisterMatService(TZDMatLabExportService::StaticClass());
const Rtl::TClassAliasRegistrar RegisterMatServiceAlias(TZDMatLabExportService::StaticClass(), "KORAL_Matlab_Export");
const Rtl::TClassRegistrar RegisterMatAlgorithm(TMatLabExport::StaticClass());
// Execute creates the algorithm under this alias, so the two strings have to change together.
const Rtl::TClassAliasRegistrar RegisterMatAlgorithmAlias(TMatLabExport::StaticClass(), "MatLabExportAlgorithm");
} // namespace

} // namespace BaseModelSupport
