#pragma once
// The abstract classes of the database layer: the connection with its statement pool and the typing of
// parameters, the statement object over a buffered result (the platform query of a binding), and the stored
// procedure object. A binding (tcDatabaseIB) supplies the engine calls.

#include "objectserver/store/tcDatabase.h"
#include "objectserver/store/tcDatabaseExtra.h"
#include "objectserver/store/tcInterfacedChild.h"
#include "objectserver/store/tcPool.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vantor4 {

// ---- Parameters and the buffered result of a statement (what a binding's platform query offers)

// The type a parameter was last given.
enum TtcParamType : std::uint8_t { ptUnknown, ptBlob, ptBoolean, ptDateTime, ptFloat, ptLargeint, ptInteger, ptString };
enum TtcParamDirection : std::uint8_t { pdInput, pdOutput, pdInputOutput };

struct TtcParam {
    std::string Name;
    TtcParamType DataType = ptUnknown;
    TtcParamDirection Direction = pdInput;
    Rtl::Variant Value = Rtl::Variant::Null(); // a BLOB's content is a text of its bytes
    bool IsNull() const { return Value.IsNull() || Value.IsEmpty(); }
};

namespace tcDatabaseImplementation {
// Replaces every parameter ":name" of the SQL text (outside literals, quoted identifiers and comments) by the
// engine's placeholder "?" and lists the names in their order (a name used twice is listed twice).
std::string ReplaceNamedParams(const std::string& sql, std::vector<std::string>& names);
} // namespace tcDatabaseImplementation

// A statement with named parameters and a result whose rows are fetched on demand and kept, so that the
// cursor can move both ways. The cursor follows the platform's data sets: after Open and First, Bof holds;
// Next at the last row sets Eof and stays there; Prior at the first row sets Bof; Last sets Eof; an empty
// result has both.
class TtcDataSet : public Rtl::TObject {
    TN_CLASS(TtcDataSet, Rtl::TObject)
public:
    TtcDataSet() = default;
    ~TtcDataSet() override;

    // ---- Statement text and parameters
    const std::string& SQL() const { return FSQL; }
    // A new text closes the result and drops the parameters; with ParamCheck on, the ":name" parameters of the
    // text are listed (created unset).
    void SetSQL(const std::string& sql);
    bool ParamCheck = true;
    // Null when there is no such parameter.
    TtcParam* FindParam(std::string_view name);
    // EDatabaseError "Parameter '<name>' not found".
    TtcParam* ParamByName(std::string_view name);
    // The parameter of that name, created (as an input of the given type) when missing.
    TtcParam* ParamForSetting(std::string_view name, TtcParamType type);
    // Open to changes: the name index is rebuilt on the next look-up.
    std::vector<TtcParam>& Params() {
        FIndexed = 0;
        return FParams;
    }
    // The parameter names in placeholder order of the text handed to the engine.
    const std::vector<std::string>& Placeholders() const { return FPlaceholders; }
    // The text handed to the engine: with ParamCheck, the parameters replaced by placeholders.
    const std::string& EngineSQL() const { return FEngineSQL; }

    // ---- Execution
    virtual void Open();
    virtual void Close();
    virtual void ExecSQL() = 0;
    bool Active() const { return FActive; }

    // ---- Result
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    TtcFields* Fields() { return &FFields; }
    void First();
    void Last();
    void Next();
    void Prior();
    // The rows fetched so far.
    std::int32_t RecordCount() const { return static_cast<std::int32_t>(FRows.size()); }

protected:
    // Runs the statement so that rows can be fetched, and describes the columns into FFields.
    virtual void DoOpen() = 0;
    // The next row's values (one per field), false at the end.
    virtual bool FetchRow(std::vector<Rtl::Variant>& row) = 0;
    virtual void DoClose() = 0;
    // A result with one row already in hand (a procedure's outputs, a statement's returned values).
    void SetSingletonResult(std::vector<Rtl::Variant> row);
    // Fetches every row that is still to come, so that the result no longer needs its cursor.
    void FetchAll();
    void CheckActive() const;

private:
    bool FetchMore();
    void ShowRow(std::size_t index);

