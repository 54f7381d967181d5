#include "persistence/client/qdData.h"

#include "platform/rtl/SysUtils.h"

#include <stdexcept>

using namespace BaseRuntime;

namespace BaseStore {
namespace {

template <class I, class T, class... A>
Intf<I> Make(A&&... args)
{
    return Intf<I>(static_cast<I*>(Rtl::New<T>(std::forward<A>(args)...)));
}

class TqdData : public Rtl::TInterfacedObject, public IqdData {
    TN_CLASS(TqdData, Rtl::TInterfacedObject, IqdData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Intf<ItcMemoryBlock> GetAsBinary() override { return CotcMemoryBlock::CreateInstance(FBytes); }
    std::string GetAsText() override { return GetIsValid() ? FBytes : std::string(); }
    std::string GetAsXML() override { return GetAsText(); }
    TqdDataType GetDataType() override { return FType; }
    bool GetIsEmpty() override { return !GetIsValid() || FType == dtNone; }
    bool GetIsValid() override { return FType != dtInvalid; }
    void SetAsBinary(ItcMemoryBlock* block) override { SetBinary(dtBinary, block); }
    void SetAsText(const std::string& text) override { SetText(dtText, text); }
    void SetAsXML(const std::string& text) override { SetText(dtXML, text); }
    void SetDataType(TqdDataType type) override { FType = type; }
    void Clear() override { Reset(dtInvalid); }
    void Reset(TqdDataType type) override
    {
        FBytes.clear();
        FType = type;
    }
    void SetText(TqdDataType type, const std::string& text) override
    {
        FType = type;
        FBytes = text;
    }
    void SetBinary(TqdDataType type, ItcMemoryBlock* block) override
    {
        FType = type;
        FBytes = block && !block->GetIsEmpty() ? block->GetAsString() : std::string();
    }
    void Assign(IqdData* other) override
    {
        if (!other)
            Reset(dtNone);
        else
            SetText(other->GetDataType(), other->GetIsValid() ? other->GetAsText() : std::string());
    }

private:
    TqdDataType FType = dtInvalid;
    std::string FBytes;
};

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
struct TqdObjectPart {
    Intf<IqdChangeLogEntry> Entry = CoqdChangeLogEntry::CreateInstance();
    Intf<IqdData> Data = CoqdData::CreateInstance();
    bool LockPresent = false;
    std::string ID;
    TqdLock Lock;
    std::int64_t Revision = -1;

