#pragma once
// The plate instrument's pane: connection settings with the lamp counters, instrument settings (bar code, plate
// type) and information (block, versions, filters) on the first tab; the error log (hidden) and the operation
// log; the self test with its report, printed or saved as a one-page PDF. Connecting from this pane is a
// connection test: the instrument is connected, waited for and disconnected again.

#include "instrument/plate/intVKTExpModel.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/instrument/fInstrumentPane.h"

#include <string>
#include <vector>

class QPainter;

namespace UiKit {
class TButton;
class TCheckBox;
class TCustomMemo;
class TEdit;
class TGroupBox;
class TRadioButton;
class TSplitter;
class TTreeList;
} // namespace UiKit

namespace ViewKit {
class TCUIActionButton;
class TCUIBottomToolBar;
class TCUICheckBox;
class TCUIPageControl;
class TOSGUIBroker;
class TQblDxTableBroker;
} // namespace ViewKit

namespace BaseViews {
class TEMListObjectSource;
}

namespace VKTPanes {

using VKTModel::intVKTExpModel::IVKTInstrument;

// The pane factory's key and caption of the plate instrument's pane.
inline constexpr const char* VKTInstrumentPaneKey = "VKTInstrument";
inline constexpr const char* VKTInstrumentPaneCaption = "Thermion\u00ae 7 Instrument";

// The pages, by index.
enum TVKTInstrumentPage { vipConnection = 0, vipErrorLog = 1, vipOperationLog = 2, vipSelfTest = 3 };

// Rows of a read-only grid, as texts per column.
class TGridRows : public UiKit::ITreeListData {
public:
    int RowCount() override { return static_cast<int>(Rows.size()); }
    std::string CellText(int row, int column) override;
    bool SetCellText(int, int, const std::string&) override { return false; }
    std::vector<std::vector<std::string>> Rows;
};

class TVKTInstrumentPane : public DevicePanes::TInstrumentPane {
    TN_CLASS(TVKTInstrumentPane, DevicePanes::TInstrumentPane)
public:
    explicit TVKTInstrumentPane(Rtl::TComponent* owner = nullptr);
    ~TVKTInstrumentPane() override;

    // The lamp-reset right is read; the bar-code box gets its caption.
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    // The default instrument is connected again when the pane left it disconnected.
    void BeforeRemoveFromFrame(BaseViews::IViPaneManager* manager) override;
    // Inherited, then: no title bar, the first tab, the operation log once, the filter lists.
    void Initialize() override;
    void EvaluateAccessRights() override;
    // The previous instrument is disconnected unless it is the default one (by its id), unhooked and released.
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    // The new instrument is shown, hooked, reserved and named in the title.
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    // Connects or disconnects as the base does when the instrument is connected or no instrument is busy.
    void DoInstConnectExecute(Rtl::TObject* sender) override;
    std::string GetInstrumentName() override;
    void SetInstrumentName(const std::string& value) override;
    void AfterConstruction() override;
    void DoTransferFromObject() override;

    Rtl::Intf<IVKTInstrument> GetVKTInstrument();
    // Fills the grid from the instrument's operation log (name, user, date, samples) or error log (number,
    // date, message id, message; EInstException 8086 for an item that is no plate instrument error).
    static void LoadOperationLog(DeviceModel::intZDInstrument::IEMInstrument* instrument, UiKit::TTreeList* grid);
    static void LoadErrorLog(DeviceModel::intZDInstrument::IEMInstrument* instrument, UiKit::TTreeList* grid);
    void DisplayOperationLog();
    // The error log's tab is hidden: nothing is shown.
    void DisplayErrorLog() {}
    void pctrlLogsChange(Rtl::TObject* sender);
    // Sets the plate sensor; a connected instrument is sent the plate type (not for mixed plates).
    void UpdateInstrument(VKTModel::intVKTExpModel::TPlateSensor sensor,
                          VKTModel::intVKTDevice::TVktPlateType plateType);
    // Connects, waits until connected and disconnects again; with showResult the user is told the outcome.
    void cycleConnectionState(bool showResult);
    // Waits while the tested instrument is connecting or coming online, with a progress window; raises when the
    // time is up.
    void WaitForConnection(DeviceModel::intZDInstrument::IEMInstrument* instrument);

    // The idle update: the name editor, the connection controls, the lamp reset, the self-test buttons.
    void aclMainUpdate(Rtl::TObject* sender);
    // "Test Connection".
    void actInstConnectExecute(Rtl::TObject* sender);
    void actResetLampCountersExecute(Rtl::TObject* sender);
    void pnlInfoTopResize();
    void pnlInfoBottomResize();
    void splitBottomMoved();
    bool InstrumentSourceGetCalcValue(const std::string& property, Rtl::Variant& value);

