/*
 * Keeps contents in the tables data_text and data_binary, with three stores sharing one frame. The
 * public methods check access, open a transaction for writes, call a Do... step that a store can
 * replace, and turn exceptions into error records, so callers look at the record and need no
 * handler. Writes delete before they insert, since the insert steps do not replace rows. ReadRows
 * takes another path for many identifiers: a collector gathers joined rows in whatever order they
 * arrive and puts the segments together at the end.
 */
#include "objectserver/store/xdmDatabaseStore.h"

#include "objectserver/store/tcDatabaseExtra.h"
#include "objectserver/store/xdmError.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Vantor4 {

using BaseRuntime::ImemReadOnly;
using BaseRuntime::ItcError;
using Rtl::Intf;

std::string DataStoreMethodName(std::uint8_t method) {
    switch (method) {
    case dsmTextRows: return "Text/Binary";
    case dsmExternal: return "External";
    case dsmBinaryRows: return "Binary";
    case dsmStraddle: return "Straddle";
    default: return "Unknown";
    }
}

namespace xdmDatabaseStore {

// The most bytes WriteTextRows puts into one data_text row. Zero stands for no splitting, so it
// must be tested before it is used as a step, or the loop there would not advance.
std::size_t TextSegmentLength(std::uint8_t databaseKind) {
    switch (databaseKind) {
    case dkInterbase: return 32765;
    case dkMySQL:
    case dkNexusDB: return 0;
    default: return 255;
    }
}

// Must be called from inside a catch block: the bare throw raises the current exception again, and
// without one the program terminates. Database errors come first to keep their own code; the
// handlers after them go from the more specific to the catch-all.
Intf<ItcError> ExceptionRecord(const std::string& identifier) {
    try {
        throw;
    } catch (const EDatabaseError& e) {
        return CoxdmError::CreateInstance(E_XDP_SQLFail, std::string(e.ClassName()) + ": " + e.Message(), identifier);
    } catch (const Rtl::Exception& e) {
        return CoxdmError::CreateInstance(E_XDP_UnknownException, std::string(e.ClassName()) + ": " + e.Message(),
                                          identifier);
    } catch (const std::exception& e) {
        return CoxdmError::CreateInstance(E_XDP_UnknownException, e.what(), identifier);
    } catch (...) {
        return CoxdmError::CreateInstance(E_XDP_UnknownException, "unknown exception", identifier);
    }
}

} // namespace xdmDatabaseStore

namespace {
Intf<ImemReadOnly> Block(const std::string& bytes) { return BaseRuntime::ComemReadOnly::CreateInstance(bytes); }

// ":i0, :i1, ..." with the identifiers bound to those names.
std::string InList(const std::vector<std::string>& ids, TtcNames& names, TtcValues& values) {
    // The identifiers 7 and 9 give ":i0, :i1", with i0 and i1 added to the names and 7 and 9 to
    // the values. No identifiers would give an empty list, which is not valid inside "in ()", so
    // callers make sure there is at least one.
    std::string list;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string name = "i" + std::to_string(i);
        names.push_back(name);
        values.emplace_back(ids[i]);
        list += (i ? ", :" : ":") + name;
    }
    return list;
}
} // namespace

// ---- Checks and the common frame

void TxdmCustomDatabaseStore::AttachDatabase(ItcDatabase* database, Intf<ItcError>& error) {
    // Accepts no database as well and reports success either way; IsEnabled is what finds out
    // later.
    FDatabase = database;
    error = CoxdmError::CreateInstance(S_XDM_ConfigOK);
}

// Asked again at each operation, so a connection lost after attaching shows up as a store that is
// not enabled.
bool TxdmCustomDatabaseStore::IsEnabled() { return FDatabase && FDatabase->GetConnected(); }

