/*
 * Creates a blank curve object named after an import file, and withdraws the raw file format from
 * the import registry when the service unloads. Static registrars at the end announce both classes
 * during static initialisation.
 */
#include "analysis/quantification/quant/impZDStdCurveImpExpService.h"

#include "model/intDUDuvModelSvc.h"

#include <filesystem>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace QuantModel {

void TZDStdCurveImportExportService::AfterConstruction() {
    TImpExpAwareService::AfterConstruction();
    FVersionDescription = "KORAL Standard Curve Import/Export Service";
}

void TZDStdCurveImportExportService::DoUnloading() {
    // Without a registry there is nothing to withdraw. The reference ends with this statement,
    // before the base class unloads.
    if (Intf<IImpExpRegistry> registry = GetRegistry()) registry->UnregisterFileImporter(RawStdCurveFileFormat);
    TImpExpAwareService::DoUnloading();
}

Intf<Rtl::IInterface> TZD_TNDAStdCurveImporter::Execute(const std::string& fileName) {
    // Only the last extension is dropped: "data/run.1.txt" gives "run.1".
    const std::string name = std::filesystem::path(fileName).stem().string();
    Intf<IEMRoot> curve = intDUDuvModelSvc::ExpModel()->CreateObject("QuantStdCurve", nullptr, name);
    curve->Modified(curve.get(), "", mtUpdate);
    if (Intf<IEMPersistent> persistent = Rtl::Supports<IEMPersistent>(curve)) persistent->SetUID("");
    return Intf<Rtl::IInterface>(curve.get());
}

namespace {
// Registers the class only; it does not enter it as importer for the file format.
const Rtl::TClassRegistrar RegisterImporter(TZD_TNDAStdCurveImporter::StaticClass());
const Rtl::TClassRegistrar RegisterService(TZDStdCurveImportExportService::StaticClass());
const Rtl::TClassAliasRegistrar RegisterServiceAlias(TZDStdCurveImportExportService::StaticClass(),
                                                     "KORAL_StdCurve_ImpExp");
} // namespace

} // namespace QuantModel
