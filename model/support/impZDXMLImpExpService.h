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
