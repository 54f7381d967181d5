/*
 * Runs SQL through the database engine's C interface and turns the results into data sets, queries
 * and stored procedures. A data set picks a transaction from its SQL text, prepares the statement
 * or takes a kept one, binds the parameters, executes, and then fetches row by row. Data sets of
 * one connection share its handle, its read transaction, its explicit transaction and its cache of
 * prepared statements. The connection keeps a set of its data sets, so that cursors can be drained
 * before a transaction ends and handles released before it detaches.
 */
#include "objectserver/store/tcDatabaseIB.h"

#include "objectserver/store/pirnDatabaseLogin.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"

#include <ibase.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace Vantor4 {

using Rtl::Intf;
using Rtl::Variant;

// H passes pointers to std::uint32_t fields as pointers to engine handles; with a wider handle
// type the engine would write past the field.
static_assert(sizeof(FB_API_HANDLE) == sizeof(std::uint32_t), "engine handles are 32-bit on this platform");

namespace {

// Dialect 3 reads double-quoted text as an identifier, which QuoteIdentifier relies on, and has
// separate date, time and timestamp types.
constexpr unsigned short SqlDialect = 3;
// Days from the engine's day 0 (1858-11-17) to the date-time day 0 (1899-12-30).
constexpr int DateOffset = 15018;
// The engine counts time in ten-thousandths of a second: a day is 864,000,000 units and noon is
// 432,000,000.
constexpr double TimeUnitsPerDay = 86400.0 * 10000.0;
// Segments of a large object are written in pieces of this size.
constexpr std::size_t BlobSegment = 32768;

// Engine calls take the address of a handle, because they store a new handle there or zero it when
// the object is freed.
FB_API_HANDLE* H(std::uint32_t* h) { return reinterpret_cast<FB_API_HANDLE*>(h); }

// The status vector of a call into the engine, with errno cleared on the way in. The engine's file helpers
// retry a call for as long as errno says "interrupted" without asking whether the call failed at all: an EINTR
// left over on the calling thread (a signal that broke into the event loop's wait, as the end of the session
// does) makes the next such helper spin for ever. The last detach of a database opens the engine's monitoring
// file through one of them, so a program stopped by a signal would never end.
ISC_STATUS* Fresh(ISC_STATUS* status) {
    errno = 0;
    return status;
}

// On SIGINT and SIGTERM the client library would shut every attachment down from a thread of its own, racing
// with the program's own orderly stop (which closes its sessions and the database) and with the process's exit.
// The programs decide how to stop on those signals, so a shutdown started by a signal is refused.
int RefuseSignalShutdown(const int reason, const int, void*) { return reason == fb_shutrsn_signal ? 1 : 0; }

// Registered once per process, however many connections are made. ConnectionParams calls this, so
// the callback is in place before an attach or create.
void RefuseShutdownOnSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        ISC_STATUS_ARRAY status;
        fb_shutdown_callback(status, RefuseSignalShutdown, fb_shut_confirmation, nullptr);
    });
}

// Raises the engine's error from a status vector that reports one.
void Check(const ISC_STATUS* status) {
    // An error vector starts with 1 followed by a non-zero code. Success and plain warnings return
    // here without an exception.
    if (!(status[0] == 1 && status[1] != 0)) return;
    std::string message;
    char buffer[1024];
    const ISC_STATUS* p = status;
    // fb_interpret writes one message, moves p on to the next and returns 0 at the end, so a
    // chained error becomes one text with a line per message.
    while (fb_interpret(buffer, sizeof buffer, &p) > 0) {
        if (!message.empty()) message += '\n';
        message += buffer;
    }
    const auto sqlCode = static_cast<std::int32_t>(isc_sqlcode(status));
    const auto code = static_cast<std::int32_t>(status[1]);
    throw EIBInterBaseError(message, sqlCode, code);
}

// A parameter block built item by item.
class TBlock {
public:
    explicit TBlock(char version) { FBytes.push_back(version); }
    void Tag(char tag) { FBytes.push_back(tag); }
    void Text(char tag, const std::string& value) {
        // The length is stored in one byte, so longer text is cut at 255 bytes without an error.
        const std::size_t n = std::min<std::size_t>(value.size(), 255);
        FBytes.push_back(tag);
        FBytes.push_back(static_cast<char>(n));
        FBytes.append(value, 0, n);
    }
    void Int(char tag, std::uint32_t value) {
        FBytes.push_back(tag);
        FBytes.push_back(4);
        // Lowest byte first, behind a length byte of 4: the value 16384 (hex 4000) is stored as 4,
        // 0, 64, 0, 0.
        for (int i = 0; i < 4; ++i) FBytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    const char* Data() const { return FBytes.data(); }
    short Size() const { return static_cast<short>(FBytes.size()); }

private:
    std::string FBytes;
};

// The engine's date and time from a date-time number (days since 1899-12-30; the fraction, taken without its
// sign, is the time of day).
void EncodeTimestamp(Rtl::TDateTime value, ISC_DATE& date, ISC_TIME& time) {
    // trunc goes toward zero, so day and time are split the same way on both sides of day 0. For
    // -1.5 the day is -1 and the fraction 0.5, giving date 15017 and time 432,000,000; for 1.25
    // the results are 15019 and 216,000,000.
    const double day = std::trunc(value);
    double fraction = std::fabs(value - day);
    auto units = static_cast<std::int64_t>(std::llround(fraction * TimeUnitsPerDay));
    std::int64_t d = static_cast<std::int64_t>(day);
    // A time that rounds up to midnight belongs to the next calendar day, which is the next day number whatever
    // the sign: day -1 at 24:00 is day 0 at 00:00.
    if (units >= static_cast<std::int64_t>(TimeUnitsPerDay)) {
        units -= static_cast<std::int64_t>(TimeUnitsPerDay);
        d += 1;
    }
    date = static_cast<ISC_DATE>(d + DateOffset);
    time = static_cast<ISC_TIME>(units);
}

// Reverses EncodeTimestamp: before day 0 the time is subtracted, so date 15017 with time
// 432,000,000 gives -1.5. Day 0 carries no sign, so -0.5 and 0.5 are both stored as noon of day 0
// and come back as 0.5.
Rtl::TDateTime DecodeTimestamp(ISC_DATE date, ISC_TIME time) {
    const double day = static_cast<double>(date) - DateOffset;
    const double fraction = static_cast<double>(time) / TimeUnitsPerDay;
    return day < 0 ? day - fraction : day + fraction;
}

// Owns an engine descriptor block and, for output, the buffers its columns point to. The block has
// a variable length and comes from calloc, hence free in the destructor; a copy would free the
// same block twice, so copying is ruled out.
struct TXSQLDA {
    XSQLDA* Ptr = nullptr;
    std::vector<std::vector<char>> Buffers;
    std::vector<short> Indicators;

    TXSQLDA() { Resize(1); }
    ~TXSQLDA() { std::free(Ptr); }
    TXSQLDA(const TXSQLDA&) = delete;
    TXSQLDA& operator=(const TXSQLDA&) = delete;

    // Discards the old description: the new block is zeroed, so sqld is 0 until the engine
    // describes into it. At least one slot is allocated even for n = 0, as the structure has one
    // column built in.
    void Resize(int n) {
        std::free(Ptr);
        Ptr = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n < 1 ? 1 : n)));
        if (!Ptr) throw Rtl::EOutOfMemory("Out of memory");
        Ptr->version = SQLDA_VERSION1;
        Ptr->sqln = static_cast<ISC_SHORT>(n < 1 ? 1 : n);
    }
    // Grows to hold every described column; true when it had to grow (describe again).
    bool Fit() {
        // sqld is the number of columns the engine has, sqln the number there is room for. With 35
        // columns and 20 slots the block grows to 35 but is empty again, which is why the caller
        // must repeat the describe call.
        if (Ptr->sqld <= Ptr->sqln) return false;
        Resize(Ptr->sqld);
        return true;
    }
    int Count() const { return Ptr->sqld; }
    XSQLVAR& Var(int i) { return Ptr->sqlvar[i]; }
    // Buffers for every column as described (output). Buffers still set for the same description (a kept
    // statement run again) are used as they are: the engine writes every value it hands out, and a null's
    // buffer is not read.
    void Allocate() {
        if (Allocated()) return;
        Buffers.assign(static_cast<std::size_t>(Count()), {});
        Indicators.assign(static_cast<std::size_t>(Count()), 0);
        for (int i = 0; i < Count(); ++i) {
            XSQLVAR& v = Var(i);
            std::size_t size = static_cast<std::size_t>(v.sqllen);
            // A varying text is stored behind a two-byte length, so a column of 20 bytes gets a
            // buffer of 23: 2 for the length and one spare byte, which keeps even a zero-length
            // column's buffer from being empty.
            if ((v.sqltype & ~1) == SQL_VARYING) size += 2;
            Buffers[i].assign(size + 1, 0);
            v.sqldata = Buffers[i].data();
            v.sqlind = &Indicators[i];
        }
    }
    // Compares sizes and addresses, not just counts: after a Resize the descriptors' pointers are
    // zero, and a new description may have other lengths. Either makes Allocate build new buffers.
    bool Allocated() {
        if (Buffers.size() != static_cast<std::size_t>(Count()) || Indicators.size() != Buffers.size()) return false;
        for (int i = 0; i < Count(); ++i) {
            const XSQLVAR& v = Var(i);
            std::size_t size = static_cast<std::size_t>(v.sqllen);
            if ((v.sqltype & ~1) == SQL_VARYING) size += 2;
            if (Buffers[i].size() != size + 1 || v.sqldata != Buffers[i].data() || v.sqlind != &Indicators[i])
                return false;
        }
        return true;
    }
};

