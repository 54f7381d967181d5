/*
 * Turns the user-interface tree read by the data mapper into tab sheets and frames, moves
 * activation from frame to frame as tabs change, and disables what lies under a pop-up form.
 * LoadFile drives the build: CreateTabs walks the tree, InitTab applies each attribute and asks
 * the factory for frames, and InitMainTabs then fills FTabList, which path lookups depend on.
 * FBuilding keeps tab events during the build from activating or starting frames, while FFindTab
 * tells the listeners whether a change belongs to a path walk. The form half is separate: ShowForm
 * stacks a form and disables the others, HideForm removes it and enables the item that becomes
 * current.
 */
#include "service/framework/objects/FrameManager.h"

#include "foundation/base/objects/QblForms.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "platform/settings/SettingsStore.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <array>

namespace AppFrameObjects {

using namespace AppFrameBaseViews;
using AppFrameBase::IsBlank;
using AppFrameBase::TreeEntryName;
using UiKit::TPageControl;
using UiKit::TTabSheet;

namespace {

// The room a control's children need: a placed child where it was put, and the children laid out by alignment
// side by side as the alignment puts them (bars at the top and bottom over the columns at the sides and the
// rest), each as large as its own children need.
QSize NeededSize(UiKit::TWinControl* control) {
    // Four measures are gathered in one pass: the extent of placed children, the stacked bars, the
    // adjoining columns, and the largest client child. Bars count with their own height but their
    // children's width, columns with their own width but their children's height, because
    // alignment stretches the other side anyway.
    QSize placed(0, 0), client(0, 0);
    int bars = 0, barsWidth = 0, columns = 0, columnsHeight = 0;
    for (int i = 0; i < control->ControlCount(); ++i) {
        UiKit::TControl* child = control->Controls(i);
        if (!child) continue;
        auto* container = dynamic_cast<UiKit::TWinControl*>(child);
        const QSize inner = container ? NeededSize(container) : QSize(0, 0);
        switch (child->Align()) {
        case UiKit::alNone:
            // The child's offset counts too: at Left 10 with width 50 and children needing 80, it
            // reaches to 10 + 80 = 90.
            placed = placed.expandedTo(QSize(child->Left() + std::max(child->Width(), inner.width()),
                                             child->Top() + std::max(child->Height(), inner.height())));
            break;
        case UiKit::alTop:
        case UiKit::alBottom:
            bars += child->Height();
            barsWidth = std::max(barsWidth, inner.width());
            break;
        case UiKit::alLeft:
        case UiKit::alRight:
            columns += child->Width();
            columnsHeight = std::max(columnsHeight, inner.height());
            break;
        default:
            client = client.expandedTo(inner);
            break;
        }
    }
    // Example: a top bar 30 high whose children need 200 across, a left column 100 wide and a
    // client needing 300 x 400 give max(200, 100 + 300) = 400 wide and 30 + 400 = 430 high.
    const QSize aligned(std::max(barsWidth, columns + client.width()), bars + std::max(columnsHeight, client.height()));
    return placed.expandedTo(aligned);
}

// A page whose placed controls need more room than its tab gives scrolls instead of being cut. The page stays the
// tab's control (the pages look for their tab); only its widget goes into the scroll area.
void ScrollWhenSmaller(TTabSheet* tab, TFraCUIBase* frame, const QSize& designed) {
    QWidget* host = tab->Widget();
    QWidget* page = frame->Widget();
    // A host that already has a layout is left alone. The layout installed below is what a second
    // call for the same tab would meet here, so a tab gets at most one scroll area.
    if (!host || !page || host->layout()) return;
    auto* area = new QScrollArea(host);
    area->setObjectName(QStringLiteral("FrameScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    // The area stretches the page to the visible room, so a large tab is still filled. Scroll bars
    // appear only once the room falls below the minimum size set on the page below; without that
    // minimum the page would simply be squeezed.
    area->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    // Alignment by the kit is switched off because the scroll area now sets the page's geometry;
    // two owners of the size would work against each other.
    frame->SetAlign(UiKit::alNone);
    page->setMinimumSize(designed);
    // Qt reparents the page into the area, which owns the widget from here on.
    area->setWidget(page);
}

} // namespace

namespace {

// Objects at namespace scope, so both classes are registered during static initialisation, without
// a call from elsewhere.
const Rtl::TClassRegistrar FrameManagerClass(TFrameManager::StaticClass());
const Rtl::TClassRegistrar FormMgrClass(TFormMgr::StaticClass());

constexpr int TabHeight = 27;
constexpr const char* TabFont = "@Arial Unicode MS";

// Reads one text value from the machine-wide store, opened read-only. A missing key, a missing
// value and an empty value all come back as an empty string, so callers can't tell them apart.
std::string MachineValue(const char* key, const char* name) {
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    if (!store.OpenKeyReadOnly(key) || !store.ValueExists(name)) return {};
    return store.ReadString(name);
}

// "A/B" gives A and B, "A/" gives A; a path without "/" gives nothing.
std::vector<std::string> SplitTabPath(std::string path) {
    // For "A/B" the loop takes off "A" and leaves "B", which is appended after the loop. Empty
    // pieces before a slash are kept: "A//B" gives A, an empty name and B.
    std::vector<std::string> names;
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/')) {
        names.push_back(path.substr(0, slash));
        path.erase(0, slash + 1);
    }
    // The rest counts only when at least one slash was found, which is why a plain "A" yields an
    // empty list and the FindTabs methods then open nothing.
    if (!names.empty() && !path.empty()) names.push_back(path);
    return names;
}

// Looks at direct children only and takes the first in control order; FindPageControl is the one
// that goes deeper.
template <class T>
T* FirstChildOf(UiKit::TWinControl* control) {
    for (int i = 0; i < control->ControlCount(); ++i)
        if (auto* c = dynamic_cast<T*>(control->Controls(i))) return c;
    return nullptr;
}

// The first page control anywhere inside the control, depth first.
TPageControl* FindPageControl(UiKit::TWinControl* control) {
    for (int i = 0; i < control->ControlCount(); ++i) {
        UiKit::TControl* child = control->Controls(i);
        if (auto* pc = dynamic_cast<TPageControl*>(child)) return pc;
        if (auto* w = dynamic_cast<UiKit::TWinControl*>(child))
            if (TPageControl* pc = FindPageControl(w)) return pc;
    }
    return nullptr;
}

} // namespace

// The comparison is exact, including case, unlike FindTab, which ignores case. A tab renamed in
// the XML must be renamed here too, or it is shown to everybody.
bool IsResearchTab(const std::string& name) {
    static const std::array<const char*, 5> names{"TabCommand", "TabScript", "TabChannelMessages", "TabTrace",
                                                  "TabSWVersions"};
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// The checks run from the cheapest to the one that needs a second store read. An empty second
// account is ruled out explicitly, and names are compared with case.
bool MaySeeResearchTabs() {
    const std::string user = MachineValue(ApplicationSettingsKey, LoggedInUserValue);
    if (user.empty()) return false;
    if (user == "AutoLogin") return true;
    const std::string privileged = MachineValue(ServiceAccountsKey, SecondAccountValue);
    return !privileged.empty() && user == privileged;
}

// ---- TFrameFactory

TFraCUIBase* TFrameFactory::CreateFrame(TStartUpMode mode, const std::string& className) {
    if (className.empty()) return nullptr;
    UiKit::TComponentClass cls = UiKit::FindComponentClass(className);
    // The inheritance check is what makes the static_cast below valid: the registry may hold
    // component classes that are no frames.
    if (!cls || !cls->Class->InheritsFrom(TFraCUIBase::StaticClass())) return nullptr;
    auto* frame = static_cast<TFraCUIBase*>(cls->Create(Rtl::Application()));
    if (mode == SumImmediately) {
        try {
            frame->StartUp();
            // Set only after StartUp has returned. If it throws, the frame is still handed back
            // unstarted, and OnTabChangeHandler tries StartUp again when a tab change shows it.
            frame->Started = true;
        } catch (const std::exception& e) {
            BaseRuntime::QblForms::FormHost().MessageDialog("Exception in FrameFactory: " + Rtl::ExceptionMessage(e),
                                                            BaseRuntime::QblForms::TMsgDlgType::Error,
                                                            BaseRuntime::QblForms::mbOK, -1, -1, nullptr);
        }
    }
    return frame;
}

// ---- TFrameManager

class TFrameManager::TPageControlLink : public AppFrameBase::TFramePageControl {
    TN_CLASS(TPageControlLink, AppFrameBase::TFramePageControl)
public:
    TPageControlLink(TPageControl* control) : AppFrameBase::TFramePageControl(control), Control(control) {}
    Rtl::TComponent* ActivePage() const override { return Control->ActivePage(); }
    TPageControl* Control;
};

TFrameManager::TFrameManager() = default;

// Exceptions are swallowed because one that leaves a destructor ends the program.
TFrameManager::~TFrameManager() {
    try {
        Deactivate();
    } catch (...) {
    }
}

void TFrameManager::SetParent(Rtl::TComponent* mainPanel) { Parent = mainPanel; }

void TFrameManager::SetParentCtrl(Rtl::TComponent* mainWindow) { ParentCtrl = mainWindow; }

// One link is made per page control and found again by its address, so listeners get the same
// object for the same control each time.
AppFrameBase::TFramePageControl* TFrameManager::LinkOf(TPageControl* pageControl) {
    if (!pageControl) return nullptr;
    auto it = FLinks.find(pageControl);
    if (it != FLinks.end()) return it->second;
    auto* link = Rtl::New<TPageControlLink>(pageControl);
    FLinks[pageControl] = link;
    return link;
}

CUIControls::TTntCUIPageControl* TFrameManager::NewPageControl(UiKit::TWinControl* parent) {
    auto* pc = Rtl::New<CUIControls::TTntCUIPageControl>(parent);
    pc->SetParent(parent);
    pc->SetAlign(UiKit::alClient);
    pc->SetTabHeight(TabHeight);
    pc->SetAlignTabs(true);
    pc->Font()->SetName(TabFont);
    return pc;
}

// Builds everything in a fixed order: read the XML, create the main page control, hook its events,
// build the tabs, register them, then activate the visible frame. SetParent must have been called
// with a windowed control first, otherwise the load ends with an exception.
void TFrameManager::LoadFile(const std::string& fileName) {
    try {
        FMapper.LoadFile(fileName);
        auto* parent = dynamic_cast<UiKit::TWinControl*>(Parent);
        if (!parent) throw Rtl::Exception("The frame manager has no main panel");
        FMainPageControl = NewPageControl(parent);
        FMainPageControl->OnChange = [this](Rtl::TObject* s) { OnTabChangeHandler(s); };
        FMainPageControl->OnChanging = [this](Rtl::TObject* s, bool& allow) { OnTabChangingHandler(s, allow); };
        std::unique_ptr<Rtl::TStringList> tree(FMapper.Find("DOM"));
        TTabSheet* activeTab = nullptr;
        TTabSheet* currentTab = nullptr;
        std::string text;
        TPageControl* pageControl = FMainPageControl;
        // While this is set, OnTabChangeHandler still reports changes but neither activates nor
        // starts a frame. It is cleared on the failure path as well, since a flag left standing
        // would keep every later tab change from activating its frame.
        FBuilding = true;
        try {
            CreateTabs(activeTab, currentTab, tree.get(), text, pageControl);
        } catch (...) {
            FBuilding = false;
            throw;
        }
        FBuilding = false;
        // Tabs are registered only now, when their names have been read from the attributes.
        InitMainTabs(FMainPageControl);
        TFraCUIBase* active = GetActiveFrame(FMainPageControl);
        ActiveFrame = active;
        if (active) active->SetActive(true);
    } catch (const AppFrameBase::EXMLFileFailed& e) {
        throw AppFrameBase::EXMLFileFailed(e.Message());
    }
}

// Walks one level of the tree and calls itself for the list attached to an entry. The current and
// the active tab are passed by reference, so attributes found one level down reach the tab made
// here. A "PageControl" entry whose "Childs" list holds two "TabSheet" entries gives one tab on
// the current control, holding a new control with two tabs.
void TFrameManager::CreateTabs(TTabSheet*& activeTab, TTabSheet*& currentTab, Rtl::TStrings* tree, std::string& text,
                               TPageControl*& pageControl) {
    TPageControl* nested = nullptr;
    // Each level begins with immediate start. A StartUpMode attribute changes it for the frames
    // that follow on the same level, not for the levels above or below.
    TStartUpMode mode = SumImmediately;
    const bool mayResearch = MaySeeResearchTabs();
    for (int i = 0; i < tree->Count(); ++i) {
        const std::string name = TreeEntryName(tree->Strings(i));
        if (name == "PageControl") {
            currentTab = Rtl::New<TTabSheet>(pageControl);
            currentTab->SetPageControl(pageControl);
            // The new page control sits inside a tab of the outer one; the tabs found below this
            // entry go to it, because it is what the recursive call receives.
            nested = NewPageControl(currentTab);
        } else if (name == "TabSheet") {
            currentTab = Rtl::New<TTabSheet>(pageControl);
            currentTab->SetPageControl(pageControl);
        } else if (name == "Attributes") {
            auto* lines = dynamic_cast<Rtl::TStrings*>(tree->Objects(i));
            for (int l = 0; lines && l < lines->Count(); ++l) {
                const std::string attr = lines->Names(l);
                const std::string value = lines->ValueFromIndex(l);
                if (!mayResearch && attr == "Name" && IsResearchTab(value) && currentTab) {
                    // Clearing the shared reference makes InitTab pass over the remaining
                    // attribute lines, so nothing touches the freed tab through it.
                    currentTab->SetPageControl(nullptr);
                    currentTab->Free();
                    currentTab = nullptr;
                    continue;
                }
                InitTab(mode, attr, value, currentTab, activeTab);
            }
            continue;
        } else if (name != "Childs") {
            // Elements that are no pages (the global buttons) leave no tab current, so that their attributes
            // never reach a page's tab.
            currentTab = nullptr;
        }
        auto* attached = dynamic_cast<Rtl::TStrings*>(tree->Objects(i));
        if (!attached) continue;
        if (nested) {
            // The empty check keeps a handler that is already set, as later entries of this level
            // come here again with the same nested control.
            if (!nested->OnChange) nested->OnChange = [this](Rtl::TObject* s) { OnTabChangeHandler(s); };
            if (!nested->OnChanging)
                nested->OnChanging = [this](Rtl::TObject* s, bool& allow) { OnTabChangingHandler(s, allow); };
            if (activeTab && activeTab->PageControl() == nested)
                for (int p = 0; p < nested->PageCount(); ++p)
                    if (nested->Pages(p) == activeTab) nested->SetActivePageIndex(p);
        }
        // The active tab is known from attributes read earlier in the walk, so the selection acts
        // on a tab marked before this entry and leaves other page controls alone.
        if (pageControl && activeTab && activeTab->PageControl() == pageControl)
            for (int p = 0; p < pageControl->PageCount(); ++p)
                if (pageControl->Pages(p) == activeTab) pageControl->SetActivePageIndex(p);
        TPageControl* walkWith = nested ? nested : pageControl;
        CreateTabs(activeTab, currentTab, attached, text, walkWith);
    }
}

// Applies one attribute to the tab. Blank values are skipped, so an empty Caption leaves the tab's
// caption as it was, and unknown names have no effect.
void TFrameManager::InitTab(TStartUpMode& mode, const std::string& name, const std::string& value, TTabSheet*& tab,
                            TTabSheet*& activeTab) {
    if (!tab || IsBlank(name) || IsBlank(value)) return;
    if (name == "Caption") {
        tab->SetCaption(value);
    } else if (name == "Active") {
        if (value == "1") activeTab = tab;
    } else if (name == "Name") {
        tab->SetName(value);
    } else if (name == "StartUpMode") {
        // Every value other than "SumImmediately" means a start on activation. The mode is used
        // when a Frame attribute is handled, so StartUpMode has to come before Frame to count for
        // it.
        mode = Rtl::SameText(value, "SumImmediately") ? SumImmediately : sumOnTabActivation;
    } else if (name == "Frame") {
        if (TFraCUIBase* frame = FFrameFactory.CreateFrame(mode, value)) {
            // Measured before the frame is put into the tab and aligned, since both can resize the
            // children and the designed sizes would be lost. With immediate start, StartUp has
            // already run here, so it can't count on the frame having a tab.
            const QSize designed = NeededSize(frame);
            frame->SetParent(tab);
            frame->SetAlign(UiKit::alClient);
            ScrollWhenSmaller(tab, frame, designed);
            frame->OnError = OnError;
        } else if (OnError) {
            OnError(this, "Could not load UI Frame : %s", "", "FrameManager", {value});
        }
    }
}

// Goes through the controls depth first and enters a tab before the tabs nested in it. That order
// matters to FindTab, where the first of two equal names wins.
void TFrameManager::InitMainTabs(UiKit::TWinControl* control) {
    // Built in code, the page controls never get the loaded step that ends their loading: without it their tabs
    // keep the kit's narrow default width and cut the captions.
    if (auto* pc = dynamic_cast<CUIControls::TTntCUIPageControl*>(control); pc && pc->LoadingTabs()) pc->InitTabs();
    for (int i = 0; i < control->ControlCount(); ++i) {
        UiKit::TControl* child = control->Controls(i);
        if (auto* tab = dynamic_cast<TTabSheet*>(child)) FTabList.emplace_back(tab->Name(), tab);
        if (auto* w = dynamic_cast<UiKit::TWinControl*>(child)) InitMainTabs(w);
    }
}

TTabSheet* TFrameManager::FindTab(const std::string& name) const {
    for (const auto& [n, tab] : FTabList)
        if (Rtl::SameText(n, name)) return tab;
    return nullptr;
}

// Follows the visible path only: a page control directly on the active tab comes first, then a
// frame, and within the frame its own page control if it has one. The result is the innermost
// visible frame, or null when the path ends in a tab without a frame.
TFraCUIBase* TFrameManager::GetActiveFrame(TPageControl* pageControl) {
    if (!pageControl) return nullptr;
    TTabSheet* tab = pageControl->ActivePage();
    if (!tab) return nullptr;
    for (int i = 0; i < tab->ControlCount(); ++i) {
        UiKit::TControl* child = tab->Controls(i);
        if (auto* pc = dynamic_cast<TPageControl*>(child)) return GetActiveFrame(pc);
    }
    if (auto* frame = FirstChildOf<TFraCUIBase>(tab)) {
        if (TPageControl* inner = FindPageControl(frame)) return GetActiveFrame(inner);
        return frame;
    }
    return nullptr;
}

// Unlike the overload for a page control, this looks through all pages of nested controls, visible
// or not, and the last frame found wins. A page control inside a frame is not searched.
TFraCUIBase* TFrameManager::GetActiveFrame(TTabSheet* tab) {
    TFraCUIBase* found = nullptr;
    if (!tab) return nullptr;
    for (int i = 0; i < tab->ControlCount(); ++i) {
        UiKit::TControl* child = tab->Controls(i);
        if (auto* frame = dynamic_cast<TFraCUIBase*>(child)) found = frame;
        if (auto* pc = dynamic_cast<TPageControl*>(child))
            for (int p = 0; p < pc->PageCount(); ++p)
                if (TFraCUIBase* inner = GetActiveFrame(pc->Pages(p))) found = inner;
    }
    return found;
}

void TFrameManager::OnTabChangingHandler(Rtl::TObject* sender, bool& allowChange) {
    auto* pc = dynamic_cast<CUIControls::TTntCUIPageControl*>(sender);
    if (!pc) return;
    // Runs while the old page is still the active one, so this is the frame being left. Without
    // such a frame the caller's allowChange stays untouched.
    TFraCUIBase* frame = GetActiveFrame(pc);
    if (!frame) return;
    ActiveFrame = frame;
    allowChange = frame->CanDeactivate();
    frame->SetActive(false);
    if (OnDeActivatedFrame) OnDeActivatedFrame(frame, LinkOf(pc), FFindTab);
}

// Listeners hear of the change twice: OnActivatedFrame before the frame is activated,
// OnActivatedFrameAfter once that is done, even if activation or start failed.
void TFrameManager::OnTabChangeHandler(Rtl::TObject* sender) {
    auto* pc = dynamic_cast<CUIControls::TTntCUIPageControl*>(sender);
    if (!pc) return;
    TFraCUIBase* frame = GetActiveFrame(pc);
    if (!frame) return;
    if (OnActivatedFrame) OnActivatedFrame(frame, LinkOf(pc), FFindTab);
    ActiveFrame = frame;
    if (!FBuilding) {
        try {
            frame->SetActive(true);
            // Serves the frames with a deferred start and those whose immediate start failed. The
            // flag follows StartUp, so a failure here is tried again at the next change to this
            // page.
            if (!frame->Started) {
                frame->StartUp();
                frame->Started = true;
            }
        } catch (...) {
            // A page that fails to show stays as it is; the tab change itself goes on.
        }
    }
    if (OnActivatedFrameAfter) OnActivatedFrameAfter(frame, LinkOf(pc), FFindTab);
}

// Selects the tab with OnChange taken off, so that the callers can decide themselves whether and
// when the change is handled. OnChanging stays connected.
void TFrameManager::SetActivePageSilently(TTabSheet* tab) {
    TPageControl* pc = tab->PageControl();
    if (!pc) return;
    UiKit::TNotifyEvent saved = std::move(pc->OnChange);
    pc->OnChange = nullptr;
    for (int p = 0; p < pc->PageCount(); ++p)
        if (pc->Pages(p) == tab) pc->SetActivePageIndex(p);
    pc->OnChange = std::move(saved);
}

void TFrameManager::FindTabs(const std::string& path) {
    const std::vector<std::string> names = SplitTabPath(path);
    FFindTab = true;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i + 1 == names.size()) FFindTab = false;
        // Names that match no tab are passed over and the walk goes on with the next one. Each
        // name is searched in the whole list, not only below the tab before it.
        if (TTabSheet* tab = FindTab(names[i])) {
            SetActivePageSilently(tab);
            if (TFraCUIBase* frame = GetActiveFrame(tab)) frame->DoActivate(nullptr);
        }
    }
}

// Opens the path as a user's clicks would: each step deactivates the old frame, switches, and
// activates the new one. The handlers are called directly around a silent switch, so
// OnTabChangeHandler runs once per step.
void TFrameManager::FindTabs(const std::string& path, Rtl::TObject* sender) {
    const std::vector<std::string> names = SplitTabPath(path);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // For "A/B" the change to A is reported with false and the change to B with true.
        FFindTab = i > 0;
        TTabSheet* tab = FindTab(names[i]);
        if (!tab || !tab->PageControl()) continue;
        TPageControl* pc = tab->PageControl();
        bool allow = true;
        OnTabChangingHandler(pc, allow);
        SetActivePageSilently(tab);
        OnTabChangeHandler(pc);
        if (TFraCUIBase* frame = GetActiveFrame(tab)) frame->DoActivate(sender);
    }
    FFindTab = false;
}

