/*
 * Builds the plate instrument's pane in code and keeps it in step with the instrument in the
 * pane's root object. The constructor lays out the pages and ties the edits to instrument
 * properties through an object source and a broker; values the broker does not carry are answered
 * by the calculated-value method or set by hand. A change of root lets the old instrument go and
 * hooks and reserves the new one, while the idle update sets what may be clicked. The connection
 * test drives the inherited connect action under guards that undo its side effects. The self-test
 * report is text lines in a memo, and printing and PDF export both read those lines back, so their
 * form matters.
 */
#include "ui/instrument/plate/fVKTInstrumentPane.h"

#include "instrument/plate/VKTClock.h"
#include "instrument/uInstError.h"
#include "instrument/xrl/intXRL.h"
#include "foundation/util/time/tcTime.h"
#include "model/intDUDuvModel.h"
#include "persistence/intZDSecurityMgr.h"
#include "platform/core/Format.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/Buttons.h"
#include "platform/ui/uikit/Dialogs.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/Memo.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/shell/intZDCoreUI.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/OSGUIBroker.h"
#include "ui/viewkit/PdfDocument.h"
#include "ui/viewkit/ViewKitControls.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>

#include <cmath>
#include <exception>

namespace VKTPanes {

using namespace DeviceModel::intZDInstrument;
using namespace VKTModel::intVKTExpModel;
using VKTModel::intVKTDevice::TVktPlateType;
using Rtl::Intf;

namespace {

// These three names are listed as calculated properties of the instrument source and compared
// again in InstrumentSourceGetCalcValue; a name that is changed in one place alone would no longer
// be answered here.
constexpr const char* BlockTypeProperty = "$BlockType";
constexpr const char* BlockSizeProperty = "$BlockSize";
constexpr const char* PlateSensorProperty = "$PlateSensor";
// The instrument's id is no published property of the instrument classes: the pane answers it.
constexpr const char* IdProperty = "Id";
// Stands for both the block type and the block size when there is no plate instrument or it
// reports no block.
constexpr const char* Unknown = "(unknown)";
constexpr const char* TestSucceeded = "Test connection succeeded.";
constexpr const char* TestFailed = "Test connection failed.";
// How long the connection test waits for the instrument (on the family clock).
constexpr int ConnectWaitMs = 60000;

// The two pointers may point to different base parts of one object and so differ as addresses.
// dynamic_cast to void* gives the start of the whole object, which makes them comparable. A null
// on either side counts as different, so two nulls are not the same object.
bool SameObject(Rtl::IInterface* a, Rtl::IInterface* b) {
    return a && b && dynamic_cast<void*>(a) == dynamic_cast<void*>(b);
}

// The size means the width for a left or right panel and the height for all other alignments.
// Callers pass 0 with alClient, where the panel fills what its neighbours leave.
UiKit::TPanel* Panel(Rtl::TComponent* owner, UiKit::TWinControl* parent, UiKit::TAlign align, int size,
                     const char* name) {
    auto* panel = Rtl::New<UiKit::TPanel>(owner);
    panel->SetName(name);
    panel->SetParent(parent);
    if (align == UiKit::alLeft || align == UiKit::alRight)
        panel->SetWidth(size);
    else
        panel->SetHeight(size);
    panel->SetAlign(align);
    return panel;
}

// Only alLeft takes the size as a width here; unlike in Panel, alRight would take it as a height.
UiKit::TGroupBox* Group(Rtl::TComponent* owner, UiKit::TWinControl* parent, UiKit::TAlign align, int size,
                        const char* name, const char* caption) {
    auto* group = Rtl::New<UiKit::TGroupBox>(owner);
    group->SetName(name);
    group->SetParent(parent);
    if (align == UiKit::alLeft)
        group->SetWidth(size);
    else
        group->SetHeight(size);
    group->SetAlign(align);
    group->SetCaption(caption);
    return group;
}

// The text is set 3 pixels below the given top so that it is centred on an edit with the same top:
// for top 24 the label covers 27 to 45 and a 24 pixel high edit covers 24 to 48, both with their
// middle at 36.
UiKit::TLabel* Label(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* caption, int left, int top,
                     int width = 120) {
    auto* label = Rtl::New<UiKit::TLabel>(owner);
    label->SetParent(parent);
    label->SetCaption(caption);
    label->SetBounds(left, top + 3, width, 18);
    return label;
}

// A caption with its edit beside it; the label names the edit.
UiKit::TEdit* LabelledEdit(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* caption,
                           const char* name, int top, int labelWidth = 120, int width = 150) {
    UiKit::TLabel* label = Label(owner, parent, caption, 10, top, labelWidth);
    auto* edit = Rtl::New<UiKit::TEdit>(owner);
    edit->SetName(name);
    edit->SetParent(parent);
    // The label starts at 10, so the edit begins 4 pixels after the label's end: a label width of
    // 80 puts the edit at 94, which is also where the test button below the connection edits
    // starts.
    edit->SetBounds(14 + labelWidth, top, width, 24);
    label->SetFocusControl(edit);
    return edit;
}

// Returns the button as its own class T, so the caller can store it in a member of that class
// without a cast.
template <class T>
T* Button(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, const char* caption, int left,
          int top, int width, int height) {
    auto* button = Rtl::New<T>(owner);
    button->SetName(name);
    button->SetParent(parent);
    button->SetCaption(caption);
    button->SetBounds(left, top, width, height);
    return button;
}

// Makes a read-only grid that fills its parent. The log grids get their row store here; the filter
// grids pass null because a table broker serves them later. The grid keeps using the store, so the
// store has to stay valid until SetData(nullptr) detaches it, as the destructor does.
UiKit::TTreeList* Grid(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name,
                       const std::vector<std::pair<const char*, const char*>>& columns, UiKit::ITreeListData* data) {
    auto* grid = Rtl::New<ViewKit::TZtCUIDxTreeList>(owner);
    grid->SetName(name);
    grid->SetParent(parent);
    grid->SetAlign(UiKit::alClient);
    grid->ReadOnly = true;
    for (const auto& [column, caption] : columns) {
        UiKit::TTreeListColumn c;
        c.Name = column;
        c.Caption = caption;
        c.ReadOnly = true;
        c.Width = 90;
        grid->AddColumn(c);
    }
    if (data) grid->SetData(data);
    return grid;
}

// A null date or one without a value gives an empty text, so a log row without a time still gets
// its cell and the cells after it stay in their columns.
std::string ShortDateLongTime(BaseRuntime::ItcDateTime* value) {
    return value && value->HasValue() ? Rtl::FormatDateTime("ddddd tt", value->AsDateTime()) : std::string();
}

} // namespace

// Any row or column outside the stored data gives an empty text, so a row with fewer cells than
// the grid has columns can be shown without padding.
std::string TGridRows::CellText(int row, int column) {
    if (row < 0 || row >= RowCount()) return {};
    const auto& cells = Rows[static_cast<std::size_t>(row)];
    return column >= 0 && column < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(column)]
                                                                  : std::string();
}

