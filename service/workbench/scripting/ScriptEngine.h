#pragma once
// The service scripts' interpreter: a lexer, a parser to a syntax tree, a checker that runs before anything else and
// a tree-walking evaluator. Scripts reach only what the engine is given (host objects, registered routines and the
// small runtime library below); every fault, also a bound hit (steps, call and source depth, string and array
// sizes), is a TScriptError with its unit, line and column, never a crash or a foreign exception.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace CommandWorkbench {
class TScriptCommand;
}

namespace Scripting {

inline constexpr int MaxDepth = 256;                     // source nesting and calls
inline constexpr std::size_t MaxElements = 16u << 20;    // characters of a string, elements of an array

struct TScriptPos {
    std::string Unit;
    int Line = 0;
    int Column = 0;
};

class TScriptError : public std::runtime_error {
public:
    TScriptError(TScriptPos pos, const std::string& message);
    TScriptPos Pos;
    std::string Message;
};

class IScriptObject;
struct TArray;
using TValue = std::variant<std::monostate, std::int32_t, double, bool, std::string, std::shared_ptr<TArray>,
                            std::shared_ptr<IScriptObject>>;
struct TArray {
    std::int32_t Low = 0;
    std::vector<TValue> Items;
};

// What a script sees of a host object: methods by name (a negative count takes any number) and properties.
class IScriptObject {
public:
    virtual ~IScriptObject() = default;
    virtual std::string ClassName() const = 0;
    virtual bool FindMethod(const std::string& name, int& argCount) const = 0;
    // Arguments are the caller's slots, so var responses can be written.
    virtual TValue Call(const std::string& name, std::vector<TValue*>& args) = 0;
    virtual bool GetProperty(const std::string&, TValue&) const { return false; }
};


struct TNode;

class TScriptEngine {
public:
    TScriptEngine();
    ~TScriptEngine();
    TScriptEngine(const TScriptEngine&) = delete;
    TScriptEngine& operator=(const TScriptEngine&) = delete;

    using TRoutine = std::function<TValue(std::vector<TValue*>&)>;
    void AddObject(const std::string& name, std::shared_ptr<IScriptObject> object);
    void AddRoutine(const std::string& name, int argCount, TRoutine routine);
    void AddConstant(const std::string& name, TValue value);
    std::function<void(const std::string&)> OnShowMessage;

    // Lexes, parses and checks; throws TScriptError on the first fault.
    void Load(const std::string& unit, const std::string& source);
    // Runs the main block (if any) of the loaded unit; a routine by name with arguments.
    void Run();
    TValue CallRoutine(const std::string& name, std::vector<TValue> args = {});
    TValue Global(const std::string& name) const;

    std::uint64_t StepLimit = 0;           // 0: none
    std::atomic<bool> StopRequested{false};

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};

std::string ToText(const TValue& value);

// The command workbench's side (ScriptWorkbench.cpp; the engine itself needs only the standard library):
// a script class's Async methods by name from its method table, the generic one with its texts.
std::shared_ptr<IScriptObject> WrapScriptCommand(CommandWorkbench::TScriptCommand& command);
// StrToHex for scripts.
void AddWorkbenchRoutines(TScriptEngine& engine);

} // namespace Scripting
