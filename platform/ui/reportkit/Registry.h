#pragma once
// The pack's registries: component classes by entry name (the palette), popup-menu classes of components,
// property categories, report-language functions, descriptions of component classes for the report language
// and enumerations. Libraries register on load and unregister on unload.

#include "platform/ui/reportkit/Report.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ReportKit {

// ---- Component classes

struct TRbComponentClassInfo {
    std::string ClassName;
    TRbComponent* (*Create)(Rtl::TComponent* owner) = nullptr;
};
using TRbComponentClass = const TRbComponentClassInfo*;

template <class T>
TRbComponentClass RbComponentClass() {
    static const TRbComponentClassInfo info{std::string(T::StaticClass().ClassName()),
                                            [](Rtl::TComponent* owner) -> TRbComponent* { return Rtl::New<T>(owner); }};
    return &info;
}

struct TPaletteEntry {
    TRbComponentClass Class = nullptr;
    std::string Palette;
    int Position = 0;
    int Flags = 0;
    std::string EntryName;
    void* Module = nullptr;
};

void ppRegisterComponent(TRbComponentClass cls, const std::string& palette, int position, int flags,
                         const std::string& entryName, void* module);
void ppUnregisterComponent(TRbComponentClass cls);
// The registered class of an entry name (case-insensitive), or null.
TRbComponentClass FindComponentEntry(const std::string& entryName);
bool IsComponentRegistered(const std::string& className);
std::vector<TPaletteEntry> PaletteEntries();

// ---- Property categories of the property inspector

class TppPropertyCategoryManager {
public:
    static void AddProperty(const std::string& category, const std::string& property);
    static std::vector<std::string> Properties(const std::string& category);
};

// ---- Popup menus of components (models of menus; a designer shows them)

struct TRbMenuItem {
    int Group = 0;
    std::string Name;
    std::string Caption;
    int Shortcut = 0;
    std::function<void()> OnClick;
};

class TppComponentPopupMenu {
public:
    explicit TppComponentPopupMenu(TRbComponent* component) : FComponent(component) {}
    virtual ~TppComponentPopupMenu() = default;
    TRbComponent* Component() const { return FComponent; }
    // Builds the items (once) and prepares them for showing.
    void Popup();
    const std::vector<TRbMenuItem>& Items() const { return FItems; }
    TRbMenuItem* ItemByName(const std::string& name);
    // Runs an item's click handler; false when there is no such item or no handler.
    bool Click(const std::string& name);
    // Property access through the report language's description of the component's class.
    Rtl::Variant GetPropValue(const std::string& name);
    void SetPropValue(const std::string& name, const Rtl::Variant& value);

protected:
    virtual void CreateMenuItems();
    virtual void DoPopup() {}
    void AddItem(int group, const std::string& name, const std::string& caption, int shortcut);

private:
    TRbComponent* FComponent;
    std::vector<TRbMenuItem> FItems;
    bool FCreated = false;
};

using TPopupMenuFactory = std::unique_ptr<TppComponentPopupMenu> (*)(TRbComponent* component);

class TppPopupMenuManager {
public:
    static void RegisterMenuClass(const std::string& componentClassName, TPopupMenuFactory factory);
    static void UnregisterMenuClass(const std::string& componentClassName);
    static bool HasMenuClass(const std::string& componentClassName);
    // The menu of the component's class (or of its nearest registered ancestor); a plain menu otherwise.
    static std::unique_ptr<TppComponentPopupMenu> CreateMenu(TRbComponent* component);
};

// ---- Report language: functions

struct TraParam {
    Rtl::Variant Value;
    TRbBand* Band = nullptr;
    TRbComponent* Component = nullptr;
};
using TraParams = std::vector<TraParam>;

class TraSystemFunction {
public:
    virtual ~TraSystemFunction() = default;
    virtual std::string Category() { return "Misc"; }
    virtual std::string GetSignature() { return {}; }
    virtual bool IsFunction() { return true; }
    virtual bool HasParams() { return true; }
    virtual void ExecuteFunction(TraParams& params, Rtl::Variant& result) {}
};
using TraFunctionFactory = std::unique_ptr<TraSystemFunction> (*)();

template <class T>
TraFunctionFactory RaFunctionClass() {
    return []() -> std::unique_ptr<TraSystemFunction> { return std::make_unique<T>(); };
}

void raRegisterFunction(const std::string& name, TraFunctionFactory factory);
void raUnregisterFunction(const std::string& name);
bool raFunctionRegistered(const std::string& name);
// A new object of the function class registered under that name (case-insensitive), or null.
std::unique_ptr<TraSystemFunction> raCreateFunction(const std::string& name);
// Calls a registered function; raises EReportLanguageError for an unknown name.
Rtl::Variant raCallFunction(const std::string& name, TraParams& params);

// ---- Report language: descriptions of component classes

enum TraDataType { radtString, radtInteger, radtBoolean, radtDouble, radtEnum, radtClass, radtDateTime, radtVariant };

struct TraPropRec {
    std::string Name;
    TraDataType DataType = radtString;
    std::string TypeName; // the enumeration's name for radtEnum
    bool ReadOnly = false;
};

// A description of a component class for the report language: its properties by name.
class TraRTTI {
public:
    virtual ~TraRTTI() = default;
    virtual std::string RefClass() = 0;
    virtual void GetPropList(std::vector<std::string>& list) {}
    virtual bool GetPropRec(const std::string& name, TraPropRec& rec) { return false; }
    virtual bool GetPropValue(TRbComponent* object, const std::string& name, Rtl::Variant& value) { return false; }
    virtual bool SetPropValue(TRbComponent* object, const std::string& name, const Rtl::Variant& value) {
        return false;
    }
};

// The pack's description of its components: the properties each component names.
class TraTppComponentRTTI : public TraRTTI {
public:
    std::string RefClass() override { return "TRbComponent"; }
    void GetPropList(std::vector<std::string>& list) override;
    bool GetPropRec(const std::string& name, TraPropRec& rec) override;
    bool GetPropValue(TRbComponent* object, const std::string& name, Rtl::Variant& value) override;
    bool SetPropValue(TRbComponent* object, const std::string& name, const Rtl::Variant& value) override;
};

using TraRTTIFactory = std::unique_ptr<TraRTTI> (*)();
template <class T>
TraRTTIFactory RaRTTIClass() {
    return []() -> std::unique_ptr<TraRTTI> { return std::make_unique<T>(); };
}

void raRegisterRTTI(TraRTTIFactory factory);
void raUnregisterRTTI(TraRTTIFactory factory);
bool raRTTIRegistered(const std::string& className);
// The description for the object's class or its nearest described ancestor (the pack's own at the end).
std::unique_ptr<TraRTTI> raFindRTTI(TRbComponent* object);
Rtl::Variant raGetProperty(TRbComponent* object, const std::string& name);
void raSetProperty(TRbComponent* object, const std::string& name, const Rtl::Variant& value);

// ---- Report language: enumerations

void raRegisterEnum(const std::string& name, const std::vector<std::string>& values);
void raUnregisterEnum(const std::string& name);
bool raEnumRegistered(const std::string& name);
std::vector<std::string> raEnumValues(const std::string& name);

} // namespace ReportKit
