/*
 * Lets a user browse folders of scripts, edit a script's source and window, and perform it on the
 * device access. The tree leads: SelectNode asks about unsaved changes, empties editor and
 * designer, loads the script into FScript and refreshes the buttons. A script's window is built
 * late, when the design tab is shown or the script is renamed; FDesigned then holds it until
 * saving turns it back into text through FormText. The enabled state of btnSave doubles as the
 * mark for unsaved changes: edits set it through Changed, LeaveScript reads it, and
 * FLoadingDesigner holds it back while code fills the controls.
 */
#include "service/workbench/scriptpage/DiagnosticRnDScriptsFra.h"

#include "platform/core/DebugOutput.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Packages.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/CodeEditor.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/PageControl.h"
#include "platform/ui/uikit/PropertyGrid.h"
#include "platform/ui/uikit/StringListEditor.h"
#include "platform/ui/uikit/TreeView.h"
#include "service/access/basic/BasicIA.h"
#include "service/access/basic/BasicIAObserver.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/packs/cuicontrols/CUIComboBox.h"
#include "service/packs/cxcontrols/CXMessages.h"
#include "service/workbench/commands/Command.h"
#include "service/workbench/scripting/CodeParser.h"
#include "service/workbench/scripting/CompositeRoot.h"
#include "service/workbench/scripting/NewScriptFrm.h"
#include "service/workbench/scripting/ParamInspectorFrm.h"
#include "service/workbench/scripting/Script.h"
#include "service/workbench/scripting/ScriptInstance.h"
#include "service/workbench/scripting/ScriptSettings.h"
#include "service/workbench/scripting/Scripts.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QShortcut>
#include <QMouseEvent>
#include <QTreeWidget>

#include <filesystem>

namespace CommandWorkbench {

namespace fs = std::filesystem;
using UiKit::TTreeNode;

namespace {

// The two hooks belong to the process, not to a page, so a hook that is set answers for every
// instance. While a hook is empty the real dialog is shown.
TFraDiagnosticRnDScripts::TQuestion gQuestion;
TFraDiagnosticRnDScripts::TInspectorHook gInspectorHook;

// Turns the dialog result into the page's own answers. Whatever is neither Yes nor No, such as
// closing the box, counts as anCancel, so callers that offer no cancel compare with anYes and take
// the rest as a refusal. A hook's answer is passed on as it is.
int Ask(const std::string& text, bool withCancel) {
    if (gQuestion) return gQuestion(text, withCancel);
    using namespace CXControls;
    TCXMsgDlgButtons buttons{abYes, abNo};
    if (withCancel) buttons.Include(abCancel);
    const int r = CXMessageDlg("DiagnosticRnDScriptsUI", text, "", Rtl::Now(), 0, "CONFIRMATION", buttons, abYes, 0,
                               "", nullptr, nullptr, nullptr);
    return r == mrYes ? TFraDiagnosticRnDScripts::anYes
                      : r == mrNo ? TFraDiagnosticRnDScripts::anNo : TFraDiagnosticRnDScripts::anCancel;
}

// The constructor of the one static instance does the registration during static initialisation,
// so the page class and the string editors are registered without any call from other code.
struct TPageRegistration {
    TPageRegistration() {
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TFraDiagnosticRnDScripts>());
        UiKit::RegisterStringPropertyEditors();
    }
} gRegistration;

// Creates a control for the given owner and places it in the parent before bounds and caption are
// set. Without a caption the control keeps the one it was created with.
template <class T>
T* Make(Rtl::TComponent* owner, UiKit::TWinControl* parent, int l, int t, int w, int h, const std::string& caption = {}) {
    T* c = Rtl::New<T>(owner);
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    if (!caption.empty()) c->SetCaption(caption);
    return c;
}

// The common list as the inspector shows it for controls: bounds, switches and the tab order.
const std::vector<const Rtl::TPropInfo*>& ControlProperties() {
    using UiKit::TControl;
    // The accessor lambdas capture nothing and therefore convert to plain function pointers, which
    // the closures copy; nothing refers to ord's arguments after it returns. The casts to TControl
    // are unchecked, so this list may be given to the inspector for a TControl alone;
    // InspectSelected sees to that.
    auto ord = [](const char* name, int (*get)(TControl&), void (*set)(TControl&, int)) {
        return Rtl::TPropInfo{name, Rtl::BuiltinTypeInfo(Rtl::btInteger),
                              [get](Rtl::TObject* o, Rtl::TPropValue& v) { v.Ord = get(*static_cast<TControl*>(o)); },
                              [set](Rtl::TObject* o, const Rtl::TPropValue& v) {
                                  set(*static_cast<TControl*>(o), static_cast<int>(v.Ord));
                              }};
    };
    // Booleans travel through the integer field Ord: false and true are written as 0 and 1, and
    // any value other than 0 reads back as true.
    auto flag = [](const char* name, bool (*get)(TControl&), void (*set)(TControl&, bool)) {
        return Rtl::TPropInfo{name, Rtl::BooleanTypeInfo(),
                              [get](Rtl::TObject* o, Rtl::TPropValue& v) { v.Ord = get(*static_cast<TControl*>(o)); },
                              [set](Rtl::TObject* o, const Rtl::TPropValue& v) { set(*static_cast<TControl*>(o), v.Ord != 0); }};
    };
    // Has to stay static and unchanged, because the vector returned below holds the addresses of
    // these elements.
    static const std::vector<Rtl::TPropInfo> props = {
        ord("Left", [](TControl& c) { return c.Left(); }, [](TControl& c, int v) { c.SetLeft(v); }),
        ord("Top", [](TControl& c) { return c.Top(); }, [](TControl& c, int v) { c.SetTop(v); }),
        ord("Width", [](TControl& c) { return c.Width(); }, [](TControl& c, int v) { c.SetWidth(v); }),
        ord("Height", [](TControl& c) { return c.Height(); }, [](TControl& c, int v) { c.SetHeight(v); }),
        flag("Enabled", [](TControl& c) { return c.Enabled(); }, [](TControl& c, bool v) { c.SetEnabled(v); }),
        flag("Visible", [](TControl& c) { return c.Visible(); }, [](TControl& c, bool v) { c.SetVisible(v); }),
        ord("TabOrder", [](TControl& c) { return c.TabOrder(); }, [](TControl& c, int v) { c.SetTabOrder(v); }),
        flag("TabStop", [](TControl& c) { return c.TabStop(); }, [](TControl& c, bool v) { c.SetTabStop(v); }),
        Rtl::TPropInfo{"Name", Rtl::BuiltinTypeInfo(Rtl::btString),
                       [](Rtl::TObject* o, Rtl::TPropValue& v) { v.Str = static_cast<TControl*>(o)->Name(); },
                       [](Rtl::TObject* o, const Rtl::TPropValue& v) { static_cast<TControl*>(o)->SetName(v.Str); }},
        Rtl::TPropInfo{"Caption", Rtl::BuiltinTypeInfo(Rtl::btString),
                       [](Rtl::TObject* o, Rtl::TPropValue& v) { v.Str = static_cast<TControl*>(o)->Caption(); },
                       [](Rtl::TObject* o, const Rtl::TPropValue& v) { static_cast<TControl*>(o)->SetCaption(v.Str); }},
    };
    // Built once, on the first call, from the finished props; taking the addresses while props was
    // still growing would leave pointers to moved elements.
    static const std::vector<const Rtl::TPropInfo*> pointers = [] {
        std::vector<const Rtl::TPropInfo*> p;
        for (const auto& prop : props) p.push_back(&prop);
        return p;
    }();
    return pointers;
}

// Drops a leading "On", in whatever case, from the event name: "Button1" with "OnClick" gives
// "Button1Click". An event name without it is appended whole.
std::string HandlerName(const std::string& component, const std::string& event) {
    return component + (Rtl::SameText(event.substr(0, 2), "On") ? event.substr(2) : event);
}

} // namespace

