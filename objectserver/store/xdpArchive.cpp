/*
 * Reads, writes and removes rows of the archive table, which are found by object type, uuid and
 * revision. A record object holds such a key and loads its row on first use: the getters go
 * through ReadFirst, which calls ReadRow as long as the load state is alsToBeRead. Creating and
 * removing a record also writes or deletes the data rows it refers to, inside one transaction, and
 * failures there come back as error records. The factory makes records and lists the revisions of
 * an object. RemoveArchive and RemoveAllArchives refuse the revision that is open and clear the
 * sticky flag, which would otherwise make Remove decline.
 */
#include "objectserver/store/xdpArchive.h"

#include "objectserver/store/tcDatabaseExtra.h"
#include "objectserver/store/xdmDatabaseStore.h"
#include "objectserver/store/xdmError.h"
#include "objectserver/store/xdmUnboundData.h"

#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"

namespace Vantor4 {

using BaseRuntime::ItcDateTime;
using BaseRuntime::ItcError;
using Rtl::Intf;

namespace {

constexpr const char* ClassText = "TxdpArchiveInformation";

// A failure caught while a step ran: the record an EtcError carries, else the store's record of the
// exception.
Intf<ItcError> CaughtRecord(const std::string& identifier) {
    // Rethrows the exception being handled to sort it by type, so this may be called from inside a
    // catch block only; with no active exception, "throw;" ends the program.
    try {
        throw;
    } catch (const BaseRuntime::EtcError& e) {
        return e.Error ? e.Error
                       : CoxdmError::CreateInstance(E_XDP_UnknownException, e.Message(), identifier);
    } catch (...) {
        return xdmDatabaseStore::ExceptionRecord(identifier);
    }
}

// The reverse of ArchiveActionCode; the two have to change together. An unknown letter raises, and
// ReadRow calls this before it touches a field, so the record keeps its former state.
TxdmLArchiveAction DBToArchiveAction(const std::string& code) {
    if (code == "C") return aaCreate;
    if (code == "U") return aaUpdate;
    if (code == "D") return aaDelete;
    throw Rtl::ERangeError(std::string(ClassText) +
                           ".DBToArchiveAction: Bad information in ARCHIVE.ARCHIVE_ACTION. Value=\"" + code +
                           "\".");
}

// The value of a data identifier as a parameter: null when the object is missing or unbound.
TtcValue DataIdValue(IxdpData* data) {
    if (!data) return TtcValue(nullptr);
    const std::string id = data->Identifier();
    // An unbound object reports the text "null" as its identifier, which has to become a real SQL
    // null and not a four-letter string in the column.
    return id == "null" ? TtcValue(nullptr) : TtcValue(id);
}

// Deletes a data object's row and content when it has one; the record of the deletion, or success.
void DeleteDataObject(IxdpData* data, Intf<ItcError>& error) {
    // When there is nothing to delete, error stays as the caller passed it.
    if (data && data->IsBound()) data->Delete(error);
}

} // namespace

namespace xdpArchive {

std::string ObjectTypeCode(TxdmObjectType objectType) {
    return objectType == otLink ? "L" : "E";
}

std::string ArchiveActionCode(TxdmLArchiveAction action) {
    switch (action) {
    case aaUpdate:
        return "U";
    case aaDelete:
        return "D";
    default:
        return "C";
    }
}

// The result is joined into SQL text in Remove, since a table name cannot be a parameter. It has
// to stay one of these two literals.
std::string ObjectTable(TxdmObjectType objectType) {
    return objectType == otLink ? "link" : "entity";
}

} // namespace xdpArchive

// ---- The record object

TxdpArchiveInformation::TxdpArchiveInformation(IxdpDataOperationalParameters* parameters)
    : FParameters(parameters) {
    Reset();
}

// Raises instead of returning null, so callers use the result without a test.
ItcDatabase* TxdpArchiveInformation::Db() {
    ItcDatabase* db = FParameters ? FParameters->Database().get() : nullptr;
    if (!db) throw ExdmError(E_XDP_NoDatabase, std::string(ClassText));
    return db;
}

void TxdpArchiveInformation::Reset() {
    FAction = aaCreate;
    FChangeNote = nullptr;
    FObjectMetadata = nullptr;
    FData = nullptr;
    FSticky = false;
    FRecordState = arsUnknown;
    FObjectType = otEntity;
    FRevision = -1;
    // Back to unread: the next getter queries again with whatever key is set by then.
    FLoadState = alsToBeRead;
    FIdentifier.clear();
    FWhenArchived = BaseRuntime::CotcDateTime::CreateInstance();
}

void TxdpArchiveInformation::SetKey(TxdmObjectType objectType, const std::string& id, IxdpData* data,
                                    std::int32_t revision) {
    // The reset has to come first, as it clears the key fields set below. For the same reason id
    // must not refer to FIdentifier itself, which would be emptied before it is copied.
    Reset();
    FObjectType = objectType;
    FIdentifier = id;
    FData = data;
    FRevision = revision;
}

// An exception from ReadRow goes through to the caller of the getter. The load state is still
// alsToBeRead then, so the next getter tries again.
void TxdpArchiveInformation::ReadFirst() {
    if (FLoadState != alsToBeRead) return;
    Intf<ItcError> ignored;
    ReadRow(false, ignored);
}

// With strict, a missing row is an error and the fields stay untouched, load state included.
// Without it, a missing row is a normal outcome that fills in defaults and is remembered as
// alsNotFound, so it is not asked for again.
void TxdpArchiveInformation::ReadRow(bool strict, Intf<ItcError>& error) {
    Intf<ItcQuery> q = Db()->Query(
        "select * from archive where object_type=:otype and uuid=:id and revision=:rev",
        {"otype", "id", "rev"}, {xdpArchive::ObjectTypeCode(FObjectType), FIdentifier, FRevision});
    if (q->GetEof()) {
        if (strict) {
            error = CoxdmError::CreateInstance(E_XDP_BadArchiveIndex, "revision " + Rtl::IntToStr(FRevision),
                                               FIdentifier);
            return;
        }
        // The action is derived from the revision when no row tells it: 0 and -1 count as a
        // creation, while 3, for example, counts as an update.
        FAction = FRevision != 0 && FRevision != -1 ? aaUpdate : aaCreate;
        FChangeNote = nullptr;
        FSticky = false;
        FData = nullptr;
        FObjectMetadata = nullptr;
        FWhenArchived = BaseRuntime::CotcDateTime::CreateInstance();
        FRecordState = arsNoRow;
        FLoadState = alsNotFound;
        error = CoxdmError::CreateInstance(I_XDP_NoArchive, "", FIdentifier);
        return;
    }
    const TxdmLArchiveAction action =
        DBToArchiveAction(Rtl::Trim(q->FieldByName("archive_action")->AsString()));
    // A null column gives a null object; otherwise a new data object is bound to the identifier in
    // the column.
    auto bound = [&](const char* column) -> Intf<IxdpData> {
        TtcField* field = q->FieldByName(column);
        if (field->IsNull()) return nullptr;
        Intf<IxdpData> data = CoxdpData::CreateInstance(FParameters.get());
        Intf<ItcError> bindError;
        data->Bind(field->AsString(), true, bindError);
        return data;
    };
    Intf<IxdpData> changeNote = bound("change_note_id");
    Intf<IxdpData> data = bound("data_id");
    Intf<IxdpData> metadata = bound("object_metadata_id");
    const bool sticky = q->FieldAsBoolean("is_sticky");
    Intf<ItcDateTime> when = BaseRuntime::CotcDateTime::CreateInstance();
    TtcField* whenField = q->FieldByName("when_archived");
    // With a null column the record still gets a date object, just one that was not set.
    if (!whenField->IsNull()) when->SetAsDateTime(BaseRuntime::tpSecond, whenField->AsDateTime());
    // The fields are assigned once everything has been read into locals, so an exception above
    // cannot leave a mix of old and new values. The load state comes last.
    FAction = action;
    FChangeNote = changeNote;
    FData = data;
    FObjectMetadata = metadata;
    FSticky = sticky;
    FWhenArchived = when;
    FRecordState = arsRowExists;
    FLoadState = alsLoaded;
    error = CoxdmError::CreateInstance(S_XDM_ArchiveLoaded, "", FIdentifier);
}

void TxdpArchiveInformation::Fetch(TxdmObjectType objectType, const std::string& id, Intf<ItcError>& error,
                                   std::int32_t revision) {
    SetKey(objectType, id, nullptr, revision);
    try {
        ReadRow(true, error);
    } catch (...) {
        error = CaughtRecord(id);
    }
}

TxdmLArchiveAction TxdpArchiveInformation::ArchiveAction() {
    ReadFirst();
    return FAction;
}

Intf<IxdpData> TxdpArchiveInformation::ChangeNote() {
    ReadFirst();
    return FChangeNote;
}

bool TxdpArchiveInformation::IsSticky() {
    ReadFirst();
    return FSticky;
}

Intf<IxdpData> TxdpArchiveInformation::Data() {
    ReadFirst();
    return FData;
}

Intf<IxdpData> TxdpArchiveInformation::ObjectMetadata() {
    ReadFirst();
    return FObjectMetadata;
}

std::uint8_t TxdpArchiveInformation::RecordState() {
    ReadFirst();
    return FRecordState;
}

Intf<ItcDateTime> TxdpArchiveInformation::WhenArchived() {
    ReadFirst();
    return FWhenArchived;
}

// ---- Writing

void TxdpArchiveInformation::CreateArchive(TxdmObjectType objectType, const std::string& id,
                                           std::int32_t revision, TxdmLArchiveAction action, bool sticky,
                                           IxdmUnboundData* changeNote, const std::string& objectMetadata,
                                           IxdpData* data, Intf<ItcError>& error) {
    Reset();
    FAction = action;
    FSticky = sticky;
    // Declared outside the try block so that the catch handler can still reach both objects and
    // delete what they wrote.
    Intf<IxdpData> note;
    Intf<IxdpData> metadata;
    try {
        ItcDatabase* db = Db();
        // Leaving the block without Commit, by return or exception, gives up the work done in it.
        TtcTransaction transaction(db);
        bool changed = false;
        // A change note is kept only with a sticky record.
        if (sticky && changeNote) {
            note = CoxdpData::CreateInstance(FParameters.get());
            note->WriteUnboundData(changeNote, changed, error);
            // Writing can fail without raising. The clean-up gets a record of its own, so error
            // keeps telling why the write failed.
            if (!Succeeded(error)) {
                Intf<ItcError> ignored;
                DeleteDataObject(note.get(), ignored);
                Reset();
                return;
            }
        }
        metadata = CoxdpData::CreateInstance(FParameters.get());
        metadata->WriteUnboundData(CoxdmUnboundData::CreateInstance(dtXML, objectMetadata).get(), changed,
                                   error);
        if (!Succeeded(error)) {
            Intf<ItcError> ignored;
            DeleteDataObject(note.get(), ignored);
            DeleteDataObject(metadata.get(), ignored);
            Reset();
            return;
        }
        Intf<ItcDateTime> when = BaseRuntime::CotcDateTime::CreateInstance();
        // Stored to the second, and the same object later becomes FWhenArchived, so the record and
        // the row agree without reading the row back.
        when->SetAsDateTime(BaseRuntime::tpSecond, Rtl::Now());
        Intf<ItcQuerySetup> setup;
        // The nine names and nine values are matched by position. "^" goes with the boolean and
        // "*" with the date/time; the SQL text uses the names without these signs. A record that
        // is not sticky has no note object, so its change_note_id becomes null.
        db->Execute(
            "insert into archive(object_type, uuid, revision, archive_action, is_sticky, change_note_id, "
            "when_archived, object_metadata_id, data_id) values (:otyp, :id, :rev, :act, :stick, :note, "
            ":when, :meta, :did)",
            {"otyp", "id", "rev", "act", "^stick", "note", "*when", "meta", "did"},
            {xdpArchive::ObjectTypeCode(objectType), id, revision, xdpArchive::ArchiveActionCode(action),
             sticky, DataIdValue(note.get()), when, DataIdValue(metadata.get()), DataIdValue(data)},
            setup);
        transaction.Commit();
        // The fields are filled in after Commit; a failed insert or commit thus never leaves an
        // object that claims its row exists.
        FObjectType = objectType;
        FIdentifier = id;
        FRevision = revision;
        FChangeNote = note;
        FObjectMetadata = metadata;
        FData = data;
        FWhenArchived = when;
        FRecordState = arsRowExists;
        FLoadState = alsLoaded;
        error = CoxdmError::CreateInstance(S_XDM_NewArchive);
    } catch (...) {
        error = CaughtRecord(id);
        // The rows this step wrote go again, also inside a caller's unit of work.
        try {
            Intf<ItcError> ignored;
            DeleteDataObject(note.get(), ignored);
            DeleteDataObject(metadata.get(), ignored);
        } catch (...) {
        }
        Reset();
    }
}

void TxdpArchiveInformation::Remove(Intf<ItcError>& error) {
    // The key is copied because Reset and SetKey clear the fields, while the messages and the
    // handler below still need it.
    const TxdmObjectType objectType = FObjectType;
    const std::string id = FIdentifier;
    const std::int32_t revision = FRevision;
    try {
        ReadFirst();
        // A missing row is answered with W_XDP_NoArchive and nothing is deleted.
        if (FRecordState == arsUnknown || FLoadState == alsNotFound) {
            error = CoxdmError::CreateInstance(W_XDP_NoArchive, "", id);
            return;
        }
        // A sticky record is kept and I_XDP_StickyArchive reported. Callers that mean to remove it
        // anyway call SetSticky(false) first, as RemoveRecord does.
        if (FSticky) {
            error = CoxdmError::CreateInstance(I_XDP_StickyArchive, "", id);
            return;
        }
        ItcDatabase* db = Db();
        TtcTransaction transaction(db);
        DeleteDataObject(FChangeNote.get(), error);
        // A severe record is turned into an exception so that the transaction is left without
        // Commit and the handler restores the key.
        if (FChangeNote && IsSevere(error.get())) throw ExdmError(error.get());
        DeleteDataObject(FObjectMetadata.get(), error);
        if (FObjectMetadata && IsSevere(error.get())) throw ExdmError(error.get());
        Intf<ItcQuerySetup> setup;
        // The archive row has to go before the references are counted below; otherwise this row
        // would itself count as a reference and its data row would never be deleted.
        db->Execute("delete from archive where object_type=:otyp and uuid=:id and revision=:rev",
                    {"otyp", "id", "rev"}, {xdpArchive::ObjectTypeCode(objectType), id, revision}, setup);
        // The data row goes with the last reference to it.
        if (FData && FData->IsBound()) {
            const std::string did = FData->Identifier();
            const bool inArchive =
                !db->Query("select * from archive where data_id=:did", {"did"}, {did})->GetEof();
            const bool inTable =
                !db->Query("select * from " + xdpArchive::ObjectTable(objectType) + " where data_id=:did",
                           {"did"}, {did})
                     ->GetEof();
            // Example: revisions 2 and 3 share one data row. Removing 2 leaves it, as 3 still
            // refers to it; removing 3 then deletes it, unless the object's current row in link or
            // entity uses it.
            if (!inArchive && !inTable) {
                FData->Delete(error);
                if (IsSevere(error.get())) throw ExdmError(error.get());
            }
        }
        transaction.Commit();
        Reset();
        error = CoxdmError::CreateInstance(S_XDM_ArchiveDeleted, "", id);
    } catch (...) {
        error = CaughtRecord(id);
        // Rolled back: the row is as it was; read it again on next use.
        SetKey(objectType, id, nullptr, revision);
    }
}

void TxdpArchiveInformation::SetSticky(bool value) {
    // The flag is compared with the row's, so a record not read yet is read first.
    ReadFirst();
    if (value == FSticky) return;
    // Without a row just the flag in memory changes. The flag is set after the update, so a
    // failing statement leaves it equal to the row; the exception goes to the caller.
    if (FLoadState == alsLoaded) {
        Intf<ItcQuerySetup> setup;
        Db()->Execute(
            "update archive set is_sticky=:sticky where object_type=:otype and uuid=:id and revision=:rev",
            {"^sticky", "otype", "id", "rev"},
            {value, xdpArchive::ObjectTypeCode(FObjectType), FIdentifier, FRevision}, setup);
    }
    FSticky = value;
}

// ---- The factory

namespace {

class TxdpArchiveFactory final : public Rtl::TInterfacedObject, public IxdpArchiveFactory {
    TN_CLASS(TxdpArchiveFactory, Rtl::TInterfacedObject, IxdpArchiveFactory)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TxdpArchiveFactory(IxdpDataOperationalParameters* parameters) : FParameters(parameters) {}