// The order of the sections counts: the controls are made first, because the brokers and actions
// at the end take pointers to them. The members used here without being created, such as pnlBody,
// InstrumentSource, actInstConnect and actMakeDefault, are inherited and must exist once the base
// constructor has run.
TVKTInstrumentPane::TVKTInstrumentPane(Rtl::TComponent* owner) : DevicePanes::TInstrumentPane(owner) {
    pctrlLogs = Rtl::New<ViewKit::TCUIPageControl>(this);
    pctrlLogs->SetName("pctrlLogs");
    pctrlLogs->SetParent(pnlBody);
    pctrlLogs->SetAlign(UiKit::alClient);
    // Later code addresses the pages by index (vipConnection, vipErrorLog), so the order in which
    // they are added has to match those constants.
    tsConnection = pctrlLogs->AddPage("Connection");
    tsErrorLog = pctrlLogs->AddPage("Error Log");
    tsOperationLog = pctrlLogs->AddPage("Operation Log");
    tsSelfTest = pctrlLogs->AddPage("Self Test");
    // The error log tab starts hidden, but its grid is built all the same and pctrlLogsChange
    // loads it should that page become the active one.
    pctrlLogs->SetTabVisible(vipErrorLog, false);

    // ---- "Connection"
    tbBottom = Rtl::New<ViewKit::TCUIBottomToolBar>(this);
    tbBottom->SetName("tbBottom");
    tbBottom->SetParent(tsConnection);
    tbBottom->SetAlign(UiKit::alBottom);
    UiKit::TPanel* settings = Panel(this, tsConnection, UiKit::alTop, 132, "pnlSettings");
    grpConnection = Group(this, settings, UiKit::alLeft, 330, "grpConnection", "Connection Settings");
    edtInstrAddress = LabelledEdit(this, grpConnection, "IP Address", "edtInstrAddress", 24, 80);
    edtInstrName = LabelledEdit(this, grpConnection, "Name", "edtInstrName", 54, 80);
    // The name is shown but cannot be typed over. The idle update separately enables or greys the
    // edit by the user's right to rename the instrument.
    edtInstrName->SetReadOnly(true);
    btnTestConnection = Button<ViewKit::TCUIActionButton>(this, grpConnection, "btnTestConnection",
                                                          "Test Connection", 94, 88, 150, 28);
    grpLamp = Group(this, settings, UiKit::alLeft, 330, "grpLamp", "Lamp");
    edtLampLifetime = LabelledEdit(this, grpLamp, "Operation Time (h)", "edtLampLifetime", 24, 130, 90);
    edtLampIntensity = LabelledEdit(this, grpLamp, "Absolute Intensity", "edtLampIntensity", 54, 130, 90);
    // Disabling the lamp edits here is not enough by itself: the broker enables the controls it
    // shows a value in, so ShowUnboundValues disables them again after each display.
    edtLampLifetime->SetEnabled(false);
    edtLampIntensity->SetEnabled(false);
    btnLampReset = Button<ViewKit::TZtCUIButtonSmall>(this, grpLamp, "btnLampReset",
                                                      "Reset values after Lamp Change", 10, 88, 234, 28);
    grpInstrumentSettings = Group(this, settings, UiKit::alClient, 0, "grpInstrumentSettings",
                                  "Instrument Settings");
    cbBarCode = Rtl::New<ViewKit::TCUICheckBox>(this);
    cbBarCode->SetName("cbBarCode");
    cbBarCode->SetParent(grpInstrumentSettings);
    cbBarCode->SetCaption("Barcode enabled");
    cbBarCode->SetBounds(10, 22, 200, 22);
    pnlPlateSensor = Rtl::New<UiKit::TPanel>(this);
    pnlPlateSensor->SetName("pnlPlateSensor");
    pnlPlateSensor->SetParent(grpInstrumentSettings);
    pnlPlateSensor->SetBounds(6, 46, 346, 82);
    Label(this, pnlPlateSensor, "Plate Type", 4, 0, 100);
    const auto radio = [this](const char* name, const char* caption, int top) {
        auto* button = Button<UiKit::TRadioButton>(this, pnlPlateSensor, name, caption, 90, top, 250, 20);
        return button;
    };
    rbWhitePlates = radio("rbWhitePlates", "White Plates", 0);
    rbClearPlates = radio("rbClearPlates", "Clear Plates", 20);
    rbMixedPlates = radio("rbMixedPlates", "Mixed Plates (user configurable)", 40);
    // Checking a button in code runs its click as well: only the user's clicks change the instrument.
    const auto onClick = [this](UiKit::TRadioButton* button, TPlateSensor sensor, TVktPlateType plateType) {
        button->OnClick = [this, sensor, plateType](Rtl::TObject*) {
            if (!FShowingSensor) UpdateInstrument(sensor, plateType);
        };
    };
    // The mixed setting has no single plate type and passes hptUnknown. That value does not reach
    // the instrument, because UpdateInstrument stops at psMixed before it sets a plate type.
    onClick(rbWhitePlates, psWhite, TVktPlateType::hptWhite);
    onClick(rbClearPlates, psClear, TVktPlateType::hptClear);
    onClick(rbMixedPlates, psMixed, TVktPlateType::hptUnknown);

    grpInstrumentInfo = Group(this, tsConnection, UiKit::alClient, 0, "grpInstrumentInfo", "Instrument Information");
    pnlInfoTop = Panel(this, grpInstrumentInfo, UiKit::alTop, 36, "pnlInfoTop");
    pnlInfoTopLeft = Panel(this, pnlInfoTop, UiKit::alLeft, 300, "pnlInfoTopLeft");
    pnlInfoTopRight = Panel(this, pnlInfoTop, UiKit::alClient, 0, "pnlInfoTopRight");
    edtInstrID = LabelledEdit(this, pnlInfoTopLeft, "Instrument ID", "edtInstrID", 6, 90);
    edtBlockType = LabelledEdit(this, pnlInfoTopRight, "Block Type", "edtBlockType", 6, 70, 120);
    Label(this, pnlInfoTopRight, "Block Size", 214, 6, 70);
    edBlockSize = Rtl::New<UiKit::TEdit>(this);
    edBlockSize->SetName("edBlockSize");
    edBlockSize->SetParent(pnlInfoTopRight);
    edBlockSize->SetBounds(288, 6, 60, 24);
    for (UiKit::TEdit* edit : {edtInstrID, edtBlockType, edBlockSize})
        edit->SetEnabled(false);
    // The handlers are set on the outer panels, so the inner columns follow when the window
    // changes its width; the last column is aligned to the client area and takes the rest.
    pnlInfoTop->OnResize = [this](Rtl::TObject*) { pnlInfoTopResize(); };

    pnlInfoBottom = Panel(this, grpInstrumentInfo, UiKit::alClient, 0, "pnlInfoBottom");
    pnlInfoBottomLeft = Panel(this, pnlInfoBottom, UiKit::alLeft, 200, "pnlInfoBottomLeft");
    // The row is built from left to right: column, splitter, column, splitter, and a last column
    // that fills what is left. The 6 pixel splitter widths are subtracted again in
    // pnlInfoBottomResize.
    splitBottom1 = Rtl::New<ViewKit::TdfsSplitter>(this);
    splitBottom1->SetName("splitBottom1");
    splitBottom1->SetParent(pnlInfoBottom);
    splitBottom1->SetAlign(UiKit::alLeft);
    splitBottom1->SetWidth(6);
    pnlInfoBottomMiddle = Panel(this, pnlInfoBottom, UiKit::alLeft, 200, "pnlInfoBottomMiddle");
    splitBottom2 = Rtl::New<ViewKit::TdfsSplitter>(this);
    splitBottom2->SetName("splitBottom2");
    splitBottom2->SetParent(pnlInfoBottom);
    splitBottom2->SetAlign(UiKit::alLeft);
    splitBottom2->SetWidth(6);
    pnlInfoBottomRight = Panel(this, pnlInfoBottom, UiKit::alClient, 0, "pnlInfoBottomRight");
    for (UiKit::TSplitter* splitter : {splitBottom1, splitBottom2}) {
        splitter->SetButtonVisible(false);
        splitter->OnMoved = [this](Rtl::TObject*) { splitBottomMoved(); };
    }
    pnlInfoBottom->OnResize = [this](Rtl::TObject*) { pnlInfoBottomResize(); };
    // Puts a heading strip above a column. It must be there beside the client-aligned memo or
    // grid, which takes only the room the strip leaves. The three strips share one owner and are
    // not looked up by name here, so their name stays empty.
    const auto caption = [this](UiKit::TPanel* panel, const char* text) {
        UiKit::TPanel* head = Panel(this, panel, UiKit::alTop, 22, "");
        Label(this, head, text, 4, 0, 200);
    };
    caption(pnlInfoBottomLeft, "Technical Information");
    caption(pnlInfoBottomMiddle, "Excitations Filters");
    caption(pnlInfoBottomRight, "Emission Filters");
    memoVersionInfo = Rtl::New<UiKit::TCustomMemo>(this);
    memoVersionInfo->SetName("memoVersionInfo");
    memoVersionInfo->SetParent(pnlInfoBottomLeft);
    memoVersionInfo->SetAlign(UiKit::alClient);
    memoVersionInfo->SetReadOnly(true);
    dxtlExcitation =
        Grid(this, pnlInfoBottomMiddle, "dxtlExcitation", {{"dclExPos", "Pos"}, {"dclExWavelength", "Wavelength"}},
             nullptr);
    dxtlEmission =
        Grid(this, pnlInfoBottomRight, "dxtlEmission", {{"dclEmPos", "Pos"}, {"dclEmWavelength", "Wavelength"}},
             nullptr);
    btnMakeDefault = Button<ViewKit::TCUIActionButton>(this, tbBottom, "btnMakeDefault", "Make Default", 0, 0, 130,
                                                       30);
    btnMakeDefault->SetAction(actMakeDefault);
    tbBottom->RecalcControls();

    // ---- The logs
    dtlErrors = Grid(this, tsErrorLog, "dtlErrors",
                     {{"dclNumber", ""}, {"dclDate", "Date"}, {"dclMsgId", "MsgId"}, {"dclMsg", "Error Message"}},
                     &FErrorRows);
    // Cells are found by column index, so the hidden number column must stay in the grid:
    // LoadErrorLog writes the running number as cell 0 and the date as cell 1.
    dtlErrors->SetColumnVisible(0, false);
    dtlOperationLog = Grid(this, tsOperationLog, "dtlOperationLog",
                           {{"dclName", "Name"},
                            {"dclUser", "User"},
                            {"dclODate", "Date"},
                            {"dclSamples", "# of Samples"},
                            {"dclOLog", "Comm Log"}},
                           &FOperationRows);
    // The hidden column has its own empty cell in each row that LoadOperationLog writes, which
    // keeps the row layout and the column list the same length.
    dtlOperationLog->SetColumnVisible(4, false);

    // ---- "Self Test"
    UiKit::TPanel* selfTestButtons = Panel(this, tsSelfTest, UiKit::alBottom, 46, "pnlSelfTestButtons");
    memoSelfTest = Rtl::New<UiKit::TCustomMemo>(this);
    memoSelfTest->SetName("memoSelfTest");
    memoSelfTest->SetParent(tsSelfTest);
    memoSelfTest->SetAlign(UiKit::alClient);
    memoSelfTest->SetReadOnly(true);
    memoSelfTest->SetScrollBars(UiKit::ssVertical);
    btnGenerateSelfTest = Button<ViewKit::TZtCUIButtonBig>(this, selfTestButtons, "btnGenerateSelfTest",
                                                           "View Self Test", 8, 8, 130, 30);
    btnPrintSelfTest = Button<ViewKit::TZtCUIButtonBig>(this, selfTestButtons, "btnPrintSelfTest", "Print", 146, 8,
                                                        110, 30);
    btnSaveSelfTestPDF = Button<ViewKit::TZtCUIButtonBig>(this, selfTestButtons, "btnSaveSelfTestPDF",
                                                          "Save as PDF", 264, 8, 130, 30);
    // Whether these three buttons can be clicked is decided by UpdateSelfTestPage, which the idle
    // update calls.
    btnGenerateSelfTest->OnClick = [this](Rtl::TObject*) { btnGenerateSelfTestClick(); };
    btnPrintSelfTest->OnClick = [this](Rtl::TObject*) { btnPrintSelfTestClick(); };
    btnSaveSelfTestPDF->OnClick = [this](Rtl::TObject*) { btnSaveSelfTestPDFClick(); };

    // ---- Sources, brokers and actions
    InstrumentSource->CalculatedProperties = {DevicePanes::InstrumentNameProperty, BlockTypeProperty,
                                              BlockSizeProperty, PlateSensorProperty, IdProperty};
    // The source asks here for the values named in CalculatedProperties. A return of true means
    // the property was answered; names this class does not know go on to the inherited method.
    InstrumentSource->OnGetCalcValue = [this](ViewKit::TQblObjectSource*, int, const std::string& p,
                                              Rtl::Variant& v) { return InstrumentSourceGetCalcValue(p, v); };
    // The broker reads through InstrumentSource, so edits bound to published properties (such as
    // IPAddress) and edits bound to calculated ones (such as the block type) are shown by the same
    // Display call.
    GUIBroker = Rtl::New<ViewKit::TOSGUIBroker>(this);
    GUIBroker->SetName("GUIBroker");
    GUIBroker->SetObjectSource(InstrumentSource);
    GUIBroker->AddDataPoint(edtInstrName, DevicePanes::InstrumentNameProperty);
    GUIBroker->AddDataPoint(edtInstrAddress, "IPAddress");
    GUIBroker->AddDataPoint(edtInstrID, IdProperty);
    GUIBroker->AddDataPoint(edtBlockType, BlockTypeProperty);
    GUIBroker->AddDataPoint(edtLampIntensity, "LampIntensity");
    GUIBroker->AddDataPoint(edtLampLifetime, "LampLifetime");
    GUIBroker->AddDataPoint(cbBarCode, "UseBarCode");
    GUIBroker->AddDataPoint(edBlockSize, BlockSizeProperty);
    // Every value change shows all the links again (the calculated block values follow the instrument).
    GUIBroker->OnDataChanged = [this](Rtl::TObject*) { DisplayValues(); };
    // Makes one list source with its table broker and connects them to a grid. The first two
    // parameters are references to pointers because the new objects are stored in the pane's
    // members through them.
    const auto filterSource = [this](BaseViews::TEMListObjectSource*& source, ViewKit::TQblDxTableBroker*& broker,
                                     const char* sourceName, const char* brokerName, const char* pos,
                                     const char* wavelength, UiKit::TTreeList* grid) {
        source = Rtl::New<BaseViews::TEMListObjectSource>(this);
        source->SetName(sourceName);
        source->SetMetaClassName("EMFilter");
        broker = Rtl::New<ViewKit::TQblDxTableBroker>(this);
        broker->SetName(brokerName);
        broker->SetObjectSource(source);
        // Each entry ties a grid column to a filter property, for example dclEmPos=Pos. The map is
        // rebuilt once the entries are in place and before the grid is attached, so the names must
        // match the columns given to Grid.
        broker->Columns = {std::string(pos) + "=Pos", std::string(wavelength) + "=Wavelength"};
        broker->RowUpdateOnValueChange = true;
        broker->ShowHints = false;
        broker->RebuildColumnMap();
        broker->SetTreeList(grid);
    };
    filterSource(EmissionListSource, EmissionListBroker, "EmissionListSource", "EmissionListBroker", "dclEmPos",
                 "dclEmWavelength", dxtlEmission);
    filterSource(ExcitationListSource, ExcitationListBroker, "ExcitationListSource", "ExcitationListBroker",
                 "dclExPos", "dclExWavelength", dxtlExcitation);

    aclVKTInst = Rtl::New<UiKit::TActionList>(this);
    aclVKTInst->SetName("aclVKTInst");
    actResetLampCounters = Rtl::New<UiKit::TAction>(this);
    actResetLampCounters->SetName("actResetLampCounters");
    actResetLampCounters->Caption = "Reset values after Lamp Change";
    actResetLampCounters->SetActionList(aclVKTInst);
    actResetLampCounters->OnExecute = [this](Rtl::TObject* sender) { actResetLampCountersExecute(sender); };
    // The button runs the action but is not bound to it, so the two are enabled apart: the action
    // follows the pane's read-only state in EvaluateAccessRights, and the button follows the
    // user's lamp reset right in the idle update.
    btnLampReset->OnClick = [this](Rtl::TObject*) { actResetLampCounters->Execute(); };
    actInstConnect->Caption = "Test Connection";
    // Replaces the handlers of the inherited action, so a click on the test button runs the whole
    // connection test in cycleConnectionState and not just the inherited connect step.
    actInstConnect->OnExecute = [this](Rtl::TObject* sender) { actInstConnectExecute(sender); };
    actInstConnect->OnUpdate = [this](Rtl::TObject* sender) { aclMainUpdate(sender); };
    btnTestConnection->SetAction(actInstConnect);
}

