#include "service/workbench/commands/CommandTable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace CommandWorkbench {

namespace SM = CXControls::StringManipulation;

namespace {

// A class reference asks for its properties through a plain function; every table-made class gets one of these,
// each reading its own slot.
constexpr std::size_t kPropertySlots = 1024;
std::array<std::atomic<const Rtl::TPropertyTable*>, kPropertySlots> gSlotTables{};
std::atomic<std::size_t> gNextSlot{0};

template <std::size_t I>
const Rtl::TPropertyTable* SlotTable() {
    return gSlotTables[I].load(std::memory_order_acquire);
}
template <std::size_t... I>
constexpr std::array<const Rtl::TPropertyTable* (*)(), sizeof...(I)> MakeSlotFunctions(std::index_sequence<I...>) {
    return {&SlotTable<I>...};
}
constexpr auto kSlotFunctions = MakeSlotFunctions(std::make_index_sequence<kPropertySlots>());

const Rtl::TPropertyTable* (*TakeSlot(const Rtl::TPropertyTable* table))() {
    const std::size_t slot = gNextSlot.fetch_add(1);
    if (slot >= kPropertySlots) throw Rtl::EAssertionFailed("too many table-made classes");
    gSlotTables[slot].store(table, std::memory_order_release);
    return kSlotFunctions[slot];
}

std::string FormatOf(std::size_t count) {
    std::string f;
    for (std::size_t i = 0; i < count; ++i) f += "%d\n";
    return f;
}

} // namespace

// ---- row helpers

TArgDef Int(std::string name, std::int32_t min, std::int32_t max, std::int32_t def) {
    return TArgDef{std::move(name), TValueKind::Integer, min, max, def, true, nullptr};
}
TArgDef AnyInt(std::string name, std::int32_t def) {
    return TArgDef{std::move(name), TValueKind::Integer, 0, 0, def, false, nullptr};
}
TArgDef EnumArg(std::string name, const TWireEnum& type, std::int32_t def) {
    return TArgDef{std::move(name), TValueKind::Enumeration, 0, std::int32_t(type.Members.size()) - 1, def, false, &type};
}
TArgDef BoolArg(std::string name, bool def) {
    return TArgDef{std::move(name), TValueKind::Boolean, 0, 1, def ? 1 : 0, false, nullptr};
}
TValueDef Val(std::string name) { return TValueDef{std::move(name), TValueKind::Integer, nullptr}; }
TValueDef TextVal(std::string name) { return TValueDef{std::move(name), TValueKind::String, nullptr}; }
TValueDef EnumVal(std::string name, const TWireEnum& type) {
    return TValueDef{std::move(name), TValueKind::Enumeration, &type};
}
TValueDef BoolVal(std::string name) { return TValueDef{std::move(name), TValueKind::Boolean, nullptr}; }

std::vector<std::string> Numbered(std::string_view prefix, int from, int to, std::string_view suffix) {
    std::vector<std::string> r;
    for (int i = from; i <= to; ++i) r.push_back(std::string(prefix) + std::to_string(i) + std::string(suffix));
    return r;
}
std::vector<TArgDef> IntArgs(const std::vector<std::string>& names, std::int32_t min, std::int32_t max,
                             std::int32_t def) {
    std::vector<TArgDef> r;
    for (const auto& n : names) r.push_back(Int(n, min, max, def));
    return r;
}
std::vector<TValueDef> Vals(const std::vector<std::string>& names) {
    std::vector<TValueDef> r;
    for (const auto& n : names) r.push_back(Val(n));
    return r;
}

// ---- the component's classes

Rtl::PTypeInfo TComponentCommands::EnumTypeInfo(const TWireEnum& type) {
    static std::mutex lock;
    static std::map<const TWireEnum*, std::unique_ptr<Rtl::TTypeInfo>> infos;
    std::lock_guard<std::mutex> g(lock);
    auto& info = infos[&type];
    if (!info) {
        info = std::make_unique<Rtl::TTypeInfo>();
        info->Kind = Rtl::tkEnumeration;
        info->Name = std::string(type.TypeName);
        info->Data.MinValue = 0;
        info->Data.MaxValue = std::int64_t(type.Members.size()) - 1;
        for (const char* m : type.Members) info->Data.NameList.emplace_back(m);
    }
    return info.get();
}

namespace {
Rtl::PTypeInfo TypeOf(TValueKind kind, const TWireEnum* type) {
    switch (kind) {
    case TValueKind::Enumeration: return TComponentCommands::EnumTypeInfo(*type);
    case TValueKind::Boolean: return Rtl::BooleanTypeInfo();
    case TValueKind::String: return Rtl::BuiltinTypeInfo(Rtl::btString);
    case TValueKind::Integer: break;
    }
    return Rtl::BuiltinTypeInfo(Rtl::btInteger);
}
} // namespace

