// The plate family's run pane.

#include "ui/instrument/plate/fVKTRunPane.h"

#include "app/application/impZDApplication.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/impexp/intImpExp.h"
#include "foundation/framework/services/intService.h"
#include "instrument/impZDRun.h"
#include "instrument/intATInstrument.h"
#include "instrument/plate/impVKTDevice.h"
#include "instrument/plate/impVKTInstrument.h"
#include "instrument/xrl/intXRL.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impZDSample.h"
#include "persistence/intZDPersistence.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sys/Spawn.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/Dialogs.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/PageControl.h"
#include "platform/ui/uikit/StdCtrls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/instrument/fATRunPane.h"
#include "ui/instrument/plate/fDetectionFormats.h"
#include "ui/instrument/plate/impVKTChart.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "ui/shell/intZDNavigator.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/OSGUIBroker.h"
#include "ui/viewkit/ViewKitControls.h"
#include "ui/viewkit/ViewKitDialogs.h"
#include "ui/viewkit/ViewKitPanels.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace VKTPanes {

using Rtl::Intf;
using DevicePanes::Instr::IEMKnownInstrument;
namespace Instr = DeviceModel::intZDInstrument;
namespace AT = DeviceModel::intATInstrument;
namespace VE = VKTModel::intVKTExpModel;
namespace VR = VKTModel::impVKTRun;

namespace {

struct THourglass {
    THourglass() {
        if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~THourglass() {
        if (qApp) QApplication::restoreOverrideCursor();
    }
};

// Segment table columns: target, acquisition mode, hold, ramp rate, acquisitions per degree, second target, step
// size, step delay.
constexpr int ColSlope = 3;
constexpr int ColAcqMode = 1;
constexpr int ColumnCount = 8;
constexpr const char* SegmentColumns[ColumnCount] = {"dlcTargetTemp", "dlcAcqMode", "dlcHold",      "dlcSlope",
                                                     "dlcAcqPerDegree", "dlcSecTarget", "dlcStepSize", "dlcStepDelay"};

// E = editable, - = read-only, by analysis mode and acquisition mode.
constexpr const char* EditableCells[4][4] = {
    // amNone      amSingle    amContinuous amStep
    {"EEEE-EEE", "-E------", "-E------", "-E------"}, // None
    {"EEEE-EEE", "EEEE-EEE", "EEEE-EEE", "-E------"}, // Quantification
    {"EEEE----", "-E------", "EE--E---", "-E------"}, // Melting Curves
    {"EEEE----", "-E------", "EE--E---", "-E------"}, // Color Compensation
};

UiKit::TLabel* NewLabel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, const char* caption,
                        int left, int top, int width = 110) {
    auto* l = Rtl::New<UiKit::TLabel>(owner);
    l->SetName(name);
    l->SetParent(parent);
    l->SetBounds(left, top, width, 18);
    l->SetCaption(caption);
    return l;
}

} // namespace

TVKTAnalysisKind AnalysisKindOf(const std::string& analysisMode) {
    static const char* const names[] = {"None", "Quantification", "Melting Curves", "Color Compensation"};
    for (int i = 0; i < 4; ++i)
        if (analysisMode == names[i]) return static_cast<TVKTAnalysisKind>(i);
    return akOther;
}

bool SegmentCellEditable(const std::string& analysisMode, BaseModel::TATAcquisitionMode acquisition, int column) {
    const TVKTAnalysisKind kind = AnalysisKindOf(analysisMode);
    if (kind == akOther || column < 0 || column >= ColumnCount || acquisition < 0 || acquisition > 3) return false;
    return EditableCells[kind][acquisition][column] == 'E';
}

// ---- Construction

TVKTRunPane::TVKTRunPane(Rtl::TComponent* owner) : DevicePanes::TTabbedRunPane(owner) {
    SetName("VKTRunPane");
    UseCurFluorDesigner = false;
    FBarcodeTarget = std::make_unique<BaseViews::TShellMessageTarget>([this](const Core::TMessage& m) {
        if (m.Msg == WM_DELAYED_BARCODE_READ) WMDelayedBarcodeRead();
    });
    BuildForm();

    RunPreviewDesigner = Rtl::New<TVKTRunPreviewDesigner>(this);
    RunPreviewDesigner->SetName("RunPreviewDesigner");
    BaseViews::TDesignerLink* preview = RunOverviewChart->DesignerLinks().Add();
    preview->SetDesigner(RunPreviewDesigner);
    RunOverviewChart->SetActiveDesigner(RunPreviewDesigner);

    TrayCurFluorDesigner = Rtl::New<TVKTTrayCurFluorDesigner>(this);
    TrayCurFluorDesigner->SetName("TrayCurFluorDesigner");
    TrayCurFluorDesigner->SetActive(false);
    ExposureHxDesigner = Rtl::New<TExposureHxDesigner>(this);
    ExposureHxDesigner->SetName("ExposureHxDesigner");
    ExposureHxDesigner->SetActive(false);
    for (BaseViews::IChartDesigner* designer : {static_cast<BaseViews::IChartDesigner*>(TrayCurFluorDesigner),
                                                static_cast<BaseViews::IChartDesigner*>(ExposureHxDesigner)})
        for (BaseViews::TBaseDesignedChart* chart : {TopChart, LeftChart, RightChart}) {
            BaseViews::TDesignerLink* link = chart->DesignerLinks().Add();
            link->SetDesigner(designer);
            link->SetSelections(SampleSelection);
        }

    if (Intf<BaseRuntime::IPublisher> publisher = BaseRuntime::NelkoInstalled() ? BaseRuntime::Nelko()->GetPublisher() : nullptr)
        publisher->Subscribe("VKT_Experiment_Model", "Instrument Warning",
                             BaseRuntime::TArticleHandler::Bind<&TVKTRunPane::HandleInstrumentWarnings>(this));
}

TVKTRunPane::~TVKTRunPane() {
    if (Intf<BaseRuntime::IPublisher> publisher = BaseRuntime::NelkoInstalled() ? BaseRuntime::Nelko()->GetPublisher() : nullptr)
        publisher->Unsubscribe("VKT_Experiment_Model", "Instrument Warning",
                               BaseRuntime::TArticleHandler::Bind<&TVKTRunPane::HandleInstrumentWarnings>(this));
}

void TVKTRunPane::BeforeDestruction() {
    FGoing = true;
    SetBarcodeHandler(false);
    FBarcodeTarget.reset();
    DevicePanes::TTabbedRunPane::BeforeDestruction();
}

