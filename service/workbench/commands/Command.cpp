/*
 * Moves a command's parameters between its object, its settings section and the text sent to the
 * instrument, and takes the reply apart again. ExecuteCmd sends the text and returns a sequence
 * id, which GetRespStr needs to fetch the matching reply; ExtractCommonResp then strips the header
 * and leaves the value lines. Load and Save work through the property table of the actual class.
 * They share the range check flag with CheckRange, which Load switches off while stored values are
 * being set.
 */
#include "service/workbench/commands/Command.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/framework/settings/GenericSettingsAdapter.h"

namespace CommandWorkbench {

namespace SM = CXControls::StringManipulation;
using BasicDeviceAccess::IBasicIA;

namespace {

constexpr const char* kTraceId = "IOSystem";
constexpr std::int32_t kTraceLevel = 50;

Rtl::Intf<IBasicIA> SharedAccess() { return DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess(); }

// "0x" + at least four upper-case hexadecimal digits + " (" + decimal + ")".
std::string CmdNrText(std::int32_t nr) { return Core::Format("0x%.4x (%d)", {nr, nr}); }

// Reads the first line as an integer into value and removes it (all of the text when it holds no line feed).
void TakeLine(std::string& text, std::int32_t& value) {
    // The number is parsed here and the line is removed separately below, so "12\n7\n" gives 12
    // and leaves "7\n". Without the npos test, lf + 1 would wrap to 0 for a text with no line feed
    // and nothing would be erased; callers rely on the empty text to see that the reply has ended.
    SM::Extract(text, "%d\n", {SM::TExtractTarget(value)});
    const std::size_t lf = text.find('\n');
    text.erase(0, lf == std::string::npos ? std::string::npos : lf + 1);
}

} // namespace

// ---- reply header and responses

TCommonResp::TCommonResp(const TExeRunRespRec& rec)
    : Result(static_cast<TCommonExeRunResp>(rec.result)), SeqId(rec.SeqId), ComponentId(rec.componentId),
      CmdNr(rec.cmdNr) {}

const Rtl::TPropertyTable& TCommonResp::PublishedProperties() {
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TCommonResp>()
                                                 .Property("Result", &TCommonResp::Result)
                                                 .Property("SeqId", &TCommonResp::SeqId)
                                                 .Property("ComponentId", &TCommonResp::ComponentId)
                                                 .Property("CmdNr", &TCommonResp::CmdNr)
                                                 .Build();
    return table;
}

TCmdResp::TCmdResp() : FCommonResp(Rtl::New<TCommonResp>()) {}
TCmdResp::TCmdResp(const TExeRunRespRec& rec) : FCommonResp(Rtl::New<TCommonResp>(rec)) {}
// Both constructors create the header object and copying is deleted, so it is never null here and
// is freed exactly once.
TCmdResp::~TCmdResp() { FCommonResp->Free(); }

const Rtl::TPropertyTable& TCmdResp::PublishedProperties() {
    // Published as read-only, so nothing that writes through the property table can replace the
    // object this class owns and frees.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TCmdResp>().ReadOnly("CommonResp", &TCmdResp::CommonResp).Build();
    return table;
}

std::int32_t ConvertEnum(std::int32_t value, TEnumMap map, std::int32_t lastIndex) {
    // Bounded by the map as well as by lastIndex, so too large a last index cannot read past the
    // end. With the map {0, 4, 8}, value 4 gives 1 and value 5 raises the error. Where a value
    // occurs twice, the lower index wins.
    for (std::int32_t i = 0; i <= lastIndex && i < std::int32_t(map.size()); ++i)
        if (map[std::size_t(i)] == value) return i;
    throw Rtl::EConvertError(Core::Format(Messages::ConvertEnumValue, {value}));
}

// ---- TCommand

TCommand::TCommand(Rtl::TComponent* owner, std::int32_t componentId, std::int32_t commandNr, std::string commandName)
    : Rtl::TComponent(owner), FComponentId(componentId), FCommandNr(commandNr), FCommandName(std::move(commandName)) {}

// Name is the component's name from TComponent, not the command name that GetName returns.
const Rtl::TPropertyTable& TCommand::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TCommand>()
            .Property("Name", [](TCommand& c) { return c.Name(); },
                      [](TCommand& c, const std::string& v) { c.SetName(v); })
            .Property("Tag", [](TCommand& c) { return std::int32_t(c.Tag); },
                      [](TCommand& c, std::int32_t v) { c.Tag = v; })
            .Build();
    return table;
}