TVKTInstrumentPane::~TVKTInstrumentPane() {
    // The grids' rows are members: the grids must not reach them while they go.
    dtlErrors->SetData(nullptr);
    dtlOperationLog->SetData(nullptr);
}

// FSelfTestEnabled starts as true although nothing is connected yet. The first idle pass with an
// unconnected instrument then sees a difference and disables the self-test buttons; starting with
// false would make UpdateSelfTestPage return early and leave them enabled.
void TVKTInstrumentPane::AfterConstruction() {
    DevicePanes::TInstrumentPane::AfterConstruction();
    FAutoSizeInfoColumns = true;
    FSelfTestEnabled = true;
}

// Gives null when the pane has no root or the root is not a plate instrument, so callers test the
// result before using it.
Intf<IVKTInstrument> TVKTInstrumentPane::GetVKTInstrument() {
    return Rtl::Supports<IVKTInstrument>(GetEMRoot());
}

// ---- Frame and life cycle

void TVKTInstrumentPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    DevicePanes::TInstrumentPane::AfterInsertIntoFrame(manager);
    // The right is looked up once when the pane enters its frame, and only with an application to
    // ask. The idle update then reads the stored flag and need not ask for the right on each pass.
    if (GetExpApp()) FLampResetAllowed = HasGUIRight(BaseStore::atExecute, "ResetLampCounter");
    cbBarCode->SetCaption("Barcode Enabled");
}