    Intf<IxdpArchiveInformation> NewArchiveInformation() override {
        return Intf<IxdpArchiveInformation>(Rtl::New<TxdpArchiveInformation>(FParameters.get()));
    }

    // Lists the revisions in ascending order, one fetched record for each. An object without
    // archive rows is a success with an empty list and "Found 0 change log item(s)".
    void ChangeLog(TxdmObjectType objectType, const std::string& id, Intf<ItcError>& error,
                   TxdpArchiveList& list) override {
        list.clear();
        try {
            Intf<ItcQuery> q = Database()->Query(
                "select * from archive where object_type=:otype and uuid=:id order by revision",
                {"otype", "id"}, {xdpArchive::ObjectTypeCode(objectType), id});
            std::vector<std::int32_t> revisions;
            for (q->First(); !q->GetEof(); q->Next())
                revisions.push_back(q->FieldByName("revision")->AsInteger());
            // The revisions are collected and the query released before the records are fetched,
            // since Fetch runs queries of its own on the same database.
            q = nullptr;
            for (std::int32_t revision : revisions) {
                Intf<IxdpArchiveInformation> record = NewArchiveInformation();
                // Added before it is fetched, so after a severe failure the list ends with the
                // record that failed.
                list.push_back(record);
                Intf<ItcError> fetched;
                record->Fetch(objectType, id, fetched, revision);
                if (IsSevere(fetched.get())) {
                    error = fetched;
                    return;
                }
            }
            error = CoxdmError::CreateInstance(
                S_XDP_ObjectFound,
                "Found " + Rtl::IntToStr(static_cast<std::int64_t>(list.size())) + " change log item(s)", id);
        } catch (...) {
            error = CaughtRecord(id);
        }
    }

