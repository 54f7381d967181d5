// The plate family's sample selector, its plate control and the plate sample container.

#include "ui/instrument/plate/fVKTSampleSelector.h"

#include "model/impExpModelExtension.h"
#include "platform/rtl/Lists.h"
#include "platform/ui/uikit/Dialogs.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/Graphics.h"
#include "platform/ui/uikit/StdCtrls.h"
#include "ui/shell/uZDDialogs.h"
#include "ui/viewkit/CUIControls.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace VKTPanes {

using Rtl::Intf;
using BaseModel::ISocketInfo;
using BaseModel::ISocketInfoItem;
using BaseModel::ISocketInfoList;
using VKTModel::intVKTExpModel::IVKTBlockType;
using VKTModel::intVKTExpModel::IVKTSelectorInfo;

namespace {

// Runs a function for some events of a widget.
class TEventHook : public QObject {
public:
    // The parent passed here owns the hook, so a hook created with a widget as parent is deleted
    // together with that widget and needs no other cleanup.
    TEventHook(QObject* parent, std::function<bool(QEvent*)> handler) : QObject(parent), FHandler(std::move(handler)) {}
    // The handler's result goes straight back to Qt: true swallows the event before the widget
    // sees it, false lets it through.
    bool eventFilter(QObject*, QEvent* event) override { return FHandler(event); }

private:
    std::function<bool(QEvent*)> FHandler;
};

// The hourglass while a rebuild runs.
struct TBusyCursor {
    // Qt keeps override cursors on a stack, so the set here must be matched by one restore. The
    // destructor does that on early returns and exceptions too. Both test qApp because the cursor
    // calls need an application object.
    TBusyCursor() {
        if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TBusyCursor() {
        if (qApp) QApplication::restoreOverrideCursor();
    }
};

// The scheme's colours of the plate (header and sockets, checked sockets, frames) and the grey of disabled ones.
constexpr std::uint32_t SchemeHeaderColor = 0xFFE4E8EE;
constexpr std::uint32_t SchemeCheckedColor = 0xFF3A78C3;
// Read through QColor::fromRgba when frames are drawn, so the top byte is alpha, and FF makes the
// line opaque.
constexpr std::uint32_t SchemeFrameColor = 0xFF59616B;
constexpr std::uint32_t DisabledSocketColor = 0xFF878C91;

QRect ToQRect(const UiKit::TRect& r) { return QRect(r.Left, r.Top, r.Width, r.Height); }

} // namespace

// ---- Plate control

void TMicroTiterPlate::AfterConstruction() {
    // Splits the tray's single after-draw callback into one call to OnBeforeDrawSockets, then
    // OnAfterDrawSocket for sockets 0 to SocketCount() - 1. The order matters: the selector works
    // out its font size in the first hook and uses it in the second.
    ViewKit::TSampleTray::AfterConstruction();
    OnAfterDraw = [this](ViewKit::TSampleTray*, QPainter* painter) {
        if (OnBeforeDrawSockets) OnBeforeDrawSockets(this, painter);
        if (!OnAfterDrawSocket) return;
        for (int i = 0; i < SocketCount(); ++i) OnAfterDrawSocket(this, painter, i, SocketRect(i));
    };
}

QWidget* TMicroTiterPlate::CreateWidget() {
    QWidget* widget = ViewKit::TSampleTray::CreateWidget();
    // The hook sees events before the tray does. In read-only mode it swallows press, release and
    // double click, so the mouse can't change a socket, while tooltips still work because they are
    // tested afterwards.
    widget->installEventFilter(new TEventHook(widget, [this, widget](QEvent* event) {
        if (FReadOnly && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
                          event->type() == QEvent::MouseButtonDblClick))
            return true;
        if (event->type() != QEvent::ToolTip) return false;
        auto* help = static_cast<QHelpEvent*>(event);
        // The position under the mouse goes to HelpText unchecked, since HelpText itself answers
        // an empty string for a position outside the plate.
        const std::string text = HelpText(SocketAt(help->pos().x(), help->pos().y()));
        // An empty text must hide the tip explicitly, or the one from the previous socket could
        // stay on screen.
        if (text.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdString(text), widget);
        return true;
    }));
    return widget;
}

// Keeps the current number of rows and columns but leaves each socket disabled. Whoever fills the
// plate afterwards has to enable the sockets it uses.
void TMicroTiterPlate::Reset() {
    SetLayout(RowCount(), ColumnCount());
    SetAllWells(true);
    for (int i = 0; i < SocketCount(); ++i) SetSocketEnabled(i, false);
}

// Turning the fit on scales the sockets to the control at once; turning it off goes back to
// DefaultSocketSize, not to the size in use before the fit.
void TMicroTiterPlate::SetMaxFit(bool value) {
    FMaxFit = value;
    if (value) {
        SetAutoFit(true);
        FitToControl();
    } else {
        SetSocketSize(DefaultSocketSize);
    }
}

void TMicroTiterPlate::MaxWellSize() {
    // Both sizes start at the default because the handler may leave them alone, as the selector's
    // does when there is no socket info. With no handler the result is the default size.
    int width = DefaultSocketSize, height = DefaultSocketSize;
    if (OnGetBestSocketSize) OnGetBestSocketSize(this, width, height);
    FMaxFit = false;
    // Sockets are square, so the larger side wins: a best size of 112 by 60 gives sockets of 112.
    SetSocketSize(std::max(width, height));
}

void TMicroTiterPlate::FitSelection() {
    FMaxFit = false;
    SetAutoFit(true);
    FitToControl();
}

