#pragma once
// Unit Command: the base of every R&D command object and of every response, and the routines that send a command
// text over exe-run message 1000, fetch its reply by sequence id and check the reply's header.
//
// A command object keeps its parameters as published properties (the Rtl property tables), remembers them in its
// section of Commands.ini, and turns itself into the line text "component\ncommand\nargument\n...". Each
// component has one base class between TCommand and its command classes that answers the enumeration
// conversions from the component's maps (TEnumMapEntry tables through ExplicitOrdByMaps and ImplicitOrdByMaps). A reply is "result\nSeqId\n
// component\ncommand\nvalue\n..."; ExtractCommonResp strips and checks the four header lines and a response
// class (a TCmdResp) reads the value lines with ExtractFix.
//
// One command object is used by one thread at a time; several threads may have orders outstanding on the shared
// access object, whose replies are matched by sequence id.

#include "platform/core/Format.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/TypInfo.h"
#include "service/access/basic/BasicIAIntf.h"
#include "service/packs/cxcontrols/StringManipulation.h"
#include "service/workbench/commands/CompIdXML.h" // GetDescriptionsFor, the component table

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace CommandWorkbench {

using BasicDeviceAccess::TCommonExeRunResp;

// The exe-run message number of every R&D command and its reply.
inline constexpr std::uint32_t kStartRnDCommand = 1000;

namespace Messages {
inline constexpr const char* ValueOutOfRange = "Value must be between %d and %d.";
inline constexpr const char* ConvertEnumType = "Converting enum %s, value %d failed.";
inline constexpr const char* ConvertEnumValue = "Converting enum (ord = %d) failed.";
inline constexpr const char* CommandFailed = "Command failed:\n%s";
inline constexpr const char* SeqIdSuffix = ". Command SeqId = %d.";
} // namespace Messages

// ---- the reply header

// The four header lines of a reply, in wire order.
struct TExeRunRespRec {
    std::int32_t result = 0; // ordinal of TCommonExeRunResp
    std::int32_t SeqId = 0;
    std::int32_t componentId = 0;
    std::int32_t cmdNr = 0;
};

class TCommonResp : public Rtl::TPersistent {
    TN_CLASS(TCommonResp, Rtl::TPersistent)
public:
    TCommonResp() = default;
    explicit TCommonResp(const TExeRunRespRec& rec);
    static const Rtl::TPropertyTable& PublishedProperties();

    TCommonExeRunResp Result = TCommonExeRunResp::cerDone;
    std::int32_t SeqId = 0;
    std::int32_t ComponentId = 0;
    std::int32_t CmdNr = 0;
};

// ---- enumeration maps

// The values sent for the members of one enumeration, indexed by the member's ordinal.
using TEnumMap = std::span<const std::int32_t>;
// One enumeration a component sends, by its type name ("TEEventState").
struct TEnumMapEntry {
    std::string_view TypeName;
    TEnumMap Map;
};

// The index of the first entry from 0 to lastIndex equal to value; EConvertError "Converting enum (ord = %d)
// failed." when none is (also for a last index below 0).
std::int32_t ConvertEnum(std::int32_t value, TEnumMap map, std::int32_t lastIndex);
inline std::int32_t ConvertEnum(std::int32_t value, TEnumMap map) {
    return ConvertEnum(value, map, std::int32_t(map.size()) - 1);
}

// The base of every response class: CommonResp (created and freed with the response) comes first among the
// published properties, the reply's values follow in wire order. A response class reads the value lines with
// ExtractFix by its format ("%d\n" per integer, "%s\n" per string, an empty format for none); an enumeration
// value is read into an integer and stored as ConvertEnum of it over its map, a Boolean as value != 0.
class TCmdResp : public Rtl::TPersistent {
    TN_CLASS(TCmdResp, Rtl::TPersistent)
public:
    TCmdResp();
    explicit TCmdResp(const TExeRunRespRec& rec);
    ~TCmdResp() override;
    TCmdResp(const TCmdResp&) = delete;
    TCmdResp& operator=(const TCmdResp&) = delete;
    static const Rtl::TPropertyTable& PublishedProperties();

    TCommonResp* CommonResp() const { return FCommonResp; }

private:
    TCommonResp* FCommonResp;
};

// ---- the command base

class TCommand : public Rtl::TComponent {
    TN_CLASS(TCommand, Rtl::TComponent)
public:
    TCommand() : TCommand(nullptr, 0, 0, "") {}
    TCommand(Rtl::TComponent* owner, std::int32_t componentId, std::int32_t commandNr, std::string commandName);
    static const Rtl::TPropertyTable& PublishedProperties();

    // Saves the parameters and sends the command; the sequence id. Every command class overrides it; the base's
    // is a programming error (EAssertionFailed).
    virtual std::int32_t Execute();
    // The wire value of an enumeration member of the type named, and back; TCommand knows no enumeration.
    virtual std::int32_t ConvertToExplicitOrdEnum(std::string_view typeName, std::int32_t ord);
    virtual std::int32_t ConvertToImplicitOrdEnum(std::string_view typeName, std::int32_t value);

    // Builds the text (component and command number, then FormatFix of the format and the arguments), sends it
    // as exe-run 1000 and traces it; the sequence id. clearHandler removes the exe-run data handler first, so
    // the reply stays queued for GetRespStr.
    std::int32_t ExecuteCmd(std::int32_t commandNr, std::string_view format, const std::vector<Core::TFormatArg>& args,
                            bool clearHandler);
    // The value when minimum <= value <= maximum; otherwise ERangeError "Value must be between %d and %d." while
    // the range check is on (the caller keeps its old value), the minimum while Load runs.
    std::int32_t CheckRange(std::int32_t value, std::int32_t minimum, std::int32_t maximum) const;

    std::int32_t GetCommandId() const { return FCommandNr; }
    std::int32_t GetComponentId() const { return FComponentId; }
    const std::string& GetName() const { return FCommandName; }
    bool RangeCheck() const { return FRangeCheck; }
    // "Component Id: <id>, <command name>"
    std::string SectionName() const;

    // The published properties from or to the command's Commands.ini section. A stored integer that is no 32-bit
    // integer text ("abc", "4294967296") counts as outside its parameter's range (see LoadedTextNoInteger).
    void Load();
    void Save();

protected:
    // Load found a text that is no 32-bit integer for this integer property and left the adapter's 0 in it; a
    // command whose parameter has a range takes the value as outside it. Called while the range check is off.
    virtual void LoadedTextNoInteger(const Rtl::TPropInfo* prop);
    // The conversions of a component base class: the map of the type named (exact, case-sensitive).
    static std::int32_t ExplicitOrdByMaps(std::span<const TEnumMapEntry> maps, std::string_view typeName,
                                          std::int32_t ord);
    static std::int32_t ImplicitOrdByMaps(std::span<const TEnumMapEntry> maps, std::string_view typeName,
                                          std::int32_t value);

private:
    std::int32_t FComponentId;
    std::int32_t FCommandNr;
    std::string FCommandName;
    bool FRangeCheck = true;
};

// The file the command objects keep their parameters in (beside the program's settings).
inline constexpr const char* kCommandsIni = "Commands.ini";

// Parses and removes the header lines of a reply into rec, traces the reply ("CmdResp -> Result: ..."), and
// raises "Command failed:\n<trace text>" for a result other than cerDone. Header lines that are missing leave
// their fields as they were.
void ExtractCommonResp(std::string& text, TExeRunRespRec& rec);
// The reply text of the order; on the main thread pending calls (not timers) run once before the wait, and calls
// other threads send are served during it. The access layer's
// error ends in ". Command SeqId = <id>.".
std::string GetRespStr(std::int32_t seqId, std::int32_t timeoutSeconds);

} // namespace CommandWorkbench
