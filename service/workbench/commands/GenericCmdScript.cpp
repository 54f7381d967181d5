/*
 * Offers the commands of a unit's component tables to scripts as method pairs and sends them.
 * Unit() is the one source of those tables, so a derived class changes its methods by overriding
 * it. A synchronous call runs through Call, CallAsync and RowOf to ExecuteCmd, then waits on the
 * sequence id that came back. The generic command skips the tables. The free functions at the end
 * turn text into hexadecimal digits and fixed-width hexadecimal data back into values.
 */
#include "service/workbench/commands/GenericCmdScript.h"

#include "platform/core/Format.h"
#include "platform/rtl/Lists.h"
#include "service/workbench/commands/CmdFactory.h"
#include "service/workbench/commands/GenericCmd.h"

#include <cctype>

namespace CommandWorkbench {

// The base offers nothing: no tables, no generic command, no creator. The object is static because
// callers go on using the returned reference.
const TScriptUnit& TScriptCommand::Unit() const {
    static const TScriptUnit none;
    return none;
}

Rtl::TStringList* TScriptCommand::GetNames() {
    Rtl::TStringList* names = Rtl::New<Rtl::TStringList>();
    if (Unit().Generic) names->Add(GenericCmd::kGenericCmdName);
    for (auto table : Unit().Tables)
        for (const std::string& n : table().CmdNames()) names->Add(n);
    names->Sort();
    return names;
}

Rtl::TObject* TScriptCommand::GetInstanceForName(const std::string& name) {
    return Unit().Create ? Unit().Create(nullptr, GetComponentId(), name) : nullptr;
}

std::vector<TScriptMethod> TScriptCommand::Methods() const {
    std::vector<TScriptMethod> methods;
    if (Unit().Generic) {
        TArgDef id{"CmdId", TValueKind::String}, queue{"QueueNr"}, text{"Parameters", TValueKind::String};
        // Number 0 is also what ExecuteGenericCmdAsync sends. This pair comes from no table row,
        // and CallAsync searches only the tables, so scripts reach it through the two generic
        // methods.
        methods.push_back({GenericCmd::kGenericCmdName, {id, queue, text}, 0, false});
        methods.push_back({std::string(GenericCmd::kGenericCmdName) + "Async", {id, queue, text}, 0, true});
    }
    for (auto table : Unit().Tables)
        for (const TCmdDef& row : table().Rows()) {
            methods.push_back({row.Name, row.Args, row.Nr, false});
            methods.push_back({row.Name + "Async", row.Args, row.Nr, true});
        }
    return methods;
}

// The first match wins, so with a name such as Init in two tables the earlier table decides. The
// name is compared with case and without the Async suffix.
const TCmdDef& TScriptCommand::RowOf(const std::string& command) const {
    for (auto table : Unit().Tables)
        for (const TCmdDef& row : table().Rows())
            if (row.Name == command) return row;
    throw Rtl::Exception(Core::Format(Messages::UnknownScriptMethod, {command, ClassName()}));
}

std::int32_t TScriptCommand::CallAsync(const std::string& command, const std::vector<std::int32_t>& args) {
    const TCmdDef& row = RowOf(command);
    if (args.size() != row.Args.size())
        throw Rtl::Exception(Core::Format(Messages::ScriptArgumentCount, {command, std::int32_t(row.Args.size()), std::int32_t(args.size())}));
    std::vector<Core::TFormatArg> wire;
    std::string format;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const TArgDef& a = row.Args[i];
        std::int32_t v = args[i];
        if (a.Kind == TValueKind::Enumeration) {
            // Callers pass the ordinal, the wire carries the map entry: with the map {96, 384},
            // ordinal 1 goes out as 384 and ordinal 2 raises ERangeError with the bounds 0 and 1.
            const std::int32_t last = std::int32_t(a.Enum->Map.size()) - 1;
            if (v < 0 || v > last) throw Rtl::ERangeError(Core::Format(Messages::ValueOutOfRange, {0, last}));
            v = a.Enum->Map[std::size_t(v)];
        } else if (a.Kind == TValueKind::Boolean) {
            v = v != 0 ? 1 : 0;
        }
        wire.emplace_back(v);
        // One line per value keeps format and wire in step; a command without arguments gets an
        // empty format.
        format += "%d\n";
    }
    return ExecuteCmd(row.Nr, format, wire, true);
}

