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

namespace Rtl {
class TObject;
}
namespace CommandWorkbench {
class TScriptCommand;
struct ICompositeMethods;
} // namespace CommandWorkbench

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

// A host call that ends because the running script was asked to stop (a command wait): ends the script like the
// engine's own stop, and a script's except does not catch it.
struct TScriptStopped {};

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
    virtual bool SetProperty(const std::string&, const TValue&) { return false; }
    // False once the host object behind it is gone (a closed window's control, a finished thread freed on
    // terminate): every use is then a script error instead of a touch of freed memory.
    virtual bool Alive() const { return true; }
};


struct TNode;
class TBlockingCall;
bool StopRequestedHere();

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
    // The source of a used unit: false when there is none; may throw to refuse the name. Without it every
    // uses clause names a missing unit.
    std::function<bool(const std::string& unit, std::string& source)> OnLoadUnit;
    // Called about every 20 ms while a script runs, so that a main loop the script runs on keeps turning.
    std::function<void()> OnIdle;

    // Lexes, parses and checks; throws TScriptError on the first fault.
    void Load(const std::string& unit, const std::string& source);
    // Runs the main block (if any) of the loaded unit; a routine by name with arguments.
    void Run();
    TValue CallRoutine(const std::string& name, std::vector<TValue> args = {});
    TValue Global(const std::string& name) const;
    bool HasRoutine(const std::string& name) const;
    int ParamCount(const std::string& routine) const; // -1: no such routine
    // The loaded unit's name and the units its uses clauses loaded, each unit after the units it uses.
    const std::string& UnitName() const;
    const std::vector<std::string>& Units() const;
    // Some thread is evaluating in the engine now; this thread is (further down its stack).
    bool Running() const;
    bool RunningHere() const;

    std::uint64_t StepLimit = 0;           // 0: none
    std::atomic<bool> StopRequested{false};

private:
    friend class TBlockingCall;
    friend bool StopRequestedHere();
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};

std::string ToText(const TValue& value);
// ASCII lower case: how the scripts' names compare.
std::string LowerCase(std::string text);

// The units of one folder: a used name must be an identifier and names a regular ".pas" file (not a link) right
// in the folder, found case-insensitively; anything else is refused, so a script cannot read outside its folder.
std::function<bool(const std::string& unit, std::string& source)> UnitsOfFolder(const std::string& folder);

// While a host call waits for something outside (a reply, the user-interface thread), other threads may run in
// the engine this thread is running; the engine is taken back at the end. Scripts of one engine share its
// globals, which the engine guards by one lock held while a thread evaluates.
class TBlockingCall {
public:
    TBlockingCall();
    ~TBlockingCall();
    TBlockingCall(const TBlockingCall&) = delete;
    TBlockingCall& operator=(const TBlockingCall&) = delete;

private:
    void* Lock;
};
// Whether the script this thread is running was asked to stop.
bool StopRequestedHere();

// The command workbench's side (ScriptWorkbench.cpp; the engine itself needs only the standard library).
// A script class: its Async methods (the arguments; the sequence id) and its synchronous ones (the arguments, the
// response variable, the time-out in seconds; the variable gets the reply's object with its published properties,
// nil after an error) by name from its method table.
std::shared_ptr<IScriptObject> WrapScriptCommand(CommandWorkbench::TScriptCommand& command);
// An object of the object tree: a script class, or an inner node whose children are its members; else null.
std::shared_ptr<IScriptObject> WrapTreeObject(Rtl::TObject* object);
// The root's names ("Ctrl", "Module") as the script's objects.
void AddObjectTree(TScriptEngine& engine, CommandWorkbench::ICompositeMethods& root);
// A published property of an object of the object model as a script value (integers, Booleans, enumerations by
// ordinal, texts, floats, objects by their published properties); false when there is none.
bool GetPublished(Rtl::TObject* object, const std::string& name, TValue& out);
// Sets one from a script value (an enumeration by ordinal or member name, a string list from its text).
bool SetPublished(Rtl::TObject* object, const std::string& name, const TValue& value);
// StrToHex, DeFormat (data, format, var values) and the enumeration members of the command tables as constants
// of their ordinals.
void AddWorkbenchRoutines(TScriptEngine& engine);

} // namespace Scripting