// Hands back the previous hook, so a caller can put it back afterwards; an empty function brings
// the dialog back.
TFraDiagnosticRnDScripts::TQuestion TFraDiagnosticRnDScripts::SetQuestionHook(TQuestion hook) {
    return std::exchange(gQuestion, std::move(hook));
}
TFraDiagnosticRnDScripts::TInspectorHook TFraDiagnosticRnDScripts::SetInspectorHook(TInspectorHook hook) {
    return std::exchange(gInspectorHook, std::move(hook));
}

// Builds the controls first, then connects their handlers, and creates the script objects last.
// The closing calls depend on that order: ReloadScriptsTreeView and UpdateButtonAndTabState use
// the controls as well as FScripts.
TFraDiagnosticRnDScripts::TFraDiagnosticRnDScripts(Rtl::TComponent* owner) : TFraCUIBase(owner) {
    SetName("FraDiagnosticRnDScripts");
    SetBounds(0, 0, 1000, 640);
    UiKit::TWinControl* back = pnlBack;
    trvScripts = Make<UiKit::TTreeView>(this, back, 8, 8, 262, 560);
    btnNewFolder = Make<UiKit::TButton>(this, back, 8, 576, 84, 25, "New Folder");
    btnUpOneLevel = Make<UiKit::TButton>(this, back, 96, 576, 84, 25, "Up One Level");
    btnDeleteFolder = Make<UiKit::TButton>(this, back, 184, 576, 86, 25, "Delete Folder");
    tabs = Make<UiKit::TPageControl>(this, back, 278, 8, 714, 560);
    tabSource = Make<UiKit::TTabSheet>(this, tabs, 0, 0, 0, 0, "Source");
    // Membership in the page control is set apart from the parent, since the design tab is later
    // taken out and put back through SetPageControl alone.
    tabSource->SetPageControl(tabs);
    tabDesign = Make<UiKit::TTabSheet>(this, tabs, 0, 0, 0, 0, "UI Design");
    tabDesign->SetPageControl(tabs);
    dcMemo = Make<UiKit::TCodeEditor>(this, tabSource, 0, 0, 708, 530);
    dcMemo->SetAlign(UiKit::alClient);
    dcCompPalette = Make<UiKit::TPanel>(this, tabDesign, 0, 0, 708, 60);
    pnlDesign = Make<UiKit::TPanel>(this, tabDesign, 0, 62, 460, 470);
    cbInspectorFilter = Make<CUIControls::TTntCUIComboBox>(this, tabDesign, 464, 62, 240, 22);
    cbInspectorFilter->GetItems()->Add("Properties");
    cbInspectorFilter->GetItems()->Add("Events");
    cbInspectorFilter->SetStyle(CUIControls::csDropDownList);
    // Set before OnChange is connected further down, so this first choice does not run
    // followFilter while the page is half built.
    cbInspectorFilter->SetItemIndex(0);
    dcInspector = Make<UiKit::TPropertyGrid>(this, tabDesign, 464, 88, 240, 444);
    dcInspector->SetNameColumnWidth(110);
    btnPerform = Make<UiKit::TButton>(this, back, 278, 576, 90, 25, "Perform");
    btnNew = Make<UiKit::TButton>(this, back, 374, 576, 70, 25, "New");
    btnDelete = Make<UiKit::TButton>(this, back, 448, 576, 70, 25, "Delete");
    btnSave = Make<UiKit::TButton>(this, back, 522, 576, 70, 25, "Save");
    btnPaste = Make<UiKit::TButton>(this, back, 596, 576, 140, 25, "Paste from Clipboard");
    btnEditMode = Make<UiKit::TSpeedButton>(this, back, 900, 576, 90, 25, "Edit Mode");
    // With a group of its own and AllowAllUp, the button stays down on one click and comes up on
    // the next. EditMode reads that state directly; there is no separate flag.
    btnEditMode->GroupIndex = 1;
    btnEditMode->AllowAllUp = true;
    btnEditMode->Flat = false;

    FDesigner = std::make_unique<UiKit::TFormDesigner>(pnlDesign);
    FDesigner->Palette = ScriptPalette();
    int x = 4;
    std::string page;
    // A label is made whenever the page name differs from that of the entry before, so entries of
    // one page must stand together in the palette or their label appears again. Each button is 52
    // wide and x advances by 54, which leaves a gap of 2.
    for (const auto& entry : FDesigner->Palette) {
        if (entry.Page != page) {
            page = entry.Page;
            auto* label = Make<UiKit::TLabel>(this, dcCompPalette, x, 2, 90, 16, page);
            (void)label;
        }
        // The button shows the class without its "T", "TntCUI" or "Tnt" prefix.
        std::string caption = entry.ClassName.substr(1);
        // The longer prefix has to come first. "TTntCUIComboBox" has already lost its "T", and
        // taking off "TntCUI" leaves "ComboBox"; trying "Tnt" first would leave "CUIComboBox".
        for (const char* prefix : {"TntCUI", "Tnt"})
            if (caption.rfind(prefix, 0) == 0) caption.erase(0, std::string_view(prefix).size());
        // A caption wider than the button ends in an ellipsis rather than being cut off; the tip names the class.
        const QFontMetrics metrics(QApplication::font("QToolButton"));
        // Of the button's 52 pixels, 8 are kept as margin, so the text may take 44.
        caption = metrics.elidedText(QString::fromStdString(caption), Qt::ElideRight, 52 - 8).toStdString();
        auto* b = Make<UiKit::TSpeedButton>(this, dcCompPalette, x, 22, 52, 30, caption);
        b->Widget()->setToolTip(QString::fromStdString(entry.ClassName));
        // A click creates nothing yet; it tells the designer which class to place next. The class
        // name is captured by value because entry is a reference that ends with the loop step.
        b->OnClick = [this, cls = entry.ClassName](Rtl::TObject*) { FDesigner->Placing = cls; };
        x += 54;
    }
    FDesigner->OnChange = [this] {
        Changed();
        // A control moved or sized with the mouse shows its new bounds in the inspector at once.
        dcInspector->RefreshValues();
    };
    FDesigner->OnSelect = [this](Rtl::TComponent* c) { InspectSelected(c); };

    dcInspector->OnChange = [this](Rtl::TObject*) {
        // A name edited in the inspector is the script's name for the window.
        Changed();
    };
    // A link is found by the object itself and the event name without regard to case. An empty
    // result tells the grid that no handler is set.
    dcInspector->OnGetEventText = [this](Rtl::TObject* o, const std::string& event) {
        for (const auto& e : FDesigned.Events)
            if (e.Object == o && Rtl::SameText(e.Property, event)) return e.Handler;
        return std::string();
    };
    // Removes the old link before adding the new one, so an object has at most one handler for an
    // event. An empty handler name just removes the link.
    dcInspector->OnSetEventText = [this](Rtl::TObject* o, const std::string& event, const std::string& handler) {
        auto& events = FDesigned.Events;
        events.erase(std::remove_if(events.begin(), events.end(),
                                    [&](const TScriptWindow::TEvent& e) {
                                        return e.Object == o && Rtl::SameText(e.Property, event);
                                    }),
                     events.end());
        if (!handler.empty()) events.push_back({o, event, handler, {}});
    };
    dcInspector->OnEventActivate = [this](Rtl::TObject* o, const std::string& event) { CreateEventHandler(o, event); };
    // The filter follows the drop-down however it was changed: from its list, or with the arrow keys while closed.
    auto followFilter = [this](Rtl::TObject*) {
        const bool events = cbInspectorFilter->GetItemIndex() == 1;
        // One choice can report through both OnCloseUp and OnChange, and SetInspectorFilter sets
        // the drop-down again itself. Comparing with the grid's present state turns the repeats
        // into nothing.
        if (events != dcInspector->ShowEvents()) SetInspectorFilter(events ? "Events" : "Properties");
    };
    cbInspectorFilter->OnCloseUp = followFilter;
    cbInspectorFilter->OnChange = followFilter;

    dcMemo->OnChange = [this](Rtl::TObject*) { Changed(); };
    dcMemo->OnHintRequest = [this](char typed) { HintRequest(typed); };
    btnNewFolder->OnClick = [this](Rtl::TObject*) { btnNewFolderClick(); };
    btnUpOneLevel->OnClick = [this](Rtl::TObject*) { btnUpOneLevelClick(); };
    btnDeleteFolder->OnClick = [this](Rtl::TObject*) { btnDeleteFolderClick(); };
    btnPerform->OnClick = [this](Rtl::TObject*) { btnPerformClick(); };
    btnNew->OnClick = [this](Rtl::TObject*) { btnNewClick(); };
    btnDelete->OnClick = [this](Rtl::TObject*) { btnDeleteClick(); };
    btnSave->OnClick = [this](Rtl::TObject*) { SaveScript(); };
    btnPaste->OnClick = [this](Rtl::TObject*) { btnPasteClick(); };
    btnEditMode->OnClick = [this](Rtl::TObject*) { SetEditMode(btnEditMode->Down()); };
    // The window is built when its tab is first shown; on later visits LoadDesigner returns at
    // once because FDesigned.Form exists.
    tabs->OnChange = [this](Rtl::TObject*) {
        if (tabs->ActivePage() == tabDesign) LoadDesigner();
    };
    // The tree's own clicks and double clicks; the rows are the top-level nodes in order.
    auto* tree = static_cast<QTreeWidget*>(trvScripts->Widget());
    QObject::connect(tree, &QTreeWidget::itemClicked, tree, [this, tree](QTreeWidgetItem* item, int) {
        const int row = tree->indexOfTopLevelItem(item);
        const auto nodes = trvScripts->Nodes();
        // A click on the row already shown must be left out: SelectNode does not ask about changes
        // for the same node and would load the script anew over the edited text.
        if (row >= 0 && row < static_cast<int>(nodes.size()) && nodes[static_cast<std::size_t>(row)] != FShownNode)
            SelectNode(nodes[static_cast<std::size_t>(row)]);
    });
    // F2 edits the selected node's name.
    auto* rename = new QShortcut(QKeySequence(Qt::Key_F2), tree, nullptr, nullptr, Qt::WidgetShortcut);
    QObject::connect(rename, &QShortcut::activated, tree, [this, tree] {
        TTreeNode* node = trvScripts->Selected();
        if (!node) return;
        bool ok = false;
        const QString name = QInputDialog::getText(tree, "Rename", "Name:", QLineEdit::Normal,
                                                   QString::fromStdString(node->Text()), &ok);
        // Cancelling the input leaves ok false and changes nothing. Unchanged names are turned
        // away by RenameNode.
        if (ok) RenameNode(node, name.toStdString());
    });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this, tree](QTreeWidgetItem* item, int) {
        const int row = tree->indexOfTopLevelItem(item);
        const auto nodes = trvScripts->Nodes();
        if (row >= 0 && row < static_cast<int>(nodes.size())) NodeDblClick(nodes[static_cast<std::size_t>(row)]);
    });

    FAccess = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();
    // The page owns FScripts, while FRoot has no owner and FSettings is a plain allocation, so the
    // destructor has to release those two itself.
    FScripts = Rtl::New<TScripts>(this);
    FRoot = Rtl::New<TCompositeRoot>();
    FSettings = new TScriptSettings;
    FSettings->Load();
    // The settings must be loaded before this, as they supply the folder the page starts in.
    FScripts->SetBaseDirectory(FSettings->BaseFolder(ProgramFolder()));
    // The starting folder becomes the upper limit: btnUpOneLevel is disabled while the base
    // directory equals the root.
    FScripts->SetRootDirectory(FScripts->BaseDirectory());
    ClearDesigner();
    ReloadScriptsTreeView("");
    tabs->SetActivePageIndex(0);
    UpdateButtonAndTabState();
}