void TVKTRunPane::BuildForm() {
    GroupBox1->SetHeight(150);
    auto* setup = Rtl::New<UiKit::TPanel>(this);
    setup->SetName("pnlVKTSetup");
    setup->SetParent(GroupBox1);
    setup->SetAlign(UiKit::alBottom);
    setup->SetHeight(84);
    lblSeekThreshold = NewLabel(this, setup, "lblSeekThreshold", "Seek Threshold", 4, 60);
    lblSeekThreshold->SetVisible(false);
    spnThreshold = Rtl::New<UiKit::TSpinEdit>(this);
    spnThreshold->SetName("spnThreshold");
    spnThreshold->SetParent(setup);
    spnThreshold->SetRange(0, 100);
    spnThreshold->SetVisible(false);
    lblInstrumentType = NewLabel(this, setup, "lblInstrumentType", "Instrument Type:", 4, 60);
    lblInstrumentType->SetVisible(false);
    lblDetectFormat = NewLabel(this, setup, "lblDetectFormat", "Detection Format", 4, 6);
    cbxDetectFormat = Rtl::New<ViewKit::TCUIComboBox>(this);
    cbxDetectFormat->SetName("cbxDetectFormat");
    cbxDetectFormat->SetParent(setup);
    cbxDetectFormat->SetBounds(116, 2, 200, 24);
    cbxDetectFormat->OnChange = [this](Rtl::TObject* s) { cbxDetectFormatChange(s); };
    btnCustomize = Rtl::New<ViewKit::TZtCUIButtonSmall>(this);
    btnCustomize->SetName("btnCustomize");
    btnCustomize->SetParent(setup);
    btnCustomize->SetBounds(322, 2, 80, 24);
    btnCustomize->SetCaption("Customize");
    btnCustomize->OnClick = [this](Rtl::TObject* s) { btnCustomizeClick(s); };
    lblBlockType = NewLabel(this, setup, "lblBlockType", "Block Size", 4, 32);
    txtBlockType = Rtl::New<UiKit::TEdit>(this);
    txtBlockType->SetName("txtBlockType");
    txtBlockType->SetParent(setup);
    txtBlockType->SetBounds(116, 30, 120, 22);
    txtBlockType->SetReadOnly(true);
    txtBlockType->SetEnabled(false);
    lblPlateID = NewLabel(this, setup, "lblPlateID", "Plate ID", 250, 32, 60);
    txtPlateID = Rtl::New<UiKit::TEdit>(this);
    txtPlateID->SetName("txtPlateID");
    txtPlateID->SetParent(setup);
    txtPlateID->SetBounds(316, 30, 140, 22);
    lblReactionVol = NewLabel(this, setup, "lblReactionVol", "Reaction Volume", 470, 32);
    spnReactionVol = Rtl::New<UiKit::TSpinEdit>(this);
    spnReactionVol->SetName("spnReactionVol");
    spnReactionVol->SetParent(setup);
    spnReactionVol->SetBounds(580, 30, 70, 22);
    spnReactionVol->SetRange(0, 1000);
    lblTotalRuntime = NewLabel(this, setup, "lblTotalRuntime", "Total Runtime: 5 hours 34 min. 13 sec.", 4, 58, 300);
    lblTotalRuntime->SetVisible(false);
    btnSendToQuorsel = Rtl::New<ViewKit::TZtCUIButtonBig>(this);
    btnSendToQuorsel->SetName("btnSendToQuorsel");
    btnSendToQuorsel->SetParent(setup);
    btnSendToQuorsel->SetCaption("Send to Quorsel");
    btnSendToQuorsel->SetVisible(false);
    btnSendToQuorsel->OnClick = [this](Rtl::TObject* s) { btnSendToQuorselClick(s); };

    // The segment table's two family columns, at positions 1 and 4.
    auto column = [this](auto* c, const char* name, const char* caption, const char* field, int position) {
        c->SetName(name);
        c->ColumnName = name;
        c->Caption = caption;
        c->FieldName = field;
        c->AddTo(dxtlTemps);
        dxtlTemps->MoveColumn(dxtlTemps->ColumnByName(name), position);
        return c;
    };
    dlcAcqMode = column(Rtl::New<ViewKit::TQbcDxTreeListColumn>(this), "dlcAcqMode", "Acquisition Mode", "AcquisitionMode", 1);
    dxtlTemps->Column(dxtlTemps->ColumnByName("dlcAcqMode")).Editor = UiKit::ekPick;
    dlcAcqPerDegree =
        column(Rtl::New<ViewKit::TQbcDxTreeListSpinColumn>(this), "dlcAcqPerDegree", "Acquisitions (per °C)", "AcqPerDegree", 4);
    dclDetectionFormat = Rtl::New<ViewKit::TQbcDxTreeListColumn>(this);
    dclDetectionFormat->SetName("dclDetectionFormat");
    dclDetectionFormat->ColumnName = "dclDetectionFormat";
    dclDetectionFormat->Caption = "Detection Format";
    dclDetectionFormat->FieldName = "DetectionFormatName";
    dclDetectionFormat->ReadOnly = true;
    dclDetectionFormat->AddTo(dxtlPrograms);
    dxtlTemps->OnEditing = [this](UiKit::TTreeList*, int row, int col, bool& allow) { dxtlTempsEditing(row, col, allow); };
    dxtlTemps->OnCustomDrawCell = [this](int row, int col, UiKit::TCellStyle& style) { dxtlTempsCustomDrawCell(row, col, style); };
    dxtlPrograms->OnFocusedRowChanged = [this](UiKit::TTreeList*, int) { dxtlProgramsSelectionChange(); };

    // The sources: the family's properties, the block size as a calculated value, the volume's limits.
    std::vector<std::string> listNames = ProgramListSource->PropertyNames();
    for (const char* name : {"PlateID", "SampleVolume", "$BlockType"})
        if (ProgramListSource->IndexOfPropertyName(name) < 0) listNames.push_back(name);
    ProgramListSource->SetPropertyNames(listNames);
    ProgramListSource->CalculatedProperties.push_back("$BlockType");
    ProgramListSource->OnGetCalcValue = [this](ViewKit::TQblObjectSource*, int, const std::string& property, Rtl::Variant& value) {
        return ProgramListSourceGetCalcValue(property, value);
    };
    ProgramListSource->OnValidateUpdate = [this](ViewKit::TQblObjectSource* s, int, int index, const Rtl::Variant& value) {
        return index < 0 || index >= s->PropertyCount() ||
               ProgramListSourceValidateUpdate(s->PropertyNames()[static_cast<std::size_t>(index)], value);
    };
    std::vector<std::string> segmentNames = SegmentsSource->PropertyNames();
    for (const char* name : {"AcquisitionMode", "AcqPerDegree"})
        if (SegmentsSource->IndexOfPropertyName(name) < 0) segmentNames.push_back(name);
    SegmentsSource->SetPropertyNames(segmentNames);
    const auto translate = SegmentsSource->OnTranslateValue;
    SegmentsSource->OnTranslateValue = [this, translate](ViewKit::TQblObjectSource* s, int row, int index, Rtl::Variant& v,
                                                         ViewKit::TQblTranslateDirection direction) {
        if (translate) translate(s, row, index, v, direction);
        if (direction == ViewKit::tdToDisplay && index >= 0 && index < s->PropertyCount())
            VKTSegmentsSourceTranslateValue(row, s->PropertyNames()[static_cast<std::size_t>(index)], v);
    };
    const auto segmentsChanged = SegmentsSource->OnSourceChanged;
    SegmentsSource->OnSourceChanged = [this, segmentsChanged](ViewKit::TQblObjectSource* s, int kind, int row, int col) {
        if (segmentsChanged) segmentsChanged(s, kind, row, col);
        SegmentsSourceSourceChanged(kind, row, col >= 0 && col < s->PropertyCount() ? s->PropertyNames()[static_cast<std::size_t>(col)] : "");
    };
    // The program classes publish no properties of the grid: the grid reads them through the program.
    ProgramsSource->OnCalcValue = [this](Rtl::TObject*, int row, const std::string& field, Rtl::Variant& value) {
        Intf<BaseModel::IEMRunProgram> program = Rtl::Supports<BaseModel::IEMRunProgram>(ProgramsSource->GetWorkObject(row));
        if (!program) return false;
        if (field == "Cycles") {
            value = Rtl::Variant(program->GetCycles());
        } else if (field == "AnalysisMode") {
            value = Rtl::Variant(program->GetAnalysisMode());
        } else if (field == "Name") {
            Intf<BaseStore::IEMNamedObject> named = Rtl::Supports<BaseStore::IEMNamedObject>(program);
            value = Rtl::Variant(named ? named->GetName() : std::string());
        } else if (field == "DetectionFormatName") {
            // The program runs in the list's default format.
            value = Rtl::Variant(DetectionFormats ? DetectionFormats->GetDefaultFormatName() : std::string());
        } else {
            return false;
        }
        return true;
    };
    SegmentsSource->OnCalcValue = [this](Rtl::TObject*, int row, const std::string& field, Rtl::Variant& value) {
        Intf<VR::IVKTRunSegment> segment = Rtl::Supports<VR::IVKTRunSegment>(SegmentsSource->GetWorkObject(row));
        if (!segment) return false;
        if (field == "Target") value = Rtl::Variant(segment->GetTarget());
        else if (field == "Target2") value = Rtl::Variant(segment->GetTarget2());
        else if (field == "Hold") value = Rtl::Variant(static_cast<std::int32_t>(segment->GetHold()));
        else if (field == "Slope") value = Rtl::Variant(segment->GetSlope());
        else if (field == "StepSize") value = Rtl::Variant(segment->GetStepSize());
        else if (field == "StepDelay") value = Rtl::Variant(segment->GetStepDelay());
        else if (field == "AcqPerDegree") value = Rtl::Variant(segment->GetAcqPerDegree());
        else if (field == "AcquisitionMode")
            value = Rtl::Variant(DeviceModel::intXRL::AcquisitionModeAsStr(
                static_cast<DeviceModel::intXRL::TTCAcquisitionMode>(segment->GetAcquisitionMode())));
        else return false;
        return true;
    };
    const auto programsChanged = ProgramsSource->OnSourceChanged;
    ProgramsSource->OnSourceChanged = [this, programsChanged](ViewKit::TQblObjectSource* s, int kind, int row, int col) {
        if (programsChanged) programsChanged(s, kind, row, col);
        ProgramsSourceSourceChanged(kind, row, col >= 0 && col < s->PropertyCount() ? s->PropertyNames()[static_cast<std::size_t>(col)] : "");
    };

    // The brokers.
    ProgramListBroker_Impl = Rtl::New<ViewKit::TOSGUIBroker>(this);
    ProgramListBroker_Impl->SetName("ProgramListBroker_Impl");
    ProgramListBroker_Impl->CursorName = "PL1";
    ProgramListBroker_Impl->SetObjectSource(ProgramListSource);
    ProgramListBroker_Impl->AddDataPoint(txtBlockType, "$BlockType");
    ProgramListBroker_Impl->AddDataPoint(txtPlateID, "PlateID");
    ProgramListBroker_Impl->AddDataPoint(spnReactionVol, "SampleVolume");
    ProgramsBroker_Impl = Rtl::New<ViewKit::TQblDxTableBroker>(this);
    ProgramsBroker_Impl->SetName("ProgramsBroker_Impl");
    ProgramsBroker_Impl->Columns = {"dlcProgramName=Name", "dlcCycles=Cycles", "dlcAnalysisMode=AnalysisMode",
                                    "dclDetectionFormat=DetectionFormatName"};
    SegmentsBroker_Impl = Rtl::New<ViewKit::TQblDxTableBroker>(this);
    SegmentsBroker_Impl->SetName("SegmentsBroker_Impl");
    SegmentsBroker_Impl->Columns = {"dlcTargetTemp=Target", "dlcAcqMode=AcquisitionMode", "dlcHold=Hold",
                                    "dlcSlope=Slope",       "dlcAcqPerDegree=AcqPerDegree", "dlcSecTarget=Target2",
                                    "dlcStepSize=StepSize", "dlcStepDelay=StepDelay"};
    SampleBroker_Impl = Rtl::New<BaseViews::TDxSelectionAwareTblBroker>(this);
    SampleBroker_Impl->SetName("SampleBroker_Impl");
    SampleBroker_Impl->Columns = {"tlcSampleName=Sample name", "tlcSampleNo=Position"};

    // Handlers that replace the base's.
    actViewInstruments->OnUpdate = [this](Rtl::TObject* s) {
        aclRunUpdate(s);
        aclVKTRunUpdate();
    };
    actRunStart->OnExecute = [this](Rtl::TObject* s) { actVKTRunStartExecute(s); };
    actProgramAdd->OnExecute = [this, add = actProgramAdd->OnExecute](Rtl::TObject* s) {
        if (add) add(s);
        UpdateSegmentInfo(0);
    };
    Pages->OnChange = [this](Rtl::TObject* s) { PagesChange(s); };
}

