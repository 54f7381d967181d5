#pragma once
// The start page of the main window for the plate instrument: the application's icon, title and version, the
// buttons that create or open experiments, an experiment made from a macro (an experiment kit) with the plate's
// ID checked against the bar code, and the plate type (white or clear plates) of the default instrument while
// its plate sensor is in mixed mode. The family's GUI service names it as the overview.

#include "app/basepanes/fExpModelPanes.h"
#include "app/kitrunner/intExpKitRunner.h"
#include "instrument/plate/intVKTExpModel.h"
#include "persistence/intZDDatabase.h"

#include <string>

namespace UiKit {
class TAction;
class TActionList;
class TButton;
class TGroupBox;
class TLabel;
class TPanel;
class TRadioButton;
class TSplitter;
} // namespace UiKit

namespace ViewKit {
class TCUIImage;
}

namespace VKTPanes {

extern const char* const InsertPlateText;
extern const char* const NotReadyText; // "Instrument is not ready: %s||..."
extern const char* const PlateIDMismatchQuestion;

class TVKTOverviewPane : public BasePanes::TOverviewPane {
    TN_CLASS(TVKTOverviewPane, BasePanes::TOverviewPane)
public:
    explicit TVKTOverviewPane(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;

    // The version: "Version " and the text in lblVersionDesc.
    virtual std::string GetVersion() { return FVersion; }
    virtual void SetVersion(const std::string& value);
    // The main window's standard actions; each binds its button.
    virtual void SetActionNewExperiment(UiKit::TAction* action);
    virtual void SetActionNewExperimentFromTemplate(UiKit::TAction* action);
    virtual void SetActionOpenExperiment(UiKit::TAction* action);

    // The macro machinery: whether experiments may be made from macros (of kits, of templates), the query
    // engine's busy state, the macro chosen last, and the run of that macro on the active instrument.
    bool CreateFromKitMacros = true;
    bool CreateFromTemplateMacros = false;
    bool QueryEngineBusy = false;
    std::string SelectedMacro;
    // Whether the active instrument is connected and ready to run (what the macro waits for).
    virtual bool InstIsReadyToRun();
    // Starts the selected kit on the active instrument; the plate ID goes into its experiment before it runs.
    virtual void actRunMacroExecute();
    // Before a macro's experiment runs: the chosen plate ID into its programs, then cleared.
    virtual void HandleExpKitBeforeRun(BaseAppViews::IEMExperimentKitRunner* runner, BaseModel::IEMExperiment* experiment,
                                       bool& cancel);

    void actlOverviewUpdate();
    void actNewFromMacroExecute();
    void UpdatePlateSensorState();
    void UpdatePlateSensorCaption();
    void SyncInstPlateType(VKTModel::intVKTExpModel::IVKTInstrument* instrument);
    void DoSetPlateDetectionEnabled(VKTModel::intVKTDevice::TVktPlateType type);
    std::string PlateID() const { return FPlateID; }

    UiKit::TPanel* pnlTop = nullptr;
    ViewKit::TCUIImage* imgAppIcon = nullptr;
    // The application's title (the pane's own title line is the base's lblTitle).
    UiKit::TLabel* lblAppTitle = nullptr;
    UiKit::TLabel* lblVersionDesc = nullptr;
    UiKit::TPanel* pnlLeftCmdHost = nullptr;
    UiKit::TSplitter* splitImageCmd = nullptr;
    UiKit::TGroupBox* gbExpCreation = nullptr;
    UiKit::TPanel* pnlTogglePlateSensor = nullptr;
    UiKit::TGroupBox* gbTogglePlateSensor = nullptr;
    UiKit::TRadioButton* rbWhitePlates = nullptr;
    UiKit::TRadioButton* rbClearPlates = nullptr;
    UiKit::TPanel* pnlExpCreateFm = nullptr;
    UiKit::TButton* btnNewExperiment = nullptr;
    UiKit::TButton* btnNewFromMacro = nullptr;
    UiKit::TButton* btnNewFromTemplate = nullptr;
    UiKit::TGroupBox* gbTasks = nullptr;
    UiKit::TButton* btnOpenExistingExperiment = nullptr;
    UiKit::TPanel* pnlImageHost = nullptr;
    ViewKit::TCUIImage* Image1 = nullptr;
    UiKit::TActionList* actlOverview = nullptr;
    UiKit::TAction* actNewExpFromMacro = nullptr;

private:
    Rtl::Intf<VKTModel::intVKTExpModel::IVKTInstrument> DefaultInstrument();
    void Bind(UiKit::TButton* button, UiKit::TAction* action);
    void SetRadios(bool white, bool clear);
    std::string FPlateID;
    std::string FVersion;
    bool FLastConnected = false;
    VKTModel::intVKTExpModel::TPlateSensor FLastPlateSensor = VKTModel::intVKTExpModel::psUnknown;
    UiKit::TAction* FActionNew = nullptr;
    UiKit::TAction* FActionTemplate = nullptr;
    UiKit::TAction* FActionOpen = nullptr;
    Rtl::Intf<BaseStore::IQueryResults> FKits;
    bool FSettingRadios = false;
};

} // namespace VKTPanes