void TScriptCommand::Call(const std::string& command, const std::vector<std::int32_t>& args, Rtl::TPersistent*& response,
                          std::int32_t timeoutSeconds) {
    // The command is sent before the wait begins; if CallAsync throws, response is left as it was.
    WaitForResponse(response, CallAsync(command, args), timeoutSeconds);
}

std::int32_t TScriptCommand::ExecuteGenericCmdAsync(const std::string& cmdId, std::int32_t queueNr, const std::string& parameters) {
    // The queue gets at least two digits, so 5 becomes 05, and the cast turns a negative number
    // into an eight-digit one.
    return ExecuteCmd(0, "%.4s\n%.2x\n%s\n", {cmdId, std::uint32_t(queueNr), parameters}, false);
}

void TScriptCommand::ExecuteGenericCmd(const std::string& cmdId, std::int32_t queueNr, const std::string& parameters,
                                       Rtl::TPersistent*& response, std::int32_t timeoutSeconds) {
    WaitForResponse(response, ExecuteGenericCmdAsync(cmdId, queueNr, parameters), timeoutSeconds);
}

const TScriptUnit& TGenericCmd::Unit() const {
    static const TScriptUnit unit{{}, true, nullptr};
    return unit;
}

std::string StrToHex(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string r;
    // Unsigned, since a negative char would index outside digits: the byte 0xE9 gives 14 and 9,
    // hence E9.
    for (unsigned char c : text) {
        r += digits[c >> 4];
        r += digits[c & 15];
    }
    return r;
}

namespace {
// Takes one to eight digits, so the result is at most 0xFFFFFFFF and fits the 32-bit cast in
// DeFormat. For 1A it computes 1, then 1 * 16 + 10 = 26.
std::int64_t HexValue(std::string_view piece) {
    if (piece.empty() || piece.size() > 8) throw Rtl::EConvertError("'" + std::string(piece) + "' is not a valid hexadecimal value");
    std::int64_t v = 0;
    for (char c : piece) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw Rtl::EConvertError("'" + std::string(piece) + "' is not a valid hexadecimal value");
        v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
    }
    return v;
}
} // namespace

// With the format %2x%4s, the data 1F4142 gives 31 and AB. The result goes to out last, so an
// exception leaves out unchanged.
void DeFormat(std::string_view data, std::string_view format, Rtl::Variant& out) {
    std::int32_t count = 0;
    for (char c : format) count += c == '%';
    const int bounds[] = {0, count - 1};
    Rtl::Variant result = Rtl::VarArrayCreate(bounds, Rtl::varVariant);
    std::size_t dataPos = 0;
    int element = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        std::size_t j = i + 1;
        std::size_t width = 0;
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) width = width * 10 + std::size_t(format[j++] - '0');
        // Positions are counted from 1.
        if (width == 0) throw Rtl::Exception(Core::Format(Messages::DeFormatNoWidth, {format, std::int32_t(j + 1)}));
        // Data that runs out gives a short or empty piece: an empty one becomes empty text under s
        // but raises EConvertError under x.
        const std::string_view piece = dataPos < data.size() ? data.substr(dataPos, width) : std::string_view();
        const char kind = j < format.size() ? format[j] : '\0';
        Rtl::Variant value;
        if (kind == 's') {
            std::string text;
            for (std::size_t k = 0; k + 1 < piece.size(); k += 2) text += char(HexValue(piece.substr(k, 2)));
            value = Rtl::Variant(text);
        } else if (kind == 'x') {
            // Going through 32 unsigned bits makes FFFFFFFF come out as -1.
            value = Rtl::Variant(std::int32_t(std::uint32_t(HexValue(piece))));
        } else {
            throw Rtl::Exception(Core::Format(Messages::DeFormatInvalid, {format, std::int32_t(j + 1)}));
        }
        Rtl::VarArrayPut(result, value, {element++});
        dataPos += width;
        i = j;
    }
    out = result;
}

} // namespace CommandWorkbench