// ---- Accessors

Intf<VE::IVKTRunProgramList> TVKTRunPane::GetVKTPrograms() { return Rtl::Supports<VE::IVKTRunProgramList>(GetPrograms()); }

VR::TVKTRunProgramList* TVKTRunPane::ProgramList() {
    Intf<Instr::IEMRunProgramList> programs = GetPrograms();
    return programs ? dynamic_cast<VR::TVKTRunProgramList*>(programs.get()) : nullptr;
}

Intf<VR::IVKTRun> TVKTRunPane::GetVKTRun() { return Rtl::Supports<VR::IVKTRun>(GetEMRoot()); }

int TVKTRunPane::GetTotalSegments() {
    Intf<BaseStore::IEMList> programs = Rtl::Supports<BaseStore::IEMList>(GetPrograms());
    int total = 0;
    for (int i = 0; programs && i < programs->GetCount(); ++i)
        if (Intf<BaseModel::IEMRunProgram> p = Rtl::Supports<BaseModel::IEMRunProgram>(programs->GetItems(i)))
            if (Intf<BaseStore::IEMList> segments = Rtl::Supports<BaseStore::IEMList>(p->GetSegments()))
                total += segments->GetCount();
    return total;
}

Intf<Rtl::IInterface> TVKTRunPane::ExperimentOf() {
    auto* run = dynamic_cast<DeviceModel::impZDRun::TEMRun*>(static_cast<Rtl::IInterface*>(GetEMRoot().get()));
    return run ? Intf<Rtl::IInterface>(run->GetExperiment()) : nullptr;
}

