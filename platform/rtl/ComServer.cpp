#include "platform/rtl/ComServer.h"

#include "platform/rtl/Classes.h"

#include <algorithm>

namespace Rtl {

namespace {
Rtl::TClassRegistrar regComServer(TComServer::StaticClass());

bool SameGUID(const TGUID& a, const TGUID& b) { return a == b; }

// "/name" or "-name", any letter case.
bool IsSwitch(const std::string& argument, const char* name) {
    if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) return false;
    return SameText(argument.substr(1), name);
}
} // namespace

void TComServer::Initialize(const std::vector<std::string>& arguments) {
    for (const std::string& a : arguments) {
        if (IsSwitch(a, "regserver")) {
            FStartMode = smRegServer;
            return;
        }
        if (IsSwitch(a, "unregserver")) {
            FStartMode = smUnregServer;
            return;
        }
        if (IsSwitch(a, "automation") || IsSwitch(a, "embedding")) {
            FStartMode = smAutomation;
            return;
        }
    }
}

void TComServer::DeclareCoClass(const TGUID& classId, const std::string& className, const TGUID& defaultInterface) {
    for (TCoClass& c : FClasses)
        if (SameGUID(c.ClassId, classId)) {
            c.ClassName = className;
            c.DefaultInterface = defaultInterface;
            return;
        }
    TCoClass c;
    c.ClassId = classId;
    c.ClassName = className;
    c.DefaultInterface = defaultInterface;
    FClasses.push_back(std::move(c));
}

void TComServer::RegisterClassFactory(const TGUID& classId, const std::string& className, TAutoObjectFactory factory,
                                      TClassInstancing instancing, TThreadingModel threadingModel) {
    auto it = std::find_if(FClasses.begin(), FClasses.end(), [&](const TCoClass& c) { return SameGUID(c.ClassId, classId); });
    if (it == FClasses.end()) {
        FClasses.push_back(TCoClass{});
        it = FClasses.end() - 1;
        it->ClassId = classId;
    }
    if (!className.empty()) it->ClassName = className;
    it->Factory = std::move(factory);
    it->Instancing = instancing;
    it->ThreadingModel = threadingModel;
}

void TComServer::UnRegisterClassFactory(const TGUID& classId) {
    for (TCoClass& c : FClasses)
        if (SameGUID(c.ClassId, classId)) c.Factory = nullptr;
}

const TComServer::TCoClass* TComServer::FindCoClass(const TGUID& classId) const {
    for (const TCoClass& c : FClasses)
        if (SameGUID(c.ClassId, classId)) return &c;
    return nullptr;
}

const TComServer::TCoClass* TComServer::FindCoClass(const std::string& className) const {
    for (const TCoClass& c : FClasses)
        if (SameText(c.ClassName, className)) return &c;
    return nullptr;
}

Intf<IInterface> TComServer::CreateComObject(const TGUID& classId) const {
    const TCoClass* c = FindCoClass(classId);
    if (!c || !c->Factory) throw EOleSysError("Class not registered");
    return c->Factory();
}

Intf<IInterface> TComServer::CreateOleObject(const std::string& className) const {
    const TCoClass* c = FindCoClass(className);
    if (!c || !c->Factory) throw EOleSysError("Invalid class string");
    return c->Factory();
}

} // namespace Rtl
