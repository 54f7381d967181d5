/*
 * Ties the melt-genotyping analysis to two places: the registry of object classes and the
 * experiment model's schema. Each registration override runs its TBaseAnalysisService counterpart
 * first and then adds its own entries under fixed names, which the unregister methods use again to
 * find them. The schema is looked up anew on each call; without one, the schema steps are skipped
 * while class, style sheet and column registration still go ahead. Static registrars at the end
 * make the service and column classes known during static initialisation.
 */
#include "analysis/melting/meltgeno/impMeltGenoService.h"

#include "analysis/framework/impGrouping.h"
#include "analysis/melting/meltgeno/impMeltGenoAnalysis.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModelSvc.h"

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace MeltGenoModel {

namespace {
const char* const PropertyAnalysis = "Melt Geno";
// The importer and exporter classes repeat this name and the next as literals in GetPropertyName,
// so a change here must be made there too, or the columns ask for a property that was never
// registered.
const char* const SampleTypeProperty = "Melt Geno Sample Type";
const char* const GenotypeProperty = "Melt Geno Genotype";
const char* const ExportClass = "TMeltGenoAnalysis";
const char* const ColumnSuffix = "MeltGeno";

// Yields null when Nelko is not installed, has no service manager or offers no model service, so
// each caller tests the result. The service is fetched only to prove that it is there; the schema
// itself comes from ExpModelSchema.
Intf<IEMSchema> ModelSchema() {
    Intf<IServiceManager> manager = NelkoInstalled() ? Nelko()->GetServiceManager() : nullptr;
    Intf<IService> modelService = manager ? manager->GetService(IEMExpModelService::IID) : nullptr;
    return modelService ? intDUDuvModelSvc::ExpModelSchema() : nullptr;
}
} // namespace

// The sheet is built once, on the first call, and the returned reference stays valid afterwards.
// Its single template matches the document root and writes constant text, so the output is the
// same header whatever the exported data holds.
const std::string& TEMMutDetectService::HeaderSheet() {
    static const std::string sheet = [] {
        std::string titles;
        // The escaped quotes are part of the output. The titles go into the XML unescaped, so a
        // new one must not contain a raw ampersand or less-than sign.
        const char* const columns[] = {"\"Analysis Name\"", "Included",       "Position",       "\"Sample Name\"",
                                       "\"Group\"",         "Resolution",     "Score",          "Manual Group",
                                       "\"Status Codes\"",  "\"Status Description\"", "Call"};
        // The separator precedes each title except the first, as only then is the text still
        // empty: eleven titles give ten tabs and none at the end. The XML parser turns the
        // character reference into the tab.
        for (const char* column : columns) titles += (titles.empty() ? "" : "&#9;") + std::string(column);
        return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
               "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
               "<xsl:output method=\"text\"/>\n"
               "<xsl:template match=\"/\"><xsl:text>" +
               titles + "</xsl:text></xsl:template>\n</xsl:stylesheet>\n";
    }();
    return sheet;
}

void TEMMutDetectService::AfterConstruction() {
    TBaseAnalysisService::AfterConstruction();
    FVersionDescription = "KORAL MeltGeno Analysis Module";
}

bool TEMMutDetectService::GetCanDoFactorII() {
    Intf<IVodConfigFolder> config = GetConfiguration();
    // Only the exact text "1" switches this on; "true" or "01" counts as off, and so does a
    // missing configuration.
    return config && config->DefaultValueByName("AllowFactorII", std::string()) == "1";
}

void TEMMutDetectService::RegisterAnalysis() {
    TBaseAnalysisService::RegisterAnalysis();
    Intf<IObjectClass> analysisClass = SchemaRegistry()->RegisterObjectClass(
        AnalysisName, "Melt Curve Genotyping", &TMeltGenoAnalysis::StaticClass(), "Analysis", false, std::string());
    if (analysisClass) analysisClass->SetShortName("Melt Curve Genotyping");
    AnalysisModel::RegisterCommonClasses();
    // The analysis type is built on the registered class, so both the schema and the class object
    // must exist.
    if (Intf<IEMSchema> schema = ModelSchema(); schema && analysisClass)
        schema->RegisterAnalysisType(analysisClass.get(), Category, "Experiment", {"ProgramSetup"});
    SchemaRegistry()->RegisterObjectClass("GenoSample", "MeltGeno Sample", &TGenotypeSample::StaticClass(), "Other",
                                          false, std::string());
    // The header sheet and the grouping sheet are registered together under one export class name.
    RegisterExportXSL(ExportClass, HeaderSheet(), GroupingModel::GroupingAnalysisXSL(ExportClass));
    RegisterColumnExporter(&TMeltGenoSampleTypeExporter::StaticClass(), AnalysisName, ColumnSuffix);
    RegisterColumnExporter(&TMeltGenoGenotypeExporter::StaticClass(), AnalysisName, ColumnSuffix);
    RegisterColumnImporter(&TMeltGenoSampleTypeImporter::StaticClass(), AnalysisName, ColumnSuffix);
    RegisterColumnImporter(&TMeltGenoGenotypeImporter::StaticClass(), AnalysisName, ColumnSuffix);
}

void TEMMutDetectService::RegisterAnalysisProperties() {
    TBaseAnalysisService::RegisterAnalysisProperties();
    Intf<IEMSchema> schema = ModelSchema();
    if (!schema) return;
    Intf<ISamplePropertyType> type = schema->CreatePropertyType("GroupChannelTypeProp", "GroupSampleTypePropertyType");
    schema->RegisterSampleChannelProperty(PropertyAnalysis, SampleTypeProperty, type.get());
    Intf<ISamplePropertyType> genotype = schema->CreatePropertyType("ChannelGenotype", "SamplePropType");
    schema->RegisterSampleChannelProperty(PropertyAnalysis, GenotypeProperty, genotype.get());
}

void TEMMutDetectService::UnregisterAnalysis() {
    TBaseAnalysisService::UnregisterAnalysis();
    // The type leaves the schema before its class leaves the registry, the reverse of
    // registration.
    if (Intf<IEMSchema> schema = ModelSchema()) schema->UnregisterAnalysisType(AnalysisName, Category);
    SchemaRegistry()->UnregisterObjectClass(AnalysisName);
    SchemaRegistry()->UnregisterObjectClass("GenoSample");
    AnalysisModel::UnregisterCommonClasses();
}

void TEMMutDetectService::UnregisterAnalysisProperties() {
    TBaseAnalysisService::UnregisterAnalysisProperties();
    Intf<IEMSchema> schema = ModelSchema();
    if (!schema) return;
    // The two properties go in the opposite order to their registration, under the same analysis
    // and property names.
    schema->UnregisterSampleChannelProperty(PropertyAnalysis, GenotypeProperty);
    schema->UnregisterSampleChannelProperty(PropertyAnalysis, SampleTypeProperty);
}

namespace {
const Rtl::TClassRegistrar RegisterServiceClass(TEMMutDetectService::StaticClass());
// Objects of one source file are initialised in order of definition, so the class is registered
// before this second name for it.
const Rtl::TClassAliasRegistrar ServiceAlias(TEMMutDetectService::StaticClass(), "KORAL_QualMutDetectService");
const Rtl::TClassRegistrar RegisterTypeImporter(TMeltGenoSampleTypeImporter::StaticClass());
const Rtl::TClassRegistrar RegisterTypeExporter(TMeltGenoSampleTypeExporter::StaticClass());
const Rtl::TClassRegistrar RegisterGenotypeImporter(TMeltGenoGenotypeImporter::StaticClass());
const Rtl::TClassRegistrar RegisterGenotypeExporter(TMeltGenoGenotypeExporter::StaticClass());
} // namespace

} // namespace MeltGenoModel
