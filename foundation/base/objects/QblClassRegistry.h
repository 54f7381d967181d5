#pragma once
// Named class references, optionally restricted to descendants of one class and to implementers of one interface:
// plug-ins register the classes that a service creates by name.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Owned.h"

#include <string>

namespace Rtl {
class TStringList;
}

namespace BaseRuntime {

struct IClassRegistry : Rtl::IInterface {
    TN_INTERFACE(IClassRegistry, "{A3DB1F27-730A-4A4E-BF58-E1F8AD593F54}");
    virtual void ClassesMustDescendFrom(Rtl::TClass aClass) = 0;
    // The name is used in messages only.
    virtual void ClassesMustImplement(const Rtl::TGUID& iid, const std::string& interfaceName) = 0;
    virtual void Clear() = 0;
    // The class registered under the name; raises when there is none.
    virtual Rtl::TClass Find(const std::string& name) = 0;
    // The class registered under the name (ASCII case-insensitive), or null.
    virtual Rtl::TClass Get(const std::string& name) = 0;
    // Returns the entry's index in name order.
    virtual int Register(const std::string& name, Rtl::TClass aClass) = 0;
    // Returns the entry's former index, or -1 when the name was not registered.
    virtual int Unregister(const std::string& name) = 0;
    virtual Rtl::TClass GetClasses(int index) = 0;
    virtual std::string GetClassNames(int index) = 0;
    virtual int GetCount() = 0;
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& value) = 0;
};

// Stands for "no required interface": a GUID made freshly when the library loads, so no interface has it.
const Rtl::TGUID& NoRequiredIID();

class TClassRegistry : public Rtl::TInterfacedObject, public IClassRegistry {
    TN_CLASS(TClassRegistry, Rtl::TInterfacedObject, IClassRegistry)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TClassRegistry();
    ~TClassRegistry() override;

    void ClassesMustDescendFrom(Rtl::TClass aClass) override { FRequiredAncestor = aClass; }
    void ClassesMustImplement(const Rtl::TGUID& iid, const std::string& interfaceName) override;
    template <class I>
    void ClassesMustImplement() {
        ClassesMustImplement(I::IID, I::InterfaceName);
    }
    void Clear() override;
    Rtl::TClass Find(const std::string& name) override;
    Rtl::TClass Get(const std::string& name) override;
    int Register(const std::string& name, Rtl::TClass aClass) override;
    int Unregister(const std::string& name) override;
    Rtl::TClass GetClasses(int index) override;
    std::string GetClassNames(int index) override;
    int GetCount() override;
    std::string GetName() override { return FName; }
    void SetName(const std::string& value) override { FName = value; }

    Rtl::TClass RequiredAncestor() const { return FRequiredAncestor; }
    const Rtl::TGUID& RequiredIID() const { return FRequiredIID; }
    const std::string& RequiredInterfaceName() const { return FRequiredInterfaceName; }

private:
    Rtl::TClass FRequiredAncestor = nullptr;
    Rtl::TGUID FRequiredIID;
    std::string FRequiredInterfaceName;
    Rtl::TOwned<Rtl::TStringList> FClasses; // names in order, each carrying its class reference
    std::string FName = "class registry";
};

} // namespace BaseRuntime
