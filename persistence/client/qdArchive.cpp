#include "persistence/client/qdArchive.h"
#include "persistence/client/qdData.h"

#include <string>

using namespace BaseRuntime;

namespace BaseStore {
namespace {

template <class I, class T, class... A>
Intf<I> Make(A&&... args)
{
    return Intf<I>(static_cast<I*>(Rtl::New<T>(std::forward<A>(args)...)));
}

class TqdChangeLogEntry : public Rtl::TInterfacedObject, public IqdChangeLogEntry {
    TN_CLASS(TqdChangeLogEntry, Rtl::TInterfacedObject, IqdChangeLogEntry)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TqdChangeLogEntry() : FData(CoqdData::CreateInstance()), FWhen(CotcDateTime::CreateInstance()) {}
    TqdArchiveAction GetArchiveAction() override { return FAction; }
    bool GetIsValid() override
    {
        return FAction != aaInvalid && FData->GetIsValid() && FRevision != -1 && FWhen->HasValue();
    }
    std::int64_t GetRevision() override { return FRevision; }
    Intf<IqdData> GetData() override { return FData; }
    std::string GetObjectID() override { return FObjectID; }
    Intf<ItcDateTime> GetWhenArchived() override { return FWhen; }
    void SetArchiveAction(TqdArchiveAction action) override { FAction = action; }
    void SetRevision(std::int64_t revision) override { FRevision = revision; }
    void SetData(IqdData* data) override { FData = data ? Intf<IqdData>(data) : CoqdData::CreateInstance(); }
    void SetObjectID(const std::string& id) override { FObjectID = id; }

private:
    TqdArchiveAction FAction = aaInvalid;
    Intf<IqdData> FData;
    std::int64_t FRevision = -1;
    std::string FObjectID;
    Intf<ItcDateTime> FWhen;
};

class TqdObjectChangeLog : public Rtl::TInterfacedObject, public IqdObjectChangeLog {
    TN_CLASS(TqdObjectChangeLog, Rtl::TInterfacedObject, IqdObjectChangeLog)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }
    Intf<IqdChangeLogEntry> GetItems(std::int32_t index) override
    {
        if (index < 0 || index >= GetCount())
            throw Rtl::ERangeError("TqdObjectChangeLog.GetItems: Index value " + std::to_string(index) +
                                   " is out of range.");
        return FItems[static_cast<std::size_t>(index)];
    }
    void Add(IqdChangeLogEntry* entry) override { FItems.emplace_back(entry); }

private:
    std::vector<Intf<IqdChangeLogEntry>> FItems;
};

// The part entities and links share.
} // namespace

Intf<IqdChangeLogEntry> CoqdChangeLogEntry::CreateInstance() { return Make<IqdChangeLogEntry, TqdChangeLogEntry>(); }

Intf<IqdObjectChangeLog> CoqdObjectChangeLog::CreateInstance()
{
    return Make<IqdObjectChangeLog, TqdObjectChangeLog>();
}

} // namespace BaseStore
