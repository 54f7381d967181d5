/*
 * Applies the sets of the current module to registered windows and serves the same entries as a
 * text lookup. BuildTranslationList collects forms and frames; DoTranslate then matches sets to
 * them by class name, and UpdateControls with ApplyEntries finds each entry's component and writes
 * the value along its property path. The module must be set before the list is built, since
 * nothing is registered without one. FCurrentSet is shared: updates, lookups and SetMLFSet all
 * move it.
 */
#include "service/framework/localisation/Translator.h"

#include "platform/rtl/SysUtils.h"
#include "platform/sys/TextCase.h"
#include "platform/ui/uikit/Collections.h"
#include "platform/ui/uikit/Graphics.h"

#include <algorithm>
#include <memory>

namespace LanguageKit {

using UiKit::TWinControl;

namespace {

bool IsFormOrFrame(const TWinControl* control) {
    return dynamic_cast<const UiKit::TForm*>(control) || dynamic_cast<const UiKit::TFrame*>(control);
}

// For "Items[3]" open is 5 and close is 7, so the one character at index 6 is converted, giving 3.
// Without a closing bracket the rest of the step is taken; text that is no number raises.
std::int32_t IndexOf(const std::string& step) {
    const auto open = step.find('[');
    const auto close = step.find(']', open);
    return Rtl::StrToInt(step.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
}

// The ordinal a value stands for: Booleans, decimal numbers, colour identifiers; 0 for anything else.
std::int64_t OrdinalOf(const std::string& value) {
    const std::string lower = Sys::AnsiLowerCase(value);
    if (lower == "false") return 0;
    if (lower == "true") return 1;
    // Only digits and minus signs count as a number, so "-1" converts, while "1-2" and values
    // beyond 32 bits raise, which SetProperty turns into false.
    if (std::all_of(lower.begin(), lower.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; })) {
        std::int32_t number = 0;
        if (!Rtl::TryStrToInt(lower, number)) throw Rtl::EConvertError("'" + value + "' is not a valid integer value");
        return number;
    }
    UiKit::TColor color = 0;
    return UiKit::IdentToColor(value, color) ? static_cast<std::int64_t>(color) : 0;
}

} // namespace

void TMLFDataHandler::ParseItems() {
    const auto dot = FBuffer.find('.');
    if (dot == std::string::npos) {
        FComponentName.clear();
        FPropertyPath = FBuffer;
    } else {
        // "Button1.Font.Name" splits at the first dot only: component "Button1", path "Font.Name".
        FComponentName = FBuffer.substr(0, dot);
        FPropertyPath = FBuffer.substr(dot + 1);
    }
}

// Handles one step of the path per call and recurses with the rest. "Columns[2].Title.Caption"
// takes item 2 of Columns, then calls itself on that item with "Title.Caption", then on the title
// with "Caption", where the string is written. A null target, such as an unset object property,
// ends the descent with false.
bool TMLFDataHandler::SetProperty(Rtl::TObject* target, std::string path, const std::string& value) {
    if (!target || path.empty()) return false;
    std::string step;
    bool hasIndex = false;
    std::int32_t index = 0;
    if (path.find('[') != std::string::npos) {
        if (path.find('.') != std::string::npos) {
            const auto dot = path.find('.');
            step = path.substr(0, dot);
            path = path.substr(dot + 1);
        } else {
            step = path;
            path.clear();
        }
        // The bracket may belong to a later step: in "Grid.Columns[1]" the first step is "Grid"
        // and has no index.
        hasIndex = step.find('[') != std::string::npos;
        if (hasIndex) index = IndexOf(step);
        step = step.substr(0, step.find('['));
    } else {
        const auto dot = path.find('.');
        step = path.substr(0, dot);
        path = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    }
    // A list's lines are addressed as "Lines.Strings[2]": the first call steps into Lines, the
    // second arrives here with index 2. The name before the bracket is not checked.
    if (auto* lines = dynamic_cast<Rtl::TStrings*>(target)) {
        if (!hasIndex) return false;
        lines->Put(index, value); // raises outside the list
        return true;
    }
    const Rtl::TPropInfo* prop = Rtl::GetPropInfo(target, step);
    if (!prop || !prop->PropType) return false;
    switch (prop->PropType->Kind) {
    case Rtl::tkInteger:
    case Rtl::tkEnumeration: {
        if (!prop->Setter || value.empty()) return false;
        // An error from the conversion or the setter only gives false, so the run goes on; index
        // errors arise outside these handlers and end it.
        try {
            Rtl::SetOrdProp(target, prop, OrdinalOf(value));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    case Rtl::tkLString:
    case Rtl::tkWString:
    case Rtl::tkString:
        if (!prop->Setter) return false;
        try {
            Rtl::SetStrProp(target, prop, value);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    case Rtl::tkClass: {
        Rtl::TObject* held = Rtl::GetObjectProp(target, prop);
        if (!hasIndex) return SetProperty(held, path, value);
        auto* collection = dynamic_cast<UiKit::TCollection*>(held);
        if (!collection) return false;
        // An index outside the collection raises its index error. A path that ends at the item writes nothing.
        return SetProperty(collection->Items(index), path, value);
    }
    default:
        return false;
    }
    return false;
}

TTranslator::TTranslator(Rtl::TComponent* owner) : UiKit::TUiComponent(owner), FRoot(owner) {}

TTranslator::~TTranslator() = default;

const Rtl::TPropertyTable& TTranslator::PublishedProperties() {
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TTranslator>()
                                                 .ReadOnly("Version", [](TTranslator& t) { return t.GetVersion(); })
                                                 .Build();
    return table;
}

// A separate object from the translator the localisation service creates; GetMLFString2 finds
// nothing until this one's own CurrentModule is set.
TTranslator* TTranslator::GetInstance() {
    static TTranslator* instance = Rtl::New<TTranslator>(nullptr);
    return instance;
}

void TTranslator::GetMLFString2(const std::string& text, std::string& result) { GetInstance()->GetMLFString(text, result); }

UiKit::TWinControl* TTranslator::TranslationWindow(std::string_view className) const {
    for (const Registered& r : FWindows)
        if (Sys::AnsiSameText(r.ClassName, className)) return r.Window;
    return nullptr;
}

void TTranslator::Register(TWinControl* window) {
    const std::string name(window->ClassName());
    if (TranslationWindow(name)) return;
    FWindows.push_back({name, window});
    // The list holds raw pointers; this request makes the window's destruction reach Notification,
    // which removes it.
    FreeNotification(window);
}

void TTranslator::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    UiKit::TUiComponent::Notification(component, operation);
    if (operation != UiKit::opRemove) return;
    std::erase_if(FWindows, [&](const Registered& r) { return r.Window == component; });
    if (FRoot == component) FRoot = nullptr;
}

void TTranslator::BuildTranslationList(TWinControl* window) {
    if (!CurrentModule || !window) return;
    if (IsFormOrFrame(window)) Register(window);
    for (int i = 0; i < window->ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(window->Controls(i));
        if (!child) continue;
        if (child->ControlCount() > 0) BuildTranslationList(child);
        else if (IsFormOrFrame(child)) Register(child);
    }
}

void TTranslator::DoTranslate() {
    if (!CurrentModule) return;
    // Walks by index, not with Reset and Next, because UpdateControls calls Find, which moves the
    // module's shared cursor.
    for (int i = 0; i < CurrentModule->GetCount(); ++i)
        if (TWinControl* window = TranslationWindow(CurrentModule->Set(i)->Name)) UpdateControls(window);
}

Rtl::TComponent* TTranslator::ParentSearch(TWinControl* control, const std::string& name) {
    if (FFound || !control) return nullptr;
    if (control->Name() == name) return control;
    for (int i = 0; i < control->ControlCount(); ++i) {
        UiKit::TControl* child = control->Controls(i);
        auto* windowed = dynamic_cast<TWinControl*>(child);
        if (windowed && windowed->ControlCount() > 0) {
            if (Rtl::TComponent* found = ParentSearch(windowed, name)) return found;
        } else if (child->Name() == name) {
            return child;
        }
    }
    return nullptr;
}

Rtl::TComponent* TTranslator::OwnerSearch(Rtl::TComponent* component, const std::string& name) {
    if (FFound || !component) return nullptr;
    if (component->Name() == name) return component;
    for (int i = 0; i < component->ComponentCount(); ++i) {
        Rtl::TComponent* owned = component->Components(i);
        Rtl::TComponent* found = nullptr;
        // Windowed components are searched down their parent tree, others down their owned
        // components, so non-visual parts are found as well.
        if (auto* windowed = dynamic_cast<TWinControl*>(owned)) found = ParentSearch(windowed, name);
        else if (owned->ComponentCount() > 0) found = OwnerSearch(owned, name);
        else if (owned->Name() == name) found = owned;
        if (found) return found;
    }
    return nullptr;
}

void TTranslator::ApplyEntries(Rtl::TComponent* root, bool ownerSearch) {
    TMLFDataHandler handler;
    FFailedEntry.clear();
    for (int i = 0; i < FCurrentSet->GetCount(); ++i) {
        const TMLFEntry* entry = FCurrentSet->Entry(i);
        handler.SetDataBuffer(entry->ID);
        const std::string& name = handler.GetComponentName();
        FFound = false;
        Rtl::TComponent* component = nullptr;
        auto* windowed = dynamic_cast<TWinControl*>(root);
        if (ownerSearch && windowed) component = OwnerSearch(windowed, name);
        else if (windowed) component = ParentSearch(windowed, name);
        // The searches above compare names exactly; this fallback ignores case but looks only at
        // the root's direct components. It is also the one way to a component of a root that is no
        // windowed control.
        if (!component && ownerSearch && !name.empty())
            for (int c = 0; c < root->ComponentCount() && !component; ++c)
                if (Sys::AnsiSameText(root->Components(c)->Name(), name)) component = root->Components(c);
        if (!component) continue;
        try {
            handler.SetProperty(component, handler.GetPropertyName(), entry->Value);
        } catch (...) {
            FFailedEntry = FCurrentSet->Name + ": " + entry->ID;
            throw;
        }
    }
}

void TTranslator::UpdateControls(Rtl::TComponent* root) {
    if (!CurrentModule || !root) return;
    // Find also moves the module's cursor to the set named like the class, which is what GetMLFSet
    // returns below.
    if (!CurrentModule->Find(root->ClassName())) return;
    FRoot = root;
    FCurrentSet = CurrentModule->GetMLFSet();
    ApplyEntries(root, true);
}

// Repeats the current set's entries on the last root, searching only the parent tree; without a
// root or a set it does nothing.
void TTranslator::UpdateControls(bool) {
    if (FRoot && FCurrentSet) ApplyEntries(FRoot, false);
}

void TTranslator::GetMLFString(const std::string& text, std::string& result) {
    if (!CurrentModule) return;
    for (int i = 0; i < CurrentModule->GetCount(); ++i) {
        FCurrentSet = CurrentModule->Set(i);
        // IDs are compared exactly here, unlike in FindKey, which folds case. The first match in
        // set order wins.
        for (int e = 0; e < FCurrentSet->GetCount(); ++e)
            if (FCurrentSet->Entry(e)->ID == text) {
                result = FCurrentSet->Entry(e)->Value;
                return;
            }
        // Cleared after each set without a match, so the caller's old text does not survive a
        // miss.
        result.clear();
    }
}

void TTranslator::InitializeSet(Rtl::TStrings* list) {
    if (!CurrentModule || !list) return;
    for (int i = 0; i < CurrentModule->GetCount(); ++i) list->Add(CurrentModule->Set(i)->Name);
}

// Ignored at design time and for the name already set; a name the module lacks leaves the current
// set as it was.
void TTranslator::SetMLFSet(const std::string& name) {
    if ((ComponentState() & csDesigning) || name == FSetName) return;
    FSetName = name;
    if (CurrentModule && CurrentModule->Find(name)) FCurrentSet = CurrentModule->GetMLFSet();
}

} // namespace LanguageKit