// The order matters. FDestroying comes first so that connection events are no longer posted, the
// runner goes before the FRoot it was started with, and saving happens while the designed form
// still exists, because FormText reads it.
TFraDiagnosticRnDScripts::~TFraDiagnosticRnDScripts() {
    FDestroying = true;
    FRunner.reset();
    if (FParamInspector) FParamInspector->Free();
    // Unsaved changes are saved here without a question. A failure is reported by SaveScript, but
    // the page closes all the same.
    if (FScript && btnSave->Enabled()) SaveScript();
    // The designer lets go of the form before it is freed, so it is not left with a pointer to a
    // dead window.
    FDesigner->SetDesigned(nullptr);
    if (FDesigned.Form) FDesigned.Form->Free();
    FDesigned = {};
    FRoot->Free();
    FSettings->Save();
    if (FObserverAttached) {
        if (auto subject = Rtl::Supports<BasicDeviceAccess::IBasicIASubject>(FAccess)) subject->Detach(FObserver);
    }
    // The callback captures this page, and the observer could be held elsewhere after FObserver is
    // cleared, so the callback is emptied first.
    if (FObserver) FObserver->OnUpdateSet(nullptr);
    FObserver = nullptr;
    FAccess = nullptr;
    delete FSettings;
}

std::string TFraDiagnosticRnDScripts::ProgramFolder() const { return Rtl::ProgramFolder(); }