// The Active check makes a repeated call harmless, which matters because the destructor calls this
// too.
void TFrameManager::Deactivate() {
    if (auto* frame = dynamic_cast<TFraCUIBase*>(ActiveFrame); frame && frame->Active()) frame->SetActive(false);
}

// Goes through the whole control tree. A tab whose name has no translation keeps its caption, and
// without a localization service no caption changes.
void TFrameManager::RetranslateDynamicCreatedControl(UiKit::TWinControl* control) {
    ServiceDefinitions::TLocalizationServiceIF* service = ServiceDefinitions::TLocalizationServiceIF::GetInstance();
    for (int i = 0; i < control->ControlCount(); ++i) {
        UiKit::TControl* child = control->Controls(i);
        if (auto* tab = dynamic_cast<TTabSheet*>(child); tab && service) {
            const std::string translated = service->TranslateString(tab->Name());
            if (!translated.empty()) tab->SetCaption(translated);
        }
        if (auto* w = dynamic_cast<UiKit::TWinControl*>(child)) RetranslateDynamicCreatedControl(w);
    }
}

void TFrameManager::CleanTabs() {
    for (auto& [name, tab] : FTabList) {
        tab->SetPageControl(nullptr);
        tab->Free();
    }
    FTabList.clear();
}

// ---- Form manager