Intf<BaseModel::IExperimentDataSource> TVKTRunPane::ExperimentData() {
    Intf<Rtl::IInterface> experiment = ExperimentOf();
    return experiment ? Rtl::Supports<BaseModel::IExperimentDataSource>(experiment) : nullptr;
}

Intf<BaseRuntime::IVodConfigFolder> TVKTRunPane::FamilyConfiguration() {
    Intf<BaseStore::IEMRoot> experiment = Rtl::Supports<BaseStore::IEMRoot>(ExperimentOf());
    Intf<BaseModel::IEMExpModelService> model = BaseModel::intDUDuvModelSvc::ExpModel();
    Intf<BaseStore::IExpModelExtension> extension =
        experiment && model ? model->FindExtension(experiment->GetObjectClass().get()) : nullptr;
    Intf<BaseRuntime::IService> service = extension ? Rtl::Supports<BaseRuntime::IService>(extension) : nullptr;
    return service ? service->GetConfiguration() : nullptr;
}

Intf<VE::IVKTInstrument> TVKTRunPane::ActivePlate() {
    Intf<Instr::IInstrumentManager> manager = Instr::InstrumentManager();
    Intf<Instr::IEMInstrument> active = manager ? manager->GetActiveInstrument() : nullptr;
    return active ? Rtl::Supports<VE::IVKTInstrument>(active) : nullptr;
}

Intf<IEMKnownInstrument> TVKTRunPane::GetSelectedKnown() {
    Intf<Instr::IInstrumentManager> manager = Instr::InstrumentManager();
    Intf<Instr::IEMComputer> computer = manager ? manager->GetComputer() : nullptr;
    return computer ? computer->GetActiveKnownInstrument() : nullptr;
}

// ---- Life cycle

void TVKTRunPane::Initialize() {
    SampleBroker_Impl->SetObjectSource(GetAnalysisInfoObjectSource());
    SampleBroker_Impl->SetSelection(GetAnalysisInfoObjectSource()->GetSelectedSampleInfo());
    SampleBroker = SampleBroker_Impl;
    ProgramsBroker = ProgramsBroker_Impl;
    SetSegmentsBroker(SegmentsBroker_Impl);
    TopChart->SetActiveDesigner(FluorHistDesigner);
    pnlSamples->SetWidth(430);
    DevicePanes::TTabbedRunPane::Initialize();
    AnalysisModeIndex = ProgramsSource->IndexOfPropertyName("AnalysisMode");
    SampleVolumeIndex = ProgramListSource->IndexOfPropertyName("SampleVolume");
    for (ViewKit::TQblObjectSource* source : {static_cast<ViewKit::TQblObjectSource*>(ProgramListSource),
                                              static_cast<ViewKit::TQblObjectSource*>(ProgramsSource),
                                              static_cast<ViewKit::TQblObjectSource*>(SegmentsSource)})
        if (!source->Active()) source->SetActive(true);
    ProgramListSource->CursorByName("PL1")->SetCurrentRow(GetPrograms() ? 0 : -1);
    ProgramsBroker_Impl->SetObjectSource(ProgramsSource);
    ProgramsBroker_Impl->SetTreeList(dxtlPrograms);
    SegmentsBroker_Impl->SetObjectSource(SegmentsSource);
    SegmentsBroker_Impl->SetTreeList(dxtlTemps);
    SampleBroker_Impl->SetTreeList(dtlSamples);
    ProgramListBroker_Impl->Display();
    txtBlockType->SetEnabled(false);
    DetectionFormats = GetPrograms() ? GetPrograms()->GetDetectionFormats() : nullptr;
    LoadDetectionFormats();
    Intf<BaseStore::IEMRoot> experiment = Rtl::Supports<BaseStore::IEMRoot>(ExperimentOf());
    Intf<BaseModel::IEMExpModelService> model = BaseModel::intDUDuvModelSvc::ExpModel();
    Intf<VE::IVKTExpModelExtension> family =
        experiment && model ? Rtl::Supports<VE::IVKTExpModelExtension>(model->FindExtension(experiment->GetObjectClass().get())) : nullptr;
    if (family) {
        AcqPerDegreeMin = family->GetMinAcqPerDegree();
        AcqPerDegreeMax = family->GetMaxAcqPerDegree();
        dlcAcqPerDegree->MinValue = static_cast<int>(std::floor(AcqPerDegreeMin));
        dlcAcqPerDegree->MaxValue = static_cast<int>(std::ceil(AcqPerDegreeMax));
        const int index = dxtlTemps->ColumnByName("dlcAcqPerDegree");
        if (index >= 0) dlcAcqPerDegree->Setup(dxtlTemps->Column(index));
    }
    // The tray: the run's samples on the block's layout (by the well count without one).
    Intf<BaseModel::IExperimentDataSource> data = ExperimentData();
    TrayCurFluorDesigner->SetSamples(data ? Rtl::Supports<BaseModel::ISampleList>(data->GetSamples()).get() : nullptr);
    Intf<VE::IVKTBlockType> block = GetVKTPrograms() ? GetVKTPrograms()->GetBlockType() : nullptr;
    if (block) {
        SetVolumeDisplay();
        TrayCurFluorDesigner->SetRows(block->GetRowCount());
        TrayCurFluorDesigner->SetCols(block->GetColCount());
    } else if (TrayCurFluorDesigner->GetSampleCount() == 96) {
        TrayCurFluorDesigner->SetRows(8);
        TrayCurFluorDesigner->SetCols(12);
    } else {
        TrayCurFluorDesigner->SetRows(16);
        TrayCurFluorDesigner->SetCols(24);
    }
    TrayCurFluorDesigner->SetMinColor(UiKit::clBlack);
    TrayCurFluorDesigner->SetMaxColor(UiKit::clWhite);
    Intf<BaseModel::IBaseAcquisitionStore> store;
    if (Intf<BaseModel::IRunAcquisitions> acquisitions = Rtl::Supports<BaseModel::IRunAcquisitions>(GetEMRoot()))
        store = acquisitions->GetAcquisitionStore();
    Intf<BaseModel::IDetectionFormat> format =
        ProgramList() ? Rtl::Supports<BaseModel::IDetectionFormat>(ProgramList()->GetVKTDetectionFormat()) : nullptr;
    TrayCurFluorDesigner->SetAcquisitionStore(store.get());
    TrayCurFluorDesigner->SetDetectionFormat(format.get());
    if (Intf<BaseRuntime::IVodConfigFolder> config = FamilyConfiguration()) {
        TrayCurFluorIsAvailable = config->DefaultValueByName("TrayCurFluorIsAvailable", "0") == "1";
        ExpHxIsAvailable = config->DefaultValueByName("ExpHxIsAvailable", "0") == "1";
    }
    ExposureHxDesigner->SetAcquisitionStore(store.get());
    ExposureHxDesigner->SetDetectionFormat(format.get());
    ProgramsBroker_Impl->Refresh();
    RunPreviewDesigner->SetPrograms(Rtl::Supports<BaseModel::IBaseRunProgramList>(GetPrograms()).get());
    RunPreviewDesigner->SetActive(true);
    // The first program's segments are shown until the user focuses another program.
    if (ProgramCursor() && ProgramCursor()->CurrentRow() < 0 && ProgramsSource->GetRowCount() > 0)
        ProgramCursor()->SetCurrentRow(0);
    // The taller setup box squeezed the program grid while the pane had no size yet: the designed split again.
    ProgramsTempsRatio = 140.0 / 360.0;
    pnlProgramsTempsResize(this);
}