// Writes ask this before CheckEnabled, so a read-only clone without a connection reports that it
// is read-only. The error is touched only on refusal.
bool TxdmCustomDatabaseStore::CheckWritable(const std::string& id, Intf<ItcError>& error) {
    if (!FReadOnly) return true;
    error = CoxdmError::CreateInstance(E_XDP_ReadOnlyDataStore, "", id);
    return false;
}

bool TxdmCustomDatabaseStore::CheckEnabled(Intf<ItcError>& error) {
    if (IsEnabled()) return true;
    error = CoxdmError::CreateInstance(E_XDM_ObjectNotEnabled, "Object not enabled");
    return false;
}

// NewStore supplies the concrete kind, and the database is cloned so that the copy reads on its
// own connection. The cloned database is a temporary that lives until the end of the attaching
// statement, by which time the new store holds its own reference. Without a database the clone is
// simply not enabled.
Intf<IxdmDataStore> TxdmCustomDatabaseStore::Clone() {
    Intf<TxdmCustomDatabaseStore> store = NewStore();
    Intf<ItcError> ignored;
    store->AttachDatabase(FDatabase ? FDatabase->Clone().get() : nullptr, ignored);
    store->FReadOnly = true;
    return Intf<IxdmDataStore>(static_cast<IxdmDataStore*>(store.get()));
}

void TxdmCustomDatabaseStore::DeleteData(const std::string& id, Intf<ItcError>& error) {
    if (!CheckWritable(id, error) || !CheckEnabled(error)) return;
    try {
        TtcTransaction transaction(FDatabase.get());
        DoDeleteData(id);
        transaction.Commit();
        // Made after Commit has returned, so a commit that raises is reported as an error and not
        // as a deletion.
        error = CoxdmError::CreateInstance(S_XDP_DataDeleted, "", id);
    } catch (...) {
        error = xdmDatabaseStore::ExceptionRecord(id);
    }
}

void TxdmCustomDatabaseStore::ReadBinary(const std::string& id, Intf<ImemReadOnly>& data, Intf<ItcError>& error) {
    // Set before any check so that the caller receives a block, not null, on every failing path.
    data = Block("");
    if (!CheckEnabled(error)) return;
    try {
        bool found;
        std::string bytes;
        // Whether a row was found is not passed on: a missing row yields an empty block and a
        // success record, the same as an empty content.
        error = ReadBinaryRow(id, found, bytes);
        data = Block(bytes);
    } catch (...) {
        error = xdmDatabaseStore::ExceptionRecord(id);
    }
}

void TxdmCustomDatabaseStore::ReadText(const std::string& id, std::string& text, Intf<ItcError>& error) {
    text.clear();
    if (!CheckEnabled(error)) return;
    try {
        error = DoReadText(id, text);
    } catch (...) {
        // Drops what may have been read before the exception, so an error does not come with part
        // of a text.
        text.clear();
        error = xdmDatabaseStore::ExceptionRecord(id);
    }
}

// The old content is deleted and the new one inserted within one transaction. If the insert
// raises, Commit is not reached and the deletion does not take effect alone.
void TxdmCustomDatabaseStore::WriteBinary(const std::string& id, ImemReadOnly* data, Intf<ItcError>& error) {
    if (!CheckWritable(id, error) || !CheckEnabled(error)) return;
    try {
        TtcTransaction transaction(FDatabase.get());
        DeleteBeforeBinaryWrite(id);
        if (data && !data->GetIsEmpty()) WriteBinaryRow(id, data->GetAsString());
        transaction.Commit();
        error = CoxdmError::CreateInstance(S_XDP_WriteOK, "[binary, db]", id);
    } catch (...) {
        error = xdmDatabaseStore::ExceptionRecord(id);
    }
}