    std::string FSQL;
    std::string FEngineSQL;
    std::vector<std::string> FPlaceholders;
    std::vector<TtcParam> FParams;
    // The parameters by upper-case name, for statements with many (an identifier list): FParams[0, FIndexed).
    std::unordered_map<std::string, std::size_t> FParamIndex;
    std::size_t FIndexed = 0;
    TtcFields FFields;
    std::vector<std::vector<Rtl::Variant>> FRows;
    std::size_t FCurrent = 0;
    bool FActive = false;
    bool FAllFetched = false;
    bool FBof = true;
    bool FEof = true;
};

// ---- Statement objects

// The statement object handed out as ItcQuerySetup and ItcQuery. Navigation and fields work on the binding's
// data set, made by CreateQueryObjects.
class TtcCustomQuery : public TtcInterfacedChild, public ItcQuerySetup, public ItcQuery {
    TN_CLASS(TtcCustomQuery, TtcInterfacedChild, ItcQuerySetup, ItcQuery)
    TN_FORWARD_IINTERFACE(TtcInterfacedChild)
public:
    TtcCustomQuery() = default;
    ~TtcCustomQuery() override;
    void AfterConstruction() override;

    // ItcQuery
    bool GetBof() override;
    bool GetEof() override;
    TtcFields* GetFields() override;
    Rtl::Variant GetFieldValue(const std::string& fieldName) override;
    bool IsEmpty() override;
    void SetFieldValue(const std::string& fieldName, const Rtl::Variant& value) override;
    void GetRecordCount(std::int32_t& count) override { count = GetRecordCount(); }
    // The platform's count: the rows fetched so far.
    std::int32_t GetRecordCount() override;
    bool FieldAsBoolean(const std::string& fieldName) override;
    TtcField* FieldByName(const std::string& fieldName) override;
    void First() override;
    void Last() override;
    void Next() override;
    void Prior() override;

    TtcDataSet* DataSet() const { return FQuery; }

protected:
    virtual void CreateQueryObjects() = 0;
    TtcDataSet* FQuery = nullptr; // the platform query, owned
};

// ---- Stored procedure objects

class TtcCustomStoredProc : public Rtl::TInterfacedObject, public ItcStoredProc {
    TN_CLASS(TtcCustomStoredProc, Rtl::TInterfacedObject, ItcStoredProc)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TtcCustomStoredProc() = default;
    void AfterConstruction() override;

    bool GetExecuted() override { return FExecuted; }

    virtual void CreateObjects() = 0;
    virtual TtcNames GetParamList() = 0;
    virtual std::string GetProcName() = 0;
    // EDatabaseError "Parameter '<name>' not found" for a name the procedure does not have.
    virtual TtcParamDirection GetParamDirection(const std::string& name) = 0;
    virtual void SetParamAsBoolean(const std::string& name, bool value) = 0;
    virtual void SetParamAsDateTime(const std::string& name, Rtl::TDateTime value) = 0;
    virtual void SetParamAsFloat(const std::string& name, double value) = 0;
    virtual void SetParamAsInteger(const std::string& name, std::int32_t value) = 0;
    virtual void SetParamAsString(const std::string& name, const std::string& value) = 0;
    virtual void SetParamAsInt64(const std::string& name, std::int64_t value) = 0;
    virtual void SetParamNull(const std::string& name) = 0;
    virtual void SetProcName(const std::string& name) = 0;
    virtual void ExecProc() = 0;

protected:
    bool FExecuted = false;
};

// ---- The connection