// Raises a framework alarm when a framework instance exists; otherwise the text goes to the debug
// output and the user sees nothing on the page.
void TFraDiagnosticRnDScripts::Alarm(const std::string& text) {
    using namespace ServiceDefinitions;
    if (auto* framework = TApplicationFrameworkServiceInterface::GetInstance())
        framework->RaiseAlarm(0, TAlarmAction{actShowAdditionalText}, "DiagnosticRnDScriptsUI", {}, text);
    else
        Core::OutputDebugString("DiagnosticRnDScriptsUI: " + text);
}

bool TFraDiagnosticRnDScripts::IsOnline() { return FAccess && FAccess->IsOnline(); }

// Connects the observer on the first activation that finds a device access with the subject
// interface. FObserverAttached keeps later activations from attaching it again; if the interface
// is not there, the next activation tries once more.
void TFraDiagnosticRnDScripts::DoActivate() {
    TFraCUIBase::DoActivate();
    UpdateButtonAndTabState();
    if (FObserverAttached || !FAccess) return;
    auto subject = Rtl::Supports<BasicDeviceAccess::IBasicIASubject>(FAccess);
    if (!subject) return;
    FObserver = BasicDeviceAccess::TAggObjOrNot::Create<BasicDeviceAccess::TBasicIAObserver>();
    const Core::TMessageHandle self = Handle();
    // The callback just posts the number to the page's handle, so the buttons are changed in
    // HandleMessage and not inside the notification. The handle is fetched beforehand and captured
    // by value.
    FObserver->OnUpdateSet([this, self](const Rtl::Intf<Rtl::IInterface>&, std::int32_t nr, const std::string&) {
        if (!FDestroying) Core::PostMessage(self, WM_CONNECTION_EVENT, static_cast<std::uintptr_t>(nr), 0);
    });
    // Both numbers reach the same callback; HandleMessage tells them apart, with -2 enabling
    // Perform and any other number disabling it.
    subject->Attach(-1, FObserver);
    subject->Attach(-2, FObserver);
    FObserverAttached = true;
}

void TFraDiagnosticRnDScripts::HandleMessage(const Core::TMessage& message) {
    if (message.Msg != WM_CONNECTION_EVENT) return;
    // Undoes the widening done when the number was posted. On a 64-bit system -2 travels as
    // 0xFFFFFFFFFFFFFFFE and comes back as -2 through the signed type.
    const auto event = static_cast<std::int32_t>(static_cast<std::intptr_t>(message.WParam));
    TTreeNode* node = trvScripts->Selected();
    btnPerform->SetEnabled(node && KindOf(node) != nkFolder && event == -2);
}

// The node's data pointer holds the kind itself as an integer, not an address, so it must not be
// dereferenced or freed. The node must not be null; callers check this first.
TFraDiagnosticRnDScripts::TNodeKind TFraDiagnosticRnDScripts::KindOf(const TTreeNode* node) {
    return static_cast<TNodeKind>(reinterpret_cast<std::intptr_t>(node->Data()));
}

// Compares the exact text, including case, and returns the first match or null. Folders are added
// to the tree before scripts, so a folder is found before a script of the same name.
TTreeNode* TFraDiagnosticRnDScripts::FindNode(const std::string& text) const {
    for (TTreeNode* n : trvScripts->Nodes())
        if (n->Text() == text) return n;
    return nullptr;
}

void TFraDiagnosticRnDScripts::ReloadScriptsTreeView(const std::string& selectName) {
    trvScripts->Clear();
    // Clear has ended the nodes, so the pointer to the shown one must go too. As a result
    // SelectNode below does not ask about unsaved changes; a caller that wants the question has to
    // call LeaveScript before reloading.
    FShownNode = nullptr;
    const std::string base = FScripts->BaseDirectory();
    std::error_code ec;
    if (FScripts->BaseDirectoryExists()) {
        for (const auto& folder : FScripts->GetDirectories())
            trvScripts->AddChild(nullptr, folder, reinterpret_cast<void*>(std::intptr_t{nkFolder}));
        // GetNames hands over a new list here, which the unique_ptr deletes.
        std::unique_ptr<Rtl::TStringList> names(FScripts->GetNames());
        for (int i = 0; i < names->Count(); ++i) {
            const std::string name = names->Strings(i);
            // A script counts as one with a window when a ".dfm" of its name lies beside it. The
            // paths are joined without a separator, so the base directory has to end in one.
            const bool window = fs::exists(base + name + ".dfm", ec);
            trvScripts->AddChild(nullptr, name,
                                 reinterpret_cast<void*>(std::intptr_t{window ? nkScriptWithWindow : nkScript}));
        }
    } else if (!fs::create_directories(base, ec) && !fs::is_directory(base, ec)) {
        // create_directories also returns false when the folder is already there, hence the second
        // test with is_directory: the alarm is for a folder that is really absent after the
        // attempt.
        Alarm("Cannot create " + base);
    }
    TTreeNode* select = FindNode(selectName);
    const auto nodes = trvScripts->Nodes();
    // A name that is not found falls back to the first row, so a tree with rows gets a selection.
    if (!select && !nodes.empty()) select = nodes.front();
    if (select) SelectNode(select);
    // SelectNode refreshes the buttons itself, but it is not called for an empty tree, which needs
    // its buttons disabled too.
    UpdateButtonAndTabState();
}