    // ---- The self test
    // Reads the instrument's self test and writes the report into the memo.
    void btnGenerateSelfTestClick();
    void btnPrintSelfTestClick();
    void btnSaveSelfTestPDFClick();
    // The buttons follow the instrument's connected state and whether a report is there.
    void UpdateSelfTestPage(bool connected);
    // Draws the report on the canvas of a printer or PDF page.
    void DoPrinting(QPainter& canvas);
    // Where "Print" writes its PDF instead of the printer (empty: the printer itself).
    std::string PrintFileName;

    bool GetSelfTestEnabled() const { return FSelfTestEnabled; }
    bool GetAutoSizeInfoColumns() const { return FAutoSizeInfoColumns; }
    bool GetLampResetAllowed() const { return FLampResetAllowed; }

    ViewKit::TCUIPageControl* pctrlLogs = nullptr;
    UiKit::TPanel* tsConnection = nullptr;
    UiKit::TPanel* tsErrorLog = nullptr;
    UiKit::TPanel* tsOperationLog = nullptr;
    UiKit::TPanel* tsSelfTest = nullptr;
    UiKit::TGroupBox* grpConnection = nullptr;
    UiKit::TEdit* edtInstrAddress = nullptr;
    UiKit::TEdit* edtInstrName = nullptr;
    ViewKit::TCUIActionButton* btnTestConnection = nullptr;
    UiKit::TGroupBox* grpLamp = nullptr;
    UiKit::TEdit* edtLampLifetime = nullptr;
    UiKit::TEdit* edtLampIntensity = nullptr;
    UiKit::TButton* btnLampReset = nullptr;
    UiKit::TGroupBox* grpInstrumentSettings = nullptr;
    ViewKit::TCUICheckBox* cbBarCode = nullptr;
    UiKit::TPanel* pnlPlateSensor = nullptr;
    UiKit::TRadioButton* rbWhitePlates = nullptr;
    UiKit::TRadioButton* rbClearPlates = nullptr;
    UiKit::TRadioButton* rbMixedPlates = nullptr;
    UiKit::TGroupBox* grpInstrumentInfo = nullptr;
    UiKit::TPanel* pnlInfoTop = nullptr;
    UiKit::TPanel* pnlInfoTopLeft = nullptr;
    UiKit::TPanel* pnlInfoTopRight = nullptr;
    UiKit::TEdit* edtInstrID = nullptr;
    UiKit::TEdit* edtBlockType = nullptr;
    UiKit::TEdit* edBlockSize = nullptr;
    UiKit::TPanel* pnlInfoBottom = nullptr;
    UiKit::TPanel* pnlInfoBottomLeft = nullptr;
    UiKit::TPanel* pnlInfoBottomMiddle = nullptr;
    UiKit::TPanel* pnlInfoBottomRight = nullptr;
    UiKit::TSplitter* splitBottom1 = nullptr;
    UiKit::TSplitter* splitBottom2 = nullptr;
    UiKit::TCustomMemo* memoVersionInfo = nullptr;
    UiKit::TTreeList* dxtlExcitation = nullptr;
    UiKit::TTreeList* dxtlEmission = nullptr;
    ViewKit::TCUIBottomToolBar* tbBottom = nullptr;
    ViewKit::TCUIActionButton* btnMakeDefault = nullptr;
    UiKit::TTreeList* dtlErrors = nullptr;
    UiKit::TTreeList* dtlOperationLog = nullptr;
    UiKit::TCustomMemo* memoSelfTest = nullptr;
    UiKit::TButton* btnGenerateSelfTest = nullptr;
    UiKit::TButton* btnPrintSelfTest = nullptr;
    UiKit::TButton* btnSaveSelfTestPDF = nullptr;

    ViewKit::TOSGUIBroker* GUIBroker = nullptr;
    BaseViews::TEMListObjectSource* EmissionListSource = nullptr;
    BaseViews::TEMListObjectSource* ExcitationListSource = nullptr;
    ViewKit::TQblDxTableBroker* EmissionListBroker = nullptr;
    ViewKit::TQblDxTableBroker* ExcitationListBroker = nullptr;
    UiKit::TActionList* aclVKTInst = nullptr;
    UiKit::TAction* actResetLampCounters = nullptr;

private:
    // The values the broker does not bind (the version memo, the plate radio buttons), shown when they changed;
    // the fields that are only shown kept disabled.
    void ShowUnboundValues();
    // The broker's values, then the unbound ones.
    void DisplayValues();
    void ShowFilterLists();
    TGridRows FErrorRows, FOperationRows;
    bool FSelfTestEnabled = true;
    bool FAutoSizeInfoColumns = true;
    bool FLampResetAllowed = false;
    bool FShowingSensor = false;
    // What the idle update last showed the unbound values for (compared only, never used).
    const void* FUnboundShownFor = nullptr;
    int FUnboundShownState = -2;
};

} // namespace VKTPanes
