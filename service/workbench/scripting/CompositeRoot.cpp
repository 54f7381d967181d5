/*
 * Builds the tree in which dotted script names are looked up, and walks it. The root holds Ctrl
 * and Module, and each of these holds its script objects by name. Parents own their children and
 * free them in their destructors. TCompositeParser::Lookup goes down one name at a time through
 * ICompositeMethods, while the published property tables make the same children visible as
 * properties.
 */
#include "service/workbench/scripting/CompositeRoot.h"

#include "platform/rtl/Lists.h"
#include "platform/rtl/TypInfo.h"
#include "service/workbench/commands/ControllerScripts.h"
#include "service/workbench/commands/GenericCmdScript.h"
#include "service/workbench/commands/ModuleScripts.h"

namespace CommandWorkbench {

// Sorting is switched on before the first child is added, so the children stand in name order and
// not in the order of the AddChild calls.
TCompositeNode::TCompositeNode() : FChildren(Rtl::New<Rtl::TStringList>()) { FChildren->SetSorted(true); }

TCompositeNode::~TCompositeNode() {
    // The children are freed one by one before the list that holds the pointers to them.
    for (int i = 0; i < FChildren->Count(); ++i) FChildren->Objects(i)->Free();
    FChildren->Free();
}

Rtl::HRESULT TCompositeNode::QueryInterface(const Rtl::TGUID& iid, void** obj) {
    return GetInterface(iid, obj) ? Rtl::S_OK : Rtl::E_NOINTERFACE;
}

// The node takes ownership: a child added here is freed by the destructor and must not be freed
// elsewhere.
void TCompositeNode::AddChild(const std::string& name, Rtl::TObject* child) { FChildren->AddObject(name, child); }

Rtl::TStringList* TCompositeNode::GetNames() {
    // A new list on each call, which the node does not keep, so it is the caller's to free.
    // TCompositeRoot::GetNames differs: it hands out its own list.
    Rtl::TStringList* names = Rtl::New<Rtl::TStringList>();
    names->SetSorted(true);
    // The names come from the published properties and not from FChildren. A child that is added
    // but not published can be found by name yet is missing here. A class without a table gives an
    // empty list.
    if (const Rtl::TPropertyTable* table = Rtl::GetPropertyTable(ClassType()))
        for (const Rtl::TPropInfo* p : table->Items()) names->Add(p->Name);
    return names;
}

Rtl::TObject* TCompositeNode::GetInstanceForName(const std::string& name) {
    const int at = FChildren->IndexOf(name);
    // The object still belongs to the node; an unknown name gives null.
    return at < 0 ? nullptr : FChildren->Objects(at);
}

namespace {
// Neither the index nor the type is checked, so the name must have been added in the constructor
// with exactly this class. The accessors below rely on that.
template <class T>
T* Child(const Rtl::TStringList* list, const char* name) {
    return static_cast<T*>(list->Objects(list->IndexOf(name)));
}
} // namespace

TController::TController() {
    AddChild("CtrlBlockThermoCycler", Rtl::New<TCtrlBlockThermoCycler>(1));
    // The same 2 under which the position tests look for CtrlDcMotorsSpecification.xml.
    AddChild("CtrlDcMotors", Rtl::New<TCtrlDcMotors>(2));
    AddChild("CtrlDetectionControl", Rtl::New<TCtrlDetectionControl>(3));
    AddChild("CtrlRawdataReduction", Rtl::New<TCtrlRawdataReduction>(4));
}
TCtrlBlockThermoCycler* TController::CtrlBlockThermoCycler() const { return Child<TCtrlBlockThermoCycler>(FChildren, "CtrlBlockThermoCycler"); }
TCtrlDcMotors* TController::CtrlDcMotors() const { return Child<TCtrlDcMotors>(FChildren, "CtrlDcMotors"); }
TCtrlDetectionControl* TController::CtrlDetectionControl() const { return Child<TCtrlDetectionControl>(FChildren, "CtrlDetectionControl"); }
TCtrlRawdataReduction* TController::CtrlRawdataReduction() const { return Child<TCtrlRawdataReduction>(FChildren, "CtrlRawdataReduction"); }

const Rtl::TPropertyTable& TController::PublishedProperties() {
    using C = TController;
    // Built once and shared by all instances, so the getters receive the instance as an argument.
    // A name has to be the same here, in AddChild and in the accessor.
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<C>()
        .ReadOnly("CtrlBlockThermoCycler", [](C& c) -> Rtl::TObject* { return c.CtrlBlockThermoCycler(); })
        .ReadOnly("CtrlDcMotors", [](C& c) -> Rtl::TObject* { return c.CtrlDcMotors(); })
        .ReadOnly("CtrlDetectionControl", [](C& c) -> Rtl::TObject* { return c.CtrlDetectionControl(); })
        .ReadOnly("CtrlRawdataReduction", [](C& c) -> Rtl::TObject* { return c.CtrlRawdataReduction(); })
        .Build();
    return table;
}

TModule::TModule() {
    AddChild("RunSequencer", Rtl::New<TModuleRunSequencer>(100));
    AddChild("BlockThermoCycler", Rtl::New<TModuleBlockThermoCycler>(101));
    // The position tests use this 104 for the lamp's commands and its specification file.
    AddChild("Lamp", Rtl::New<TModuleLamp>(104));
    AddChild("Loading", Rtl::New<TModuleLoading>(110));
    AddChild("Detection", Rtl::New<TModuleDetection>(102));
    AddChild("Scanner", Rtl::New<TModuleScanner>(120));
    AddChild("DataServer", Rtl::New<TModuleDataServer>(201));
    AddChild("ResourceServer", Rtl::New<TModuleResourceServer>(202));
}
TModuleRunSequencer* TModule::RunSequencer() const { return Child<TModuleRunSequencer>(FChildren, "RunSequencer"); }
TModuleBlockThermoCycler* TModule::BlockThermoCycler() const { return Child<TModuleBlockThermoCycler>(FChildren, "BlockThermoCycler"); }
TModuleLamp* TModule::Lamp() const { return Child<TModuleLamp>(FChildren, "Lamp"); }
TModuleLoading* TModule::Loading() const { return Child<TModuleLoading>(FChildren, "Loading"); }
TModuleDetection* TModule::Detection() const { return Child<TModuleDetection>(FChildren, "Detection"); }
TModuleScanner* TModule::Scanner() const { return Child<TModuleScanner>(FChildren, "Scanner"); }
TModuleDataServer* TModule::DataServer() const { return Child<TModuleDataServer>(FChildren, "DataServer"); }
TModuleResourceServer* TModule::ResourceServer() const { return Child<TModuleResourceServer>(FChildren, "ResourceServer"); }

const Rtl::TPropertyTable& TModule::PublishedProperties() {
    using M = TModule;
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<M>()
        .ReadOnly("RunSequencer", [](M& m) -> Rtl::TObject* { return m.RunSequencer(); })
        .ReadOnly("BlockThermoCycler", [](M& m) -> Rtl::TObject* { return m.BlockThermoCycler(); })
        .ReadOnly("Lamp", [](M& m) -> Rtl::TObject* { return m.Lamp(); })
        .ReadOnly("Loading", [](M& m) -> Rtl::TObject* { return m.Loading(); })
        .ReadOnly("Detection", [](M& m) -> Rtl::TObject* { return m.Detection(); })
        .ReadOnly("Scanner", [](M& m) -> Rtl::TObject* { return m.Scanner(); })
        .ReadOnly("DataServer", [](M& m) -> Rtl::TObject* { return m.DataServer(); })
        .ReadOnly("ResourceServer", [](M& m) -> Rtl::TObject* { return m.ResourceServer(); })
        .Build();
    return table;
}

TCompositeRoot::TCompositeRoot(Rtl::TComponent* owner) : Rtl::TComponent(owner), FNames(Rtl::New<Rtl::TStringList>()) {
    FNames->SetSorted(true);
    // Case is switched off before the entries are added, so the order of the list and the search
    // follow the same rule: "ctrl" finds Ctrl.
    FNames->SetCaseSensitive(false);
    FNames->AddObject("Ctrl", Rtl::New<TController>());
    FNames->AddObject("Module", Rtl::New<TModule>());
}

TCompositeRoot::~TCompositeRoot() {
    // The two nodes go first and free their own children, then the list goes.
    for (int i = 0; i < FNames->Count(); ++i) FNames->Objects(i)->Free();
    FNames->Free();
}

// This is the list the root works with: a caller must neither free nor change it.
Rtl::TStringList* TCompositeRoot::GetNames() { return FNames; }

Rtl::TObject* TCompositeRoot::GetInstanceForName(const std::string& name) {
    const int at = FNames->IndexOf(name);
    return at < 0 ? nullptr : FNames->Objects(at);
}

// For the names Module and Lamp, index 0 and the root as node, the first pass finds the Module
// node and the second finds Lamp, which is the last name and so the answer. A missing list or an
// index outside it gives null.
Rtl::TObject* TCompositeParser::Lookup(Rtl::TStrings* names, int index, ICompositeMethods* node) {
    if (!names || index < 0 || index >= names->Count()) return nullptr;
    for (;;) {
        Rtl::TObject* obj = node ? node->GetInstanceForName(names->Strings(index)) : nullptr;
        // Ends the walk both for a name that is not found and for the last name. Past this line
        // there is an object and at least one more name to look up in it.
        if (!obj || index >= names->Count() - 1) return obj;
        void* next = nullptr;
        if (!obj->GetInterface(ICompositeMethods::IID, &next)) {
            // A script class makes a new command object for each name: a dead end frees it again.
            if (dynamic_cast<TScriptCommand*>(node)) obj->Free();
            // Names are left but this object has no children to search. One that belongs to the
            // tree is not freed, since its parent still holds it.
            return nullptr;
        }
        node = static_cast<ICompositeMethods*>(next);
        ++index;
    }
}

} // namespace CommandWorkbench
