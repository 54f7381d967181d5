/*
 * Ties an analysis package to the service life cycle and to the shared registries for
 * sample-editor columns and result style sheets. Loading and unloading lead to the virtual
 * RegisterAnalysis and UnregisterAnalysis, which a package overrides. The static operations can be
 * called from there: column classes are turned into instances with their prefix before being
 * filed, and style sheets go to the summary generator if there is one.
 */
#include "analysis/framework/impBaseAnalysisService.h"

#include "foundation/framework/services/intService.h"
#include "model/samples/intColumnExporter.h"
#include "model/samples/intColumnImporter.h"
#include "persistence/intSummaries.h"
#include "platform/rtl/Exceptions.h"

#include <memory>

using Rtl::Intf;

namespace AnalysisModel {

namespace {
// A new instance of the class as the interface I, with the column prefix set; raises when it is no such column.
template <class I>
Intf<I> NewColumn(Rtl::TClass cls, const std::string& prefix, const char* kind) {
    if (!cls) throw Rtl::Exception(std::string("No ") + kind + " class given");
    // The unique_ptr deletes the object if the interface check below throws; ownership passes to
    // the reference count only after that check.
    std::unique_ptr<Rtl::TObject> object(cls->Create());
    void* raw = nullptr;
    if (!object || !object->GetInterface(I::IID, &raw) || !raw)
        throw Rtl::Exception(std::string(cls->ClassName()) + " is not a " + kind);
    // From here the reference count holds the instance.
    object.release();
    // Take this reference before giving back the other: the count goes from 1 to 2 here and to 1
    // after the release. The reverse order could destroy the instance.
    Intf<I> column(static_cast<I*>(raw));
    column->_Release(); // the look-up counted one reference of its own
    // Columns that do not support the prefix interface are accepted as well and simply get no
    // prefix.
    if (Intf<IColumnPrefixAware> prefixed = Rtl::Supports<IColumnPrefixAware>(column)) prefixed->SetColumnPrefix(prefix);
    return column;
}
} // namespace

void TBaseAnalysisService::DoAllServicesLoaded() {
    TService::DoAllServicesLoaded();
    // Runs only once all services are loaded, so a package's registration can look up services of
    // others.
    RegisterAnalysis();
}

void TBaseAnalysisService::DoUnloading() {
    TService::DoUnloading();
    UnregisterAnalysis();
}

void TBaseAnalysisService::RegisterColumnExporter(Rtl::TClass exporterClass, const std::string&,
                                                  const std::string& columnPrefix) {
    // A wrong class throws here, before the registry is touched.
    Intf<BaseModel::IColumnExporter> exporter =
        NewColumn<BaseModel::IColumnExporter>(exporterClass, columnPrefix, "column exporter");
    BaseModel::ColumnExporterRegistry()->RegisterExporter(SampleEditorExporterType, exporter.get());
}

void TBaseAnalysisService::RegisterColumnImporter(Rtl::TClass importerClass, const std::string&,
                                                  const std::string& columnPrefix) {
    Intf<BaseModel::IColumnImporter> importer =
        NewColumn<BaseModel::IColumnImporter>(importerClass, columnPrefix, "column importer");
    BaseModel::ColumnImporterRegistry()->RegisterImporter(SampleEditorImporterType, importer.get());
}

void TBaseAnalysisService::RegisterExportXSL(const std::string& analysisClassName, const std::string& headerXSL,
                                             const std::string& rowXSL) {
    // Without the host, the service manager or the generator, the call returns quietly and no
    // style sheet is filed.
    if (!BaseRuntime::NelkoInstalled()) return;
    Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    Intf<BaseRuntime::IService> service = manager ? manager->GetService(BaseStore::ISummaryGenerator::IID) : nullptr;
    Intf<BaseStore::ISummaryGenerator> generator =
        service ? Rtl::Supports<BaseStore::ISummaryGenerator>(service) : nullptr;
    if (!generator) return;
    // For the class name "X" the header sheet is filed as "XHeader" and the row sheet as "X".
    generator->RegisterSummary(analysisClassName + "Header", headerXSL);
    generator->RegisterSummary(analysisClassName, rowXSL);
}

namespace {
const Rtl::TClassRegistrar RegisterBaseAnalysisService(TBaseAnalysisService::StaticClass());
} // namespace

} // namespace AnalysisModel