bool TFraDiagnosticRnDScripts::EditMode() const { return btnEditMode->Down(); }

void TFraDiagnosticRnDScripts::SetEditMode(bool value) {
    btnEditMode->SetDown(value);
    // LoadDesigner refuses to work outside edit mode, so a design tab that is already in front has
    // to be filled at this moment.
    if (value && tabs->ActivePage() == tabDesign) LoadDesigner();
    UpdateButtonAndTabState();
}

// Derives visibility and enabling from the selected node, the edit mode and FScript. With a folder
// or no node the script controls are hidden and the method ends early, so what follows may take a
// script node for granted.
void TFraDiagnosticRnDScripts::UpdateButtonAndTabState() {
    const bool edit = EditMode();
    btnNew->SetVisible(edit);
    btnUpOneLevel->SetEnabled(FScripts->BaseDirectory() != FScripts->RootDirectory());
    TTreeNode* node = trvScripts->Selected();
    if (!node || KindOf(node) == nkFolder) {
        btnDeleteFolder->SetEnabled(node != nullptr);
        tabs->SetVisible(false);
        btnPerform->SetEnabled(false);
        btnPaste->SetVisible(false);
        btnDelete->SetVisible(false);
        btnSave->SetVisible(false);
        return;
    }
    btnDeleteFolder->SetEnabled(false);
    tabs->SetVisible(edit);
    const bool window = FScript && FScript->HasForm();
    // The design tab belongs to the page control just as long as the shown script has a form, so
    // other scripts offer the source alone.
    if (window && tabDesign->PageControl() != tabs) tabDesign->SetPageControl(tabs);
    if (!window && tabDesign->PageControl() == tabs) {
        tabDesign->SetPageControl(nullptr);
        // The page taken out may have been the active one, so the source page is brought to the
        // front.
        tabs->SetActivePageIndex(0);
    }
    btnPaste->SetVisible(edit);
    btnDelete->SetVisible(edit);
    btnSave->SetVisible(edit);
    btnPerform->SetEnabled(IsOnline());
    btnPaste->SetEnabled(FScript && !QApplication::clipboard()->text().isEmpty());
    btnDelete->SetEnabled(true);
    btnSave->SetEnabled(false);
    dcMemo->SetEnabled(true);
}

// Sets the mark for unsaved changes. Signals that come while code fills or empties the controls
// under FLoadingDesigner, or while no script is loaded, are not edits by the user and are ignored.
void TFraDiagnosticRnDScripts::Changed() {
    if (FLoadingDesigner || !FScript) return;
    btnSave->SetEnabled(true);
}

// Returns true when the caller may drop the script. A failed save counts as a refusal, so the
// edited text stays on the page. After No the Save button remains enabled, and callers that go on
// have to disable it themselves.
bool TFraDiagnosticRnDScripts::LeaveScript() {
    if (!FScript || !btnSave->Enabled()) return true;
    switch (Ask("Save changes?", true)) {
    case anYes: return SaveScript();
    case anNo: return true;
    default: return false;
    }
}

// Shows a node, or nothing for null. Passing the node already shown skips the question and reloads
// it. The result tells whether the selection was allowed, not whether loading worked; a failed
// load still returns true.
bool TFraDiagnosticRnDScripts::SelectNode(TTreeNode* node) {
    if (FShownNode && node != FShownNode && !LeaveScript()) {
        // The tree may already have moved its selection on the click, so a refusal puts it back on
        // the script still being edited.
        trvScripts->SetSelected(FShownNode);
        return false;
    }
    trvScripts->SetSelected(node);
    FShownNode = node;
    ClearDesigner();
    FScript.reset();
    if (node && KindOf(node) != nkFolder) LoadSelected();
    // Has to come after loading: putting text into the editor can set the mark for unsaved
    // changes, and this call disables Save again for the fresh script.
    UpdateButtonAndTabState();
    return true;
}

// Reads the selected script into FScript and the editor. On failure the selection and FShownNode
// are cleared as well, so the refresh in SelectNode takes the branch for no node and hides the
// tabs.
void TFraDiagnosticRnDScripts::LoadSelected() {
    TTreeNode* node = trvScripts->Selected();
    try {
        FScript = FScripts->LoadScript(node->Text());
    } catch (const std::exception& e) {
        FScript.reset();
        trvScripts->SetSelected(nullptr);
        FShownNode = nullptr;
        Alarm(e.what());
        return;
    }
    std::string code = FScript->Code().Text();
    // The editor gets bare line feeds and no closing one, which would show as an extra empty line:
    // "a\r\nb\r\n" becomes "a\nb". A single trailing line feed is removed, so blank lines at the
    // end beyond that are kept.
    std::string lf;
    for (char c : code)
        if (c != '\r') lf += c;
    if (!lf.empty() && lf.back() == '\n') lf.pop_back();
    dcMemo->SetText(lf);
    dcMemo->SetEnabled(true);
    // ClearDesigner took the design tab out before loading; a script with a form gets it back
    // here.
    if (FScript->HasForm() && tabDesign->PageControl() != tabs) tabDesign->SetPageControl(tabs);
    if (tabs->ActivePage() == tabDesign) LoadDesigner();
}

// Empties editor, inspector and designer. Inspector and designer must release the form before it
// is freed, and FLoadingDesigner keeps the emptying from being taken for an edit of the script
// still in FScript.
void TFraDiagnosticRnDScripts::ClearDesigner() {
    FLoadingDesigner = true;
    dcMemo->SetText("");
    dcInspector->SetObject(nullptr);
    FDesigner->SetDesigned(nullptr);
    if (FDesigned.Form) FDesigned.Form->Free();
    FDesigned = {};
    dcMemo->SetEnabled(false);
    if (tabDesign->PageControl() == tabs) {
        tabDesign->SetPageControl(nullptr);
        tabs->SetActivePageIndex(0);
    }
    FLoadingDesigner = false;
}