    std::int64_t ChosenRevision() const
    {
        return Revision == -1 && Entry->GetIsValid() ? Entry->GetRevision() : Revision;
    }
    bool Valid() const
    {
        return Entry->GetIsValid() || Data->GetIsValid() || LockPresent || !ID.empty() || ChosenRevision() != -1;
    }
};

#define TN_QD_OBJECT_PART                                                                                        \
public:                                                                                                          \
    Intf<IqdChangeLogEntry> GetChangeLogEntry() override { return P.Entry; }                                     \
    Intf<IqdData> GetData() override { return P.Data; }                                                          \
    bool HasChangeLogEntry() override { return P.Entry->GetIsValid(); }                                          \
    bool HasData() override { return P.Data->GetIsValid(); }                                                     \
    bool HasID() override { return !P.ID.empty(); }                                                              \
    bool HasLock() override { return P.LockPresent; }                                                            \
    bool HasRevision() override { return P.ChosenRevision() != -1; }                                             \
    std::string GetID() override { return P.ID; }                                                                \
    TqdLock GetLock() override { return P.Lock; }                                                                \
    std::int64_t GetRevision() override { return P.ChosenRevision(); }                                           \
    void SetChangeLogEntry(IqdChangeLogEntry* entry) override                                                    \
    {                                                                                                            \
        P.Entry = entry ? Intf<IqdChangeLogEntry>(entry) : CoqdChangeLogEntry::CreateInstance();                 \
    }                                                                                                            \
    void SetData(IqdData* data) override { P.Data = data ? Intf<IqdData>(data) : CoqdData::CreateInstance(); }   \
    void SetID(const std::string& id) override { P.ID = id; }                                                    \
    void SetLock(const TqdLock& lock) override                                                                   \
    {                                                                                                            \
        P.Lock = lock;                                                                                           \
        P.LockPresent = true;                                                                                    \
    }                                                                                                            \
    void SetRevision(std::int64_t revision) override { P.Revision = revision; }                                  \
    TqdObjectPart P;                                                                                             \
                                                                                                                 \
private:

class TqdEntity : public Rtl::TInterfacedObject, public IqdEntity {
    TN_CLASS(TqdEntity, Rtl::TInterfacedObject, IqdEntity, IqdObject)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
    TN_QD_OBJECT_PART
public:
    bool GetIsValid() override { return P.Valid() && HasEntityType(); }
    TqdEntityType GetEntityType() override { return FType; }
    bool HasEntityType() override { return FType != etInvalid; }
    void SetEntityType(TqdEntityType type) override { FType = type; }

private:
    TqdEntityType FType = etInvalid;
};

class TqdLink : public Rtl::TInterfacedObject, public IqdLink {
    TN_CLASS(TqdLink, Rtl::TInterfacedObject, IqdLink, IqdObject)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
    TN_QD_OBJECT_PART
public:
    bool GetIsValid() override { return P.Valid() && FType != ltInvalid && !FEntityA.empty() && !FEntityB.empty(); }
    TqdLinkType GetLinkType() override { return FType; }
    std::string GetEntityA() override { return FEntityA; }
    std::string GetEntityB() override { return FEntityB; }
    void SetLinkType(TqdLinkType type) override { FType = type; }
    void SetEntityA(const std::string& id) override { FEntityA = id; }
    void SetEntityB(const std::string& id) override { FEntityB = id; }

private:
    TqdLinkType FType = ltInvalid;
    std::string FEntityA, FEntityB;
};

class TqdCookie : public Rtl::TInterfacedObject, public IqdCookie {
    TN_CLASS(TqdCookie, Rtl::TInterfacedObject, IqdCookie)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TqdCookie() = default;
    TqdCookie(std::string sessionID, std::string key, std::string value)
        : FKey(std::move(key)), FSessionID(std::move(sessionID)), FValue(std::move(value))
    {
    }
    std::string GetKey() override { return FKey; }
    bool GetIsValid() override { return !Rtl::Trim(FKey).empty(); }
    std::string GetSessionID() override { return FSessionID; }
    std::string GetValue() override { return FValue; }

private:
    std::string FKey, FSessionID, FValue;
};

} // namespace

Intf<IqdData> CoqdData::CreateInstance()
{
    auto data = Make<IqdData, TqdData>();
    data->Reset(dtNone);
    return data;
}

Intf<IqdData> CoqdData::CreateInstance(TqdDataType type, const std::string& text)
{
    auto data = Make<IqdData, TqdData>();
    data->SetText(type, text);
    return data;
}

Intf<IqdData> CoqdData::CreateInstance(TqdDataType type, ItcMemoryBlock* block)
{
    auto data = Make<IqdData, TqdData>();
    data->SetBinary(type, block);
    return data;
}

Intf<IqdChangeLogEntry> CoqdChangeLogEntry::CreateInstance() { return Make<IqdChangeLogEntry, TqdChangeLogEntry>(); }

Intf<IqdObjectChangeLog> CoqdObjectChangeLog::CreateInstance()
{
    return Make<IqdObjectChangeLog, TqdObjectChangeLog>();
}

Intf<IqdEntity> CoqdEntity::CreateInstance() { return Make<IqdEntity, TqdEntity>(); }

Intf<IqdEntity> CoqdEntity::CreateInstance(const std::string& id, TqdEntityType type, TqdDataType dataType)
{
    return CreateInstance(id, type, dataType, std::string());
}

Intf<IqdEntity> CoqdEntity::CreateInstance(const std::string& id, TqdEntityType type, TqdDataType dataType,
                                           const std::string& text)
{
    auto entity = CreateInstance();
    entity->SetID(id);
    entity->SetEntityType(type);
    entity->SetData(CoqdData::CreateInstance(dataType, text).get());
    return entity;
}

Intf<IqdEntity> CoqdEntity::CreateInstance(const std::string& id, TqdEntityType type, TqdDataType dataType,
                                           ItcMemoryBlock* block)
{
    return CreateInstance(id, type, dataType, block ? block->GetAsString() : std::string());
}

Intf<IqdEntity> CoqdEntity::CreateInstance(const std::string& id, TqdEntityType type, IqdData* data,
                                           std::int64_t revision)
{
    return CreateInstance(id, type, data, revision, true, true, true, true);
}

Intf<IqdEntity> CoqdEntity::CreateInstance(const std::string& id, TqdEntityType type, IqdData* data,
                                           std::int64_t revision, bool hasID, bool hasType, bool hasData,
                                           bool hasRevision)
{
    return CreateInstance(id, type, data, revision, TqdLock{}, hasID, hasType, hasData, hasRevision, false);
}

Intf<IqdEntity> CoqdEntity::CreateInstance(const std::string& id, TqdEntityType type, IqdData* data,
                                           std::int64_t revision, const TqdLock& lock, bool hasID, bool hasType,
                                           bool hasData, bool hasRevision, bool hasLock)
{
    auto entity = CreateInstance();
    if (hasID)
        entity->SetID(id);
    if (hasRevision)
        entity->SetRevision(revision);
    if (hasType)
        entity->SetEntityType(type);
    if (hasData)
        entity->SetData(data);
    if (hasLock)
        entity->SetLock(lock);
    return entity;
}

Intf<IqdLink> CoqdLink::CreateInstance() { return Make<IqdLink, TqdLink>(); }

Intf<IqdLink> CoqdLink::CreateInstance(const std::string& id, const std::string& entityA, const std::string& entityB,
                                       TqdLinkType type, IqdData* data, std::int64_t revision)
{
    auto link = CreateInstance();
    link->SetID(id);
    link->SetEntityA(entityA);
    link->SetEntityB(entityB);
    link->SetLinkType(type);
    link->SetData(data);
    link->SetRevision(revision);
    return link;
}

Intf<IqdLink> CoqdLink::CreateInstance(const std::string& id, const std::string& entityA, const std::string& entityB,
                                       TqdLinkType type, TqdDataType dataType, const std::string& text,
                                       std::int64_t revision)
{
    return CreateInstance(id, entityA, entityB, type, CoqdData::CreateInstance(dataType, text).get(), revision);
}

Intf<IqdCookie> CoqdCookie::CreateInstance() { return Make<IqdCookie, TqdCookie>(); }

Intf<IqdCookie> CoqdCookie::CreateInstance(const std::string& sessionID, const std::string& key,
                                           const std::string& value)
{
    return Make<IqdCookie, TqdCookie>(sessionID, key, value);
}

} // namespace BaseStore
