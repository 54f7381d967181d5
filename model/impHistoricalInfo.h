#pragma once
// The change history of a stored object: the revisions its archive holds (who, when, why, which number), filled
// by the database when the object is loaded, and each archived version of the object, loaded on demand through
// the object's persistence manager and kept.

#include "model/impDUDuvModel.h"
#include "model/intDUDuvModel.h"
#include "persistence/intZDDatabase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace BaseModel {

using BaseStore::IHistoricalInfo;
using BaseStore::IRevision;
using BaseStore::IRevisionList;
using BaseStore::TRevisionAddedEvent;

class TRevision : public TEMRoot, public IRevision {
    TN_CLASS(TRevision, TEMRoot, IRevision)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    TRevision() = default;
    TRevision(std::string reason, std::int64_t revisionNumber, double timeStamp, std::string userId)
        : FReason(std::move(reason)), FRevisionNumber(revisionNumber), FTimeStamp(timeStamp),
          FUserID(std::move(userId)) {}
    std::string GetReason() override { return FReason; }
    std::int64_t GetRevisionNumber() override { return FRevisionNumber; }
    double GetTimeStamp() override { return FTimeStamp; }
    std::string GetUserID() override { return FUserID; }

private:
    std::string FReason;
    std::int64_t FRevisionNumber = 0;
    double FTimeStamp = 0;
    std::string FUserID;
};

class TRevisionList : public TEMList, public IRevisionList {
    TN_CLASS(TRevisionList, TEMList, IRevisionList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    // The list's add, then every revision-added handler in registration order.
    std::int32_t Add(IEMRoot* item, bool notify = true) override;
    Rtl::Intf<IRevision> GetRevisionItems(std::int32_t index) override;
    void AddRevisionAddedHandler(const TRevisionAddedEvent& handler) override;
    void RemoveRevisionAddedHandler(const TRevisionAddedEvent& handler) override;

private:
    std::unique_ptr<std::vector<TRevisionAddedEvent>> FHandlers; // made on first use
};

class THistoricalInfo : public TEMRoot, public IHistoricalInfo {
    TN_CLASS(THistoricalInfo, TEMRoot, IHistoricalInfo)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    void Constructed() override;

    void AddRevision(double timeStamp, const std::string& userId, const std::string& reason,
                     std::int64_t revisionNumber) override;
    // ERangeError outside the revisions; a failed load leaves the slot empty for the next call.
    Rtl::Intf<IEMRoot> GetObjects(std::int32_t index) override;
    Rtl::Intf<BaseStore::IPersistenceCapable> GetParent() override;
    bool GetRevisionsComplete() override { return FRevisionsComplete; }
    Rtl::Intf<IRevisionList> GetRevisions() override { return FRevisions; }
    void SetParent(BaseStore::IPersistenceCapable* value) override { FParent = value; }
    void SetRevisionsComplete(bool value) override { FRevisionsComplete = value; }
    // "Revision history", or "Revision history: <parent's name>" when the parent is named.
    std::string GetHistoryName() override;
    std::string GetName() { return GetHistoryName(); }
    void SetName(const std::string&) {}

private:
    std::vector<Rtl::Intf<IEMRoot>> FObjects;
    BaseStore::IPersistenceCapable* FParent = nullptr;
    Rtl::Intf<IRevisionList> FRevisions;
    bool FRevisionsComplete = true;
};

} // namespace BaseModel
