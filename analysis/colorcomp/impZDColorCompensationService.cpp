/*
 * Makes the Color Compensation analysis known to the model and lets the sample editor import and
 * export its dominant channel. The register overrides announce the sample property, the analysis
 * class and type, the export style sheets and the column handlers, and the unregister overrides
 * withdraw the property, handlers, type and class. On import, ValidTexts supplies one ordered list
 * for both the column scoring and the replicate check, because a text's place in that list is also
 * its channel number.
 */
#include "analysis/colorcomp/impZDColorCompensationService.h"

#include "analysis/colorcomp/impColorCompAnalysis.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/intColumnExporter.h"
#include "model/samples/intColumnImporter.h"

#include <algorithm>

using Rtl::Intf;
using namespace BaseRuntime;
using namespace BaseModel;

namespace ColorCompModel {

// ---- Column import

const std::vector<std::string>& TColorCompSEDominantChannelImporter::ValidTexts() {
    // The list is built on the first call and kept for the importer's lifetime, so FInfo must be
    // set before anything asks for it.
    if (FValidTextsMade) return FValidTexts;
    FValidTextsMade = true;
    FValidTexts = {"Water"};
    Intf<IDetectionFormat> format = FInfo ? FInfo->GetDetectionFormat() : nullptr;
    Intf<IChannelList> channels = format ? Rtl::Supports<IChannelList>(format) : nullptr;
    Intf<IEMList> list = format ? Rtl::Supports<IEMList>(format) : nullptr;
    // Water holds entry 0, so channel i lands at entry i + 1. Without a format, or if it lacks
    // either interface, the loop does not run and Water stays the sole valid text.
    for (std::int32_t i = 0; channels && list && i < list->GetCount(); ++i)
        FValidTexts.push_back(channels->GetChannelItems(i)->GetWaveLengthsDescription());
    return FValidTexts;
}

// One unknown text rejects the whole column, while empty cells are skipped, so a column of blanks
// also scores cisPerfect. The comparison is exact: "Water" passes, "water" gives cisBad.
TColumnImportScore TColorCompSEDominantChannelImporter::DataValidityScore(const TColumnTexts& column) {
    const std::vector<std::string>& valid = ValidTexts();
    for (const std::string& value : column)
        if (!value.empty() && std::find(valid.begin(), valid.end(), value) == valid.end()) return cisBad;
    return cisPerfect;
}

bool TColorCompSEDominantChannelImporter::ShowReplicateError(const std::string& value, IProperty* property) {
    const bool conflict = TSamplePropertyImporter::ShowReplicateError(value, property);
    Intf<ICCDominantChannelProperty> dominant =
        property ? Rtl::Supports<ICCDominantChannelProperty>(Intf<IProperty>(property)) : nullptr;
    // The inherited verdict stands unless it is a conflict on a dominant channel property; just
    // that case is compared again by channel number.
    if (!conflict || !dominant) return conflict;
    const std::vector<std::string>& valid = ValidTexts();
    const auto at = std::find(valid.begin(), valid.end(), value);
    // The text of the second channel sits at entry 2 and so agrees with a dominant channel of 2,
    // which lifts the conflict. An unknown text becomes -1, which is no position in the list.
    const std::int32_t index = at == valid.end() ? -1 : static_cast<std::int32_t>(at - valid.begin());
    return index != dominant->GetDominantChannel();
}

// ---- The service

void TColorCompAnalysisService::AfterConstruction() {
    TBaseAnalysisService::AfterConstruction();
    FVersionDescription = "KORAL Color Compensation Analysis Module";
}

std::vector<std::string> TColorCompAnalysisService::GetAnalysisNames() { return {AnalysisName}; }

void TColorCompAnalysisService::RegisterAnalysisProperties() {
    TBaseAnalysisService::RegisterAnalysisProperties();
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    Intf<ISamplePropertyType> type = schema->CreatePropertyType("DominantChannelProp", "SamplePropType");
    schema->RegisterSampleProperty(AnalysisName, DominantChannelPropertyName, type.get());
    schema->RegisterSamplePropertyAlias(AnalysisName, "DominantChannel", DominantChannelPropertyName);
}

void TColorCompAnalysisService::UnregisterAnalysisProperties() {
    TBaseAnalysisService::UnregisterAnalysisProperties();
    intDUDuvModelSvc::ExpModelSchema()->UnregisterSampleProperty(AnalysisName, DominantChannelPropertyName);
}

void TColorCompAnalysisService::RegisterAnalysis() {
    TBaseAnalysisService::RegisterAnalysis();
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    // The object class has to exist first, because RegisterAnalysisType takes it as an argument.
    Intf<IObjectClass> analysisClass = SchemaRegistry()->RegisterObjectClass(
        AnalysisName, "Color Compensation", &TColorCompAnalysis::StaticClass(), "Analysis", false, std::string());
    analysisClass->SetShortName("Color Comp");
    schema->RegisterAnalysisType(analysisClass.get(), "Other Methods", "Experiment", {"ProgramSetup"});
    RegisterExportXSL("TColorCompAnalysis", HeaderXSL(), RowXSL());
    RegisterColumnExporter(&TColorCompSEDominantChannelExporter::StaticClass(), AnalysisName, "Color Comp");
    RegisterColumnImporter(&TColorCompSEDominantChannelImporter::StaticClass(), AnalysisName, "Color Comp");
}

void TColorCompAnalysisService::UnregisterAnalysis() {
    TBaseAnalysisService::UnregisterAnalysis();
    // What names this package's classes goes with it, so nothing is left of an unloaded library.
    ColumnExporterRegistry()->UnregisterExporter(SampleEditorExporterType, DominantChannelColumn);
    ColumnImporterRegistry()->UnregisterImporter(SampleEditorImporterType, DominantChannelColumn);
    // The analysis type goes before the object class it was registered with, the reverse of the
    // order in RegisterAnalysis.
    intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType(AnalysisName, "Other Methods");
    SchemaRegistry()->UnregisterObjectClass(AnalysisName);
}

namespace {
const char* const SheetHead = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                              "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                              "<xsl:output method=\"text\" encoding=\"ISO-8859-1\"/>";
const char* const SheetTail = "</xsl:stylesheet>";
} // namespace

// The six tab-separated titles must keep the number and order of the fields that RowXSL writes, or
// the columns shift against their headings.
std::string TColorCompAnalysisService::HeaderXSL() {
    return std::string(SheetHead) +
           "<xsl:template match=\"/\">"
           "<xsl:text>\"AnalysisName\"&#9;Included&#9;Position&#9;SampleName&#9;\"StatusCodes\"&#9;\"StatusDesc\"</xsl:text>"
           "</xsl:template>" +
           SheetTail;
}

// The summary's properties are elements "prop" named by their attribute "name".
std::string TColorCompAnalysisService::RowXSL() {
    // Writes one line per AnalysisSample. The path ../../prop climbs from the sample past
    // AnalysisSamples to the analysis element, so the first field repeats the analysis name on
    // each line, while the fourth is the sample's own name.
    return std::string(SheetHead) +
           "<xsl:template match=\"/\">"
           "<xsl:for-each select=\"/TColorCompAnalysis/analysis/AnalysisSamples/AnalysisSample\">"
           "<xsl:text>\"</xsl:text><xsl:value-of select=\"../../prop[@name='name']\"/><xsl:text>\"&#9;</xsl:text>"
           "<xsl:value-of select=\"prop[@name='IsIncluded']\"/><xsl:text>&#9;</xsl:text>"
           "<xsl:value-of select=\"prop[@name='Position']\"/><xsl:text>&#9;</xsl:text>"
           "<xsl:value-of select=\"prop[@name='name']\"/><xsl:text>&#9;\"</xsl:text>"
           "<xsl:value-of select=\"prop[@name='WarnCodes']\"/><xsl:text>\"&#9;\"</xsl:text>"
           "<xsl:value-of select=\"prop[@name='WarnDesc']\"/><xsl:text>\"&#10;</xsl:text>"
           "</xsl:for-each></xsl:template>" +
           SheetTail;
}

namespace {
// These objects register the classes through their constructors, before any code asks for a class
// by name; the alias gives the service class a second name.
const Rtl::TClassRegistrar RegisterServiceClass(TColorCompAnalysisService::StaticClass());
const Rtl::TClassRegistrar RegisterExporterClass(TColorCompSEDominantChannelExporter::StaticClass());
const Rtl::TClassRegistrar RegisterImporterClass(TColorCompSEDominantChannelImporter::StaticClass());
const Rtl::TClassAliasRegistrar ServiceAlias(TColorCompAnalysisService::StaticClass(), "KORAL_ColourCompensationService");
} // namespace

} // namespace ColorCompModel
