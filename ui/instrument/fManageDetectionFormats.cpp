/*
 * Builds the form that lists detection formats beside their editors and keeps the two in step.
 * FNodes holds the list's data: TNodeData hands its lines to the tree and takes edits back, and a
 * line's number doubles as the base class's format index. InitializeDetectionFormat adds a line,
 * parents the editor's pane and subscribes to the format; FinalizeDetectionFormat undoes this. An
 * edit runs from SetCellText through tlDetectionFormatsEdited to the format, and the format's
 * modification event comes back through handleFormatChange to RefreshNode. FSyncing keeps a
 * selection made by code from being taken for a user's choice.
 */
#include "ui/instrument/fManageDetectionFormats.h"

#include "platform/core/DebugOutput.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitControls.h"

#include <QWidget>

namespace DevicePanes {

namespace {

// The constructor adds its columns in this order; CellText, SetCellText and the rename command all
// rely on it.
constexpr int ActiveColumn = 0;
constexpr int NameColumn = 1;

// Null for a null editor or one that is not a pane. The local reference to the pane ends on
// return, so the result keeps nothing alive.
UiKit::TControl* PaneControlOf(DeviceViews::IDetectionFormatEditor* editor) {
    Rtl::Intf<BaseViews::IViPane> pane =
        editor ? Rtl::Supports<BaseViews::IViPane>(Rtl::Intf<DeviceViews::IDetectionFormatEditor>(editor))
               : nullptr;
    return pane ? pane->GetPaneControl() : nullptr;
}

// The two arguments are different interface types, so they are brought to IIntfPersistent and
// compared there instead of by address. A null on either side, or an object without that
// interface, counts as different.
bool SameFormat(BaseModel::IDetectionFormat* a, BaseStore::IEMRoot* b) {
    if (!a || !b) return false;
    Rtl::Intf<BaseRuntime::IIntfPersistent> pa =
        Rtl::Supports<BaseRuntime::IIntfPersistent>(Rtl::Intf<BaseModel::IDetectionFormat>(a));
    Rtl::Intf<BaseRuntime::IIntfPersistent> pb =
        Rtl::Supports<BaseRuntime::IIntfPersistent>(Rtl::Intf<BaseStore::IEMRoot>(b));
    return pa && pb && pa->SameInstance(pb.get());
}

// Owner and parent are separate: the form owns every control made here, while the parent is the
// container it is shown in. pnlFormatButtons, for instance, is owned by the form but sits in
// gbDetectionFormats.
template <class T> T* MakeFormControl(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name) {
    auto* control = Rtl::New<T>(owner);
    control->SetName(name);
    control->SetParent(parent);
    return control;
}

} // namespace

// The lines of the format list: the form's nodes.
class TfrmManageDetectionFormats::TNodeData final : public UiKit::ITreeListData {
public:
    virtual ~TNodeData() = default;
    explicit TNodeData(TfrmManageDetectionFormats* form) : FForm(form) {}
    int RowCount() override { return FForm->NodeCount(); }
    std::string CellText(int row, int column) override {
        // With three lines, rows 0 to 2 answer; row -1 or 3 gives an empty text instead of reading
        // past FNodes.
        if (row < 0 || row >= RowCount()) return {};
        const TNode& node = FForm->FNodes[static_cast<std::size_t>(row)];
        return column == ActiveColumn ? (node.Active ? "True" : "False") : node.Name;
    }
    bool SetCellText(int row, int column, const std::string& text) override {
        // Read-only is tested here as well as in tlDetectionFormatsEditing, so a text for such a
        // line is refused whichever way it arrives.
        if (row < 0 || row >= RowCount() || FForm->IsReadOnlyCell(row)) return false;
        TNode& node = FForm->FNodes[static_cast<std::size_t>(row)];
        // Just the exact text "True" activates; "true" or an empty text gives false. CellText and
        // the column's PickItems use the same spelling and must change together with it.
        if (column == ActiveColumn)
            node.Active = text == "True";
        else
            node.Name = text;
        // The line has to be filled first, since tlDetectionFormatsEdited takes the values from
        // FNodes.
        FForm->tlDetectionFormatsEdited(row);
        return true;
    }

private:
    TfrmManageDetectionFormats* FForm;
};

TfrmManageDetectionFormats::TfrmManageDetectionFormats(Rtl::TComponent* owner)
    : DeviceViews::TfrmBaseManageDetectionFormats(owner) {
    SetName("frmManageDetectionFormats");
    SetCaption("Manage Detection Formats");
    pnlDetectionFormatsList = MakeFormControl<UiKit::TPanel>(this, this, "pnlDetectionFormatsList");
    pnlDetectionFormatsList->SetWidth(220);
    pnlDetectionFormatsList->SetAlign(UiKit::alLeft);
    gbDetectionFormats =
        MakeFormControl<ViewKit::TCUIGroupBox>(this, pnlDetectionFormatsList, "gbDetectionFormats");
    gbDetectionFormats->SetCaption("Detection Formats");
    gbDetectionFormats->SetAlign(UiKit::alClient);
    pnlFormatButtons = MakeFormControl<UiKit::TPanel>(this, gbDetectionFormats, "pnlFormatButtons");
    pnlFormatButtons->SetHeight(72);
    pnlFormatButtons->SetAlign(UiKit::alBottom);
    // Lays the buttons out in two columns and two rows: 8 + 90 + 8 puts the second column at 106,
    // which ends at 196 within the panel's 220, and the lower row ends at 38 + 25 = 63 within the
    // height of 72.
    const auto button = [this](ViewKit::TCUIActionButton*& b, const char* name, UiKit::TAction* action,
                               int left, int top) {
        b = MakeFormControl<ViewKit::TCUIActionButton>(this, pnlFormatButtons, name);
        b->SetBounds(left, top, 90, 25);
        b->SetAction(action);
    };
    button(btnFormatNew, "btnFormatNew", actFormatNew, 8, 6);
    button(btnFormatCopy, "btnFormatCopy", actFormatCopy, 106, 6);
    button(btnFormatRename, "btnFormatRename", actFormatRename, 8, 38);
    button(btnFormatDelete, "btnFormatDelete", actFormatDelete, 106, 38);
    tlDetectionFormats =
        MakeFormControl<ViewKit::TZtCUIDxTreeList>(this, gbDetectionFormats, "tlDetectionFormats");
    tlDetectionFormats->SetAlign(UiKit::alClient);
    UiKit::TTreeListColumn active;
    active.Name = "tlcFormatActive";
    active.Caption = "Active";
    active.Width = 50;
    active.Editor = UiKit::ekPick;
    active.PickItems = {"True", "False"};
    tlDetectionFormats->AddColumn(active);
    UiKit::TTreeListColumn name;
    name.Name = "tlcFormatName";
    name.Caption = "Name";
    name.Width = 150;
    tlDetectionFormats->AddColumn(name);
    // FNodes is still empty here, so the tree sees no rows until formats are initialized. The form
    // keeps ownership of the data and deletes it in its destructor.
    FData = new TNodeData(this);
    tlDetectionFormats->SetData(FData);
    tlDetectionFormats->OnFocusedRowChanged = [this](UiKit::TTreeList*, int row) {
        tlDetectionFormatsChangeNode(row);
    };
    tlDetectionFormats->OnEditing = [this](UiKit::TTreeList*, int row, int, bool& allow) {
        tlDetectionFormatsEditing(row, allow);
    };
    // Asks the editor at each drawing, so no read-only state is stored in the line that could
    // become stale.
    tlDetectionFormats->OnCustomDrawCell = [this](int row, int, UiKit::TCellStyle& style) {
        if (IsReadOnlyCell(row)) style.Color = tlDetectionFormats->ReadOnlyColor;
    };
    splLeftRight = MakeFormControl<ViewKit::TdfsSplitter>(this, this, "splLeftRight");
    splLeftRight->SetAlign(UiKit::alLeft);
    pnlEditorHost = MakeFormControl<UiKit::TPanel>(this, this, "pnlEditorHost");
    pnlEditorHost->SetAlign(UiKit::alClient);
}

TfrmManageDetectionFormats::~TfrmManageDetectionFormats() {
    // The tree must let go of the data before it is deleted, or it could still ask it for rows. A
    // tree already being destroyed is not called any more.
    if (tlDetectionFormats && !tlDetectionFormats->Destroying()) tlDetectionFormats->SetData(nullptr);
    delete FData;
}

// Adding and removing both build the handler here, so that the removal names the same method and
// object as the subscription.
BaseStore::TModificationEvent TfrmManageDetectionFormats::FormatHandler() {
    return BaseStore::TModificationEvent::Bind<&TfrmManageDetectionFormats::handleFormatChange>(this);
}

// The line holds copies of the flag and name, which RefreshNode renews later. An editor that is
// null or has no format still gets a line, inactive and with an empty name.
int TfrmManageDetectionFormats::AddFormatNode(DeviceViews::IDetectionFormatEditor* editor) {
    TNode node;
    node.Editor = editor;
    if (Rtl::Intf<BaseModel::IDetectionFormat> format = editor ? editor->GetDetectionFormat() : nullptr) {
        node.Active = format->GetActive();
        node.Name = format->GetName();
    }
    FNodes.push_back(node);
    tlDetectionFormats->Refresh();
    return NodeCount() - 1;
}

// An index out of range gives null, which the callers treat like a line without an editor.
DeviceViews::IDetectionFormatEditor* TfrmManageDetectionFormats::GetNodeData(int node) const {
    return node >= 0 && node < NodeCount() ? FNodes[static_cast<std::size_t>(node)].Editor : nullptr;
}

void TfrmManageDetectionFormats::SetNodeData(int node, DeviceViews::IDetectionFormatEditor* editor) {
    if (node >= 0 && node < NodeCount()) FNodes[static_cast<std::size_t>(node)].Editor = editor;
}

bool TfrmManageDetectionFormats::IsReadOnlyCell(int node) {
    DeviceViews::IDetectionFormatEditor* editor = GetNodeData(node);
    return editor && editor->GetReadOnly();
}

// A format is found just for a valid index with an editor, so the early return also guards the
// access to FNodes below.
void TfrmManageDetectionFormats::RefreshNode(int node) {
    DeviceViews::IDetectionFormatEditor* editor = GetNodeData(node);
    Rtl::Intf<BaseModel::IDetectionFormat> format = editor ? editor->GetDetectionFormat() : nullptr;
    if (!format) return;
    TNode& line = FNodes[static_cast<std::size_t>(node)];
    line.Active = format->GetActive();
    line.Name = format->GetName();
    tlDetectionFormats->RefreshRow(node);
}

// Lines are appended in the order of these calls, and that order must match the base's format
// order because ActiveFormatChanged and tlDetectionFormatsChangeNode use one index for both.
void TfrmManageDetectionFormats::InitializeDetectionFormat(BaseModel::IDetectionFormat* format,
                                                           DeviceViews::IDetectionFormatEditor* editor) {
    DeviceViews::TfrmBaseManageDetectionFormats::InitializeDetectionFormat(format, editor);
    AddFormatNode(editor);
    if (UiKit::TControl* control = PaneControlOf(editor)) {
        control->SetAlign(UiKit::alClient);
        Rtl::Supports<BaseViews::IViPane>(Rtl::Intf<DeviceViews::IDetectionFormatEditor>(editor))
            ->ChangeParent(pnlEditorHost);
    }
    if (format)
        Rtl::As<BaseStore::IEMRoot>(Rtl::Intf<BaseModel::IDetectionFormat>(format))
            ->AddModifiedHandler(FormatHandler());
}

// Takes the pane out of the host before the line goes, and ends the subscription so that the
// format no longer calls this form.
void TfrmManageDetectionFormats::FinalizeDetectionFormat(BaseModel::IDetectionFormat* format,
                                                         DeviceViews::IDetectionFormatEditor* editor) {
    DeviceViews::TfrmBaseManageDetectionFormats::FinalizeDetectionFormat(format, editor);
    if (UiKit::TControl* control = PaneControlOf(editor)) {
        control->Widget()->lower();
        Rtl::Supports<BaseViews::IViPane>(Rtl::Intf<DeviceViews::IDetectionFormatEditor>(editor))
            ->ChangeParent(nullptr);
    }
    if (format)
        Rtl::As<BaseStore::IEMRoot>(Rtl::Intf<BaseModel::IDetectionFormat>(format))
            ->RemoveModifiedHandler(FormatHandler());
    for (std::size_t i = 0; i < FNodes.size(); ++i)
        if (FNodes[i].Editor == editor) {
            FNodes.erase(FNodes.begin() + static_cast<std::ptrdiff_t>(i));
            tlDetectionFormats->Refresh();
            break;
        }
}

// The base runs first; the list and the editor host then follow the index and editor it reports.
// An index outside the list leaves the selection as it was.
void TfrmManageDetectionFormats::ActiveFormatChanged() {
    DeviceViews::TfrmBaseManageDetectionFormats::ActiveFormatChanged();
    const int index = GetActiveFormatIndex();
    if (index >= 0 && index < NodeCount()) {
        // Moving the focus fires OnFocusedRowChanged, which would call SetActiveFormatIndex again
        // from within this change; the flag makes tlDetectionFormatsChangeNode ignore it.
        FSyncing = true;
        if (tlDetectionFormats->FocusedRow() != index) tlDetectionFormats->SetFocusedRow(index);
        for (int i = 0; i < NodeCount(); ++i)
            tlDetectionFormats->SetRowSelected(i, i == index);
        FSyncing = false;
    }
    // The panes of all formats share the host and fill it, so the active one is brought to the
    // front and the others stay behind it.
    if (UiKit::TControl* control = PaneControlOf(GetActiveEditor().get())) {
        control->SetVisible(true);
        control->Widget()->raise();
    }
}

void TfrmManageDetectionFormats::tlDetectionFormatsChangeNode(int node) {
    if (!FSyncing && node >= 0) SetActiveFormatIndex(node);
}

void TfrmManageDetectionFormats::tlDetectionFormatsEditing(int node, bool& allow) {
    if (IsReadOnlyCell(node)) allow = false;
}

void TfrmManageDetectionFormats::tlDetectionFormatsEdited(int node) {
    DeviceViews::IDetectionFormatEditor* editor = GetNodeData(node);
    Rtl::Intf<BaseModel::IDetectionFormat> format = editor ? editor->GetDetectionFormat() : nullptr;
    if (!format) return;
    // Works on a copy because SetActive can raise the modification event, and RefreshNode then
    // overwrites the line. With the name edited from "A" to "B", the line would be back at "A"
    // before SetName reads it.
    const TNode line = FNodes[static_cast<std::size_t>(node)];
    format->SetActive(line.Active);
    format->SetName(line.Name);
}

// The property and the kind of change are not looked at: flag and name are both read again. The
// loop does not stop at a match, so several lines with the same format are all renewed.
void TfrmManageDetectionFormats::handleFormatChange(Rtl::TObject*, BaseStore::IEMRoot* target,
                                                    const std::string&, BaseStore::TModificationType) {
    if (!target || !Rtl::Supports<BaseModel::IDetectionFormat>(Rtl::Intf<BaseStore::IEMRoot>(target))) return;
    for (int i = 0; i < NodeCount(); ++i)
        if (DeviceViews::IDetectionFormatEditor* editor = GetNodeData(i);
            editor && SameFormat(editor->GetDetectionFormat().get(), target))
            RefreshNode(i);
}

void TfrmManageDetectionFormats::doFormatRename() {
    DeviceViews::TfrmBaseManageDetectionFormats::doFormatRename();
    const int index = GetActiveFormatIndex();
    if (index >= 0 && index < NodeCount()) tlDetectionFormats->EditCell(index, NameColumn);
}

// The lines hold plain editor pointers, so they are dropped before the base handles the new
// instrument; lines for its formats come through InitializeDetectionFormat.
void TfrmManageDetectionFormats::HandleActiveInstChange(
    DeviceModel::intZDInstrument::IEMInstrument* instrument) {
    Core::OutputDebugString("Detected Active Instrument Change");
    FNodes.clear();
    tlDetectionFormats->Refresh();
    DeviceViews::TfrmBaseManageDetectionFormats::HandleActiveInstChange(instrument);
}

namespace {
// The one static object below ties the component class's registration to its own lifetime:
// registered at static initialization, unregistered at program end.
struct TManageDetectionFormatsRegistrar {
    TManageDetectionFormatsRegistrar() {
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TfrmManageDetectionFormats>());
    }
    ~TManageDetectionFormatsRegistrar() {
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TfrmManageDetectionFormats>());
    }
} ManageDetectionFormatsRegistrar;
} // namespace

const Rtl::TClassRegistrar RegisterManageDetectionFormats(TfrmManageDetectionFormats::StaticClass());

} // namespace DevicePanes
