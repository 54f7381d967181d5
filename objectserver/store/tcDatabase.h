#pragma once
// The database layer's interfaces: a connection that runs statements and stored procedures with typed
// parameters, the statement seen while it is set up and while its rows are read, and the stored procedure.
// Callers pass SQL text, a list of parameter names and a list of values; the layer types each parameter from
// the value and from a one-character prefix of its name ("*" date/time, "+" large object text, "^" boolean).
// Values always travel as parameters: nothing a caller passes is pasted into the SQL text.
//
// The field and field-list classes here stand for the rows of a statement's result.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vantor4 {

// Which SQL dialect a connection speaks; the store branches on it where the dialects differ.
enum TtcDatabaseKind : std::uint8_t { dkInterbase = 0, dkMySQL = 1, dkNexusDB = 2, dkUnknown = 3 };
// "Interbase", "MySQL", "NexusDB", "Unknown" (also for values beyond the last).
std::string DatabaseKindName(std::uint8_t kind);

// ---- Errors

// A failure of the database platform: a missing field or parameter, a closed connection, a bad statement.
class EDatabaseError : public Rtl::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EDatabaseError"; }
};
// A failure reported by the database engine, with its SQL code and engine error code.
class EIBError : public EDatabaseError {
public:
    EIBError(std::string message, std::int32_t sqlCode, std::int32_t ibErrorCode)
        : EDatabaseError(std::move(message)), SQLCode(sqlCode), IBErrorCode(ibErrorCode) {}
    const char* ClassName() const override { return "EIBError"; }
    std::int32_t SQLCode;
    std::int32_t IBErrorCode;
};
class EIBInterBaseError : public EIBError {
public:
    using EIBError::EIBError;
    const char* ClassName() const override { return "EIBInterBaseError"; }
};
// The client library could not be used (not loaded, a call it refused before reaching the engine).
class EIBClientError : public EIBError {
public:
    using EIBError::EIBError;
    const char* ClassName() const override { return "EIBClientError"; }
};

// ---- Fields of a result row

enum TFieldType : std::uint8_t {
    ftUnknown, ftString, ftSmallint, ftInteger, ftLargeint, ftBoolean, ftFloat, ftDate, ftTime, ftDateTime,
    ftBlob, ftMemo
};

// One column of the current row: its name (as the statement names it, upper case for unquoted names), its
// type and its value. Conversions follow the variant's rules; a null value reads as 0, false or empty text.
class TtcField : public Rtl::TObject {
    TN_CLASS(TtcField, Rtl::TObject)
public:
    TtcField(std::string name, TFieldType dataType) : FName(std::move(name)), FDataType(dataType) {}
    const std::string& FieldName() const { return FName; }
    TFieldType DataType() const { return FDataType; }
    bool IsNull() const { return FValue.IsNull() || FValue.IsEmpty(); }
    const Rtl::Variant& Value() const { return FValue; }
    Rtl::Variant AsVariant() const { return FValue; }
    std::string AsString() const;
    std::int32_t AsInteger() const;
    std::int64_t AsInt64() const;
    double AsFloat() const;
    bool AsBoolean() const;
    Rtl::TDateTime AsDateTime() const;
    // Read-only results refuse changes: EDatabaseError "Cannot modify a read-only dataset".
    void SetValue(const Rtl::Variant& value);

    // For the layer's bindings: stores a fetched value.
    void Load(Rtl::Variant value) { FValue = std::move(value); }
    bool ReadOnly = true;

private:
    std::string FName;
    TFieldType FDataType;
    Rtl::Variant FValue = Rtl::Variant::Null();
};

// The columns of a result in statement order. Names are matched without regard to ASCII case.
class TtcFields : public Rtl::TObject {
    TN_CLASS(TtcFields, Rtl::TObject)
public:
    TtcFields() = default;
    ~TtcFields() override;
    std::int32_t Count() const { return static_cast<std::int32_t>(FFields.size()); }
    // EListError for an index out of bounds.
    TtcField* Fields(std::int32_t index) const;
    // Null when there is no such field.
    TtcField* FindField(std::string_view name) const;
    // EDatabaseError "Field '<name>' not found" when there is no such field.
    TtcField* FieldByName(std::string_view name) const;

