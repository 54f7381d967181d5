#pragma once
// The process-wide register of application properties by path ("System/Charts/Amplification"): a change to a
// registered property refreshes it and every property registered below its path, and look-ups of a named or
// typed sub-property climb from a property to the properties registered at its ancestor paths, so settings are
// inherited along the path. The register stores nothing; the properties are stored by the model.

#include "persistence/intAppProperties.h"
#include "persistence/uZDSystem.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {

using BaseStore::IAppProperty;

// Any interface in searches.
struct INullInterface : Rtl::IInterface {
    TN_INTERFACE(INullInterface, "{00000000-0000-0000-0000-000000000000}");
};

TN_DECLARE_EXCEPTION(EAppProperty, Rtl::Exception);

using TPathIndices = std::vector<std::int32_t>;

// One registration.
struct IAppPropertyMgrInfo : Rtl::IInterface {
    TN_INTERFACE(IAppPropertyMgrInfo, "{3FF13633-C998-444E-9487-17DDDC69BE8E}");
    virtual Rtl::Intf<IAppProperty> GetProperty() = 0;
    virtual std::string GetCaption() = 0;
    virtual std::string GetPath() = 0;
    virtual Rtl::TObject* GetInfoObject() = 0;
};

struct IAppPropertyMgr : Rtl::IInterface {
    TN_INTERFACE(IAppPropertyMgr, "{8B2BA624-14D7-448C-B270-377CDB5A336F}");
    virtual std::int32_t GetCount() = 0;
    // EListError outside 0 .. count-1.
    virtual Rtl::Intf<IAppPropertyMgrInfo> GetItems(std::int32_t index) = 0;
    // A path is registered once: registering again replaces caption and property. EAppProperty for nil.
    virtual std::int32_t Register(const std::string& path, const std::string& caption, IAppProperty* property) = 0;
    // Per registration: "path: caption", an empty line, the property's XML text and a line of hyphens.
    virtual void DumpToFile(const std::string& fileName) = 0;
    // An unknown path does nothing.
    virtual void Unregister(const std::string& path) = 0;
    // Nil when neither the property nor a registered ancestor answers.
    virtual Rtl::Intf<IAppProperty> FindProperty(IAppProperty* property, const std::string& name,
                                                    const Rtl::TGUID& iid) = 0;
    virtual std::int32_t IndexOfPath(const std::string& path) = 0;
    virtual std::int32_t IndexOfProperty(IAppProperty* property) = 0;
    // The property's own index, then those of its registered ancestor paths, nearest first.
    virtual void GetPathIndices(IAppProperty* property, TPathIndices& indices) = 0;
};

class TAppPropertyMgrInfo : public Rtl::TInterfacedObject, public IAppPropertyMgrInfo {
    TN_CLASS(TAppPropertyMgrInfo, Rtl::TInterfacedObject, IAppPropertyMgrInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Rtl::Intf<IAppProperty> GetProperty() override { return FProperty; }
    std::string GetCaption() override { return FCaption; }
    std::string GetPath() override { return FPath; }
    Rtl::TObject* GetInfoObject() override { return this; }

    Rtl::Intf<IAppProperty> FProperty;
    std::string FCaption;
    std::string FPath;
};

class TAppPropertyMgr : public Rtl::TInterfacedObject, public IAppPropertyMgr {
    TN_CLASS(TAppPropertyMgr, Rtl::TInterfacedObject, IAppPropertyMgr)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    ~TAppPropertyMgr() override;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }
    Rtl::Intf<IAppPropertyMgrInfo> GetItems(std::int32_t index) override;
    std::int32_t Register(const std::string& path, const std::string& caption, IAppProperty* property) override;
    void DumpToFile(const std::string& fileName) override;
    void Unregister(const std::string& path) override;
    Rtl::Intf<IAppProperty> FindProperty(IAppProperty* property, const std::string& name,
                                            const Rtl::TGUID& iid) override;
    std::int32_t IndexOfPath(const std::string& path) override;
    std::int32_t IndexOfProperty(IAppProperty* property) override;
    void GetPathIndices(IAppProperty* property, TPathIndices& indices) override;

    // The handler every registered property carries.
    void PropertyModified(Rtl::TObject* sender, BaseStore::IEMRoot* target, const std::string& propertyName,
                          BaseStore::TModificationType type);

private:
    static std::string ParentPath(const std::string& path);
    Rtl::Intf<IAppProperty> FindFrom(std::int32_t index, const std::string& name, const Rtl::TGUID& iid);
    BaseStore::TModificationEvent Handler();
    void Detach(TAppPropertyMgrInfo& info);
    std::vector<Rtl::Intf<TAppPropertyMgrInfo>> FItems;
};

// The one manager of the process, made on first call.
Rtl::Intf<IAppPropertyMgr> AppPropertyMgr();
// Lets the manager go (the end of the package; tests).
void ReleaseAppPropertyMgr();

} // namespace BaseModel
