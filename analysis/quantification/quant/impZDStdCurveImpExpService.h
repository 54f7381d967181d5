#pragma once
// The standard-curve import/export service ("KORAL_StdCurve_ImpExp"). It offers no format: the importer of the
// older raw standard-curve files is kept unregistered (it read nothing of the file), and only its removal is
// done when the service unloads, for registries that still hold it.

#include "foundation/framework/impexp/impImpExpRegistry.h"

namespace QuantModel {

inline constexpr const char* RawStdCurveFileFormat = "TNS 4 Raw standard curve file";

class TZDStdCurveImportExportService : public BaseRuntime::TImpExpAwareService {
    TN_CLASS(TZDStdCurveImportExportService, BaseRuntime::TImpExpAwareService)
public:
    void AfterConstruction() override;

protected:
    void DoUnloading() override;
};

// Makes an empty "QuantStdCurve" named after the file (without folder and extension); reads nothing from it.
class TZD_TNDAStdCurveImporter : public BaseRuntime::TBaseObjectImporter {
    TN_CLASS(TZD_TNDAStdCurveImporter, BaseRuntime::TBaseObjectImporter)
public:
    Rtl::Intf<Rtl::IInterface> Execute(const std::string& fileName) override;
};

} // namespace QuantModel
