/*
 * Keeps values found in stored XML documents in three database tables, for text, numbers and
 * date-times, as told by a list of metadata entries with XML paths. Changed documents are noted by
 * id in xmc_queue; a background thread takes the ids, parses the text, matches the paths and
 * replaces the document's rows in one transaction. The cache object pauses that thread while it
 * changes entries and makes it reload them. A queue lock guards the pending and failure lists that
 * callers share with the thread. A lighter cache object queues through its own database and hands
 * other calls to a shared cache.
 */
#include "objectserver/store/xdmXMC.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/containers/tcHash.h"
#include "foundation/util/time/tcTime.h"
#include "foundation/util/xml/tcXML.h"
#include "objectserver/store/tcDatabaseExtra.h"
#include "objectserver/store/xdmError.h"
#include "objectserver/store/xdpData.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sys/TextCase.h"

#include <chrono>
#include <cmath>

namespace Vantor4 {

using BaseRuntime::ItcError;
using BaseRuntime::IxmlReader;
using Rtl::Intf;
namespace X = BaseRuntime::tcXML;

namespace {

// A text value column holds at most this many bytes.
constexpr std::size_t MaxTextValue = 4000;

// A warning already counts as a failure here. No error object, or a severity outside the warning
// to fatal range, counts as success.
bool Failed(ItcError* error) {
    if (!error) return false;
    const auto s = error->GetSeverity();
    return s >= BaseRuntime::esWarning && s <= BaseRuntime::esFatal;
}

std::string ExceptionText(const std::exception& e) {
    if (auto* r = dynamic_cast<const Rtl::Exception*>(&e)) return r->Message();
    return e.what();
}
std::string ExceptionClass(const std::exception& e) {
    if (auto* r = dynamic_cast<const Rtl::Exception*>(&e)) return r->ClassName();
    return "std::exception";
}

// One statement with its parameters.
struct TStatement {
    // Placeholders in the SQL are written as :name. Names and Values run in parallel, so the first
    // name belongs to the first value.
    std::string SQL;
    TtcNames Names;
    TtcValues Values;
};

// The setup object filled by Execute is dropped, so use this for statements whose result isn't
// needed. AddEntry calls Execute itself where it has to go on with the same setup.
void Run(ItcDatabase* db, const TStatement& s) {
    Intf<ItcQuerySetup> setup;
    db->Execute(s.SQL, s.Names, s.Values, setup);
}

} // namespace

// ---- Events

void TxmcEvent::Set() {
    {
        // The inner scope releases the mutex before the notify, so a woken thread does not block
        // on it straight away.
        std::lock_guard lock(FMutex);
        FSet = true;
    }
    FCondition.notify_all();
}

void TxmcEvent::Reset() {
    std::lock_guard lock(FMutex);
    FSet = false;
}

// A negative time waits without limit. A successful wait clears the flag, so a signal lets one
// waiter through; several Set calls before a wait count as one. A Set made before the wait starts
// is not lost, because the flag keeps it. A timeout returns false.
bool TxmcEvent::WaitFor(std::int32_t milliseconds) {
    std::unique_lock lock(FMutex);
    if (milliseconds < 0)
        FCondition.wait(lock, [this] { return FSet; });
    else if (!FCondition.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return FSet; }))
        return false;
    FSet = false;
    return true;
}

// ---- Entry lists

namespace xdmXMC {

void LoadMetadataEntryLists(ItcDatabase* database, Intf<BaseRuntime::ItcInterfaceHash>& byId,
                            Intf<BaseRuntime::ItcInterfaceHash>& byUID) {
    // Both lists are built aside and handed over at the end, so an exception while reading leaves
    // the caller's lists as they were.
    Intf<BaseRuntime::ItcInterfaceHash> ids = BaseRuntime::CotcInterfaceHash::CreateInstance();
    Intf<BaseRuntime::ItcInterfaceHash> uids = BaseRuntime::CotcInterfaceHash::CreateInstance();
    Intf<ItcQuery> q = database->Query("select tag, cache_type, id, uid from xml_metadata_cache");
    for (q->First(); !q->GetEof(); q->Next()) {
        TtcFields* f = q->GetFields();
        Intf<IxdmXMLMetadataEntry> entry(Rtl::New<TxdmXMLMetadataEntry>(
            f->Fields(2)->AsInteger(), f->Fields(3)->AsString(), f->Fields(0)->AsString(),
            xdmXMCEntry::TypeFromLetter(Rtl::Trim(f->Fields(1)->AsString()))));
        // The same entry object goes into both lists, once under its number as text and once under
        // its UID. Code that removes an entry has to take it out of both.
        ids->SetValue(Rtl::IntToStr(entry->EntryId()), entry.get());
        uids->SetValue(entry->UID(), entry.get());
    }
    byId = ids;
    byUID = uids;
}

// A null index gives an empty list, and values that are not metadata entries are left out.
TxdmXMLMetadataList EntriesOf(BaseRuntime::ItcInterfaceHash* index) {
    TxdmXMLMetadataList list;
    if (!index) return list;
    BaseRuntime::TtcStringArray keys;
    index->GetKeys(keys);
    for (std::ptrdiff_t i = 0; i < keys.Length(); ++i) {
        Intf<IxdmXMLMetadataEntry> entry = Rtl::Supports<IxdmXMLMetadataEntry>(index->GetValue(keys[i]));
        if (entry) list.push_back(entry);
    }
    return list;
}

// Turns a mask with * and ? into a LIKE pattern and escapes what LIKE would treat as special, with
// the backslash as escape character. For example, a*b_1? becomes a%b\_1_.
std::string LikePattern(const std::string& value) {
    std::string pattern;
    for (char c : value) {
        switch (c) {
        case '\\': pattern += "\\\\"; break;
        case '%': pattern += "\\%"; break;
        case '_': pattern += "\\_"; break;
        case '*': pattern += '%'; break;
        case '?': pattern += '_'; break;
        default: pattern += c; break;
        }
    }
    return pattern;
}

} // namespace xdmXMC

