#pragma once
// Unit CommandTable: the command and response classes of a component made from one table of rows. A row names the
// command number, the command name, the arguments in wire order (type, range, default, map) and the reply values in
// wire order; from the table come the component's base class, one command class ("T" + name + "Cmd") and one
// response class ("T" + name + "Resp") per row, their published properties, the command-name table and the two
// creators. The classes are classes of the object model (class name, parent, published properties); in C++ every
// command object is a TTableCmd and every response a TTableResp that reach their row.
//
// A table is built once, on first use, and lives to the end of the process.

#include "service/workbench/commands/Command.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace CommandWorkbench {

// An enumeration that goes on the wire: its members in ordinal order and the value sent for each.
struct TWireEnum {
    std::string_view TypeName;
    std::span<const char* const> Members;
    TEnumMap Map;
};
// The two must have one entry per member.
template <std::size_t N>
constexpr TWireEnum WireEnum(std::string_view typeName, const char* const (&members)[N], const std::int32_t (&map)[N]) {
    return TWireEnum{typeName, members, map};
}

enum class TValueKind : std::uint8_t { Integer, Enumeration, Boolean, String };

// One argument of a command, in wire order. An integer with Checked set goes through CheckRange on every write.
struct TArgDef {
    std::string Name;
    TValueKind Kind = TValueKind::Integer;
    std::int32_t Min = 0;
    std::int32_t Max = 0;
    std::int32_t Default = 0; // the ordinal for an enumeration, 0 or 1 for a Boolean
    bool Checked = false;
    const TWireEnum* Enum = nullptr;
};
// An integer within min..max.
TArgDef Int(std::string name, std::int32_t min, std::int32_t max, std::int32_t def);
// An integer that takes every 32-bit value.
TArgDef AnyInt(std::string name, std::int32_t def = 0);
// An enumeration member, sent as its map entry; default the member of that ordinal.
TArgDef EnumArg(std::string name, const TWireEnum& type, std::int32_t def = 0);
// A Boolean sent as 0 or 1.
TArgDef BoolArg(std::string name, bool def = false);

// One value of a reply, in wire order.
struct TValueDef {
    std::string Name;
    TValueKind Kind = TValueKind::Integer;
    const TWireEnum* Enum = nullptr;
};
TValueDef Val(std::string name);                           // 32-bit integer
TValueDef TextVal(std::string name);                       // text up to the line feed
TValueDef EnumVal(std::string name, const TWireEnum& type); // read through the type's map
TValueDef BoolVal(std::string name);                       // true for any value other than 0

// Names built by number: prefix + i + suffix for i = from..to (decimal, no leading zeros).
std::vector<std::string> Numbered(std::string_view prefix, int from, int to, std::string_view suffix = "");
std::vector<TArgDef> IntArgs(const std::vector<std::string>& names, std::int32_t min, std::int32_t max, std::int32_t def);
std::vector<TValueDef> Vals(const std::vector<std::string>& names);
template <class T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct TCmdDef {
    std::int32_t Nr = 0;
    std::string Name;
    std::vector<TArgDef> Args;
    std::vector<TValueDef> Values;
};

class TTableCmd;
class TTableResp;

using TCmdCreator = TCommand* (*)(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name);
using TRespCreator = Rtl::TPersistent* (*)(const TExeRunRespRec& rec, const std::string& data);

// The classes of one component made from its rows.
class TComponentCommands {
public:
    // baseName: the component's base class ("TCtrlCommonBaseCmd"); enums: the types its base class converts;
    // the creators asked when no row matches.
    TComponentCommands(std::string baseName, std::vector<const TWireEnum*> enums, std::vector<TCmdDef> rows,
                       TCmdCreator cmdFallback, TRespCreator respFallback);
    TComponentCommands(const TComponentCommands&) = delete;
    TComponentCommands& operator=(const TComponentCommands&) = delete;

    const std::vector<TCmdDef>& Rows() const { return FRows; }
    // The command names in table order: the creator's matching order.
    const std::vector<std::string>& CmdNames() const { return FNames; }
    const Rtl::TClassInfo& BaseClass() const { return *FBase; }
    const Rtl::TClassInfo& CmdClass(std::size_t row) const { return *FCmdClasses[row]; }
    const Rtl::TClassInfo& RespClass(std::size_t row) const { return *FRespClasses[row]; }
    std::span<const TEnumMapEntry> Maps() const { return FMaps; }