void TFormCollection::Add(const std::string& name, UiKit::TForm* form) {
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<std::size_t>(i)].first == name) {
            FPosition = i;
            return;
        }
    // Items live behind their own pointers, so a TFormItem stays at its address when the list
    // grows, until it is removed. The form itself is only referred to.
    auto item = std::make_unique<TFormItem>();
    item->Form = form;
    FItems.emplace_back(name, std::move(item));
    FPosition = Count() - 1;
}

TFormItem* TFormCollection::CurrentForm() {
    return FPosition >= 0 && FPosition < Count() ? Items(FPosition) : nullptr;
}

// A hit also makes the item current; a miss leaves the position as it was. The overload for a form
// does the same.
TFormItem* TFormCollection::Find(const std::string& name) {
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<std::size_t>(i)].first == name) {
            FPosition = i;
            return Items(i);
        }
    return nullptr;
}

TFormItem* TFormCollection::Find(const UiKit::TForm* form) {
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Form == form) {
            FPosition = i;
            return Items(i);
        }
    return nullptr;
}

// Stops at the last item. After Reset the position is -1, so the first call moves to item 0; with
// no items it stays at -1.
void TFormCollection::Next() {
    if (FPosition < Count() - 1) ++FPosition;
}

void TFormCollection::Prev() {
    if (FPosition > 0 && FPosition < Count()) --FPosition;
}