// When the user leaves the pane and the default instrument is disconnected, it is connected again
// before the inherited code takes the pane out. A default instrument in any other state is left as
// it is.
void TVKTInstrumentPane::BeforeRemoveFromFrame(BaseViews::IViPaneManager* manager) {
    if (Intf<IInstrumentManager> instruments = Manager())
        if (Intf<IEMInstrument> active = instruments->GetActiveInstrument();
            active && active->GetState() == isDisconnected)
            instruments->ConnectActiveInstrument();
    DevicePanes::TInstrumentPane::BeforeRemoveFromFrame(manager);
}

void TVKTInstrumentPane::Initialize() {
    DevicePanes::TInstrumentPane::Initialize();
    // The kit's panes keep their title line themselves.
    SetTitleBarVisible(false);
    pnlTitle->SetVisible(false);
    pctrlLogs->SetActivePageIndex(vipConnection);
    // The handler is called directly because the log must be filled even if setting the page
    // raises no change. With the connection page active it takes the operation log branch, so that
    // log is loaded before its tab is first opened.
    pctrlLogsChange(nullptr);
    ShowFilterLists();
}

// Gives both filter grids the lists of the current instrument, or null when there is no instrument
// or no list. It is called from Initialize for the first root and from EMRootChanged for later
// ones.
void TVKTInstrumentPane::ShowFilterLists() {
    Intf<IEMInstrument> instrument = GetInstrument();
    const auto listOf = [](const Intf<IEMFilterList>& filters) {
        return filters ? Rtl::Supports<BaseStore::IEMList>(filters->GetList()) : nullptr;
    };
    EmissionListSource->SetEMList(instrument ? listOf(instrument->GetEmissionFilters()).get() : nullptr);
    ExcitationListSource->SetEMList(instrument ? listOf(instrument->GetExcitationFilters()).get() : nullptr);
    EmissionListSource->SetActive(true);
    ExcitationListSource->SetActive(true);
}

// Runs while GetEMRoot still gives the old object, which is the last chance to let that instrument
// go. With no old root, the same root again or a root that is no instrument, nothing is released.
// Otherwise the steps are disconnect, unhook and release the reservation, and EMRootChanged does
// the opposite for the new object.
void TVKTInstrumentPane::EMRootChanging(BaseStore::IEMRoot* newObject) {
    BasePanes::TBaseExpModelPane::EMRootChanging(newObject);
    Intf<BaseStore::IEMRoot> previous = GetEMRoot();
    if (!previous || previous.get() == newObject) return;
    Intf<IEMInstrument> old = Rtl::Supports<IEMInstrument>(previous);
    if (!old) return;
    // The default instrument stays connected; a pane that goes leaves the connection as it is.
    Intf<IInstrumentManager> instruments = Manager();
    // The default instrument is recognised by its id, so it is also spared when the manager holds
    // another object for the same instrument.
    Intf<IEMInstrument> active = instruments ? instruments->GetActiveInstrument() : nullptr;
    if (!Destroying() && !(active && active->GetId() == old->GetId())) old->Disconnect(false);
    HookInstrument(previous.get(), false);
    ReleaseReservation(old.get());
}

// The source gets the new root before the instrument is hooked and reserved, so a change reported
// from then on is shown for the right object. A null root switches the source off and clears the
// title.
void TVKTInstrumentPane::EMRootChanged(BaseStore::IEMRoot* object) {
    BasePanes::TBaseExpModelPane::EMRootChanged(object);
    InstrumentSource->SetEMRoot(object);
    InstrumentSource->SetActive(object != nullptr);
    if (GetInstrument()) {
        HookInstrument(object, true);
        ReserveInstrument();
        SetTitle(DevicePanes::NameOf(object));
    } else {
        SetTitle("");
    }
    // Before Initialize has run the lists are left alone; Initialize shows them itself as its last
    // step.
    if (Initialized()) ShowFilterLists();
}

