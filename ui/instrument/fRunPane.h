#pragma once
// The run pane: the child pane of an experiment window that edits the run protocol of the experiment's run and
// starts, follows and aborts the run on an instrument. It draws no run display of its own (its descendants do);
// it owns the start and abort sequences, the run's callbacks into the user interface (save the experiment, save
// a newly found instrument, continue without acquisitions), the rights and policy flags the descendants consult,
// and the program and segment editing actions.

#include "app/basepanes/fBasePane.h"
#include "app/intZDGUI.h"
#include "instrument/intZDInstrument.h"

#include <cstdint>
#include <map>
#include <string>

namespace UiKit {
class TAction;
class TActionList;
} // namespace UiKit
namespace ViewKit {
class TQblCursor;
}
namespace BaseViews {
class TEMListObjectSource;
class TEMRootObjectSource;
} // namespace BaseViews
namespace DeviceModel::impZDRun {
class TEMRun;
}

namespace DevicePanes {

namespace Instr = DeviceModel::intZDInstrument;

// Outside automation tools set it to run without the save-experiment question of a run start.
extern bool DebugSkipRunSaveDialog __attribute__((visibility("default")));

// The run-protocol side of a run pane.
struct IEMRunProgramsPane : BaseViews::IBaseExpModelPane {
    TN_INTERFACE(IEMRunProgramsPane, "{4D7A2C91-5E38-4B6F-9A14-2C8E7F0B3D51}");
    virtual Rtl::Intf<Instr::IEMRunProgramList> GetPrograms() = 0;
    virtual bool MaxPrograms() = 0;
    virtual bool MaxSegments() = 0;
    virtual void SetPrograms(Instr::IEMRunProgramList* value) = 0;
    virtual void RunStateChanged(Instr::IEMRun* run) = 0;
};

class TRunPane : public BasePanes::TTemplateAwarePane, public IEMRunProgramsPane, public BaseAppViews::IEMRunPane {
    TN_CLASS(TRunPane, BasePanes::TTemplateAwarePane, IEMRunProgramsPane, BaseAppViews::IEMRunPane)
    TN_FORWARD_IINTERFACE(BasePanes::TTemplateAwarePane)
public:
    explicit TRunPane(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;

    // Virtuals introduced here, in the order of their slots.
    void AbortRun() override;
    virtual void AfterStartRun(bool failed) {}
    virtual void BeforeStartRun() {}
    virtual Rtl::Intf<Instr::IInstrumentFinder> CreateInstrumentFinder(BaseRuntime::IQblDispatcherThread*) {
        return nullptr;
    }
    virtual void DisplayContainerPreview(Rtl::TComponent* owner) {}
    virtual void DoAfterAbortRun() {}
    virtual void DoBeforeAbortRun() {}
    virtual double EstimateRunTime() { return 0; }
    virtual Rtl::Intf<Instr::IEMKnownInstrument> GetSelectedKnown() { return nullptr; }
    virtual void HandleExecuteSelfTest(Instr::IEMRun* run) {}
    virtual std::string HandleGetNewInstrumentName(const std::string& name) { return name; }
    virtual void HandleModified(Rtl::TObject* sender, BaseStore::IEMRoot* object, const std::string& propertyName,
                                BaseStore::TModificationType type);
    virtual bool HandleSaveRunExperiment(Rtl::TObject* sender);
    virtual bool HandleSaveRunInstrument(Rtl::TObject* sender);
    virtual void SetSelectedKnown(Instr::IEMKnownInstrument* known) {}
    virtual void StartRunForRecover(Instr::IEMKnownInstrument* known) { StartRun(known, true); }
    void TransferFromObject() override { BasePanes::TTemplateAwarePane::TransferFromObject(); }
    // Every run pane shows the colour compensation of its run its own way.
    void UpdateCCDisplay() override;
    virtual bool HandleContinueWithNoAcqs(Rtl::TObject* sender) { return true; }
    bool MaxPrograms() override { return false; }
    bool MaxSegments() override { return false; }
    void RunStateChanged(Instr::IEMRun* run) override;

    void Initialize() override;
    void ArticleHandler(BaseRuntime::IPubArticle* article) override;
    void EvaluateAccessRights() override;
    std::string MakeAppPropertyPath() override { return ParentAppPropertyPath() + "/Run"; }

    // The pane's model object as the run (EIntfCastError when it is no run).
    Rtl::Intf<Instr::IEMRun> GetRun();
    Rtl::Intf<Instr::IEMRunProgramList> GetPrograms() override { return FPrograms; }
    void SetPrograms(Instr::IEMRunProgramList* value) override;
    Rtl::Intf<Rtl::IInterface> GetTemplateObject();
    void SetTemplateObject(BaseStore::IEMRoot* object);
    Rtl::Intf<Instr::IEMInstrument> GetSelectedRunInstrument();

    // The start sequence: the run does the instrument's work in Execute; the pane sets up and takes down the
    // run's callbacks around it. A failure goes on to the caller after the clean-up and AfterStartRun(true).
    void StartRun(Instr::IEMKnownInstrument* known, bool reStarting);
    bool SearchForRunInstrument(Instr::IEMKnownInstrument* known, bool showMessage);
    bool StartSelftest(Instr::IEMKnownInstrument* known);
    void SetExperimentHasBeenRun(bool value) { ExperimentHasBeenRun = value; }

    // IEMRunPane: the selected known instrument stands for the arguments.
    void DisplayContainerPreview() override { DisplayContainerPreview(this); }
    Rtl::Intf<Rtl::IInterface> GetSelectedKnownInstrument() override { return GetSelectedKnown(); }
    Rtl::Intf<Rtl::IInterface> GetSelectedInstrument() override { return GetSelectedRunInstrument(); }
    void SearchForRunInstrument() override { SearchForRunInstrument(GetSelectedKnown().get(), true); }
    void SetSelectedKnownInstrument(Rtl::IInterface* value) override;
    void StartRun() override { StartRun(GetSelectedKnown().get(), false); }
    void StartRunForRecover() override { StartRunForRecover(GetSelectedKnown().get()); }
    void StartSelftest() override { StartSelftest(GetSelectedKnown().get()); }

    // The pane interfaces once more for the run-pane interfaces' own copies of them.
    void RefreshPane() override { TTemplateAwarePane::RefreshPane(); }
    void TransferToObject() override { TTemplateAwarePane::TransferToObject(); }
    bool PaneCloseQuery() override { return TTemplateAwarePane::PaneCloseQuery(); }
    void PaneRemoteControllerChanged(Rtl::IInterface* a, Rtl::IInterface* b) override {
        TTemplateAwarePane::PaneRemoteControllerChanged(a, b);
    }
    void PaneActivating() override { TTemplateAwarePane::PaneActivating(); }
    Rtl::TObject* GetPaneObject() override { return this; }
    Rtl::Intf<BaseStore::IEMRoot> GetModelObject() override { return GetEMRoot(); }
    void SetModelObject(BaseStore::IEMRoot* object) override { SetEMRoot(object); }

    // What the run asks of the user interface when it has finished.
    void HandleAfterRunFinish(Instr::IEMRun* run);

    UiKit::TActionList* aclRun = nullptr;
    UiKit::TAction* actViewInstruments = nullptr;
    UiKit::TAction* actRunStart = nullptr;
    UiKit::TAction* actRunAbort = nullptr;
    UiKit::TActionList* aclRunPrograms = nullptr;
    UiKit::TAction* actProgramAdd = nullptr;
    UiKit::TAction* actProgramDelete = nullptr;
    UiKit::TAction* actProgramMoveUp = nullptr;
    UiKit::TAction* actProgramMoveDown = nullptr;
    UiKit::TAction* actSegmentAdd = nullptr;
    UiKit::TAction* actSegmentDelete = nullptr;
    UiKit::TAction* actSegmentMoveUp = nullptr;
    UiKit::TAction* actSegmentMoveDown = nullptr;
    BaseViews::TEMRootObjectSource* ProgramListSource = nullptr;
    BaseViews::TEMListObjectSource* ProgramsSource = nullptr;
    BaseViews::TEMListObjectSource* SegmentsSource = nullptr;

    // The tip and the group of each of the pane's actions (the kit's actions carry neither).
    struct TActionText {
        std::string Hint, Category;
    };
    std::map<const UiKit::TAction*, TActionText> ActionTexts;

    // The flags the descendants read.
    bool GetCanEditExperiment() const { return CanEditExperiment; }
    bool GetCanEditNotes() const { return CanEditNotes; }
    bool GetExperimentHasBeenRun() const { return ExperimentHasBeenRun; }
    bool GetDisableAutoSave() const { return DisableAutoSave; }
    bool GetDisableInstrumentReservation() const { return DisableInstrumentReservation; }
    bool GetDisableRunBtn() const { return DisableRunBtn; }
    ViewKit::TQblCursor* ProgramCursor() const { return FProgramCursor; }
    ViewKit::TQblCursor* SegmentCursor() const { return FSegmentCursor; }

    // The actions' handlers.
    void actRunStartExecute(Rtl::TObject* sender);
    void actRunAbortExecute(Rtl::TObject* sender);
    void actViewInstrumentsExecute(Rtl::TObject* sender);
    virtual void aclRunProgramsUpdate(Rtl::TObject* sender);

protected:
    void RemoteControllerChanged(BaseViews::IPaneRemoteController* controller) override;
    bool ExperimentHasBeenRun = false;
    bool CanEditExperiment = false;
    bool CanEditNotes = false;

private:
    DeviceModel::impZDRun::TEMRun* RunObject();
    // Hands the run the callbacks and links a search or a self test needs; and takes them back.
    void SetUpRunLinks(DeviceModel::impZDRun::TEMRun* run);
    void TakeDownRunLinks(DeviceModel::impZDRun::TEMRun* run);
    void SelectUsedInstrument(DeviceModel::impZDRun::TEMRun* run);
    bool ResumedPausedMacro();
    void ProgramListSourceSourceChanged(Rtl::TObject* sender, int kind, int row, int column);
    void MoveRow(ViewKit::TQblCursor* cursor, BaseViews::TEMListObjectSource* source, int by);
    void AppendRow(ViewKit::TQblCursor* cursor, BaseViews::TEMListObjectSource* source, Rtl::IInterface* item);
    bool InAbortQuestion = false;
    bool Aborting = false;
    bool Starting = false;
    bool DisableAutoSave = false;
    bool DisableInstrumentReservation = false;
    bool DisableRunBtn = false;
    Rtl::Intf<Instr::IEMRunProgramList> FPrograms;
    ViewKit::TQblCursor* FProgramCursor = nullptr;
    ViewKit::TQblCursor* FSegmentCursor = nullptr;
};

} // namespace DevicePanes