void TxdmCustomDatabaseStore::WriteText(const std::string& id, const std::string& text, Intf<ItcError>& error) {
    if (!CheckWritable(id, error) || !CheckEnabled(error)) return;
    try {
        TtcTransaction transaction(FDatabase.get());
        error = DoWriteText(id, text);
        // A step can also fail by returning a record without raising. The transaction then goes
        // out of scope uncommitted.
        if (Succeeded(error)) transaction.Commit();
    } catch (...) {
        error = xdmDatabaseStore::ExceptionRecord(id);
    }
}

// ---- The statements

void TxdmCustomDatabaseStore::DeleteTextRows(const std::string& id) {
    Intf<ItcQuerySetup> setup;
    FDatabase->Execute("delete from data_text where id=:id", {"id"}, {id}, setup);
}

void TxdmCustomDatabaseStore::DeleteBinaryRow(const std::string& id) {
    Intf<ItcQuerySetup> setup;
    FDatabase->Execute("delete from data_binary where id=:id", {"id"}, {id}, setup);
}

// Clears both tables, since a content may have been written as text or as binary. The binary row
// store replaces this step and leaves data_text alone.
void TxdmCustomDatabaseStore::DoDeleteData(const std::string& id) {
    DeleteTextRows(id);
    DeleteBinaryRow(id);
}

// The record reports success with or without a row. The found flag is the way to tell a missing
// row from an empty one, and the straddling store depends on it.
Intf<ItcError> TxdmCustomDatabaseStore::ReadBinaryRow(const std::string& id, bool& found, std::string& bytes) {
    Intf<ItcQuery> q = FDatabase->Query("select data from data_binary where id=:id", {"id"}, {id});
    found = !q->GetEof();
    bytes = found ? q->GetFields()->Fields(0)->AsString() : std::string();
    return CoxdmError::CreateInstance(S_XDP_DataRead, "[binary, db]", id);
}

// Joins the segments in the order of seq, which is the order WriteTextRows cut them in. No rows
// give an empty text and a success record.
Intf<ItcError> TxdmCustomDatabaseStore::ReadTextRows(const std::string& id, std::string& text) {
    Intf<ItcQuery> q = FDatabase->Query("select seq, data from data_text where id=:id order by seq", {"id"}, {id});
    // The rows are gathered first so the text is made in one allocation of its final size.
    std::vector<std::string> rows;
    std::size_t length = 0;
    while (!q->GetEof()) {
        rows.push_back(q->FieldByName("data")->AsString());
        length += rows.back().size();
        q->Next();
    }
    text.clear();
    // The usual gain for short texts: a single segment is moved into place without copying.
    if (rows.size() == 1) {
        text = std::move(rows.front());
    } else {
        text.reserve(length);
        for (const std::string& row : rows) text += row;
    }
    return CoxdmError::CreateInstance(S_XDP_DataRead, "[text, db]", id);
}

Intf<ItcError> TxdmCustomDatabaseStore::DoReadText(const std::string& id, std::string& text) {
    return ReadTextRows(id, text);
}

// Deletes first because the new text may need fewer rows than the old one: segments with higher
// numbers would otherwise stay and be joined to its end. It opens no transaction itself and relies
// on the one in WriteText. An empty text leaves no rows.
Intf<ItcError> TxdmCustomDatabaseStore::WriteTextRows(const std::string& id, const std::string& text) {
    DoDeleteData(id);
    const std::size_t segment = xdmDatabaseStore::TextSegmentLength(FDatabase->GetDatabaseKind());
    Intf<ItcQuerySetup> setup;
    if (!text.empty()) {
        if (segment == 0) {
            FDatabase->Execute("insert into data_text (id, seq, data) values (:idNote, :idSeq, :text)",
                               {"idNote", "idSeq", "+text"}, {id, 1, text}, setup);
        } else {
            // With segments of 32765 bytes, a text of 70000 becomes rows 1 and 2 in full and row 3
            // with the remaining 4470. The cuts go by byte count, so a single row may end inside a
            // multi-byte character and just the joined text is complete.
            std::int32_t seq = 1;
            for (std::size_t pos = 0; pos < text.size(); pos += segment, ++seq)
                FDatabase->Execute("insert into data_text (id, seq, data) values (:idNote, :idSeq, :text)",
                                   {"idNote", "idSeq", "text"}, {id, seq, text.substr(pos, segment)}, setup);
        }
    }
    return CoxdmError::CreateInstance(S_XDP_WriteOK, "[text, db]", id);
}