// The lowest bit of sqltype only says whether the value may be null, so it is masked off. Integers
// with a negative scale hold decimals and become ftFloat; blob subtype 1 is text and becomes
// ftMemo.
TFieldType FieldTypeOf(const XSQLVAR& v) {
    switch (v.sqltype & ~1) {
    case SQL_TEXT:
    case SQL_VARYING: return ftString;
    case SQL_SHORT: return v.sqlscale < 0 ? ftFloat : ftSmallint;
    case SQL_LONG: return v.sqlscale < 0 ? ftFloat : ftInteger;
    case SQL_INT64: return v.sqlscale < 0 ? ftFloat : ftLargeint;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return ftFloat;
    case SQL_TIMESTAMP: return ftDateTime;
    case SQL_TYPE_DATE: return ftDate;
    case SQL_TYPE_TIME: return ftTime;
    case SQL_BLOB: return v.sqlsubtype == 1 ? ftMemo : ftBlob;
    case SQL_BOOLEAN: return ftBoolean;
    default: return ftUnknown;
    }
}

// The engine keeps decimals as whole numbers with a power of ten: 12345 with scale -2 is 123.45.
double Scaled(std::int64_t value, short scale) { return static_cast<double>(value) * std::pow(10.0, scale); }

} // namespace

// ---- Kept statements

namespace {
// Swapping hands over the heap blocks without moving them, so sqldata and sqlind inside the
// descriptors still point into the right buffers afterwards.
void SwapDA(TXSQLDA& a, TXSQLDA& b) {
    std::swap(a.Ptr, b.Ptr);
    a.Buffers.swap(b.Buffers);
    a.Indicators.swap(b.Indicators);
}
} // namespace

// Prepared statements that no data set holds at the moment, by SQL text, so that running a text
// again skips the prepare and describe calls. It is a multimap because several data sets can use
// the same text at once, and each gives back its own statement. The entries must be cleared before
// the connection is detached.
struct TtcIBDatabase::TStatementCache {
    static constexpr std::size_t MaxEntries = 128;
    struct TEntry {
        std::uint32_t Statement = 0;
        int StatementType = 0;
        TXSQLDA In;
        TXSQLDA Out;
    };
    std::multimap<std::string, std::unique_ptr<TEntry>> Entries;

    // Moves the entry to the caller, who owns the statement from then on; taking it out of the map
    // keeps two data sets from sharing one cursor. On a miss the arguments are left as they were.
    bool Take(const std::string& sql, std::uint32_t& statement, int& type, TXSQLDA& in, TXSQLDA& out) {
        auto it = Entries.find(sql);
        if (it == Entries.end()) return false;
        TEntry& e = *it->second;
        statement = e.Statement;
        type = e.StatementType;
        SwapDA(in, e.In);
        SwapDA(out, e.Out);
        Entries.erase(it);
        return true;
    }
    // Keeps the statement (its cursor closed) or, when full, drops it.
    void Give(const std::string& sql, std::uint32_t& statement, int type, TXSQLDA& in, TXSQLDA& out) {
        ISC_STATUS_ARRAY status;
        // At 128 entries the new statement goes and the older ones stay. The caller's handle is
        // zeroed on both paths, so the caller cannot free a statement that the cache now keeps or
        // has dropped.
        if (Entries.size() >= MaxEntries) {
            isc_dsql_free_statement(Fresh(status), H(&statement), DSQL_drop);
            statement = 0;
            return;
        }
        auto e = std::make_unique<TEntry>();
        e->Statement = statement;
        e->StatementType = type;
        SwapDA(in, e->In);
        SwapDA(out, e->Out);
        statement = 0;
        Entries.emplace(sql, std::move(e));
    }
    void Clear() {
        ISC_STATUS_ARRAY status;
        for (auto& [sql, e] : Entries)
            if (e->Statement) isc_dsql_free_statement(Fresh(status), H(&e->Statement), DSQL_drop);
        Entries.clear();
    }
};

TtcIBDatabase::TStatementCache& TtcIBDatabase::Statements() {
    if (!FStatements) FStatements = std::make_unique<TStatementCache>();
    return *FStatements;
}

void TtcIBDatabase::ClearStatements() {
    if (FStatements) FStatements->Clear();
}

// Turning caching off empties the cache as well. Prepare still looks in it but finds nothing,
// because statements are given back only while the flag is set.
void TtcIBDatabase::SetStatementCaching(bool value) {
    FStatementCaching = value;
    if (!value) ClearStatements();
}

// ---- TtcIBDataSet

struct TtcIBDataSet::TImpl {
    // For this handle and the next, zero means that there is nothing to free.
    std::uint32_t Statement = 0;
    std::uint32_t OwnTransaction = 0;
    std::string PreparedSQL;
    bool Prepared = false;
    int StatementType = 0;
    TXSQLDA In;
    TXSQLDA Out;
    bool CursorOpen = false;
    // The address of the handle field, not a copy of the handle, so that EndCursorIn can tell by
    // comparison whether the cursor depends on the transaction about to end.
    std::uint32_t* CursorTransaction = nullptr;
    bool CursorInOwn = false;
    // Input buffers of the last execution.
    std::vector<std::vector<char>> InBuffers;
    // BindInput points the descriptors into these and into InBuffers, so both must stay unchanged
    // until the statement has been executed.
    std::vector<short> InIndicators;
};

TtcIBDataSet::TImpl& TtcIBDataSet::Impl() {
    if (!FImpl) FImpl = new TImpl;
    return *FImpl;
}

// Handles are released while FDatabase is still set, since caching or freeing the statement needs
// the connection. Errors are swallowed because a destructor must not throw.
TtcIBDataSet::~TtcIBDataSet() {
    try {
        ReleaseHandles();
    } catch (...) {
    }
    if (FDatabase) FDatabase->UnregisterDataSet(this);
    delete FImpl;
}

// Handles belong to the connection that made them, so they are released before the data set moves
// to another one. Null detaches it.
void TtcIBDataSet::SetDatabase(TtcIBDatabase* database) {
    if (database == FDatabase) return;
    ReleaseHandles();
    if (FDatabase) FDatabase->UnregisterDataSet(this);
    FDatabase = database;
    if (FDatabase) FDatabase->RegisterDataSet(this);
}

// Called while the connection is being destroyed. Clearing FDatabase keeps the data set's own
// destructor from reaching into a connection that no longer exists; the connection empties its set
// itself.
void TtcIBDataSet::DatabaseGone() {
    try {
        ReleaseHandles();
    } catch (...) {
    }
    FDatabase = nullptr;
}

// Lets a transaction end while a data set is still open on it: the remaining rows are fetched
// first, because the engine closes a cursor together with its transaction. Cursors of other
// transactions are left alone.
void TtcIBDataSet::EndCursorIn(std::uint32_t* transaction) {
    if (!FImpl || !FImpl->CursorOpen || FImpl->CursorTransaction != transaction) return;
    try {
        FetchAll();
    } catch (...) {
        // Rows that cannot be fetched are lost with the transaction.
    }
    // A cursor still open here means that fetching broke off before FetchRow saw the end of the
    // rows.
    if (FImpl->CursorOpen) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(Fresh(status), H(&FImpl->Statement), DSQL_close);
        FImpl->CursorOpen = false;
    }
}

