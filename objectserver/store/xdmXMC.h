#pragma once
// The XML metadata cache: metadata entries name values inside XML data; a background update engine extracts
// the values of every entry from each XML data row of an entity or link and keeps them in three typed tables
// (text, numeric, date/time), so that queries (small XML documents of comparisons and set operators) find
// entities and links by those values with SQL.
//
// The engine works on its own connection and a read-only clone of the data store. Its pass lock makes passes
// and queries exclusive; entry changes and rebuilds pause it first. Every value a query carries reaches the
// database as a statement parameter.

#include "objectserver/store/tcStringSet.h"
#include "objectserver/store/xdmXMCEntry.h"
#include "objectserver/store/xdpOP.h"

#include "foundation/util/errors/tcError.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace BaseRuntime {
struct ItcInterfaceHash;
struct IxmlReader;
} // namespace BaseRuntime

namespace Vantor4 {

struct IxdpData;

struct IxdmXMC : Rtl::IInterface {
    TN_INTERFACE(IxdmXMC, "{A7C3E1D5-2B6F-4A89-9E10-4D5C7B3A2F86}");
    // Codes 25 (blank UID or a tag that is not a path descriptor), 29 (UID exists), 36, 21, 37; 82 on success.
    virtual void AddEntry(const std::string& uid, const std::string& tag, TxdmLMetadataType cacheType,
                          Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    virtual Rtl::Intf<IxdmXMLMetadataEntry> GetEntry(const std::string& uid) = 0;
    // Code 46 (unknown UID), 37; 83 on success.
    virtual void DeleteEntry(const std::string& uid, Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    virtual bool IsBusy() = 0;
    virtual std::string StatusXML() = 0;
    virtual TxdmXMLMetadataList GetEntries() = 0;
    // Code 13 (busy, without wait), 7 (bad query), 36 (engine failure); 64 on success.
    virtual void Query(const std::string& queryXML, bool wait, std::string& resultXML,
                       Rtl::Intf<BaseRuntime::ItcError>& error, std::vector<std::string>& ids,
                       bool& isEntityQuery) = 0;
    // Queues every XML data row of an entity or link again; code 81.
    virtual void Rebuild(Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    // Queues the data row when its type is XML; code 53.
    virtual void DataChanged(IxdpData* data, Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
};

// An automatic-reset event: a wait that succeeds clears it.
class TxmcEvent {
public:
    void Set();
    void Reset();
    // False when the time ran out (milliseconds; negative waits without limit).
    bool WaitFor(std::int32_t milliseconds);

private:
    std::mutex FMutex;
    std::condition_variable FCondition;
    bool FSet = false;
};

// The update engine: a thread that indexes the queued data rows, on its own connection and a read-only clone
// of the data store. Engine operations called on the engine's own thread do nothing.
class TxmcUpdateThread {
public:
    // A data row whose indexing raised is not tried again for this many seconds.
    static constexpr std::int64_t FailureRetryInterval = 600;

    TxmcUpdateThread(ItcDatabase* storeDatabase, IxdmDataStore* storeDataStore);
    ~TxmcUpdateThread();
    TxmcUpdateThread(const TxmcUpdateThread&) = delete;
    TxmcUpdateThread& operator=(const TxmcUpdateThread&) = delete;

    void QueueData(const std::string& id);
    // The same for a data row written on another connection of the store (a worker of the session manager):
    // the queue row joins that connection's unit of work.
    void QueueDataOn(ItcDatabase* database, const std::string& id);
    // The entries must be reloaded; the failure list is emptied.
    void Invalidate();
    // Stops work and waits until the engine is at the top of its loop.
    void Pause();
    void Resume();
    void Stop();

    bool IsBusy() const { return FBusy; }
    bool IsRunning() const { return FRunning; }
    // The queued data rows that are waiting for work (each row once; rows that failed within the retry
    // interval not counted).
    std::int64_t QueueSize();
    std::int32_t CurrentWait() const { return FWait; }
    std::int32_t FailureCount();
    std::string StatusXML();
    std::mutex& PassLock() { return FPassLock; }
    // The clock of the failure list: whole seconds since 1899-12-30, local time.
    std::int64_t Clock() const;
    // Seconds added to the clock (tests move time on).
    std::atomic<std::int64_t> ClockShift{0};

private:
    bool OnEngineThread() const;
    bool Working() const { return !FTerminated && FRunning; }
    void Execute();
    // False when the pass neither finished nor failed any row.
    bool Pass();
    bool UpdateEntry(const std::string& id);
    std::int64_t QueueSizeLocked();

    Rtl::Intf<ItcDatabase> FEngineDatabase;
    Rtl::Intf<IxdmDataStore> FEngineDataStore;
    std::map<std::string, std::int64_t> FFailures;
    std::atomic<std::int32_t> FWait{50};
    std::atomic<bool> FBusy{false};
    std::atomic<bool> FRunning{false};
    TxmcEvent FIdle;
    Rtl::Intf<ItcDatabase> FStoreDatabase;
    std::atomic<bool> FReload{true};
    std::set<std::string> FPending;
    std::mutex FPassLock;
    std::shared_mutex FQueueLock;
    TxdmXMLMetadataList FEngineEntries;
    TxmcEvent FWake;
    std::atomic<bool> FTerminated{false};
    std::thread FThread;
};

class TxdpXMLMetadataCache : public Rtl::TInterfacedObject, public IxdmXMC {
    TN_CLASS(TxdpXMLMetadataCache, Rtl::TInterfacedObject, IxdmXMC)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TxdpXMLMetadataCache(IxdpXMCOperationalParameters* parameters);
    ~TxdpXMLMetadataCache() override;

    void AddEntry(const std::string& uid, const std::string& tag, TxdmLMetadataType cacheType,
                  Rtl::Intf<BaseRuntime::ItcError>& error) override;
    Rtl::Intf<IxdmXMLMetadataEntry> GetEntry(const std::string& uid) override;
    void DeleteEntry(const std::string& uid, Rtl::Intf<BaseRuntime::ItcError>& error) override;
    bool IsBusy() override;
    std::string StatusXML() override;
    TxdmXMLMetadataList GetEntries() override;
    void Query(const std::string& queryXML, bool wait, std::string& resultXML,
               Rtl::Intf<BaseRuntime::ItcError>& error, std::vector<std::string>& ids,
               bool& isEntityQuery) override;
    void Rebuild(Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void DataChanged(IxdpData* data, Rtl::Intf<BaseRuntime::ItcError>& error) override;

    // For tests and the status: the engine.
    TxmcUpdateThread* Engine() const { return FEngine.get(); }

private:
    struct TChild;
    void LoadEntries();
    void DropEntries();
    ItcDatabase* Db();
    bool TranslateNode(const Rtl::Intf<BaseRuntime::IxmlReader>& node, bool overLinks, TChild& child,
                       Rtl::Intf<BaseRuntime::ItcError>& error);
    bool TranslateComparison(const Rtl::Intf<BaseRuntime::IxmlReader>& node, bool overLinks, TChild& child,
                             Rtl::Intf<BaseRuntime::ItcError>& error);
    bool TranslateLink(const Rtl::Intf<BaseRuntime::IxmlReader>& dataNode,
                       const Rtl::Intf<BaseRuntime::IxmlReader>& bNode, TChild& child,
                       Rtl::Intf<BaseRuntime::ItcError>& error);

    Rtl::Intf<IxdpXMCOperationalParameters> FParameters;
    Rtl::Intf<BaseRuntime::ItcInterfaceHash> FById;
    Rtl::Intf<BaseRuntime::ItcInterfaceHash> FByUID;
    std::unique_ptr<TxmcUpdateThread> FEngine;
};

struct CoxdmXMC {
    // A new cache on the parameters' database and data store; its engine starts at once and is resumed.
    static Rtl::Intf<IxdmXMC> CreateInstance(IxdpXMCOperationalParameters* parameters);
    // A cache without an engine of its own for another connection to the same store: data changes are queued on
    // that connection for the engine of the cache that Shared returns at the time; every other operation is the
    // shared cache's.
    static Rtl::Intf<IxdmXMC> CreateQueueOnly(ItcDatabase* database, std::function<Rtl::Intf<IxdmXMC>()> shared);
};

namespace xdmXMC {
// The entries of the table xml_metadata_cache, keyed by decimal identifier and by UID (in the hashes' key order).
void LoadMetadataEntryLists(ItcDatabase* database, Rtl::Intf<BaseRuntime::ItcInterfaceHash>& byId,
                            Rtl::Intf<BaseRuntime::ItcInterfaceHash>& byUID);
// The entries of an index in its key order.
TxdmXMLMetadataList EntriesOf(BaseRuntime::ItcInterfaceHash* index);
// A LIKE pattern of the query language ("*" any text, "?" one character) in SQL with "\" as the escape
// character: "\", "%" and "_" of the value match themselves.
std::string LikePattern(const std::string& value);
} // namespace xdmXMC

} // namespace Vantor4