void TVKTInstrumentPane::DoTransferFromObject() {
    DevicePanes::TInstrumentPane::DoTransferFromObject();
    DisplayValues();
}

// The order matters: Display enables the controls it fills, and ShowUnboundValues then disables
// those that must not be edited.
void TVKTInstrumentPane::DisplayValues() {
    GUIBroker->Display();
    ShowUnboundValues();
}

// Sets what the broker leaves out: the disabled state of the display-only edits, the version text
// and the plate type buttons. It touches a control only where something differs, so a repeated
// call changes nothing.
void TVKTInstrumentPane::ShowUnboundValues() {
    // The broker enables the controls it shows a row in (also when the instrument tells it of a change); these
    // values are never edited here.
    for (UiKit::TEdit* edit : {edtInstrID, edtBlockType, edBlockSize, edtLampLifetime, edtLampIntensity})
        if (edit->Enabled()) edit->SetEnabled(false);
    Intf<IVKTInstrument> instrument = GetVKTInstrument();
    const std::string versions = instrument ? instrument->GetInstrumentVersionInfo() : std::string();
    // The memo keeps its lines with "\n" alone: compared with the instrument's "\r\n" lines the text always
    // differed, and setting it again on every idle pass kept the event loop busy.
    std::string shown;
    // Drops each carriage return, so a text of "A\r\nB" is compared and stored as "A\nB", the form
    // the memo gives back.
    for (char c : versions)
        if (c != '\r') shown += c;
    if (memoVersionInfo->Text() != shown) memoVersionInfo->SetText(shown);
    Rtl::Variant unused;
    // Called for its side effect alone: for this property the method checks the matching plate
    // button and leaves the variant as it was.
    InstrumentSourceGetCalcValue(PlateSensorProperty, unused);
}

// The name comes from the edit and not from the instrument, so the progress dialog of the
// connection test shows the name as the user sees it.
std::string TVKTInstrumentPane::GetInstrumentName() {
    return edtInstrName->Text();
}

void TVKTInstrumentPane::SetInstrumentName(const std::string& value) {
    edtInstrName->SetText(value);
}

// ---- Rights and the idle update

void TVKTInstrumentPane::EvaluateAccessRights() {
    DevicePanes::TInstrumentPane::EvaluateAccessRights();
    const bool editable = !ReadOnly();
    actResetLampCounters->Enabled = editable;
    for (UiKit::TRadioButton* button : {rbWhitePlates, rbClearPlates, rbMixedPlates})
        button->SetEnabled(editable);
    if (Intf<IVKTInstrument> instrument = GetVKTInstrument()) {
        cbBarCode->SetEnabled(editable);
        cbBarCode->SetChecked(instrument->GetUseBarCode());
    } else {
        cbBarCode->SetEnabled(false);
        cbBarCode->SetChecked(false);
    }
}

void TVKTInstrumentPane::aclMainUpdate(Rtl::TObject* sender) {
    DevicePanes::TInstrumentPane::aclMainUpdate(sender);
    Intf<IEMInstrument> instrument = GetInstrument();
    // Renaming stays forbidden unless the whole chain is there: a root that can be stored, its
    // persistence manager, and a security manager that grants the right for this very object.
    bool mayRename = false;
    if (Intf<BaseStore::IBasePersistenceCapable> capable =
            Rtl::Supports<BaseStore::IBasePersistenceCapable>(GetEMRoot()))
        if (Intf<BaseStore::IPersistenceMgr> persistence = capable->GetPersistenceMgr())
            if (Intf<BaseStore::ISecurityMgr> security = Rtl::Supports<BaseStore::ISecurityMgr>(persistence))
                mayRename = security->CanRename(capable.get());
    edtInstrName->SetEnabled(mayRename && !ReadOnly());
    Intf<IInstrumentManager> instruments = Manager();
    Intf<IEMInstrument> active = instruments ? instruments->GetActiveInstrument() : nullptr;
    const bool isDefault = instrument && SameObject(active.get(), instrument.get());
    // An instrument that is not the default can be tested at any time. The default one is enabled
    // only when this pane has it reserved or its state is not isDisconnected; so a disconnected,
    // unreserved default instrument greys both the action and the address edit.
    const bool connectable =
        !isDefault || InstrumentReserved() || (instrument && instrument->GetState() != isDisconnected);
    actInstConnect->Enabled = connectable;
    edtInstrAddress->SetEnabled(connectable && !ReadOnly());
    btnLampReset->SetEnabled(FLampResetAllowed);
    if (instrument) UpdateSelfTestPage(instrument->GetConnected());
    // The idle update runs each time the event loop goes idle: the values shown outside the broker (the versions
    // are read on connecting) are shown again only when the instrument or its state changed, or the loop would
    // never rest while the window is open.
    const int state = instrument ? static_cast<int>(instrument->GetState()) : -1;
    // The remembered instrument is only compared by address here and not used to reach the object.
    if (instrument.get() != FUnboundShownFor || state != FUnboundShownState) {
        FUnboundShownFor = instrument.get();
        FUnboundShownState = state;
        ShowUnboundValues();
    }
}

// ---- Connecting: the connection test

void TVKTInstrumentPane::DoInstConnectExecute(Rtl::TObject* sender) {
    if (GetConnected() || !IsAnyInstrumentBusy()) DevicePanes::TInstrumentPane::DoInstConnectExecute(sender);
}

void TVKTInstrumentPane::actInstConnectExecute(Rtl::TObject*) {
    cycleConnectionState(true);
}

// Waits until the instrument leaves the two states on the way to a connection, or throws when the
// time is up. A normal return therefore means only that the attempt has ended; the caller checks
// whether it ended in isConnected.
void TVKTInstrumentPane::WaitForConnection(IEMInstrument* instrument) {
    const auto coming = [instrument] {
        const TEMInstrumentState state = instrument->GetState();
        return state == isConnecting || state == isOnline;
    };
    if (!coming()) return;
    // An instrument that does not answer takes the whole minute: the user sees how far the wait is, and the
    // windows are painted meanwhile (what the user types waits: the test runs on).
    const std::int32_t limitMs = VKTModel::VKTClock::Ms(ConnectWaitMs);
    const std::int32_t steps = ConnectWaitMs / 1000;
    // The wait is cut into 60 steps, one for each second of the nominal 60000 ms. If the family
    // clock gives a limit of 6000 ms, each step takes 100 ms. A limit below 60 ms would divide to
    // 0, so max keeps at least 1 ms a step.
    const std::int32_t stepMs = std::max(1, limitMs / steps);
    Intf<BaseViews::IZTProgressDlg> progress = BaseViews::intZDCoreUI::CreateZTProgressDialog(this);
    // Closes and frees the progress dialog on each way out, including the throw at the end. An
    // error from Close is swallowed, because one that left a destructor during another exception
    // would end the program.
    struct TFinish {
        Intf<BaseViews::IZTProgressDlg>& Dialog;
        ~TFinish() {
            if (!Dialog) return;
            try {
                Dialog->Close();
            } catch (...) {
            }
            // This second reference keeps the dialog object alive while the member is cleared, so
            // FreeInterface still receives a valid object.
            Intf<Rtl::IInterface> plain(Dialog.get());
            Dialog = nullptr;
            BaseViews::intZDCoreUI::FreeInterface(plain);
        }
    } finish{progress};
    if (progress) progress->Start("Testing the connection to " + GetInstrumentName() + "...", "Test Connection", steps);
    // The loop ends as soon as the state changes: the condition inside pumpUntil cuts the current
    // step short and the loop test stops the next one.
    for (std::int32_t step = 0; step < steps && coming(); ++step) {
        Core::pumpUntil([&] {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return !coming();
        }, static_cast<std::uint32_t>(stepMs));
        if (progress) progress->StepIt();
    }
    // Neither connected nor given up in time: the test failed.
    if (coming())
        throw DeviceModel::intXRL::EController(
            Core::Format("The instrument did not connect within %d seconds.", {ConnectWaitMs / 1000}));
}