    std::int32_t LatestRevision(TxdmObjectType objectType, const std::string& id) override {
        Intf<ItcQuery> q = Database()->Query("select object_type, uuid, revision from archive where "
                                             "object_type=:otype and uuid=:id order by revision desc",
                                             {"otype", "id"}, {xdpArchive::ObjectTypeCode(objectType), id});
        // The rows come highest revision first, so the first one is the answer; -1 means that
        // nothing is archived. Unlike ChangeLog, this lets database exceptions through.
        return q->GetEof() ? -1 : q->FieldByName("revision")->AsInteger();
    }

private:
    ItcDatabase* Database() {
        ItcDatabase* db = FParameters ? FParameters->Database().get() : nullptr;
        if (!db) throw ExdmError(E_XDP_NoDatabase, "TxdpArchiveFactory");
        return db;
    }
    Intf<IxdpDataOperationalParameters> FParameters;
};

} // namespace

Intf<IxdpArchiveFactory> CoxdpArchiveFactory::CreateInstance(IxdpDataOperationalParameters* parameters) {
    // The parameters are checked here, the database behind them at each use.
    if (!parameters) throw ExdmError(E_XDP_NoConfiguration, "TxdpArchiveFactory.Create");
    return Intf<IxdpArchiveFactory>(Rtl::New<TxdpArchiveFactory>(parameters));
}

// ---- Removing on behalf of callers

namespace xdpArchive {

namespace {

// Protects just the revision that is open: with an object open at revision 4, revision 3 can be
// removed while 4 gives E_XDM_ObjectInUse. An empty isOpen skips the check.
void RemoveRecord(IxdpArchiveInformation* record, const TxdpOpenRevision& isOpen, Intf<ItcError>& error) {
    std::int32_t current = -1;
    if (isOpen && isOpen(record->UUID(), current) && current == record->Revision()) {
        error = CoxdmError::CreateInstance(
            E_XDM_ObjectInUse, "Cannot remove archive on an object already in use.",
            "[" + record->UUID() + "; rev=" + Rtl::IntToStr(record->Revision()) + "]");
        return;
    }
    // Remove declines a sticky record, so the flag is cleared first. The callers below hold a
    // transaction around both steps, so the cleared flag is not committed when the removal fails
    // severely.
    record->SetSticky(false);
    record->Remove(error);
}

} // namespace

void RemoveArchive(ItcDatabase* database, IxdpArchiveFactory* factory, TxdmObjectType objectType,
                   const std::string& id, std::int32_t revision, const TxdpOpenRevision& isOpen,
                   Intf<ItcError>& error) {
    try {
        TtcTransaction transaction(database);
        Intf<IxdpArchiveInformation> record = factory->NewArchiveInformation();
        record->Fetch(objectType, id, error, revision);
        // Fetch is strict, so an unknown revision ends here with its error and nothing to commit.
        if (!Succeeded(error)) return;
        RemoveRecord(record.get(), isOpen, error);
        if (!IsSevere(error.get())) transaction.Commit();
    } catch (...) {
        error = CaughtRecord(id);
    }
}

// Removes the revisions in ascending order within one transaction. Because the commit comes after
// the loop, a severe failure at a late revision also gives up the removals before it.
void RemoveAllArchives(ItcDatabase* database, IxdpArchiveFactory* factory, TxdmObjectType objectType,
                       const std::string& id, const TxdpOpenRevision& isOpen, Intf<ItcError>& error) {
    try {
        TtcTransaction transaction(database);
        TxdpArchiveList list;
        factory->ChangeLog(objectType, id, error, list);
        if (!Succeeded(error)) return;
        for (const Intf<IxdpArchiveInformation>& record : list) {
            RemoveRecord(record.get(), isOpen, error);
            // Stops at the first record that is not a success, whereas the commit below asks only
            // whether it is severe. An outcome between the two ends the loop but keeps the
            // removals made so far.
            if (!Succeeded(error)) break;
        }
        if (!IsSevere(error.get())) transaction.Commit();
    } catch (...) {
        error = CaughtRecord(id);
    }
}

} // namespace xdpArchive
} // namespace Vantor4