Intf<ItcError> TxdmCustomDatabaseStore::DoWriteText(const std::string& id, const std::string& text) {
    return WriteTextRows(id, text);
}

// A plain insert: the caller must have deleted the earlier row of this identifier.
void TxdmCustomDatabaseStore::WriteBinaryRow(const std::string& id, const std::string& bytes) {
    Intf<ItcQuerySetup> setup;
    FDatabase->Execute("insert into data_binary (id, data) values (:id, :data)", {"id", "+data"}, {id, bytes}, setup);
}

// ---- Many rows at once

void TxdmCustomDatabaseStore::ReadRows(const std::vector<std::string>& ids, std::map<std::string, TRowContents>& rows) {
    // Also keeps an empty list out of the statement. Identifiers without a data row are absent
    // from the result, so callers must expect fewer entries than they asked for.
    if (ids.empty()) return;
    TtcNames names;
    TtcValues values;
    const std::string list = InList(ids, names, values);
    TRowCollector collector(*this);
    Intf<ItcQuery> q =
        FDatabase->Query("select " + collector.Columns() + " from " + collector.From() + " where d.id in (" + list + ")",
                         names, values);
    // The same empty key goes with each row, because there is no outer query here and Take must
    // not drop any segment as a repeat.
    for (q->First(); !q->GetEof(); q->Next()) collector.Take(q.get(), std::string());
    // Lets go of the first query before Finish possibly runs the second one on the same
    // connection.
    q = nullptr;
    collector.Finish(rows);
}

// Rows are read in no particular order: an order would make the engine sort whole rows, each with room for a
// full text segment, which costs far more than the rows themselves. The segments are put in order here.
// The engine also moves every row in its full declared width, so Firebird hands out segments that fit a
// narrow column through that column and names the longer ones, which a second statement reads whole.
TxdmCustomDatabaseStore::TRowCollector::TRowCollector(TxdmCustomDatabaseStore& store)
    : FStore(store), FNarrow(store.FDatabase->GetDatabaseKind() == dkInterbase) {}

// The names given with "as" are the ones Take looks up, so the two must change together. In narrow
// mode a segment that is too long comes back with null as its text, since the case has no else
// branch, and text_length tells Take why.
std::string TxdmCustomDatabaseStore::TRowCollector::Columns() const {
    const std::string width = std::to_string(xdmDatabaseStore::NarrowTextLength);
    const std::string text =
        FNarrow ? "case when octet_length(t.data) <= " + width + " then cast(t.data as varchar(" + width +
                      ") character set none) end as text_data, octet_length(t.data) as text_length"
                : std::string("t.data as text_data");
    return "d.id as row_id, d.data_type as row_type, b.id as binary_id, b.data as binary_data, t.seq as text_seq, " +
           text;
}

// Outer joins keep data rows that have no content, and outer rows whose data row does not exist.
// Each text segment makes a result row of its own: a data row with three segments arrives three
// times, with its type and binary content repeated. The aliases d, b and t are those used by
// Columns.
std::string TxdmCustomDatabaseStore::TRowCollector::From(const std::string& outer, const std::string& idColumn) const {
    const std::string data = outer.empty() ? std::string("data d")
                                           : "(" + outer + " left outer join data d on d.id=" + idColumn + ")";
    return "(" + data + " left outer join data_binary b on b.id=d.id) left outer join data_text t on t.id=d.id";
}

