/*
 * Makes the endpoint genotyping analysis known to the experiment model and removes it again.
 * Registration covers the analysis class and type, two sample properties, one analysis property,
 * the sample editor's column exporters and importers, and the style sheets for the results export.
 * Properties and analysis are handled by separate pairs of methods, each calling the base first.
 * The names are shared constants because an entry is removed by the name it was registered with; a
 * change on one side alone would leave the old entry behind.
 */
#include "analysis/endpointgeno/impEndptGenoService.h"

#include "analysis/endpointgeno/impEndptGenoAnalysis.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/intColumnExporter.h"
#include "model/samples/intColumnImporter.h"

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace EndpointGenoModel {

namespace {
// Exporter names put the prefix first, as in "Endpt:Genotype", while importer names put it last,
// as in "Genotype:Endpt".
constexpr const char* ColumnPrefix = "Endpt";
// The property names serve as keys within the analysis, for registering as well as unregistering.
constexpr const char* SampleTypeProperty = "EndPt Sample Type";
constexpr const char* GenotypeProperty = "EndPt Genotype";
constexpr const char* ExternalExperimentProperty = "Endpt External Experiment";
// Used both as the property type's class in RegisterAnalysisProperties and as the name under which
// RegisterAnalysis registers TExtExpProperty, so the two must agree.
constexpr const char* ExternalExperimentClass = "EndptGenoExtExp";

// The results export's style sheets (XSLT 1.0, text output), applied to the summary of one analysis wrapped in
// an element named after its class. Columns are tab-separated; the header has no final line break, as the
// export puts the experiment's column in front of it and ends the line itself.
const std::string HeaderXSL =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    "<xsl:output method=\"text\" encoding=\"ISO-8859-1\"/>\n"
    "<xsl:template match=\"/\">"
    "<xsl:text>\"Analysis Name\"&#9;Included&#9;Position&#9;\"Sample Name\"&#9;X-Fluor&#9;Y-Fluor&#9;ManualCall&#9;"
    "Call&#9;Score&#9;Status Codes&#9;Status Desc</xsl:text>"
    "</xsl:template>\n"
    "</xsl:stylesheet>\n";

// Writes one line per AnalysisSample, so an analysis without samples gives no text. The eleven
// values must keep the order of the header's eleven columns; PeakWtFluor falls under X-Fluor and
// PeakMutFluor under Y-Fluor. Tabs and line breaks stand inside xsl:text because XSLT drops white
// space between the elements of a style sheet, so the indentation here never reaches the output.
// Unlike the header, each row ends its own line.
const std::string RowXSL =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    "<xsl:output method=\"text\" encoding=\"ISO-8859-1\"/>\n"
    "<xsl:template match=\"/\">\n"
    "  <xsl:variable name=\"analysis\" select=\"TEndptGenoAnalysis/analysis\"/>\n"
    "  <xsl:for-each select=\"$analysis/AnalysisSamples/AnalysisSample\">\n"
    "    <xsl:text>\"</xsl:text><xsl:value-of select=\"$analysis/prop[@name='name']\"/><xsl:text>\"&#9;</xsl:text>\n"
    "    <xsl:value-of select=\"prop[@name='IsIncluded']\"/><xsl:text>&#9;</xsl:text>\n"
    "    <xsl:value-of select=\"prop[@name='Position']\"/><xsl:text>&#9;</xsl:text>\n"
    "    <xsl:text>\"</xsl:text><xsl:value-of select=\"prop[@name='name']\"/><xsl:text>\"&#9;</xsl:text>\n"
    "    <xsl:value-of select=\"prop[@name='PeakWtFluor']\"/><xsl:text>&#9;</xsl:text>\n"
    "    <xsl:value-of select=\"prop[@name='PeakMutFluor']\"/><xsl:text>&#9;</xsl:text>\n"
    "    <xsl:value-of select=\"prop[@name='ManualCall']\"/><xsl:text>&#9;</xsl:text>\n"
    "    <xsl:value-of select=\"prop[@name='Call']\"/><xsl:text>&#9;</xsl:text>\n"
    "    <xsl:value-of select=\"prop[@name='Score']\"/><xsl:text>&#9;</xsl:text>\n"
    "    <xsl:text>\"</xsl:text><xsl:value-of select=\"prop[@name='WarnCodes']\"/><xsl:text>\"&#9;</xsl:text>\n"
    "    <xsl:text>\"</xsl:text><xsl:value-of select=\"prop[@name='WarnDesc']\"/><xsl:text>\"&#10;</xsl:text>\n"
    "  </xsl:for-each>\n"
    "</xsl:template>\n"
    "</xsl:stylesheet>\n";
} // namespace

// ---- Columns

bool TEndPtGenoGenotypeImporter::ShowReplicateError(const std::string& value, IProperty* property) {
    // The base decides first, and this class can only withdraw an error, not add one.
    if (!TSamplePropertyImporter::ShowReplicateError(value, property)) return false;
    Intf<AnalysisModel::IGenotypeSampleProperty> genotype =
        property ? Rtl::Supports<AnalysisModel::IGenotypeSampleProperty>(property) : nullptr;
    // An imported value equal to the genotype text the property already has is no conflict, so no
    // error is shown. Without a genotype property there is nothing to compare, and the base's
    // decision to show the error stands. The comparison is exact, letter case included.
    return !genotype || genotype->GetText() != value;
}

// ---- TEndptGenoService

void TEndptGenoService::AfterConstruction() {
    // The base runs first so that the description set below is the one that remains.
    TBaseAnalysisService::AfterConstruction();
    FVersionDescription = "KORAL Endpoint Genotyping Module";
}

// The service offers a single analysis, and the same name is the key for its class, properties and
// columns.
std::vector<std::string> TEndptGenoService::GetAnalysisNames() { return {AnalysisName}; }

// Both style sheet methods return references to constants of this module, so a caller that may
// outlive the module needs its own copy.
const std::string& TEndptGenoService::HeaderStyleSheet() { return HeaderXSL; }
const std::string& TEndptGenoService::RowStyleSheet() { return RowXSL; }

// Sample type and genotype are registered as properties of a sample, the external experiment as a
// property of the whole analysis. UnregisterAnalysisProperties has to mirror this split, since the
// schema has separate calls for the two kinds.
void TEndptGenoService::RegisterAnalysisProperties() {
    TBaseAnalysisService::RegisterAnalysisProperties();
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    Intf<ISamplePropertyType> sampleType = schema->CreatePropertyType("GroupingSample", "EndPtSampleTypePropertyType");
    schema->RegisterSampleProperty(AnalysisName, SampleTypeProperty, sampleType.get());
    Intf<ISamplePropertyType> genotype = schema->CreatePropertyType("Genotype", "SamplePropType");
    schema->RegisterSampleProperty(AnalysisName, GenotypeProperty, genotype.get());
    Intf<ISamplePropertyType> external = schema->CreatePropertyType(ExternalExperimentClass, "SamplePropType");
    schema->RegisterAnalysisProperty(AnalysisName, ExternalExperimentProperty, external.get());
}

void TEndptGenoService::RegisterAnalysis() {
    TBaseAnalysisService::RegisterAnalysis();
    // The class found here is used straight away, so it must already be in the schema; the base
    // call therefore has to stay ahead of this lookup.
    Intf<IObjectClass> analysisClass = Schema()->FindObjectClass(AnalysisName);
    analysisClass->SetShortName("Endpoint Genotyping");
    analysisClass->SetTemplateable(true);
    AnalysisModel::RegisterCommonClasses();
    // The type is registered under AnalysisGroup, and UnregisterAnalysis must name the same group
    // to remove it.
    intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(analysisClass.get(), AnalysisGroup, "Experiment",
                                                            {"EndptGenoSetup"});
    // The registries receive the address of a class object that lives in this module, which is why
    // the columns must be unregistered before the module goes away.
    RegisterColumnExporter(&TEndptGenoSampleTypeExporter::StaticClass(), AnalysisName, ColumnPrefix);
    RegisterColumnExporter(&TEndptGenoGenotypeExporter::StaticClass(), AnalysisName, ColumnPrefix);
    RegisterColumnImporter(&TEndPtGenoSampleTypeImporter::StaticClass(), AnalysisName, ColumnPrefix);
    RegisterColumnImporter(&TEndPtGenoGenotypeImporter::StaticClass(), AnalysisName, ColumnPrefix);
    SchemaRegistry()->RegisterObjectClass(ExternalExperimentClass, "EndptGeno External Experiment Property",
                                          &AnalysisModel::TExtExpProperty::StaticClass(), "Other", false, "");
    // The key is the class name, which is also the root element that RowXSL selects from. Renaming
    // TEndptGenoAnalysis means changing the path in the style sheet too, or the export would find
    // no samples.
    RegisterExportXSL(std::string(TEndptGenoAnalysis::StaticClass().ClassName()), HeaderXSL, RowXSL);
}

// Removes what RegisterAnalysisProperties added, with the same analysis and property names.
void TEndptGenoService::UnregisterAnalysisProperties() {
    TBaseAnalysisService::UnregisterAnalysisProperties();
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    schema->UnregisterSampleProperty(AnalysisName, GenotypeProperty);
    schema->UnregisterSampleProperty(AnalysisName, SampleTypeProperty);
    schema->UnregisterAnalysisProperty(AnalysisName, ExternalExperimentProperty);
}

void TEndptGenoService::UnregisterAnalysis() {
    TBaseAnalysisService::UnregisterAnalysis();
    intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType(AnalysisName, AnalysisGroup);
    // Balances the RegisterCommonClasses call in RegisterAnalysis, so the two must be kept as a
    // pair.
    AnalysisModel::UnregisterCommonClasses();
    SchemaRegistry()->UnregisterObjectClass(ExternalExperimentClass);
    // The column objects are this package's code: they go with it, so the sample editor never calls into an
    // unloaded library.
    const std::string prefix = ColumnPrefix;
    // The full names are rebuilt here as "Endpt:Sample Type" and "Endpt:Genotype". They have to
    // match the names the exporters were registered with, so a renamed or added column needs a
    // change in this list.
    for (const std::string& column : {prefix + ":Sample Type", prefix + ":Genotype"})
        ColumnExporterRegistry()->UnregisterExporter(SampleEditorExporterType, column);
    // Importers use the reverse order, giving "Sample Type:Endpt" and "Genotype:Endpt".
    for (const std::string& column : {"Sample Type:" + prefix, "Genotype:" + prefix})
        ColumnImporterRegistry()->UnregisterImporter(SampleEditorImporterType, column);
}

namespace {
// Registers the service and column classes during static setup, ahead of any call to the service's
// own registration methods.
const Rtl::TClassRegistrar RegisterService(TEndptGenoService::StaticClass());
// Gives the service class a second name, so a lookup by either name leads to the same class.
const Rtl::TClassAliasRegistrar ServiceAlias(TEndptGenoService::StaticClass(), "KORAL_EndptGenoService");
const Rtl::TClassRegistrar RegisterSampleTypeExporter(TEndptGenoSampleTypeExporter::StaticClass());
const Rtl::TClassRegistrar RegisterGenotypeExporter(TEndptGenoGenotypeExporter::StaticClass());
const Rtl::TClassRegistrar RegisterSampleTypeImporter(TEndPtGenoSampleTypeImporter::StaticClass());
const Rtl::TClassRegistrar RegisterGenotypeImporter(TEndPtGenoGenotypeImporter::StaticClass());
} // namespace

} // namespace EndpointGenoModel