// ---- The update engine

TxmcUpdateThread::TxmcUpdateThread(ItcDatabase* storeDatabase, IxdmDataStore* storeDataStore)
    : FStoreDatabase(storeDatabase) {
    // The engine thread works on its own clones, while calls from other threads use
    // FStoreDatabase. The thread starts last because Execute needs both clones.
    FEngineDatabase = storeDatabase->Clone();
    FEngineDataStore = storeDataStore->Clone();
    FThread = std::thread([this] { Execute(); });
}

TxmcUpdateThread::~TxmcUpdateThread() { Stop(); }

std::int64_t TxmcUpdateThread::Clock() const {
    // Now counts in days, so the product is whole seconds: half a day, 0.5, becomes 43200. Failure
    // times are kept in this unit and compared with FailureRetryInterval.
    return static_cast<std::int64_t>(std::llround(Rtl::Now() * 86400.0)) + ClockShift;
}

// Lets the public methods return at once when the engine calls them on its own thread. Without
// this, Pause would wait for a signal that only its own thread can give, and Stop would join
// itself.
bool TxmcUpdateThread::OnEngineThread() const { return std::this_thread::get_id() == FThread.get_id(); }

void TxmcUpdateThread::QueueData(const std::string& id) {
    if (OnEngineThread()) return;
    std::unique_lock lock(FQueueLock);
    // Pass reads the queue and clears FPending under this same lock, so it sees the mark and the
    // row together or neither. Dropping the failure makes the id due at once instead of after the
    // retry interval.
    FPending.insert(id);
    FFailures.erase(id);
    Run(FStoreDatabase.get(), {"insert into xmc_queue(id) values (:id)", {"id"}, {id}});
    FWake.Set();
}

void TxmcUpdateThread::QueueDataOn(ItcDatabase* database, const std::string& id) {
    if (OnEngineThread()) return;
    // The statement runs before the lock: it may wait for the database, the lock covers the lists only.
    Run(database, {"insert into xmc_queue(id) values (:id)", {"id"}, {id}});
    {
        std::unique_lock lock(FQueueLock);
        // If the engine is still working on this id, the mark makes Pass keep the queue row, so
        // the document is read once more.
        FPending.insert(id);
        FFailures.erase(id);
    }
    FWake.Set();
}

// Makes the engine reload the metadata entries before its next document. Earlier failures are
// forgotten too, since another set of entries may give another outcome.
void TxmcUpdateThread::Invalidate() {
    if (OnEngineThread()) return;
    FReload = true;
    std::unique_lock lock(FQueueLock);
    FFailures.clear();
}

// Returns once the engine has left its current work and come back to the top of its loop. Does
// nothing if the engine is already paused or is stopping.
void TxmcUpdateThread::Pause() {
    if (OnEngineThread() || !FRunning || FTerminated) return;
    FRunning = false;
    // An idle signal left from an earlier cycle must not count: wait for the engine to come round again.
    FIdle.Reset();
    // Cuts the engine's sleep short; otherwise the wait below could last as long as the current
    // sleep time, up to 5 seconds.
    FWake.Set();
    FIdle.WaitFor(-1);
}

// Pauses are not counted: one Resume starts the engine again, however many Pause calls came
// before.
void TxmcUpdateThread::Resume() {
    if (OnEngineThread() || FRunning) return;
    FRunning = true;
    FWake.Set();
}