std::int32_t TCommand::Execute() {
    throw Rtl::EAssertionFailed("TCommand.Execute called: every command class sends its own text");
}

std::int32_t TCommand::ConvertToExplicitOrdEnum(std::string_view typeName, std::int32_t ord) {
    // An empty list of maps matches no type, so the base conversion raises EConvertError for every
    // call until a component class overrides it.
    return ExplicitOrdByMaps({}, typeName, ord);
}

std::int32_t TCommand::ConvertToImplicitOrdEnum(std::string_view typeName, std::int32_t value) {
    return ImplicitOrdByMaps({}, typeName, value);
}

std::int32_t TCommand::ExplicitOrdByMaps(std::span<const TEnumMapEntry> maps, std::string_view typeName,
                                         std::int32_t ord) {
    for (const TEnumMapEntry& m : maps)
        if (m.TypeName == typeName && ord >= 0 && std::size_t(ord) < m.Map.size()) return m.Map[std::size_t(ord)];
    throw Rtl::EConvertError(Core::Format(Messages::ConvertEnumType, {typeName, ord}));
}

std::int32_t TCommand::ImplicitOrdByMaps(std::span<const TEnumMapEntry> maps, std::string_view typeName,
                                         std::int32_t value) {
    // The reverse lookup: with {10, 20}, value 20 gives 1. A known type with an unlisted value
    // raises the error of ConvertEnum, which names only the value; the error below is for an
    // unknown type.
    for (const TEnumMapEntry& m : maps)
        if (m.TypeName == typeName) return ConvertEnum(value, m.Map);
    throw Rtl::EConvertError(Core::Format(Messages::ConvertEnumType, {typeName, value}));
}

std::int32_t TCommand::ExecuteCmd(std::int32_t commandNr, std::string_view format,
                                  const std::vector<Core::TFormatArg>& args, bool clearHandler) {
    Rtl::Intf<IBasicIA> access = SharedAccess();
    // Formatted before the channel is touched, so a formatting error leaves the data handler in
    // place and sends nothing.
    const std::string arguments = SM::FormatFix(format, args);
    // Component 2, command 5 and the arguments "7\n" give "2\n5\n7\n". The arguments must bring
    // their own line feeds, as none is added after them.
    const std::string text = std::to_string(FComponentId) + "\n" + std::to_string(commandNr) + "\n" + arguments;
    // Must come before the send, or a quick reply could still reach the handler. The handler is
    // not put back afterwards.
    if (clearHandler) access->SetOnExeRunChannelData(nullptr);
    const std::int32_t seqId = access->SendExeRunMessage(kStartRnDCommand, text);
    // Traced after the send because the sequence id is not known earlier; a send that throws
    // therefore leaves no entry here.
    access->AddTraceEntry(Rtl::Now(),
                          "ExeCmd -> " + FCommandName + ", MsgNr: " + std::to_string(kStartRnDCommand) +
                              ", SeqId: " + std::to_string(seqId) + ", CompId: " + std::to_string(FComponentId) +
                              ", CmdNr: " + CmdNrText(commandNr) + ", Arguments: " + arguments,
                          kTraceId, kTraceLevel);
    return seqId;
}

std::int32_t TCommand::CheckRange(std::int32_t value, std::int32_t minimum, std::int32_t maximum) const {
    // Both limits are allowed values. For 1 to 10, 10 is returned as it is and 11 raises the
    // error; while Load runs, 11 becomes 1, the minimum, not the nearer limit.
    if (minimum <= value && value <= maximum) return value;
    if (FRangeCheck) throw Rtl::ERangeError(Core::Format(Messages::ValueOutOfRange, {minimum, maximum}));
    return minimum;
}

// This text is the key of the stored parameters. The id keeps commands of the same name in
// different components apart, and a change to the wording would cut off what has already been
// saved.
std::string TCommand::SectionName() const { return "Component Id: " + std::to_string(FComponentId) + ", " + FCommandName; }

void TCommand::Save() {
    SettingsStore::TMetaSettingsAdapter adapter(SettingsStore::sptIniFile, kCommandsIni, SectionName());
    adapter.Save(this);
}