// Tests the connection by making it and taking it down again. The default instrument is left out,
// since the test would break the connection in use. With showResult the outcome and any toolkit
// error become a message; without it the error goes on to the caller.
void TVKTInstrumentPane::cycleConnectionState(bool showResult) {
    Intf<IVKTInstrument> plate = GetVKTInstrument();
    Intf<IEMInstrument> instrument = GetInstrument();
    if (!plate || !instrument) return;
    Intf<IInstrumentManager> instruments = Manager();
    if (instruments && SameObject(instruments->GetActiveInstrument().get(), instrument.get())) return;
    plate->DisableFirmwareVersionCheck();
    // The guards run in reverse order of their declaration: a half-made connection is dropped
    // first, then the busy cursor goes, and the firmware check comes back last. The check thus
    // stays off for the whole test, also when it ends with an exception.
    struct TCheckAgain {
        IVKTInstrument* Plate;
        ~TCheckAgain() { Plate->ResetFirmwareVersionCheck(); }
    } checkAgain{plate.get()};
    UiKit::TBusyCursor busy;
    // A test that did not get through leaves no half-made connection behind, also when its error goes on.
    struct TLetGo {
        IEMInstrument* Instrument;
        ~TLetGo() {
            const TEMInstrumentState state = Instrument->GetState();
            if (state == isConnecting || state == isOnline) Instrument->Disconnect(false);
        }
    } letGo{instrument.get()};
    const auto tell = [&](const char* text) {
        if (showResult) ViewKit::CUIShowMessage(text);
    };
    try {
        // The state is noted before the action runs, because the action changes it. Only an
        // attempt that began from a disconnected instrument has a connection to wait for.
        const bool wasDisconnected = instrument->GetState() == isDisconnected;
        DevicePanes::TInstrumentPane::actInstConnectExecute(this);
        if (wasDisconnected && instrument->GetState() != isConnected) WaitForConnection(instrument.get());
        if (instrument->GetState() == isConnected) {
            // The second run of the connect step is meant to end the connection just made. The
            // test counts as passed only when the instrument was connected and has then left that
            // state for isDisconnected or isConnecting.
            DoInstConnectExecute(this);
            const TEMInstrumentState after = instrument->GetState();
            tell(after == isDisconnected || after == isConnecting ? TestSucceeded : TestFailed);
        } else {
            tell(TestFailed);
        }
    } catch (const Rtl::Exception&) {
        // Only toolkit exceptions are handled here. Others pass through to the caller, with the
        // guards above still doing their work.
        if (!showResult) throw;
        BaseModel::ReportSilentException(0, BaseRuntime::NelkoES_Unknown, std::current_exception());
        tell(TestFailed);
    }
}

// ---- Lamp and plate type

void TVKTInstrumentPane::actResetLampCountersExecute(Rtl::TObject*) {
    if (!ViewKit::CUIYesNo("Are you sure you want to reset the|lamp intensity and lifetime counters?||Usually this "
                           "is only done after|physically changing the lamp."))
        return;
    Intf<IVKTInstrument> instrument = GetVKTInstrument();
    if (!instrument) return;
    UiKit::TBusyCursor busy;
    instrument->ResetLampCounters();
    // The counters are shown through the broker, so they are displayed again at once and the edits
    // do not keep the values from before the reset.
    DisplayValues();
}

// The sensor setting is given to the instrument in every state, but the plate type only when it is
// connected and the setting is not mixed. A click on White Plates with a disconnected instrument
// therefore sets psWhite, shows the buttons again and stops there.
void TVKTInstrumentPane::UpdateInstrument(TPlateSensor sensor, TVktPlateType plateType) {
    Intf<IVKTInstrument> plate = GetVKTInstrument();
    Intf<IEMInstrument> instrument = GetInstrument();
    if (!plate) return;
    plate->SetPlateSensor(sensor);
    // The buttons are set from what the instrument now reports, so they show its setting even if
    // it did not take the one that was clicked.
    ShowUnboundValues();
    if (instrument->GetState() != isConnected || sensor == psMixed) return;
    // repaint draws at once, while update would wait for the event loop. The user sees the new
    // button state before SetPlateType takes up the thread.
    pnlPlateSensor->Widget()->repaint();
    UiKit::TBusyCursor busy;
    plate->SetPlateType(plateType);
}

// Answers the calculated properties and returns true for those it knows. The value is not of one
// kind throughout: the block size is a number such as 8 rows by 12 columns = 96, but the text
// "(unknown)" without a block. The plate sensor gives no value at all and sets the buttons
// instead.
bool TVKTInstrumentPane::InstrumentSourceGetCalcValue(const std::string& property, Rtl::Variant& value) {
    Intf<IVKTInstrument> instrument = GetVKTInstrument();
    if (property == BlockTypeProperty || property == BlockSizeProperty) {
        Intf<IVKTBlockType> block = instrument ? instrument->GetBlockType() : nullptr;
        if (!block)
            value = Rtl::Variant(std::string(Unknown));
        else if (property == BlockTypeProperty)
            value = Rtl::Variant(block->GetTypeDescription());
        else
            value = Rtl::Variant(block->GetRowCount() * block->GetColCount());
        return true;
    }
    if (property == IdProperty) {
        Intf<IEMInstrument> entity = GetInstrument();
        value = Rtl::Variant(entity ? entity->GetId() : std::string());
        return true;
    }
    if (property == PlateSensorProperty) {
        const TPlateSensor sensor = instrument ? instrument->GetPlateSensor() : psUnknown;
        // Checking a button in code also runs its click handler. While this flag is set the
        // handlers do nothing, which keeps a mere display from writing to the instrument and from
        // calling itself again. The guard clears the flag even if a button throws.
        FShowingSensor = true;
        struct TShown {
            bool& Flag;
            ~TShown() { Flag = false; }
        } shown{FShowingSensor};
        const auto check = [](UiKit::TRadioButton* button, bool on) {
            if (button->Checked() != on) button->SetChecked(on);
        };
        // A sensor of psUnknown, also used when there is no instrument, matches none of the three
        // and asks for all buttons to be unchecked.
        check(rbWhitePlates, sensor == psWhite);
        check(rbClearPlates, sensor == psClear);
        check(rbMixedPlates, sensor == psMixed);
        return true;
    }
    return DevicePanes::TInstrumentPane::InstrumentSourceGetCalcValue(property, value);
}

// ---- Logs