void TxdmCustomDatabaseStore::TRowCollector::Take(ItcQuery* q, const std::string& outerKey) {
    TtcField* idField = q->FieldByName("row_id");
    if (idField->IsNull()) return; // the outer row names no data row, or one that does not exist
    // Trimmed here and again in Finish, so that both statements use the same key for a row.
    std::string id = Rtl::Trim(idField->AsString());
    // Remembers which outer row first brought this data row. If outer rows A and B both name a
    // data row with two segments, four result rows arrive: the two with A are taken and the two
    // with B dropped. Without this the text would be joined twice.
    auto [taken, first] = FTakenWith.try_emplace(id, outerKey);
    if (!first && taken->second != outerKey) return; // the row came with an earlier outer row already
    // Type and binary content are the same in each repeated row, so they are read from the first
    // one.
    if (first) {
        TRowContents& row = FRows[id];
        row.TypeCode = Rtl::Trim(q->FieldByName("row_type")->AsString());
        row.HasBinaryRow = !q->FieldByName("binary_id")->IsNull();
        if (row.HasBinaryRow) row.Binary = q->FieldByName("binary_data")->AsString();
    }
    TtcField* seq = q->FieldByName("text_seq");
    // No text segment is joined to this row. Its type and binary content have been stored above,
    // so nothing is lost.
    if (seq->IsNull()) return;
    if (FNarrow) {
        TtcField* length = q->FieldByName("text_length");
        if (!length->IsNull() && length->AsInteger() > static_cast<std::int32_t>(xdmDatabaseStore::NarrowTextLength)) {
            // Counted, not stored: Finish fetches these segments whole and uses the count to see
            // whether it got as many as were announced here.
            ++FLongSegments[id];
            return;
        }
    }
    // The identifier is moved from, so this has to stay the last use of it.
    FSegments[std::move(id)].emplace_back(seq->AsInteger(), q->FieldByName("text_data")->AsString());
}