    TtcField* Add(std::string name, TFieldType dataType);
    void Clear();

private:
    std::vector<TtcField*> FFields;
};

// ---- Typed values of the parameter lists

// One value of a parameter list, with the type it was given as. The decoding of the layer takes integers,
// booleans, texts (also single characters), floats, currency, 64-bit integers, null pointers, null interfaces,
// date/time objects and variants; pointers to data, objects, classes and other interfaces are refused.
class TtcValue {
public:
    enum TKind : std::uint8_t {
        vkInteger, vkBoolean, vkText, vkExtended, vkCurrency, vkInt64, vkPointer, vkObject, vkClass,
        vkInterface, vkVariant
    };

    TtcValue(std::int32_t v) : FKind(vkInteger), FInt(v) {}
    TtcValue(bool v) : FKind(vkBoolean), FInt(v ? 1 : 0) {}
    TtcValue(char v) : FKind(vkText), FText(1, v) {}
    TtcValue(const char* v) : FKind(vkText), FText(v ? v : "") {}
    TtcValue(std::string v) : FKind(vkText), FText(std::move(v)) {}
    TtcValue(std::string_view v) : FKind(vkText), FText(v) {}
    TtcValue(double v) : FKind(vkExtended), FFloat(v) {}
    TtcValue(long double v) : FKind(vkExtended), FFloat(v) {}
    TtcValue(Rtl::Currency v) : FKind(vkCurrency), FInt(v.Scaled) {}
    TtcValue(long v) : FKind(vkInt64), FInt(v) {}
    TtcValue(long long v) : FKind(vkInt64), FInt(v) {}
    TtcValue(std::nullptr_t) : FKind(vkPointer) {}
    TtcValue(const void* v) : FKind(vkPointer), FPointer(v) {}
    TtcValue(Rtl::TObject* v) : FKind(vkObject), FPointer(v) {}
    TtcValue(Rtl::TClass v) : FKind(vkClass), FPointer(v) {}
    TtcValue(Rtl::Intf<Rtl::IInterface> v) : FKind(vkInterface), FIntf(std::move(v)) {}
    template <class I>
        requires std::is_base_of_v<Rtl::IInterface, I>
    TtcValue(const Rtl::Intf<I>& v) : FKind(vkInterface), FIntf(static_cast<Rtl::IInterface*>(v.get())) {}
    TtcValue(Rtl::Variant v) : FKind(vkVariant), FVariant(std::move(v)) {}

    TKind Kind() const { return FKind; }
    std::int64_t Int() const { return FInt; }
    const std::string& Text() const { return FText; }
    long double Float() const { return FFloat; }
    const void* Pointer() const { return FPointer; }
    Rtl::IInterface* Interface() const { return FIntf.get(); }
    const Rtl::Variant& VariantValue() const { return FVariant; }

private:
    TKind FKind;
    std::int64_t FInt = 0;
    long double FFloat = 0;
    std::string FText;
    const void* FPointer = nullptr;
    Rtl::Intf<Rtl::IInterface> FIntf;
    Rtl::Variant FVariant;
};

using TtcNames = std::vector<std::string>;
using TtcValues = std::vector<TtcValue>;

// ---- Interfaces

// A statement while it is set up and executed. A parameter setter creates the parameter when the statement
// has none of that name. Names are matched without regard to ASCII case.
struct ItcQuerySetup : Rtl::IInterface {
    TN_INTERFACE(ItcQuerySetup, "{45FB6404-ECA8-4E0C-9367-EC554F4A6225}");
    virtual void Close() = 0;
    virtual void ExecSQL() = 0;
    virtual void Open() = 0;
    virtual std::string GetSQL() = 0;
    virtual void SetParamAsBlob(const std::string& name, const std::string& value) = 0;
    virtual void SetParamAsBoolean(const std::string& name, bool value) = 0;
    virtual void SetParamAsDateTime(const std::string& name, Rtl::TDateTime value) = 0;
    virtual void SetParamAsFloat(const std::string& name, double value) = 0;
    virtual void SetParamAsInt64(const std::string& name, std::int64_t value) = 0;
    virtual void SetParamAsInteger(const std::string& name, std::int32_t value) = 0;
    virtual void SetParamAsString(const std::string& name, const std::string& value) = 0;
    virtual void SetSQL(const std::string& sql) = 0;
    virtual void SetParamNull(const std::string& name) = 0;
};