void TVKTInstrumentPane::DisplayOperationLog() {
    Intf<IEMInstrument> instrument = GetInstrument();
    if (!instrument || !instrument->GetOperationLog()) return;
    UiKit::TBusyCursor busy;
    LoadOperationLog(instrument.get(), dtlOperationLog);
}

// Fills the row store behind the grid, not the grid itself, so the grid must have been given a
// TGridRows; with any other data, or without a log, nothing is changed. Refresh then makes the
// grid read the new rows.
void TVKTInstrumentPane::LoadOperationLog(IEMInstrument* instrument, UiKit::TTreeList* grid) {
    auto* rows = dynamic_cast<TGridRows*>(grid->Data());
    Intf<IEMOperationLog> log = instrument ? instrument->GetOperationLog() : nullptr;
    if (!rows || !log) return;
    rows->Rows.clear();
    for (int i = 0; i < log->GetCount(); ++i) {
        Intf<IEMOperationLogItem> item = log->GetItems(i);
        if (!item) continue;
        // The cells follow the column order given in the constructor: name, user, date, samples
        // and the empty cell for the hidden log column.
        rows->Rows.push_back({item->GetExperimentName(), item->GetUser(), ShortDateLongTime(item->GetDateTime().get()),
                              std::to_string(item->GetSamples()), std::string()});
    }
    grid->Refresh();
}

// Works like LoadOperationLog, but each item must also be a plate error: the date and text come
// from the general error interface, and the message id from the plate's own. An item without that
// interface ends the loading with an exception, whereas a null entry in the operation log is just
// skipped.
void TVKTInstrumentPane::LoadErrorLog(IEMInstrument* instrument, UiKit::TTreeList* grid) {
    auto* rows = dynamic_cast<TGridRows*>(grid->Data());
    Intf<IEMInstrumentErrorLog> log = instrument ? instrument->GetErrorLog() : nullptr;
    if (!rows || !log) return;
    rows->Rows.clear();
    // The rows so far stay shown when an item of another kind stops the loading.
    struct TShowRows {
        UiKit::TTreeList* Grid;
        ~TShowRows() { Grid->Refresh(); }
    } showRows{grid};
    for (int i = 0; i < log->GetCount(); ++i) {
        Intf<IEMInstrumentError> item = log->GetItems(i);
        Intf<IVKTInstrumentError> error = Rtl::Supports<IVKTInstrumentError>(item);
        if (!error)
            throw DeviceModel::EInstException("Instrument ErrorLog contains an unsupported error object!", 8086,
                                              BaseRuntime::NelkoES_Warning);
        rows->Rows.push_back({std::to_string(i + 1), ShortDateLongTime(item->GetDateTime().get()),
                              std::to_string(error->GetMsgId()), item->GetMsg()});
    }
}

// Every page other than the error log reloads the operation log, also the connection and self-test
// pages. The sender is not used, which is why Initialize can pass null.
void TVKTInstrumentPane::pctrlLogsChange(Rtl::TObject*) {
    if (pctrlLogs->ActivePageIndex() == vipErrorLog)
        DisplayErrorLog();
    else
        DisplayOperationLog();
}

// ---- Layout

void TVKTInstrumentPane::pnlInfoTopResize() {
    pnlInfoTopLeft->SetWidth(pnlInfoTop->ClientWidth() / 2);
}

// Shares the width equally between the columns until the user moves a splitter. With a panel 612
// wide and two splitters of 6, each column gets 600 / 3 = 200; a remainder from the division goes
// to the last column, which fills the rest.
void TVKTInstrumentPane::pnlInfoBottomResize() {
    if (!FAutoSizeInfoColumns) return;
    const int third = (pnlInfoBottom->Width() - splitBottom1->Width() - splitBottom2->Width()) / 3;
    pnlInfoBottomLeft->SetWidth(third);
    pnlInfoBottomMiddle->SetWidth(third);
}

// From the first move on, the user's widths are kept and a resize of the window no longer evens
// the columns out.
void TVKTInstrumentPane::splitBottomMoved() {
    FAutoSizeInfoColumns = false;
}

// ---- The self test

namespace {
// Indexed by the overall result of the self test: 0 for a failure, 1 for success.
constexpr const char* SelfTestResults[2] = {"Failed", "Succeeded"};
// Removes leading spaces only; a text of nothing but spaces becomes empty.
std::string TrimLeft(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}
} // namespace

// Writes the report line by line into the memo. DoPrinting later decides the style of each line
// from its first colon, so a line that is reworded here may also print differently. An error while
// the self test is read goes to the caller with the old report untouched.
void TVKTInstrumentPane::btnGenerateSelfTestClick() {
    Intf<IVKTInstrument> plate = GetVKTInstrument();
    Intf<IEMInstrument> instrument = GetInstrument();
    if (!plate) return;
    // Read first: an instrument that cannot be reached leaves the previous report as it was.
    Intf<ISelfTestInfo> info = plate->ReadSelfTest();
    Rtl::TStrings* lines = memoSelfTest->Lines();
    lines->BeginUpdate();
    // Pairs the BeginUpdate above with its EndUpdate even when one of the instrument calls below
    // throws.
    struct TEndUpdate {
        Rtl::TStrings* Lines;
        ~TEndUpdate() { Lines->EndUpdate(); }
    } endUpdate{lines};
    lines->Clear();
    const auto add = [lines](const std::string& line) { lines->Add(line); };
    add("Instrument Self Test");
    add("");
    add("  Instrument Name: " + DevicePanes::NameOf(GetEMRoot().get()));
    add("  Instrument ID: " + instrument->GetId());
    add("");
    add("  Date: " + Rtl::FormatDateTime("dddddd", info->GetDateTime()));
    add("  Time: " + Rtl::FormatDateTime("tt", info->GetDateTime()));
    add("");
    add("  Module Status:");
    add("");
    for (int i = 0; i < info->GetModuleCount(); ++i) {
        Intf<ISelfTestModuleResult> module = info->GetModuleResult(i);
        add("    " + module->GetModuleName() + ":  " + module->GetState());
    }
    add(std::string(49, '-'));
    add("");
    add(std::string("  Self Test Result: ") + SelfTestResults[info->GetStatesOk() ? 1 : 0]);
    add("");
    add("Current Instrument Information:");
    add("");
    const int intensity = plate->GetLampIntensity();
    const int intensityThreshold = plate->GetLampIntensityThreshold();
    // An intensity of 0 gives the warning even if the threshold is 0 as well. Otherwise only a
    // value below the threshold does: with a threshold of 500, 499 warns and 500 does not.
    if (intensity == 0 || intensity < intensityThreshold)
        add(Core::Format("  ***** Warning ***** Lamp Intensity %d is below the Lamp intensity threshold %d!",
                         {intensity, intensityThreshold}));
    else
        add(Core::Format("  Lamp Intensity: %d", {intensity}));
    add("");
    const int lifetime = plate->GetLampLifetime();
    const int lifetimeThreshold = plate->GetLampLifetimeThreshold();
    // The limit itself is still accepted: with a threshold of 2000 hours, 2000 is listed normally
    // and 2001 gives the warning.
    if (lifetime > lifetimeThreshold)
        add(Core::Format("  ***** Warning ***** Lamp lifetime %d hrs is above the Lamp lifetime threshold %d hrs!",
                         {lifetime, lifetimeThreshold}));
    else
        add(Core::Format("  Lamp Lifetime: %d hrs", {lifetime}));
    add("");
    add("  RtApp: " + plate->GetAppVersion());
    add("");
    add("  Block Serial Number: " + plate->GetBlockSerialNumber());
    if (Intf<IVKTBlockType> block = plate->GetBlockType()) {
        add("  Block Size: " + std::to_string(block->GetRowCount() * block->GetColCount()));
        add("  Block Type: " + block->GetTypeDescription());
    } else {
        add("  Block Size: Unknown");
        add("  Block Type: Unknown");
    }
    add("  IP Address: " + plate->GetIPAddress());
    add("  Instrument Version: " + instrument->GetInstrumentVersion());
    add("");
    add("  Controllers:");
    add("");
    // Without a device the heading above stays in the report with no lines under it.
    if (Intf<VKTModel::intVKTDevice::IVKTDevice> device = plate->GetDevice())
        for (const std::string& version : device->GetFWVersions())
            add("    " + version);
}

