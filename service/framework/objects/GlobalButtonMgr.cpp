/*
 * Builds a column of buttons from an XML tree and decides on every click whether a global handler
 * or the active frame gets the event; a separate class keeps a stack of tab sheets for going back.
 * The XML has to be loaded before the parent is set, because setting the parent looks the tree up
 * and creates the buttons. The finished button list is then handed by pointer to the routing
 * object, which gives each listed button an action and a record of its event. Each newly shown
 * frame switches those actions off and turns on the ones that apply. Records and actions are
 * matched by a name derived from the button's name, so that name must stay unchanged after setup.
 */
#include "service/framework/objects/GlobalButtonMgr.h"

#include "service/packs/cuicontrols/CUIGlobalConstants.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <array>

namespace AppFrameObjects {

using namespace CUIControls;
using AppFrameBase::TreeEntryName;

namespace {

const Rtl::TClassRegistrar GlobalButtonMgrClass(TGlobalButtonMgrUI::StaticClass());
const Rtl::TClassRegistrar NavigationMgrClass(TNavigationMgr::StaticClass());

// The flag is set before Update, so that Update already works with the new state.
void EnableAction(CXControls::TCXAction* action, bool value) {
    action->SetActEnabled(value);
    action->Update();
}

} // namespace

// The comparison is exact, including case and blanks, so callers trim an event name from the XML
// before asking.
bool IsGlobalEventName(const std::string& name) {
    static const std::array<const char*, 5> names{"OnStart", "OnLogon", "OnMemo", "OnExitQS", "OnBack"};
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// ---- TGlobalButtonMgrBO

TGlobalButtonMgrBO::TGlobalButtonMgrBO() = default;

// The list holds plain pointers to actions created here, so they are freed by hand; the method
// records go with their unique_ptr.
TGlobalButtonMgrBO::~TGlobalButtonMgrBO() {
    for (auto& [name, action] : FActions) action->Free();
}

// Keeps the pointer, not a copy, so the list must outlive its use here. In TGlobalButtonMgrUI the
// list is declared after this object and is destroyed first, hence the destructor must not read
// FButtons.
void TGlobalButtonMgrBO::SetGlobalButtons(const TGlobalButtonList* list) {
    FButtons = list;
    AssignClickEvents();
}

// A returned pointer stays valid when FMethods grows, because the vector moves the unique_ptr and
// not the record it owns.
TGlobalEventMethod* TGlobalButtonMgrBO::FindMethod(const std::string& actionName) {
    for (auto& [name, method] : FMethods)
        if (name == actionName) return method.get();
    return nullptr;
}

CXControls::TCXAction* TGlobalButtonMgrBO::FindAction(const std::string& actionName) {
    for (auto& [name, action] : FActions)
        if (name == actionName) return action;
    return nullptr;
}

// Can run again for the same list: existing records and actions are found by name and refreshed
// instead of duplicated. A button named "btnExit" gets the key "actbtnExit". Two buttons with one
// name would share a record, and the later event name would win.
void TGlobalButtonMgrBO::AssignClickEvents() {
    if (!FButtons) return;
    for (const auto& [eventName, button] : *FButtons) {
        if (!button) continue;
        const std::string actionName = "act" + button->Name();
        TGlobalEventMethod* method = FindMethod(actionName);
        if (!method) {
            FMethods.emplace_back(actionName, std::make_unique<TGlobalEventMethod>());
            method = FMethods.back().second.get();
        }
        // Each record starts out as global; FillUpEventHandlers decides anew for every frame.
        method->Global = true;
        method->EventName = eventName;
        CXControls::TCXAction* action = FindAction(actionName);
        if (!action) {
            action = Rtl::New<CXControls::TCXAction>(nullptr);
            FActions.emplace_back(actionName, action);
        }
        // ClickHandler finds the record through the action's name, so this must equal the key used
        // in FMethods.
        action->SetName(actionName);
        action->Caption = button->Caption();
        // The lambda holds this, so an action must not fire after the routing object is gone.
        action->OnExecute = [this](Rtl::TObject* sender) { ClickHandler(sender); };
        button->SetAction(action);
    }
}

// A null frame, or a class without a property table, gives an empty list, which
// FillUpEventHandlers treats as a page without commands. The sort ignores case.
std::vector<const Rtl::TPropInfo*> TGlobalButtonMgrBO::GetRuntimeTypeInfo(Rtl::TComponent* frame) {
    std::vector<const Rtl::TPropInfo*> events;
    if (const Rtl::TPropertyTable* table = frame ? Rtl::GetPropertyTable(frame->ClassType()) : nullptr)
        for (const Rtl::TPropInfo* info : table->Items())
            if (info->PropType && info->PropType->Kind == Rtl::tkMethod) events.push_back(info);
    std::sort(events.begin(), events.end(), [](const Rtl::TPropInfo* a, const Rtl::TPropInfo* b) {
        return Rtl::CompareText(a->Name, b->Name) < 0;
    });
    return events;
}

// All actions are switched off before the new frame's are switched on, so a button the previous
// frame had enabled does not stay active. A null frame changes nothing, and the previous frame
// stays the target of clicks.
void TGlobalButtonMgrBO::QueryGlobalButtonInterface(Rtl::TComponent* frame, bool disableBack) {
    if (!frame) return;
    const std::vector<const Rtl::TPropInfo*> properties = GetRuntimeTypeInfo(frame);
    DisableButtons();
    FillUpEventHandlers(properties, disableBack);
    InterfacedObject = frame;
}

void TGlobalButtonMgrBO::DisableButtons() {
    for (auto& [name, action] : FActions) EnableAction(action, false);
}

void TGlobalButtonMgrBO::FillUpEventHandlers(const std::vector<const Rtl::TPropInfo*>& properties, bool disableBack) {
    if (!FButtons) return;
    // A page without commands of its own leaves the program's buttons working: Exit must always end the program.
    if (properties.empty()) {
        for (const auto& [eventName, button] : *FButtons) {
            if (!button) continue;
            const std::string actionName = "act" + button->Name();
            TGlobalEventMethod* method = FindMethod(actionName);
            CXControls::TCXAction* action = FindAction(actionName);
            const std::string trimmed = Rtl::Trim(eventName);
            // Buttons with any other event are skipped and so keep the disabled state that
            // DisableButtons gave them.
            if (!method || !action || !IsGlobalEventName(trimmed)) continue;
            method->Global = true;
            // Only OnBack depends on disableBack: with true, OnBack ends up disabled while OnStart
            // is still enabled.
            EnableAction(action, !(trimmed == "OnBack" && disableBack));
        }
        return;
    }
    for (const Rtl::TPropInfo* info : properties) {
        for (const auto& [eventName, button] : *FButtons) {
            if (!button) continue;
            const std::string actionName = "act" + button->Name();
            TGlobalEventMethod* method = FindMethod(actionName);
            CXControls::TCXAction* action = FindAction(actionName);
            if (!method || !action) continue;
            const std::string trimmed = Rtl::Trim(eventName);
            if (eventName == info->Name) {
                method->Global = false;
                EnableAction(action, true);
            } else if (IsGlobalEventName(trimmed)) {
                method->Global = true;
                EnableAction(action, !(trimmed == "OnBack" && disableBack));
            }
        }
    }
}

// The sender has to be one of the actions, not the button; anything else finds no record and is
// ignored. A global event goes to OnGlobalEvent under its event name, and the frame is not
// touched.
void TGlobalButtonMgrBO::ClickHandler(Rtl::TObject* sender) {
    auto* action = dynamic_cast<CXControls::TCXAction*>(sender);
    TGlobalEventMethod* method = action ? FindMethod(action->Name()) : nullptr;
    if (!method) return;
    if (method->Global) {
        if (OnGlobalEvent) OnGlobalEvent(method->EventName, sender);
        return;
    }
    if (!InterfacedObject) return;
    // The property is looked up at the time of the click by the event name from the XML, and its
    // kind is checked again before the setter runs.
    const Rtl::TPropInfo* info = Rtl::GetPropInfo(InterfacedObject, method->EventName);
    if (!info || !info->PropType || info->PropType->Kind != Rtl::tkMethod) return;
    if (info->Setter) {
        // Assigning the property is what runs the frame's command.
        info->Setter(InterfacedObject, Rtl::TPropValue{});
    } else if (auto* control = dynamic_cast<UiKit::TControl*>(InterfacedObject)) {
        // A published event without write accessor: its handler is the command.
        UiKit::TEventSlot slot = control->EventByName(method->EventName);
        // Both the pointer to the event and the event itself can be empty, so each is tested
        // before the call.
        if (slot.Notify && *slot.Notify) (*slot.Notify)(sender);
    }
}

// ---- TGlobalButtonMgrUI

TGlobalButtonMgrUI::TGlobalButtonMgrUI() = default;

TGlobalButtonMgrUI::~TGlobalButtonMgrUI() = default;

// The handler is kept twice: FRouting calls it on clicks, while the copy here serves
// InitGLobalButtons to announce the back button. For that announcement it must be set before
// SetParent.
void TGlobalButtonMgrUI::SetOnGlobalEvent(ServiceDefinitions::TGlobalEvent handler) {
    FOnGlobalEvent = handler;
    FRouting.OnGlobalEvent = handler;
}

void TGlobalButtonMgrUI::LoadFile(const std::string& fileName) {
    if (AppFrameBase::IsBlank(fileName)) return;
    try {
        FMapper.LoadFile(fileName);
    } catch (const AppFrameBase::EXMLFileFailed& e) {
        throw AppFrameBase::EXMLFileFailed(e.Message());
    }
}

// The tree found by the mapper is owned here and released on return. If the entry is missing, the
// column is still created, but without buttons.
void TGlobalButtonMgrUI::SetParent(Rtl::TComponent* mainWindow) {
    FMainWindow = dynamic_cast<UiKit::TWinControl*>(mainWindow);
    std::unique_ptr<Rtl::TStringList> tree(FMapper.Find("DOM/GlobalButtonMgr"));
    InitGLobalButtons(tree.get());
}

void TGlobalButtonMgrUI::SetInterfacedObject(Rtl::TComponent* frame) {
    if (!frame) return;
    FInterfacedObject = frame;
    QueryGLobalButton(frame, false);
}

void TGlobalButtonMgrUI::QueryGLobalButton(Rtl::TComponent* frame, bool disableBack) {
    FRouting.QueryGlobalButtonInterface(frame, disableBack);
}

// At most one entry can match, since InitGlobalButtonsAttribute adds each event name only once.
Rtl::TComponent* TGlobalButtonMgrUI::GetGlobalButton(const std::string& eventName) {
    for (const auto& [name, button] : FButtonList)
        if (name == eventName) return button;
    return nullptr;
}

// Creates the panel and leaves the walk through the tree to InitGlobalButtons, whose name differs
// only in one capital letter.
void TGlobalButtonMgrUI::InitGLobalButtons(Rtl::TStrings* tree) {
    FColumn = Rtl::New<TTntCUIPanel>(FMainWindow);
    FColumn->SetName("pnlGlobalButtons");
    FColumn->SetParent(FMainWindow);
    FColumn->SetAlign(UiKit::alRight);
    FColumn->SetBevelOuter(bvNone);
    FColumn->SetWidth(ColumnWidth);
    FColumn->SetColor(ColumnColor);
    int row = 0;
    if (tree) InitGlobalButtons(row, tree);
    // Comes after the walk, because the action names are derived from the button names read there.
    // A button without an entry in FButtonList gets no action.
    FRouting.SetGlobalButtons(&FButtonList);
    // Announces the back button once, with the button itself as sender, while later clicks send
    // the action. TNavigationMgr::Update accepts either, so a handler can pass the sender straight
    // on to it.
    if (FOnGlobalEvent)
        if (Rtl::TComponent* back = GetGlobalButton("OnBack")) FOnGlobalEvent("OnBack", back);
}

// Walks the tree recursively. An "Attributes" entry creates the button for its level, at most one
// per level, and any other entry with a subtree is entered in turn. The row is shared by reference
// across all levels.
void TGlobalButtonMgrUI::InitGlobalButtons(int& row, Rtl::TStrings* tree) {
    TTntCUIButton* current = nullptr;
    for (int i = 0; i < tree->Count(); ++i) {
        const std::string name = TreeEntryName(tree->Strings(i));
        auto* attached = dynamic_cast<Rtl::TStrings*>(tree->Objects(i));
        if (name == "Attributes") {
            if (!current) {
                current = Rtl::New<TTntCUIButton>(FColumn);
                current->SetLayout(UiKit::blGlyphTop);
                current->SetButtonClass(bcGlobal);
                current->SetParent(FColumn);
                FAll.push_back(current);
                ++row;
            }
            for (int l = 0; attached && l < attached->Count(); ++l)
                InitGlobalButtonsAttribute(current, attached->Names(l), attached->ValueFromIndex(l), row);
        }
        // Placed only after the attributes were read, because an Event attribute may have changed
        // the row.
        if (current) CalculateButtonGeometrie(current, row);
        if (attached && name != "Attributes") InitGlobalButtons(row, attached);
    }
}

// Attributes take effect in the order of the XML, and blank names or values are skipped. Auto and
// ColorBlind therefore have to stand before Caption, which consults both.
void TGlobalButtonMgrUI::InitGlobalButtonsAttribute(TTntCUIButton* button, const std::string& name,
                                                    const std::string& value, int& row) {
    if (AppFrameBase::IsBlank(name) || AppFrameBase::IsBlank(value)) return;
    if (name == "Name") {
        button->SetName(value);
    } else if (name == "Auto") {
        // Text that is not a number counts as 1 and switches the automatic caption on; for
        // ColorBlind such text means off.
        button->SetAutoCaption(Rtl::StrToIntDef(value, 1) != 0);
        button->InsertGlyph();
    } else if (name == "ColorBlind") {
        button->SetColorBlind(Rtl::StrToIntDef(value, 0) != 0);
    } else if (name == "Caption") {
        // With an automatic caption the text from the XML is used only for a colour-blind button.
        if (!button->AutoCaption() || button->ColorBlind()) button->SetCaption(value);
    } else if (name == "Event") {
        const auto it = std::find_if(FButtonList.begin(), FButtonList.end(),
                                     [&](const auto& entry) { return entry.first == value; });
        if (it == FButtonList.end()) {
            FButtonList.emplace_back(value, button);
            // The row becomes the index in the list, replacing the count made at creation: for the
            // first button it goes from 0 to 1 and back to 0. A repeated event adds no entry and
            // leaves the counted row.
            row = static_cast<int>(FButtonList.size()) - 1;
        }
    } else if (name == "Type") {
        button->SetButtonType(GetButtonType(value));
    } else if (name == "Color") {
        const std::int64_t scheme = Rtl::GetEnumValue(Rtl::TypeInfo<TColorScheme>(), value);
        // The name comes from the XML, so the range is checked before the cast; an unknown scheme
        // leaves the colours as they were.
        if (scheme >= 0 && scheme < ColorSchemeCount)
            button->GetCUI()->SetColorScheme(static_cast<TColorScheme>(scheme));
    }
}

// Rows normally start at 5, 76 and 152, since each row adds 8 + 68 and only row 0 has the margin
// of 5. With a main form exactly 1024 high they start at 73, 150 and 232. In a column 90 wide the
// left edge is 12.
void TGlobalButtonMgrUI::CalculateButtonGeometrie(TTntCUIButton* button, int row) {
    UiKit::TForm* main = UiKit::TScreen::Instance().MainForm();
    if (main && main->Height() == 1024) {
        FTopOffset = 68;
        FRowSpacing = 14;
    } else {
        FTopOffset = 0;
        FRowSpacing = 8;
    }
    if (!button) return;
    const int top = row == 0 ? FTopOffset + 5 : FTopOffset + row * (FRowSpacing + ButtonSize);
    button->SetBounds(FColumn->Width() - 78, top, ButtonSize, ButtonSize);
}

TButtonType TGlobalButtonMgrUI::GetButtonType(const std::string& name) { return ButtonTypeFromName(name); }

// ---- TNavigationMgr

TNavigationMgr::TNavigationMgr() = default;

// Takes over the control it is given, button or action, and then refreshes both. Any other sender,
// or null, only refreshes.
void TNavigationMgr::Update(Rtl::TObject* sender) {
    if (auto* button = dynamic_cast<TTntCUIButton*>(sender))
        SetNavCtrl(button);
    else if (auto* action = dynamic_cast<CXControls::TCXAction*>(sender))
        SetALAction(action);
    Update();
}

void TNavigationMgr::Update() {
    const bool any = !FStack.empty();
    if (FBackButton) FBackButton->SetEnabled(any);
    if (FBackAction) EnableAction(FBackAction, any);
}

// Replaces the button's click handler and needs a valid button. It starts disabled; the refresh in
// Update(sender) enables it if tabs are already stacked.
void TNavigationMgr::SetNavCtrl(TTntCUIButton* button) {
    FBackButton = button;
    button->SetEnabled(false);
    button->OnClick = [this](Rtl::TObject* sender) { ClickHandler(sender); };
}

// Replaces OnExecute as well, so an action that came from TGlobalButtonMgrBO no longer reaches
// that class's ClickHandler.
void TNavigationMgr::SetALAction(CXControls::TCXAction* action) {
    FBackAction = action;
    EnableAction(action, false);
    action->OnExecute = [this](Rtl::TObject* sender) { ClickHandler(sender); };
}

// Pushes that arrive while NavBack switches pages are ignored, otherwise going back would refill
// the stack. With a button, a tab whose caption is already stacked is not added again; with only
// an action there is no such check. The very first push leaves the control disabled.
void TNavigationMgr::PushTab(Rtl::TComponent* component) {
    auto* tab = dynamic_cast<UiKit::TTabSheet*>(component);
    if (FNavigating || !tab) return;
    if (FBackButton) {
        if (std::find(FCaptions.begin(), FCaptions.end(), tab->Caption()) == FCaptions.end()) {
            FCaptions.push_back(tab->Caption());
            FStack.push_back(tab);
        }
        FBackButton->SetEnabled(!FFirstPush);
    } else if (FBackAction) {
        FStack.push_back(tab);
        EnableAction(FBackAction, !FFirstPush);
    }
    FFirstPush = false;
}

// Takes the last tab off and makes it the active page: with A and B stacked, the first call shows
// B and the second shows A and disables the control. The stack holds plain pointers, so a stacked
// tab must still exist.
void TNavigationMgr::NavBack() {
    Update();
    if (FStack.empty()) return;
    FNavigating = true;
    UiKit::TTabSheet* tab = FStack.back();
    FStack.pop_back();
    const auto it = std::find(FCaptions.begin(), FCaptions.end(), tab->Caption());
    // Without this, a tab once visited could not be pushed again in button mode, as its caption
    // would still count as stacked.
    if (it != FCaptions.end()) FCaptions.erase(it);
    if (UiKit::TPageControl* pc = tab->PageControl())
        for (int p = 0; p < pc->PageCount(); ++p)
            if (pc->Pages(p) == tab) pc->SetActivePageIndex(p);
    Update();
    FNavigating = false;
}

void TNavigationMgr::ClickHandler(Rtl::TObject*) {
    if (!FBackButton && !FBackAction) return;
    NavBack();
    Update();
}

} // namespace AppFrameObjects