// Gives up rows, cursor, statement and own transaction, in that order, and leaves the data set
// usable: a later Prepare starts from nothing. The cursor is closed before the statement goes to
// the cache, since the next user must be able to execute it at once.
void TtcIBDataSet::ReleaseHandles() {
    if (!FImpl) return;
    TImpl& m = *FImpl;
    ISC_STATUS_ARRAY status;
    if (Active()) {
        // The rows are gone with the handles.
        TtcDataSet::Close();
    }
    if (m.Statement && m.CursorOpen) isc_dsql_free_statement(Fresh(status), H(&m.Statement), DSQL_close);
    m.CursorOpen = false;
    if (m.Statement) {
        // A statement whose prepare failed is dropped, because a kept one must be ready to run
        // with the descriptors stored beside it.
        if (m.Prepared && FDatabase && *FDatabase->Handle() && FDatabase->StatementCaching()) {
            // Kept for the next data set of the same text.
            FDatabase->Statements().Give(m.PreparedSQL, m.Statement, m.StatementType, m.In, m.Out);
        } else {
            isc_dsql_free_statement(Fresh(status), H(&m.Statement), DSQL_drop);
            m.Statement = 0;
        }
    }
    m.Prepared = false;
    m.PreparedSQL.clear();
    EndOwnTransaction(true);
}

// Ends the data set's own transaction and forgets the handle in either case. A failed commit falls
// through to a rollback and is not reported, which is why ExecSQL commits by itself to let its
// caller see the error.
void TtcIBDataSet::EndOwnTransaction(bool commit) {
    if (!FImpl || !FImpl->OwnTransaction) return;
    ISC_STATUS_ARRAY status;
    if (commit && isc_commit_transaction(Fresh(status), H(&FImpl->OwnTransaction)) == 0) {
        FImpl->OwnTransaction = 0;
        return;
    }
    isc_rollback_transaction(Fresh(status), H(&FImpl->OwnTransaction));
    FImpl->OwnTransaction = 0;
}

namespace {
enum class TStatementKind { Read, Metadata, Other };

// A plain query reads; generator steps and locking reads are writes, metadata statements change the schema.
TStatementKind KindOf(const std::string& sql) {
    std::string lower;
    lower.reserve(sql.size());
    for (char c : sql) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // Leading blanks and parentheses are skipped, so "(select" still counts as a query. A text
    // that opens with "with" is Other and gets a transaction of its own.
    const std::size_t start = lower.find_first_not_of(" \t\r\n(");
    if (start == std::string::npos) return TStatementKind::Other;
    auto startsWith = [&](const char* word) { return lower.compare(start, std::strlen(word), word) == 0; };
    if (startsWith("select")) {
        // These words are looked for anywhere in the text: "select gen_id(g, 1) from t" is Other,
        // not Read. A match inside a literal costs no more than a separate transaction.
        for (const char* write : {"gen_id", "next value", "for update", "with lock"})
            if (lower.find(write) != std::string::npos) return TStatementKind::Other;
        return TStatementKind::Read;
    }
    for (const char* ddl : {"create", "alter", "drop", "recreate", "set generator", "comment", "grant", "revoke"})
        if (startsWith(ddl)) return TStatementKind::Metadata;
    return TStatementKind::Other;
}

// KindOf of texts seen before on this thread: a data set lives for one statement, and the same few texts run
// over and over, so the text is not scanned each time.
TStatementKind RememberedKindOf(const std::string& sql) {
    constexpr std::size_t MaxRemembered = 256;
    // One map per thread needs no lock. At 256 texts it is emptied as a whole, which bounds the
    // memory at the price of scanning the texts once more.
    thread_local std::unordered_map<std::string, TStatementKind> kinds;
    if (auto found = kinds.find(sql); found != kinds.end()) return found->second;
    if (kinds.size() >= MaxRemembered) kinds.clear();
    return kinds.emplace(sql, KindOf(sql)).first->second;
}
} // namespace

// Starts the shared read transaction on first use and returns the address of its handle, which
// data sets remember for their cursors. Read-committed lets each statement see what others have
// committed by then, so one long transaction can serve many queries.
std::uint32_t* TtcIBDatabase::ReadTransaction() {
    if (!FReadTransaction) {
        static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                   isc_tpb_nowait};
        ISC_STATUS_ARRAY status;
        isc_start_transaction(Fresh(status), H(&FReadTransaction), 1, H(&FHandle), static_cast<unsigned short>(sizeof tpb),
                              tpb);
        if (status[0] == 1 && status[1]) {
            FReadTransaction = 0;
            Check(status);
        }
    }
    return &FReadTransaction;
}

// Cursors that still read in this transaction are drained first, or they would lose their
// remaining rows. It is read-only and has no work to lose, so a failed commit is simply followed
// by a rollback and not reported.
void TtcIBDatabase::EndReadTransaction() {
    if (!FReadTransaction) return;
    // Works on a copy of the set, so a data set that registers or unregisters during the loop does
    // not upset the iteration.
    const std::set<TtcIBDataSet*> dataSets = FDataSets;
    for (TtcIBDataSet* ds : dataSets) ds->EndCursorIn(&FReadTransaction);
    ISC_STATUS_ARRAY status;
    if (isc_commit_transaction(Fresh(status), H(&FReadTransaction)) != 0) isc_rollback_transaction(Fresh(status), H(&FReadTransaction));
    FReadTransaction = 0;
}

std::uint32_t* TtcIBDataSet::Transaction(bool& own) {
    if (!FDatabase) throw EDatabaseError("Database not assigned");
    if (!FDatabase->GetConnected()) throw EDatabaseError("Database not open");
    // An explicit transaction on the connection takes the statement whatever its kind, so the kind
    // is looked at only without one.
    if (FDatabase->InTransaction()) {
        own = false;
        return FDatabase->DefaultTransaction();
    }
    const TStatementKind kind = RememberedKindOf(EngineSQL());
    if (kind == TStatementKind::Read) {
        own = false;
        return FDatabase->ReadTransaction();
    }
    // A metadata change can fail while other transactions or prepared statements still use the
    // same objects, and kept statements may describe the old schema, so both are let go first.
    if (kind == TStatementKind::Metadata) {
        FDatabase->EndReadTransaction();
        FDatabase->ClearStatements();
    }
    own = true;
    TImpl& m = Impl();
    // Already set when ExecSQL has called this method before Execute does: the second call then
    // returns the same transaction and does not start another.
    if (!m.OwnTransaction) {
        // With nowait a lock conflict fails at once with an error and does not wait for the other
        // transaction to end.
        static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                   isc_tpb_nowait};
        ISC_STATUS_ARRAY status;
        isc_start_transaction(Fresh(status), H(&m.OwnTransaction), 1, H(FDatabase->Handle()),
                              static_cast<unsigned short>(sizeof tpb), tpb);
        Check(status);
    }
    return &m.OwnTransaction;
}

