#include "service/workbench/scripting/ScriptEngine.h"

#include "platform/rtl/Lists.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Variant.h"
#include "service/workbench/commands/CmdFactory.h"
#include "service/workbench/commands/Command.h"
#include "service/workbench/commands/GenericCmdScript.h"
#include "service/workbench/scripting/CompositeRoot.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <stdexcept>

namespace Scripting {

namespace {

std::int32_t IntArg(const TValue* v, const std::string& method) {
    if (auto i = std::get_if<std::int32_t>(v)) return *i;
    if (auto b = std::get_if<bool>(v)) return *b;
    throw std::runtime_error("Type mismatch: Integer expected for " + method);
}
const std::string& TextArg(const TValue* v, const std::string& method) {
    if (auto s = std::get_if<std::string>(v)) return *s;
    throw std::runtime_error("Type mismatch: String expected for " + method);
}

// The reply of a sent command, waited for in slices of a second so that a stop request ends the wait; other
// threads may use the engine meanwhile. A slice that ends early is no time-out (the channel failed): it passes on.
std::string WaitReply(std::int32_t seqId, std::int32_t timeoutSeconds) {
    std::int32_t left = std::max(timeoutSeconds, 1);
    for (;;) {
        const std::int32_t slice = std::min(left, 1);
        const auto start = std::chrono::steady_clock::now();
        try {
            TBlockingCall let;
            return CommandWorkbench::GetRespStr(seqId, slice);
        } catch (const std::exception&) {
            left -= slice;
            if (StopRequestedHere()) throw TScriptStopped{};
            if (left <= 0 || std::chrono::steady_clock::now() - start < std::chrono::milliseconds(900 * slice)) throw;
        }
    }
}

bool Published(Rtl::TObject* obj, const std::shared_ptr<Rtl::TObject>& owner, const std::string& name, TValue& out);

// An object of the object model seen through its published properties (a response and the objects it holds).
// Every object reached from one response keeps that response alive; the last reference frees it.
class TPublishedObject : public IScriptObject {
public:
    TPublishedObject(Rtl::TObject* obj, std::shared_ptr<Rtl::TObject> owner) : Obj(obj), Owner(std::move(owner)) {}
    std::string ClassName() const override { return std::string(Obj->ClassName()); }
    bool FindMethod(const std::string&, int&) const override { return false; }
    TValue Call(const std::string& name, std::vector<TValue*>&) override {
        throw std::runtime_error("Unknown member " + name);
    }
    bool GetProperty(const std::string& name, TValue& out) const override { return Published(Obj, Owner, name, out); }

private:
    Rtl::TObject* Obj;
    std::shared_ptr<Rtl::TObject> Owner;
};

bool Published(Rtl::TObject* obj, const std::shared_ptr<Rtl::TObject>& owner, const std::string& name, TValue& out) {
    const Rtl::TPropInfo* p = Rtl::GetPropInfo(obj, name);
    if (!p || !p->Getter) return false;
    switch (p->PropType->Kind) {
    case Rtl::tkInteger:
    case Rtl::tkChar:
    case Rtl::tkWChar: out = static_cast<std::int32_t>(Rtl::GetOrdProp(obj, p)); return true;
    case Rtl::tkInt64: {
        const std::int64_t v = Rtl::GetInt64Prop(obj, p);
        if (v < INT32_MIN || v > INT32_MAX) throw std::runtime_error("Integer overflow: " + name);
        out = static_cast<std::int32_t>(v);
        return true;
    }
    case Rtl::tkEnumeration: {
        const std::int64_t v = Rtl::GetOrdProp(obj, p);
        if (Scripting::LowerCase(p->PropType->Name) == "boolean")
            out = v != 0;
        else
            out = static_cast<std::int32_t>(v); // scripts compare with the members' ordinal constants
        return true;
    }
    case Rtl::tkFloat: out = Rtl::GetFloatProp(obj, p); return true;
    case Rtl::tkString:
    case Rtl::tkLString:
    case Rtl::tkWString: out = Rtl::GetStrProp(obj, p); return true;
    case Rtl::tkClass: {
        Rtl::TObject* sub = Rtl::GetObjectProp(obj, p);
        if (auto strings = dynamic_cast<Rtl::TStrings*>(sub)) {
            out = strings->Text();
            return true;
        }
        out = sub ? TValue(std::shared_ptr<IScriptObject>(std::make_shared<TPublishedObject>(sub, owner))) : TValue();
        return true;
    }
    default: return false;
    }
}

class TScriptCommandObject : public IScriptObject {
public:
    explicit TScriptCommandObject(CommandWorkbench::TScriptCommand& c) : Cmd(c), Methods(c.Methods()) {
        for (std::size_t i = 0; i < Methods.size(); ++i) Index.emplace(LowerCase(Methods[i].Name), i);
    }
    std::string ClassName() const override { return std::string(Cmd.ClassName()); }
    const CommandWorkbench::TScriptMethod* Find(const std::string& name) const {
        auto it = Index.find(LowerCase(name));
        return it == Index.end() ? nullptr : &Methods[it->second];
    }
    // Async: the arguments; synchronous: the arguments, the response variable and the time-out in seconds.
    bool FindMethod(const std::string& name, int& argCount) const override {
        auto m = Find(name);
        if (!m) return false;
        argCount = static_cast<int>(m->Args.size()) + (m->Async ? 0 : 2);
        return true;
    }
    TValue Call(const std::string& name, std::vector<TValue*>& args) override {
        auto m = Find(name);
        const std::size_t n = m->Args.size();
        std::int32_t seq = 0;
        std::int32_t timeout = 0;
        if (!m->Async) {
            timeout = IntArg(args[n + 1], name);
            *args[n] = TValue(); // the response is nil after any error
        }
        if (m->CmdNr == 0) { // the generic command: text id, queue, parameter text
            seq = Cmd.ExecuteGenericCmdAsync(TextArg(args[0], name), IntArg(args[1], name), TextArg(args[2], name));
        } else {
            std::vector<std::int32_t> values;
            for (std::size_t i = 0; i < n; ++i) values.push_back(IntArg(args[i], name));
            seq = Cmd.CallAsync(m->Async ? m->Name.substr(0, m->Name.size() - 5) : m->Name, values);
        }
        if (m->Async) return seq;
        Rtl::TPersistent* response = CommandWorkbench::ParseResponse(WaitReply(seq, timeout));
        std::shared_ptr<Rtl::TObject> owner(response, [](Rtl::TObject* o) { o->Free(); });
        *args[n] = std::shared_ptr<IScriptObject>(std::make_shared<TPublishedObject>(response, owner));
        return {};
    }

private:
    CommandWorkbench::TScriptCommand& Cmd;
    std::vector<CommandWorkbench::TScriptMethod> Methods;
    std::map<std::string, std::size_t> Index;
};

// An inner node of the object tree: its children by name. The tree owns them.
class TTreeObject : public IScriptObject {
public:
    TTreeObject(Rtl::TObject* obj, CommandWorkbench::ICompositeMethods* node) : Obj(obj), Node(node) {}
    std::string ClassName() const override { return std::string(Obj->ClassName()); }
    bool FindMethod(const std::string&, int&) const override { return false; }
    TValue Call(const std::string& name, std::vector<TValue*>&) override {
        throw std::runtime_error("Unknown member " + name);
    }
    bool GetProperty(const std::string& name, TValue& out) const override {
        Rtl::TObject* child = Node->GetInstanceForName(name);
        if (!child) return false;
        // One view per child: a script class's method table is made once, not at every use.
        auto& view = Views[child];
        if (!view) view = WrapTreeObject(child);
        out = view;
        return true;
    }

private:
    Rtl::TObject* Obj;
    CommandWorkbench::ICompositeMethods* Node;
    mutable std::map<Rtl::TObject*, std::shared_ptr<IScriptObject>> Views;
};
} // namespace

std::shared_ptr<IScriptObject> WrapScriptCommand(CommandWorkbench::TScriptCommand& command) {
    return std::make_shared<TScriptCommandObject>(command);
}

std::shared_ptr<IScriptObject> WrapTreeObject(Rtl::TObject* object) {
    if (auto cmd = dynamic_cast<CommandWorkbench::TScriptCommand*>(object)) return WrapScriptCommand(*cmd);
    void* node = nullptr;
    if (object && object->GetInterface(CommandWorkbench::ICompositeMethods::IID, &node))
        return std::make_shared<TTreeObject>(object, static_cast<CommandWorkbench::ICompositeMethods*>(node));
    return nullptr;
}

void AddObjectTree(TScriptEngine& engine, CommandWorkbench::ICompositeMethods& root) {
    Rtl::TStringList* names = root.GetNames();
    // The root's list is its own; an inner node hands out a new one.
    const bool own = !dynamic_cast<CommandWorkbench::TCompositeRoot*>(&root);
    for (int i = 0; i < names->Count(); ++i)
        engine.AddObject(names->Strings(i), WrapTreeObject(root.GetInstanceForName(names->Strings(i))));
    if (own) names->Free();
}

bool GetPublished(Rtl::TObject* object, const std::string& name, TValue& out) {
    return Published(object, nullptr, name, out);
}

bool SetPublished(Rtl::TObject* object, const std::string& name, const TValue& value) {
    const Rtl::TPropInfo* p = Rtl::GetPropInfo(object, name);
    if (!p) return false;
    if (!p->Setter && p->PropType->Kind != Rtl::tkClass) throw std::runtime_error("Property " + name + " is read-only");
    auto mismatch = [&](const char* want) { return std::runtime_error(std::string("Type mismatch: ") + want + " expected for " + name); };
    switch (p->PropType->Kind) {
    case Rtl::tkInteger:
    case Rtl::tkInt64:
        if (auto i = std::get_if<std::int32_t>(&value)) return Rtl::SetOrdProp(object, p, *i), true;
        throw mismatch("Integer");
    case Rtl::tkEnumeration:
        if (auto b = std::get_if<bool>(&value)) return Rtl::SetOrdProp(object, p, *b), true;
        if (auto i = std::get_if<std::int32_t>(&value)) return Rtl::SetOrdProp(object, p, *i), true;
        if (auto s = std::get_if<std::string>(&value)) return Rtl::SetEnumProp(object, p, *s), true;
        throw mismatch("Integer");
    case Rtl::tkFloat:
        if (auto d = std::get_if<double>(&value)) return Rtl::SetFloatProp(object, p, *d), true;
        if (auto i = std::get_if<std::int32_t>(&value)) return Rtl::SetFloatProp(object, p, *i), true;
        throw mismatch("number");
    case Rtl::tkString:
    case Rtl::tkLString:
    case Rtl::tkWString:
        if (auto s = std::get_if<std::string>(&value)) return Rtl::SetStrProp(object, p, *s), true;
        throw mismatch("String");
    case Rtl::tkClass:
        if (auto strings = dynamic_cast<Rtl::TStrings*>(Rtl::GetObjectProp(object, p))) {
            if (auto s = std::get_if<std::string>(&value)) return strings->SetText(*s), true;
            throw mismatch("String");
        }
        return false;
    default: return false;
    }
}

void AddWorkbenchRoutines(TScriptEngine& engine) {
    engine.AddRoutine("StrToHex", 1, [](std::vector<TValue*>& a) { return TValue(CommandWorkbench::StrToHex(TextArg(a[0], "StrToHex"))); });
    engine.AddRoutine("DeFormat", 3, [](std::vector<TValue*>& a) {
        Rtl::Variant out;
        CommandWorkbench::DeFormat(TextArg(a[0], "DeFormat"), TextArg(a[1], "DeFormat"), out);
        auto arr = std::make_shared<TArray>();
        arr->Low = Rtl::VarArrayLowBound(out, 1);
        for (int i = arr->Low; i <= Rtl::VarArrayHighBound(out, 1); ++i) {
            const Rtl::Variant v = Rtl::VarArrayGet(out, {i});
            if (v.VarType() == Rtl::varInteger)
                arr->Items.emplace_back(v.AsInteger());
            else
                arr->Items.emplace_back(v.AsString());
        }
        *a[2] = arr;
        return TValue();
    });
    // Every enumeration member of the command tables by its ordinal (a name in two types keeps its first).
    std::set<std::string> seen;
    auto add = [&](const CommandWorkbench::TWireEnum* e) {
        if (!e) return;
        for (std::size_t i = 0; i < e->Members.size(); ++i)
            if (seen.insert(Scripting::LowerCase(e->Members[i])).second)
                engine.AddConstant(e->Members[i], static_cast<std::int32_t>(i));
    };
    for (const auto& c : CommandWorkbench::Components())
        for (const auto& row : c.Table().Rows()) {
            for (const auto& arg : row.Args) add(arg.Enum);
            for (const auto& val : row.Values) add(val.Enum);
        }
}

} // namespace Scripting