// Builds the window from the form text. It may be called at any time: outside edit mode, without a
// form, or with a window already built it returns at once, so a second call does not overwrite
// design changes.
void TFraDiagnosticRnDScripts::LoadDesigner() {
    if (!EditMode() || !FScript || !FScript->HasForm() || FDesigned.Form) return;
    FLoadingDesigner = true;
    try {
        FDesigned = TScriptWindow::Design(FScript->Name + ".dfm", FScript->Form().Text());
    } catch (const std::exception& e) {
        // The flag has to be reset on this path too, or Changed would ignore every later edit.
        FLoadingDesigner = false;
        Alarm(e.what());
        return;
    }
    // The window takes the script's name, its class the name + "Frm".
    FDesigned.Name = FScript->Name;
    FDesigned.ClassName = "T" + FScript->Name + "Frm";
    FDesigner->SetDesigned(FDesigned.Form);
    FDesigner->Select(FDesigned.Form);
    FLoadingDesigner = false;
}

// Index 1 means the design tab, which is the last page when present; other values show the source.
// A request for the design tab is ignored when the script has no form.
void TFraDiagnosticRnDScripts::ShowTab(int index) {
    if (index == 1 && tabDesign->PageControl() != tabs) return;
    tabs->SetActivePageIndex(index == 1 ? tabs->PageCount() - 1 : 0);
    if (index == 1) LoadDesigner();
}

void TFraDiagnosticRnDScripts::InspectSelected(Rtl::TComponent* selected) {
    // The extra list casts its object to TControl without a check, so a component of another kind
    // gets an empty list. All filters are set before SetObject shows the component.
    dcInspector->SetExtraProperties(dynamic_cast<UiKit::TControl*>(selected) ? ControlProperties()
                                                                               : std::vector<const Rtl::TPropInfo*>{});
    dcInspector->SetShownNames(selected ? OfferedProperties(selected, FDesigned.Form) : std::vector<std::string>{});
    if (selected && dcInspector->FindRow("Name") < 0 && OfferedProperties(selected, FDesigned.Form).empty())
        dcInspector->SetShownNames({"-"});
    dcInspector->SetObject(selected);
}

// Keeps the drop-down and the grid in step. Any word other than "Events" selects the properties.
void TFraDiagnosticRnDScripts::SetInspectorFilter(const std::string& filter) {
    cbInspectorFilter->SetItemIndex(filter == "Events" ? 1 : 0);
    dcInspector->SetShowEvents(filter == "Events");
}

// Links the event to a handler, reusing a name already linked, then finds or inserts the procedure
// in the source and puts the caret into it. An object that is not a component is ignored.
void TFraDiagnosticRnDScripts::CreateEventHandler(Rtl::TObject* object, const std::string& event) {
    auto* component = dynamic_cast<Rtl::TComponent*>(object);
    if (!component || !FScript) return;
    std::string handler;
    for (const auto& e : FDesigned.Events)
        if (e.Object == object && Rtl::SameText(e.Property, event)) handler = e.Handler;
    if (handler.empty()) {
        // Handlers of the window itself start with "Form" instead of its name, so they need not
        // change when the script is renamed: "OnShow" gives "FormShow".
        handler = HandlerName(object == FDesigned.Form ? std::string("Form") : std::string(component->Name()), event);
        FDesigned.Events.push_back({object, event, handler, {}});
    }
    // The handler's place in the source, made before the main block when it is missing.
    int line = 0;
    // Looks through all lines, without regard to case or indentation; with several matches the
    // last one counts.
    for (int i = 1; i <= dcMemo->LineCount(); ++i) {
        const std::string text = Rtl::LowerCase(Rtl::Trim(dcMemo->LineText(i)));
        if (text.rfind("procedure " + Rtl::LowerCase(handler), 0) == 0) line = i;
    }
    if (line == 0) {
        std::vector<std::string> lines;
        for (int i = 1; i <= dcMemo->LineCount(); ++i) lines.push_back(dcMemo->LineText(i));
        // Starting value for a source in which the search below finds no place: the handler then
        // goes to the end.
        std::size_t at = lines.size();
        // Searches upwards for a line that holds nothing but "begin", so the new procedure lands
        // directly above it. A procedure or function heading met first ends the search.
        for (std::size_t i = lines.size(); i-- > 0;) {
            const std::string t = Rtl::LowerCase(Rtl::Trim(lines[i]));
            if (t == "begin") {
                at = i;
                break;
            }
            if (t.rfind("procedure", 0) == 0 || t.rfind("function", 0) == 0) break;
        }
        const std::vector<std::string> body = {"procedure " + handler + "(Sender);", "begin", "  ", "end;", ""};
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), body.begin(), body.end());
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
        dcMemo->SetText(text);
        line = static_cast<int>(at) + 1;
    }
    btnSave->SetEnabled(true);
    tabs->SetActivePageIndex(0);
    dcMemo->SetCaret(line + 2, 3);
    dcMemo->SetFocus();
}

// Without a built window the stored form text is returned unchanged, so saving a script whose
// design tab was not opened leaves its window as it was.
std::string TFraDiagnosticRnDScripts::FormText() {
    if (!FDesigned.Form) return FScript ? FScript->Form().Text() : std::string();
    // Saved at the panel's origin.
    FDesigned.Form->SetBounds(0, 0, FDesigned.Form->Width(), FDesigned.Form->Height());
    return WriteWindowText(FDesigned);
}

// Copies editor and window into FScript, then writes it through FScripts. Save is disabled after
// success alone, so after a failure the changes still count as unsaved. False means no script or a
// failure already reported.
bool TFraDiagnosticRnDScripts::SaveScript() {
    if (!FScript) return false;
    try {
        FScript->Code().SetText(dcMemo->Text());
        if (FScript->HasForm()) FScript->Form().SetText(FormText());
        FScripts->SaveScript(*FScript);
        btnSave->SetEnabled(false);
        return true;
    } catch (const std::exception& e) {
        Alarm(e.what());
        return false;
    }
}

// Opens a folder; double clicks on scripts do nothing. LeaveScript has to come before the
// directory changes, because saving goes through FScripts.
void TFraDiagnosticRnDScripts::NodeDblClick(TTreeNode* node) {
    if (!node || KindOf(node) != nkFolder || !LeaveScript()) return;
    // After the answer No the button is still enabled; the changes are given up here, before the
    // other folder is shown.
    btnSave->SetEnabled(false);
    FScripts->SetBaseDirectory(FScripts->BaseDirectory() + node->Text());
    // The setting takes the path as FScripts holds it after the change, not the joined text passed
    // in. It is written out when the page is destroyed.
    FSettings->BaseDirectory = FScripts->BaseDirectory();
    ReloadScriptsTreeView("");
}