// Leaves the statement for the current text ready in m.Statement with both descriptor blocks
// filled, from the cheapest source: the statement already held, then the cache, then the engine.
void TtcIBDataSet::Prepare(std::uint32_t* transaction) {
    TImpl& m = Impl();
    if (m.Prepared && m.PreparedSQL == EngineSQL()) return;
    ISC_STATUS_ARRAY status;
    // The previous text's statement goes to the cache, and Give leaves the handle at 0, so the new
    // text gets a handle of its own. With caching off the handle stays and is prepared again for
    // the new text.
    if (m.Prepared && m.Statement && FDatabase->StatementCaching()) {
        if (m.CursorOpen) isc_dsql_free_statement(Fresh(status), H(&m.Statement), DSQL_close);
        m.CursorOpen = false;
        FDatabase->Statements().Give(m.PreparedSQL, m.Statement, m.StatementType, m.In, m.Out);
        m.Prepared = false;
        m.PreparedSQL.clear();
    }
    if (!m.Statement && FDatabase->Statements().Take(EngineSQL(), m.Statement, m.StatementType, m.In, m.Out)) {
        m.Prepared = true;
        m.PreparedSQL = EngineSQL();
        return;
    }
    if (!m.Statement) {
        isc_dsql_allocate_statement(Fresh(status), H(FDatabase->Handle()), H(&m.Statement));
        Check(status);
    }
    // Stays false until the describe calls have succeeded; if one throws, a half-prepared
    // statement is not taken for a ready one.
    m.Prepared = false;
    m.Out.Resize(20);
    isc_dsql_prepare(Fresh(status), H(transaction), H(&m.Statement), 0, EngineSQL().c_str(), SqlDialect, m.Out.Ptr);
    Check(status);
    if (m.Out.Fit()) {
        isc_dsql_describe(Fresh(status), H(&m.Statement), SqlDialect, m.Out.Ptr);
        Check(status);
    }
    // Sized by the placeholders found in the text. If the engine counts more parameters, the block
    // is enlarged below and BindInput then reports the mismatch.
    m.In.Resize(static_cast<int>(Placeholders().size()));
    isc_dsql_describe_bind(Fresh(status), H(&m.Statement), SqlDialect, m.In.Ptr);
    Check(status);
    if (m.In.Fit()) {
        isc_dsql_describe_bind(Fresh(status), H(&m.Statement), SqlDialect, m.In.Ptr);
        Check(status);
    }
    static const char items[] = {isc_info_sql_stmt_type};
    char info[16] = {};
    isc_dsql_sql_info(Fresh(status), H(&m.Statement), sizeof items, items, sizeof info, info);
    Check(status);
    m.StatementType = 0;
    if (info[0] == isc_info_sql_stmt_type) {
        // The answer is the item's tag, a two-byte length and the value: with length bytes 4 and 0
        // the type is the four-byte number at info + 3. Without that tag the type stays 0 and
        // Execute does not treat the statement as a query.
        const short len = static_cast<short>(isc_vax_integer(info + 1, 2));
        m.StatementType = static_cast<int>(isc_vax_integer(info + 3, len));
    }
    m.Prepared = true;
    m.PreparedSQL = EngineSQL();
}

// Fills one descriptor per placeholder, by position, from the parameter of that name. The type set
// in the descriptor follows the value's own type where it can, and the engine converts it to the
// type of the column.
void TtcIBDataSet::BindInput(std::uint32_t* transaction) {
    TImpl& m = *FImpl;
    const int count = m.In.Count();
    // Binding goes by position, so a different count would put values into the wrong parameters or
    // leave some without one.
    if (count != static_cast<int>(Placeholders().size()))
        throw EDatabaseError("The statement has " + Rtl::IntToStr(count) + " parameters where " +
                             Rtl::IntToStr(static_cast<std::int64_t>(Placeholders().size())) + " were named");
    m.InBuffers.assign(static_cast<std::size_t>(count), {});
    m.InIndicators.assign(static_cast<std::size_t>(count), 0);
    ISC_STATUS_ARRAY status;
    for (int i = 0; i < count; ++i) {
        XSQLVAR& v = m.In.Var(i);
        std::vector<char>& buf = m.InBuffers[i];
        short& ind = m.InIndicators[i];
        const int described = v.sqltype & ~1;
        TtcParam* p = FindParam(Placeholders()[i]);
        v.sqlind = &ind;
        // A parameter that cannot be found is bound as null, like one that was set to null. The
        // engine goes by the indicator -1; the zeroed buffer only gives the descriptor an address.
        if (!p || p->IsNull()) {
            // Null: the described type with an indicator.
            std::size_t size = static_cast<std::size_t>(v.sqllen) + 2;
            buf.assign(size, 0);
            v.sqldata = buf.data();
            v.sqltype = static_cast<ISC_SHORT>(described | 1);
            ind = -1;
            continue;
        }
        ind = 0;
        // Binds text with its exact length, which has to fit the signed 16-bit sqllen, hence the
        // limit of 32767 bytes. The added zero is not part of the value; it gives an empty text a
        // buffer to point to.
        auto setText = [&](const std::string& text) {
            if (text.size() > 32767)
                throw EDatabaseError("Parameter '" + p->Name + "' holds a text of " +
                                     Rtl::IntToStr(static_cast<std::int64_t>(text.size())) +
                                     " bytes, more than a text parameter takes");
            buf.assign(text.begin(), text.end());
            buf.push_back(0);
            v.sqltype = SQL_TEXT | 1;
            v.sqlsubtype = 0;
            v.sqlscale = 0;
            v.sqllen = static_cast<ISC_SHORT>(text.size());
            v.sqldata = buf.data();
        };
        auto textOf = [&]() -> std::string {
            switch (p->DataType) {
            case ptBoolean: return p->Value.AsInt64() != 0 ? "1" : "0";
            case ptDateTime: return Rtl::DateTimeToStr(p->Value.AsDouble());
            default: return p->Value.AsString();
            }
        };
        // The blob is written first, and the statement then gets only its id. It is created in the
        // transaction that runs the statement, because a new blob's id is good only there until it
        // has been stored in a row.
        if (described == SQL_BLOB) {
            const std::string content = textOf();
            ISC_QUAD id{};
            FB_API_HANDLE blob = 0;
            isc_create_blob2(status, H(FDatabase->Handle()), H(transaction), &blob, &id, 0, nullptr);
            Check(status);
            // 70000 bytes go out as 32768, 32768 and 4464, so each piece fits the 16-bit length.
            // Empty content writes no segment and gives an empty blob, not a null.
            for (std::size_t pos = 0; pos < content.size(); pos += BlobSegment) {
                const std::size_t n = std::min(BlobSegment, content.size() - pos);
                isc_put_segment(Fresh(status), &blob, static_cast<unsigned short>(n), content.data() + pos);
                if (status[0] == 1 && status[1]) {
                    // The cancel gets its own status vector, so that Check still reports the write
                    // error.
                    ISC_STATUS_ARRAY ignored;
                    isc_cancel_blob(Fresh(ignored), &blob);
                    Check(status);
                }
            }
            isc_close_blob(Fresh(status), &blob);
            Check(status);
            buf.resize(sizeof(ISC_QUAD));
            std::memcpy(buf.data(), &id, sizeof id);
            v.sqltype = SQL_BLOB | 1;
            v.sqldata = buf.data();
            continue;
        }
        switch (p->DataType) {
        case ptInteger: {
            const auto value = static_cast<ISC_LONG>(p->Value.AsInteger());
            buf.resize(sizeof value);
            std::memcpy(buf.data(), &value, sizeof value);
            v.sqltype = SQL_LONG | 1;
            // The scale has to be reset: for a NUMERIC(9,2) column it is described as -2, and the
            // integer 5 would then be stored as 0.05.
            v.sqlscale = 0;
            v.sqllen = sizeof value;
            v.sqldata = buf.data();
            break;
        }
        case ptLargeint: {
            const auto value = static_cast<ISC_INT64>(p->Value.AsInt64());
            buf.resize(sizeof value);
            std::memcpy(buf.data(), &value, sizeof value);
            v.sqltype = SQL_INT64 | 1;
            v.sqlscale = 0;
            v.sqllen = sizeof value;
            v.sqldata = buf.data();
            break;
        }
        case ptFloat: {
            const double value = p->Value.AsDouble();
            buf.resize(sizeof value);
            std::memcpy(buf.data(), &value, sizeof value);
            v.sqltype = SQL_DOUBLE | 1;
            v.sqlscale = 0;
            v.sqllen = sizeof value;
            v.sqldata = buf.data();
            break;
        }
        case ptBoolean: {
            const bool value = p->Value.AsInt64() != 0;
            // The engine's boolean type takes one byte; a parameter of another type, such as a
            // small integer used as a flag, gets 1 or 0 in 16 bits.
            if (described == SQL_BOOLEAN) {
                buf.assign(1, value ? FB_TRUE : FB_FALSE);
                v.sqltype = SQL_BOOLEAN | 1;
                v.sqllen = 1;
            } else {
                const ISC_SHORT s = value ? 1 : 0;
                buf.resize(sizeof s);
                std::memcpy(buf.data(), &s, sizeof s);
                v.sqltype = SQL_SHORT | 1;
                v.sqllen = sizeof s;
            }
            v.sqlscale = 0;
            v.sqldata = buf.data();
            break;
        }
        case ptDateTime: {
            ISC_DATE date;
            ISC_TIME time;
            EncodeTimestamp(p->Value.AsDouble(), date, time);
            // A pure date or time takes only its half of the encoded value: 1.25 bound to a time
            // gives 216,000,000 units, which is 06:00, and the day is dropped. Other parameters
            // get both halves as a timestamp.
            if (described == SQL_TYPE_DATE) {
                buf.resize(sizeof date);
                std::memcpy(buf.data(), &date, sizeof date);
                v.sqltype = SQL_TYPE_DATE | 1;
                v.sqllen = sizeof date;
            } else if (described == SQL_TYPE_TIME) {
                buf.resize(sizeof time);
                std::memcpy(buf.data(), &time, sizeof time);
                v.sqltype = SQL_TYPE_TIME | 1;
                v.sqllen = sizeof time;
            } else {
                ISC_TIMESTAMP ts{date, time};
                buf.resize(sizeof ts);
                std::memcpy(buf.data(), &ts, sizeof ts);
                v.sqltype = SQL_TIMESTAMP | 1;
                v.sqllen = sizeof ts;
            }
            v.sqlscale = 0;
            v.sqldata = buf.data();
            break;
        }
        default: setText(textOf()); break;
        }
    }
}

