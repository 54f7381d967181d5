#pragma once
// Object files through the import/export registry: the importer and exporter of ".kxo" object files (the object
// stream and its checksum line) and the exporter of XML summaries, and the service that registers them.

#include "foundation/framework/impexp/impImpExpRegistry.h"
#include "model/intDUDuvModel.h"

#include <string>

namespace BaseModel {
// A file that cannot be imported (checksum, format, object stream, unsupported object).
TN_DECLARE_NELKO_EXCEPTION(EImport, EEMException, 1000);
} // namespace BaseModel

namespace BaseModelSupport {

inline constexpr const char* ObjectFilesFormat = "Object .kxo files";
inline constexpr const char* SummaryFormat = "Summary XML File";
inline constexpr const char* SystemQueryFormat = "System Query Data";

class TZD_XMLImporter : public BaseRuntime::TBaseObjectImporter {
    TN_CLASS(TZD_XMLImporter, BaseRuntime::TBaseObjectImporter)
public:
    Rtl::Intf<Rtl::IInterface> Execute(const std::string& fileName) override;
};

class TZD_XMLExporter : public BaseRuntime::TBaseObjectExporter {
    TN_CLASS(TZD_XMLExporter, BaseRuntime::TBaseObjectExporter)
public:
    // Written to a temporary file of the same folder that is renamed over the target: an export that fails
    // leaves an earlier file of that name whole.
    void Execute(const std::string& fileName, Rtl::IInterface* object) override;
    bool SupportsObject(Rtl::IInterface* object) override;
    bool SupportsObject(Rtl::TClass objectClass) override;
};

class TSummaryXMLExporter : public BaseRuntime::TBaseObjectExporter {
    TN_CLASS(TSummaryXMLExporter, BaseRuntime::TBaseObjectExporter)
public:
    void Execute(const std::string& fileName, Rtl::IInterface* object) override;
    bool SupportsObject(Rtl::IInterface* object) override;
    bool SupportsObject(Rtl::TClass objectClass) override;
};

// The "System Query Data" of an experiment: the instrument report its run makes, filled from the experiment
// provider's store and written as an object file. The registry does not offer it; callers make it themselves.
class TExpInstrRptExporter : public BaseRuntime::TBaseObjectExporter {
    TN_CLASS(TExpInstrRptExporter, BaseRuntime::TBaseObjectExporter)
public:
    // EExport 1349 without an object, 1348 for an object of no model class, 1347 for one that is no experiment,
    // 1346 for an experiment without a run; the report's own failures pass.
    void Execute(const std::string& fileName, Rtl::IInterface* object) override;
    // An experiment whose report can be made (any failure on the way answers false).
    bool SupportsObject(Rtl::IInterface* object) override;
    bool SupportsObject(Rtl::TClass objectClass) override;
    // The filled report of the experiment; EExport 1350 when its run makes none.
    static Rtl::Intf<Rtl::IInterface> MakeReport(Rtl::IInterface* experiment);
};

class TZDXMLImportExportService : public BaseRuntime::TImpExpAwareService {
    TN_CLASS(TZDXMLImportExportService, BaseRuntime::TImpExpAwareService)
public:
    void AfterConstruction() override;

protected:
    void DoLoaded() override;
    void DoUnloading() override;
};

namespace impZDXMLImpExpService {
// The object file's bytes for the object: its object stream and the checksum line.
std::string ObjectFileText(Rtl::IInterface* object);
// Writes the bytes through a temporary file renamed into place; 1345 when that fails.
void WriteFileReplacing(const std::string& fileName, const std::string& bytes);
// The object of the file's bytes (checked as the importer checks them), keepUID as the importer's flag.
Rtl::Intf<Rtl::IInterface> ObjectFromFileText(const std::string& bytes, const std::string& fileName, bool keepUID);
} // namespace impZDXMLImpExpService

} // namespace BaseModelSupport