void TFormCollection::RemoveForm(const std::string& name) {
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<std::size_t>(i)].first == name) {
            FItems.erase(FItems.begin() + i);
            // With main, A and B and the position at 2, removing B gives 1, so A becomes current;
            // removing main gives 0, which is A as well. Removing the only item gives -1, and
            // CurrentForm then returns null.
            FPosition = i < FPosition ? i : i - 1;
            return;
        }
}

TFormMgr::TFormMgr() : FLocalization(ServiceDefinitions::TLocalizationServiceIF::GetInstance()) {}

TFormMgr::~TFormMgr() = default;

UiKit::TForm* TFormMgr::MainForm() { return UiKit::TScreen::Instance().MainForm(); }

// The class name stands in for a missing name, so unnamed forms of one class share a key. The name
// must not change while a form is shown, because HideForm removes it by the same key.
std::string TFormMgr::FormKey(UiKit::TForm* form) {
    return form->Name().empty() ? std::string(form->ClassName()) : form->Name();
}

void TFormMgr::ShowForm(Rtl::TComponent* component) {
    auto* form = dynamic_cast<UiKit::TForm*>(component);
    if (!form) return;
    // The main form goes in first, so it lies at the bottom and becomes current again when the
    // last pop-up is gone. Adding it again on later calls only moves the position, which the next
    // line sets to the new form.
    if (UiKit::TForm* main = MainForm()) FForms.Add(FormKey(main), main);
    FForms.Add(FormKey(form), form);
    DisableAllNonTopPopUpWindows(form);
    form->OnClose = [this, form](Rtl::TObject*) { CloseHandler(form); };
    form->Show();
}