// The rows of an opened statement, read one at a time with a cursor that moves both ways.
struct ItcQuery : Rtl::IInterface {
    TN_INTERFACE(ItcQuery, "{90C0728A-9A48-40E5-A4DE-55CFB3D5EC81}");
    virtual bool GetBof() = 0;
    virtual bool GetEof() = 0;
    // The columns of the current row; owned by the statement.
    virtual TtcFields* GetFields() = 0;
    virtual Rtl::Variant GetFieldValue(const std::string& fieldName) = 0;
    // The record count is 0.
    virtual bool IsEmpty() = 0;
    virtual void SetFieldValue(const std::string& fieldName, const Rtl::Variant& value) = 0;
    virtual void GetRecordCount(std::int32_t& count) = 0;
    virtual std::int32_t GetRecordCount() = 0;
    // True when the field's trimmed, upper-cased text begins with "T", or reads as an integer of absolute
    // value 1.
    virtual bool FieldAsBoolean(const std::string& fieldName) = 0;
    virtual TtcField* FieldByName(const std::string& fieldName) = 0;
    virtual void First() = 0;
    virtual void Last() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
};

// An executed stored procedure. A parameter that does not exist reads as false, 2958465.0, 0.0, 0 or empty.
struct ItcStoredProc : Rtl::IInterface {
    TN_INTERFACE(ItcStoredProc, "{B9E46064-D3DC-410F-84A6-DFA9E5B88509}");
    virtual bool GetParamAsBoolean(const std::string& name) = 0;
    virtual Rtl::TDateTime GetParamAsDateTime(const std::string& name) = 0;
    virtual double GetParamAsFloat(const std::string& name) = 0;
    virtual std::int32_t GetParamAsInteger(const std::string& name) = 0;
    virtual std::string GetParamAsString(const std::string& name) = 0;
    virtual bool GetExecuted() = 0;
};

// A database connection. One thread at a time uses a connection and the statements made from it; threads
// that work in parallel use clones.
struct ItcDatabase : Rtl::IInterface {
    TN_INTERFACE(ItcDatabase, "{01A1F7FB-4A78-41CA-AA5F-BDFBAB9755E0}");
    virtual bool GetReservedFlag() = 0;
    virtual std::string GetDatabaseName() = 0;
    virtual std::uint8_t GetDatabaseKind() = 0;
    virtual bool GetConnected() = 0;
    virtual bool GetQueryPoolActive() = 0;
    virtual std::string GetPassword() = 0;
    virtual std::int32_t GetQueryPoolCount() = 0;
    virtual std::string GetUserName() = 0;
    // Disconnects, then sets the name.
    virtual void SetDatabaseName(const std::string& name) = 0;
    virtual void SetConnected(bool value) = 0;
    // Off also empties the pool.
    virtual void SetQueryPoolActive(bool value) = 0;
    virtual void SetPassword(const std::string& value) = 0;
    virtual void SetUserName(const std::string& value) = 0;
    // A new connection to the same database with the same credentials, connected when this one is.
    virtual Rtl::Intf<ItcDatabase> Clone() = 0;
    // Commits the connection's own transaction when it is active.
    virtual void Commit() = 0;
    virtual Rtl::Intf<ItcQuery> Query(const std::string& sql) = 0;
    virtual Rtl::Intf<ItcQuery> Query(const std::string& sql, const TtcNames& names, const TtcValues& values) = 0;
    virtual void Execute(const std::string& sql) = 0;
    virtual void Execute(const std::string& sql, const TtcNames& names, const TtcValues& values,
                         Rtl::Intf<ItcQuerySetup>& setup) = 0;
    virtual void ExecuteScript(const std::vector<std::string>& statements) = 0;
    virtual void ExecuteStoredProc(const std::string& procName, const TtcNames& names, const TtcValues& values,
                                   Rtl::Intf<ItcStoredProc>& proc) = 0;
};

} // namespace Vantor4
