/*
 * Keeps a table of class references looked up by name, in a sorted string list whose object slots
 * carry the references. Register checks a class against the required interface and ancestor before
 * it enters the list. Get answers null for an unknown name where Find raises, and both go through
 * the same lookup. The requirements are read at registration, so they have to be set before the
 * classes arrive.
 */
#include "foundation/base/objects/QblClassRegistry.h"

#include "foundation/base/objects/QblExceptions.h"
#include "platform/rtl/Lists.h"

namespace BaseRuntime {

namespace {

// The list carries each class reference in its object slot; it never owns nor looks at what it carries.
Rtl::TObject* AsListObject(Rtl::TClass cls) {
    return reinterpret_cast<Rtl::TObject*>(const_cast<Rtl::TClassInfo*>(cls));
}
Rtl::TClass AsClass(Rtl::TObject* object) { return reinterpret_cast<const Rtl::TClassInfo*>(object); }

// Every class implements the base interface that has an interface at all.
bool Implements(Rtl::TClass cls, const Rtl::TGUID& iid) {
    if (iid == Rtl::IInterface::IID) {
        // A class may inherit its interfaces, so the parents are searched too, up to the root.
        for (Rtl::TClass c = cls; c; c = c->Parent)
            if (!c->Interfaces.empty()) return true;
        return false;
    }
    return cls->Supports(iid);
}

const Rtl::TGUID LoadedNoRequiredIID = Rtl::TGUID::Create();

} // namespace

const Rtl::TGUID& NoRequiredIID() { return LoadedNoRequiredIID; }

TClassRegistry::TClassRegistry() : FRequiredIID(NoRequiredIID()), FClasses(Rtl::New<Rtl::TStringList>()) {
    // Sorting gives the name order that the indexes follow, and a string list heeds its duplicates
    // setting only while it is sorted.
    FClasses->SetSorted(true);
    FClasses->SetDuplicates(Rtl::dupError);
}

TClassRegistry::~TClassRegistry() = default;

// Classes that are already registered are not checked again.
void TClassRegistry::ClassesMustImplement(const Rtl::TGUID& iid, const std::string& interfaceName) {
    FRequiredIID = iid;
    FRequiredInterfaceName = interfaceName;
}

void TClassRegistry::Clear() { FClasses->Clear(); }

Rtl::TClass TClassRegistry::Find(const std::string& name) {
    if (name.empty()) throw ENullArgument("ClassRegistry: attempted to find a class without providing a classname!");
    Rtl::TClass result = Get(name);
    if (!result)
        throw ENonFatalUserError("ClassRegistry: Unable to find class \"" + name + "\" in the " + FName + "!");
    return result;
}

Rtl::TClass TClassRegistry::Get(const std::string& name) {
    int index = FClasses->IndexOf(name);
    return index < 0 ? nullptr : AsClass(FClasses->GetObject(index));
}

int TClassRegistry::Register(const std::string& name, Rtl::TClass aClass) {
    if (name.empty()) throw ENullArgument("Must provide a name to register the class!");
    if (!aClass) throw ENullArgument("Must provide a classtype to register the class!");
    const std::string className(aClass->ClassName());
    // With NoRequiredIID still in place the interface check is skipped. Both checks run before the
    // list is touched, so a refused class leaves the registry as it was.
    if (FRequiredIID != NoRequiredIID() && !Implements(aClass, FRequiredIID))
        throw EInvalidArgument("The class provided with \"" + name + "\" (" + className +
                               ") does not implement the required interface (" + FRequiredInterfaceName + ")!");
    if (FRequiredAncestor && !aClass->InheritsFrom(*FRequiredAncestor))
        throw EInvalidArgument("The class provided with \"" + name + "\" (" + className +
                               ") does not inherit from the required ancestor (" +
                               std::string(FRequiredAncestor->ClassName()) + ")!");
    // A second registration of a name raises here because of dupError. A new entry moves the later
    // names up by one, so indexes returned earlier may no longer fit.
    return FClasses->AddObject(name, AsListObject(aClass));
}

int TClassRegistry::Unregister(const std::string& name) {
    // Later entries move down by one after the deletion.
    int index = FClasses->IndexOf(name);
    if (index >= 0) FClasses->Delete(index);
    return index;
}

Rtl::TClass TClassRegistry::GetClasses(int index) { return AsClass(FClasses->GetObject(index)); }

std::string TClassRegistry::GetClassNames(int index) { return FClasses->Get(index); }

int TClassRegistry::GetCount() { return FClasses->Count(); }

} // namespace BaseRuntime