void TFraDiagnosticRnDScripts::btnUpOneLevelClick() {
    if (!LeaveScript()) return;
    btnSave->SetEnabled(false);
    FScripts->SetBaseDirectory(FScripts->BaseDirectory() + "..");
    FSettings->BaseDirectory = FScripts->BaseDirectory();
    ReloadScriptsTreeView("");
}

void TFraDiagnosticRnDScripts::btnNewFolderClick() {
    const std::string base = FScripts->BaseDirectory();
    std::error_code ec;
    std::string name = "New Folder";
    // Counts up until a name is free: "New Folder", then "New Folder (2)", then "New Folder (3)".
    for (int n = 2; fs::exists(base + name, ec); ++n) name = "New Folder (" + std::to_string(n) + ")";
    if (!fs::create_directory(base + name, ec)) {
        Alarm("Cannot create " + base + name);
        return;
    }
    ReloadScriptsTreeView(name);
    // The reload replaced all nodes, so the new folder is looked up again by name before its label
    // is opened for editing.
    trvScripts->BeginEditLabel(FindNode(name));
}

void TFraDiagnosticRnDScripts::btnDeleteFolderClick() {
    TTreeNode* node = trvScripts->Selected();
    if (!node || KindOf(node) != nkFolder) return;
    const std::string path = FScripts->BaseDirectory() + node->Text();
    std::error_code ec;
    // On an error is_empty returns false and sets ec, so the first test catches that too. The
    // removal is tried only for a folder found empty, and fs::remove does not delete a folder with
    // content.
    if (!fs::is_empty(path, ec) || ec || !fs::remove(path, ec)) {
        Alarm("Cannot remove folder '" + path + "'. Folder  must be empty!");
        return;
    }
    ReloadScriptsTreeView("");
}

// A folder is renamed directly on disk. A script is saved under the new name and its old files are
// deleted afterwards, so a failed save leaves the old script in place. Returns false when nothing
// was renamed.
bool TFraDiagnosticRnDScripts::RenameNode(TTreeNode* node, const std::string& newName) {
    if (!node || newName == node->Text()) return false;
    const std::string base = FScripts->BaseDirectory();
    const std::string old = node->Text();
    if (KindOf(node) == nkFolder) {
        std::error_code ec;
        // A separator or ".." would move the folder elsewhere rather than rename it. The test for
        // an existing target is needed because a rename can replace an empty folder on some
        // systems.
        if (newName.find_first_of("/\\") != std::string::npos || newName == ".." || newName.empty() ||
            fs::exists(base + newName, ec)) {
            Alarm("Cannot rename '" + base + old + "' to '" + base + newName + "'");
            return false;
        }
        fs::rename(base + old, base + newName, ec);
        if (ec) {
            Alarm("Cannot rename '" + base + old + "' to '" + base + newName + "'");
            return false;
        }
        node->SetText(newName);
        return true;
    }
    // Renaming a script works through FScript and the editor, so it has to be the one loaded at
    // present.
    if (node != FShownNode || !FScript) return false;
    FScript->Name = newName;
    if (FScript->HasForm()) {
        const bool saveState = btnSave->Enabled();
        // FormText returns the old stored text when no window is built, and that would be saved
        // with the old name in it. So the window is built here just to carry the new name and
        // class.
        if (!FDesigned.Form) {
            // The window's name and class follow the script's even while it is not designed.
            FLoadingDesigner = true;
            try {
                FDesigned = TScriptWindow::Design(old + ".dfm", FScript->Form().Text());
            } catch (const std::exception& e) {
                FLoadingDesigner = false;
                FScript->Name = old;
                Alarm(e.what());
                return false;
            }
            FLoadingDesigner = false;
        }
        FDesigned.Name = newName;
        FDesigned.ClassName = "T" + newName + "Frm";
        btnSave->SetEnabled(saveState);
    }
    // A failed save puts the old name back in the script and, where there is a form, in the window
    // and its class, so a later save goes to the old files.
    if (!SaveScript()) {
        FScript->Name = old;
        if (FScript->HasForm()) {
            FDesigned.Name = old;
            FDesigned.ClassName = "T" + old + "Frm";
        }
        return false;
    }
    // The old files go only after the new ones are written; the other order could lose the script.
    FScripts->DeleteScript(old);
    node->SetText(newName);
    return true;
}

void TFraDiagnosticRnDScripts::btnNewClick() {
    std::vector<std::string> names;
    std::unique_ptr<Rtl::TStringList> list(FScripts->GetNames());
    for (int i = 0; i < list->Count(); ++i) names.push_back(list->Strings(i));
    TFrmNewScript* dialog = Rtl::New<TFrmNewScript>(nullptr, names);
    const bool ok = dialog->ShowModal() == CXControls::mrOk;
    // The answers are copied out because the dialog is freed before they are used.
    const std::string name = dialog->ScriptName(), templ = dialog->TemplateName();
    const bool isDefault = dialog->IsDefaultTemplate();
    dialog->Free();
    // The question about unsaved changes comes after the dialog, so cancelling the dialog does not
    // bother the user with it.
    if (!ok || !LeaveScript()) return;
    std::unique_ptr<TScript> made;
    try {
        made = CreateScript(*FScripts, name, templ, isDefault, ProgramFolder());
    } catch (const std::exception& e) {
        using namespace ServiceDefinitions;
        if (auto* framework = TApplicationFrameworkServiceInterface::GetInstance())
            framework->RaiseAlarm(0, TAlarmAction{actShowMsgBox, actShowAdditionalText}, "DiagnosticRnDScriptsUI", {},
                                  e.what());
        return;
    }
    if (!made) return;
    btnSave->SetEnabled(false);
    // The object returned by CreateScript is merely tested for null; the script shown on the page
    // is loaded afresh through the tree.
    ReloadScriptsTreeView(name);
    // Saved once more: a new window takes the script's name.
    if (FScript && FScript->HasForm()) {
        RenameNode(FShownNode, name);
        // Building the window gives it the script's name and class, which the save below then
        // writes. It works because the New button is visible in edit mode alone.
        LoadDesigner();
    }
    SaveScript();
}