// Completes the texts and hands the rows over. Long segments are fetched first, because they have
// to be sorted in among the short ones already held.
void TxdmCustomDatabaseStore::TRowCollector::Finish(std::map<std::string, TRowContents>& rows) {
    if (!FLongSegments.empty()) {
        std::vector<std::string> longIds;
        for (const auto& [id, count] : FLongSegments) longIds.push_back(id);
        TtcNames longNames;
        TtcValues longValues;
        const std::string longList = InList(longIds, longNames, longValues);
        const std::string width = std::to_string(xdmDatabaseStore::NarrowTextLength);
        // The length condition is the exact opposite of the one in Columns, so a segment comes
        // from one of the two statements and not from both.
        Intf<ItcQuery> rest = FStore.FDatabase->Query("select id, seq, data from data_text where id in (" + longList +
                                                          ") and octet_length(data) > " + width,
                                                      longNames, longValues);
        for (rest->First(); !rest->GetEof(); rest->Next()) {
            const std::string id = Rtl::Trim(rest->FieldByName("id")->AsString());
            FSegments[id].emplace_back(rest->FieldByName("seq")->AsInteger(), rest->FieldByName("data")->AsString());
            // Counts down to zero when nothing has changed. Of two announced segments, one deleted
            // meanwhile leaves 1, and a new long one added leaves -1; either makes the row count
            // as changed.
            --FLongSegments[id];
        }
        // A row changed between the two statements is left out: its reader reads it alone, as a lone link does.
        for (const auto& [id, missing] : FLongSegments)
            if (missing != 0) {
                FRows.erase(id);
                // The segments must go as well, because the loop below would create the erased row
                // anew, with a text but no type.
                FSegments.erase(id);
            }
    }
    for (auto& [id, parts] : FSegments) {
        std::string& joined = FRows[id].Text;
        if (parts.size() == 1) {
            joined = std::move(parts.front().second);
            continue;
        }
        // The rows came without an order and long segments were appended after short ones, so the
        // sequence number alone gives the right order.
        std::sort(parts.begin(), parts.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        std::size_t size = 0;
        for (const auto& part : parts) size += part.second.size();
        joined.reserve(size);
        for (const auto& part : parts) joined += part.second;
    }
    // Replaces an entry that the caller's map already holds under the same identifier and leaves
    // its other entries alone.
    for (auto& [id, row] : FRows) rows[id] = std::move(row);
    FRows.clear();
    FSegments.clear();
}

// ---- Text rows

Intf<TxdmCustomDatabaseStore> TxdmDatabase::NewStore() { return Intf<TxdmCustomDatabaseStore>(Rtl::New<TxdmDatabase>()); }

// ---- Binary rows

Intf<TxdmCustomDatabaseStore> TxdmDatabaseBLOB::NewStore() {
    return Intf<TxdmCustomDatabaseStore>(Rtl::New<TxdmDatabaseBLOB>());
}

// Text rows are not touched: the configuration chooses this store only when data_text is empty.
void TxdmDatabaseBLOB::DoDeleteData(const std::string& id) { DeleteBinaryRow(id); }

// A missing row leaves the text empty with a success record, so there is no second place to look.
Intf<ItcError> TxdmDatabaseBLOB::DoReadText(const std::string& id, std::string& text) {
    bool found;
    return ReadBinaryRow(id, found, text);
}

Intf<ItcError> TxdmDatabaseBLOB::DoWriteText(const std::string& id, const std::string& text) {
    // Needed even for a non-empty text, since WriteBinaryRow inserts and does not update.
    DoDeleteData(id);
    if (!text.empty()) WriteBinaryRow(id, text);
    return CoxdmError::CreateInstance(S_XDP_WriteOK, "[binary, db]", id);
}

// ---- Straddling

Intf<TxdmCustomDatabaseStore> TxdmDatabaseStraddle::NewStore() {
    return Intf<TxdmCustomDatabaseStore>(Rtl::New<TxdmDatabaseStraddle>());
}

// Looks in data_binary first. A row found there decides, even with an empty content; only a
// missing row leads on to data_text.
Intf<ItcError> TxdmDatabaseStraddle::DoReadText(const std::string& id, std::string& text) {
    bool found;
    Intf<ItcError> error = ReadBinaryRow(id, found, text);
    // Texts written before the store straddled are still in text rows.
    if (!found) return ReadTextRows(id, text);
    return error;
}

Intf<ItcError> TxdmDatabaseStraddle::DoWriteText(const std::string& id, const std::string& text) {
    // Removes text rows too, so an old text moves to data_binary when it is next written. If they
    // stayed and the new text were empty, DoReadText would find no binary row and bring the old
    // text back.
    DoDeleteData(id);
    if (!text.empty()) WriteBinaryRow(id, text);
    return CoxdmError::CreateInstance(S_XDP_WriteOK, "[binary, db]", id);
}

// ---- Factories

namespace {
// The reference is taken before the database is attached, so the store is released if attaching
// raises. The attach record is dropped: a store without a working connection is returned too, and
// says so at each operation.
template <class T>
Intf<IxdmDataStore> MakeStore(ItcDatabase* database) {
    auto* store = Rtl::New<T>();
    Intf<IxdmDataStore> result(static_cast<IxdmDataStore*>(store));
    Intf<ItcError> error;
    store->AttachDatabase(database, error);
    return result;
}
} // namespace

Intf<IxdmDataStore> CoxdmDatabase::CreateInstance(ItcDatabase* database) { return MakeStore<TxdmDatabase>(database); }
Intf<IxdmDataStore> CoxdmDatabaseBLOB::CreateInstance(ItcDatabase* database) {
    return MakeStore<TxdmDatabaseBLOB>(database);
}
Intf<IxdmDataStore> CoxdmDatabaseStraddle::CreateInstance(ItcDatabase* database) {
    return MakeStore<TxdmDatabaseStraddle>(database);
}

} // namespace Vantor4
