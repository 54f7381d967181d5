/*
 * Makes relative quantification known to the experiment model when the service registers, and
 * takes the registration back when it unregisters. The overrides run the base class first, then
 * file the analysis type, its sample and analysis properties, the column importers and exporters,
 * and the two style sheets of the text export. Those sheets are built once from two parallel
 * column tables, so header and rows agree only while the tables keep the same order. The strings
 * used for unregistering must equal those used for registering, since they are the keys.
 */
#include "analysis/relquant/model/impRelQuantService.h"

#include "analysis/relquant/model/impZDRelQuantAnalysis.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/intColumnExporter.h"
#include "model/samples/intColumnImporter.h"

#include <iterator>

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace RelQuantModel {

namespace {
struct TColumn {
    const char* Text;
    bool Quoted;
};
// The header's titles, in the order of the row fields below.
const TColumn HeaderTitles[] = {
    {"Analysis Name", true},      {"Pairing Name", true},       {"Sample Name", true},
    {"Target TargetName", true},  {"Reference TargetName", true}, {"Target Cp", false},
    {"Target Cp Error", false},   {"Reference Cp ", false},     {"Reference Cp Error", false},
    {"Target/Reference Ratio", false}, {"Target/Reference Error", false}, {"Normalized Ratio", false},
    {"Normalized Ratio Error", false}, {"Status Codes", true},   {"Status Desc", true}};
// The result's summary properties after the analysis name.
const TColumn RowFields[] = {
    {"PairingName", true},   {"SampleName", true},     {"TargetTargetName", true}, {"ReferenceReferenceName", true},
    {"TargetCpMedian", false}, {"TargetCpMedianSTD", false}, {"RefCpMedian", false}, {"RefCpMedianSTD", false},
    {"ConcRatio", false},    {"ConcRatioSTD", false},  {"NormRatio", false},       {"NormRatioSTD", false},
    {"WarnCodes", true},     {"WarnDesc", true}};

// Both sheets share this frame. With the output method "text" only the content of the xsl:text and
// xsl:value-of elements reaches the file, so the line breaks between the declarations here do not
// show up in the export.
const char* const SheetStart = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                               "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
                               "<xsl:output method=\"text\" encoding=\"ISO-8859-1\"/>\n"
                               "<xsl:template match=\"/\">";
const char* const SheetEnd = "</xsl:template>\n</xsl:stylesheet>\n";

// Yields a style sheet fragment that prints a quotation mark, not the mark itself. RowSheet puts
// it on both sides of a text field; numeric fields get an empty string and stay bare.
std::string Quote(bool quoted) { return quoted ? "<xsl:text>\"</xsl:text>" : ""; }

} // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. Fifteen titles give fourteen tabs, because the last title gets none; no line break is
// written here.
const std::string& TRelQuantService::HeaderSheet() {
    static const std::string sheet = [] {
        std::string s = SheetStart;
        const std::size_t n = std::size(HeaderTitles);
        for (std::size_t i = 0; i < n; ++i) {
            const std::string q = HeaderTitles[i].Quoted ? "\"" : "";
            s += "<xsl:text>" + q + HeaderTitles[i].Text + q + (i + 1 < n ? "&#9;" : "") + "</xsl:text>";
        }
        return s + SheetEnd;
    }();
    return sheet;
}

// The analysis name is written by hand as the first cell, because it comes from the analysis
// element and not from the result. The fourteen entries of RowFields follow, each led by a tab,
// which makes fifteen cells to match the header. A line feed ends each result's row.
const std::string& TRelQuantService::RowSheet() {
    static const std::string sheet = [] {
        std::string s = SheetStart;
        s += "<xsl:variable name=\"analysis\" select=\"TRelQuantAnalysis/analysis\"/>"
             "<xsl:for-each select=\"$analysis/RelQuantResults/RelQuantResult\">"
             "<xsl:text>\"</xsl:text><xsl:value-of select=\"$analysis/prop[@name='name']\"/><xsl:text>\"</xsl:text>";
        for (const TColumn& field : RowFields)
            s += std::string("<xsl:text>&#9;</xsl:text>") + Quote(field.Quoted) + "<xsl:value-of select=\"prop[@name='" +
                 field.Text + "']\"/>" + Quote(field.Quoted);
        return s + "<xsl:text>&#10;</xsl:text></xsl:for-each>" + SheetEnd;
    }();
    return sheet;
}

void TRelQuantTargetTypeImporter::FillEnumStrings(std::vector<std::string>& strings) {
    // The words come from the identifier mapping registered for the enumeration; without one the
    // base class fills the list. The loop runs from dtTarget to dtNone and stops at the first
    // value without a word, so an entry's place in the list is its distance from dtTarget.
    Rtl::TIntToIdent word = Rtl::FindIntToIdent(GetEnumTypeInfo());
    if (!word) return TChannelEnumPropertyImporter::FillEnumStrings(strings);
    std::string text;
    for (std::int64_t value = dtTarget; value <= dtNone && word(value, text); ++value) strings.push_back(text);
}

// These must match the captions given to TN_QUANT_COLUMN in the importer and exporter classes,
// because UnregisterAnalysis rebuilds the registry keys from them.
const char* const TRelQuantService::ColumnCaptions[3] = {"Target Type", "Efficiency", "Combined Sample/Target type"};

void TRelQuantService::AfterConstruction() {
    TBaseAnalysisService::AfterConstruction();
    FVersionDescription = "KORAL Relative Quantification Analysis Modules";
}

void TRelQuantService::GetAnalysisNames(std::vector<std::string>& names) {
    names.push_back(AnalysisName);
    names.push_back(EasyAnalysisName);
}

void TRelQuantService::RegisterAnalysis() {
    TBaseAnalysisService::RegisterAnalysis();
    // Looks up the class row by the same name that the analysis unit files for TRelQuantAnalysis;
    // the short name and template flag are set on that row here.
    Intf<IObjectClass> analysisClass = Schema()->FindObjectClass(AnalysisName);
    analysisClass->SetShortName("Rel Quant");
    analysisClass->SetTemplateable(true);
    // The two set-up names are the class ids under which TRelQuantSetup and TEasyRelQuantSetup are
    // filed.
    intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(analysisClass.get(), Category, "Experiment",
                                                            {"RelQuantSetup", "EasyRelQuantSetup"});
    RegisterExportXSL(std::string(TRelQuantAnalysis::StaticClass().ClassName()), HeaderSheet(), RowSheet());
    for (Rtl::TClass exporter : {&TRelQuantTargetTypeExporter::StaticClass(), &TRelQuantEfficiencyExporter::StaticClass(),
                                 &TRelQuantCombinedTypeExporter::StaticClass()})
        RegisterColumnExporter(exporter, AnalysisName, ColumnPrefix);
    for (Rtl::TClass importer : {&TRelQuantTargetTypeImporter::StaticClass(), &TRelQuantEfficiencyImporter::StaticClass(),
                                 &TRelQuantCombinedTypeImporter::StaticClass()})
        RegisterColumnImporter(importer, AnalysisName, ColumnPrefix);
}

void TRelQuantService::RegisterAnalysisProperties() {
    TBaseAnalysisService::RegisterAnalysisProperties();
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    // The analysis later reads this property by the literal name "Target Type" to sort samples
    // into targets and references, so a renamed property would leave it without genes.
    schema->RegisterSampleChannelProperty(PropertyGroup, "Target Type",
                                          schema->CreatePropertyType("RQTargetProperty", "RQTargetPropertyType").get());
    schema->RegisterSampleChannelPropertyAlias(PropertyGroup, "TargetType", "Target Type");
    schema->RegisterSampleChannelProperty(
        PropertyGroup, "Combined Sample and Target Type",
        schema->CreatePropertyType("RQSampleTargetProperty", "RQSampleTargetPropertyType").get());
    schema->RegisterSampleChannelProperty(PropertyGroup, "Efficiency",
                                          schema->CreatePropertyType("RQEffProp", "SamplePropType").get());
    Intf<ISamplePropertyType> extRef = schema->CreatePropertyType("RQExtRefProp", "SamplePropType");
    schema->RegisterAnalysisProperty(PropertyGroup, "ExtRef", extRef.get());
}

void TRelQuantService::UnregisterAnalysis() {
    TBaseAnalysisService::UnregisterAnalysis();
    // The schema may already be gone at unloading; the columns below are removed in either case.
    if (Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema()) {
        schema->UnregisterAnalysisType(AnalysisName, Category);
        schema->UnregisterAnalysisType(EasyAnalysisName, Category);
    }
    // The column objects are this package's code: they go with it, so that the sample editor never calls into
    // an unloaded library and loading the package again files them once.
    for (const char* caption : ColumnCaptions) {
        // Prefix, colon and caption form the key, for example "Rel Quant:Efficiency".
        const std::string column = std::string(ColumnPrefix) + ":" + caption;
        ColumnExporterRegistry()->UnregisterExporter(SampleEditorExporterType, column);
        ColumnImporterRegistry()->UnregisterImporter(SampleEditorImporterType, column);
    }
}

void TRelQuantService::UnregisterAnalysisProperties() {
    TBaseAnalysisService::UnregisterAnalysisProperties();
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    if (!schema) return;
    // The names repeat those of RegisterAnalysisProperties; a sample property added there needs
    // its name here too.
    for (const char* name : {"Target Type", "Combined Sample and Target Type", "Efficiency"})
        schema->UnregisterSampleChannelProperty(PropertyGroup, name);
    schema->UnregisterAnalysisProperty(PropertyGroup, "ExtRef");
}

namespace {
// Static objects whose constructors file the classes when the library is loaded, before the
// service itself is asked for anything.
const Rtl::TClassRegistrar RegisterService(TRelQuantService::StaticClass());
const Rtl::TClassAliasRegistrar ServiceAlias(TRelQuantService::StaticClass(), "KORAL_RelQuantService");
const Rtl::TClassRegistrar RegisterTargetTypeImporter(TRelQuantTargetTypeImporter::StaticClass());
const Rtl::TClassRegistrar RegisterTargetTypeExporter(TRelQuantTargetTypeExporter::StaticClass());
const Rtl::TClassRegistrar RegisterEfficiencyImporter(TRelQuantEfficiencyImporter::StaticClass());
const Rtl::TClassRegistrar RegisterEfficiencyExporter(TRelQuantEfficiencyExporter::StaticClass());
const Rtl::TClassRegistrar RegisterCombinedTypeImporter(TRelQuantCombinedTypeImporter::StaticClass());
const Rtl::TClassRegistrar RegisterCombinedTypeExporter(TRelQuantCombinedTypeExporter::StaticClass());
} // namespace

} // namespace RelQuantModel