void TVKTRunPane::EMRootChanged(BaseStore::IEMRoot* object) {
    DevicePanes::TTabbedRunPane::EMRootChanged(object);
    if (!object) return;
    FWatchedRun = object;
    object->AddModifiedHandler(BaseStore::TModificationEvent::Bind<&TVKTRunPane::HandleModified>(this));
}

void TVKTRunPane::EMRootChanging(BaseStore::IEMRoot* newObject) {
    DevicePanes::TTabbedRunPane::EMRootChanging(newObject);
    if (FWatchedRun)
        FWatchedRun->RemoveModifiedHandler(BaseStore::TModificationEvent::Bind<&TVKTRunPane::HandleModified>(this));
    FWatchedRun = nullptr;
}

void TVKTRunPane::HandleModified(Rtl::TObject* sender, BaseStore::IEMRoot* object, const std::string& propertyName,
                                 BaseStore::TModificationType type) {
    DevicePanes::TTabbedRunPane::HandleModified(sender, object, propertyName, type);
    if (type != BaseStore::mtTemplateApplied) return;
    LoadDetectionFormats();
    ViewKit::TQblCursor* programs = ProgramCursor();
    if (GetPrograms() && programs && programs->CurrentRow() >= 0)
        BuildAcqModeColumn(Rtl::Supports<BaseModel::IEMRunProgram>(ProgramsSource->GetWorkObject(programs->CurrentRow())).get());
    SetVolumeDisplay();
}

void TVKTRunPane::StartRunForRecover(IEMKnownInstrument* known) {
    DevicePanes::TTabbedRunPane::StartRunForRecover(known);
    if (GetRefreshRate() > 0)
        timRefreshRate->SetEnabled(true);
    else
        SetRefreshRate(1000);
}

void TVKTRunPane::TransferFromObject() {
    DevicePanes::TTabbedRunPane::TransferFromObject();
    // A pane that goes lets go of its run whatever its protocol holds.
    if (FGoing || !GetEMRoot()) return;
    Intf<BaseStore::IEMList> programs = Rtl::Supports<BaseStore::IEMList>(GetPrograms());
    if (!programs || programs->GetCount() == 0)
        throw DeviceModel::EInstException("The run program list must contain at least one run program!!!", 8089,
                                    BaseRuntime::NelkoES_Warning);
    Intf<BaseModel::IEMRunProgram> first = Rtl::Supports<BaseModel::IEMRunProgram>(programs->GetItems(0));
    BuildAcqModeColumn(first.get());
    Intf<BaseStore::IEMList> segments = first ? Rtl::Supports<BaseStore::IEMList>(first->GetSegments()) : nullptr;
    if (!segments || segments->GetCount() == 0)
        throw DeviceModel::EInstException("The run program must contain at least one run segment!!!", 8090,
                                    BaseRuntime::NelkoES_Warning);
}

bool TVKTRunPane::HandleContinueWithNoAcqs(Rtl::TObject*) {
    const bool yes = ViewKit::CUIMessageDlg("The experiment contains no acquisitions.\r\nDo you want to run the experiment?",
                                            BaseRuntime::QblForms::TMsgDlgType::Confirmation,
                                            BaseRuntime::QblForms::mbYes | BaseRuntime::QblForms::mbNo) ==
                     BaseRuntime::QblForms::mrYes;
    Repaint();
    return yes;
}

bool TVKTRunPane::MaxPrograms() {
    Intf<BaseStore::IEMRoot> experiment = Rtl::Supports<BaseStore::IEMRoot>(ExperimentOf());
    Intf<BaseModel::IEMExpModelService> model = BaseModel::intDUDuvModelSvc::ExpModel();
    Intf<BaseStore::IExpModelExtension> ext = experiment && model ? model->FindExtension(experiment->GetObjectClass().get()) : nullptr;
    return ext && ext->GetMaxPrograms() <= dxtlPrograms->NodeCount();
}

bool TVKTRunPane::MaxSegments() {
    Intf<BaseStore::IEMRoot> experiment = Rtl::Supports<BaseStore::IEMRoot>(ExperimentOf());
    Intf<BaseModel::IEMExpModelService> model = BaseModel::intDUDuvModelSvc::ExpModel();
    Intf<BaseStore::IExpModelExtension> ext = experiment && model ? model->FindExtension(experiment->GetObjectClass().get()) : nullptr;
    return ext && ext->GetMaxSegments() <= GetTotalSegments();
}

void TVKTRunPane::ArticleHandlerDispatcherEvents(BaseRuntime::IPubArticle* article) {
    DevicePanes::TTabbedRunPane::ArticleHandlerDispatcherEvents(article);
    Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(GetEMRoot());
    if (!run || run->GetState() != BaseModel::rsActive) return;
    auto* carrier = dynamic_cast<BaseModel::TEMEventObjectArticle*>(article);
    Intf<Rtl::IInterface> object = carrier ? carrier->GetEventObject() : nullptr;
    auto* event = dynamic_cast<Instr::TEMInstrumentEventObject*>(static_cast<Rtl::IInterface*>(object.get()));
    Intf<Instr::IEMInstrument> instrument = run->GetInstrument();
    if (!event || !instrument || Rtl::Supports<Rtl::IInterface>(event->Sender).get() != Rtl::Supports<Rtl::IInterface>(instrument).get())
        return;
    // The status event shows nothing here.
    Intf<BaseModel::IExperimentDataSource> data = ExperimentData();
    DevicePanes::ShowInstrumentEvent(*this, event, data ? data->GetSamples().get() : nullptr);
}

void TVKTRunPane::DoDisplayRunOverviewChart() {
    DevicePanes::TTabbedRunPane::DoDisplayRunOverviewChart();
    RunPreviewDesigner->DisplayAllDesigns();
}