void TCommand::Load() {
    SettingsStore::TMetaSettingsAdapter adapter(SettingsStore::sptIniFile, kCommandsIni, SectionName());
    // Must be off before the adapter sets properties, so that a setter using CheckRange replaces
    // an outlying stored value with the minimum and the remaining parameters still load.
    FRangeCheck = false;
    try {
        adapter.Load(this);
        // The adapter reads a text that is no 32-bit integer as 0, which may well lie inside a range; a hand-edited
        // or damaged value must not become a plausible parameter, so such a value is treated as lying outside.
        SettingsStore::TCXCustomIniFile* store = adapter.Storage();
        const Rtl::TPropertyTable* table = Rtl::GetPropertyTable(ClassType());
        if (table) {
            // The store is opened a second time to see the raw texts, which the property values no
            // longer show. It has to be closed on both ways out, since LoadedTextNoInteger may be
            // overridden and may throw.
            store->OpenINIForRead();
            try {
                for (const Rtl::TPropInfo* prop : table->Items()) {
                    if (!prop->Getter || !prop->Setter || prop->PropType->Kind != Rtl::tkInteger) continue;
                    const std::string text = Rtl::Trim(store->ReadString(prop->Name, ""));
                    std::int32_t value = 0;
                    // Runs after the adapter's load, so the hook can overwrite the 0 already set.
                    // A missing or blank entry is not reported, and the parsed value serves only
                    // for the test.
                    if (!text.empty() && !Rtl::TryStrToInt(text, value)) LoadedTextNoInteger(prop);
                }
            } catch (...) {
                store->CloseINI();
                throw;
            }
            store->CloseINI();
        }
    } catch (...) {
        // Restored on failure too; otherwise the object would go on turning bad values into the
        // minimum silently.
        FRangeCheck = true;
        throw;
    }
    FRangeCheck = true;
}

// Does nothing here, so a class that does not override it keeps the 0.
void TCommand::LoadedTextNoInteger(const Rtl::TPropInfo*) {}

// ---- the reply routines

void ExtractCommonResp(std::string& text, TExeRunRespRec& rec) {
    // The result is read unconditionally, but each later line only while text remains. For
    // "3\n12\n" the record gets result 3 and SeqId 12, its other fields stay as the caller set
    // them, and the trace names no component.
    TakeLine(text, rec.result);
    const Rtl::PTypeInfo resultType = Rtl::TypeInfo<TCommonExeRunResp>();
    // A result no member names is shown by its number.
    const std::string resultName = rec.result >= 0 && rec.result <= 8 ? Rtl::GetEnumName(resultType, rec.result)
                                                                      : std::to_string(rec.result);
    std::string trace = "CmdResp -> Result: " + resultName;
    if (!text.empty()) {
        TakeLine(text, rec.SeqId);
        trace += ", SeqId: " + std::to_string(rec.SeqId);
    }
    if (!text.empty()) {
        TakeLine(text, rec.componentId);
        trace += ", CompId: " + std::to_string(rec.componentId);
    }
    if (!text.empty()) {
        TakeLine(text, rec.cmdNr);
        trace += ", CmdNr: " + CmdNrText(rec.cmdNr);
    }
    if (!text.empty()) trace += ", Arguments: " + text;
    // Traced before the result is checked, so failed commands are recorded as well.
    SharedAccess()->AddTraceEntry(Rtl::Now(), trace, kTraceId, kTraceLevel);
    // By now the header is already gone from the text. ParseResponse therefore creates a response
    // object only for result 0.
    if (rec.result != 0) throw Rtl::Exception(Core::Format(Messages::CommandFailed, {trace}));
}

std::string GetRespStr(std::int32_t seqId, std::int32_t timeoutSeconds) {
    Rtl::Intf<IBasicIA> access = SharedAccess();
    // The wait itself is bounded by the time-out; the main thread's pending calls run once before it. Timers do not:
    // a timer's handler that waits for a reply (the checks' periodic readings) would run again inside itself.
    if (Core::isMainThread()) Core::processCalls();
    std::string reply;
    try {
        access->RecvExeRunMessage(kStartRnDCommand, seqId, reply, timeoutSeconds);
    } catch (Rtl::Exception& e) {
        // The exception is changed through the reference and then rethrown, so it keeps its own
        // type and carries the longer message. Exceptions not derived from Rtl::Exception pass
        // without the sequence id.
        e.SetMessage(e.Message() + Core::Format(Messages::SeqIdSuffix, {seqId}));
        throw;
    }
    return reply;
}

} // namespace CommandWorkbench
