#pragma once
// The run pane of an experiment on a thermocycler: the tabbed run pane with the instrument choice, the seek
// temperature and the number of positions to seek, the detection channel, the segments' acquisition mode, the
// connecting, seek-temperature, LED warm-up and seeking stages, the run-time estimate from the run preview, the
// cycling commands, and the instrument's dispatcher events while the run is active.

#include "instrument/intATInstrument.h"
#include "ui/instrument/fTabbedRunPane.h"

namespace UiKit {
class TButton;
class TPopupMenu;
class TSpinEdit;
} // namespace UiKit
namespace ViewKit {
class TCUIComboBox;
}
namespace DeviceViews {
class TEMRunPreviewFacade;
}

namespace DevicePanes {

// "Setting seek temp. (%d)..." with the program list's seek temperature.
class TSettingSeekTempStage : public TRunStage {
    TN_CLASS(TSettingSeekTempStage, TRunStage)
public:
    using TRunStage::TRunStage;
    std::string GetCaption() override;
};

// "Seeking %d position(s)..." with the program list's positions to seek.
class TSeekingSamplesStage : public TRunStage {
    TN_CLASS(TSeekingSamplesStage, TRunStage)
public:
    using TRunStage::TRunStage;
    std::string GetCaption() override;
};

// Shows a thermocycler instrument event of the running run on the pane's stage line, bar and messages
// (temperature, sample seek, seek results, LED heating; samples give the sought sample's name); false for any other
// event, which the caller handles.
bool ShowInstrumentEvent(TTabbedRunPane& pane, Instr::TEMInstrumentEventObject* event, BaseStore::IEMList* samples);

class TATRunPane : public TTabbedRunPane {
    TN_CLASS(TATRunPane, TTabbedRunPane)
public:
    explicit TATRunPane(Rtl::TComponent* owner = nullptr);

    void Initialize() override;
    void BeforeStartRun() override;
    // The longer of the run preview's acquisition and temperature curves, in milliseconds.
    double EstimateRunTime() override;
    // The known instrument at the combo's index (nil without one; an index past the list fails an assertion).
    Rtl::Intf<Instr::IEMKnownInstrument> GetSelectedKnown() override;
    void HandleExecuteSelfTest(Instr::IEMRun* run) override;
    void TransferFromObject() override;
    void ArticleHandlerDispatcherEvents(BaseRuntime::IPubArticle* article) override;
    void DoDisplayRunOverviewChart() override;
    TTBRunState GetInitialTBRunState() override;
    void aclRunProgramsUpdate(Rtl::TObject* sender) override;
    void actRunAdd10CyclesExecute(Rtl::TObject* sender) override;
    void actRunNextProgramExecute(Rtl::TObject* sender) override;
    void WMRebuildInstrumentList() override;

    Rtl::Intf<DeviceModel::intATInstrument::IATRunProgramList> GetATPrograms();
    Rtl::Intf<DeviceModel::intATInstrument::IATRun> GetATRun();
    void RebuildInstrumentComboBox();
    void aclATRunUpdate();
    // The acquisition-mode change of a segment keeps its ramp rate, to tell the user when it had to change.
    bool SegmentsSourceValidateUpdate(Rtl::TObject* sender, int row, const std::string& property);
    void SegmentsSourceSourceChanged(Rtl::TObject* sender, int kind, int row, const std::string& property);
    void edtChannelButtonClick(Rtl::TObject* sender);
    void edtChannelKeyPress(char& key);
    void ProgramListSourceChanged(int kind, const std::string& property);
    void BuildChannelPopup() {}
    void HandleChannelClick(Rtl::TObject*) {}
    void UpdateEdtChannel() {}
    void btnCarouselPreviewClick(Rtl::TObject*) {}

    TRunStage* ConnectingStage = nullptr;
    TRunStage* SettingSeekTempStage = nullptr;
    TRunStage* LEDWarmupStage = nullptr;
    TRunStage* SeekingSamplesStage = nullptr;

    UiKit::TButton* btnOptionsMenu = nullptr;
    UiKit::TPopupMenu* popOptions = nullptr;
    ViewKit::TCUIComboBox* cobInstruments = nullptr;
    UiKit::TLabel* lblInsID = nullptr;
    UiKit::TLabel* lblMaxSeekPos = nullptr;
    UiKit::TSpinEdit* edtMaxSeekPos = nullptr;
    UiKit::TLabel* lblSeekTemperature = nullptr;
    UiKit::TSpinEdit* spinSeekTemperature = nullptr;
    UiKit::TLabel* ZtCUILabel1 = nullptr;
    UiKit::TEdit* edtChannel = nullptr;
    UiKit::TButton* btnChannel = nullptr;
    UiKit::TPopupMenu* popChannel = nullptr;
    UiKit::TButton* btnCarouselPreview = nullptr;
    DeviceViews::TEMRunPreviewFacade* RunPreviewFacade = nullptr;
    // The last ramp-rate message shown.
    std::string LastSlopeMessage;

private:
    void SetStatusStage(TRunStage* stage, const DeviceModel::intATInstrument::TATStatusEventObject& event);
    bool FromRunInstrument(Instr::TEMInstrumentEventObject* event);
    bool SlopeCheckPending = false;
    double OldSlope = 0;
};

} // namespace DevicePanes
