#pragma once
// Unit GenericCmdScript: what the thirteen script classes share. A script object is a command without owner for
// its component (number -1, empty name, never kept in Commands.ini) that sends the commands of its tables itself:
// per command one Async method (the arguments; returns the sequence id) and one synchronous method (the
// arguments, the response variable, the time-out in seconds). The methods come from the component tables; the
// method table lists them for the script engine. Integers go out unchecked, enumerations as their map entries,
// Booleans as 1 or 0, and every Async method but the generic one clears the access object's exe-run handler first,
// so that the reply waits for the calling thread.

#include "platform/rtl/Variant.h"
#include "service/workbench/commands/CommandTable.h"
#include "service/workbench/commands/Composite.h"

#include <span>
#include <string>
#include <vector>

namespace CommandWorkbench {

namespace Messages {
inline constexpr const char* UnknownScriptMethod = "Unknown method %s of %s.";
inline constexpr const char* ScriptArgumentCount = "%s takes %d arguments, not %d.";
inline constexpr const char* DeFormatNoWidth = "Format string '%s' at pos %d has no width value.";
inline constexpr const char* DeFormatInvalid = "Format string '%s' at pos %d is not valid.";
} // namespace Messages

// One method that scripts call: its name, its arguments in wire order (kind and enumeration type), the command it
// sends and whether it is the Async twin (the synchronous one takes the response variable and the time-out too).
struct TScriptMethod {
    std::string Name;
    std::vector<TArgDef> Args;
    std::int32_t CmdNr = 0;
    bool Async = false;
};

// The commands a script class offers: its component tables (own first, then inherited), whether it offers the
// generic command, and the creator GetInstanceForName uses (null: none).
struct TScriptUnit {
    std::vector<const TComponentCommands& (*)()> Tables;
    bool Generic = false;
    TCmdCreator Create = nullptr;
};

// The base of the script classes.
class TScriptCommand : public TCommand, public ICompositeMethods {
    TN_CLASS(TScriptCommand, TCommand, ICompositeMethods)
    TN_FORWARD_IINTERFACE(TCommand)
public:
    explicit TScriptCommand(std::int32_t componentId = 0) : TCommand(nullptr, componentId, -1, "") {}
    virtual const TScriptUnit& Unit() const;

    // The names of the unit's commands (and "ExecuteGenericCmd" where offered), sorted.
    Rtl::TStringList* GetNames() override;
    // A new command object without owner from the unit's creator, or null.
    Rtl::TObject* GetInstanceForName(const std::string& name) override;

    // Every method pair, in table order.
    std::vector<TScriptMethod> Methods() const;
    // The Async method of a command: the arguments by position (ordinals for enumerations, 0 or not for Booleans).
    std::int32_t CallAsync(const std::string& command, const std::vector<std::int32_t>& args);
    // The synchronous method: the response variable gets the reply's object (see WaitForResponse).
    void Call(const std::string& command, const std::vector<std::int32_t>& args, Rtl::TPersistent*& response,
              std::int32_t timeoutSeconds);

    // The generic command by its text id: at most four characters of it, the queue in hexadecimal, the
    // parameter text; the exe-run handler is left as it is.
    std::int32_t ExecuteGenericCmdAsync(const std::string& cmdId, std::int32_t queueNr, const std::string& parameters);
    void ExecuteGenericCmd(const std::string& cmdId, std::int32_t queueNr, const std::string& parameters,
                           Rtl::TPersistent*& response, std::int32_t timeoutSeconds);

private:
    const TCmdDef& RowOf(const std::string& command) const;
};

// The generic script class: only the generic command; no children.
class TGenericCmd : public TScriptCommand {
    TN_CLASS(TGenericCmd, TScriptCommand)
public:
    explicit TGenericCmd(std::int32_t componentId = 0) : TScriptCommand(componentId) {}
    const TScriptUnit& Unit() const override;
};

// Each character as two upper-case hexadecimal digits ("AB" -> "4142").
std::string StrToHex(std::string_view text);
// Splits a fixed-width data text by a format of "%<width>s" (hexadecimal pairs as characters) and "%<width>x" (one
// hexadecimal number) pieces into a zero-based array of variants.
void DeFormat(std::string_view data, std::string_view format, Rtl::Variant& out);

} // namespace CommandWorkbench