// Acts only when the connected state changes, so the printers are not listed again on each idle
// pass. While connected, printing and saving are offered even with an empty memo, because both
// create the report first. Once disconnected, they remain only if a report is already there.
void TVKTInstrumentPane::UpdateSelfTestPage(bool connected) {
    if (connected == FSelfTestEnabled) return;
    FSelfTestEnabled = connected;
    btnGenerateSelfTest->SetEnabled(connected);
    const bool hasReport = connected || memoSelfTest->Lines()->Count() > 0;
    btnPrintSelfTest->SetEnabled(hasReport && !UiKit::Printers().empty());
    btnSaveSelfTestPDF->SetEnabled(hasReport);
}

// An empty memo is filled first, which needs the instrument; an error from that ends the printing
// before any dialog appears.
void TVKTInstrumentPane::btnPrintSelfTestClick() {
    if (memoSelfTest->Lines()->Count() == 0) btnGenerateSelfTestClick();
    const std::vector<std::string> printers = UiKit::Printers();
    // The printers may have gone since the button was last enabled: the user learns why nothing is printed.
    if (printers.empty()) {
        ViewKit::CUIShowMessage("No printers installed; unable to print.");
        return;
    }
    Rtl::TOwned<UiKit::TPrintDialog> dialog = Rtl::NewOwned<UiKit::TPrintDialog>(nullptr);
    dialog->PrinterName = printers.front();
    if (!dialog->Execute()) return;
    UiKit::TBusyCursor busy;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QString::fromStdString(dialog->PrinterName));
    // When a file name is set, the same output goes to that PDF file and not to the chosen
    // printer; the dialog is still shown before.
    if (!PrintFileName.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(PrintFileName));
    }
    printer.setDocName("Instrument Self Test");
    QPainter canvas;
    if (!canvas.begin(&printer)) throw Rtl::Exception("The printer could not start the document.");
    // The painter must be ended before the printer is destroyed. The guard is declared after both,
    // so it runs first and ends the document also when DoPrinting throws.
    struct TEndDoc {
        QPainter& Canvas;
        ~TEndDoc() { Canvas.end(); }
    } endDoc{canvas};
    DoPrinting(canvas);
}

void TVKTInstrumentPane::btnSaveSelfTestPDFClick() {
    if (memoSelfTest->Lines()->Count() == 0) btnGenerateSelfTestClick();
    Rtl::TOwned<UiKit::TSaveDialog> dialog = Rtl::NewOwned<UiKit::TSaveDialog>(nullptr);
    dialog->DefaultExt = "pdf";
    dialog->Filter = "InstrSelfTest(*.pdf|*.pdf";
    if (!dialog->Execute()) return;
    UiKit::TBusyCursor busy;
    Rtl::TOwned<ViewKit::TPDFDocument> pdf = Rtl::NewOwned<ViewKit::TPDFDocument>(nullptr);
    pdf->FileName = dialog->FileName;
    pdf->Title = "Instrument Self Test";
    pdf->BeginDoc();
    // A failure while drawing abandons the document and passes the error on, so EndDoc is reached
    // only for a document that was drawn to the end.
    try {
        DoPrinting(*pdf->Canvas());
    } catch (...) {
        pdf->Abort();
        throw;
    }
    pdf->EndDoc();
}

// Draws the memo's lines on any painter, so the printer and the PDF document share one layout. All
// distances are worked out in millimetres from the device's resolution, which keeps the page alike
// on devices of different density.
void TVKTInstrumentPane::DoPrinting(QPainter& canvas) {
    QFont font = canvas.font();
    // Qt reports -1 as the point size of a font that was set in pixels; 10 points are used then.
    const qreal baseSize = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    // The scale is rounded to whole pixels: 600 dpi / 25.4 is about 23.6 and becomes 24, so the 10
    // mm margin is 240 pixels. The rounding error grows along with the distance.
    const int pxPerMmX = static_cast<int>(std::lround(canvas.device()->logicalDpiX() / 25.4));
    const int pxPerMmY = static_cast<int>(std::lround(canvas.device()->logicalDpiY() / 25.4));
    const int left = 10 * pxPerMmX;
    int y = 10 * pxPerMmY;
    const auto setFont = [&](qreal size, bool bold) {
        font.setPointSizeF(size);
        font.setBold(bold);
        canvas.setFont(font);
    };
    setFont(baseSize, false);
    // The line height is measured once, with the regular font on the target device, and used for
    // all lines, including the headings that are one point larger.
    const int advance = QFontMetrics(canvas.font(), canvas.device()).height();
    Rtl::TStrings* lines = memoSelfTest->Lines();
    for (int i = 0; i < lines->Count(); ++i) {
        setFont(baseSize, false);
        const std::string s = TrimLeft(lines->Strings(i));
        // Only the first colon divides label and value, so "Time: 10:15:00" becomes "Time:" and
        // "10:15:00" with the rest of the colons kept.
        const std::size_t colon = s.find(':');
        // A line with text after its colon prints as a plain label at 5 mm and a bold value at 35
        // mm from the margin. A line without a colon, such as a lamp warning, is bold at 5 mm. The
        // first line, and lines that end with their colon such as "Module Status:", become
        // headings at the margin.
        if (colon != std::string::npos && colon + 1 < s.size()) {
            canvas.drawText(left + 5 * pxPerMmX, y, QString::fromStdString(s.substr(0, colon + 1)));
            setFont(baseSize, true);
            canvas.drawText(left + 35 * pxPerMmX, y, QString::fromStdString(TrimLeft(s.substr(colon + 1))));
        } else if (colon == std::string::npos && i > 0) {
            setFont(baseSize, true);
            canvas.drawText(left + 5 * pxPerMmX, y, QString::fromStdString(s));
        } else {
            setFont(baseSize + 1, false);
            canvas.drawText(left, y, QString::fromStdString(s));
        }
        setFont(baseSize, false);
        // Blank lines move down by the same step, so the gaps in the memo appear on paper too.
        y += advance;
    }
}

// Both registrars work through their constructors during static initialisation, so the pane class
// and its factory entry are known without any call from this code.
const Rtl::TClassRegistrar RegisterVKTInstrumentPane(TVKTInstrumentPane::StaticClass());
const BaseViews::TPaneClassRegistrar VKTInstrumentPaneFactoryEntry(UiKit::ComponentClass<TVKTInstrumentPane>(),
                                                                   VKTInstrumentPaneKey, VKTInstrumentPaneCaption);

} // namespace VKTPanes