// Rebuilds the field list from the output block, so it must run after Prepare and before ReadRow,
// whose error text asks for a field name. The alias comes first, since it is the name the query
// gives the column; the bare column name is the fallback.
void TtcIBDataSet::DescribeFields() {
    TImpl& m = *FImpl;
    Fields()->Clear();
    for (int i = 0; i < m.Out.Count(); ++i) {
        const XSQLVAR& v = m.Out.Var(i);
        std::string name(v.aliasname, static_cast<std::size_t>(v.aliasname_length));
        if (name.empty()) name.assign(v.sqlname, static_cast<std::size_t>(v.sqlname_length));
        Fields()->Add(name, FieldTypeOf(v));
    }
}

// Converts what the last fetch or execution left in the output buffers. Values are copied out with
// memcpy, because character buffers should not be read directly as wider types. The transaction
// must be the one that produced the row, as blobs are opened in it.
std::vector<Variant> TtcIBDataSet::ReadRow(std::uint32_t* transaction) {
    TImpl& m = *FImpl;
    std::vector<Variant> row;
    row.reserve(static_cast<std::size_t>(m.Out.Count()));
    ISC_STATUS_ARRAY status;
    for (int i = 0; i < m.Out.Count(); ++i) {
        const XSQLVAR& v = m.Out.Var(i);
        // The indicator counts only when the nullable bit is set. Negative means null, and the
        // buffer may then still hold the bytes of an earlier row.
        if ((v.sqltype & 1) && *v.sqlind < 0) {
            row.push_back(Variant::Null());
            continue;
        }
        const char* d = v.sqldata;
        switch (v.sqltype & ~1) {
        // Fixed-length text is returned at its full length, padding blanks included.
        case SQL_TEXT: row.emplace_back(std::string(d, static_cast<std::size_t>(v.sqllen))); break;
        case SQL_VARYING: {
            short len;
            // The first two bytes hold the current length and the text follows: a column of 20
            // bytes holding "abc" gives len 3.
            std::memcpy(&len, d, sizeof len);
            row.emplace_back(std::string(d + 2, static_cast<std::size_t>(len)));
            break;
        }
        case SQL_SHORT: {
            ISC_SHORT x;
            std::memcpy(&x, d, sizeof x);
            if (v.sqlscale < 0)
                row.emplace_back(Scaled(x, v.sqlscale));
            else
                row.push_back(Variant::FromInteger(x, Rtl::varSmallint));
            break;
        }
        case SQL_LONG: {
            ISC_LONG x;
            std::memcpy(&x, d, sizeof x);
            if (v.sqlscale < 0)
                row.emplace_back(Scaled(x, v.sqlscale));
            else
                row.emplace_back(static_cast<std::int32_t>(x));
            break;
        }
        case SQL_INT64: {
            ISC_INT64 x;
            std::memcpy(&x, d, sizeof x);
            if (v.sqlscale < 0)
                row.emplace_back(Scaled(x, v.sqlscale));
            else
                row.emplace_back(static_cast<long long>(x));
            break;
        }
        case SQL_FLOAT: {
            float x;
            std::memcpy(&x, d, sizeof x);
            row.emplace_back(static_cast<double>(x));
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double x;
            std::memcpy(&x, d, sizeof x);
            row.emplace_back(x);
            break;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, d, sizeof ts);
            row.push_back(Variant::FromDate(DecodeTimestamp(ts.timestamp_date, ts.timestamp_time)));
            break;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE x;
            std::memcpy(&x, d, sizeof x);
            // A date alone is decoded with time 0 and so gives a whole number.
            row.push_back(Variant::FromDate(DecodeTimestamp(x, 0)));
            break;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME x;
            std::memcpy(&x, d, sizeof x);
            // A time alone is just the fraction of a day: 216,000,000 units give 0.25.
            row.push_back(Variant::FromDate(static_cast<double>(x) / TimeUnitsPerDay));
            break;
        }
        case SQL_BOOLEAN: row.emplace_back(*reinterpret_cast<const unsigned char*>(d) != 0); break;
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, d, sizeof id);
            FB_API_HANDLE blob = 0;
            isc_open_blob2(status, H(FDatabase->Handle()), H(transaction), &blob, &id, 0, nullptr);
            Check(status);
            std::string content;
            char segment[BlobSegment];
            for (;;) {
                unsigned short got = 0;
                const ISC_STATUS rc = isc_get_segment(Fresh(status), &blob, &got, sizeof segment, segment);
                // isc_segment says that the segment was longer than the buffer and more of it
                // follows, so in both cases got bytes are appended and reading goes on. The end is
                // reported separately by isc_segstr_eof, without data.
                if (rc == 0 || rc == isc_segment) {
                    content.append(segment, got);
                    continue;
                }
                if (rc == isc_segstr_eof) break;
                ISC_STATUS_ARRAY ignored;
                isc_close_blob(Fresh(ignored), &blob);
                Check(status);
            }
            isc_close_blob(Fresh(status), &blob);
            Check(status);
            row.emplace_back(std::move(content));
            break;
        }
        case SQL_NULL: row.push_back(Variant::Null()); break;
        default:
            throw EDatabaseError("Field '" + Fields()->Fields(i)->FieldName() + "' has a type (" +
                                 Rtl::IntToStr(v.sqltype & ~1) + ") that cannot be read");
        }
    }
    return row;
}

// Common path of opening and executing; DoOpen and ExecSQL create FImpl beforehand, because
// Transaction does not do so when it returns a shared transaction. The prepared statement decides
// among three ways: a cursor to fetch from, one row delivered by the execution itself, or no
// result.
void TtcIBDataSet::Execute(bool forOpen) {
    bool own = false;
    std::uint32_t* transaction = Transaction(own);
    TImpl& m = *FImpl;
    try {
        Prepare(transaction);
        BindInput(transaction);
        ISC_STATUS_ARRAY status;
        const bool select =
            m.StatementType == isc_info_sql_stmt_select || m.StatementType == isc_info_sql_stmt_select_for_upd;
        if (select) {
            isc_dsql_execute(Fresh(status), H(transaction), H(&m.Statement), SqlDialect, m.In.Ptr);
            Check(status);
            // Recorded right after the execution, so that if a later step throws, a close or
            // release still knows there is a cursor to free.
            m.CursorOpen = true;
            m.CursorTransaction = transaction;
            m.CursorInOwn = own;
            m.Out.Allocate();
            DescribeFields();
            if (!forOpen) {
                // Executing a query only runs it: the cursor is not wanted.
                isc_dsql_free_statement(Fresh(status), H(&m.Statement), DSQL_close);
                m.CursorOpen = false;
            }
        } else if (m.Out.Count() > 0) {
            // A statement such as execute procedure hands over its one row during the execution,
            // so the buffers must exist before the call. For a cursor they are needed only at the
            // first fetch.
            m.Out.Allocate();
            isc_dsql_execute2(status, H(transaction), H(&m.Statement), SqlDialect, m.In.Ptr, m.Out.Ptr);
            Check(status);
            DescribeFields();
            std::vector<Variant> row = ReadRow(transaction);
            SetSingletonResult(std::move(row));
        } else {
            isc_dsql_execute(Fresh(status), H(transaction), H(&m.Statement), SqlDialect, m.In.Ptr);
            Check(status);
            Fields()->Clear();
        }
    } catch (...) {
        // The failed statement's transaction is of no more use; the connection's own is the caller's.
        if (own) EndOwnTransaction(false);
        throw;
    }
}