void TVKTRunPane::EvaluateCycleAndProgramCommands(bool& add10Cycles, bool& endProgram) {
    DevicePanes::TTabbedRunPane::EvaluateCycleAndProgramCommands(add10Cycles, endProgram);
    endProgram = TBRunState == DevicePanes::trCycling && !DisableEndProgram;
}

std::string TVKTRunPane::FormatComboItem(IEMKnownInstrument* known) {
    if (!known)
        throw DeviceModel::EInstException("The known instrument does not exist!", 8088, BaseRuntime::NelkoES_Warning);
    Intf<Instr::IEMInstrumentSubClass> sub = known->GetSubClass();
    char type[32];
    if (sub)
        std::snprintf(type, sizeof type, "%d Ch.", static_cast<int>(sub->GetChannels()));
    else
        std::snprintf(type, sizeof type, "<unknown type>");
    Intf<BaseStore::IEMNamedObject> named = Rtl::Supports<BaseStore::IEMNamedObject>(Intf<IEMKnownInstrument>(known));
    return (named ? named->GetName() : std::string()) + ": " + type + " on " + known->GetIOPortName() + " (" +
           known->GetID() + ")";
}

void TVKTRunPane::UpdateSegmentInfo(int row) {
    DevicePanes::TTabbedRunPane::UpdateSegmentInfo(row);
    ViewKit::TQblCursor* programs = ProgramCursor();
    ViewKit::TQblCursor* segments = SegmentCursor();
    if (!programs || !segments || !CanEditExperiment || ExperimentHasBeenRun) return;
    if (programs->CurrentRow() < 0 || programs->CurrentRow() >= ProgramsSource->GetRowCount() ||
        segments->CurrentRow() < 0 || segments->CurrentRow() >= SegmentsSource->GetRowCount())
        return;
    if (row == -1) row = segments->CurrentRow();
    Intf<BaseModel::IEMRunSegment> segment = Rtl::Supports<BaseModel::IEMRunSegment>(SegmentsSource->GetWorkObject(row));
    VR::TVKTRunProgramList* list = ProgramList();
    if (!segment || !list) return;
    const double maxRate = list->MaxRampRate(programs->CurrentRow(), row);
    const bool wasAtMax = segment->GetSlope() == segment->GetMaxSlope() && segment->GetMaxSlope() < maxRate;
    RampRateMin = segment->GetMinSlope();
    RampRateMax = maxRate;
    if (segment->GetSlope() > maxRate) segment->SetSlope(maxRate);
    segment->SetMaxSlope(maxRate);
    if (wasAtMax) segment->SetSlope(maxRate);
    // The column takes the segment's new limits.
    DevicePanes::TTabbedRunPane::UpdateSegmentInfo(row);
}

void TVKTRunPane::UpdateToolbarStatus(UiKit::TPanel* sheet) {
    DevicePanes::TTabbedRunPane::UpdateToolbarStatus(sheet);
    btnSendToQuorsel->SetVisible(false);
}

bool TVKTRunPane::RunStarted() {
    Intf<VE::IVKTInstrument> plate = ActivePlate();
    return plate && plate->GetRunStarted();
}

bool TVKTRunPane::RunStartable() {
    Intf<Instr::IInstrumentManager> manager = Instr::InstrumentManager();
    Intf<Instr::IEMInstrument> active = manager ? manager->GetActiveInstrument() : nullptr;
    if (!active || manager->GetActiveCount() != 0) return false;
    Intf<VE::IVKTInstrument> plate = Rtl::Supports<VE::IVKTInstrument>(active);
    if (!plate) return false;
    SetBarcodeHandler(true);
    return active->GetState() == Instr::isConnected && active->GetIsReadyToRun();
}

void TVKTRunPane::SetBarcodeHandler(bool on) {
    if (on) {
        Intf<VE::IVKTInstrument> plate = ActivePlate();
        Intf<VKTModel::intVKTDevice::IVKTDevice> device = plate ? plate->GetDevice() : nullptr;
        if (!device) return;
        if (FBarcodeDevice && FBarcodeDevice.get() != device.get())
            FBarcodeDevice->SetOnBarcodeRead(VKTModel::intVKTDevice::TVKTBarcodeReadMethod());
        device->SetOnBarcodeRead(VKTModel::intVKTDevice::TVKTBarcodeReadMethod::Bind<&TVKTRunPane::HandleBarcodeRead>(this));
        FBarcodeDevice = device;
        return;
    }
    Intf<VE::IVKTInstrument> plate = ActivePlate();
    if (plate && plate->GetDevice()) plate->GetDevice()->SetOnBarcodeRead(VKTModel::intVKTDevice::TVKTBarcodeReadMethod());
    if (FBarcodeDevice) FBarcodeDevice->SetOnBarcodeRead(VKTModel::intVKTDevice::TVKTBarcodeReadMethod());
    FBarcodeDevice = nullptr;
}

void TVKTRunPane::AfterStartRun(bool failed) {
    DevicePanes::TTabbedRunPane::AfterStartRun(failed);
    // The family's charts follow the tab the start left shown.
    PagesChange(this);
}

void TVKTRunPane::actRunAdd10CyclesExecute(Rtl::TObject* sender) {
    DevicePanes::TTabbedRunPane::actRunAdd10CyclesExecute(sender);
    if (auto* run = dynamic_cast<VR::TVKTRun*>(static_cast<Rtl::IInterface*>(GetEMRoot().get()))) run->AddAdditionalCycles(10);
}

void TVKTRunPane::actRunNextProgramExecute(Rtl::TObject* sender) {
    DevicePanes::TTabbedRunPane::actRunNextProgramExecute(sender);
    if (auto* run = dynamic_cast<VR::TVKTRun*>(static_cast<Rtl::IInterface*>(GetEMRoot().get()))) run->EndProgram();
}

// ---- Form handlers

void TVKTRunPane::aclVKTRunUpdate() {
    btnSendToQuorsel->SetEnabled(false);
    txtBlockType->SetEnabled(false);
    const bool locked = Locked();
    cbxDetectFormat->SetEnabled(!locked);
    txtPlateID->SetEnabled(!locked);
    spnReactionVol->SetEnabled(!locked);
    VR::TVKTRunProgramList* list = ProgramList();
    btnCustomize->SetEnabled(list && list->GetVKTDetectionFormat());
}

void TVKTRunPane::actProgramAddExecute(Rtl::TObject*) { actProgramAdd->Execute(); }

void TVKTRunPane::actVKTRunStartExecute(Rtl::TObject* sender) {
    if (setPlateID()) actRunStartExecute(sender);
}

void TVKTRunPane::btnCustomizeClick(Rtl::TObject*) {
    VR::TVKTRunProgramList* list = ProgramList();
    Intf<VE::IVKTDetectionFormat> format = list ? list->GetVKTDetectionFormat() : nullptr;
    if (!format) return;
    if (ExecuteDetectionFormats)
        ExecuteDetectionFormats(format.get(), Locked());
    else
        TfrmDetectionFormats::Execute(format.get(), Locked());
    LoadDetectionFormats();
}