    // The command of the first row named exactly so (case-sensitive); else what the fallback gives.
    TCommand* CreateCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name) const;
    // The response of the row with the record's command number; else what the fallback gives.
    Rtl::TPersistent* CreateResp(const TExeRunRespRec& rec, const std::string& data) const;

    // The descriptor of an enumeration argument's or value's type (member names for Commands.ini).
    static Rtl::PTypeInfo EnumTypeInfo(const TWireEnum& type);

private:
    friend class TTableCmd;
    friend class TTableResp;
    std::vector<TCmdDef> FRows;
    TCmdCreator FCmdFallback;
    TRespCreator FRespFallback;
    std::vector<std::string> FNames;
    std::vector<TEnumMapEntry> FMaps;
    std::deque<std::string> FClassNames;
    std::deque<Rtl::TClassInfo> FClassStore;
    Rtl::TClassInfo* FBase = nullptr;
    std::vector<const Rtl::TClassInfo*> FCmdClasses, FRespClasses;
    std::vector<std::unique_ptr<Rtl::TPropertyTable>> FCmdTables, FRespTables;
};

// A command object of a table row. Its published properties are the row's arguments (after Name and Tag).
class TTableCmd : public TCommand {
public:
    TTableCmd(Rtl::TComponent* owner, std::int32_t componentId, const TComponentCommands& table, std::size_t row,
              std::string name);
    const Rtl::TClassInfo& ClassType() const noexcept override { return FTable.CmdClass(FRow); }

    // Save, then the row's arguments as "%d\n" each (enumerations as their map entries, Booleans 0 or 1).
    std::int32_t Execute() override;
    std::int32_t ConvertToExplicitOrdEnum(std::string_view typeName, std::int32_t ord) override;
    std::int32_t ConvertToImplicitOrdEnum(std::string_view typeName, std::int32_t value) override;

    const TCmdDef& Row() const { return FTable.FRows[FRow]; }
    // The argument lines Execute sends after the component and command lines.
    std::string ArgumentText();
    // An argument by name through its property (setters check the range); the ordinal for an enumeration.
    std::int32_t Arg(std::string_view name) const;
    void SetArg(std::string_view name, std::int32_t value);
    // An enumeration argument by member name.
    void SetArg(std::string_view name, std::string_view member);

    // The property writers: the range check of a checked integer, the ordinal range of an enumeration.
    void Store(std::size_t index, std::int64_t value);
    std::int32_t Stored(std::size_t index) const { return FValues[index]; }

protected:
    // A checked integer argument gets its minimum, as any stored value outside its range does.
    void LoadedTextNoInteger(const Rtl::TPropInfo* prop) override;

private:
    std::vector<Core::TFormatArg> WireArgs();
    const TComponentCommands& FTable;
    std::size_t FRow;
    std::vector<std::int32_t> FValues;
};

// A response of a table row: CommonResp, then the row's reply values.
class TTableResp : public TCmdResp {
public:
    // Reads the value lines with ExtractFix ("%d\n" per integer, enumeration or Boolean, "%s\n" per text); an
    // enumeration value goes through ConvertEnum over its map.
    TTableResp(const TExeRunRespRec& rec, const std::string& data, const TComponentCommands& table, std::size_t row);
    const Rtl::TClassInfo& ClassType() const noexcept override { return FTable.RespClass(FRow); }
    const TCmdDef& Row() const { return FTable.FRows[FRow]; }
    // A value by name: the integer, the ordinal of an enumeration, 0 or 1 of a Boolean; the text of a text value.
    std::int32_t Value(std::string_view name) const;
    std::string Text(std::string_view name) const;

    std::int32_t IntAt(std::size_t index) const { return FInts[index]; }
    const std::string& TextAt(std::size_t index) const { return FTexts[index]; }

private:
    const TComponentCommands& FTable;
    std::size_t FRow;
    std::vector<std::int32_t> FInts;
    std::vector<std::string> FTexts;
};

} // namespace CommandWorkbench
