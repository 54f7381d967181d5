// The report of quantification analyses.

#include "analysis/quantification/quant/views/BaseQuantReport.h"

#include "analysis/quantification/quant/views/AmplificationCurveReport.h"
#include "analysis/quantification/quant/views/impCyclingCharts.h"
#include "analysis/quantification/quant/views/uBaseQuantComps.h"
#include "model/intPropertyTypes.h"

namespace QuantViews {

using namespace BaseViews;
using AnalysisModel::IBaseAnalysis;
using QuantModel::IBaseQuantAnalysis;
using Rtl::Intf;
using Rtl::Variant;

// Feeds the quantification report. Registration gives the report service the standard-curve
// designer and the printable fields, and InitializeSubSection later picks a data source for each
// sub-section by its class name. The header row reads the report object itself, while the sample
// rows and the statistics hang below that header as detail lists. The chart classes take their
// curve, samples and channel ratio from the same analysis interface. A null service makes both
// registration functions do nothing.
void RegisterQuantReport(IEMReportService* service) {
    if (!service) return;
    service->RegisterChartDesignerIntf(QuantStdCurveDesignerName, &TQuantStdCurveIntf::StaticClass());
    service->RegisterClassFields(SampleSettingsClassName,
                                 {S_SAMPLE_SETTINGS_FIELD_NAMES.begin(), S_SAMPLE_SETTINGS_FIELD_NAMES.end()});
    service->RegisterClassFields(QuantSampleClassName, {S_CYC_FIELD_NAMES.begin(), S_CYC_FIELD_NAMES.end()});
    service->RegisterClassFields(QuantSampleClassName,
                                 {S_ABS_QUANT_FIELD_NAMES.begin(), S_ABS_QUANT_FIELD_NAMES.end()});
}

void UnregisterQuantReport(IEMReportService* service) {
    if (!service) return;
    service->UnregisterClassFields(SampleSettingsClassName);
    service->UnregisterChartDesignerIntf(QuantStdCurveDesignerName);
}

// ---- Header row

void TQuantHeaderSource::DoGetAdditionalProperties(std::vector<std::string>& names) {
    TEMRootObjectSourceExt::DoGetAdditionalProperties(names);
    names.insert(names.end(), S_QUANT_HEADER_FIELD_NAMES.begin(), S_QUANT_HEADER_FIELD_NAMES.end());
}

Variant TQuantHeaderSource::DoGetPropertyValue(int row, int index) {
    Intf<IBaseQuantAnalysis> analysis = Rtl::Supports<IBaseQuantAnalysis>(GetEMRoot());
    if (!analysis) return TEMRootObjectSourceExt::DoGetPropertyValue(row, index);
    // Indexes 0 and 1 follow the order of S_QUANT_HEADER_FIELD_NAMES, so Units is 0 and
    // ChannelRatioDesc is 1. Reordering that array means changing these tests too.
    if (index == 0) {
        // The units are reached from the experiment data through the analysis properties to the
        // property named "Units". A null at one step makes the later ones null as well, so a
        // broken chain prints an empty cell instead of failing.
        Intf<BaseModel::IExperimentDataSource> data = analysis->GetExpData();
        Intf<BaseModel::IAnlsAndSampleInfo> info = data ? data->GetAnlsAndSampleInfo() : nullptr;
        Intf<BaseModel::IPropertyList> properties = info ? info->GetAnalysisProperties() : nullptr;
        Intf<BaseModel::IProperty> units = properties ? properties->PropertyByTypeName("Units") : nullptr;
        Intf<QuantModel::IQuantUnitsProperty> text = units ? Rtl::Supports<QuantModel::IQuantUnitsProperty>(units) : nullptr;
        return text ? Variant(text->GetUnits()) : Variant::Null();
    }
    if (index == 1) {
        Intf<BaseModel::IChannelRatio> ratio = analysis->GetChannelRatio();
        return ratio ? Variant(ratio->AsString()) : Variant::Null();
    }
    return TEMRootObjectSourceExt::DoGetPropertyValue(row, index);
}

// ---- Sample settings

TQuantSampleSettingsSource::TQuantSampleSettingsSource(Rtl::TComponent* owner) : TQblObjectSource(owner) {
    SetPropertyNames({S_SAMPLE_SETTINGS_FIELD_NAMES.begin(), S_SAMPLE_SETTINGS_FIELD_NAMES.end()});
    // There is no sample list yet, so the source starts out not ready. SetSampleList evaluates
    // readiness again once it has a list.
    SetIsReady(false);
}

void TQuantSampleSettingsSource::SetSampleList(AnalysisModel::IAnalysisSampleList* samples) {
    FSamples = Intf<AnalysisModel::IAnalysisSampleList>(samples);
    // The indexes point into the previous list and would pick wrong samples from the new one. The
    // caller chooses rows afresh through Indexes() after this call; until then the source is ready
    // but has no rows.
    FIndexes.clear();
    SetIsReady(EvaluateReady());
    SourceChanged(this, ViewKit::sckContent, -1, -1);
}

// Translates a table row into a list index through FIndexes. With FIndexes holding 4 and 7, row 1
// gives the sample at index 7, while row 2 is out of range and gives null, as does a missing list.
Intf<AnalysisModel::IAnalysisSample> TQuantSampleSettingsSource::SampleOf(int row) {
    if (!FSamples || row < 0 || row >= GetRowCount()) return nullptr;
    return FSamples->GetSample(FIndexes[static_cast<std::size_t>(row)]);
}

Intf<Rtl::IInterface> TQuantSampleSettingsSource::RowObject(int row) { return Intf<Rtl::IInterface>(SampleOf(row)); }

Variant TQuantSampleSettingsSource::DoGetValue(int row, const std::string& property) {
    Intf<AnalysisModel::IAnalysisSample> sample = SampleOf(row);
    if (!sample) return Variant::Null();
    if (property == S_SAMPLE_SETTINGS_FIELD_NAMES[0]) return Variant(sample->GetPosition());
    if (property == S_SAMPLE_SETTINGS_FIELD_NAMES[1]) return Variant(sample->GetName());
    if (property == S_SAMPLE_SETTINGS_FIELD_NAMES[2]) return Variant(sample->GetSampleTypeDesc());
    // CpRange and ConcRange have no value of their own here: each row that has a sample shows the
    // same fixed text.
    if (property == S_SAMPLE_SETTINGS_FIELD_NAMES[3] || property == S_SAMPLE_SETTINGS_FIELD_NAMES[4])
        return Variant(std::string("n/a"));
    return Variant::Null();
}

// ---- Report object

TQuantHeaderSource* TQuantAnalysisIntf::NewHeaderSource(Rtl::TComponent* owner) {
    return Rtl::New<TQuantHeaderSource>(owner);
}

// Builds a header source over the report object and attaches it to the sub-section. It serves both
// the header sub-section itself and, through HeaderOf, the detail sub-sections that need a master.
// A report object that is null or no EM root leaves the sub-section untouched.
void TQuantAnalysisIntf::SetupHeader(IEMSubSection* subSection, Rtl::IInterface* reportObject) {
    Intf<BaseModel::IEMRoot> root = reportObject ? Rtl::Supports<BaseModel::IEMRoot>(Intf<Rtl::IInterface>(reportObject)) : nullptr;
    if (!root) return;
    TQuantHeaderSource* source = NewHeaderSource(ControlOwner());
    // The class name and the root object are set before activation, so the source has its schema
    // and its data by the time it starts running.
    source->SetMetaClassName(GetAnalysisClassName());
    source->SetEMRoot(root.get());
    source->SetActive(true);
    subSection->SetObjectSource(static_cast<ViewKit::IQblObjectSource*>(source));
}

Intf<ViewKit::IQblMasterSource> TQuantAnalysisIntf::HeaderOf(IEMSection* section, Rtl::IInterface* reportObject) {
    // The lambda lets FindMasterSource set up a header sub-section exactly as InitializeSubSection
    // does, so the sample rows and the statistics share one way of building their master.
    return FindMasterSource(section, reportObject, GetAnalysisClassName(),
                            [this](IEMSection*, IEMSubSection* sub, Rtl::IInterface* object) { SetupHeader(sub, object); });
}

namespace {
// The header's own pipeline runs its cursor past the header's one row before the sibling sub-sections print, so
// the sample rows and the statistics follow a cursor of their own, kept on that row.
Intf<ViewKit::IQblMasterSource> PinnedRows(const Intf<ViewKit::IQblMasterSource>& header) {
    // A null header, or one without a master object source, has no cursor to place and is returned
    // as it came.
    if (ViewKit::TQblObjectSource* source = header ? header->GetMasterObjectSource() : nullptr)
        source->CursorByName(QuantRowsCursorName)->SetCurrentRow(0);
    return header;
}
} // namespace

void TQuantAnalysisIntf::InitializeSubSection(IEMSection* section, IEMSubSection* subSection, IBaseAnalysis* analysis) {
    TAnalysisReportIntf::InitializeSubSection(section, subSection, analysis);
    if (!subSection) return;
    // The class name selects the branch. A sub-section of a class not named below keeps whatever
    // the base class set up for it.
    const std::string className = subSection->GetSubSectionClassName();
    const std::string analysisClass = GetAnalysisClassName();
    if (className == analysisClass) {
        SetupHeader(subSection, FReportObject.get());
    } else if (className == QuantSampleClassName) {
        Intf<ViewKit::IQblMasterSource> header = PinnedRows(HeaderOf(section, FReportObject.get()));
        auto* source = Rtl::New<TQuantObjectSource>(ControlOwner(), false);
        source->SetName("SampleList");
        source->SetMetaClassName(QuantSampleClassName);
        // These settings link the list to the header: the rows are the ReportSampleList property
        // of the object under the QuantReportRows cursor, which PinnedRows has put on row 0. They
        // are in place before SetActive, so the list does not start without its master.
        source->SetMasterSource(header.get());
        source->SetMasterPropertyName("ReportSampleList");
        source->SetMasterCursorName(QuantRowsCursorName);
        source->SetActive(true);
        subSection->SetObjectSource(static_cast<IEMListObjectSource*>(source));
    } else if (className == QuantStatClassName) {
        Intf<ViewKit::IQblMasterSource> header = PinnedRows(HeaderOf(section, FReportObject.get()));
        // The statistics follow the same pinned cursor as the sample rows, but read the header
        // object's Statistics property. The result may be null, which is why it is tested before
        // it is activated.
        Intf<ViewKit::IQblObjectSource> stats =
            CreateChildListObjectSource(header.get(), QuantStatClassName, "Statistics", QuantRowsCursorName, "Statistics");
        // The report's pipelines read only running sources.
        if (stats) stats->GetSourceObject()->SetActive(true);
        subSection->SetObjectSource(stats.get());
    } else if (className == SampleSettingsClassName) {
        // The quantification reports print no per-sample settings table.
        IEMSubSectionList* parent = subSection->GetParent();
        // A sub-section that names no parent list is looked for in the section's own list. If that
        // list does not offer the editing interface, nothing is deleted and the sub-section stays.
        if (!parent && section) parent = section->GetSubSectionList().get();
        Intf<IEMSubSectionListExt> editable = parent ? Rtl::Supports<IEMSubSectionListExt>(parent) : nullptr;
        for (std::int32_t i = 0; editable && i < parent->GetCount(); ++i)
            if (parent->GetSubSection(i).get() == subSection) {
                // The entry is found by identity, because DeleteSubSection takes a position and
                // other entries may have the same class. The loop ends right after the deletion,
                // since the positions it counts by have then shifted.
                editable->DeleteSubSection(i);
                break;
            }
    }
}

// ---- Report charts

Intf<QuantModel::IStdCurve> TQuantStdCurveIntf::GetCurve(BaseModel::IEMRoot* root) {
    // The curve is asked of the analysis on every call and not kept here. A root that is null or
    // no quantification analysis gives no curve.
    Intf<IBaseQuantAnalysis> analysis = root ? Rtl::Supports<IBaseQuantAnalysis>(root) : nullptr;
    return analysis ? analysis->GetStandardCurve() : nullptr;
}

void TQuantAmpCurveIntf::BeforeDestruction() {
    // The designer is handed a bare pointer to the sample source, so the source is released only
    // after the base class has done its own teardown.
    TAnalysisDesignerIntf::BeforeDestruction();
    FSamples.reset();
}

TChartDesigner* TQuantAmpCurveIntf::CreateDesigner() { return Rtl::New<TCyclingAmpCurveDesigner>(nullptr); }

void TQuantAmpCurveIntf::DoSetupAnalysisChart(IBaseAnalysis* analysis) {
    TAnalysisDesignerIntf::DoSetupAnalysisChart(analysis);
    Intf<IBaseQuantAnalysis> quant = Rtl::Supports<IBaseQuantAnalysis>(analysis);
    auto* designer = dynamic_cast<TCyclingAmpCurveDesigner*>(Designer());
    if (!quant || !designer) return;
    Intf<BaseModel::IDetectionFormat> format;
    FindDetectionFormat(analysis, format);
    designer->SetDetectionFormat(format.get());
    designer->SetAnalysis(quant.get());
    // The sample source is created on the first setup and reused by later ones, which only
    // exchange the list inside it. It has no owner component, so FSamples is what frees it.
    if (!FSamples) {
        FSamples.reset(Rtl::New<TEMListObjectSource>(nullptr));
        FSamples->SetActive(true);
    }
    // The designer takes its samples from the analysis's report sample list, so the curves cover
    // the same samples as the report's sample rows.
    FSamples->SetEMList(Rtl::Supports<BaseStore::IEMList>(quant->GetReportSampleList()).get());
    designer->SetSampleObjectList(FSamples.get());
    AssignRatioToActiveLinks(designer, quant->GetChannelRatio().get());
}

namespace {
// Constructing this array during static initialisation registers the classes. A concrete class
// added to this report needs an entry of its own; TQuantAnalysisIntf has none, as its pure virtual
// GetAnalysisClassName makes it abstract.
const Rtl::TClassRegistrar RegisterQuantReportClasses[] = {
    Rtl::TClassRegistrar(TQuantHeaderSource::StaticClass()),
    Rtl::TClassRegistrar(TQuantSampleSettingsSource::StaticClass()),
    Rtl::TClassRegistrar(TQuantStdCurveIntf::StaticClass()),
    Rtl::TClassRegistrar(TQuantAmpCurveIntf::StaticClass()),
};
} // namespace

} // namespace QuantViews