TComponentCommands::TComponentCommands(std::string baseName, std::vector<const TWireEnum*> enums,
                                       std::vector<TCmdDef> rows, TCmdCreator cmdFallback,
                                       TRespCreator respFallback)
    : FRows(std::move(rows)), FCmdFallback(cmdFallback), FRespFallback(respFallback) {
    for (const TWireEnum* e : enums) FMaps.push_back(TEnumMapEntry{e->TypeName, e->Map});
    auto addClass = [this](std::string name, const Rtl::TClassInfo* parent, const Rtl::TPropertyTable* table) {
        FClassNames.push_back(std::move(name));
        Rtl::TClassInfo& info = FClassStore.emplace_back();
        info.Name = FClassNames.back().c_str();
        info.Parent = parent;
        info.Properties = table ? TakeSlot(table) : parent->Properties;
        return &info;
    };
    FBase = addClass(std::move(baseName), &TCommand::StaticClass(), nullptr);
    for (std::size_t r = 0; r < FRows.size(); ++r) {
        const TCmdDef& row = FRows[r];
        FNames.push_back(row.Name);
        std::vector<Rtl::TPropInfo> cmdProps;
        for (std::size_t i = 0; i < row.Args.size(); ++i) {
            const TArgDef& a = row.Args[i];
            Rtl::TPropInfo p;
            p.Name = a.Name;
            p.PropType = TypeOf(a.Kind, a.Enum);
            p.Getter = [i](Rtl::TObject* o, Rtl::TPropValue& v) { v.Ord = static_cast<TTableCmd*>(o)->Stored(i); };
            p.Setter = [i](Rtl::TObject* o, const Rtl::TPropValue& v) { static_cast<TTableCmd*>(o)->Store(i, v.Ord); };
            cmdProps.push_back(std::move(p));
        }
        FCmdTables.push_back(std::make_unique<Rtl::TPropertyTable>(&TCommand::PublishedProperties(), std::move(cmdProps)));
        FCmdClasses.push_back(addClass("T" + row.Name + "Cmd", FBase, FCmdTables.back().get()));

        std::vector<Rtl::TPropInfo> respProps;
        std::size_t ints = 0, texts = 0;
        for (const TValueDef& d : row.Values) {
            Rtl::TPropInfo p;
            p.Name = d.Name;
            p.PropType = TypeOf(d.Kind, d.Enum);
            if (d.Kind == TValueKind::String) {
                const std::size_t k = texts++;
                p.Getter = [k](Rtl::TObject* o, Rtl::TPropValue& v) { v.Str = static_cast<TTableResp*>(o)->TextAt(k); };
            } else {
                const std::size_t k = ints++;
                p.Getter = [k](Rtl::TObject* o, Rtl::TPropValue& v) { v.Ord = static_cast<TTableResp*>(o)->IntAt(k); };
            }
            respProps.push_back(std::move(p));
        }
        FRespTables.push_back(std::make_unique<Rtl::TPropertyTable>(&TCmdResp::PublishedProperties(), std::move(respProps)));
        FRespClasses.push_back(addClass("T" + row.Name + "Resp", &TCmdResp::StaticClass(), FRespTables.back().get()));
    }
}

TCommand* TComponentCommands::CreateCmd(Rtl::TComponent* owner, std::int32_t componentId, const std::string& name) const {
    for (std::size_t r = 0; r < FNames.size(); ++r)
        if (FNames[r] == name) return Rtl::New<TTableCmd>(owner, componentId, *this, r, name);
    return FCmdFallback ? FCmdFallback(owner, componentId, name) : nullptr;
}

Rtl::TPersistent* TComponentCommands::CreateResp(const TExeRunRespRec& rec, const std::string& data) const {
    for (std::size_t r = 0; r < FRows.size(); ++r)
        if (FRows[r].Nr == rec.cmdNr) return Rtl::New<TTableResp>(rec, data, *this, r);
    return FRespFallback ? FRespFallback(rec, data) : nullptr;
}

// ---- TTableCmd

TTableCmd::TTableCmd(Rtl::TComponent* owner, std::int32_t componentId, const TComponentCommands& table,
                     std::size_t row, std::string name)
    : TCommand(owner, componentId, table.FRows[row].Nr, std::move(name)), FTable(table), FRow(row) {
    for (const TArgDef& a : Row().Args) FValues.push_back(a.Default);
}

void TTableCmd::Store(std::size_t index, std::int64_t value) {
    const TArgDef& a = Row().Args[index];
    switch (a.Kind) {
    case TValueKind::Integer:
        // A value beyond 32 bits cannot be any row's: it is taken as outside the range.
        if (value < INT32_MIN || value > INT32_MAX) value = a.Checked ? std::int64_t(a.Max) + 1 : value;
        FValues[index] = a.Checked ? CheckRange(std::int32_t(value), a.Min, a.Max) : std::int32_t(value);
        break;
    case TValueKind::Enumeration:
        if (value < a.Min || value > a.Max) throw Rtl::ERangeError("Range check error");
        FValues[index] = std::int32_t(value);
        break;
    case TValueKind::Boolean:
    case TValueKind::String: // no argument is a text
        FValues[index] = value != 0 ? 1 : 0;
        break;
    }
}

