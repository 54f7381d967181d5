#pragma once
// The run pane of an experiment on the plate instrument: the tabbed run pane with the block size, plate ID and
// reaction volume of the run-program list, the detection-format choice with its customising dialog, the
// acquisition-mode and acquisitions-per-degree columns whose editable cells follow the program's analysis mode,
// ramp-rate limits that follow the family's maximum ramp rates, the plate ID checked against the bar code the
// instrument read before a run starts, the instrument's pre-run warnings, and the family's run preview, tray and
// exposure-history charts.

#include "instrument/plate/impVKTRun.h"
#include "instrument/plate/intVKTExpModel.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/instrument/fTabbedRunPane.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace UiKit {
class TSpinEdit;
} // namespace UiKit
namespace ViewKit {
class TCUIComboBox;
class TZtCUIButtonSmall;
class TZtCUIButtonBig;
class TQbcDxTreeListSpinColumn;
class TQbcDxTreeListColumn;
} // namespace ViewKit
namespace BaseViews {
class TDxSelectionAwareTblBroker;
}

namespace VKTPanes {

class TVKTRunPreviewDesigner;
class TVKTTrayCurFluorDesigner;
class TExposureHxDesigner;

inline constexpr const char* VKTRunPaneKey = "VKTRun";
inline constexpr const char* VKTRunPaneCaption = "VKT Run";
// The bar code was read: the plate-ID check runs on the main thread.
inline constexpr std::uint32_t WM_DELAYED_BARCODE_READ = 0x401;

// The analysis modes of the editable-cell table, in its order.
enum TVKTAnalysisKind { akNone, akQuantification, akMelting, akColorCompensation, akOther };
TVKTAnalysisKind AnalysisKindOf(const std::string& analysisMode);
// Whether a cell of the segment table (columns 0 to 7) may be edited in a program of that analysis mode for a
// segment of that acquisition mode; a mode outside the four has no row and nothing is editable.
bool SegmentCellEditable(const std::string& analysisMode, BaseModel::TATAcquisitionMode acquisition, int column);

class TVKTRunPane : public DevicePanes::TTabbedRunPane {
    TN_CLASS(TVKTRunPane, DevicePanes::TTabbedRunPane)
public:
    explicit TVKTRunPane(Rtl::TComponent* owner = nullptr);
    ~TVKTRunPane() override;
    void BeforeDestruction() override;

    void Initialize() override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    void DisplayContainerPreview(Rtl::TComponent*) override {}
    Rtl::Intf<DevicePanes::Instr::IEMKnownInstrument> GetSelectedKnown() override;
    void HandleModified(Rtl::TObject* sender, BaseStore::IEMRoot* object, const std::string& propertyName,
                        BaseStore::TModificationType type) override;
    void StartRunForRecover(DevicePanes::Instr::IEMKnownInstrument* known) override;
    // 8089 without a program, 8090 when the first program has no segment (warnings).
    void TransferFromObject() override;
    bool HandleContinueWithNoAcqs(Rtl::TObject* sender) override;
    bool MaxPrograms() override;
    bool MaxSegments() override;
    void ArticleHandlerDispatcherEvents(BaseRuntime::IPubArticle* article) override;
    void DoDisplayRunOverviewChart() override;
    void EvaluateCycleAndProgramCommands(bool& add10Cycles, bool& endProgram) override;
    // 8088 without a known instrument.
    std::string FormatComboItem(DevicePanes::Instr::IEMKnownInstrument* known) override;
    void UpdateSegmentInfo(int row) override;
    void UpdateToolbarStatus(UiKit::TPanel* sheet) override;
    bool RunStarted() override;
    bool RunStartable() override;
    // Inherited, then the family's charts follow the tab the start left shown.
    void AfterStartRun(bool failed) override;
    void actRunAdd10CyclesExecute(Rtl::TObject* sender) override;
    void actRunNextProgramExecute(Rtl::TObject* sender) override;

    Rtl::Intf<VKTModel::intVKTExpModel::IVKTRunProgramList> GetVKTPrograms();
    VKTModel::impVKTRun::TVKTRunProgramList* ProgramList();
    Rtl::Intf<VKTModel::impVKTRun::IVKTRun> GetVKTRun();
    int GetTotalSegments();

    // Form handlers.
    void aclVKTRunUpdate();
    void actProgramAddExecute(Rtl::TObject* sender);
    // Starts the run only when the plate ID check lets it.
    void actVKTRunStartExecute(Rtl::TObject* sender);
    void btnCustomizeClick(Rtl::TObject* sender);
    void btnSendToQuorselClick(Rtl::TObject* sender);
    void cbxDetectFormatChange(Rtl::TObject* sender);
    void dxtlProgramsSelectionChange();
    void dxtlTempsCustomDrawCell(int row, int column, UiKit::TCellStyle& style);
    void dxtlTempsEditing(int row, int column, bool& allow);
    void mnuSelfTestClick(Rtl::TObject* sender);
    void PagesChange(Rtl::TObject* sender);
    bool ProgramListSourceGetCalcValue(const std::string& property, Rtl::Variant& value);
    bool ProgramListSourceValidateUpdate(const std::string& property, const Rtl::Variant& value);
    void ProgramsSourceSourceChanged(int kind, int row, const std::string& property);
    void SegmentsSourceSourceChanged(int kind, int row, const std::string& property);
    void VKTSegmentsSourceTranslateValue(int row, const std::string& property, Rtl::Variant& value);