void TVKTRunPane::StartQuorsel(const std::string& path, const std::string& file) {
    Sys::SpawnRequest request;
    request.Argv = {path, "New", file};
    Sys::ReapInBackground(Sys::Spawn(request));
}

void TVKTRunPane::btnSendToQuorselClick(Rtl::TObject*) {
    THourglass busy;
    Intf<Rtl::IInterface> experimentAny = ExperimentOf();
    Intf<BaseStore::IEMRoot> experiment = Rtl::Supports<BaseStore::IEMRoot>(experimentAny);
    if (!experiment) return;
    Intf<BaseStore::IEMPersistent> persistent = Rtl::Supports<BaseStore::IEMPersistent>(experiment);
    if (experiment->GetIsModified() && persistent && !persistent->GetIsNew())
        if (Intf<BaseViews::IZDNavApplication> app = Rtl::Supports<BaseViews::IZDNavApplication>(GetViApplication()))
            app->GetPersistenceMgr()->SaveObject(experiment.get(), "", false);
    Intf<BaseRuntime::IImpExpRegistry> registry =
        BaseRuntime::NelkoInstalled()
            ? Rtl::Supports<BaseRuntime::IImpExpRegistry>(BaseRuntime::Nelko()->GetServiceManager()->FindService(BaseRuntime::IImpExpRegistry::IID))
            : nullptr;
    if (!registry) return;
    Intf<BaseStore::IEMNamedObject> named = Rtl::Supports<BaseStore::IEMNamedObject>(experiment);
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::string file = registry->ExportFile(
        (folder / registry->ObjectNameToFileName(named ? named->GetName() : std::string())).string(),
        experimentAny.get(), "Quorsel files");
    std::string path;
    if (Intf<BaseRuntime::IVodConfigFolder> config = FamilyConfiguration()) {
        Intf<BaseRuntime::IVodConfigFolder> quorsel = config->GetFolderByName("Quorsel");
        if (!quorsel) quorsel = config->CreateFolder("Quorsel");
        path = quorsel->DefaultValueByName("Path", "");
        if (path.empty()) {
            std::string chosen = "QsPlusPlus.exe";
            bool ok = false;
            if (ChooseQuorselProgram) {
                ok = ChooseQuorselProgram(chosen);
            } else {
                auto* dialog = Rtl::New<UiKit::TOpenDialog>(this);
                dialog->Title = "Select Quorsel++ program";
                dialog->FileName = chosen;
                ok = dialog->Execute();
                chosen = dialog->FileName;
                dialog->Free();
            }
            if (ok && !chosen.empty()) {
                path = chosen;
                quorsel->SetValueByName("Path", path);
            }
        }
    }
    StartQuorsel(path, file);
}

void TVKTRunPane::cbxDetectFormatChange(Rtl::TObject*) {
    THourglass busy;
    if (!DetectionFormats) return;
    DetectionFormats->SetDefaultFormatName(cbxDetectFormat->Text());
    if (Intf<BaseRuntime::IVodConfigFolder> config = FamilyConfiguration())
        config->SetValueByName("DefaultFormatName", cbxDetectFormat->Text());
}

void TVKTRunPane::dxtlProgramsSelectionChange() {
    ViewKit::TQblCursor* programs = ProgramCursor();
    if (!GetPrograms() || !programs || programs->CurrentRow() < 0) return;
    BuildAcqModeColumn(Rtl::Supports<BaseModel::IEMRunProgram>(ProgramsSource->GetWorkObject(programs->CurrentRow())).get());
}

void TVKTRunPane::dxtlTempsCustomDrawCell(int row, int column, UiKit::TCellStyle& style) {
    if (!IsReadOnlyCell(row, column)) return;
    constexpr std::uint32_t DisabledCell = 0xFFE6E6E6;
    style.Color = DisabledCell;
    if (column != ColSlope) style.FontColor = DisabledCell;
}

void TVKTRunPane::dxtlTempsEditing(int row, int column, bool& allow) { allow = !IsReadOnlyCell(row, column); }

void TVKTRunPane::mnuSelfTestClick(Rtl::TObject* sender) { DevicePanes::TTabbedRunPane::mnuSelfTestClick(sender); }

void TVKTRunPane::PagesChange(Rtl::TObject* sender) {
    UiKit::TPanel* active = Pages->Pages(Pages->ActivePageIndex());
    if (TrayCurFluorDesigner) {
        const bool run = active == tshRun;
        TrayCurFluorDesigner->SetActive(run && TrayCurFluorIsAvailable);
        ExposureHxDesigner->SetActive(run && ExpHxIsAvailable);
    }
    DevicePanes::TTabbedRunPane::PagesChange(sender);
}

bool TVKTRunPane::ProgramListSourceGetCalcValue(const std::string& property, Rtl::Variant& value) {
    if (property != "$BlockType") return false;
    Intf<VE::IVKTBlockType> block = GetVKTPrograms() ? GetVKTPrograms()->GetBlockType() : nullptr;
    value = Rtl::Variant(block ? block->Description() : std::string("(unknown)"));
    return true;
}

bool TVKTRunPane::ProgramListSourceValidateUpdate(const std::string& property, const Rtl::Variant& value) {
    if (property != "SampleVolume") return true;
    Intf<VE::IVKTBlockType> block = GetVKTPrograms() ? GetVKTPrograms()->GetBlockType() : nullptr;
    if (!block) return true;
    const double volume = value.AsDouble();
    return volume >= block->GetReactionVolumeMin() && volume <= block->GetReactionVolumeMax();
}

void TVKTRunPane::ProgramsSourceSourceChanged(int kind, int row, const std::string& property) {
    if (kind != ViewKit::sckValue) return;
    if (property == "AnalysisMode") {
        BuildAcqModeColumn(Rtl::Supports<BaseModel::IEMRunProgram>(ProgramsSource->GetWorkObject(row)).get());
        dxtlTemps->Refresh();
    } else if (property == "Cycles") {
        UpdateSegmentInfo(0);
    }
}

void TVKTRunPane::SegmentsSourceSourceChanged(int kind, int row, const std::string& property) {
    if (kind != ViewKit::sckValue || (property != "Target" && property != "AcquisitionMode")) return;
    if (row + 1 < SegmentsSource->GetRowCount()) UpdateSegmentInfo(row + 1);
    UpdateSegmentInfo(row);
}

void TVKTRunPane::VKTSegmentsSourceTranslateValue(int row, const std::string& property, Rtl::Variant& value) {
    if (property != "Slope") return;
    Intf<AT::IATRunSegment> segment = Rtl::Supports<AT::IATRunSegment>(SegmentsSource->GetWorkObject(row));
    if (!segment || segment->GetAcquisitionMode() != DeviceModel::intXRL::amContinuous) return;
    char text[32];
    std::snprintf(text, sizeof text, "%2.2f", segment->GetSlope());
    value = Rtl::Variant(std::string(text));
}