void TxmcUpdateThread::Stop() {
    if (OnEngineThread()) return;
    // The flag is set before the wake signal so that the woken loop sees it and ends. A second
    // call finds nothing to join, which matters because the cache and this class's destructor both
    // call Stop.
    FTerminated = true;
    FWake.Set();
    if (FThread.joinable()) FThread.join();
}

// The caller must hold FQueueLock. Counts distinct ids that are due now and leaves out those that
// failed within the retry interval. With rows A, A and B, where B has just failed, the result is
// 1. Execute's inner loop relies on this to end while failed ids still sit in the queue.
std::int64_t TxmcUpdateThread::QueueSizeLocked() {
    ItcDatabase* db = OnEngineThread() ? FEngineDatabase.get() : FStoreDatabase.get();
    Intf<ItcQuery> q = db->Query("select distinct id from xmc_queue");
    const std::int64_t now = Clock();
    std::int64_t count = 0;
    for (q->First(); !q->GetEof(); q->Next()) {
        auto failure = FFailures.find(Rtl::Trim(q->GetFields()->Fields(0)->AsString()));
        if (failure == FFailures.end() || now - failure->second >= FailureRetryInterval) ++count;
    }
    return count;
}

// Takes the lock itself, so code that already holds it must call QueueSizeLocked instead.
std::int64_t TxmcUpdateThread::QueueSize() {
    std::shared_lock lock(FQueueLock);
    return QueueSizeLocked();
}

std::int32_t TxmcUpdateThread::FailureCount() {
    std::shared_lock lock(FQueueLock);
    return static_cast<std::int32_t>(FFailures.size());
}

void TxmcUpdateThread::Execute() {
    while (!FTerminated) {
        try {
            // Tells a waiting Pause that no pass is running. It is given at the top of each round,
            // before the sleep.
            FIdle.Set();
            const bool woken = FWake.WaitFor(FWait);
            if (FTerminated || !FRunning) continue;
            // A wake signal goes straight to work without this query. After a timeout with nothing
            // due, the sleep doubles: from 50 ms it goes to 100, 200 and on to 3200, then stays at
            // 5000. Any work or wake signal sets it back to 50.
            if (!woken && QueueSize() == 0) {
                FWait = std::min<std::int32_t>(FWait * 2, 5000);
                continue;
            }
            FWait = 50;
            std::lock_guard pass(FPassLock);
            FBusy = true;
            try {
                while (Working() && QueueSize() > 0)
                    if (!Pass()) break; // nothing could be done now: the next cycle tries again
            } catch (...) {
                // The busy flag has to be cleared on this path too, or the status would go on
                // reporting a busy engine after an exception.
                FBusy = false;
                throw;
            }
            FBusy = false;
        } catch (const std::exception& e) {
            // The exception is logged and the loop goes on, so a failed query costs one round and
            // not the thread. An exception leaving the thread function would end the whole
            // process.
            xdmError::LogError(E_XDM_UnknownException,
                               ExceptionClass(e) + " exception caught by update engine. Message=\"" +
                                   ExceptionText(e) + "\"");
        } catch (...) {
            xdmError::LogError(E_XDM_UnknownException,
                               "unknown exception caught by update engine. Message=\"\"");
        }
    }
    // Releases a Pause that was still waiting when the engine was told to stop.
    FIdle.Set();
}

// Works once through the ids queued at this moment. Returns true if at least one id was finished
// or recorded as failed; false tells Execute to stop looping and sleep.
bool TxmcUpdateThread::Pass() {
    std::vector<std::string> ids;
    {
        std::unique_lock lock(FQueueLock);
        Intf<ItcQuery> q = FEngineDatabase->Query("select id from xmc_queue");
        for (q->First(); !q->GetEof(); q->Next()) ids.push_back(Rtl::Trim(q->GetFields()->Fields(0)->AsString()));
        // From here on FPending holds just the ids queued after this snapshot of the table.
        FPending.clear();
    }
    bool progress = false;
    std::set<std::string> seen;
    for (const std::string& id : ids) {
        if (!Working()) break;
        // An id may have several rows in the queue. It is handled once, and the delete below
        // removes its rows together.
        if (!seen.insert(id).second) continue;
        {
            // The lock is held for this check alone, so callers can go on queueing during the much
            // longer update.
            std::shared_lock lock(FQueueLock);
            auto failure = FFailures.find(id);
            if (failure != FFailures.end() && Clock() - failure->second < FailureRetryInterval) continue;
        }
        bool done = false;
        try {
            done = UpdateEntry(id);
        } catch (const std::exception& e) {
            xdmError::LogError(E_XDM_UnknownException,
                               "Query update caught a " + ExceptionClass(e) +
                                   " exception while trying to update \"" + id +
                                   "\". This entry will be skipped. The message is \"" + ExceptionText(e) +
                                   "\".");
            std::unique_lock lock(FQueueLock);
            // The row stays in the queue and is tried again after the retry interval. This still
            // counts as progress, because the id is no longer due and the queue size drops.
            FFailures[id] = Clock();
            progress = true;
            continue;
        }
        if (done) {
            std::unique_lock lock(FQueueLock);
            // An id queued again during the update keeps its row, since the document may have
            // changed after it was read. The next pass then handles it once more.
            if (!FPending.count(id))
                Run(FEngineDatabase.get(), {"delete from xmc_queue where id=:id", {"id"}, {id}});
            FFailures.erase(id);
            progress = true;
        }
    }
    return progress;
}

