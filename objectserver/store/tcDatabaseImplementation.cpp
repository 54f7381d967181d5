/*
 * Turns SQL with named parameters and loosely typed values into statements that an engine binding
 * runs, and buffers the rows that come back. PrepareQuery takes a statement object from the pool
 * or has the binding create one, gives it the text, then sends each value through DecodeValue and
 * ApplyValue to a typed setter. Query opens the result, Execute just runs the statement. Below
 * that, a data set replaces the names by question marks, fetches rows one at a time through the
 * binding's FetchRow and keeps them all, so that it can move backwards. The text must be set
 * before the values, as a new text drops the parameters.
 */
#include "objectserver/store/tcDatabaseImplementation.h"

#include "foundation/util/time/tcTime.h"
#include "platform/rtl/SysUtils.h"

#include <cctype>
#include <cmath>
#include <unordered_map>

namespace Vantor4 {

using Rtl::Intf;
using Rtl::Variant;

// ---- SQL parameters

namespace tcDatabaseImplementation {

namespace {
// The cast matters: the character functions are undefined for negative values, which bytes above
// 127 have where char is signed.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }
} // namespace

// Copies the text in one pass and puts a question mark for each named parameter outside literals,
// quoted identifiers and comments. Names are listed by position, repeats included: "a = :X or b =
// :X and c = ':Y'" becomes "a = ? or b = ? and c = ':Y'" with the names X, X.
std::string ReplaceNamedParams(const std::string& sql, std::vector<std::string>& names) {
    names.clear();
    std::string out;
    out.reserve(sql.size());
    const std::size_t n = sql.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            // A literal or a quoted identifier; a doubled quote stands for itself.
            std::size_t j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated literal runs to the end of the text, so nothing in it is taken for a
            // parameter.
            const std::size_t end = j < n ? j + 1 : n;
            out.append(sql, i, end - i);
            i = end;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // The line break itself is not part of the comment; the next round copies it as an
            // ordinary character.
            std::size_t j = sql.find('\n', i);
            if (j == std::string::npos) j = n;
            out.append(sql, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            std::size_t j = sql.find("*/", i + 2);
            j = j == std::string::npos ? n : j + 2;
            out.append(sql, i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && IsNameStart(sql[i + 1])) {
            std::size_t j = i + 1;
            while (j < n && IsNameChar(sql[j])) ++j;
            names.push_back(sql.substr(i + 1, j - i - 1));
            out += '?';
            i = j;
        } else if (c == ':' && i + 1 < n && sql[i + 1] == '"') {
            // A quoted parameter name.
            std::size_t j = sql.find('"', i + 2);
            if (j == std::string::npos) j = n;
            names.push_back(sql.substr(i + 2, j - i - 2));
            out += '?';
            i = j < n ? j + 1 : n;
        } else {
            // A colon that no letter, underscore or double quote follows also ends up here, so the
            // one in 12:30 stays as it is.
            out += c;
            ++i;
        }
    }
    return out;
}

// Tries the text as a plain day number first and as ISO 8601 second. When neither fits, it returns
// false and leaves value untouched.
bool StringToDateTime(const std::string& text, Rtl::TDateTime& value) {
    double number;
    // The one number excluded here is not accepted as a day number; its text goes on to the ISO
    // 8601 reading.
    if (Rtl::TryStrToFloat(text, number) && number != 2958465.0) {
        value = number;
        return true;
    }
    Intf<BaseRuntime::ItcDateTime> dt = BaseRuntime::CotcDateTime::CreateInstance();
    dt->SetAsISO8601(Rtl::Trim(text));
    if (!dt->HasValue()) return false;
    value = dt->AsLocal();
    return true;
}

bool TextToBoolean(const std::string& text) {
    // The added space gives an empty text a first character to look at. Only the first letter
    // counts: "true" and " t" are true, while "1" is false.
    const std::string t = Rtl::UpperCase(Rtl::Trim(text)) + " ";
    return t[0] == 'T';
}

} // namespace tcDatabaseImplementation

// ---- TtcDataSet

TtcDataSet::~TtcDataSet() = default;

// Parameters and their values belong to one text, so they are dropped together with the index over
// them, even when the same text is set again.
void TtcDataSet::SetSQL(const std::string& sql) {
    if (FActive) Close();
    FSQL = sql;
    FParams.clear();
    FParamIndex.clear();
    FIndexed = 0;
    FPlaceholders.clear();
    if (ParamCheck) {
        // The same texts come again and again (a server runs a few statements per request): each thread keeps
        // what it found in the texts it saw last, so a text is scanned once, not on every run.
        struct TParsed {
            std::string EngineSQL;
            std::vector<std::string> Placeholders;
        };
        // Being per thread, the map needs no lock. When it is full it is emptied as a whole, which
        // bounds its size without tracking which texts are still in use.
        constexpr std::size_t MaxRemembered = 256;
        thread_local std::unordered_map<std::string, TParsed> parsed;
        auto found = parsed.find(sql);
        if (found == parsed.end()) {
            if (parsed.size() >= MaxRemembered) parsed.clear();
            TParsed entry;
            entry.EngineSQL = tcDatabaseImplementation::ReplaceNamedParams(sql, entry.Placeholders);
            found = parsed.emplace(sql, std::move(entry)).first;
        }
        // These are copies, so emptying the map later does not affect a data set that is still
        // using the text.
        FEngineSQL = found->second.EngineSQL;
        FPlaceholders = found->second.Placeholders;
        // The placeholders keep one entry per question mark, the parameters one per name, compared
        // without regard to case. For ":Id, :ID, :Name" that makes three placeholders but two
        // parameters.
        for (const std::string& name : FPlaceholders)
            if (!FindParam(name)) FParams.push_back(TtcParam{name});
    } else {
        // Without the check the text goes to the engine unchanged and no parameter is known until
        // ParamForSetting adds one.
        FEngineSQL = sql;
    }
}

// Returns null for an unknown name. The pointer leads into a vector, so it holds only until a
// parameter is added or the text changes.
TtcParam* TtcDataSet::FindParam(std::string_view name) {
    // A few parameters are searched in place; many (identifier lists) through the index, which keeps look-ups
    // of a statement with n parameters from costing n * n name comparisons.
    constexpr std::size_t IndexFrom = 16;
    if (FParams.size() < IndexFrom) {
        for (TtcParam& p : FParams)
            if (Rtl::SameText(p.Name, name)) return &p;
        return nullptr;
    }
    // FIndexed counts the leading parameters already in the index. A count above the list's size
    // means the list has shrunk, so the index is rebuilt from the start.
    if (FIndexed > FParams.size()) FIndexed = 0;
    if (FIndexed == 0) FParamIndex.clear();
    // Only parameters added since the last look-up are entered. With equal names the first one
    // stays, which is also the one the search in place finds.
    for (; FIndexed < FParams.size(); ++FIndexed)
        FParamIndex.try_emplace(Rtl::UpperCase(FParams[FIndexed].Name), FIndexed);
    auto found = FParamIndex.find(Rtl::UpperCase(name));
    return found == FParamIndex.end() ? nullptr : &FParams[found->second];
}

TtcParam* TtcDataSet::ParamByName(std::string_view name) {
    if (TtcParam* p = FindParam(name)) return p;
    throw EDatabaseError("Parameter '" + std::string(name) + "' not found");
}

// Unlike ParamByName it adds an unknown name instead of failing. The type is used just for the new
// entry; an existing parameter is returned as it is.
TtcParam* TtcDataSet::ParamForSetting(std::string_view name, TtcParamType type) {
    if (TtcParam* p = FindParam(name)) return p;
    FParams.push_back(TtcParam{std::string(name), type, pdInput});
    return &FParams.back();
}

// The old state is cleared before DoOpen, because DoOpen may already deliver rows and fields. The
// set becomes active only after DoOpen has returned, so a failure there leaves it closed.
void TtcDataSet::Open() {
    if (FActive) return;
    FRows.clear();
    FFields.Clear();
    FCurrent = 0;
    FAllFetched = false;
    DoOpen();
    FActive = true;
    FBof = true;
    // A result may arrive with its one row (a procedure's outputs).
    FEof = FRows.empty() && !FetchMore();
    // At most one row has been fetched at this point; the others follow as the caller moves on.
    if (!FEof) ShowRow(0);
}

// For a result that is known to be a single row. Marking it as fully fetched keeps FetchRow from
// being called, and the fields must be defined beforehand, since ShowRow loads the row into them.
void TtcDataSet::SetSingletonResult(std::vector<Variant> row) {
    FRows.clear();
    FRows.push_back(std::move(row));
    FAllFetched = true;
    FActive = true;
    FCurrent = 0;
    FBof = true;
    FEof = false;
    ShowRow(0);
}

// The buffer and flags are reset before DoClose, so the set counts as closed even when the engine
// fails to close. The field list itself stays until the next Open.
void TtcDataSet::Close() {
    if (!FActive && FRows.empty()) return;
    FActive = false;
    FRows.clear();
    FCurrent = 0;
    FBof = FEof = true;
    DoClose();
}

void TtcDataSet::CheckActive() const {
    if (!FActive) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

// Buffers the remaining rows without moving the current one, so what the caller sees does not
// change.
void TtcDataSet::FetchAll() {
    while (FActive && FetchMore()) {
    }
}

// Once the end has been met, FetchRow is not asked again until the set is reopened.
bool TtcDataSet::FetchMore() {
    if (FAllFetched) return false;
    std::vector<Variant> row;
    if (!FetchRow(row)) {
        FAllFetched = true;
        return false;
    }
    FRows.push_back(std::move(row));
    return true;
}

// The index must lie within the fetched rows. Fields for which the row has no value are loaded
// with Null, so nothing remains from the row shown before.
void TtcDataSet::ShowRow(std::size_t index) {
    FCurrent = index;
    const std::vector<Variant>& row = FRows[index];
    for (std::int32_t i = 0; i < FFields.Count(); ++i)
        FFields.Fields(i)->Load(static_cast<std::size_t>(i) < row.size() ? row[i] : Variant::Null());
}

// Works on the buffer alone and fetches nothing: Open has already tried for the first row, so an
// empty buffer means an empty result.
void TtcDataSet::First() {
    CheckActive();
    FBof = true;
    FEof = FRows.empty();
    if (!FRows.empty()) ShowRow(0);
}

// Reads the whole result into memory. Eof is set at once although the last row is shown, so a loop
// that runs until Eof does not start after this call.
void TtcDataSet::Last() {
    CheckActive();
    while (FetchMore()) {
    }
    FEof = true;
    FBof = FRows.empty();
    if (!FRows.empty()) ShowRow(FRows.size() - 1);
}

// Eof is set only by a step beyond the last row, which then stays shown. With two rows, the first
// call shows the second row and the second call sets Eof.
void TtcDataSet::Next() {
    CheckActive();
    if (FRows.empty()) return;
    FBof = false;
    if (FCurrent + 1 < FRows.size() || FetchMore())
        ShowRow(FCurrent + 1);
    else
        FEof = true;
}

// The mirror of Next: Bof is set only by a step back from the first row, which stays shown.
void TtcDataSet::Prior() {
    CheckActive();
    if (FRows.empty()) return;
    FEof = false;
    if (FCurrent > 0)
        ShowRow(FCurrent - 1);
    else
        FBof = true;
}

// ---- TtcCustomQuery

TtcCustomQuery::~TtcCustomQuery() {
    if (FQuery) {
        // An exception leaving a destructor would end the program, so a failing close is dropped
        // and the data set is freed all the same.
        try {
            FQuery->Close();
        } catch (...) {
        }
        FQuery->Free();
    }
}

void TtcCustomQuery::AfterConstruction() {
    inherited::AfterConstruction();
    // Done here and not in the constructor, because a virtual call from a base constructor would
    // not reach the binding's override.
    CreateQueryObjects();
}

bool TtcCustomQuery::GetBof() { return FQuery->Bof(); }
bool TtcCustomQuery::GetEof() { return FQuery->Eof(); }
TtcFields* TtcCustomQuery::GetFields() { return FQuery->Fields(); }
Variant TtcCustomQuery::GetFieldValue(const std::string& fieldName) { return FieldByName(fieldName)->AsVariant(); }
// Goes through the virtual count, so a binding that counts by walking the result also moves the
// cursor here.
bool TtcCustomQuery::IsEmpty() { return GetRecordCount() == 0; }

void TtcCustomQuery::SetFieldValue(const std::string& fieldName, const Variant& value) {
    FieldByName(fieldName)->SetValue(value);
}

std::int32_t TtcCustomQuery::GetRecordCount() { return FQuery->RecordCount(); }

// Accepts both ways of storing a boolean: a text starting with T in either case, or the number 1
// or -1. Null, an empty text, "2" and "yes" are false.
bool TtcCustomQuery::FieldAsBoolean(const std::string& fieldName) {
    const std::string text = Rtl::UpperCase(Rtl::Trim(FieldByName(fieldName)->AsString()));
    if ((text + " ")[0] == 'T') return true;
    std::int64_t number;
    if (!Rtl::TryStrToInt64(text, number)) number = 0;
    return number == 1 || number == -1;
}

TtcField* TtcCustomQuery::FieldByName(const std::string& fieldName) { return FQuery->Fields()->FieldByName(fieldName); }
void TtcCustomQuery::First() { FQuery->First(); }
void TtcCustomQuery::Last() { FQuery->Last(); }
void TtcCustomQuery::Next() { FQuery->Next(); }
void TtcCustomQuery::Prior() { FQuery->Prior(); }

// ---- TtcCustomStoredProc

void TtcCustomStoredProc::AfterConstruction() {
    inherited::AfterConstruction();
    // Virtual as well, so it too has to wait until the whole object is constructed.
    CreateObjects();
}

// ---- TtcCustomDatabase

TtcCustomDatabase::TtcCustomDatabase() : FQueryPool(CotcInterfacePool::CreateInstance()) {}

TtcCustomDatabase::~TtcCustomDatabase() {
    // Switched off first, so that a query released while the pool is being emptied is not pushed
    // back into it by ReturnToPool.
    FQueryPoolActive = false;
    if (FQueryPool) FQueryPool->Clear();
    FQueryPool = nullptr;
}

void TtcCustomDatabase::SetConnected(bool value) {
    if (value)
        Connect();
    else
        Disconnect();
}

void TtcCustomDatabase::SetQueryPoolActive(bool value) {
    // The flag changes before the pool is emptied, for the same reason as in the destructor.
    FQueryPoolActive = value;
    if (!value) FQueryPool->Clear();
}

// Release handler of the queries that PrepareQuery creates. The query is closed before it is
// pushed, so a pooled one holds no rows from its last use.
void TtcCustomDatabase::ReturnToPool(Rtl::TObject* sender) {
    if (!FQueryPoolActive || !sender || !sender->Is<TtcCustomQuery>()) return;
    auto* query = static_cast<TtcCustomQuery*>(sender);
    try {
        query->Close();
    } catch (...) {
        // A statement that cannot be closed is not worth keeping: let its last release destroy it.
        return;
    }
    FQueryPool->Push(static_cast<ItcQuerySetup*>(query));
}

void TtcCustomDatabase::DetachQuery(TtcCustomQuery* query) {
    // The handler is bound to this database object, so a query that may outlive it has to be
    // detached. A detached query no longer returns to the pool.
    if (query) query->OnRelease = nullptr;
}

Intf<ItcQuery> TtcCustomDatabase::Query(const std::string& sql) { return Query(sql, {}, {}); }

Intf<ItcQuery> TtcCustomDatabase::Query(const std::string& sql, const TtcNames& names, const TtcValues& values) {
    Intf<ItcQuerySetup> setup = PrepareQuery(0, sql, names, values);
    setup->Open();
    return Rtl::Supports<ItcQuery>(setup);
}

void TtcCustomDatabase::Execute(const std::string& sql) {
    Intf<ItcQuerySetup> setup;
    Execute(sql, {}, {}, setup);
}

// The caller gets the statement object before it runs, and so holds it even when ExecSQL throws.
void TtcCustomDatabase::Execute(const std::string& sql, const TtcNames& names, const TtcValues& values,
                                Intf<ItcQuerySetup>& setup) {
    setup = PrepareQuery(1, sql, names, values);
    setup->ExecSQL();
}

// Stops at the first statement that throws. This version opens no transaction around the list; a
// binding that wants one overrides it.
void TtcCustomDatabase::ExecuteScript(const std::vector<std::string>& statements) {
    for (const std::string& s : statements)
        if (!s.empty()) Execute(s);
}

Intf<ItcQuerySetup> TtcCustomDatabase::PrepareQuery(std::uint8_t mode, const std::string& sql, const TtcNames& names,
                                                    const TtcValues& values) {
    Intf<ItcQuerySetup> setup;
    // A pooled query is taken whatever mode it was created with, because the mode reaches only
    // CreateQuery. A binding's queries must therefore serve both opening and executing.
    if (!FQueryPool->IsEmpty()) {
        Intf<Rtl::IInterface> pooled;
        FQueryPool->Pop(pooled);
        setup = Rtl::Supports<ItcQuerySetup>(pooled);
    }
    if (!setup) {
        Intf<TtcCustomQuery> query = CreateQuery(mode);
        query->FreeOnRelease = true;
        query->OnRelease = TtcChildReleaseEvent::Bind<&TtcCustomDatabase::ReturnToPool>(this);
        setup = Intf<ItcQuerySetup>(static_cast<ItcQuerySetup*>(query.get()));
    }
    // Has to come before the values, since setting the text of a data set discards its parameters.
    setup->SetSQL(sql);
    // Names and values are matched by index, and an empty name skips its value too. With the names
    // "*Start", "", "Id" the third value goes to Id.
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string name = Rtl::Trim(names[i]);
        if (name.empty()) continue;
        char prefix = 0;
        // A leading mark chooses the target type and is not part of the name: '*' a date/time, '+'
        // large object text, '^' a boolean. "+Note" sets Note as large object text.
        if (name[0] == '*' || name[0] == '+' || name[0] == '^') {
            prefix = name[0];
            name.erase(0, 1);
        }
        // Too few values are an error, while values beyond the last name are ignored.
        if (i >= values.size()) RaiseParamError(name, "without a value", true);
        const TPreprocessedData data = DecodeValue(name, values[i]);
        ApplyValue(setup.get(), prefix, name, data);
    }
    return setup;
}

// Does not return. Callers rely on that: several switch cases end with this call and have no
// break. The description completes the sentence, as in: Parameter "Id" is an object.
void TtcCustomDatabase::RaiseParamError(const std::string& paramName, const std::string& description,
                                        bool notSupported) {
    std::string text = std::string(ClassName()) + ".PrepareQuery: Parameter \"" + paramName + "\" is " + description;
    text += notSupported ? ", which is not supported." : ".";
    throw Rtl::EConvertError(text);
}

// Reduces the many value and variant types to a few kinds, so that ApplyValue only has to combine
// a kind with a mark.
TPreprocessedData TtcCustomDatabase::DecodeValue(const std::string& paramName, const TtcValue& value) {
    TPreprocessedData d;
    switch (value.Kind()) {
    case TtcValue::vkInteger:
        d.Kind = TPreprocessedData::pdkInteger;
        d.Int = value.Int();
        break;
    case TtcValue::vkBoolean:
        d.Kind = TPreprocessedData::pdkBoolean;
        d.Boolean = value.Int() != 0;
        break;
    case TtcValue::vkText:
        d.Kind = TPreprocessedData::pdkText;
        d.Text = value.Text();
        break;
    case TtcValue::vkExtended:
        d.Kind = TPreprocessedData::pdkFloat;
        d.Float = value.Float();
        break;
    case TtcValue::vkCurrency:
        d.Kind = TPreprocessedData::pdkFloat;
        // Currency is a whole number of ten-thousandths: 12.5 arrives as 125000 and becomes 12.5
        // again.
        d.Float = static_cast<long double>(value.Int()) / 10000.0L;
        break;
    case TtcValue::vkInt64:
        d.Kind = TPreprocessedData::pdkInt64;
        d.Int = value.Int();
        break;
    case TtcValue::vkPointer:
        // A pointer is accepted only as a way to write null.
        if (value.Pointer()) RaiseParamError(paramName, "a non-null pointer", false);
        d.Kind = TPreprocessedData::pdkNull;
        break;
    case TtcValue::vkObject:
        RaiseParamError(paramName, "an object", false);
    case TtcValue::vkClass:
        RaiseParamError(paramName, "a class", false);
    case TtcValue::vkInterface:
        if (!value.Interface()) {
            d.Kind = TPreprocessedData::pdkNull;
        } else if (auto dt = Rtl::Supports<BaseRuntime::ItcDateTime>(value.Interface())) {
            d.Kind = TPreprocessedData::pdkDateTime;
            d.DateTime = Intf<Rtl::IInterface>(static_cast<Rtl::IInterface*>(dt.get()));
        } else {
            RaiseParamError(paramName, "an unsupported interface", true);
        }
        break;
    case TtcValue::vkVariant: {
        const Variant& v = value.VariantValue();
        // The mask removes the flag bits above the base type, such as those for arrays and
        // references.
        const Rtl::TVarType type = v.VarType() & 0xFFF;
        switch (type) {
        case Rtl::varEmpty:
        case Rtl::varNull:
        case Rtl::varUnknown:
            d.Kind = TPreprocessedData::pdkNull;
            break;
        case Rtl::varSmallint:
        case Rtl::varInteger:
        case Rtl::varShortInt:
        case Rtl::varByte:
        case Rtl::varWord:
        case Rtl::varLongWord:
            d.Kind = TPreprocessedData::pdkInteger;
            d.Int = v.AsInt64();
            break;
        case Rtl::varSingle:
        case Rtl::varDouble:
        case Rtl::varCurrency:
        // A variant date is carried as its day number. It is bound as a date/time only when the
        // name is marked with '*', otherwise as a float.
        case Rtl::varDate:
            d.Kind = TPreprocessedData::pdkFloat;
            d.Float = v.AsDouble();
            break;
        case Rtl::varOleStr:
        case 0x48:
        case Rtl::varString:
            d.Kind = TPreprocessedData::pdkText;
            d.Text = v.AsString();
            break;
        case Rtl::varDispatch: {
            Intf<Rtl::IInterface> i = v.AsInterface();
            if (!i) {
                d.Kind = TPreprocessedData::pdkNull;
            } else if (auto dt = Rtl::Supports<BaseRuntime::ItcDateTime>(i)) {
                d.Kind = TPreprocessedData::pdkDateTime;
                d.DateTime = i;
            } else {
                RaiseParamError(paramName, "an unsupported interface (via IDispatch variant)", true);
            }
            break;
        }
        case Rtl::varBoolean:
            d.Kind = TPreprocessedData::pdkBoolean;
            d.Boolean = v.AsBoolean();
            break;
        case Rtl::varInt64:
            d.Kind = TPreprocessedData::pdkInt64;
            d.Int = v.AsInt64();
            break;
        case Rtl::varError:
            RaiseParamError(paramName, "a variant varError", false);
        case Rtl::varVariant:
            RaiseParamError(paramName, "a recursive variant", false);
        case 0x101:
            RaiseParamError(paramName, "a CORBA \"any\" value", false);
        default:
            RaiseParamError(paramName,
                            "an unknown variant type (masked value = " + Rtl::IntToStr(type) + ")", true);
        }
        break;
    }
    }
    return d;
}

void TtcCustomDatabase::ApplyValue(ItcQuerySetup* setup, char prefix, const std::string& name,
                                   const TPreprocessedData& d) {
    using K = TPreprocessedData;
    // Null is settled before the mark is looked at, so it is bound the same way for every target
    // type.
    if (d.Kind == K::pdkNull) {
        setup->SetParamNull(name);
        return;
    }
    switch (prefix) {
    case '*': // a date/time
        switch (d.Kind) {
        case K::pdkInteger:
        case K::pdkInt64: setup->SetParamAsDateTime(name, static_cast<double>(d.Int)); return;
        case K::pdkFloat: setup->SetParamAsDateTime(name, static_cast<double>(d.Float)); return;
        case K::pdkBoolean: RaiseParamError(name, "a boolean value where a date/time was expected", true);
        case K::pdkText: {
            Rtl::TDateTime value;
            if (!tcDatabaseImplementation::StringToDateTime(d.Text, value))
                RaiseParamError(name, "a text that is neither a number nor an ISO-8601 date/time", true);
            setup->SetParamAsDateTime(name, value);
            return;
        }
        case K::pdkDateTime: {
            auto dt = Rtl::Supports<BaseRuntime::ItcDateTime>(d.DateTime);
            if (!dt->HasValue()) {
                setup->SetParamNull(name);
                return;
            }
            // A value known only to the day is written without a time part; from hour precision on
            // the time is included.
            const bool withTime = dt->GetPrecision() >= BaseRuntime::tpHour;
            std::string sql = dt->AsSQL(true, withTime);
            // The SQL form may come as a quoted literal. A parameter value is not parsed as SQL,
            // so the quotes would become part of the text: '2024-05-01' is passed as 2024-05-01.
            if (sql.size() >= 2 && sql.front() == '\'' && sql.back() == '\'') sql = sql.substr(1, sql.size() - 2);
            setup->SetParamAsString(name, sql);
            return;
        }
        default: break;
        }
        break;
    case '+': // large object text
        switch (d.Kind) {
        case K::pdkInteger:
        case K::pdkInt64: setup->SetParamAsBlob(name, Rtl::IntToStr(d.Int)); return;
        case K::pdkBoolean: setup->SetParamAsBlob(name, d.Boolean ? "true" : "false"); return;
        case K::pdkText: setup->SetParamAsBlob(name, d.Text); return;
        case K::pdkFloat: setup->SetParamAsBlob(name, Rtl::FloatToStr(static_cast<double>(d.Float))); return;
        case K::pdkDateTime: break;
        default: return;
        }
        break;
    case '^': // a boolean
        switch (d.Kind) {
        case K::pdkInteger:
        case K::pdkInt64: setup->SetParamAsBoolean(name, d.Int != 0); return;
        case K::pdkBoolean: setup->SetParamAsBoolean(name, d.Boolean); return;
        // Text is judged by its first letter alone, so the text "1" gives false here while the
        // integer 1 gives true.
        case K::pdkText: setup->SetParamAsBoolean(name, tcDatabaseImplementation::TextToBoolean(d.Text)); return;
        case K::pdkFloat: setup->SetParamAsBoolean(name, d.Float != 0); return;
        case K::pdkDateTime:
            RaiseParamError(name, "marked as a boolean, but an ISO-8601 date/time was presented", true);
        default: return;
        }
    default:
        switch (d.Kind) {
        case K::pdkInteger: setup->SetParamAsInteger(name, static_cast<std::int32_t>(d.Int)); return;
        case K::pdkInt64: setup->SetParamAsInt64(name, d.Int); return;
        case K::pdkBoolean: setup->SetParamAsBoolean(name, d.Boolean); return;
        case K::pdkText: setup->SetParamAsString(name, d.Text); return;
        case K::pdkFloat: setup->SetParamAsFloat(name, static_cast<double>(d.Float)); return;
        case K::pdkDateTime: break;
        default: return;
        }
        break;
    }
    // A date/time object marked as large object text or not marked at all: its extended ISO 8601 text.
    auto dt = Rtl::Supports<BaseRuntime::ItcDateTime>(d.DateTime);
    // Only date/time objects get this far; the other kinds have returned or thrown above. One that
    // holds no value is bound as null.
    if (!dt->HasValue())
        setup->SetParamNull(name);
    else
        setup->SetParamAsBlob(name, dt->AsISO8601(true));
}

void TtcCustomDatabase::ExecuteStoredProc(const std::string& procName, const TtcNames& names,
                                          const TtcValues& values, Intf<ItcStoredProc>& proc) {
    Intf<TtcCustomStoredProc> sp = CreateStoredProc();
    // The name comes first because the parameters depend on it: GetParamDirection below needs them
    // to tell inputs from outputs.
    sp->SetProcName(procName);
    // Handed out before the call, so that the caller can read the output parameters from it
    // afterwards.
    proc = Intf<ItcStoredProc>(static_cast<ItcStoredProc*>(sp.get()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string name = Rtl::Trim(names[i]);
        if (name.empty()) continue;
        // The mark is only removed here; the setter is chosen by the kind of the value.
        if (name[0] == '*') name.erase(0, 1);
        const TtcParamDirection direction = sp->GetParamDirection(name);
        // Outputs are skipped before the check for a missing value, so a list may name them at its
        // end without giving values for them.
        if (direction != pdInput && direction != pdInputOutput) continue;
        if (i >= values.size()) RaiseParamError(name, "without a value", true);
        const TtcValue& v = values[i];
        switch (v.Kind()) {
        case TtcValue::vkInteger: sp->SetParamAsInteger(name, static_cast<std::int32_t>(v.Int())); break;
        case TtcValue::vkBoolean: sp->SetParamAsBoolean(name, v.Int() != 0); break;
        case TtcValue::vkText: sp->SetParamAsString(name, v.Text()); break;
        case TtcValue::vkExtended: sp->SetParamAsFloat(name, static_cast<double>(v.Float())); break;
        case TtcValue::vkCurrency: sp->SetParamAsFloat(name, static_cast<double>(v.Int()) / 10000.0); break;
        case TtcValue::vkInt64: sp->SetParamAsInt64(name, v.Int()); break;
        case TtcValue::vkVariant:
            // A variant is either null or passed as text, whatever type it holds.
            if (v.VariantValue().IsNull() || v.VariantValue().IsEmpty())
                sp->SetParamNull(name);
            else
                sp->SetParamAsString(name, Rtl::VarToStr(v.VariantValue()));
            break;
        default: break; // other values leave the parameter as it is
        }
    }
    sp->ExecProc();
}

// ---- Kinds

std::string DatabaseKindName(std::uint8_t kind) {
    switch (kind) {
    case dkInterbase: return "Interbase";
    case dkMySQL: return "MySQL";
    case dkNexusDB: return "NexusDB";
    default: return "Unknown";
    }
}

// ---- Fields

std::string TtcField::AsString() const { return IsNull() ? std::string() : FValue.AsString(); }
// Null reads as zero, false or an empty text in these getters, so a caller that has to tell the
// difference must ask IsNull.
std::int32_t TtcField::AsInteger() const { return IsNull() ? 0 : FValue.AsInteger(); }
std::int64_t TtcField::AsInt64() const { return IsNull() ? 0 : FValue.AsInt64(); }
double TtcField::AsFloat() const { return IsNull() ? 0.0 : FValue.AsDouble(); }
bool TtcField::AsBoolean() const { return IsNull() ? false : FValue.AsBoolean(); }
Rtl::TDateTime TtcField::AsDateTime() const { return IsNull() ? 0.0 : FValue.AsDate(); }

// Changes only the value held by the field, not the buffered row. Moving to another row and back
// loads the fetched value again.
void TtcField::SetValue(const Variant& value) {
    if (ReadOnly) throw EDatabaseError("Cannot modify a read-only dataset");
    FValue = value;
}

TtcFields::~TtcFields() { Clear(); }

TtcField* TtcFields::Fields(std::int32_t index) const {
    // Indexes start at 0, and one outside the list raises an error instead of reading past its
    // end.
    if (index < 0 || index >= Count()) throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, index));
    return FFields[static_cast<std::size_t>(index)];
}

// Ignores case and returns the first match, so of two columns with the same name the later one can
// be reached only by index.
TtcField* TtcFields::FindField(std::string_view name) const {
    for (TtcField* f : FFields)
        if (Rtl::SameText(f->FieldName(), name)) return f;
    return nullptr;
}

TtcField* TtcFields::FieldByName(std::string_view name) const {
    if (TtcField* f = FindField(name)) return f;
    throw EDatabaseError("Field '" + std::string(name) + "' not found");
}

// The list owns the field. The returned pointer is valid until Clear, which a data set also calls
// each time it opens.
TtcField* TtcFields::Add(std::string name, TFieldType dataType) {
    auto* f = Rtl::New<TtcField>(std::move(name), dataType);
    FFields.push_back(f);
    return f;
}

void TtcFields::Clear() {
    // The list holds plain pointers, so each field has to be freed before the entries are dropped.
    for (TtcField* f : FFields) f->Free();
    FFields.clear();
}

} // namespace Vantor4