// Leaves the cursor open, so that rows can come one at a time through FetchRow. A transaction of
// the data set's own, as a locking select gets, lives on until DoClose commits it.
void TtcIBDataSet::DoOpen() {
    Impl();
    FImpl->CursorOpen = false;
    Execute(true);
}

bool TtcIBDataSet::FetchRow(std::vector<Variant>& row) {
    TImpl& m = *FImpl;
    if (!m.CursorOpen) return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(Fresh(status), H(&m.Statement), SqlDialect, m.Out.Ptr);
    // 100 is the result for no more rows. The cursor is closed at once, and further calls return
    // false without asking the engine.
    if (rc == 100) {
        isc_dsql_free_statement(Fresh(status), H(&m.Statement), DSQL_close);
        m.CursorOpen = false;
        return false;
    }
    Check(status);
    // The row's blobs are read in the cursor's transaction, which may differ from the one a new
    // statement would get.
    row = ReadRow(m.CursorTransaction);
    return true;
}

// The prepared statement stays with the data set, so opening the same text again skips the
// prepare.
void TtcIBDataSet::DoClose() {
    if (!FImpl) return;
    TImpl& m = *FImpl;
    if (m.CursorOpen) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(Fresh(status), H(&m.Statement), DSQL_close);
        m.CursorOpen = false;
    }
    // A reading transaction of its own has nothing to keep.
    EndOwnTransaction(true);
}

void TtcIBDataSet::ExecSQL() {
    Close();
    Impl();
    bool own = false;
    // Called ahead of Execute to learn whether the transaction is the data set's own and has to be
    // committed here. In the connection's explicit transaction the work stays open for its owner
    // to commit.
    Transaction(own);
    Execute(false);
    if (own) {
        ISC_STATUS_ARRAY status;
        isc_commit_transaction(Fresh(status), H(&FImpl->OwnTransaction));
        // The rollback works with its own status vector, so the commit's error is still here to be
        // raised afterwards.
        if (status[0] == 1 && status[1]) {
            EndOwnTransaction(false);
            Check(status);
        }
        FImpl->OwnTransaction = 0;
    }
}

// ---- TtcIBQuery

void TtcIBQuery::CreateQueryObjects() { FQuery = Rtl::New<TtcIBDataSet>(); }

// OwnerQuery is the way back from the data set to its query, which the connection's destructor
// needs to detach the query.
void TtcIBQuery::SetDatabase(TtcIBDatabase* database) {
    IBDataSet()->OwnerQuery = this;
    IBDataSet()->SetDatabase(database);
}

void TtcIBQuery::Close() { FQuery->Close(); }
void TtcIBQuery::ExecSQL() { FQuery->ExecSQL(); }
void TtcIBQuery::Open() { FQuery->Open(); }
std::string TtcIBQuery::GetSQL() { return FQuery->SQL(); }
void TtcIBQuery::SetSQL(const std::string& sql) { FQuery->SetSQL(sql); }

void TtcIBQuery::SetParamAsBlob(const std::string& name, const std::string& value) {
    TtcParam* p = FQuery->ParamForSetting(name, ptBlob);
    // BindInput chooses the format by DataType, so here and in the setters below it is set along
    // with the value, even if the parameter had another type before.
    p->DataType = ptBlob;
    p->Value = Variant(value);
}
void TtcIBQuery::SetParamAsBoolean(const std::string& name, bool value) {
    TtcParam* p = FQuery->ParamForSetting(name, ptBoolean);
    p->DataType = ptBoolean;
    p->Value = Variant(value ? 1 : 0);
}
void TtcIBQuery::SetParamAsDateTime(const std::string& name, Rtl::TDateTime value) {
    TtcParam* p = FQuery->ParamForSetting(name, ptDateTime);
    p->DataType = ptDateTime;
    p->Value = Variant::FromDate(value);
}
void TtcIBQuery::SetParamAsFloat(const std::string& name, double value) {
    TtcParam* p = FQuery->ParamForSetting(name, ptFloat);
    p->DataType = ptFloat;
    p->Value = Variant(value);
}
void TtcIBQuery::SetParamAsInt64(const std::string& name, std::int64_t value) {
    TtcParam* p = FQuery->ParamForSetting(name, ptLargeint);
    p->DataType = ptLargeint;
    p->Value = Variant(static_cast<long long>(value));
}
void TtcIBQuery::SetParamAsInteger(const std::string& name, std::int32_t value) {
    TtcParam* p = FQuery->ParamForSetting(name, ptInteger);
    p->DataType = ptInteger;
    p->Value = Variant(value);
}
void TtcIBQuery::SetParamAsString(const std::string& name, const std::string& value) {
    TtcParam* p = FQuery->ParamForSetting(name, ptString);
    p->DataType = ptString;
    p->Value = Variant(value);
}
void TtcIBQuery::SetParamNull(const std::string& name) {
    TtcParam* p = FQuery->ParamForSetting(name, ptUnknown);
    // The type stays as it was, since BindInput tests for null before it looks at the type.
    p->Value = Variant::Null();
}

// Counts by walking through the rows, so it costs a full fetch and leaves the query on its first
// row, wherever it stood before.
std::int32_t TtcIBQuery::GetRecordCount() {
    First();
    std::int32_t count = 0;
    while (!GetEof()) {
        ++count;
        Next();
    }
    First();
    return count;
}

// ---- TtcIBStoredProc

TtcIBStoredProc::~TtcIBStoredProc() {
    if (FDataSet) FDataSet->Free();
}

void TtcIBStoredProc::CreateObjects() { FDataSet = Rtl::New<TtcIBDataSet>(); }

void TtcIBStoredProc::SetDatabase(TtcIBDatabase* database) { FDataSet->SetDatabase(database); }

TtcNames TtcIBStoredProc::GetParamList() {
    TtcNames names;
    for (const TtcParam& p : FParams) names.push_back(p.Name);
    return names;
}

// The pointer goes into FParams and is good until SetProcName fills the list anew.
TtcParam* TtcIBStoredProc::FindParam(const std::string& name) {
    for (TtcParam& p : FParams)
        if (Rtl::SameText(p.Name, name)) return &p;
    return nullptr;
}

// Used by the setters and GetParamDirection, where an unknown name is an error; the value getters
// call FindParam and return a default.
TtcParam& TtcIBStoredProc::ParamByName(const std::string& name) {
    if (TtcParam* p = FindParam(name)) return *p;
    throw EDatabaseError("Parameter '" + name + "' not found");
}

TtcParamDirection TtcIBStoredProc::GetParamDirection(const std::string& name) { return ParamByName(name).Direction; }

void TtcIBStoredProc::Set(const std::string& name, TtcParamType type, Variant value) {
    TtcParam& p = ParamByName(name);
    p.DataType = type;
    p.Value = std::move(value);
    FExecuted = false;
}

void TtcIBStoredProc::SetParamAsBoolean(const std::string& name, bool value) { Set(name, ptBoolean, Variant(value ? 1 : 0)); }
void TtcIBStoredProc::SetParamAsDateTime(const std::string& name, Rtl::TDateTime value) {
    Set(name, ptDateTime, Variant::FromDate(value));
}
void TtcIBStoredProc::SetParamAsFloat(const std::string& name, double value) { Set(name, ptFloat, Variant(value)); }
void TtcIBStoredProc::SetParamAsInteger(const std::string& name, std::int32_t value) {
    Set(name, ptInteger, Variant(value));
}
void TtcIBStoredProc::SetParamAsString(const std::string& name, const std::string& value) {
    Set(name, ptString, Variant(value));
}
void TtcIBStoredProc::SetParamAsInt64(const std::string& name, std::int64_t value) {
    Set(name, ptLargeint, Variant(static_cast<long long>(value)));
}
void TtcIBStoredProc::SetParamNull(const std::string& name) { Set(name, ptUnknown, Variant::Null()); }