void TFormMgr::CloseHandler(UiKit::TForm* form) { HideForm(form); }

void TFormMgr::HideForm(Rtl::TComponent* component) {
    auto* form = dynamic_cast<UiKit::TForm*>(component);
    if (!form) return;
    // Taken off before Close, which would otherwise lead back here through CloseHandler.
    form->OnClose = nullptr;
    form->Close();
    // The form is still used after Close, so it must not be destroyed by closing.
    FForms.RemoveForm(FormKey(form));
    TFormItem* current = FForms.CurrentForm();
    if (!current) return;
    UiKit::TForm* main = MainForm();
    if (current->Form != main) {
        SetControlState(current->Form, ctrlEnabled, current->Disabled, &current->DisabledBefore);
        current->Disabled = false;
    } else if (auto* panel = dynamic_cast<UiKit::TWinControl*>(MainPanel)) {
        SetControlState(panel, ctrlEnabled, current->Disabled, &current->DisabledBefore);
        current->Disabled = false;
    }
}

// Disables the other pop-ups that are showing, and the main panel whether or not the main form
// shows. Hidden pop-ups are skipped.
void TFormMgr::DisableAllNonTopPopUpWindows(UiKit::TForm* top) {
    UiKit::TForm* main = MainForm();
    for (int i = 0; i < FForms.Count(); ++i) {
        TFormItem* item = FForms.Items(i);
        if (item->Form != top && item->Form != main && item->Form->Showing())
            SetControlState(item->Form, ctrlDisabled, item->Disabled, &item->DisabledBefore);
        else if (item->Form == main)
            if (auto* panel = dynamic_cast<UiKit::TWinControl*>(MainPanel))
                SetControlState(panel, ctrlDisabled, item->Disabled, &item->DisabledBefore);
        item->Disabled = true;
    }
}

