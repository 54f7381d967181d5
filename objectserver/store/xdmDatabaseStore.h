#pragma once
// The data stores that keep contents in database tables:
// - text rows (kind 0): texts in numbered segments of data_text, binary contents in data_binary;
// - binary rows (kind 2): every content as one large object in data_binary;
// - straddling (kind 3): writes as the binary rows store, and still reads texts written as text rows.
// Every statement binds the data identifier as a parameter. A write replaces the content in one transaction
// of the connection: when any statement fails, the old content stays as it was.

#include "objectserver/store/tcDatabase.h"
#include "objectserver/store/xdmDataStore.h"

#include "platform/rtl/Classes.h"

#include <map>
#include <string>
#include <vector>

namespace Vantor4 {

class TxdmCustomDatabaseStore : public Rtl::TInterfacedObject, public IxdmDataStore {
    TN_CLASS(TxdmCustomDatabaseStore, Rtl::TInterfacedObject, IxdmDataStore)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TxdmCustomDatabaseStore() = default;

    // Attaches the connection (code 61).
    void AttachDatabase(ItcDatabase* database, Rtl::Intf<BaseRuntime::ItcError>& error);
    ItcDatabase* Database() const { return FDatabase.get(); }

    Rtl::Intf<IxdmDataStore> Clone() override;
    // Enabled while it has a connection that reports itself connected.
    bool IsEnabled() override;
    bool IsReadOnly() override { return FReadOnly; }
    void DeleteData(const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void ReadBinary(const std::string& id, Rtl::Intf<BaseRuntime::ImemReadOnly>& data,
                    Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void ReadText(const std::string& id, std::string& text, Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void WriteBinary(const std::string& id, BaseRuntime::ImemReadOnly* data,
                     Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void WriteText(const std::string& id, const std::string& text, Rtl::Intf<BaseRuntime::ItcError>& error) override;

    // What one data row holds, as one statement reads it for many rows.
    struct TRowContents {
        std::string TypeCode;
        bool HasBinaryRow = false;
        std::string Binary;
        std::string Text; // the text rows joined in their order
    };
    // The types and contents of many data rows in one statement, every identifier bound as a parameter (callers
    // keep the list within one statement's reach); rows not found are absent. Raises when the statement fails.
    void ReadRows(const std::vector<std::string>& ids, std::map<std::string, TRowContents>& rows);
    // What ReadText gives for such a row (ReadBinary gives its binary row).
    virtual std::string TextOf(const TRowContents& row) { return row.Text; }

    // Data rows read by a statement of the caller's that joins them to rows of another table (the outer table),
    // so that one statement brings both: the statement selects Columns() from From(...) and hands each record
    // to Take; Finish completes the rows. A data row that comes with several outer rows is taken once.
    class TRowCollector {
    public:
        explicit TRowCollector(TxdmCustomDatabaseStore& store);
        // The data row's columns, to follow the caller's own in the select list.
        std::string Columns() const;
        // The tables: `outer` (a table with its alias) left outer joined to the data row named by its column
        // `idColumn`; both empty: the data rows alone (alias d).
        std::string From(const std::string& outer = "", const std::string& idColumn = "") const;
        // Takes the current record's data columns; `outerKey` names the outer row it came with.
        void Take(ItcQuery* q, const std::string& outerKey);
        // Reads what did not fit the statement's columns and hands out the rows found (rows not found are absent).
        // Raises when a statement fails.
        void Finish(std::map<std::string, TRowContents>& rows);

    private:
        using TSegments = std::vector<std::pair<std::int32_t, std::string>>;
        TxdmCustomDatabaseStore& FStore;
        bool FNarrow;
        std::map<std::string, TRowContents> FRows;
        std::map<std::string, std::string> FTakenWith;   // per row, the outer row whose records give its segments
        std::map<std::string, TSegments> FSegments;
        std::map<std::string, std::int32_t> FLongSegments; // per row, its segments too long for the narrow column
    };

protected:
    // A new store of the same class (not attached, not read-only).
    virtual Rtl::Intf<TxdmCustomDatabaseStore> NewStore() = 0;
    // The statements of each kind, run after the checks, inside the transaction and the failure handling.
    virtual void DoDeleteData(const std::string& id);
    virtual Rtl::Intf<BaseRuntime::ItcError> DoReadText(const std::string& id, std::string& text);
    virtual Rtl::Intf<BaseRuntime::ItcError> DoWriteText(const std::string& id, const std::string& text);
    virtual void DeleteBeforeBinaryWrite(const std::string& id) { DoDeleteData(id); }

    // The text rows' own statements.
    void DeleteTextRows(const std::string& id);
    void DeleteBinaryRow(const std::string& id);
    Rtl::Intf<BaseRuntime::ItcError> ReadTextRows(const std::string& id, std::string& text);
    Rtl::Intf<BaseRuntime::ItcError> ReadBinaryRow(const std::string& id, bool& found, std::string& bytes);
    Rtl::Intf<BaseRuntime::ItcError> WriteTextRows(const std::string& id, const std::string& text);
    void WriteBinaryRow(const std::string& id, const std::string& bytes);

private:
    // Code 35 for a read-only store; false then.
    bool CheckWritable(const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error);
    // Code 12 "Object not enabled" for a store that is not enabled; false then.
    bool CheckEnabled(Rtl::Intf<BaseRuntime::ItcError>& error);

    Rtl::Intf<ItcDatabase> FDatabase;
    bool FReadOnly = false;
};

class TxdmDatabase : public TxdmCustomDatabaseStore {
    TN_CLASS(TxdmDatabase, TxdmCustomDatabaseStore)
public:
    TxdmDatabase() = default;
    std::uint8_t DataStoreMethod() override { return dsmTextRows; }

protected:
    Rtl::Intf<TxdmCustomDatabaseStore> NewStore() override;
};

class TxdmDatabaseBLOB : public TxdmCustomDatabaseStore {
    TN_CLASS(TxdmDatabaseBLOB, TxdmCustomDatabaseStore)
public:
    TxdmDatabaseBLOB() = default;
    std::uint8_t DataStoreMethod() override { return dsmBinaryRows; }
    std::string TextOf(const TRowContents& row) override { return row.Binary; }

protected:
    Rtl::Intf<TxdmCustomDatabaseStore> NewStore() override;
    void DoDeleteData(const std::string& id) override;
    Rtl::Intf<BaseRuntime::ItcError> DoReadText(const std::string& id, std::string& text) override;
    Rtl::Intf<BaseRuntime::ItcError> DoWriteText(const std::string& id, const std::string& text) override;
};

class TxdmDatabaseStraddle : public TxdmCustomDatabaseStore {
    TN_CLASS(TxdmDatabaseStraddle, TxdmCustomDatabaseStore)
public:
    TxdmDatabaseStraddle() = default;
    std::uint8_t DataStoreMethod() override { return dsmStraddle; }
    // Texts written before the store straddled are still in text rows.
    std::string TextOf(const TRowContents& row) override { return row.HasBinaryRow ? row.Binary : row.Text; }

protected:
    Rtl::Intf<TxdmCustomDatabaseStore> NewStore() override;
    Rtl::Intf<BaseRuntime::ItcError> DoReadText(const std::string& id, std::string& text) override;
    Rtl::Intf<BaseRuntime::ItcError> DoWriteText(const std::string& id, const std::string& text) override;
};

// Each makes the store and attaches the connection (which may be none: the store is then not enabled).
struct CoxdmDatabase {
    static Rtl::Intf<IxdmDataStore> CreateInstance(ItcDatabase* database);
};
struct CoxdmDatabaseBLOB {
    static Rtl::Intf<IxdmDataStore> CreateInstance(ItcDatabase* database);
};
struct CoxdmDatabaseStraddle {
    static Rtl::Intf<IxdmDataStore> CreateInstance(ItcDatabase* database);
};

namespace xdmDatabaseStore {
// The segment length of texts in data_text for a database kind: 32,765 for InterBase, 0 (one row, no
// segmenting) for MySQL and NexusDB, 255 for any other.
std::size_t TextSegmentLength(std::uint8_t databaseKind);
// Text segments up to this length come with a batch of rows in a column of this width; longer ones are read by a
// statement of their own (Firebird moves every row in its column's full declared width).
inline constexpr std::size_t NarrowTextLength = 4000;
// The record of an exception caught by the store: code 36 for the database's errors, 37 otherwise, with the
// exception's class name and message as detail.
Rtl::Intf<BaseRuntime::ItcError> ExceptionRecord(const std::string& identifier);
} // namespace xdmDatabaseStore

} // namespace Vantor4