// Brings the value tables up to date for one document. True means the id can leave the queue;
// false leaves it there without recording a failure. The repeated Working checks let Pause and
// Stop break off a long document between steps.
bool TxmcUpdateThread::UpdateEntry(const std::string& id) {
    // The flag is read and cleared in one step before loading, so an Invalidate that arrives
    // during the load sets it again and causes another reload.
    if (FReload.exchange(false)) {
        Intf<BaseRuntime::ItcInterfaceHash> byId, byUID;
        try {
            xdmXMC::LoadMetadataEntryLists(FEngineDatabase.get(), byId, byUID);
        } catch (...) {
            // Without this the next document would be indexed with the old entries, as the request
            // to reload would be gone.
            FReload = true;
            throw;
        }
        FEngineEntries = xdmXMC::EntriesOf(byUID.get());
    }
    std::vector<TStatement> statements;
    // The statements are collected first and run at the end, so no transaction is open while the
    // document is read, parsed and searched. The deletes come first, so repeating the update
    // replaces the document's rows instead of doubling them.
    statements.reserve(1024);
    for (const char* table : {"xmc_text", "xmc_numeric", "xmc_datetime"})
        statements.push_back({std::string("delete from ") + table + " where data_id=:id", {"id"}, {id}});

    if (!Working()) return false;
    std::string text;
    Intf<ItcError> error;
    FEngineDataStore->ReadText(id, text, error);
    if (Failed(error.get())) {
        // A row deleted since it was queued has nothing left to index.
        if (FEngineDatabase->Query("select id from data where id=:id", {"id"}, {id})->IsEmpty()) return true;
        xdmError::LogError(W_XDP_DataRead, "Could not read data from database.", id);
        return false;
    }
    if (!Working()) return false;
    if (text.empty()) {
        xdmError::LogError(W_XDP_XMCFoundBadXML, "Read empty string from database; expected XML. Ignoring.", id);
        // Trying again would not help until the data changes, and a change queues the id again. So
        // the id counts as done, as it does for XML that cannot be parsed below.
        return true;
    }
    Intf<BaseRuntime::IxmlRoot> root = BaseRuntime::CoxmlRoot::CreateInstance(text, true);
    if (Failed(root->GetError().get())) {
        xdmError::LogError(W_XDP_XMCFoundBadXML, "Could not parse XML. Ignoring.", id);
        return true;
    }
    if (!Working()) return false;
    Intf<BaseRuntime::IxmlPathBundle> bundle = BaseRuntime::CoxmlPathBundle::CreateInstance();
    // Pairs an entry with the position of its path in the bundle, which differs from its position
    // in FEngineEntries once a path is skipped. With entries A, B and C where B is invalid, A gets
    // 0 and C gets 1. The plain pointers stay valid because FEngineEntries holds the entries and
    // does not change during the search.
    std::vector<std::pair<IxdmXMLMetadataEntry*, std::int32_t>> searched;
    for (const auto& entry : FEngineEntries) {
        Intf<BaseRuntime::IxmlPath> path = entry->Path();
        if (!path || !path->GetIsValid()) continue; // a path that does not parse matches nothing
        bundle->Add(path.get());
        searched.emplace_back(entry.get(), bundle->GetCount() - 1);
    }
    bundle->Search(root.get());
    for (const auto& [entry, index] : searched) {
        Intf<BaseRuntime::IxmlVecReader> nodes = bundle->GetResults(index);
        const std::string table = xdmXMCEntry::ValueTable(entry->CacheType());
        const std::string insert =
            "insert into " + table + " (xmc_id, cached_value, data_id) values (:xid, :value, :id)";
        const std::int32_t count = nodes ? nodes->GetSize() : 0;
        for (std::int32_t i = 0; i < count; ++i) {
            if (!Working()) return false;
            Intf<IxmlReader> node = nodes->GetReaders(i);
            // A node that is not simple has no single value. It still gets a row, with null as its
            // value, so the match itself is recorded.
            if (entry->MetadataSource() == xmsTagValue && !node->GetIsSimpleNode()) {
                statements.push_back({insert, {"xid", "value", "id"}, {entry->EntryId(), nullptr, id}});
                continue;
            }
            std::string value;
            if (entry->MetadataSource() == xmsTagValue)
                value = node->GetValue();
            else if (Intf<BaseRuntime::IxmlAttributes> attributes = node->GetAttributes())
                value = attributes->GetValue(entry->AttributeName());
            switch (entry->CacheType()) {
            case ctText: {
                std::string lower = Sys::AnsiLowerCase(value);
                // The limit is applied after lower-casing, so it holds for the text that is really
                // stored. A result of 4500 bytes keeps its first 4000.
                if (lower.size() > MaxTextValue) lower.resize(MaxTextValue);
                statements.push_back({insert, {"xid", "value", "id"}, {entry->EntryId(), lower, id}});
                break;
            }
            case ctNumeric: {
                double number = 0;
                // Text that is no number, or that parses as infinity or NaN, is stored as null.
                // Spaces around a number do no harm: " 42 " gives 42.
                if (Rtl::TryStrToFloat(Rtl::Trim(value), number) && std::isfinite(number))
                    statements.push_back({insert, {"xid", "value", "id"}, {entry->EntryId(), number, id}});
                else
                    statements.push_back({insert, {"xid", "value", "id"}, {entry->EntryId(), nullptr, id}});
                break;
            }
            case ctDateTime: {
                Intf<BaseRuntime::ItcDateTime> when = BaseRuntime::CotcDateTime::CreateInstance();
                when->SetAsISO8601(value);
                // A value that gives no date-time is stored as null, like a bad number. The star
                // in front of the parameter name goes with passing a date-time object; the SQL
                // placeholder stays :value.
                if (when->HasValue())
                    statements.push_back({insert, {"xid", "*value", "id"}, {entry->EntryId(), when, id}});
                else
                    statements.push_back({insert, {"xid", "value", "id"}, {entry->EntryId(), nullptr, id}});
                break;
            }
            }
        }
    }
    if (!Working()) return false;
    {
        TtcTransaction transaction(FEngineDatabase.get());
        // Commit is reached only after the statements have all run, so a failure part way does not
        // commit half of a document's rows.
        for (const TStatement& s : statements) Run(FEngineDatabase.get(), s);
        transaction.Commit();
    }
    // If a pause or stop came in meanwhile, the id stays queued although its rows are written.
    // Doing it again later is harmless because the old rows are deleted first.
    return Working();
}