namespace {
// The control's own enabled flag, apart from what its parent's state gives it.
bool OwnEnabled(UiKit::TControl* control) {
    QWidget* w = control->Widget();
    return w && !w->testAttribute(Qt::WA_Disabled);
}
// These two controls are neither disabled nor enabled by the form manager, but SetControlState
// still goes on to their children.
bool KeptAsIs(UiKit::TControl* control) {
    return control->Name() == "lsvTestDef" || control->Name() == "lvProcessSteps";
}
} // namespace

// Works on the children, never on the control passed in, and goes down through every child that
// has children of its own. The same list is used at all depths, so one form item collects the
// controls of its whole tree.
void TFormMgr::SetControlState(UiKit::TWinControl* control, TCtrlsState state, bool disabled,
                               std::vector<UiKit::TControl*>* list) {
    for (int i = 0; i < control->ControlCount(); ++i) {
        UiKit::TControl* child = control->Controls(i);
        if (auto* frame = dynamic_cast<TFraCUIBase*>(child); frame && !frame->Active()) break;
        if (state == ctrlEnabled)
            EnableControls(child, list);
        else
            DisableControls(child, OwnEnabled(child), disabled, list);
        if (auto* w = dynamic_cast<UiKit::TWinControl*>(child); w && w->ControlCount() > 0)
            SetControlState(w, state, disabled, list);
    }
}

// An enabled control is disabled; one found disabled is noted in the list, but only while the item
// isn't marked as disabled yet. On a later pass the controls disabled by the manager itself would
// otherwise be noted too, and EnableControls would never enable them again.
void TFormMgr::DisableControls(UiKit::TControl* control, bool wasEnabled, bool disabled,
                               std::vector<UiKit::TControl*>* list) {
    if (wasEnabled) {
        if (KeptAsIs(control)) return;
        control->SetEnabled(false);
        control->Repaint();
    } else if (list && !disabled) {
        list->push_back(control);
    }
}

void TFormMgr::EnableControls(UiKit::TControl* control, std::vector<UiKit::TControl*>* list) {
    // Controls in the list keep their state, so closing a pop-up doesn't enable what was noted as
    // disabled beforehand.
    if (list && std::find(list->begin(), list->end(), control) != list->end()) return;
    if (KeptAsIs(control)) return;
    control->SetEnabled(true);
    control->Repaint();
}

} // namespace AppFrameObjects