void TMicroTiterPlate::SetReadOnly(bool value) { FReadOnly = value; }

// Margins on both sides, one label strip, and twice the minimum socket size for each column. The
// height below follows the same sum with rows.
int TMicroTiterPlate::DesiredMinWidth() { return 2 * Margin + LabelSize + ColumnCount() * MinSocketSize * 2; }
int TMicroTiterPlate::DesiredMinHeight() { return 2 * Margin + LabelSize + RowCount() * MinSocketSize * 2; }

std::string TMicroTiterPlate::HelpText(int position) {
    std::string text;
    // The range test protects the handler from positions that lie on no socket. An empty result
    // means there is nothing to show.
    if (position >= 0 && position < SocketCount() && OnGetHelpText) OnGetHelpText(this, position, text);
    return text;
}

QImage TMicroTiterPlate::PrintedImage() {
    // A size of at least 1 by 1 keeps the image valid, because a QImage with a zero side is null
    // and can't be painted on.
    QImage picture(std::max(1, OptimalWidth()), std::max(1, OptimalHeight()), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    {
        // The inner block ends the painter before OnPrint gets the picture. The handler may
        // replace the whole image, which must not happen while a painter is still active on it.
        QPainter painter(&picture);
        PaintTo(&painter, {0, 0, picture.width(), picture.height()});
    }
    // The picture is passed by reference, so whatever the handler adds or enlarges becomes part of
    // the returned image.
    if (OnPrint) OnPrint(this, picture);
    return picture;
}

bool TMicroTiterPlate::PrintTo(const std::string& printerName) {
    const QImage picture = PrintedImage();
    QPrinter printer(QPrinter::HighResolution);
    // An empty name leaves the printer that QPrinter picked by itself, which is the system
    // default.
    if (!printerName.empty()) printer.setPrinterName(QString::fromStdString(printerName));
    if (!printer.isValid()) return false;
    QPainter painter;
    // begin fails when the print job can't be started; the caller then gets false and nothing is
    // drawn.
    if (!painter.begin(&printer)) return false;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    painter.drawImage(page, picture.scaled(page.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return painter.end();
}

// ---- Selector: form

TfrmVKTSampleSelector::TfrmVKTSampleSelector(Rtl::TComponent* owner) : BaseViews::TfrmSampleSelector(owner) {
    // The form owns the controls created here, while SetParent decides the nesting: pnlMain holds
    // the top bar and the plate host, and the top bar holds the subset and options panels.
    // Handlers are attached after the controls they use exist.
    SetName("frmVKTSampleSelector");
    SetBounds(0, 0, 480, 330);
    pnlMain = Rtl::New<ViewKit::TZtCUIPanel>(this);
    pnlMain->SetName("pnlMain");
    pnlMain->SetParent(this);
    pnlMain->SetAlign(UiKit::alClient);
    pnlTopHost = Rtl::New<UiKit::TPanel>(this);
    pnlTopHost->SetName("pnlTopHost");
    pnlTopHost->SetParent(pnlMain);
    pnlTopHost->SetAlign(UiKit::alTop);
    pnlTopHost->SetHeight(30);
    pnlSubsetSelector = Rtl::New<ViewKit::TZtCUIPanel>(this);
    pnlSubsetSelector->SetName("pnlSubsetSelector");
    pnlSubsetSelector->SetParent(pnlTopHost);
    pnlSubsetSelector->SetAlign(UiKit::alTop);
    pnlSubsetSelector->SetHeight(30);
    pnlOptionsHost = Rtl::New<UiKit::TPanel>(this);
    pnlOptionsHost->SetName("pnlOptionsHost");
    pnlOptionsHost->SetParent(pnlTopHost);
    pnlOptionsHost->SetAlign(UiKit::alClient);
    pnlOptions1Host = Rtl::New<UiKit::TPanel>(this);
    pnlOptions1Host->SetName("pnlOptions1Host");
    pnlOptions1Host->SetParent(pnlSubsetSelector);
    pnlOptions1Host->SetAlign(UiKit::alLeft);
    pnlOptions1Host->SetWidth(1);
    pnlSubsetHost = Rtl::New<UiKit::TPanel>(this);
    pnlSubsetHost->SetName("pnlSubsetHost");
    pnlSubsetHost->SetParent(pnlSubsetSelector);
    pnlSubsetHost->SetAlign(UiKit::alClient);
    lblSubset = Rtl::New<UiKit::TLabel>(this);
    lblSubset->SetName("lblSubset");
    lblSubset->SetParent(pnlSubsetHost);
    lblSubset->SetBounds(4, 7, 46, 16);
    lblSubset->SetCaption("Subset:");
    cbSubset = Rtl::New<ViewKit::TCUIComboBox>(this);
    cbSubset->SetName("cbSubset");
    cbSubset->SetParent(pnlSubsetHost);
    cbSubset->SetBounds(52, 3, 185, 24);
    cbSubset->OnChange = [this](Rtl::TObject* s) { cbSubsetChange(s); };
    ActionList = Rtl::New<UiKit::TActionList>(this);
    ActionList->SetName("ActionList");
    // Holds pointers to the form's button and action fields, so that one loop can create the
    // objects and store them in the right members.
    struct TButtonDef {
        UiKit::TButton** Button;
        UiKit::TAction** Action;
        const char* ButtonName;
        const char* ActionName;
        const char* Caption;
        const char* Hint;
    };
    const TButtonDef buttons[] = {
        {&btnPrint, &actPrintMTP, "btnPrint", "actPrintMTP", "P", "Print the displayed wells."},
        {&btnFitPlateToScreen, &actFitPlateToScreen, "btnFitPlateToScreen", "actFitPlateToScreen", "F",
         "Show all wells on the screen."},
        {&btnFitSelectionToScreen, &actFitSelectionToScreen, "btnFitSelectionToScreen", "actFitSelectionToScreen", "S",
         "Show only selected wells on the screen."},
        {&btnMax, &actMaxWellSize, "btnMax", "actMaxWellSize", "M", "Show all text in wells."}};
    for (const TButtonDef& b : buttons) {
        *b.Action = Rtl::New<UiKit::TAction>(this);
        (*b.Action)->SetName(b.ActionName);
        (*b.Action)->Caption = b.Caption;
        (*b.Action)->SetActionList(ActionList);
        *b.Button = Rtl::New<UiKit::TButton>(this);
        (*b.Button)->SetName(b.ButtonName);
        (*b.Button)->SetParent(pnlSubsetHost);
        (*b.Button)->SetCaption(b.Caption);
        // The tooltip needs a widget and is skipped without one; the hint is kept in ActionHints
        // under the action's name in either case.
        if (QWidget* w = (*b.Button)->Widget()) w->setToolTip(QString::fromUtf8(b.Hint));
        ActionHints[b.ActionName] = b.Hint;
        (*b.Button)->SetBounds(0, 1, 28, 28);
        // The action and button are copied into plain pointers for the lambdas. Capturing b
        // instead would leave a dangling reference, since the table is gone once the constructor
        // returns.
        UiKit::TAction* action = *b.Action;
        (*b.Button)->OnClick = [action](Rtl::TObject*) { action->Execute(); };
        UiKit::TButton* button = *b.Button;
        // The button takes Enabled and Visible from its action through this callback. Change these
        // flags on the action, because a value set directly on the button is overwritten the next
        // time the callback runs.
        action->AddClient(button, [button, action] {
            button->SetEnabled(action->Enabled);
            button->SetVisible(action->Visible);
        });
    }
    actPrintMTP->OnExecute = [this](Rtl::TObject* s) { btnPrintClick(s); };
    actFitPlateToScreen->OnExecute = [this](Rtl::TObject* s) { btnFitPlateToScreenClick(s); };
    actFitSelectionToScreen->OnExecute = [this](Rtl::TObject* s) { actFitSelectionToScreenExecute(s); };
    actMaxWellSize->OnExecute = [this](Rtl::TObject* s) { btnMaxClick(s); };
    // The update of the list runs once per idle pass, from its first action.
    actPrintMTP->OnUpdate = [this](Rtl::TObject*) { ActionListUpdate(); };
    // LayoutSubsetButtons moves all four buttons and the combo box without null tests, so the
    // resize handler may be attached only after the loop has created them.
    pnlSubsetHost->OnResize = [this](Rtl::TObject*) { LayoutSubsetButtons(); };
    pnlTopHost->OnResize = [this](Rtl::TObject* s) { pnlTopHostResize(s); };
    pnlMTPhost = Rtl::New<UiKit::TPanel>(this);
    pnlMTPhost->SetName("pnlMTPhost");
    pnlMTPhost->SetParent(pnlMain);
    pnlMTPhost->SetAlign(UiKit::alClient);
    MTP = Rtl::New<TMicroTiterPlate>(this);
    MTP->SetName("MTP");
    MTP->SetParent(pnlMTPhost);
    MTP->SetAlign(UiKit::alClient);
    // Rows come first: 16 rows by 24 columns, 384 sockets, until a subset brings its own size.
    MTP->SetLayout(16, 24);
    MTP->OnSocketModified = [this](ViewKit::TSampleTray*, int socket) { MTPSocketModified(socket); };
    // Has to come last, since Loaded dereferences MTP.
    Loaded();
}

void TfrmVKTSampleSelector::AfterConstruction() {
    BaseViews::TfrmSampleSelector::AfterConstruction();
    FFitButtonsReleased = true;
    // MTP's own AfterConstruction, not this one, turns the tray's drawing into calls per socket;
    // here the form supplies what is drawn for one of them.
    MTP->OnAfterDrawSocket = [this](TMicroTiterPlate*, QPainter* painter, int position, const UiKit::TRect& rect) {
        MTPAfterDrawSocket(painter, position, rect);
    };
}

void TfrmVKTSampleSelector::Loaded() {
    MTP->HeaderColor = SchemeHeaderColor;
    MTP->SocketColor = SchemeHeaderColor;
    MTP->DisabledColor = DisabledSocketColor;
    MTP->CheckedColor = SchemeCheckedColor;
    MTP->FixedSocketSize = true;
    ViewKit::TCUISingleTonSettings::Instance().InitFontDef(MTP, "Default/Fonts/Proportional");
    // Runs at the start of each drawing pass, so the font size follows changed texts and socket
    // sizes without being invalidated anywhere.
    MTP->OnBeforeDrawSockets = [this](TMicroTiterPlate*, QPainter*) { FInfoFontSize = handleBeforeDrawSockets(); };
    // Brackets a batch of socket changes in an update of the working subset's sample list. The
    // list is looked up at the time of the call; without a subset, or if the list is no IEMRoot,
    // nothing happens.
    MTP->OnBeginUpdate = [this](TMicroTiterPlate*) {
        if (Intf<BaseStore::IEMRoot> list = WorkingSubset() ? Rtl::Supports<BaseStore::IEMRoot>(WorkingSubset()->GetSampleList()) : nullptr)
            list->BeginUpdate();
    };
    MTP->OnEndUpdate = [this](TMicroTiterPlate*) {
        if (Intf<BaseStore::IEMRoot> list = WorkingSubset() ? Rtl::Supports<BaseStore::IEMRoot>(WorkingSubset()->GetSampleList()) : nullptr)
            list->EndUpdate();
    };
    MTP->OnGetBestSocketSize = [this](TMicroTiterPlate*, int& w, int& h) { handleGetBestSocketSize(w, h); };
    MTP->OnGetHelpText = [this](TMicroTiterPlate*, int position, std::string& text) { handleGetHelpText(position, text); };
    MTP->OnPrint = [this](TMicroTiterPlate*, QImage& picture) { handleMTPPrint(picture); };
}

void TfrmVKTSampleSelector::LayoutSubsetButtons() {
    const int width = pnlSubsetHost->Width();
    UiKit::TButton* order[] = {btnPrint, btnFitPlateToScreen, btnFitSelectionToScreen, btnMax};
    // Four slots of 30 pixels are taken from the right edge, for buttons 28 wide. In a host 480
    // wide the buttons start at 360, 390, 420 and 450.
    int left = width - 4 * 30;
    for (UiKit::TButton* b : order) {
        b->SetLeft(left);
        left += 30;
    }
    // The combo box fills what is left after its own offset of 52, the buttons and a gap of 6: a
    // host of 480 gives 302. At 363 or less it stays at 185.
    cbSubset->SetWidth(std::max(185, width - 52 - 4 * 30 - 6));
}

// ---- Initialisation, subsets

void TfrmVKTSampleSelector::Initialize(BaseStore::IEMList* subsets, BaseStore::IEMList* samples,
                                       Rtl::IInterface* selectorInfo) {
    // While this flag is set, SubsetsChanged does not fall back to the first subset. It is cleared
    // on both ways out, because a flag left on after an exception would switch off that fallback
    // for good.
    FInitializing = true;
    try {
        BaseViews::TfrmSampleSelector::Initialize(subsets, samples, selectorInfo);
        // The container comes from the selector info's block type and is set after the base class
        // has its lists. With no info, or info of another kind, the container stays as it was.
        if (Intf<IVKTSelectorInfo> info = selectorInfo ? Rtl::Supports<IVKTSelectorInfo>(Intf<Rtl::IInterface>(selectorInfo)) : nullptr)
            if (Intf<IVKTBlockType> block = info->GetBlockType())
                SetContainer(Rtl::Supports<BaseModel::IEMContainer>(block).get());
    } catch (...) {
        FInitializing = false;
        throw;
    }
    FInitializing = false;
}

void TfrmVKTSampleSelector::SubsetsChanged() {
    BaseViews::TfrmSampleSelector::SubsetsChanged();
    // The text must be read before Clear, as the choice is restored by name: after a refill the
    // same subset may stand at another index.
    const std::string remembered = cbSubset->Text();
    Rtl::TStringList names;
    AssignSubsetToStrings(&names);
    cbSubset->Clear();
    for (int i = 0; i < names.Count(); ++i)
        cbSubset->AddItem(names.Strings(i), reinterpret_cast<std::intptr_t>(names.Objects(i)));
    int index = cbSubset->IndexOf(remembered);
    // When the remembered name is gone the first subset is chosen, except during Initialize, where
    // the index stays -1.
    if (index < 0 && cbSubset->ItemCount() > 0 && !FInitializing) index = 0;
    cbSubset->SetItemIndex(index);
    // Also needed when the index is -1, so that the form then has no active subset either.
    SyncActiveSubsetIndexToComboBox();
}

void TfrmVKTSampleSelector::cbSubsetChange(Rtl::TObject*) { SyncActiveSubsetIndexToComboBox(); }

void TfrmVKTSampleSelector::SyncActiveSubsetIndexToComboBox() {
    const int item = cbSubset->ItemIndex();
    // The number stored with the item, not its row in the list, is the subset index. No selected
    // row gives -1, meaning no active subset.
    SetActiveSubsetIndex(item >= 0 ? static_cast<int>(cbSubset->Objects(item)) : -1);
}

// Rebuilds the plate for the new active subset and then brings the drop-down in line. Without a
// working subset, a master list or a block type, the plate stays as Reset left it, with its
// sockets disabled.
void TfrmVKTSampleSelector::DoActiveSubsetChanged() {
    BaseViews::TfrmSampleSelector::DoActiveSubsetChanged();
    TBusyCursor busy;
    // While the flag is on, MTPSocketModified ignores changes, so checking sockets here does not
    // write the samples back into the subset being shown. The destructor clears it on the early
    // return below and on exceptions too.
    struct TUpdating {
        bool& Flag;
        explicit TUpdating(bool& flag) : Flag(flag) { Flag = true; }
        ~TUpdating() { Flag = false; }
    } updating(FUpdating);
    MTP->Reset();
    BaseModel::ISampleSubset* working = WorkingSubset();
    Intf<IVKTBlockType> block = Container() ? Rtl::Supports<IVKTBlockType>(Container()) : nullptr;
    if (working && working->GetMasterList() && block) {
        int columns = block->GetColCount(), rows = block->GetRowCount();
        // A block type without a size gets a grid of 3 to 2 from the number of samples n, with k =
        // sqrt(n / 6) rounded down and at least 1. For 384, k is 8 and the grid 24 by 16; for 96,
        // k is 4 and the grid 12 by 8; for 0 it is 3 by 2.
        if (columns == 0 || rows == 0) {
            Intf<BaseModel::ISampleSubset> active = GetActiveSubset();
            Intf<BaseStore::IEMList> full = active ? Rtl::Supports<BaseStore::IEMList>(active->GetMasterList()) : nullptr;
            // Without an active subset 384 is assumed; an active subset whose master list is
            // missing or can't be counted gives 0.
            const int n = active ? (full ? full->GetCount() : 0) : 384;
            const int k = std::max(static_cast<int>(std::trunc(std::sqrt(n / 6.0))), 1);
            columns = 3 * k;
            rows = 2 * k;
        }
        MTP->SetColumnCount(columns);
        MTP->SetRowCount(rows);
        MTP->SetAllWells(true);
        // Reset disabled the sockets of the former layout, so this has to be repeated for the new
        // size before the samples enable theirs.
        for (int i = 0; i < MTP->SocketCount(); ++i) MTP->SetSocketEnabled(i, false);
        Intf<BaseStore::IEMList> samples = Rtl::Supports<BaseStore::IEMList>(working->GetSampleList());
        for (int i = 0; samples && i < samples->GetCount(); ++i) {
            Intf<BaseModel::IEMSamplePosition> sample = Rtl::Supports<BaseModel::IEMSamplePosition>(samples->GetItems(i));
            const int position = sample ? sample->GetPosition() : -1;
            // Skips items that carry no position (-1 here) and positions beyond the grid, which
            // would address sockets that don't exist.
            if (position < 0 || position >= rows * columns) continue;
            MTP->SetSocketEnabled(position, true);
            MTP->SetChecked(position, true);
        }
    }
    // The drop-down follows the active subset: found, renamed in place, or nothing chosen.
    Intf<BaseStore::IEMList> subsets = GetSubsets();
    const int active = ActiveSubsetIndex();
    // With nothing active the selection is cleared, so the box doesn't go on showing a subset that
    // is no longer in use.
    if (!subsets || subsets->GetCount() == 0 || active < 0) {
        cbSubset->SetItemIndex(-1);
        return;
    }
    Intf<BaseStore::IEMNamedObject> named = Rtl::Supports<BaseStore::IEMNamedObject>(GetActiveSubset());
    const std::string name = named ? named->GetName() : std::string();
    const int found = cbSubset->IndexOf(name);
    if (found >= 0) {
        cbSubset->SetItemIndex(found);
    } else if (cbSubset->ItemIndex() == active && active < cbSubset->ItemCount()) {
        std::vector<std::pair<std::string, std::intptr_t>> items;
        for (int i = 0; i < cbSubset->ItemCount(); ++i)
            items.emplace_back(i == active ? name : cbSubset->Items(i), cbSubset->Objects(i));
        cbSubset->Clear();
        for (const auto& [text, object] : items) cbSubset->AddItem(text, object);
        cbSubset->SetItemIndex(active);
    } else {
        cbSubset->SetItemIndex(-1);
    }
}

void TfrmVKTSampleSelector::MTPSocketModified(int socket) {
    BaseModel::ISampleSubset* working = WorkingSubset();
    // Changes made while the plate is being filled come from the subset itself and must not be
    // written back to it.
    if (FUpdating || !working || !working->GetSampleList()) return;
    // The tray already holds the new state here, so a checked socket means the sample was just
    // added. The socket number serves directly as the sample position.
    if (MTP->Checked(socket))
        working->AddSample(socket, true);
    else
        working->RemoveSample(socket);
}

// ---- Flags and sizes

void TfrmVKTSampleSelector::doAllowSubsetChangesModified() {
    BaseViews::TfrmSampleSelector::doAllowSubsetChangesModified();
    cbSubset->SetEnabled(AllowSubsetChanges());
}

void TfrmVKTSampleSelector::doReadOnlyModified() {
    BaseViews::TfrmSampleSelector::doReadOnlyModified();
    // Read-only mode acts through the tray's event hook, which blocks mouse clicks;
    // SetSampleSelected can still change sockets from code.
    MTP->SetReadOnly(ReadOnly());
}

void TfrmVKTSampleSelector::doShowSubsetTitleModified() {
    BaseViews::TfrmSampleSelector::doShowSubsetTitleModified();
    pnlSubsetSelector->SetVisible(ShowSubsetTitle());
    // The height is computed from the panels that are visible, so the visibility has to be set
    // first.
    updateTopHostSize();
}

void TfrmVKTSampleSelector::doShowOptionsModified() {
    BaseViews::TfrmSampleSelector::doShowOptionsModified();
    pnlOptionsHost->SetVisible(ShowOptions());
    pnlOptions1Host->SetVisible(ShowOptions());
    MTP->WellSizing = false;
    MTP->FixedSocketSize = false;
    updateTopHostSize();
}

void TfrmVKTSampleSelector::doFilterChanges(BaseViews::TBaseFilterValue* value) {
    BaseViews::TfrmSampleSelector::doFilterChanges(value);
    MTP->Repaint();
}

void TfrmVKTSampleSelector::SocketInfoChanged() {
    BaseViews::TfrmSampleSelector::SocketInfoChanged();
    // A repaint is enough, because texts, colours and font size are fetched while drawing and not
    // stored per socket.
    MTP->Repaint();
}

void TfrmVKTSampleSelector::Repaint() {
    UiKit::TFrame::Repaint();
    MTP->Repaint();
}

int TfrmVKTSampleSelector::GetDesiredMinWidth() { return MTP->DesiredMinWidth(); }
int TfrmVKTSampleSelector::GetDesiredMinHeight() { return MTP->DesiredMinHeight() + pnlTopHost->Height(); }
bool TfrmVKTSampleSelector::GetFitToScreen() { return MTP->MaxFit(); }

void TfrmVKTSampleSelector::SetFitToScreen(bool value) {
    BaseViews::TfrmSampleSelector::SetFitToScreen(value);
    MTP->SetMaxFit(value);
}

bool TfrmVKTSampleSelector::SampleSelected(int position) {
    // A position outside the current plate counts as not selected instead of reaching the tray.
    return position >= 0 && position < MTP->SocketCount() && MTP->Checked(position);
}

void TfrmVKTSampleSelector::SetSampleSelected(int position, bool selected) {
    BaseViews::TfrmSampleSelector::SetSampleSelected(position, selected);
    // The base class is told about each position, but the tray is touched just for those within
    // the current layout.
    if (position >= 0 && position < MTP->SocketCount()) MTP->SetChecked(position, selected);
}

void TfrmVKTSampleSelector::SetSampleEnabled(int position, bool enabled) {
    BaseViews::TfrmSampleSelector::SetSampleEnabled(position, enabled);
    if (position >= 0 && position < MTP->SocketCount()) MTP->SetSocketEnabled(position, enabled);
}

// ---- Top bar

void TfrmVKTSampleSelector::pnlTopHostResize(Rtl::TObject*) {
    const int width = pnlTopHost->Width();
    // Above DockWidth the subset panel moves to the left and takes half the bar, 500 of 1000 for
    // example, with the options filling the rest. The flag makes the switch happen once, while the
    // half width is renewed at each resize.
    if (width > DockWidth) {
        if (!FSubsetDockedLeft) {
            // Remembered before docking, because a panel aligned left takes its height from the
            // bar, and the way back needs the former value.
            FSubsetTopHeight = pnlSubsetSelector->Height();
            pnlTopHost->SetHeight(pnlSubsetSelector->Height());
            pnlSubsetSelector->SetAlign(UiKit::alLeft);
            FSubsetDockedLeft = true;
        }
        pnlSubsetSelector->SetWidth(width / 2);
    } else if (FSubsetDockedLeft) {
        FSubsetDockedLeft = false;
        pnlSubsetSelector->SetAlign(UiKit::alTop);
        pnlSubsetSelector->SetBounds(0, 0, width, FSubsetTopHeight);
        pnlTopHost->SetHeight(FSubsetTopHeight);
    }
}

void TfrmVKTSampleSelector::updateTopHostSize() {
    // A hidden panel counts as 0, so with both hidden the bar collapses and the plate gets the
    // whole area.
    const int height = (pnlOptionsHost->Visible() ? pnlOptionsHost->Height() : 0) +
                       (pnlSubsetSelector->Visible() ? pnlSubsetSelector->Height() : 0);
    pnlTopHost->SetHeight(height);
}

// ---- Buttons and actions

void TfrmVKTSampleSelector::btnPrintClick(Rtl::TObject*) {
    const std::vector<std::string> printers = UiKit::Printers();
    // Without an installed printer the click does nothing and no dialog opens.
    if (printers.empty()) return;
    auto* dialog = Rtl::New<BaseViews::TZDPrintDialog>(this);
    dialog->SetName("PrintDialog");
    if (dialog->Execute()) {
        // The hourglass begins after the dialog has closed, so it covers the printing and not the
        // user's choice.
        TBusyCursor busy;
        MTP->PrintTo(dialog->PrinterName);
    }
    dialog->Free();
}

void TfrmVKTSampleSelector::handleMTPPrint(QImage& picture) {
    BaseViews::TfrmSampleSelectorFilter* filter = SelectionFilter();
    QWidget* frame = filter ? filter->Widget() : nullptr;
    // Without a filter, or if it has no widget yet, the plate picture is printed unchanged.
    if (!frame) return;
    const int former = picture.height();
    // The filter is appended below the plate: a plate 300 high and a filter 80 high give 380, with
    // the filter starting at 300. The width stays that of the plate, so a wider filter is cut off
    // at the right.
    QImage extended(picture.width(), former + frame->height(), QImage::Format_ARGB32_Premultiplied);
    extended.fill(Qt::white);
    QPainter painter(&extended);
    painter.drawImage(0, 0, picture);
    frame->render(&painter, QPoint(0, former));
    painter.end();
    picture = extended;
}

void TfrmVKTSampleSelector::btnFitPlateToScreenClick(Rtl::TObject*) { MTP->SetMaxFit(!MTP->MaxFit()); }
void TfrmVKTSampleSelector::btnMaxClick(Rtl::TObject*) { MTP->MaxWellSize(); }
void TfrmVKTSampleSelector::actFitSelectionToScreenExecute(Rtl::TObject*) { MTP->FitSelection(); }

void TfrmVKTSampleSelector::ActionListUpdate() {
    // The check mark is read back from the plate, so it also goes out when another button, such as
    // the one for the largest wells, ends the fit.
    if (FFitButtonsReleased) actFitPlateToScreen->Checked = MTP->MaxFit();
    // Set on the action, from where the client callback passes it on to the button.
    actFitSelectionToScreen->Enabled = MTP->SocketCount() > 0;
}

// ---- Information in the wells

Intf<ISocketInfo> TfrmVKTSampleSelector::InfoAt(int position) {
    Intf<ISocketInfoList> list = SocketInfoList() ? Rtl::Supports<ISocketInfoList>(SocketInfoList()) : nullptr;
    // The socket position is also the index in the info list. Null stands for no list as well as
    // for a position outside it, so callers have to test the result.
    return list && position >= 0 && position < list->GetCount() ? list->GetSocketInfoItems(position) : nullptr;
}

std::string TfrmVKTSampleSelector::CalcText(ISocketInfoItem* item, bool withName) {
    if (!item) return {};
    const std::string name = item->GetName();
    // Name "A" and value "5" give "A: 5". An empty name leaves out the colon too, and a null item
    // gives an empty text.
    return withName && !name.empty() ? name + ": " + item->GetValue() : item->GetValue();
}

void TfrmVKTSampleSelector::SetupFont(QFont& font, int points) {
    // Starts from the plate widget's font so that measured and drawn texts agree; before the
    // widget exists the application's default font stands in.
    font = QFont(MTP->Widget() ? MTP->Widget()->font() : QFont());
    font.setPointSize(points);
}

// Finds the socket size that shows the texts in full at 10 points: the width of the widest line
// and the height of the tallest stack of lines. The incoming values act as a lower limit and stay
// unchanged without a list.
void TfrmVKTSampleSelector::handleGetBestSocketSize(int& width, int& height) {
    Intf<ISocketInfoList> list = SocketInfoList() ? Rtl::Supports<ISocketInfoList>(SocketInfoList()) : nullptr;
    if (!list) return;
    QFont font;
    SetupFont(font, 10);
    const QFontMetrics metrics(font);
    const int d = MTP->DefaultSocketSize;
    for (int p = 0; p < list->GetCount(); ++p) {
        Intf<ISocketInfo> info = list->GetSocketInfoItems(p);
        if (!info) continue;
        int sum = 0;
        for (int i = 0; i < info->GetCount(); ++i) {
            const QString text = QString::fromStdString(CalcText(info->GetSocketItems(i).get(), SocketCaptions));
            width = std::max(width, metrics.horizontalAdvance(text));
            sum += std::max(metrics.height() + 4, d);
        }
        height = std::max(height, sum);
    }
    // Makes up for the space CalcInfoRect and CalcInfoTextRect take away. With d = 20 and a text
    // of 80 the width is 112; minus 12 for margins and 19 for the colour box, 81 remain for the
    // text, as long as lines keep the height d.
    width += d + 12;
}

UiKit::TRect TfrmVKTSampleSelector::CalcInfoRect(int index, int count, int defaultSize, const UiKit::TRect& well) {
    int h = defaultSize;
    const int bottom = well.Top + well.Height;
    const int right = well.Left + well.Width;
    const int free = bottom - (well.Top + 4 + count * h);
    // Lines grow into spare height, at most to double and not beyond the well's width less 12,
    // since the colour box is a square as high as its line. For a 100 by 100 well, size 20 and 2
    // lines, free is 56 and h becomes min(88, 40, 48) = 40. The test on count also prevents a
    // division by zero.
    if (count > 0 && count < free) h = std::max(h, std::min(well.Width - 12, std::min(2 * h, free / count + h)));
    const int left = well.Left + 4, top = well.Top + 4 + index * h, lineRight = right - 8,
              lineBottom = well.Top + (index + 1) * h - 1;
    auto inside = [&](int x, int y) { return x >= well.Left && x <= right && y >= well.Top && y <= bottom; };
    // A line that doesn't fit entirely into the well yields an empty rectangle, which the drawing
    // code recognises by its zero size and skips.
    if (!inside(left, top) || !inside(lineRight, lineBottom) || lineRight < left || lineBottom < top) return {};
    return {left, top, lineRight - left, lineBottom - top};
}

UiKit::TRect TfrmVKTSampleSelector::CalcInfoTextRect(const UiKit::TRect& line) {
    const int offset = line.Height + 4;
    return {line.Left + offset, line.Top, std::max(0, line.Width - offset), line.Height};
}

// Chooses one font size for the whole plate. The widest text is found at 10 points and then tried
// at smaller and smaller sizes against the first line of socket 0, which stands for the other
// sockets. With nothing to measure it returns 10.
int TfrmVKTSampleSelector::handleBeforeDrawSockets() {
    Intf<ISocketInfoList> list = SocketInfoList() ? Rtl::Supports<ISocketInfoList>(SocketInfoList()) : nullptr;
    Intf<ISocketInfo> first = InfoAt(0);
    if (!list || !first || MTP->SocketCount() == 0) return 10;
    QFont font;
    SetupFont(font, 10);
    QString longest;
    int longestWidth = -1;
    for (int p = 0; p < list->GetCount(); ++p) {
        Intf<ISocketInfo> info = list->GetSocketInfoItems(p);
        for (int i = 0; info && i < info->GetCount(); ++i) {
            const QString text = QString::fromStdString(CalcText(info->GetSocketItems(i).get(), SocketCaptions));
            const int w = QFontMetrics(font).horizontalAdvance(text);
            if (w > longestWidth) longestWidth = w, longest = text;
        }
    }
    const UiKit::TRect target =
        CalcInfoTextRect(CalcInfoRect(0, first->GetCount(), MTP->DefaultSocketSize, MTP->SocketRect(0)));
    int points = 14;
    // Tries 14 down to 9 and takes the first size that fits in width and height. If none does, the
    // loop ends at 8, which is used without a test.
    for (; points > 8; --points) {
        SetupFont(font, points);
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(longest) <= target.Width && metrics.height() <= target.Height) break;
    }
    return points;
}

void TfrmVKTSampleSelector::MTPAfterDrawSocket(QPainter* painter, int position, const UiKit::TRect& rect) {
    // Disabled sockets keep the plain look the tray gives them.
    if (!MTP->SocketEnabled(position)) return;
    Intf<ISocketInfo> info = SocketInfoList() ? InfoAt(position) : nullptr;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    auto box = [&](const QRect& square, std::int32_t color) {
        // clNone means that there is no colour to show, so the frame is left out as well.
        if (color == static_cast<std::int32_t>(UiKit::clNone)) return;
        painter->setPen(QPen(QColor::fromRgba(SchemeFrameColor), 1));
        painter->setBrush(UiKit::ToQColor(static_cast<UiKit::TColor>(color)));
        painter->drawRoundedRect(square, 5, 5);
    };
    if (info) {
        QFont font;
        SetupFont(font, FInfoFontSize);
        painter->setFont(font);
        const int n = info->GetCount();
        for (int i = 0; i < n; ++i) {
            Intf<ISocketInfoItem> item = info->GetSocketItems(i);
            const UiKit::TRect line = CalcInfoRect(i, n, MTP->DefaultSocketSize, rect);
            // Must stay ahead of the clipping below, so that a skipped line leaves no clip behind
            // for the next one.
            if (line.Width <= 0 || line.Height <= 0 || !item) continue;
            box(QRect(line.Left, line.Top, line.Height, line.Height), item->GetColor());
            const UiKit::TRect textRect = CalcInfoTextRect(line);
            painter->fillRect(ToQRect(textRect), Qt::white);
            // The box has left the frame colour in the pen, so black has to be set again for the
            // text.
            painter->setPen(Qt::black);
            painter->setClipRect(ToQRect(textRect));
            painter->drawText(ToQRect(textRect), Qt::AlignLeft | Qt::AlignVCenter,
                              QString::fromStdString(CalcText(item.get(), SocketCaptions)));
            // Without this the next line's colour box, which lies outside this text area, would be
            // clipped away.
            painter->setClipping(false);
        }
    } else {
        Intf<BaseModel::ISampleSubset> active = GetActiveSubset();
        // Sockets without info show one box in the sample's colour, 3 pixels inside the socket on
        // each side. With no active subset the colour is clNone and nothing is drawn.
        const std::uint32_t color = active ? GetSampleColor(position) : UiKit::clNone;
        box(ToQRect(rect).adjusted(3, 3, -3, -3), static_cast<std::int32_t>(color));
    }
    painter->restore();
}

void TfrmVKTSampleSelector::handleGetHelpText(int position, std::string& text) {
    Intf<ISocketInfo> info = SocketInfoList() ? InfoAt(position) : nullptr;
    if (!info) return;
    std::string lines;
    // Names are shown here even if SocketCaptions hides them in the wells.
    for (int i = 0; i < info->GetCount(); ++i) lines += CalcText(info->GetSocketItems(i).get(), true) + "\r\n";
    // Removes the last line break. The size test matters for info without items, where the
    // unsigned subtraction would wrap around; the text then stays empty and no tip appears.
    if (lines.size() >= 2) lines.resize(lines.size() - 2);
    text = lines;
}

// ---- Container

TVKTSampleContainer::TVKTSampleContainer(Rtl::TComponent* owner) : BasePanes::TMTPSampleContainer(owner) {
    MTP = Rtl::New<ViewKit::TSampleTray>(this);
    MTP->SetName("MTP");
    MTP->SetParent(this);
    MTP->SetAlign(UiKit::alClient);
}

void TVKTSampleContainer::SetContainer(BaseModel::IEMContainer* container) {
    // Set before the base call, so that GetColCount and GetRowCount already answer for the new
    // container. A null container or one that is no block type clears the field, and the base
    // class's sizes apply again.
    FBlockType = container ? Rtl::Supports<IVKTBlockType>(Intf<BaseModel::IEMContainer>(container)) : nullptr;
    BasePanes::TMTPSampleContainer::SetContainer(container);
    // Follows the base call, because the fallback sizes come from the base class.
    MTP->SetLayout(GetRowCount(), GetColCount());
}

int TVKTSampleContainer::GetColCount() const {
    // Passes on the block type's count as it is, including 0; the sample selector's computed grid
    // is not applied here.
    return FBlockType ? FBlockType->GetColCount() : BasePanes::TMTPSampleContainer::GetColCount();
}

int TVKTSampleContainer::GetRowCount() const {
    return FBlockType ? FBlockType->GetRowCount() : BasePanes::TMTPSampleContainer::GetRowCount();
}

namespace {
struct TSelectorRegistrar {
    TSelectorRegistrar() {
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TfrmVKTSampleSelector>());
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TVKTSampleContainer>());
    }
    // Unregisters in the reverse order of registration when the static object is destroyed at
    // program end or module unload.
    ~TSelectorRegistrar() {
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TVKTSampleContainer>());
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TfrmVKTSampleSelector>());
    }
};
// Objects in one source file are initialised from top to bottom, so both component classes are
// registered before the class registrars below, and released after them.
const TSelectorRegistrar SelectorRegistrar;
const Rtl::TClassRegistrar SelectorClasses[] = {Rtl::TClassRegistrar(TfrmVKTSampleSelector::StaticClass()),
                                                Rtl::TClassRegistrar(TVKTSampleContainer::StaticClass())};
} // namespace

} // namespace VKTPanes