std::string TxmcUpdateThread::StatusXML() {
    std::shared_lock lock(FQueueLock);
    ItcDatabase* db = OnEngineThread() ? FEngineDatabase.get() : FStoreDatabase.get();
    std::string failures;
    for (const auto& [id, when] : FFailures) {
        std::string object;
        // Names the failed data by its owner: an entity if one refers to it, otherwise a link, and
        // failing both the data id itself.
        Intf<ItcQuery> q = db->Query("select * from entity where data_id=:id", {"id"}, {id});
        if (!q->IsEmpty()) {
            object = X::BuildXMLStr("object", std::vector<std::string>{"type", "data"},
                                    std::vector<std::string>{"entity", id}, q->FieldByName("uuid")->AsString());
        } else {
            q = db->Query("select * from link where data_id=:id", {"id"}, {id});
            if (!q->IsEmpty())
                object = X::BuildXMLStr("object", std::vector<std::string>{"type", "data"},
                                        std::vector<std::string>{"link", id}, q->FieldByName("uuid")->AsString());
            else
                object = X::BuildXMLStr("object", std::vector<std::string>{"type"}, std::vector<std::string>{"data"},
                                        id);
        }
        // Dividing by 86400 turns the stored seconds back into days, the unit that Clock started
        // from: 43200 becomes 0.5.
        failures += X::BuildXMLNode("Failure", X::BuildXMLDateTime("when", static_cast<double>(when) / 86400.0) +
                                                   object) +
                    "\n";
    }
    // The shared lock is already held here, so the size comes from QueueSizeLocked. QueueSize
    // would lock the same mutex twice on one thread, which is not allowed.
    const std::string content =
        X::BuildXMLBoolean("IsBusy", FBusy) + X::BuildXMLBoolean("IsRunning", FRunning) +
        X::BuildXMLInt("QueueSize", QueueSizeLocked()) +
        X::BuildXMLInt("EventSleep", std::vector<std::string>{"units"}, std::vector<std::string>{"mS"}, FWait) +
        X::BuildXMLInt("FailureRetrayInterval", std::vector<std::string>{"units"}, std::vector<std::string>{"S"},
                       FailureRetryInterval) +
        X::BuildXMLNode("Failures", std::vector<std::string>{"count"},
                        std::vector<std::string>{Rtl::IntToStr(static_cast<std::int64_t>(FFailures.size()))},
                        failures);
    return X::BuildXMLNode(
        "XMC", std::vector<std::string>{"version"}, std::vector<std::string>{"1.0"},
        X::BuildXMLNode("UpdateEngine", std::vector<std::string>{"version"}, std::vector<std::string>{"1.2"},
                        content));
}