    // Own operations.
    void BuildAcqModeColumn(BaseModel::IEMRunProgram* program);
    std::string calcFormatName(int index);
    void LoadDetectionFormats();
    int FormatCount();
    bool setPlateID();
    void SetVolumeDisplay();
    bool IsReadOnlyCell(int row, int column);
    // The device's bar-code notification (any thread): one message waits at most.
    void HandleBarcodeRead(const std::string& barcodeId, const std::string& barcodeValue);
    void WMDelayedBarcodeRead();
    void HandleInstrumentWarnings(BaseRuntime::IPubArticle* article);
    // Starts the other analysis program with the exported file: {path, "New", file}, no shell.
    void StartQuorsel(const std::string& path, const std::string& file);
    // The dialog that customises the program list's detection format (read-only when locked); nil shows the
    // family's detection-formats dialog. Tests may put another in.
    std::function<void(VKTModel::intVKTExpModel::IVKTDetectionFormat* format, bool readOnly)> ExecuteDetectionFormats;
    // The file the open dialog chose for the other program (tests may answer it).
    std::function<bool(std::string& fileName)> ChooseQuorselProgram;
    int BarcodeChecks() const { return FBarcodeChecks; }
    bool BarcodeMessageWaiting() const { return FBarcodePosted.load(); }
    bool Locked() const { return ExperimentHasBeenRun || !CanEditExperiment; }

    UiKit::TLabel* lblSeekThreshold = nullptr;
    UiKit::TSpinEdit* spnThreshold = nullptr;
    UiKit::TLabel* lblInstrumentType = nullptr;
    UiKit::TLabel* lblDetectFormat = nullptr;
    ViewKit::TCUIComboBox* cbxDetectFormat = nullptr;
    ViewKit::TZtCUIButtonSmall* btnCustomize = nullptr;
    UiKit::TLabel* lblBlockType = nullptr;
    UiKit::TEdit* txtBlockType = nullptr;
    UiKit::TLabel* lblPlateID = nullptr;
    UiKit::TEdit* txtPlateID = nullptr;
    UiKit::TLabel* lblReactionVol = nullptr;
    UiKit::TSpinEdit* spnReactionVol = nullptr;
    ViewKit::TQbcDxTreeListColumn* dlcAcqMode = nullptr;
    ViewKit::TQbcDxTreeListSpinColumn* dlcAcqPerDegree = nullptr;
    ViewKit::TQbcDxTreeListColumn* dclDetectionFormat = nullptr;
    ViewKit::TZtCUIButtonBig* btnSendToQuorsel = nullptr;
    UiKit::TLabel* lblTotalRuntime = nullptr;
    ViewKit::TOSGUIBroker* ProgramListBroker_Impl = nullptr;
    ViewKit::TQblDxTableBroker* ProgramsBroker_Impl = nullptr;
    ViewKit::TQblDxTableBroker* SegmentsBroker_Impl = nullptr;
    BaseViews::TDxSelectionAwareTblBroker* SampleBroker_Impl = nullptr;

    int SampleVolumeIndex = -1;
    int AnalysisModeIndex = -1;
    TVKTRunPreviewDesigner* RunPreviewDesigner = nullptr;
    TVKTTrayCurFluorDesigner* TrayCurFluorDesigner = nullptr;
    TExposureHxDesigner* ExposureHxDesigner = nullptr;
    bool TrayCurFluorIsAvailable = false;
    bool ExpHxIsAvailable = false;
    Rtl::Intf<BaseModel::IDetectionFormatList> DetectionFormats;
    // The acquisitions-per-degree column's limits.
    double AcqPerDegreeMin = 0, AcqPerDegreeMax = 0;
    // The ramp rate's limits of the segment last updated.
    double RampRateMin = 0, RampRateMax = 0;

private:
    Rtl::Intf<BaseRuntime::IVodConfigFolder> FamilyConfiguration();
    Rtl::Intf<VKTModel::intVKTExpModel::IVKTInstrument> ActivePlate();
    Rtl::Intf<BaseModel::IExperimentDataSource> ExperimentData();
    Rtl::Intf<Rtl::IInterface> ExperimentOf();
    void SetBarcodeHandler(bool on);
    void BuildForm();
    std::unique_ptr<BaseViews::TShellMessageTarget> FBarcodeTarget;
    std::atomic<bool> FBarcodePosted{false};
    int FBarcodeChecks = 0;
    bool FGoing = false;
    Rtl::Intf<BaseStore::IEMRoot> FWatchedRun;
    Rtl::Intf<VKTModel::intVKTDevice::IVKTDevice> FBarcodeDevice;
};

} // namespace VKTPanes
