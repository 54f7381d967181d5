#pragma once
// Application properties as every package sees them: persistent preference objects with child properties,
// defaults, a search by name and interface, and observers told to refresh. The experiment model implements them.

#include "platform/rtl/Interface.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/Object.h"

#include <cstdint>
#include <string>

namespace BaseStore {

struct IAppProperty;
struct IAppProperties;

using TAppPropertyRefreshMethod = Rtl::TMethod<void(IAppProperty* property)>;

// A refresh observer: the method and the object it belongs to (whose class names a forgotten observer).
struct TAppRefreshObserver {
    TAppPropertyRefreshMethod Method;
    Rtl::TObject* Object = nullptr;
    template <auto M, class C>
    static TAppRefreshObserver Of(C* object) {
        return {TAppPropertyRefreshMethod::template Bind<M>(object), object};
    }
    friend bool operator==(const TAppRefreshObserver& a, const TAppRefreshObserver& b) { return a.Method == b.Method; }
};

// The object answers IEMPersistent as well.
struct IAppProperty : Rtl::IInterface {
    TN_INTERFACE(IAppProperty, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000041}");
    virtual Rtl::Intf<IAppProperties> GetProperties() = 0;
    virtual void SetProperties(IAppProperties* value) = 0;
    virtual void AddRefreshNotification(const TAppRefreshObserver& observer) = 0;
    virtual void ApplyDefaults(bool notify) = 0;
    virtual void AssignProperty(IAppProperty* source) = 0;
    // This property or the first match in its tree (depth first); nil when none. An empty name and the null id
    // match anything.
    virtual Rtl::Intf<IAppProperty> FindProperty(const std::string& name, const Rtl::TGUID& iid) = 0;
    virtual void Refresh() = 0;
    virtual void RemoveRefreshNotification(const TAppRefreshObserver& observer) = 0;
    virtual std::string GetPropertyName() = 0;
};

// The object answers IEMPersistent as well.
struct IAppProperties : Rtl::IInterface {
    TN_INTERFACE(IAppProperties, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000042}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IAppProperty> GetItems(std::int32_t index) = 0;
    virtual void SetItems(std::int32_t index, IAppProperty* value) = 0;
    virtual std::int32_t Add(IAppProperty* value, bool notify) = 0;
    virtual void AssignList(IAppProperties* source) = 0;
    virtual void Delete(std::int32_t index) = 0;
};

} // namespace BaseStore
