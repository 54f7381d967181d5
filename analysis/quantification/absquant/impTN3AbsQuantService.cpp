/*
 * Makes the second-derivative analysis known to the program and withdraws it again. Registering
 * files the shared quantification classes, the analysis class and type, the export sheets and the
 * sample-editor columns, and unregistering looks the columns and the type up by name. The names
 * used on both sides therefore have to agree.
 */
#include "analysis/quantification/absquant/impTN3AbsQuantService.h"

#include "analysis/quantification/quant/impBaseQuantProperties.h"
#include "analysis/quantification/quant/impQuantAnalysisSample.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/intColumnExporter.h"
#include "model/samples/intColumnImporter.h"

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace QuantModel;
using Rtl::Intf;

namespace AbsQuantModel {

namespace {
// Read only when unregistering. Registration passes column classes instead, so a column added
// there needs its caption here too, or it stays registered after unloading.
const char* const ColumnCaptions[] = {"Sample Type", "Concentration", "Cp High", "Cp Low"};
} // namespace

const std::string& TTN3AbsQuantService::HeaderSheet() { return BaseQuantHeaderXSL(); }

void TTN3AbsQuantService::AfterConstruction() {
    TBaseAnalysisService::AfterConstruction();
    FVersionDescription = "KORAL Absolute Quantification Analysis Module";
}

void TTN3AbsQuantService::RegisterAnalysisProperties() {
    TBaseAnalysisService::RegisterAnalysisProperties();
    RegisterCommonProperties();
}

void TTN3AbsQuantService::UnregisterAnalysisProperties() {
    TBaseAnalysisService::UnregisterAnalysisProperties();
    UnregisterCommonProperties();
}

void TTN3AbsQuantService::RegisterAnalysis() {
    RegisterCommonClasses();
    TBaseAnalysisService::RegisterAnalysis();
    // The object class comes first because the type registration below takes the interface
    // returned here.
    Intf<IObjectClass> analysisClass = SchemaRegistry()->RegisterObjectClass(
        AnalysisName, Description, &TTN3AbsQuantAnalysis::StaticClass(), "Analysis", false, std::string());
    analysisClass->SetShortName("Abs Quant/2nd Der");
    // "2ndDerivSetup" is the class id under which T2ndDerivativeSetup is registered with the
    // model, so the two strings must stay equal.
    intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(analysisClass.get(), Category, "Experiment",
                                                            {"2ndDerivSetup"});
    const std::string className(TTN3AbsQuantAnalysis::StaticClass().ClassName());
    RegisterExportXSL(className, HeaderSheet(), BaseQuantBatchXSL(className));
    for (Rtl::TClass exporter : {&TQuantSESampleTypeExporter::StaticClass(), &TQuantSEConcentrationExporter::StaticClass(),
                                 &TCyclingSECPhighExporter::StaticClass(), &TCyclingSECPlowExporter::StaticClass()})
        RegisterColumnExporter(exporter, AnalysisName, ColumnPrefix);
    for (Rtl::TClass importer : {&TQuantSESampleTypeImporter::StaticClass(), &TQuantSEConcentrationImporter::StaticClass(),
                                 &TCyclingSECPhighImporter::StaticClass(), &TCyclingSECPlowImporter::StaticClass()})
        RegisterColumnImporter(importer, AnalysisName, ColumnPrefix);
}

void TTN3AbsQuantService::UnregisterAnalysis() {
    TBaseAnalysisService::UnregisterAnalysis();
    UnregisterCommonClasses();
    // The columns go with the type, so that loading the package again files them once.
    for (const char* caption : ColumnCaptions) {
        // Column names are prefix, colon and caption, for example "Abs Quant:Cp High". The same
        // name serves the exporter and the importer registry.
        const std::string column = std::string(ColumnPrefix) + ":" + caption;
        ColumnExporterRegistry()->UnregisterExporter(SampleEditorExporterType, column);
        ColumnImporterRegistry()->UnregisterImporter(SampleEditorImporterType, column);
    }
    // The type is withdrawn before the object class it was registered with. Without an experiment
    // schema this step is skipped, and the object class is still removed.
    if (Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema()) schema->UnregisterAnalysisType(AnalysisName, Category);
    SchemaRegistry()->UnregisterObjectClass(AnalysisName);
}

namespace {
const Rtl::TClassRegistrar RegisterTN3Analysis(TTN3AbsQuantAnalysis::StaticClass());
const Rtl::TClassRegistrar RegisterServiceClass(TTN3AbsQuantService::StaticClass());
// The alias lets the service class be found by this name as well as by its class name.
const Rtl::TClassAliasRegistrar ServiceAlias(TTN3AbsQuantService::StaticClass(), "KORAL_TN3AbsQuantService");
} // namespace

} // namespace AbsQuantModel
