/*
 * Registers the Tm Calling analysis with the schema and the experiment model, and builds the two
 * XSL sheets that turn a stored analysis into tab-separated text. HeaderSheet and RowSheet each
 * build their sheet once, on the first call, and RegisterAnalysis hands both to the export. Their
 * columns must keep the same order, since only position ties a value to its heading.
 * UnregisterAnalysis takes back the analysis type and the class, and the static registrars at the
 * end make the service class known at program start.
 */
#include "analysis/melting/tmcall/impZDMeltPeakService.h"

#include "analysis/melting/tmcall/impZDMeltPeakAnalysis.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModelSvc.h"

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace TmCallModel {

namespace {
const char* const SheetStart = R"XSL(<?xml version="1.0" encoding="ISO-8859-1"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="text" encoding="ISO-8859-1"/>
<xsl:template match="/">)XSL";
const char* const SheetEnd = R"XSL(</xsl:template>
</xsl:stylesheet>
)XSL";

// Gives 38 cells: 4 leading ones, 5 groups of 6 numbered peaks (Tm1 to Shoulder6) and 4 closing
// ones. The group order matches the lists in RowSheet, and each list must hold six items to stay
// under its headings.
std::string HeaderCells() {
    std::string cells = "\"Analysis Name\"&#9;Included&#9;Position&#9;\"Sample Name\"&#9;";
    for (const char* group : {"Tm", "Width", "Height", "Area", "Shoulder"})
        for (int k = 1; k <= 6; ++k) cells += group + std::to_string(k) + "&#9;";
    return cells + "Call&#9;ManualTms&#9;\"Status Codes\"&#9;\"Status Desc\"";
}

// Every item of a list of the sample, each followed by a tab.
std::string ListCells(const char* name) {
    return std::string("<xsl:for-each select=\"list[@name='") + name +
           "']/item\"><xsl:value-of select=\".\"/><xsl:text>&#9;</xsl:text></xsl:for-each>";
}

// A property that is absent gives empty text, so the tab written after it still keeps the columns
// in place.
std::string Prop(const char* name) { return std::string("<xsl:value-of select=\"prop[@name='") + name + "']\"/>"; }
} // namespace

const std::string& TEMMeltPeakService::HeaderSheet() {
    // The inner parentheses make a std::string first; adding SheetStart straight to a literal
    // would add two pointers, which does not compile.
    static const std::string sheet = SheetStart + ("<xsl:text>" + HeaderCells() + "</xsl:text>") + SheetEnd;
    return sheet;
}

const std::string& TEMMeltPeakService::RowSheet() {
    static const std::string sheet = [] {
        std::string s = SheetStart;
        s += "<xsl:variable name=\"analysis\" select=\"string(/TEMMeltPeakAnalysis/analysis/prop[@name='name'])\"/>";
        s += "<xsl:for-each select=\"/TEMMeltPeakAnalysis/analysis/AnalysisSamples/AnalysisSample\">";
        s += "<xsl:text>\"</xsl:text><xsl:value-of select=\"$analysis\"/><xsl:text>\"&#9;</xsl:text>";
        s += Prop("IsIncluded") + "<xsl:text>&#9;</xsl:text>";
        s += Prop("Position") + "<xsl:text>&#9;</xsl:text>";
        s += "<xsl:text>\"</xsl:text>" + Prop("name") + "<xsl:text>\"&#9;</xsl:text>";
        for (const char* list : {"Tms", "Widths", "Heights", "Amounts", "Shoulder"}) s += ListCells(list);
        s += Prop("Call") + "<xsl:text>&#9;</xsl:text>";
        s += Prop("ManualTms") + "<xsl:text>&#9;</xsl:text>";
        s += "<xsl:text>\"</xsl:text>" + Prop("WarnCodes") + "<xsl:text>\"&#9;</xsl:text>";
        s += "<xsl:text>\"</xsl:text>" + Prop("WarnDesc") + "<xsl:text>\"&#10;</xsl:text>";
        s += "</xsl:for-each>";
        return s + SheetEnd;
    }();
    return sheet;
}

void TEMMeltPeakService::AfterConstruction() {
    TBaseAnalysisService::AfterConstruction();
    FVersionDescription = "KORAL Tm Calling Analysis Module";
}

void TEMMeltPeakService::RegisterAnalysis() {
    TBaseAnalysisService::RegisterAnalysis();
    Intf<IServiceManager> manager = NelkoInstalled() ? Nelko()->GetServiceManager() : nullptr;
    Intf<IService> modelService = manager ? manager->GetService(IEMExpModelService::IID) : nullptr;
    Intf<IObjectClass> analysisClass = SchemaRegistry()->RegisterObjectClass(
        AnalysisName, "Tm Calling", &TEMMeltPeakAnalysis::StaticClass(), "Analysis", false, std::string());
    if (analysisClass) analysisClass->SetShortName("Tm Calling");
    // Without Nelko or the model service the class is still registered, but no analysis type is.
    if (modelService && analysisClass)
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(analysisClass.get(), Category, "Experiment",
                                                                {"ProgramSetup"});
    RegisterExportXSL("TEMMeltPeakAnalysis", HeaderSheet(), RowSheet());
}

void TEMMeltPeakService::UnregisterAnalysis() {
    TBaseAnalysisService::UnregisterAnalysis();
    // The type goes before the class it was registered with.
    if (Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema()) schema->UnregisterAnalysisType(AnalysisName, Category);
    SchemaRegistry()->UnregisterObjectClass(AnalysisName);
}

namespace {
const Rtl::TClassRegistrar RegisterServiceClass(TEMMeltPeakService::StaticClass());
const Rtl::TClassAliasRegistrar ServiceAlias(TEMMeltPeakService::StaticClass(), "KORAL_MeltPeakService");
} // namespace

} // namespace TmCallModel