// ---- The cache

TxdpXMLMetadataCache::TxdpXMLMetadataCache(IxdpXMCOperationalParameters* parameters) : FParameters(parameters) {
    FEngine = std::make_unique<TxmcUpdateThread>(parameters->Database().get(),
                                                 parameters->DataParameters()->DataStore().get());
    // The engine's thread exists once the engine is constructed; this lets it start work on the
    // queue.
    FEngine->Resume();
}

TxdpXMLMetadataCache::~TxdpXMLMetadataCache() {
    if (FEngine) FEngine->Stop();
}

ItcDatabase* TxdpXMLMetadataCache::Db() { return FParameters->Database().get(); }

void TxdpXMLMetadataCache::LoadEntries() {
    // The lists are read on first use, and FByUID stands for both. DropEntries clears the two
    // together, so the next call reads them again.
    if (!FByUID) xdmXMC::LoadMetadataEntryLists(Db(), FById, FByUID);
}

void TxdpXMLMetadataCache::DropEntries() {
    FById = nullptr;
    FByUID = nullptr;
}

// On return error is set in every case; success is reported as S_XDP_NewMetadata. Adding an entry
// does not queue documents that are already stored. Rebuild does that.
void TxdpXMLMetadataCache::AddEntry(const std::string& uid, const std::string& tag, TxdmLMetadataType cacheType,
                                    Intf<ItcError>& error) {
    error = nullptr;
    if (Rtl::Trim(uid).empty()) {
        error = CoxdmError::CreateInstance(E_XDP_BadMetadata, "", uid);
        return;
    }
    // A tag that is no path descriptor would make every later pass over XML data fail.
    Intf<BaseRuntime::IxmlPath> path = BaseRuntime::CoxmlPath::CreateInstance(tag);
    if (!path->GetIsValid()) {
        error = CoxdmError::CreateInstance(E_XDP_BadMetadata, path->GetError()->GetMessage(), uid);
        return;
    }
    if (!Db()->Query("select uid from xml_metadata_cache where uid=:id", {"id"}, {uid})->IsEmpty()) {
        error = CoxdmError::CreateInstance(E_XDP_TagExists, uid);
        return;
    }
    // A type beyond ctDateTime is stored with the letter for text, which also keeps the array
    // index in range.
    const std::string letter = L_XML_METADATA_VALUES[cacheType <= ctDateTime ? cacheType : ctText];
    try {
        switch (Db()->GetDatabaseKind()) {
        case dkInterbase: {
            // InterBase hands out the number from a generator before the insert, so the new id is
            // known without asking again afterwards.
            const std::int32_t id =
                Db()->Query("select gen_id(g_xmc_id, 1) from rdb$database")->GetFields()->Fields(0)->AsInteger();
            Run(Db(), {"insert into xml_metadata_cache (id, uid, tag, cache_type) values (:id, :uid, :path, :type)",
                       {"id", "uid", "path", "type"},
                       {id, uid, tag, letter}});
            break;
        }
        case dkMySQL: {
            // MySQL keeps the last insert id per connection. A clone gives the insert and the
            // question a connection of their own, and both go through the same setup object, so
            // another insert cannot come between them.
            Intf<ItcDatabase> clone = Db()->Clone();
            Intf<ItcQuerySetup> setup;
            clone->Execute("insert into xml_metadata_cache (uid, tag, cache_type) values (:uid, :path, :type)",
                           {"uid", "path", "type"}, {uid, tag, letter}, setup);
            setup->SetSQL("select last_insert_id()");
            setup->Open();
            Intf<ItcQuery> q = Rtl::Supports<ItcQuery>(setup);
            if (!q || q->GetFields()->Fields(0)->AsInteger() == 0)
                error = CoxdmError::CreateInstance(
                    E_XDP_SQLFail,
                    std::string(ClassName()) +
                        ".Add: SELECT LAST_INSERT_ID() failed. Possible database connection contention!");
            break;
        }
        case dkNexusDB: {
            // Insert and identity query travel as one text, so the identity is read right after
            // the insert in the same call. Zero is taken to mean that no row was made.
            Intf<ItcQuery> q = Db()->Query("insert into xml_metadata_cache (uid, tag, cache_type) values (:uid, "
                                           ":path, :type);select identity from #Tables where table_index=0;",
                                           {"uid", "path", "type"}, {uid, tag, letter});
            if (q->GetFields()->Fields(0)->AsInteger() == 0)
                error = CoxdmError::CreateInstance(
                    E_XDP_SQLFail, std::string(ClassName()) + ".CreateNewPhysicalStorageBinding: SELECT IDENTITY failed.");
            break;
        }
        default:
            error = CoxdmError::CreateInstance(
                E_XDP_BadRange, std::string(ClassName()) + ".CreateNew: INTERNAL ERRROR: Unknown database type.");
            break;
        }
    } catch (const std::exception& e) {
        error = CoxdmError::CreateInstance(E_XDP_UnknownException, ExceptionClass(e) + ": " + ExceptionText(e), uid);
    }
    // Runs after a failed insert too, because an error from the id check can come after the row
    // was written. Dropping the lists makes the next read show what the table really holds.
    DropEntries();
    FEngine->Pause();
    FEngine->Invalidate();
    FEngine->Resume();
    if (!error) error = CoxdmError::CreateInstance(S_XDP_NewMetadata, "", uid);
}