void TFraDiagnosticRnDScripts::btnDeleteClick() {
    if (!FScript || Ask("Delete permanently?", false) != anYes) return;
    // The name is copied first, since FScript is released before the files are deleted.
    const std::string name = FScript->Name;
    btnSave->SetEnabled(false);
    ClearDesigner();
    FScript.reset();
    FScripts->DeleteScript(name);
    ReloadScriptsTreeView("");
}

void TFraDiagnosticRnDScripts::btnPasteClick() {
    const QString text = QApplication::clipboard()->text();
    if (!FScript || text.isEmpty()) return;
    // Pasted text is no typing: no hints.
    auto hints = std::exchange(dcMemo->OnHintRequest, nullptr);
    dcMemo->TypeText(text.toStdString());
    dcMemo->OnHintRequest = std::move(hints);
}

// Saves the script, prepares the device access, performs the script and, on an error, takes the
// user to the place in the source. Unless the user confirms, a script still running is left alone
// and nothing is saved.
void TFraDiagnosticRnDScripts::btnPerformClick() {
    auto* running = dynamic_cast<TScriptInstance*>(FRunner.get());
    if (running && running->Running() &&
        Ask("A script is being executed. Stop running script now?", false) != anYes)
        return;
    btnPerform->SetEnabled(false);
    if (FDesigned.Form) {
        // A press and release on the window commits what the inspector still edits.
        QWidget* w = FDesigned.Form->Widget();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers at once, so the inspector's pending value is in the window before
        // SaveScript reads it.
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
    try {
        // What runs is the saved script, so a failed save ends the attempt. The exception leads to
        // the common alarm below, after the one SaveScript raised itself.
        if (!SaveScript()) throw std::runtime_error("Cannot save script. File might be readonly or access is denied.");
        if (FAccess) {
            FAccess->SetOnExeRunChannelData(nullptr);
            if (!FAccess->InRndMode()) FAccess->EnterRnDMode();
        }
        // Releases the previous instance before the new one starts; the assignment alone would
        // release it after Perform had returned.
        FRunner.reset();
        FRunner = FScript->Perform(FRoot);
        auto* runner = dynamic_cast<TScriptInstance*>(FRunner.get());
        if (runner && runner->GetHasError()) {
            const TScriptErrorRecord error = runner->Error();
            Alarm("Error in script " + error.UnitName + ", Line: " + std::to_string(error.Line) + " " + error.Text);
            if (tabs->Visible() && tabSource->PageControl() == tabs && error.Line != 0) {
                std::string unit = error.UnitName;
                // An error in a window names its ".dfm", while the tree lists the bare script
                // name: "Test.dfm" becomes "Test". The length test keeps a name that is nothing
                // but the extension from becoming empty.
                if (unit.size() > 4 && Rtl::SameText(unit.substr(unit.size() - 4), ".dfm")) unit.resize(unit.size() - 4);
                if (TTreeNode* node = FindNode(unit); node && node != FShownNode) SelectNode(node);
                tabs->SetActivePageIndex(0);
                dcMemo->SetCaret(error.Line, error.Column);
                dcMemo->SetFocus();
            }
        }
    } catch (const std::exception& e) {
        Alarm(e.what());
    }
    btnPerform->SetEnabled(true);
}

// Reacts to a character just typed. After a "." it lists the names below the node in front of it;
// after another character it takes the text before it as a command and lets the user fill in the
// arguments in the inspector.
void TFraDiagnosticRnDScripts::HintRequest(char typed) {
    const int line = dcMemo->CaretLine(), column = dcMemo->CaretColumn();
    const std::string text = dcMemo->LineText(line);
    // Columns count from 1 and the caret stands behind the typed character, so that character has
    // index column - 2. With "Foo." the caret is at column 5, index 3 is the ".", and before
    // becomes "Foo". If the character is not found there, nothing is offered.
    if (column < 2 || text.size() < static_cast<std::size_t>(column - 1) ||
        text[static_cast<std::size_t>(column - 2)] != typed)
        return;
    const std::string before = text.substr(0, static_cast<std::size_t>(column - 2));
    Rtl::TOwned<Rtl::TStringList> names = TCodeParser::ParseMethod(before);
    if (names->Count() == 0) return;
    // The suffix must go before the lookup, which would otherwise search for a name including
    // "Async"; the inspector is told about it separately.
    const bool async = TCodeParser::RemoveSuffix(*names, "Async");
    Rtl::TObject* found = TCompositeParser::Lookup(names.get(), 0, FRoot);
    if (!found) return;
    if (typed == '.') {
        auto* node = dynamic_cast<ICompositeMethods*>(found);
        if (!node) return;
        std::unique_ptr<Rtl::TStringList> list(node->GetNames());
        std::vector<std::string> hints;
        for (int i = 0; i < list->Count(); ++i) hints.push_back(list->Strings(i));
        if (found == FRoot) list.release(); // the root keeps its own list
        dcMemo->ShowHints(hints);
        return;
    }
    auto* command = dynamic_cast<TCommand*>(found);
    if (!command) return;
    try {
        command->Load();
        const std::string fromParen = text.substr(static_cast<std::size_t>(column - 2));
        Rtl::TOwned<Rtl::TStringList> args(Rtl::New<Rtl::TStringList>());
        const std::int32_t consumed = TCodeParser::ParseArguments(fromParen, *args);
        // Created on first use without an owner and kept for later calls; the destructor of the
        // page frees it.
        if (!FParamInspector) FParamInspector = Rtl::New<TFrmParamInspector>(nullptr);
        FParamInspector->SetCommandObject(command);
        FParamInspector->IsAsync = async;
        FParamInspector->CommandArgs()->Assign(args.get());
        const bool ok = gInspectorHook ? gInspectorHook(*FParamInspector)
                                       : FParamInspector->ShowModal() == CXControls::mrOk;
        if (!ok) return;
        // A count of 1 or less means that nothing beyond the opening character was read as
        // arguments. Then that one character is replaced and a ";" is added. If 3 characters of
        // "(1);" were consumed, the rest is ";" and no second one is added.
        const bool noArgs = consumed <= 1;
        const std::string rest = fromParen.substr(noArgs ? 1 : static_cast<std::size_t>(consumed));
        // The opening character is in neither before nor rest, so the parentheses have to come
        // from FormatArguments.
        dcMemo->SetLineText(line, before + TCodeParser::FormatArguments(*FParamInspector->CommandArgs()) +
                                      (noArgs ? ";" : "") + rest);
        Changed();
    } catch (const std::exception& e) {
        Alarm(e.what());
    }
}

} // namespace CommandWorkbench
