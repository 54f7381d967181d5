#pragma once
// Application properties: named persistent preference objects (user preferences, chart settings, form layouts)
// with child properties, defaults, a search by name and interface, relayed changes of their children and
// observers told to refresh.

#include "model/intDUDuvModel.h"
#include "persistence/intAppProperties.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {

using BaseStore::IAppProperties;
using BaseStore::IAppProperty;
using BaseStore::TAppPropertyRefreshMethod;
using BaseStore::TAppRefreshObserver;

class TAppProperties;

class TAppProperty : public TEMPersistent, public IAppProperty {
    TN_CLASS(TAppProperty, TEMPersistent, IAppProperty)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    ~TAppProperty() override;
    void Constructed() override;
    void BeforeDestruction() override;

    void Assign(Rtl::TPersistent* source) override;
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    void ClearModified() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    Rtl::Intf<IAppProperties> GetProperties() override;
    void SetProperties(IAppProperties* value) override;
    void AddRefreshNotification(const TAppRefreshObserver& observer) override;
    void ApplyDefaults(bool notify) override;
    void AssignProperty(IAppProperty* source) override;
    Rtl::Intf<IAppProperty> FindProperty(const std::string& name, const Rtl::TGUID& iid) override;
    void Refresh() override;
    void RemoveRefreshNotification(const TAppRefreshObserver& observer) override;
    std::string GetPropertyName() override { return GetName(); }

    std::int32_t RefreshObserverCount() const { return static_cast<std::int32_t>(FObservers.size()); }
    // The modification relay of the child list.
    void ChildrenModified(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                          TModificationType type);

protected:
    void DoClear(bool notify, bool deep) override;
    // Descendants set their own defaults here (the base asks its children).
    virtual void DoApplyDefaults(bool notify) {}

private:
    TAppProperties* ChildList();
    Rtl::Intf<IAppProperties> FProperties;
    std::vector<TAppRefreshObserver> FObservers;
};

class TAppProperties : public TEMPersistent, public IAppProperties {
    TN_CLASS(TAppProperties, TEMPersistent, IAppProperties)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    ~TAppProperties() override;
    void BeforeDestruction() override;
    void Assign(Rtl::TPersistent* source) override;
    void ClearModified() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }
    Rtl::Intf<IAppProperty> GetItems(std::int32_t index) override;
    void SetItems(std::int32_t index, IAppProperty* value) override;
    std::int32_t Add(IAppProperty* value, bool notify) override;
    void AssignList(IAppProperties* source) override;
    void Delete(std::int32_t index) override;
    std::int32_t IndexOf(IAppProperty* value);

    void ItemModified(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName, TModificationType type);

protected:
    void DoClear(bool notify, bool deep) override;

private:
    void Attach(IAppProperty* item);
    void Detach(IAppProperty* item);
    void CheckIndex(std::int32_t index);
    std::vector<Rtl::Intf<IAppProperty>> FItems;
};

// ---- Form properties (their classes come with the application-service package)

struct IZDForm;

// Copies state between the active user's form properties and the windows.
struct IZDFormPropertyMgr : Rtl::IInterface {
    TN_INTERFACE(IZDFormPropertyMgr, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000043}");
    // True when the window's property existed and was applied; a first call makes an empty one.
    virtual bool RestoreForm(IZDForm* form) = 0;
    // The same for a component that keeps its state itself (IZDFormPropertyAware).
    virtual bool RestoreComponent(Rtl::IInterface* component) = 0;
    virtual void SaveForm(IZDForm* form) = 0;
    virtual void SaveComponent(Rtl::IInterface* component) = 0;
    // Stores the user's form preferences when they changed.
    virtual void SaveFormPreferences() = 0;
};

// The default manager: nothing is kept.
class TNullMgr : public Rtl::TInterfacedObject, public IZDFormPropertyMgr {
    TN_CLASS(TNullMgr, Rtl::TInterfacedObject, IZDFormPropertyMgr)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    bool RestoreForm(IZDForm*) override { return false; }
    bool RestoreComponent(Rtl::IInterface*) override { return false; }
    void SaveForm(IZDForm*) override {}
    void SaveComponent(Rtl::IInterface*) override {}
    void SaveFormPreferences() override {}
};

namespace intFormProperties {
// The class the manager is made from (TNullMgr until a package assigns its own before the first call).
Rtl::TClass& FormPropertyMgrClass();
// The process-wide manager, made on first call: EEMException 1049 without a class, 1050 when the class does
// not offer IZDFormPropertyMgr.
Rtl::Intf<IZDFormPropertyMgr> FormPropertyMgr();
// Lets the manager go (the end of the unit; tests).
void ReleaseFormPropertyMgr();
} // namespace intFormProperties

} // namespace BaseModel
