/*
 * Keeps the process-wide tables through which report parts are found by name: palette components,
 * property categories, popup menus, report functions, class descriptions and enumerations.
 * Registering a known name replaces its entry, and apart from categories names match regardless of
 * case. Menus and class descriptions are looked up from the object's class upwards through its
 * parents, with a general one as fallback. Property access runs through that lookup: raGetProperty
 * and raSetProperty fetch a description and let it read or write the object. One lock covers all
 * the tables.
 */
#include "platform/ui/reportkit/Registry.h"

#include <algorithm>
#include <mutex>

namespace ReportKit {

namespace {

// The lock is recursive because raFindRTTI calls a factory while holding it, and that factory may
// use the registry again on the same thread. Most tables are vectors of name and value pairs,
// which keep the order of registration and are searched by FindNamed.
struct TRegistries {
    std::recursive_mutex Lock;
    std::vector<TPaletteEntry> Palette;
    std::map<std::string, std::vector<std::string>> Categories;
    std::vector<std::pair<std::string, TPopupMenuFactory>> Menus;
    std::vector<std::pair<std::string, TraFunctionFactory>> Functions;
    std::vector<std::pair<std::string, TraRTTIFactory>> RTTIs; // class name, factory
    std::vector<std::pair<std::string, std::vector<std::string>>> Enums;
};

TRegistries& Reg() {
    // A local static, because registration already happens during static initialisation, as with
    // StandardComponents below; a plain global in another source file could still be unbuilt when
    // first used.
    static TRegistries r;
    return r;
}

// Linear search that gives the end iterator when the name is missing. The iterator points into the
// shared table, so callers use it only while they hold the lock.
template <class V>
auto FindNamed(V& v, const std::string& name) {
    return std::find_if(v.begin(), v.end(), [&](const auto& p) { return Rtl::SameText(p.first, name); });
}

// The pack's own components, in the palette from the start.
struct TStandardComponents {
    // Runs as the static object is built, before anything asks for the palette. These are ordinary
    // entries: a later registration as "Label" takes the place of this one.
    TStandardComponents() {
        ppRegisterComponent(RbComponentClass<TRbLabel>(), "Standard Components", 1, 0, "Label", nullptr);
        ppRegisterComponent(RbComponentClass<TRbMemo>(), "Standard Components", 2, 0, "Memo", nullptr);
        ppRegisterComponent(RbComponentClass<TRbImage>(), "Standard Components", 3, 0, "Image", nullptr);
        ppRegisterComponent(RbComponentClass<TRbShape>(), "Standard Components", 4, 0, "Shape", nullptr);
        ppRegisterComponent(RbComponentClass<TRbRegion>(), "Advanced Components", 1, 0, "Region", nullptr);
        ppRegisterComponent(RbComponentClass<TRbSubReport>(), "Advanced Components", 2, 0, "SubReport", nullptr);
        ppRegisterComponent(RbComponentClass<TRbSystemVariable>(), "Standard Components", 5, 0, "SystemVariable",
                            nullptr);
        ppRegisterComponent(RbComponentClass<TRbDBText>(), "Data Components", 1, 0, "DBText", nullptr);
    }
} StandardComponents;

} // namespace

// ---- Component classes

void ppRegisterComponent(TRbComponentClass cls, const std::string& palette, int position, int flags,
                         const std::string& entryName, void* module) {
    std::lock_guard g(Reg().Lock);
    auto& p = Reg().Palette;
    // An entry name occurs at most once. Registering "label" after "Label" drops the old entry,
    // and the new one goes to the end.
    p.erase(std::remove_if(p.begin(), p.end(), [&](const TPaletteEntry& e) { return Rtl::SameText(e.EntryName, entryName); }),
            p.end());
    p.push_back({cls, palette, position, flags, entryName, module});
}

void ppUnregisterComponent(TRbComponentClass cls) {
    std::lock_guard g(Reg().Lock);
    auto& p = Reg().Palette;
    // Matches the class pointer or, failing that, the exact class name, so a second class object
    // of the same name is found too. All entries of the class go, whatever they are called in the
    // palette. A null class removes the entries that have none.
    p.erase(std::remove_if(p.begin(), p.end(),
                           [&](const TPaletteEntry& e) { return e.Class == cls || (e.Class && cls && e.Class->ClassName == cls->ClassName); }),
            p.end());
}

TRbComponentClass FindComponentEntry(const std::string& entryName) {
    std::lock_guard g(Reg().Lock);
    // Searches by palette entry name, whereas IsComponentRegistered goes by class name. Null can
    // mean an unknown name or an entry registered without a class.
    for (const TPaletteEntry& e : Reg().Palette)
        if (Rtl::SameText(e.EntryName, entryName)) return e.Class;
    return nullptr;
}

bool IsComponentRegistered(const std::string& className) {
    std::lock_guard g(Reg().Lock);
    return std::any_of(Reg().Palette.begin(), Reg().Palette.end(),
                       [&](const TPaletteEntry& e) { return e.Class && Rtl::SameText(e.Class->ClassName, className); });
}

std::vector<TPaletteEntry> PaletteEntries() {
    std::lock_guard g(Reg().Lock);
    // Hands out a copy, so the caller can walk it without the lock while others register.
    return Reg().Palette;
}

void TppPropertyCategoryManager::AddProperty(const std::string& category, const std::string& property) {
    std::lock_guard g(Reg().Lock);
    // The first property creates the category. Category and property are compared with case here,
    // and a repeated property is ignored, so the order of first registration stays.
    auto& list = Reg().Categories[category];
    if (std::find(list.begin(), list.end(), property) == list.end()) list.push_back(property);
}

std::vector<std::string> TppPropertyCategoryManager::Properties(const std::string& category) {
    std::lock_guard g(Reg().Lock);
    // Uses find, since indexing the map would add an empty category for every name merely asked
    // about.
    auto it = Reg().Categories.find(category);
    return it == Reg().Categories.end() ? std::vector<std::string>{} : it->second;
}

// ---- Popup menus

void TppComponentPopupMenu::Popup() {
    if (!FCreated) {
        // Set before the items are built, so a Popup called from within CreateMenuItems does not
        // build them again. Later calls show the same items, with any handlers attached in
        // between.
        FCreated = true;
        CreateMenuItems();
    }
    DoPopup();
}

void TppComponentPopupMenu::CreateMenuItems() {
    // The item comes without a handler, so Click answers false for it until someone sets OnClick.
    AddItem(10, "Visible", "Visible", 0);
}

void TppComponentPopupMenu::AddItem(int group, const std::string& name, const std::string& caption, int shortcut) {
    FItems.push_back({group, name, caption, shortcut, {}});
}

TRbMenuItem* TppComponentPopupMenu::ItemByName(const std::string& name) {
    // The match is exact, case included. The pointer leads into FItems, so don't keep it across an
    // AddItem, which may move the items.
    for (TRbMenuItem& i : FItems)
        if (i.Name == name) return &i;
    return nullptr;
}

bool TppComponentPopupMenu::Click(const std::string& name) {
    TRbMenuItem* item = ItemByName(name);
    // False covers both an unknown item and one that has no handler yet.
    if (!item || !item->OnClick) return false;
    item->OnClick();
    return true;
}

// Goes through the class description of the component, so an unknown property throws instead of
// giving an empty value.
Rtl::Variant TppComponentPopupMenu::GetPropValue(const std::string& name) { return raGetProperty(FComponent, name); }
void TppComponentPopupMenu::SetPropValue(const std::string& name, const Rtl::Variant& value) {
    raSetProperty(FComponent, name, value);
}

void TppPopupMenuManager::RegisterMenuClass(const std::string& componentClassName, TPopupMenuFactory factory) {
    std::lock_guard g(Reg().Lock);
    auto& m = Reg().Menus;
    // The table holds one factory per class name; the latest registration wins.
    if (auto it = FindNamed(m, componentClassName); it != m.end()) it->second = factory;
    else m.emplace_back(componentClassName, factory);
}

void TppPopupMenuManager::UnregisterMenuClass(const std::string& componentClassName) {
    std::lock_guard g(Reg().Lock);
    auto& m = Reg().Menus;
    if (auto it = FindNamed(m, componentClassName); it != m.end()) m.erase(it);
}

bool TppPopupMenuManager::HasMenuClass(const std::string& componentClassName) {
    std::lock_guard g(Reg().Lock);
    return FindNamed(Reg().Menus, componentClassName) != Reg().Menus.end();
}

std::unique_ptr<TppComponentPopupMenu> TppPopupMenuManager::CreateMenu(TRbComponent* component) {
    TPopupMenuFactory factory = nullptr;
    {
        std::lock_guard g(Reg().Lock);
        // Climbs from the component's own class and stops at the first one with a factory, so a
        // class without a menu of its own gets that of its nearest registered ancestor. The
        // component must not be null, as its class is read straight away.
        for (const Rtl::TClassInfo* c = &component->ClassType(); c && !factory; c = c->Parent)
            if (auto it = FindNamed(Reg().Menus, std::string(c->ClassName())); it != Reg().Menus.end())
                factory = it->second;
    }
    // Called after the lock is released, so building and showing the menu doesn't hold up other
    // threads. The menu has already popped up when the caller receives it.
    auto menu = factory ? factory(component) : std::make_unique<TppComponentPopupMenu>(component);
    menu->Popup();
    return menu;
}

// ---- Functions

void raRegisterFunction(const std::string& name, TraFunctionFactory factory) {
    std::lock_guard g(Reg().Lock);
    auto& f = Reg().Functions;
    if (auto it = FindNamed(f, name); it != f.end()) it->second = factory;
    else f.emplace_back(name, factory);
}

void raUnregisterFunction(const std::string& name) {
    std::lock_guard g(Reg().Lock);
    auto& f = Reg().Functions;
    if (auto it = FindNamed(f, name); it != f.end()) f.erase(it);
}

bool raFunctionRegistered(const std::string& name) {
    std::lock_guard g(Reg().Lock);
    return FindNamed(Reg().Functions, name) != Reg().Functions.end();
}

std::unique_ptr<TraSystemFunction> raCreateFunction(const std::string& name) {
    TraFunctionFactory factory = nullptr;
    {
        std::lock_guard g(Reg().Lock);
        if (auto it = FindNamed(Reg().Functions, name); it != Reg().Functions.end()) factory = it->second;
    }
    // An unknown name gives null here; raCallFunction turns that into an exception.
    return factory ? factory() : nullptr;
}

Rtl::Variant raCallFunction(const std::string& name, TraParams& params) {
    // Each call gets a fresh function object, so nothing kept in its members carries over to the
    // next. The parameters are passed by reference, which lets the function write back to them.
    auto fn = raCreateFunction(name);
    if (!fn) throw EReportKitError("Unknown report function \"" + name + "\"");
    Rtl::Variant result;
    fn->ExecuteFunction(params, result);
    return result;
}

// ---- Descriptions of classes

void TraTppComponentRTTI::GetPropList(std::vector<std::string>& list) {
    // The common properties every component names.
    for (const char* n : {"Left", "Top", "Width", "Height", "Visible", "UserName"}) list.push_back(n);
}

bool TraTppComponentRTTI::GetPropRec(const std::string& name, TraPropRec& rec) {
    for (const char* n : {"Left", "Top", "Width", "Height"})
        if (Rtl::SameText(name, n)) {
            // The record carries the spelling from the list, not the caller's: asking for "left"
            // yields "Left".
            rec = {n, radtDouble, {}, false};
            return true;
        }
    if (Rtl::SameText(name, "Visible")) {
        rec = {"Visible", radtBoolean, {}, false};
        return true;
    }
    if (Rtl::SameText(name, "UserName")) {
        rec = {"UserName", radtString, {}, false};
        return true;
    }
    return false;
}

bool TraTppComponentRTTI::GetPropValue(TRbComponent* object, const std::string& name, Rtl::Variant& value) {
    std::string text;
    if (!object || !object->GetProperty(name, text)) return false;
    // The value is always text, even for properties that GetPropRec describes as double or
    // boolean; converting it is up to the caller.
    value = Rtl::Variant(text);
    return true;
}

bool TraTppComponentRTTI::SetPropValue(TRbComponent* object, const std::string& name, const Rtl::Variant& value) {
    return object && object->SetProperty(name, Rtl::VarToStr(value));
}

void raRegisterRTTI(TraRTTIFactory factory) {
    // The factory is run once just to learn which class it describes; that name becomes the key.
    std::string cls = factory()->RefClass();
    std::lock_guard g(Reg().Lock);
    auto& r = Reg().RTTIs;
    if (auto it = FindNamed(r, cls); it != r.end()) it->second = factory;
    else r.emplace_back(cls, factory);
}

void raUnregisterRTTI(TraRTTIFactory factory) {
    std::lock_guard g(Reg().Lock);
    auto& r = Reg().RTTIs;
    // Removal goes by the factory, not by class name, so if another factory has since replaced
    // this one for the class, the newer one stays.
    r.erase(std::remove_if(r.begin(), r.end(), [&](const auto& p) { return p.second == factory; }), r.end());
}

bool raRTTIRegistered(const std::string& className) {
    std::lock_guard g(Reg().Lock);
    return FindNamed(Reg().RTTIs, className) != Reg().RTTIs.end();
}

std::unique_ptr<TraRTTI> raFindRTTI(TRbComponent* object) {
    if (object) {
        std::lock_guard g(Reg().Lock);
        // The nearest described ancestor wins: for a class C derived from B, with only B
        // registered, B's description is used. If the whole chain has none, or the object is null,
        // the common description below serves.
        for (const Rtl::TClassInfo* c = &object->ClassType(); c; c = c->Parent)
            if (auto it = FindNamed(Reg().RTTIs, std::string(c->ClassName())); it != Reg().RTTIs.end())
                return it->second();
    }
    return std::make_unique<TraTppComponentRTTI>();
}

Rtl::Variant raGetProperty(TRbComponent* object, const std::string& name) {
    Rtl::Variant value;
    // A null object ends up here as well, because the common description refuses it; the message
    // then still speaks of an unknown property.
    if (!raFindRTTI(object)->GetPropValue(object, name, value))
        throw EReportKitError("Unknown property \"" + name + "\"");
    return value;
}

void raSetProperty(TRbComponent* object, const std::string& name, const Rtl::Variant& value) {
    // Any refusal by the description gives this error, including a value the object would not
    // take.
    if (!raFindRTTI(object)->SetPropValue(object, name, value))
        throw EReportKitError("Unknown property \"" + name + "\"");
}

// ---- Enumerations

void raRegisterEnum(const std::string& name, const std::vector<std::string>& values) {
    std::lock_guard g(Reg().Lock);
    auto& e = Reg().Enums;
    // The new list replaces the old one as a whole; values are not merged.
    if (auto it = FindNamed(e, name); it != e.end()) it->second = values;
    else e.emplace_back(name, values);
}

void raUnregisterEnum(const std::string& name) {
    std::lock_guard g(Reg().Lock);
    auto& e = Reg().Enums;
    if (auto it = FindNamed(e, name); it != e.end()) e.erase(it);
}

bool raEnumRegistered(const std::string& name) {
    std::lock_guard g(Reg().Lock);
    return FindNamed(Reg().Enums, name) != Reg().Enums.end();
}

std::vector<std::string> raEnumValues(const std::string& name) {
    std::lock_guard g(Reg().Lock);
    auto it = FindNamed(Reg().Enums, name);
    // An unknown enumeration and one registered without values both give an empty list;
    // raEnumRegistered tells them apart.
    return it == Reg().Enums.end() ? std::vector<std::string>{} : it->second;
}

} // namespace ReportKit