Intf<IxdmXMLMetadataEntry> TxdpXMLMetadataCache::GetEntry(const std::string& uid) {
    LoadEntries();
    return Rtl::Supports<IxdmXMLMetadataEntry>(FByUID->GetValue(uid));
}

TxdmXMLMetadataList TxdpXMLMetadataCache::GetEntries() {
    LoadEntries();
    return xdmXMC::EntriesOf(FByUID.get());
}

void TxdpXMLMetadataCache::DeleteEntry(const std::string& uid, Intf<ItcError>& error) {
    error = nullptr;
    Intf<ItcQuery> q = Db()->Query("select id from xml_metadata_cache where uid=:uid", {"uid"}, {uid});
    // The UID must match exactly one row; otherwise nothing is deleted and the engine is not
    // paused.
    if (q->GetRecordCount() != 1) {
        error = CoxdmError::CreateInstance(W_XDP_NoLMetadataFound, "", uid);
        return;
    }
    q->First();
    const std::int32_t id = q->GetFields()->Fields(0)->AsInteger();
    // The engine stays paused until the values are gone, so it cannot add rows for this entry
    // while they are being deleted. The reload keeps it from using the entry afterwards.
    FEngine->Pause();
    FEngine->Invalidate();
    try {
        TtcTransaction transaction(Db());
        for (const char* sql : {"delete from xml_metadata_cache where id=:id", "delete from xmc_text where xmc_id=:id",
                                "delete from xmc_numeric where xmc_id=:id", "delete from xmc_datetime where xmc_id=:id"})
            Run(Db(), {sql, {"id"}, {id}});
        transaction.Commit();
        error = CoxdmError::CreateInstance(S_XDP_MetadataDeleted, "", uid);
    } catch (const std::exception& e) {
        error = CoxdmError::CreateInstance(E_XDP_UnknownException, ExceptionText(e), uid);
    }
    // Both paths above have set error. After a failure the lists are dropped and read again on
    // demand; after success only this entry is taken out, provided the lists were loaded at all.
    if (error->GetSeverity() > BaseRuntime::esInformational) {
        DropEntries();
    } else if (FByUID) {
        FByUID->Remove(uid);
        FById->Remove(Rtl::IntToStr(id));
    }
    FEngine->Resume();
}

bool TxdpXMLMetadataCache::IsBusy() { return FEngine->IsBusy(); }

std::string TxdpXMLMetadataCache::StatusXML() { return FEngine->StatusXML(); }

// Empties the value tables and the queue, then queues the special XML data that belongs to an
// entity or a link. The values come back later, as the engine works through the queue. Exceptions
// go on to the caller.
void TxdpXMLMetadataCache::Rebuild(Intf<ItcError>& error) {
    error = nullptr;
    FEngine->Pause();
    FEngine->Invalidate();
    // The engine runs again whatever happens here.
    struct TResume {
        TxmcUpdateThread* Engine;
        ~TResume() { Engine->Resume(); }
    } resume{FEngine.get()};
    // Declared after the resume guard, so it is destroyed first: the transaction has ended before
    // the engine runs again, also when an exception leaves the method.
    TtcTransaction transaction(Db());
    for (const char* sql : {"delete from xmc_text", "delete from xmc_numeric", "delete from xmc_datetime",
                            "delete from xmc_queue"})
        Run(Db(), {sql, {}, {}});
    // Data with several owners gets several queue rows, which is fine because Pass handles a
    // repeated id once.
    for (const char* owner : {"entity", "link"})
        Run(Db(), {std::string("insert into xmc_queue select d.id from data d, l_data_type t, ") + owner +
                       " o where d.data_type=t.code and t.is_special_xml=:true and o.data_id=d.id",
                   {"^true"},
                   {true}});
    transaction.Commit();
    error = CoxdmError::CreateInstance(S_XDP_XMCRebuilt);
}

