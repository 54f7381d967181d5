#include "service/workbench/scripting/ScriptEngine.h"

#include "service/workbench/commands/GenericCmdScript.h"

#include <algorithm>
#include <stdexcept>

namespace Scripting {

namespace {
std::string LowerName(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
} // namespace

namespace {
class TScriptCommandObject : public IScriptObject {
public:
    explicit TScriptCommandObject(CommandWorkbench::TScriptCommand& c) : Cmd(c), Methods(c.Methods()) {}
    std::string ClassName() const override { return std::string(Cmd.ClassName()); }
    const CommandWorkbench::TScriptMethod* Find(const std::string& name) const {
        for (auto& m : Methods)
            if (LowerName(m.Name) == LowerName(name)) return &m;
        return nullptr;
    }
    bool FindMethod(const std::string& name, int& argCount) const override {
        auto m = Find(name);
        if (!m || !m->Async) return false; // the synchronous form with its response variable comes with the runner
        argCount = static_cast<int>(m->Args.size());
        return true;
    }
    TValue Call(const std::string& name, std::vector<TValue*>& args) override {
        auto m = Find(name);
        if (m->CmdNr == 0 && args.size() == 3) { // the generic command: text id, queue, parameter text
            auto id = std::get_if<std::string>(args[0]);
            auto queue = std::get_if<std::int32_t>(args[1]);
            auto text = std::get_if<std::string>(args[2]);
            if (!id || !queue || !text) throw std::runtime_error("Type mismatch: (String, Integer, String) expected for " + name);
            return Cmd.ExecuteGenericCmdAsync(*id, *queue, *text);
        }
        std::vector<std::int32_t> values;
        for (TValue* a : args) {
            if (auto i = std::get_if<std::int32_t>(a))
                values.push_back(*i);
            else if (auto b = std::get_if<bool>(a))
                values.push_back(*b);
            else
                throw std::runtime_error("Type mismatch: Integer expected for " + name);
        }
        std::string command = m->Name.substr(0, m->Name.size() - 5); // without "Async"
        return Cmd.CallAsync(command, values);
    }

private:
    CommandWorkbench::TScriptCommand& Cmd;
    std::vector<CommandWorkbench::TScriptMethod> Methods;
};
} // namespace

std::shared_ptr<IScriptObject> WrapScriptCommand(CommandWorkbench::TScriptCommand& command) {
    return std::make_shared<TScriptCommandObject>(command);
}

void AddWorkbenchRoutines(TScriptEngine& engine) {
    engine.AddRoutine("StrToHex", 1, [](std::vector<TValue*>& a) {
        auto text = std::get_if<std::string>(a[0]);
        if (!text) throw std::runtime_error("Type mismatch: String expected");
        return TValue(CommandWorkbench::StrToHex(*text));
    });
}

} // namespace Scripting
