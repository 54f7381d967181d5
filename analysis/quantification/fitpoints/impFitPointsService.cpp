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

namespace {
const char* const HeaderCaptions[] = {"\"Analysis Name\"", "Included",   "Position",      "\"SampleName\"",
                                      "CrossingPoint",     "Concentration", "Standard",   "\"StatusCodes\"",
                                      "\"StatusDesc\"",    "Call",       "CpUncertain",   "CpState",
                                      "CalcConcUncertain"};
} // namespace

const std::string& TFitPointsService::HeaderSheet() {
    static const std::string sheet = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                        "<xsl:output method=\"text\" encoding=\"ISO-8859-1\"/>"
                        "<xsl:template match=\"/\">";
        const std::size_t n = std::size(HeaderCaptions);
        for (std::size_t i = 0; i < n; ++i)
            s += std::string("<text>") + HeaderCaptions[i] + (i + 1 < n ? "&#9;" : "") + "</text>";
        return s + "</xsl:template></xsl:stylesheet>";
    }();
    return sheet;
}

void TFitPointsService::AfterConstruction() {
    TBaseAnalysisService::AfterConstruction();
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
    analysisClass->SetShortName("Abs Quant/Fit Pts");
    intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(analysisClass.get(), Category, "Experiment",
                                                            {"ProgramSetup"});
    const std::string className(TFitPointsAnalysis::StaticClass().ClassName());
    RegisterExportXSL(className, HeaderSheet(), BaseQuantBatchXSL(className));
}

void TFitPointsService::UnregisterAnalysis() {
    TBaseAnalysisService::UnregisterAnalysis();
    UnregisterCommonClasses();
    if (Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema()) schema->UnregisterAnalysisType(AnalysisName, Category);
    SchemaRegistry()->UnregisterObjectClass(AnalysisName);
}

namespace {
const Rtl::TClassRegistrar RegisterServiceClass(TFitPointsService::StaticClass());
const Rtl::TClassAliasRegistrar ServiceAlias(TFitPointsService::StaticClass(), "KORAL_FitPointsService");
} // namespace

} // namespace FitPointsModel