// Queues the data if it has a type that is XML and a real identifier, not the text "null". The
// caller gets I_XDP_CacheUpdate either way, with an empty id when data is null.
void TxdpXMLMetadataCache::DataChanged(IxdpData* data, Intf<ItcError>& error) {
    std::string id;
    if (data) {
        id = data->Identifier();
        Intf<IxdmLData> type = data->LData();
        if (type && type->IsXML() && id != "null") FEngine->QueueData(id);
    }
    error = CoxdmError::CreateInstance(I_XDP_CacheUpdate, "", id);
}

Intf<IxdmXMC> CoxdmXMC::CreateInstance(IxdpXMCOperationalParameters* parameters) {
    return Intf<IxdmXMC>(Rtl::New<TxdpXMLMetadataCache>(parameters));
}

namespace {
// Stands in for the shared cache without an engine of its own. Calls are passed on, except
// DataChanged, which writes the queue row through this object's database and then tells the shared
// engine about it.
class TxdpXMCQueue : public Rtl::TInterfacedObject, public IxdmXMC {
    TN_CLASS(TxdpXMCQueue, Rtl::TInterfacedObject, IxdmXMC)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TxdpXMCQueue(ItcDatabase* database, std::function<Intf<IxdmXMC>()> shared)
        : FDatabase(database), FShared(std::move(shared)) {}

    void AddEntry(const std::string& uid, const std::string& tag, TxdmLMetadataType cacheType,
                  Intf<ItcError>& error) override {
        Shared()->AddEntry(uid, tag, cacheType, error);
    }
    Intf<IxdmXMLMetadataEntry> GetEntry(const std::string& uid) override { return Shared()->GetEntry(uid); }
    void DeleteEntry(const std::string& uid, Intf<ItcError>& error) override { Shared()->DeleteEntry(uid, error); }
    bool IsBusy() override { return Shared()->IsBusy(); }
    std::string StatusXML() override { return Shared()->StatusXML(); }
    TxdmXMLMetadataList GetEntries() override { return Shared()->GetEntries(); }
    void Query(const std::string& queryXML, bool wait, std::string& resultXML, Intf<ItcError>& error,
               std::vector<std::string>& ids, bool& isEntityQuery) override {
        Shared()->Query(queryXML, wait, resultXML, error, ids, isEntityQuery);
    }
    void Rebuild(Intf<ItcError>& error) override { Shared()->Rebuild(error); }
    void DataChanged(IxdpData* data, Intf<ItcError>& error) override {
        std::string id;
        if (data) {
            id = data->Identifier();
            Intf<IxdmLData> type = data->LData();
            if (type && type->IsXML() && id != "null") {
                Intf<IxdmXMC> shared = Shared();
                // Queueing on another database is a method of the engine, not of the IxdmXMC
                // interface, so the concrete cache class is needed. Any other implementation
                // behind the callback is refused with an exception.
                auto* cache = dynamic_cast<TxdpXMLMetadataCache*>(shared.get());
                if (!cache || !cache->Engine()) throw ExdmError(E_XDM_NoInit, "", "TxdpXMCQueue.DataChanged");
                cache->Engine()->QueueDataOn(FDatabase.get(), id);
            }
        }
        error = CoxdmError::CreateInstance(I_XDP_CacheUpdate, "", id);
    }

private:
    // Asks the callback on each call, so the shared cache may be created after this object or
    // replaced later. An empty callback or a null result raises E_XDM_NoInit, so the callers need
    // no null check.
    Intf<IxdmXMC> Shared() {
        Intf<IxdmXMC> shared = FShared ? FShared() : nullptr;
        if (!shared) throw ExdmError(E_XDM_NoInit, "", "TxdpXMCQueue");
        return shared;
    }

    Intf<ItcDatabase> FDatabase;
    std::function<Intf<IxdmXMC>()> FShared;
};
} // namespace

// Starts no thread and does not call the callback yet, so the shared cache need not exist at this
// point.
Intf<IxdmXMC> CoxdmXMC::CreateQueueOnly(ItcDatabase* database, std::function<Intf<IxdmXMC>()> shared) {
    return Intf<IxdmXMC>(Rtl::New<TxdpXMCQueue>(database, std::move(shared)));
}

} // namespace Vantor4
