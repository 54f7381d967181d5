/*
 * Registers the fit-points analysis with the schema and takes it back again. Each override calls
 * its TBaseAnalysisService counterpart and adds the steps shared by the quantification analyses.
 * RegisterAnalysis builds in layers, from common classes through the inherited part to the
 * analysis class, the analysis type and the export sheets, where a later layer needs the earlier
 * ones. AnalysisName and Category are the keys of both directions, so registering and
 * unregistering must use the same values.
 */
#include "analysis/quantification/fitpoints/impFitPointsService.h"

#include "analysis/quantification/quant/impQuantAnalysisSample.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModelSvc.h"

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace QuantModel;
using Rtl::Intf;

namespace FitPointsModel {

const std::string& TFitPointsService::HeaderSheet() { return BaseQuantHeaderXSL(); }

void TFitPointsService::AfterConstruction() {
    TBaseAnalysisService::AfterConstruction();
    // Set after the inherited call, so that nothing the base does there can overwrite it.
    FVersionDescription = "KORAL Fit Points Analysis Module";
}

void TFitPointsService::RegisterAnalysisProperties() {
    TBaseAnalysisService::RegisterAnalysisProperties();
    RegisterCommonProperties();
}

void TFitPointsService::UnregisterAnalysisProperties() {
    TBaseAnalysisService::UnregisterAnalysisProperties();
    UnregisterCommonProperties();
}

void TFitPointsService::RegisterAnalysis() {
    // The inherited registration files the quantification properties, whose classes must be there first.
    RegisterCommonClasses();
    TBaseAnalysisService::RegisterAnalysis();
    Intf<IObjectClass> analysisClass = SchemaRegistry()->RegisterObjectClass(
        AnalysisName, Description, &TFitPointsAnalysis::StaticClass(), "Analysis", false, std::string());
    // The returned class object is also what the analysis type is registered with below, so this
    // registration has to come first.
    analysisClass->SetShortName("Abs Quant/Fit Pts");
    intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(analysisClass.get(), Category, "Experiment",
                                                            {"ProgramSetup"});
    // The export sheets are filed under the run-time class name, not under AnalysisName.
    const std::string className(TFitPointsAnalysis::StaticClass().ClassName());
    RegisterExportXSL(className, HeaderSheet(), BaseQuantBatchXSL(className));
}

void TFitPointsService::UnregisterAnalysis() {
    TBaseAnalysisService::UnregisterAnalysis();
    // The common classes were registered before the inherited part and so go after it.
    UnregisterCommonClasses();
    // The schema may already be gone at this point; then only this step is skipped and the object
    // class is still removed.
    if (Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema()) schema->UnregisterAnalysisType(AnalysisName, Category);
    SchemaRegistry()->UnregisterObjectClass(AnalysisName);
}

namespace {
// Constructed at static initialization, which makes the service class known by its class and by
// its alias.
const Rtl::TClassRegistrar RegisterServiceClass(TFitPointsService::StaticClass());
const Rtl::TClassAliasRegistrar ServiceAlias(TFitPointsService::StaticClass(), "KORAL_FitPointsService");
} // namespace

} // namespace FitPointsModel