// The parameter list is read from the connection's catalogue, so the database must be set and
// connected before this call. Otherwise the list stays empty, and setting a parameter by name
// raises an error.
void TtcIBStoredProc::SetProcName(const std::string& name) {
    FExecuted = false;
    FParams.clear();
    std::string n = Rtl::Trim(name);
    // The engine stores unquoted names in capitals and quoted ones as written: myProc becomes
    // MYPROC, while "myProc" in quotes becomes myProc. The size test keeps a lone quote from
    // counting as both ends.
    if (n.size() >= 2 && n.front() == '"' && n.back() == '"')
        n = n.substr(1, n.size() - 2);
    else
        n = Rtl::UpperCase(n);
    FProcName = n;
    if (!FDataSet->Database() || !FDataSet->Database()->GetConnected() || n.empty()) return;
    // The procedure's parameters from the catalogue, inputs first.
    Intf<ItcQuery> q = FDataSet->Database()->Query(
        "select rdb$parameter_name, rdb$parameter_type from rdb$procedure_parameters "
        "where rdb$procedure_name = :name order by rdb$parameter_type, rdb$parameter_number",
        {"name"}, {n});
    while (!q->GetEof()) {
        TtcParam p;
        // Catalogue names are padded with blanks, which would spoil the comparison in FindParam.
        p.Name = Rtl::TrimRight(q->FieldByName("RDB$PARAMETER_NAME")->AsString());
        p.Direction = q->FieldByName("RDB$PARAMETER_TYPE")->AsInteger() == 0 ? pdInput : pdOutput;
        FParams.push_back(std::move(p));
        q->Next();
    }
}

namespace {
// Quoting keeps the case and special characters of a name. A quote inside it is doubled: a"b
// becomes "a""b".
std::string QuoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}
} // namespace

// Builds a statement such as execute procedure "P"(:"A", :"B"), copies the inputs to the data set
// and takes the outputs from its result row back into FParams, where the getters find them.
// FExecuted stays false if a step throws.
void TtcIBStoredProc::ExecProc() {
    FExecuted = false;
    std::string sql = "execute procedure " + QuoteIdentifier(FProcName);
    std::vector<std::string> inputs;
    for (const TtcParam& p : FParams)
        if (p.Direction != pdOutput) inputs.push_back(p.Name);
    if (!inputs.empty()) {
        sql += "(";
        for (std::size_t i = 0; i < inputs.size(); ++i) sql += (i ? ", :" : ":") + QuoteIdentifier(inputs[i]);
        sql += ")";
    }
    // Placeholders named by the procedure's inputs, in order.
    FDataSet->ParamCheck = true;
    FDataSet->SetSQL(sql);
    for (const TtcParam& p : FParams) {
        if (p.Direction == pdOutput) continue;
        TtcParam* target = FDataSet->ParamForSetting(p.Name, p.DataType);
        target->DataType = p.DataType;
        target->Value = p.Value;
    }
    FDataSet->ExecSQL();
    // The outputs come back as the statement's one row.
    if (FDataSet->Active())
        for (TtcParam& p : FParams)
            if (p.Direction == pdOutput)
                if (TtcField* f = FDataSet->Fields()->FindField(p.Name)) p.Value = f->Value();
    FExecuted = true;
}

bool TtcIBStoredProc::GetParamAsBoolean(const std::string& name) {
    TtcParam* p = FindParam(name);
    if (!p || p->IsNull()) return false;
    return p->Value.AsBoolean();
}
Rtl::TDateTime TtcIBStoredProc::GetParamAsDateTime(const std::string& name) {
    TtcParam* p = FindParam(name);
    // An unknown name and a null give different results here: 2958465.0 for the first and 0.0 for
    // the second.
    if (!p) return 2958465.0;
    return p->IsNull() ? 0.0 : p->Value.AsDate();
}
double TtcIBStoredProc::GetParamAsFloat(const std::string& name) {
    TtcParam* p = FindParam(name);
    return !p || p->IsNull() ? 0.0 : p->Value.AsDouble();
}
std::int32_t TtcIBStoredProc::GetParamAsInteger(const std::string& name) {
    TtcParam* p = FindParam(name);
    return !p || p->IsNull() ? 0 : p->Value.AsInteger();
}
std::string TtcIBStoredProc::GetParamAsString(const std::string& name) {
    TtcParam* p = FindParam(name);
    return !p || p->IsNull() ? std::string() : p->Value.AsString();
}

// ---- TtcIBDatabase

TtcIBDatabase::TtcIBDatabase(bool createConnection) {
    FDatabaseKind = dkInterbase;
    // Connection settings as Name=value lines, read anew for each attach, so a changed password
    // takes effect at the next one.
    FParams = Rtl::New<Rtl::TStringList>();
    if (createConnection) {
        FHasConnection = true;
        FDatabaseName = "foo.gdb";
        FParams->Add("User_Name=sysdba");
        FParams->Add("Password=" + pirnDatabaseLogin::DefaultDatabasePassword());
    }
}

TtcIBDatabase::~TtcIBDatabase() {
    // Pooled statements go while the connection still stands; the others are told it is gone.
    FQueryPoolActive = false;
    if (FQueryPool) FQueryPool->Clear();
    const std::set<TtcIBDataSet*> dataSets = FDataSets;
    // Each data set gives its statement to the cache or frees it, and then forgets the connection.
    // Disconnect comes after this loop and drops the cached statements before it detaches.
    for (TtcIBDataSet* ds : dataSets) {
        DetachQuery(ds->OwnerQuery);
        ds->DatabaseGone();
    }
    FDataSets.clear();
    try {
        Disconnect();
    } catch (...) {
    }
    FParams->Free();
}

// A name is remote when a colon sets a host apart, as in srv:/data/a.fdb; /data/a.fdb, ./a.fdb and
// a plain alias are local. ConnectionParams chooses the engine's provider by this.
bool TtcIBDatabase::IsLocalDatabaseName(const std::string& name) {
    if (name.empty()) return true;
    if (name[0] == '/' || name[0] == '.') return true;
    return name.find(':') == std::string::npos;
}

std::string TtcIBDatabase::GetDatabaseName() { return FDatabaseName; }
bool TtcIBDatabase::GetConnected() { return FHandle != 0; }
std::string TtcIBDatabase::GetPassword() { return FParams->Values("Password"); }
std::string TtcIBDatabase::GetUserName() { return FParams->Values("User_Name"); }

void TtcIBDatabase::SetDatabaseName(const std::string& name) {
    Disconnect();
    FDatabaseName = name;
}

// The text after the first "=" of the line, kept whole even when empty (SetValues would drop the line).
void TtcIBDatabase::SetPassword(const std::string& value) {
    const int i = FParams->IndexOfName("Password");
    if (i >= 0)
        FParams->Put(i, "Password=" + value);
    else
        FParams->Add("Password=" + value);
}

void TtcIBDatabase::SetUserName(const std::string& value) {
    const int i = FParams->IndexOfName("User_Name");
    if (i >= 0)
        FParams->Put(i, "User_Name=" + value);
    else
        FParams->Add("User_Name=" + value);
}

void TtcIBDatabase::SetConnected(bool value) {
    if (value)
        Connect();
    else if (FHasConnection)
        Disconnect();
}

void TtcIBDatabase::CheckConnection() const {
    if (!FHasConnection) throw EDatabaseError("Database not assigned");
}

// Builds the parameter block for an attach or a create. forcedWrites is 1 or 0 to set the switch
// and -1 to leave the database as it is. An empty user name or password is left out, not sent as
// an empty text.
std::string TtcIBDatabase::ConnectionParams(bool creating, int forcedWrites) const {
    RefuseShutdownOnSignals();
    TBlock dpb(isc_dpb_version1);
    const std::string user = FParams->Values("User_Name");
    if (!user.empty()) dpb.Text(isc_dpb_user_name, user);
    const std::string password = FParams->Values("Password");
    if (!password.empty()) dpb.Text(isc_dpb_password, password);
    // With character set NONE on the connection the engine passes text bytes through without
    // converting them.
    dpb.Text(isc_dpb_lc_ctype, "NONE");
    dpb.Int(isc_dpb_sql_dialect, SqlDialect);
    if (creating) {
        dpb.Int(isc_dpb_page_size, 16384);
        dpb.Text(isc_dpb_set_db_charset, "NONE");
    }
    if (forcedWrites >= 0) dpb.Int(isc_dpb_force_write, static_cast<std::uint32_t>(forcedWrites));
    // A path is opened by the engine in this process, never handed to a server behind our back.
    if (IsLocalDatabaseName(FDatabaseName)) dpb.Text(isc_dpb_config, "Providers=Engine12");
    return std::string(dpb.Data(), static_cast<std::size_t>(dpb.Size()));
}