// ---- Own operations

void TVKTRunPane::BuildAcqModeColumn(BaseModel::IEMRunProgram* program) {
    const int index = dxtlTemps->ColumnByName("dlcAcqMode");
    if (index < 0 || !program) return;
    std::vector<std::string>& items = dxtlTemps->Column(index).PickItems;
    items.clear();
    if (Rtl::TStrings* modes = program->GetValidAcquisitionModeStrings())
        for (int i = 0; i < modes->Count(); ++i) items.push_back(modes->Strings(i));
}

std::string TVKTRunPane::calcFormatName(int index) {
    Intf<BaseModel::IDetectionFormat> format = DetectionFormats && index >= 0 && index < FormatCount()
                                                   ? DetectionFormats->GetFormatItems(index)
                                                   : nullptr;
    return format ? format->GetName() : std::string();
}

int TVKTRunPane::FormatCount() {
    Intf<BaseStore::IEMList> list = DetectionFormats ? Rtl::Supports<BaseStore::IEMList>(DetectionFormats) : nullptr;
    return list ? list->GetCount() : 0;
}

void TVKTRunPane::LoadDetectionFormats() {
    THourglass busy;
    cbxDetectFormat->Clear();
    if (!DetectionFormats) return;
    for (int i = 0; i < FormatCount(); ++i) cbxDetectFormat->AddItem(calcFormatName(i), i);
    cbxDetectFormat->SetItemIndex(cbxDetectFormat->IndexOf(DetectionFormats->GetDefaultFormatName()));
}

bool TVKTRunPane::setPlateID() {
    Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(GetEMRoot());
    if (!run || run->GetState() != BaseModel::rsNotStarted || !CanEditExperiment) return true;
    Intf<VE::IVKTInstrument> plate = ActivePlate();
    auto* controllable = plate ? dynamic_cast<VKTModel::impVKTInstrument::TVKTInstrument*>(plate.get()) : nullptr;
    Intf<VE::IVKTRunProgramList> programs = GetVKTPrograms();
    if (!plate || !plate->GetUseBarCode() || !controllable || !programs) return true;
    ++FBarcodeChecks;
    const std::string typed = Rtl::Trim(txtPlateID->Text());
    if (controllable->ValidateContainerID(typed)) {
        if (typed.empty()) programs->SetPlateID(controllable->GetContainerID());
        ProgramListBroker_Impl->Display();
        return true;
    }
    if (!ViewKit::CUIYesNo("Plate ID and Barcode do not match. Overwrite Plate ID?")) return false;
    programs->SetPlateID(controllable->GetContainerID());
    ProgramListBroker_Impl->Display();
    return true;
}

void TVKTRunPane::SetVolumeDisplay() {
    VR::TVKTRunProgramList* list = ProgramList();
    Intf<VE::IVKTBlockType> block = list ? list->GetBlockType() : nullptr;
    if (!block) return;
    const int volume = list->GetSampleVolume();
    if (volume < block->GetReactionVolumeMin() || volume > block->GetReactionVolumeMax()) return;
    spnReactionVol->SetRange(block->GetReactionVolumeMin(), block->GetReactionVolumeMax());
    spnReactionVol->SetValue(volume);
}

bool TVKTRunPane::IsReadOnlyCell(int row, int column) {
    if (column < 0 || column >= dxtlTemps->ColumnCount() || dxtlTemps->CellReadOnly(column)) return true;
    const int programRow = dxtlPrograms->FocusedRow() >= 0 ? dxtlPrograms->FocusedRow() : (ProgramCursor() ? ProgramCursor()->CurrentRow() : -1);
    Intf<Instr::IEMRun> run = FGoing ? nullptr : Rtl::Supports<Instr::IEMRun>(GetEMRoot());
    if (!run || !run->GetProtocol()) return false;
    Intf<BaseStore::IEMList> programs = Rtl::Supports<BaseStore::IEMList>(run->GetProtocol()->GetPrograms());
    if (!programs || programRow < 0 || programRow >= programs->GetCount()) return false;
    Intf<BaseModel::IEMRunProgram> program = Rtl::Supports<BaseModel::IEMRunProgram>(programs->GetItems(programRow));
    Intf<BaseStore::IEMList> segments = program ? Rtl::Supports<BaseStore::IEMList>(program->GetSegments()) : nullptr;
    if (!segments || row < 0 || row >= segments->GetCount()) return false;
    Intf<AT::IATRunSegment> segment = Rtl::Supports<AT::IATRunSegment>(segments->GetItems(row));
    if (!segment) return false;
    // The grid's column, as the table counts it.
    const std::string& name = dxtlTemps->Column(column).Name;
    int tableColumn = -1;
    for (int i = 0; i < ColumnCount; ++i)
        if (name == SegmentColumns[i]) tableColumn = i;
    return !SegmentCellEditable(program->GetAnalysisMode(), segment->GetAcquisitionMode(), tableColumn);
}

void TVKTRunPane::HandleBarcodeRead(const std::string&, const std::string&) {
    // Any thread: the first notification posts, the others find it waiting.
    if (!FBarcodeTarget || FBarcodePosted.exchange(true)) return;
    if (!FBarcodeTarget->Post(WM_DELAYED_BARCODE_READ)) FBarcodePosted = false;
}

void TVKTRunPane::WMDelayedBarcodeRead() {
    FBarcodePosted = false;
    setPlateID();
}

void TVKTRunPane::HandleInstrumentWarnings(BaseRuntime::IPubArticle* article) {
    Intf<VE::IVKTInstrumentPreRunWarning> warning =
        Rtl::Supports<VE::IVKTInstrumentPreRunWarning>(Intf<BaseRuntime::IPubArticle>(article));
    Intf<Rtl::IInterface> mine = Rtl::Supports<Rtl::IInterface>(GetEMRoot());
    Intf<Rtl::IInterface> current = warning ? warning->GetCurrentRun() : nullptr;
    if (warning && current && mine && Rtl::Supports<Rtl::IInterface>(current).get() == mine.get())
        warning->SetOkayToContinue(ViewKit::CUIMessageDlg(warning->GetWarningMessage(), BaseRuntime::QblForms::TMsgDlgType::Warning,
                                                          BaseRuntime::QblForms::mbYes | BaseRuntime::QblForms::mbNo) ==
                                   BaseRuntime::QblForms::mrYes);
    Repaint();
}

namespace {
const Rtl::TClassRegistrar RegisterVKTRunPane(TVKTRunPane::StaticClass());
const BaseViews::TPaneClassRegistrar VKTRunPaneFactoryEntry(UiKit::ComponentClass<TVKTRunPane>(), VKTRunPaneKey,
                                                            VKTRunPaneCaption);
} // namespace

} // namespace VKTPanes
