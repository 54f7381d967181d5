#pragma once
// The program's automation server, in place of the platform's COM server object. A program declares the classes
// of its type library; the package that implements a class registers a factory for it; other parts create objects
// by class id or class name, in-process. There is no system registry: registering or unregistering the server is
// a switch the program only reports on.

#include "platform/rtl/Object.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Rtl {

TN_DECLARE_EXCEPTION(EOleSysError, Exception);

// How the program was started, from its command line.
enum TComStartMode {
    smStandalone,  // started by a person
    smAutomation,  // "AUTOMATION" or "EMBEDDING": started to serve automation objects
    smRegServer,   // "REGSERVER": register the server and end
    smUnregServer, // "UNREGSERVER": unregister the server and end
};

enum TClassInstancing { ciInternal, ciSingleInstance, ciMultiInstance };
enum TThreadingModel { tmSingle, tmApartment, tmFree, tmBoth };

using TAutoObjectFactory = std::function<Intf<IInterface>()>;

class TComServer : public TObject {
    TN_CLASS(TComServer, TObject)
public:
    struct TCoClass {
        TGUID ClassId{};
        std::string ClassName;
        TGUID DefaultInterface{};
        TAutoObjectFactory Factory; // empty until an implementation registers
        TClassInstancing Instancing = ciInternal;
        TThreadingModel ThreadingModel = tmApartment;
    };

    explicit TComServer(std::string typeLibraryName = {}) : FTypeLibraryName(std::move(typeLibraryName)) {}

    const std::string& TypeLibraryName() const { return FTypeLibraryName; }
    // Reads the switches "/regserver", "/unregserver", "/automation", "/embedding" (a dash instead of the slash,
    // any letter case); the first one found decides.
    void Initialize(const std::vector<std::string>& arguments);
    TComStartMode StartMode() const { return FStartMode; }

    // A class of the type library; its implementation comes later.
    void DeclareCoClass(const TGUID& classId, const std::string& className, const TGUID& defaultInterface);
    // The implementation of a class (declared or not); a second registration replaces the first.
    void RegisterClassFactory(const TGUID& classId, const std::string& className, TAutoObjectFactory factory,
                              TClassInstancing instancing = ciInternal, TThreadingModel threadingModel = tmApartment);
    void UnRegisterClassFactory(const TGUID& classId);
    // Null when the class is unknown.
    const TCoClass* FindCoClass(const TGUID& classId) const;
    const TCoClass* FindCoClass(const std::string& className) const;
    int CoClassCount() const { return static_cast<int>(FClasses.size()); }
    // A new object of the class; EOleSysError "Class not registered" when there is no factory for it.
    Intf<IInterface> CreateComObject(const TGUID& classId) const;
    Intf<IInterface> CreateOleObject(const std::string& className) const;

private:
    std::string FTypeLibraryName;
    TComStartMode FStartMode = smStandalone;
    std::vector<TCoClass> FClasses;
};

} // namespace Rtl
