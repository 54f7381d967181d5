#pragma once
// The base of the application object: name, title and version of the program, a running or shut-down state, the
// main window's GUI services and the publisher; and the small sorted list of creatable object types.

#include "foundation/framework/services/intQblPublisher.h"
#include "persistence/uZDSystem.h"
#include "platform/rtl/Interface.h"
#include "ui/shell/impViTree.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseViews {

enum TViApplicationState { asShutdown, asRunning };

TN_DECLARE_NELKO_EXCEPTION(EViApplication, BaseRuntime::ENelkoException, 100);

// Services of the main window handed to the application and to every pane; the main window defines them.
struct IGUIServices : Rtl::IInterface {
    TN_INTERFACE(IGUIServices, "{1D0B5E60-3A7C-4B52-9E11-6C2F8A0D4B01}");
};

// The state's accessors carry the word Application: the application object is also a service, whose own
// state they must not hide.
struct IViApplication : Rtl::IInterface {
    TN_INTERFACE(IViApplication, "{1D0B5E60-3A7C-4B52-9E11-6C2F8A0D4B02}");
    virtual Rtl::Intf<IGUIServices> GetGUIServices() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetNameAndVersion() = 0;
    virtual TViApplicationState GetApplicationState() = 0;
    virtual std::string GetTitle() = 0;
    virtual std::string GetVersion() = 0;
    virtual Rtl::Intf<BaseRuntime::IPublisher> GetViPublisher() = 0;
    virtual void Initialize() = 0;
    virtual void SetGUIServices(IGUIServices* value) = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual void SetApplicationState(TViApplicationState value) = 0;
    virtual void SetTitle(const std::string& value) = 0;
    virtual void SetVersion(const std::string& value) = 0;
    virtual void Shutdown() = 0;
};

// Name, title and version come from the program's build-time version data.
class TBaseViApplication : public TViTreeRoot, public IViApplication {
    TN_CLASS(TBaseViApplication, TViTreeRoot, IViApplication)
    TN_FORWARD_IINTERFACE(TViTreeRoot)
public:
    TBaseViApplication();
    ~TBaseViApplication() override;

    Rtl::Intf<IGUIServices> GetGUIServices() override { return FGUIServices; }
    std::string GetName() override { return FName; }
    std::string GetNameAndVersion() override { return FName + " " + FVersion; }
    TViApplicationState GetApplicationState() override { return FState; }
    std::string GetTitle() override { return FTitle; }
    std::string GetVersion() override { return FVersion; }
    // Rtl::EAssertionFailed here: descendants return their publisher.
    Rtl::Intf<BaseRuntime::IPublisher> GetViPublisher() override;
    void Initialize() override { FState = asRunning; }
    void SetGUIServices(IGUIServices* value) override { FGUIServices = value; }
    void SetName(const std::string& value) override { FName = value; }
    void SetApplicationState(TViApplicationState value) override { FState = value; }
    void SetTitle(const std::string& value) override { FTitle = value; }
    // A changed version is written to the application event log ("Version: %s").
    void SetVersion(const std::string& value) override;
    void Shutdown() override;

protected:
    Rtl::Intf<IGUIServices> FGUIServices;
    std::string FTitle, FName, FVersion;
    TViApplicationState FState = asShutdown;
};

class TLegacyViApplication : public TBaseViApplication {
    TN_CLASS(TLegacyViApplication, TBaseViApplication)
public:
    TLegacyViApplication();
    Rtl::Intf<BaseRuntime::IPublisher> GetViPublisher() override { return FPublisher; }
    void Shutdown() override;

private:
    Rtl::Intf<BaseRuntime::IPublisher> FPublisher;
};

struct TObjectClassRec {
    std::string ObjectType;
    Rtl::TClass ObjectClass = nullptr;
    bool UserCanCreate = false;
};

// Creatable object types, sorted by type compared without regard to case.
class TObjectClassList {
public:
    std::int32_t AddObjectClass(const std::string& objectType, Rtl::TClass objectClass, bool userCanCreate);
    Rtl::TClass GetObjectClasses(std::int32_t index) const { return At(index).ObjectClass; }
    std::string GetObjectTypes(std::int32_t index) const { return At(index).ObjectType; }
    bool GetUserCanCreate(std::int32_t index) const { return At(index).UserCanCreate; }
    std::int32_t IndexOfKey(const std::string& objectType) const;
    std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }

private:
    const TObjectClassRec& At(std::int32_t index) const;
    std::vector<TObjectClassRec> FItems;
};

} // namespace BaseViews