void TtcIBDatabase::Connect() {
    CheckConnection();
    if (FHandle) return;
    const std::string dpb = ConnectionParams(false, -1);
    ISC_STATUS_ARRAY status;
    isc_attach_database(Fresh(status), 0, FDatabaseName.c_str(), H(&FHandle), static_cast<short>(dpb.size()), dpb.data());
    if (status[0] == 1 && status[1]) {
        // GetConnected tests for zero, so a failed attach must leave zero here.
        FHandle = 0;
        Check(status);
    }
}

void TtcIBDatabase::SetForcedWrites(bool value) {
    CheckConnection();
    if (!FHandle) throw EDatabaseError("Database not open");
    // The switch goes through a new attach, so what hangs on the old connection ends: handles are
    // released and a running explicit transaction is rolled back. If the new attach fails, the
    // connection stays closed.
    Disconnect();
    const std::string dpb = ConnectionParams(false, value ? 1 : 0);
    ISC_STATUS_ARRAY status;
    isc_attach_database(Fresh(status), 0, FDatabaseName.c_str(), H(&FHandle), static_cast<short>(dpb.size()), dpb.data());
    if (status[0] == 1 && status[1]) {
        FHandle = 0;
        Check(status);
    }
}

void TtcIBDatabase::CreateDatabase(bool forcedWrites) {
    CheckConnection();
    Disconnect();
    const std::string dpb = ConnectionParams(true, forcedWrites ? 1 : 0);
    ISC_STATUS_ARRAY status;
    isc_create_database(Fresh(status), 0, FDatabaseName.c_str(), H(&FHandle), static_cast<short>(dpb.size()), dpb.data(), 0);
    if (status[0] == 1 && status[1]) {
        FHandle = 0;
        Check(status);
    }
}

void TtcIBDatabase::DropDatabase() {
    if (!FHandle) throw EDatabaseError("Database not open");
    // Transactions, data set handles and cached statements still use the database, so they are
    // ended before the drop, in the same order as in Disconnect.
    EndReadTransaction();
    ISC_STATUS_ARRAY status;
    if (FTransaction) {
        isc_rollback_transaction(Fresh(status), H(&FTransaction));
        FTransaction = 0;
    }
    const std::set<TtcIBDataSet*> dataSets = FDataSets;
    for (TtcIBDataSet* ds : dataSets) {
        try {
            ds->ReleaseHandles();
        } catch (...) {
        }
    }
    ClearStatements();
    isc_drop_database(Fresh(status), H(&FHandle));
    // Checked before FHandle is cleared: when the engine refuses, the connection still counts as
    // open.
    Check(status);
    FHandle = 0;
}

// Takes the connection down from the inside out: shared transactions, data set handles, cached
// statements, then the attachment. ClearStatements must follow ReleaseHandles, which can put
// statements into the cache. An explicit transaction is rolled back, while ReleaseHandles tries to
// commit a data set's own.
void TtcIBDatabase::Disconnect() {
    if (!FHandle) return;
    EndReadTransaction();
    ISC_STATUS_ARRAY status;
    if (FTransaction) {
        isc_rollback_transaction(Fresh(status), H(&FTransaction));
        FTransaction = 0;
    }
    const std::set<TtcIBDataSet*> dataSets = FDataSets;
    for (TtcIBDataSet* ds : dataSets) {
        try {
            ds->ReleaseHandles();
        } catch (...) {
        }
    }
    ClearStatements();
    isc_detach_database(Fresh(status), H(&FHandle));
    if (status[0] == 1 && status[1]) {
        // The engine refused: drop the attachment anyway, it is unusable for us.
        FHandle = 0;
        Check(status);
    }
    FHandle = 0;
}

Intf<ItcDatabase> TtcIBDatabase::Clone() {
    auto* db = Rtl::New<TtcIBDatabase>(true);
    // The interface takes hold of the object at once, so it is released if a later step throws.
    // The clone makes a connection of its own and shares no transaction with this one.
    Intf<ItcDatabase> result(static_cast<ItcDatabase*>(db));
    db->SetDatabaseName(GetDatabaseName());
    db->SetUserName(GetUserName());
    db->SetPassword(GetPassword());
    if (GetConnected()) db->SetConnected(true);
    return result;
}

// Commit and Rollback call this first, so that data sets still open can fetch their remaining rows
// before the transaction goes.
void TtcIBDatabase::EndCursorsOfTransaction() {
    const std::set<TtcIBDataSet*> dataSets = FDataSets;
    for (TtcIBDataSet* ds : dataSets) ds->EndCursorIn(&FTransaction);
}

void TtcIBDatabase::Commit() {
    if (!FTransaction) return;
    EndCursorsOfTransaction();
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(Fresh(status), H(&FTransaction));
    // Raised before FTransaction is cleared: after a failed commit the transaction still counts as
    // active and can be rolled back, as ExecuteScript does.
    Check(status);
    FTransaction = 0;
}

void TtcIBDatabase::StartTransaction() {
    if (!FHandle) throw EDatabaseError("Database not open");
    // There is one explicit transaction at a time, so a caller that may already be inside one has
    // to ask InTransaction first, as ExecuteScript does.
    if (FTransaction) throw EDatabaseError("Transaction is active");
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_nowait};
    ISC_STATUS_ARRAY status;
    isc_start_transaction(Fresh(status), H(&FTransaction), 1, H(&FHandle), static_cast<unsigned short>(sizeof tpb), tpb);
    if (status[0] == 1 && status[1]) {
        FTransaction = 0;
        Check(status);
    }
}

void TtcIBDatabase::Rollback() {
    if (!FTransaction) return;
    EndCursorsOfTransaction();
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(Fresh(status), H(&FTransaction));
    // Cleared before the check, unlike in Commit, so the connection can start a new transaction
    // even after a failed rollback.
    FTransaction = 0;
    Check(status);
}

bool TtcIBDatabase::InTransaction() { return FTransaction != 0; }

std::string TtcIBDatabase::GetServerVersion() {
    if (!FHandle) throw EDatabaseError("Database connection required before version information may be obtained.");
    static const char items[] = {isc_info_isc_version, isc_info_end};
    char buffer[512] = {};
    ISC_STATUS_ARRAY status;
    isc_database_info(Fresh(status), H(&FHandle), sizeof items, items, sizeof buffer, buffer);
    Check(status);
    if (buffer[0] != isc_info_isc_version) return {};
    // item, length (2 bytes), count, then length-prefixed texts: the first is the version.
    const auto len = static_cast<unsigned char>(buffer[4]);
    return Rtl::Trim(std::string(buffer + 5, len));
}

void TtcIBDatabase::ExecuteScript(const std::vector<std::string>& statements) {
    if (statements.empty()) return;
    auto* ds = Rtl::New<TtcIBDataSet>();
    // Script statements such as trigger bodies contain colons of their own, which must not be
    // taken for parameters.
    ds->ParamCheck = false;
    ds->SetDatabase(this);
    // A script changes the metadata as a rule.
    EndReadTransaction();
    // Done here for the whole script: inside an explicit transaction, Transaction returns before
    // it reaches its own metadata step.
    ClearStatements();
    // Inside a caller's transaction the script joins it and leaves commit or rollback to the
    // caller.
    const bool joined = InTransaction();
    if (!joined) StartTransaction();
    std::exception_ptr failure;
    try {
        for (const std::string& s : statements) {
            if (s.empty()) continue;
            ds->SetSQL(s);
            ds->ExecSQL();
        }
    } catch (...) {
        // The error is held until the data set is freed and the script's own transaction has been
        // dealt with, then rethrown. A later commit error does not replace it.
        failure = std::current_exception();
    }
    ds->Free();
    if (!joined) {
        try {
            Commit();
        } catch (...) {
            if (!failure) failure = std::current_exception();
            try {
                Rollback();
            } catch (...) {
            }
        }
    }
    if (failure) std::rethrow_exception(failure);
}

Intf<TtcCustomQuery> TtcIBDatabase::CreateQuery(std::uint8_t mode) {
    auto* q = Rtl::New<TtcIBQuery>();
    Intf<TtcCustomQuery> result(q);
    q->SetDatabase(this);
    return result;
}

Intf<TtcCustomStoredProc> TtcIBDatabase::CreateStoredProc() {
    auto* sp = Rtl::New<TtcIBStoredProc>();
    Intf<TtcCustomStoredProc> result(sp);
    sp->SetDatabase(this);
    return result;
}

} // namespace Vantor4
