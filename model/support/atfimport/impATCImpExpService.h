#pragma once
// The import/export service of the older carousel software's ATF file sets: it offers the importer "ATF Files"
// (extension "flo"), which turns one file set into one new, completed experiment of the current model, and, when
// the configuration value "ShowTextFilter" is exactly "1", the raw acquisition text export "Experiment Text
// File" (extension "txt").
#include "foundation/framework/impexp/impImpExpRegistry.h"
#include "model/support/intImpExpATF.h"
#include "model/support/intTNS3ATFUtil.h"

namespace BaseRuntime {
struct IObjectClass;
}

#include <cstdint>
#include <string>

namespace BaseModel {
struct IEMExperiment;
struct IBaseRun;
struct IBaseRunProtocol;
struct IAnlsAndSampleInfo;
struct IAcquisitionTable;
struct IFilteredAcquisitionTable;
} // namespace BaseModel
namespace DeviceModel::intZDInstrument {
struct IEMInstrumentSubClass;
}

namespace BaseModelSupport {

// An import that cannot go on: the file set is damaged, or no experiment class or instrument sub-class fits it.
TN_DECLARE_EXCEPTION(EImport, BaseRuntime::ENelkoException);

inline constexpr const char* ATFImporterName = "ATF Files";
inline constexpr const char* ATFImporterClassName = "TATFImporter";
inline constexpr const char* RawAcqExporterName = "Experiment Text File";
inline constexpr const char* ImportedSubsetName = "Imported Samples";
inline constexpr const char* PreTNS4VersionPrefix = "Pre-TNS4 Run v:";

class TATCImportExportService : public BaseRuntime::TImpExpAwareService {
    TN_CLASS(TATCImportExportService, BaseRuntime::TImpExpAwareService)
public:
    void AfterConstruction() override;

protected:
    void DoLoaded() override;
    void DoUnloading() override;
};

class TATFImporter : public BaseRuntime::TBaseObjectImporter {
    TN_CLASS(TATFImporter, BaseRuntime::TBaseObjectImporter)
public:
    // The one experiment of ExecuteMulti (1197 for none, 1198 for more).
    Rtl::Intf<Rtl::IInterface> Execute(const std::string& fileName) override;
    Rtl::Intf<BaseRuntime::IQblInterfaceList> ExecuteMulti(const std::string& fileName) override;
    // The whole import of one file set: a new list holding the one experiment made.
    virtual Rtl::Intf<BaseRuntime::IQblInterfaceList> ImportMulti(const std::string& fileName);

    // The experiment class for the older instrument type and, when one is found, the instrument sub-class.
    Rtl::Intf<BaseRuntime::IObjectClass> IdentifyExperimentClass(
        TABTInstrumentType instrumentType, Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrumentSubClass>& subClass);
    void CreateDetectionFormat(IatfData* data, BaseModel::IBaseRunProtocol* protocol);
    void ImportProtocolInfo(IatfData* data, BaseModel::IBaseRunProtocol* protocol);
    void CreateSubset(BaseModel::IEMExperiment* experiment, std::int32_t count);
    void ImportSampleInfo(IatfData* data, Itn3Samples* samples, BaseModel::IAnlsAndSampleInfo* info);
    void ImportData(IatfData* data, BaseModel::IBaseRun* run, Itn3Samples* samples);
};

class TRawAcqExporter : public BaseRuntime::TBaseObjectExporter {
    TN_CLASS(TRawAcqExporter, BaseRuntime::TBaseObjectExporter)
public:
    void Execute(const std::string& fileName, Rtl::IInterface* object) override;
    bool SupportsObject(Rtl::IInterface* object) override;
    bool SupportsObject(Rtl::TClass objectClass) override;
    // Orders acquisitions by sample number, then by time.
    std::int32_t HandleCompareAcquisition(BaseModel::IFilteredAcquisitionTable* sender,
                                          BaseModel::IAcquisitionTable* table, std::int32_t index1,
                                          std::int32_t index2, void* data);
    // The whole text of the file (UTF-8 without byte-order mark, lines ended by CR LF).
    static std::string RawText(BaseModel::IEMExperiment* experiment);
};

namespace impATCImpExpService {
// Legacy sample type (unknown, standard, negative, positive) to the quantification sample type's ordinal
// (unknown, positive calibrator, negative, standard), matched by meaning; anything else is unknown.
std::int32_t TN3ToTN4SampleType(Ttn3SampleType type);
// Shortest general form of up to 15 significant digits, and fixed with two decimals; "." always.
std::string GeneralNumber(double value);
std::string FixedNumber(double value);
} // namespace impATCImpExpService

} // namespace BaseModelSupport