// One parameter value after decoding.
struct TPreprocessedData {
    enum TKind : std::uint8_t { pdkNone, pdkInteger, pdkInt64, pdkBoolean, pdkText, pdkFloat, pdkNull, pdkDateTime };
    TKind Kind = pdkNone;
    std::int64_t Int = 0;
    bool Boolean = false;
    std::string Text;
    long double Float = 0;
    Rtl::Intf<Rtl::IInterface> DateTime; // an ItcDateTime
};

class TtcCustomDatabase : public Rtl::TInterfacedObject, public ItcDatabase {
    TN_CLASS(TtcCustomDatabase, Rtl::TInterfacedObject, ItcDatabase)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TtcCustomDatabase();
    ~TtcCustomDatabase() override;

    // ItcDatabase
    bool GetReservedFlag() override { return FReservedFlag; }
    std::string GetDatabaseName() override = 0;
    std::uint8_t GetDatabaseKind() override { return FDatabaseKind; }
    bool GetConnected() override = 0;
    bool GetQueryPoolActive() override { return FQueryPoolActive; }
    std::string GetPassword() override { return {}; }
    std::int32_t GetQueryPoolCount() override { return FQueryPool->GetCount(); }
    std::string GetUserName() override { return {}; }
    void SetDatabaseName(const std::string& name) override = 0;
    void SetConnected(bool value) override;
    void SetQueryPoolActive(bool value) override;
    void SetPassword(const std::string& value) override {}
    void SetUserName(const std::string& value) override {}
    Rtl::Intf<ItcDatabase> Clone() override { return {}; }
    void Commit() override = 0;
    Rtl::Intf<ItcQuery> Query(const std::string& sql) override;
    Rtl::Intf<ItcQuery> Query(const std::string& sql, const TtcNames& names, const TtcValues& values) override;
    void Execute(const std::string& sql) override;
    void Execute(const std::string& sql, const TtcNames& names, const TtcValues& values,
                 Rtl::Intf<ItcQuerySetup>& setup) override;
    // Runs Execute for every non-empty statement, in order.
    void ExecuteScript(const std::vector<std::string>& statements) override;
    void ExecuteStoredProc(const std::string& procName, const TtcNames& names, const TtcValues& values,
                           Rtl::Intf<ItcStoredProc>& proc) override;

    // A statement object ready for SQL text and parameters, taken from the pool or created, with its
    // parameters decoded and set; mode 0 for reading, 1 for executing.
    Rtl::Intf<ItcQuerySetup> PrepareQuery(std::uint8_t mode, const std::string& sql, const TtcNames& names,
                                          const TtcValues& values);
    // Decodes one value; raises Rtl::EConvertError for values that cannot be parameters.
    TPreprocessedData DecodeValue(const std::string& paramName, const TtcValue& value);

protected:
    virtual Rtl::Intf<TtcCustomQuery> CreateQuery(std::uint8_t mode) = 0;
    virtual Rtl::Intf<TtcCustomStoredProc> CreateStoredProc() = 0;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    // The handler that keeps released statement objects in the pool while pooling is on.
    void ReturnToPool(Rtl::TObject* sender);
    // Stops handing released statements back to this connection (it is going away).
    void DetachQuery(TtcCustomQuery* query);

    [[noreturn]] void RaiseParamError(const std::string& paramName, const std::string& description,
                                      bool notSupported);

    bool FReservedFlag = false;
    std::uint8_t FDatabaseKind = dkUnknown;
    bool FQueryPoolActive = false;
    Rtl::Intf<ItcInterfacePool> FQueryPool;

private:
    void ApplyValue(ItcQuerySetup* setup, char prefix, const std::string& name, const TPreprocessedData& data);
};

namespace tcDatabaseImplementation {
// A text read as a number when it is one; otherwise as an ISO 8601 date or date-time in the local time zone.
// False when it is neither.
bool StringToDateTime(const std::string& text, Rtl::TDateTime& value);
// The rule of the "^" prefix: the first character of the trimmed, upper-cased text is "T".
bool TextToBoolean(const std::string& text);
} // namespace tcDatabaseImplementation

} // namespace Vantor4