void TTableCmd::LoadedTextNoInteger(const Rtl::TPropInfo* prop) {
    const std::vector<TArgDef>& args = Row().Args;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (args[i].Name == prop->Name && args[i].Kind == TValueKind::Integer && args[i].Checked)
            Store(i, std::int64_t(args[i].Max) + 1);
}

std::vector<Core::TFormatArg> TTableCmd::WireArgs() {
    std::vector<Core::TFormatArg> args;
    const TCmdDef& row = Row();
    for (std::size_t i = 0; i < row.Args.size(); ++i) {
        const TArgDef& a = row.Args[i];
        args.emplace_back(a.Kind == TValueKind::Enumeration ? ConvertToExplicitOrdEnum(a.Enum->TypeName, FValues[i])
                                                           : FValues[i]);
    }
    return args;
}

std::string TTableCmd::ArgumentText() { return SM::FormatFix(FormatOf(Row().Args.size()), WireArgs()); }

std::int32_t TTableCmd::Execute() {
    Save();
    return ExecuteCmd(Row().Nr, FormatOf(Row().Args.size()), WireArgs(), false);
}

std::int32_t TTableCmd::ConvertToExplicitOrdEnum(std::string_view typeName, std::int32_t ord) {
    return ExplicitOrdByMaps(FTable.Maps(), typeName, ord);
}
std::int32_t TTableCmd::ConvertToImplicitOrdEnum(std::string_view typeName, std::int32_t value) {
    return ImplicitOrdByMaps(FTable.Maps(), typeName, value);
}

std::int32_t TTableCmd::Arg(std::string_view name) const {
    const Rtl::TPropInfo* p = Rtl::GetPropInfo(this, name);
    if (!p) throw Rtl::EPropertyError("Unknown property: " + std::string(name));
    return std::int32_t(Rtl::GetOrdProp(const_cast<TTableCmd*>(this), p));
}
void TTableCmd::SetArg(std::string_view name, std::int32_t value) {
    const Rtl::TPropInfo* p = Rtl::GetPropInfo(this, name);
    if (!p) throw Rtl::EPropertyError("Unknown property: " + std::string(name));
    Rtl::SetOrdProp(this, p, value);
}
void TTableCmd::SetArg(std::string_view name, std::string_view member) {
    const Rtl::TPropInfo* p = Rtl::GetPropInfo(this, name);
    if (!p) throw Rtl::EPropertyError("Unknown property: " + std::string(name));
    Rtl::SetEnumProp(this, p, member);
}

// ---- TTableResp

TTableResp::TTableResp(const TExeRunRespRec& rec, const std::string& data, const TComponentCommands& table,
                       std::size_t row)
    : TCmdResp(rec), FTable(table), FRow(row) {
    const TCmdDef& def = Row();
    std::size_t ints = 0, texts = 0;
    for (const TValueDef& d : def.Values) (d.Kind == TValueKind::String ? texts : ints)++;
    FInts.assign(ints, 0);
    FTexts.assign(texts, "");
    std::string format;
    std::vector<SM::TExtractTarget> targets;
    ints = texts = 0;
    for (const TValueDef& d : def.Values) {
        if (d.Kind == TValueKind::String) {
            format += "%s\n";
            targets.emplace_back(FTexts[texts++]);
        } else {
            format += "%d\n";
            targets.emplace_back(FInts[ints++]);
        }
    }
    // The parser takes a missing last line as an empty one; a reply short of lines is refused as a whole.
    const std::size_t lines = std::size_t(std::count(data.begin(), data.end(), '\n')) +
                              (!data.empty() && data.back() != '\n' ? 1 : 0);
    if (lines < def.Values.size()) throw Rtl::EConvertError(SM::Messages::MoreFormatThanData);
    SM::ExtractFix(data, format, targets);
    ints = 0;
    for (const TValueDef& d : def.Values) {
        if (d.Kind == TValueKind::String) continue;
        std::int32_t& v = FInts[ints++];
        if (d.Kind == TValueKind::Enumeration) v = ConvertEnum(v, d.Enum->Map);
        if (d.Kind == TValueKind::Boolean) v = v != 0 ? 1 : 0;
    }
}

std::int32_t TTableResp::Value(std::string_view name) const {
    const Rtl::TPropInfo* p = Rtl::GetPropInfo(this, name);
    if (!p) throw Rtl::EPropertyError("Unknown property: " + std::string(name));
    return std::int32_t(Rtl::GetOrdProp(const_cast<TTableResp*>(this), p));
}
std::string TTableResp::Text(std::string_view name) const {
    const Rtl::TPropInfo* p = Rtl::GetPropInfo(this, name);
    if (!p) throw Rtl::EPropertyError("Unknown property: " + std::string(name));
    return Rtl::GetStrProp(const_cast<TTableResp*>(this), p);
}

} // namespace CommandWorkbench
