// The relative quantification report.

#include "analysis/relquant/views/RelQuantReport.h"

#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "analysis/relquant/views/RelQuantComps.h"
#include "analysis/relquant/views/impRelQuantCharts.h"
#include "model/uModelClassIds.h"
#include "model/uZDutils.h"
#include "ui/reports/impZDReport.h"

namespace RelQuantViews {

using namespace BaseViews;
using namespace RelQuantModel;
using BaseModel::uZDutils::ztFormatFloat;
using BaseStore::IEMList;
using Rtl::Intf;
using Rtl::Variant;

// The order fixes the case numbers in TRelQuantSettingsTableSource::DoGetPropertyValue:
// "StatMethod" is the sixth name and so case 5. A new name goes at the end together with a new
// case.
const std::vector<std::string> SettingsColumns = {"QuantType", "ProgramDesc", "UseBackgroundCalculation",
                                                  "ExternalReference", "SubsetName", "StatMethod"};
// Same contract with TRelQuantCalibratorsSource: "CpLow" and "CpHigh" are indexes 3 and 4.
const std::vector<std::string> CalibratorColumns = {"Position", "SampleName", "TargetName", "CpLow", "CpHigh"};
// Index 1 is the one TRelQuantPairingObjectSource fills. The registration also offers both names
// as fields of "SampleInfo".
const std::vector<std::string> PairingColumns = {"PairingName", "PairingRule"};

namespace {

// Registration and removal both walk this array, so a class added here is covered by both.
const char* const ReportClasses[] = {RelQuantReportClass, EasyRelQuantReportClass};

Intf<BaseModel::IEMRoot> RootOf(Rtl::IInterface* object) { return Rtl::Supports<BaseModel::IEMRoot>(object); }

std::string NameOf(Rtl::IInterface* object) {
    Intf<BaseModel::IEMNamedObject> named = Rtl::Supports<BaseModel::IEMNamedObject>(object);
    return named ? named->GetName() : std::string();
}

// The description of the analysis' quantification type, or its stored text when the type is not known.
std::string QuantTypeText(IRelQuantAnalysis* a) {
    Intf<BaseRuntime::IObjectClass> type = a->GetQuantType();
    return type ? type->GetDescription() : a->GetQuantTypeDesc();
}

} // namespace

// The enum value is the array index, so the names have to follow the order of TPairingRule. A
// value above prNotSet gives an empty string instead of a read past the end of the array.
std::string PairingRuleText(TPairingRule rule) {
    static const char* const Names[] = {"OneToOne", "AllToAll", "AllToMean", "MeanToAll", "None", "NotSet"};
    return rule <= prNotSet ? Names[rule] : std::string();
}

// ---- Registration

void RegisterRelQuantReport(IEMReportService* service) {
    if (!service) return;
    struct TSub {
        const char *Caption, *Class, *Template, *Parent;
        bool UserSelectable;
    };
    // The class names in the second column are the keys MakeSource compares to choose a data
    // source; one changed here without the other leaves its subsection without data. "Pairing
    // Samples" names "PairingList" as its parent and can't be selected by the user on its own.
    const TSub subs[] = {
        {"Settings", "RQSettings", "RelQuantSettings.rtm", "", true},
        {"Calibrators", "RQCalibratorInfo", "RelQuantRefCalibrators.rtm", "", true},
        {"Target Names", "RelQuantData", "RelQuantTargetNames.rtm", "", true},
        {"Pairings", "PairingList", "RelQuantPairing.rtm", "", true},
        {"Pairing Samples", "SampleInfo", "RelQuantPairingSamples.rtm", "PairingList", false},
        {"Results", ResultsMetaClass, "RelQuantGroupResultsSummary.rtm", "", true},
        {"Results Bar Chart", BarChartSubSectionClass, "RelQuantBarChart.rtm", "", true},
    };
    for (const char* cls : ReportClasses) {
        service->RegisterObjectIntf(cls, &TRelQuantReportIntf::StaticClass());
        for (const TSub& s : subs) service->RegisterSubSection(cls, s.Caption, s.Class, s.Template, s.Parent, s.UserSelectable);
        AnalysisViews::RegisterAnalysisCommon(service, cls, false);
    }
    // The chart designer and the field lists are keyed by their own names, not by the report
    // class, so they are registered once, outside the loop.
    service->RegisterChartDesignerIntf(BarChartDesignerName, &TRQPairingBarChartDesignerIntf::StaticClass());
    service->RegisterClassFields("SampleInfo", PairingColumns);
    service->RegisterClassFields("RQSettings", SettingsColumns);
    service->RegisterClassFields("RQCalibratorInfo", CalibratorColumns);
    service->RegisterClassFields(ResultsMetaClass, ResultColumns);
}

void UnregisterRelQuantReport(IEMReportService* service) {
    if (!service) return;
    // Both report classes' entries go: those of "EasyRelQuant" would otherwise reach a package no longer loaded.
    for (const char* cls : ReportClasses) service->UnregisterSection(cls);
    // These are the four keys that received field lists at registration; a fifth list registered
    // there needs its key here as well.
    for (const char* fields : {"SampleInfo", "RQSettings", "RQCalibratorInfo", ResultsMetaClass})
        service->UnregisterClassFields(fields);
    service->UnregisterChartDesignerIntf(BarChartDesignerName);
    for (const char* cls : ReportClasses) service->UnregisterObjectIntf(cls);
}

// ---- Chart wrapper

Intf<IRelQuantResultList> TBarChartWrapper::GetResults() {
    // The page of results is fetched at the first call and kept, and later calls return it without
    // looking at FPage. A null outcome isn't kept, so a wrapper that had no analysis or no results
    // yet tries again at the next call.
    if (!FResults && FAnalysis)
        if (Intf<IRelQuantResultList> all = FAnalysis->GetReportResults()) FResults = all->GetGroup(FPage, BarChartPageSize);
    return FResults;
}

// ---- Sources

void TRelQuantAnalysisSourceExt::SetAnalysis(IRelQuantAnalysis* analysis) {
    // Stored before readiness is evaluated, so that the evaluation can see the new analysis; with
    // the lines swapped it would still find the previous one.
    FAnalysis = analysis;
    SetIsReady(EvaluateReady());
}

void TRelQuantSettingsTableSource::DoGetAdditionalProperties(std::vector<std::string>& names) {
    TRelQuantAnalysisSourceExt::DoGetAdditionalProperties(names);
    names.insert(names.end(), SettingsColumns.begin(), SettingsColumns.end());
}

Variant TRelQuantSettingsTableSource::DoGetPropertyValue(int row, int index) {
    Intf<IRelQuantAnalysis> a = GetAnalysis();
    // MakeSource binds this source to the calibrator list, which can have several rows, but the
    // settings describe the analysis as a whole. Row 0 carries them and further rows stay null, so
    // the settings aren't repeated for each calibrator.
    if (!a || row != 0) return Variant::Null();
    switch (index) {
    case 0: return Variant(QuantTypeText(a.get()));
    case 1: {
        Intf<AnalysisModel::IProgramAware> program = a->GetProgramInfo();
        return Variant(program ? program->GetProgramDesc() : std::string());
    }
    case 2: return Variant(std::string(a->GetMultiTarget() ? "Analyze by Target Name" : "Analyze by Channel"));
    case 3: return Variant(a->GetExtRef() ? a->GetExtRefName() : std::string("In-run"));
    case 4: return Variant(NameOf(a->GetSubset().get()));
    case 5: {
        // Checked here because StatMethodText would call an unknown method "Mean"; a value such as
        // 2 leaves the cell null instead.
        const auto method = static_cast<std::int32_t>(a->GetStatMethod());
        return method == 0 || method == 1 ? Variant(StatMethodText(method)) : Variant::Null();
    }
    default: return Variant::Null();
    }
}

void TRelQuantCalibratorsSource::DoGetAdditionalProperties(std::vector<std::string>& names) {
    BaseViews::TEMListObjectSourceExt::DoGetAdditionalProperties(names);
    names.insert(names.end(), CalibratorColumns.begin(), CalibratorColumns.end());
}

Variant TRelQuantCalibratorsSource::DoGetPropertyValue(BaseStore::IEMRoot* item, int index) {
    Intf<IRelQuantCalibratorInfo> c = item ? Rtl::Supports<IRelQuantCalibratorInfo>(Intf<BaseStore::IEMRoot>(item)) : nullptr;
    // A null item and an item of another kind both end here, so the cases below can use the
    // calibrator without further tests.
    if (!c) return Variant::Null();
    switch (index) {
    case 0: return Variant(c->GetSamplePosition());
    case 1: return Variant(c->GetSampleName());
    case 2: return Variant(c->GetTargetName());
    case 3: return Variant(ztFormatFloat(c->GetCpLow(), BaseModel::zdfCrossingPoint));
    case 4: return Variant(ztFormatFloat(c->GetCpHigh(), BaseModel::zdfCrossingPoint));
    default: return Variant::Null();
    }
}

Variant TRelQuantTargetNamesSource::DoGetValue(int row, const std::string& property) {
    Variant value = BaseViews::TEMListObjectSource::DoGetValue(row, property);
    const std::vector<std::string>& names = PropertyNames();
    // The third property holds a number that has to be shown in the efficiency format; it is found
    // by position, and letter case doesn't matter. With fewer than three names nothing is
    // reformatted, and a null stays null because it has no number to convert.
    if (names.size() > 2 && Rtl::SameText(property, names[2]) && !value.IsNull())
        return Variant(ztFormatFloat(value.AsDouble(), BaseModel::zdfEfficiency));
    return value;
}

void TRelQuantPairingObjectSource::DoGetAdditionalProperties(std::vector<std::string>& names) {
    TRelQuantAnalysisSourceExt::DoGetAdditionalProperties(names);
    names.insert(names.end(), PairingColumns.begin(), PairingColumns.end());
}

Variant TRelQuantPairingObjectSource::DoGetPropertyValue(BaseStore::IEMRoot*, int index) {
    // The rule belongs to the analysis, so the row's item is ignored and all pairings show the
    // same text. Index 0, "PairingName", gets null from this method.
    if (index == 1 && GetAnalysis()) return Variant(PairingRuleText(GetAnalysis()->GetPairingRule()));
    return Variant::Null();
}

// ---- Report object

void TRelQuantReportIntf::AddSections(IEMReport* report, IEMSectionListExt* sections) {
    // The count before the base call shows whether the base added a section. If it goes from 2 to
    // 3, the new one is at index 2 and is extended below; if it stays at 2, the last section was
    // there already and must not be touched.
    const std::int32_t before = sections ? sections->GetCount() : 0;
    TAnalysisReportIntf::AddSections(report, sections);
    Intf<IRelQuantAnalysis> a = Rtl::Supports<IRelQuantAnalysis>(FReportObject);
    if (!a || !sections || sections->GetCount() <= before) return;
    Intf<IEMSection> section = sections->GetSection(sections->GetCount() - 1);
    // The pages go into the chart's own subsection list, while the subordinate sections join the
    // list of the section itself.
    AddBarChartPages(section.get(), a.get());
    AddSubordinates(report, sections, section.get(), a.get());
}

void TRelQuantReportIntf::AddBarChartPages(IEMSection* section, IRelQuantAnalysis* a) {
    Intf<IRelQuantResultList> results = a->GetReportResults();
    const std::int32_t n = results ? results->InChartCount() : 0;
    // With no results to chart, the chart subsection keeps its own template and gets no pages.
    if (n <= 0) return;
    Intf<IEMSubSection> chart;
    // The chart is found by class name, not by caption or position; if several subsections match,
    // the last one is used.
    for (const Intf<IEMSubSection>& sub : section->GetSubSections())
        if (sub->GetSubSectionClassName() == BarChartSubSectionClass) chart = sub;
    Intf<IEMSubSectionList> pages = chart ? chart->GetSubSectionList() : nullptr;
    if (!pages) return;
    // Runs once per started page, so a partly filled last page counts too. If the page size were
    // 10, 25 results would give k = 0, 1 and 2, and 20 results would give just 0 and 1.
    for (std::int32_t k = 0; k * BarChartPageSize < n; ++k) {
        Intf<IEMSubSection> page = Rtl::Supports<IEMSubSection>(
            impZDReport::CreateReportObject("Report SubSection", RootOf(pages.get()).get(), chart->GetName()));
        Intf<IEMSubSectionExt> ext = Rtl::Supports<IEMSubSectionExt>(page);
        // Ends the whole method, so the chart keeps its own template and the pages added before
        // this point remain.
        if (!page || !ext) return;
        ext->SetReportName(chart->GetReportName());
        ext->SetSubSectionClassName(chart->GetSubSectionClassName());
        // The pages can't be chosen one by one; they take over the selection of the chart they
        // belong to.
        ext->SetUserSelectable(false);
        page->SetSelected(chart->GetSelected());
        // The tag carries the page number to MakeSource, which subtracts BarChartPageTag again.
        // That constant has to be at least 1, because MakeSource takes a smaller tag for the chart
        // itself.
        page->SetTag(k + BarChartPageTag);
        pages->AddSubSection(page.get());
        // Comes after the class name and tag are set, since MakeSource reads both to choose and
        // name the page's source.
        InitializeSubSection(section, page.get(), Rtl::Supports<AnalysisModel::IBaseAnalysis>(Intf<IRelQuantAnalysis>(a)).get());
    }
    // The pages now show the chart, so the parent turns into a blank holder; with its own template
    // it would print the results a second time.
    if (Intf<IEMSubSectionExt> ext = Rtl::Supports<IEMSubSectionExt>(chart)) ext->SetReportName(BlankTemplate);
}

void TRelQuantReportIntf::AddSubordinates(IEMReport* report, IEMSectionListExt* sections, IEMSection* section,
                                          IRelQuantAnalysis* a) {
    Intf<IRelQuantDataList> data = a->GetData();
    Intf<IEMList> genes = Rtl::Supports<IEMList>(data);
    Intf<IEMSubSectionList> target = section->GetSubSectionList();
    // The class of the caller's section list is looked up so that a separate list of the same
    // class can be created for each quantification below.
    Intf<BaseRuntime::IObjectClass> listClass = RootOf(sections) ? RootOf(sections)->GetObjectClass() : nullptr;
    if (!genes || !target || !listClass) return;
    const std::string description = "Subordinate " + QuantTypeText(a);
    for (std::int32_t i = 0; i < genes->GetCount(); ++i) {
        Intf<QuantModel::IBaseQuantAnalysis> quant = data->GetData(i)->GetQuant();
        Intf<IEMReportObjectIntf> intf = quant ? FReportService->GetObjectIntf(Rtl::Supports<BaseModel::IEMRoot>(quant).get()) : nullptr;
        // An entry without a quantification, or one whose class has no report interface, is passed
        // over, and the other entries still get their sections.
        if (!intf) continue;
        AddChildObject(intf.get());
        // The quantification fills a list of its own rather than the report's. Its sections are
        // then rebuilt as subsections of this section, so they don't appear as top-level sections.
        Intf<IEMSectionListExt> own =
            Rtl::Supports<IEMSectionListExt>(impZDReport::CreateReportObject(listClass->GetName(), nullptr, ""));
        if (!own) continue;
        intf->AddSections(report, own.get());
        for (std::int32_t s = 0; s < own->GetCount(); ++s) {
            Intf<IEMSection> subordinate = own->GetSection(s);
            // A section can't be added to a subsection list as it is, so a holder takes over its
            // name, selection and class name. The holder prints nothing itself, having the blank
            // template, and the content follows from the moved subsections.
            Intf<IEMSubSection> holder = Rtl::Supports<IEMSubSection>(
                impZDReport::CreateReportObject("Report SubSection", RootOf(target.get()).get(), subordinate->GetName()));
            Intf<IEMSubSectionExt> ext = Rtl::Supports<IEMSubSectionExt>(holder);
            if (!holder || !ext) continue;
            holder->SetSelected(subordinate->GetSelected());
            ext->SetParent(target.get());
            ext->SetReportName(BlankTemplate);
            ext->SetSubSectionClassName(subordinate->GetSectionClassName());
            ext->SetUserSelectable(true);
            holder->SetDescription(description);
            target->AddSubSection(holder.get());
            Intf<IEMSubSectionList> from = subordinate->GetSubSectionList();
            Intf<IEMSubSectionListExt> editable = Rtl::Supports<IEMSubSectionListExt>(from);
            Intf<IEMSubSectionList> into = holder->GetSubSectionList();
            // Moves from the front until the source list is empty, which keeps the order: with
            // three entries the count goes 3, 2, 1, 0. An index that counted up would skip
            // entries, because the list shrinks on each pass. The local reference keeps the entry
            // alive between its removal from one list and its addition to the other.
            while (from && editable && into && from->GetCount() > 0) {
                Intf<IEMSubSection> moved = from->GetSubSection(0);
                editable->DeleteSubSection(0);
                into->AddSubSection(moved.get());
            }
        }
    }
}

void TRelQuantReportIntf::InitializeSubSection(IEMSection* section, IEMSubSection* subSection,
                                               AnalysisModel::IBaseAnalysis* analysis) {
    // The base class goes first and may supply a source for the subsections common to all
    // analyses; the check below then leaves that source in place.
    TAnalysisReportIntf::InitializeSubSection(section, subSection, analysis);
    Intf<IRelQuantAnalysis> a = analysis ? Rtl::Supports<IRelQuantAnalysis>(Intf<AnalysisModel::IBaseAnalysis>(analysis)) : nullptr;
    if (a && subSection && !subSection->GetObjectSource()) MakeSource(section, subSection, a.get());
}

// Chooses the data source by the subsection's class name. A name that matches no branch leaves the
// subsection without a source, as do the early returns. It can be reached twice for "PairingList",
// through InitializeSubSection and through the callback of the "SampleInfo" branch.
void TRelQuantReportIntf::MakeSource(IEMSection* section, IEMSubSection* subSection, IRelQuantAnalysis* a) {
    const std::string cls = subSection->GetSubSectionClassName();
    // Shared ending of the list-based branches. The meta class and the rows are set before
    // activation, so the source never becomes active without them. The cast picks the list
    // interface of the source, which is what the subsection gets.
    auto list = [&](TEMListObjectSource* source, const char* metaClass, const Intf<IEMList>& rows) {
        source->SetMetaClassName(metaClass);
        source->SetEMList(rows.get());
        source->SetActive(true);
        AddControl(source);
        subSection->SetObjectSource(static_cast<IEMListObjectSource*>(source));
    };
    if (cls == "RQSettings") {
        auto* source = Rtl::New<TRelQuantSettingsTableSource>(ControlOwner());
        // The analysis has to be set before list() is called, because list() activates the source
        // and the settings come from the analysis, not from the rows.
        source->SetAnalysis(a);
        list(source, "RQCalibratorInfo", a->GetCalibratorInfo());
    } else if (cls == "RQCalibratorInfo") {
        list(Rtl::New<TRelQuantCalibratorsSource>(ControlOwner()), "RQCalibratorInfo", a->GetCalibratorInfo());
    } else if (cls == "RelQuantData") {
        list(Rtl::New<TRelQuantTargetNamesSource>(ControlOwner()), "RelQuantData", Rtl::Supports<IEMList>(a->GetData()));
    } else if (cls == "PairingList") {
        Intf<IEMList> pairings = Rtl::Supports<IEMList>(a->GetPairings());
        // A source over all pairings is created and activated beside the one for the report, whose
        // rows are the report pairings alone. The result isn't assigned to the subsection.
        if (pairings) {
            Intf<ViewKit::IQblObjectSource> all = CreateListObjectSource(pairings.get(), "Pairing");
            if (all) all->GetSourceObject()->SetActive(true);
        }
        auto* source = Rtl::New<TRelQuantPairingObjectSource>(ControlOwner());
        source->SetAnalysis(a);
        list(source, "Pairing", Rtl::Supports<IEMList>(a->GetReportPairings()));
    } else if (cls == "SampleInfo") {
        // The pairings' subsection is set up here when it has no source yet (its children come before it).
        Intf<ViewKit::IQblMasterSource> master = FindMasterSource(
            section, FReportObject.get(), "PairingList",
            [this, a](IEMSection* s, IEMSubSection* sub, Rtl::IInterface*) { MakeSource(s, sub, a); });
        // Without the master there is no current pairing to take samples from, so the subsection
        // stays without a source.
        if (!master) return;
        auto* source = Rtl::New<TRelQuantPairingSamplesObjectSource>(ControlOwner());
        source->SetName("PairingSamples");
        source->SetMetaClassName("SampleInfo");
        // This source gets no list of its own: its rows come from the "Pairingsamples" property of
        // the master's current pairing and change as the master moves. The links are set before
        // activation for the same reason as in list().
        source->SetMasterSource(master.get());
        source->SetMasterPropertyName("Pairingsamples");
        source->SetMasterCursorName("PairingList");
        source->SetActive(true);
        AddControl(source);
        subSection->SetObjectSource(static_cast<IEMListObjectSource*>(source));
    } else if (cls == ResultsMetaClass) {
        list(Rtl::New<TRelQuantResultsObjectSource>(ControlOwner()), ResultsMetaClass,
             Rtl::Supports<IEMList>(a->GetReportResults()));
    } else if (cls == BarChartSubSectionClass) {
        // The chart subsection itself has no page tag and gets the analysis as its root object,
        // which leads DoSetupChart to show all report results.
        if (subSection->GetTag() < 1) {
            subSection->SetObjectSource(
                CreateRootObjectSource(Rtl::Supports<BaseModel::IEMRoot>(Intf<IRelQuantAnalysis>(a)).get(), BarChartSubSectionClass).get());
            return;
        }
        // Created through the model by class id, so the registration of ChartWrapperClassId at the
        // end of the file has to be in force; otherwise there is no wrapper and the page stays
        // without a source.
        Intf<IRelQuantChartWrapper> wrapper = Rtl::Supports<IRelQuantChartWrapper>(
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(ChartWrapperClassId, nullptr, ""));
        if (!wrapper) return;
        // Reverses the numbering of AddBarChartPages: the third page has the tag BarChartPageTag +
        // 2 and so asks for page 2. Page and analysis both have to be set before the chart first
        // calls GetResults, which keeps what it fetched.
        wrapper->SetPage(subSection->GetTag() - BarChartPageTag);
        wrapper->SetAnalysis(a);
        // Each page has a source of its own; a second source of one name would be refused.
        subSection->SetObjectSource(
            CreateRootObjectSource(Rtl::Supports<BaseModel::IEMRoot>(wrapper).get(), BarChartSubSectionClass + std::to_string(subSection->GetTag())).get());
    }
}

// ---- Chart designer interface

BaseViews::TChartDesigner* TRQPairingBarChartDesignerIntf::CreateDesigner() {
    return Rtl::New<TRQResultsErrorComparisonDesigner>();
}

void TRQPairingBarChartDesignerIntf::DoSetupChart(BaseModel::IEMRoot* object) {
    // Gives null when there is no designer or it is of another class, and the setup is then
    // skipped.
    auto* designer = dynamic_cast<TRQResultsErrorComparisonDesigner*>(Designer());
    if (designer) {
        // The object tells which chart is meant: an analysis gives the complete report results, a
        // wrapper gives the results of its one page. For an object of neither kind the designer is
        // left as it was.
        if (Intf<IRelQuantAnalysis> a = Rtl::Supports<IRelQuantAnalysis>(object)) {
            designer->SetAnalysis(a.get());
            designer->SetResults(a->GetReportResults().get());
        } else if (Intf<IRelQuantChartWrapper> wrapper = Rtl::Supports<IRelQuantChartWrapper>(object)) {
            designer->SetAnalysis(wrapper->GetAnalysis().get());
            designer->SetResults(wrapper->GetResults().get());
        }
    }
}

namespace {
// Static objects, so the classes are registered as the package loads, before
// RegisterRelQuantReport can be called from outside.
const Rtl::TClassRegistrar RegisterReportClasses[] = {
    Rtl::TClassRegistrar(TRelQuantReportIntf::StaticClass()),
    Rtl::TClassRegistrar(TRQPairingBarChartDesignerIntf::StaticClass()),
    Rtl::TClassRegistrar(TBarChartWrapper::StaticClass()),
};
// Registered while the package is loaded, and again whenever the schema registry is filled anew.
const BaseModel::TModelClassIdsRegistrar WrapperClassId({
    {ChartWrapperClassId, ChartWrapperClassId, "Other", &TBarChartWrapper::StaticClass()},
});
} // namespace

} // namespace RelQuantViews
