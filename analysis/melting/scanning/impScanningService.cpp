/*
 * Hooks the scanning analysis into the framework through four overrides, a register and an
 * unregister one each for the analysis and for its sample properties. Each override runs the base
 * service's step first and then adds its own entries to the schema registry or the experiment
 * schema. The experiment schema may be absent, in which case the entries that need it are skipped.
 * The registrars at the end run during static initialisation, ahead of the overrides, and enter
 * the service under its alias together with the column importers and exporters.
 */
#include "analysis/melting/scanning/impScanningService.h"

#include "analysis/melting/scanning/impScanningAnalysis.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModelSvc.h"

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace ScanModel {

// The sheet is built on the first call and kept in a function-local static, so the returned
// reference stays valid and later calls cost nothing.
const std::string& TEMScanningService::HeaderSheet() {
    static const std::string sheet = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                        "<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:text>";
        // The flag says whether the title is written in double quotes: Group comes out quoted,
        // Score bare. The order here is the column order of the header line.
        const std::pair<const char*, bool> titles[] = {
            {"Analysis Name", true}, {"Included", false},    {"Position", false},     {"Sample Name", true},
            {"Group", true},         {"Resolution", false},  {"Score", false},        {"Manual Group", false},
            {"Status Codes", true},  {"Status Description", true}, {"Call", false}};
        bool first = true;
        for (const auto& [title, quoted] : titles) {
            // The tab goes in front of every title but the first, so the eleven titles get ten
            // tabs and none trails. It is written as a character reference, which the XML parser
            // turns into a tab.
            if (!first) s += "&#9;";
            first = false;
            s += quoted ? std::string("\"") + title + "\"" : std::string(title);
        }
        return s + "</xsl:text></xsl:template></xsl:stylesheet>";
    }();
    return sheet;
}

void TEMScanningService::AfterConstruction() {
    TBaseAnalysisService::AfterConstruction();
    FVersionDescription = "KORAL Scanning Analysis Module";
}

void TEMScanningService::RegisterAnalysis() {
    TBaseAnalysisService::RegisterAnalysis();
    Intf<IObjectClass> analysisClass = SchemaRegistry()->RegisterObjectClass(
        AnalysisName, "Gene Scanning", &TScanningAnalysis::StaticClass(), "Analysis", false, std::string());
    if (analysisClass) analysisClass->SetShortName("Gene Scan");
    AnalysisModel::RegisterCommonClasses();
    // The type needs both the schema and the class object, so a null in either one skips only this
    // step and the registrations below still run.
    if (Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema(); schema && analysisClass)
        schema->RegisterAnalysisType(analysisClass.get(), Category, "Experiment", {"ProgramSetup"});
    SchemaRegistry()->RegisterObjectClass("ScanningSample", "Scanning Sample", &TScanningSample::StaticClass(), "Other",
                                          false, std::string());
    RegisterExportXSL("TScanningAnalysis", HeaderSheet(), GroupingModel::GroupingAnalysisXSL("TScanningAnalysis"));
    // The registration names no property. Each class supplies it through GetPropertyName, with the
    // same strings that RegisterAnalysisProperties uses, so a renamed property has to change in
    // both places.
    RegisterColumnExporter(&TScanningSampleTypeExporter::StaticClass(), AnalysisName, AnalysisName);
    RegisterColumnExporter(&TScanningGenotypeExporter::StaticClass(), AnalysisName, AnalysisName);
    RegisterColumnImporter(&TScanningSampleTypeImporter::StaticClass(), AnalysisName, AnalysisName);
    RegisterColumnImporter(&TScanningGenotypeImporter::StaticClass(), AnalysisName, AnalysisName);
}

void TEMScanningService::RegisterAnalysisProperties() {
    TBaseAnalysisService::RegisterAnalysisProperties();
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    if (!schema) return;
    Intf<ISamplePropertyType> type = schema->CreatePropertyType("GroupChannelTypeProp", "GroupSampleTypePropertyTypeNoPos");
    schema->RegisterSampleChannelProperty(AnalysisName, "Scanning Sample Type", type.get());
    Intf<ISamplePropertyType> genotype = schema->CreatePropertyType("ChannelGenotype", "SamplePropType");
    schema->RegisterSampleChannelProperty(AnalysisName, "Scanning Genotype", genotype.get());
}

void TEMScanningService::UnregisterAnalysis() {
    TBaseAnalysisService::UnregisterAnalysis();
    if (Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema()) schema->UnregisterAnalysisType(AnalysisName, Category);
    SchemaRegistry()->UnregisterObjectClass(AnalysisName);
    SchemaRegistry()->UnregisterObjectClass("ScanningSample");
    AnalysisModel::UnregisterCommonClasses();
}

void TEMScanningService::UnregisterAnalysisProperties() {
    TBaseAnalysisService::UnregisterAnalysisProperties();
    if (Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema()) {
        // The properties go in the reverse of the order in which they were registered.
        schema->UnregisterSampleChannelProperty(AnalysisName, "Scanning Genotype");
        schema->UnregisterSampleChannelProperty(AnalysisName, "Scanning Sample Type");
    }
}

namespace {
const Rtl::TClassRegistrar RegisterServiceClass(TEMScanningService::StaticClass());
// Objects in one source file are initialised in the order they are written, so the class is
// registered before its alias.
const Rtl::TClassAliasRegistrar ServiceAlias(TEMScanningService::StaticClass(), "KORAL_ScanningService");
const Rtl::TClassRegistrar RegisterTypeImporter(TScanningSampleTypeImporter::StaticClass());
const Rtl::TClassRegistrar RegisterTypeExporter(TScanningSampleTypeExporter::StaticClass());
const Rtl::TClassRegistrar RegisterGenotypeImporter(TScanningGenotypeImporter::StaticClass());
const Rtl::TClassRegistrar RegisterGenotypeExporter(TScanningGenotypeExporter::StaticClass());
} // namespace

} // namespace ScanModel
