/*
 * Creates, loads, updates and deletes entities and links, keeping an object's own row, its data
 * row and its archive records in step. TxdpObject holds the steps that both kinds share, while
 * TxdpEntity and TxdpLink add their own columns, metadata and outcome codes. Creating, updating
 * and deleting run through RunAsUnit, which either commits the whole step or puts the object back
 * to its earlier state. Loading runs outside such a unit and mostly binds data by identifier.
 * Exceptions inside these operations are turned into records in the error argument.
 */
#include "objectserver/store/xdpObject.h"

#include "objectserver/store/tcDatabaseExtra.h"
#include "objectserver/store/xdmDatabaseStore.h"
#include "objectserver/store/xdmError.h"
#include "objectserver/store/xdmUnboundData.h"
#include "objectserver/store/xdpL.h"

#include "foundation/util/system/tcSystem.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/core/Kernel.h"
#include "platform/rtl/SysUtils.h"

#include <array>

namespace Vantor4 {

using BaseRuntime::ItcError;
using BaseRuntime::IxmlRoot;
using Rtl::Intf;

namespace xdpObject {

// Rethrows the exception being handled to find its type, so it may only be called from inside a
// catch handler; with no current exception the bare throw ends the program. A record carried by
// the exception wins over one built from its message.
Intf<ItcError> CaughtRecord(const std::string& identifier) {
    try {
        throw;
    } catch (const BaseRuntime::EtcError& e) {
        return e.Error ? e.Error
                       : CoxdmError::CreateInstance(E_XDP_UnknownException, e.Message(), identifier);
    } catch (...) {
        return xdmDatabaseStore::ExceptionRecord(identifier);
    }
}

} // namespace xdpObject

namespace {

constexpr int MaxIdentifierAttempts = 16;

// Missing data and the identifier text "null" both become a real SQL null, so that the data_id
// column never receives the four letters as if they named a row.
TtcValue DataIdValue(IxdpData* data) {
    const std::string id = data ? data->Identifier() : std::string("null");
    return id == "null" ? TtcValue(nullptr) : TtcValue(id);
}

Intf<IxmlRoot> ParseMetadata(const std::string& text) {
    return BaseRuntime::CoxmlRoot::CreateInstance(text, true);
}

// The text of the element at the path below the document, trimmed; empty when it is missing.
std::string RipText(BaseRuntime::IxmlRoot* root, std::initializer_list<std::string> path) {
    const std::vector<std::string> steps(path);
    std::string value;
    root->GetRipper()->RipAsString(steps, value, "");
    return value;
}

// False is passed as the fallback, so metadata without the flag gives a dependent entity or an
// undirected link.
bool RipBoolean(BaseRuntime::IxmlRoot* root, std::initializer_list<std::string> path) {
    const std::vector<std::string> steps(path);
    return root->GetRipper()->RipAsBoolean(steps, false);
}

} // namespace

// ---- The shared steps

TxdpObject::TxdpObject(TxdmObjectType objectType, IxdpCustomOperationalParameters* parameters,
                       IxdpDataOperationalParameters* dataParameters)
    : FObjectType(objectType), FParameters(parameters), FDataParameters(dataParameters) {
    FArchiveFactory = CoxdpArchiveFactory::CreateInstance(dataParameters);
}

// Throws instead of returning null, which lets the callers chain straight onto the result. The
// pointer is borrowed: the parameters object holds the reference that keeps the connection alive.
ItcDatabase* TxdpObject::Db() {
    ItcDatabase* db = FParameters ? FParameters->Database().get() : nullptr;
    if (!db) throw ExdmError(E_XDP_NoDatabase, std::string(ClassName()));
    return db;
}

std::string TxdpObject::Table() const {
    return xdpArchive::ObjectTable(FObjectType);
}

// Drops the archive and data objects for fresh ones instead of clearing them. A revision of -1
// with an empty identifier marks an object that stands for no row.
void TxdpObject::Reset() {
    FArchive = FArchiveFactory->NewArchiveInformation();
    FData = CoxdpData::CreateInstance(FDataParameters.get());
    FIdentifier.clear();
    FRevision = -1;
}

// Takes identifiers, not the objects themselves, because a step may write into FData or replace
// it, and a kept pointer would then show the changed state.
TxdpObject::TSavedState TxdpObject::SaveState() {
    TSavedState state;
    state.Identifier = FIdentifier;
    state.Revision = FRevision;
    state.DataId = FData ? FData->RawIdentifier() : std::string();
    return state;
}

void TxdpObject::RestoreState(const TSavedState& state) {
    // Fresh objects keyed to what the rows still say: both read again on next use.
    FData = CoxdpData::CreateInstance(FDataParameters.get());
    if (!state.DataId.empty()) {
        // The bind outcome is dropped on purpose: this runs while a failed step is being undone,
        // and the caller must see the record of that failure.
        Intf<ItcError> ignored;
        FData->Bind(state.DataId, true, ignored);
    }
    FIdentifier = state.Identifier;
    FRevision = state.Revision;
    FArchive = FArchiveFactory->NewArchiveInformation();
    // Without an identifier there was no object before the step, as in a creation, so the new
    // archive object stays without a key.
    if (!FIdentifier.empty()) FArchive->SetKey(FObjectType, FIdentifier, FData.get(), FRevision);
}

namespace {
constexpr std::int32_t ForeignKeyReferencesPresent = 335544466;
constexpr std::int32_t Deadlock = 335544336;
constexpr const char* UpdateConflict = "update conflicts with concurrent update";
// With 50 attempts there are at most 49 pauses of 20 ms, so a unit that keeps being refused waits
// about 980 ms in total, plus the time its attempts take.
constexpr int QueryEngineRetries = 50;
constexpr std::uint32_t QueryEngineRetryMs = 20;

// The query engine indexes data on a connection of its own: while its transaction writes the index rows of a data
// row, a delete of that row is refused for their references (the cascade cannot see them yet), or meets the rows
// the engine is updating as a conflict. The engine's transaction ends within moments, so the unit is worth running
// again; other refusals are not.
bool IsQueryEngineRace(const EIBError& e) {
    // The deadlock code alone is not enough, since it also covers other conflicts; the message
    // must name the concurrent update. A foreign key refusal counts only for constraints whose
    // name contains FK_XMC_.
    if (e.IBErrorCode == Deadlock) return e.Message().find(UpdateConflict) != std::string::npos;
    return e.IBErrorCode == ForeignKeyReferencesPresent && e.Message().find("FK_XMC_") != std::string::npos;
}
// The same refusals as a step reports them, caught into its record.
bool IsQueryEngineRace(ItcError* error) {
    // Needed because an inner unit turns its exception into a record before the outer one sees it.
    // This test goes by the message text alone, so the words FOREIGN KEY take the place of the
    // numeric code.
    if (!error) return false;
    const std::string text = error->GetMessage();
    return (text.find("FOREIGN KEY") != std::string::npos && text.find("FK_XMC_") != std::string::npos) ||
           text.find(UpdateConflict) != std::string::npos;
}
} // namespace

// Runs the step in a transaction and commits unless the error left behind is severe, so a step
// that stops early with a milder outcome is still committed. After a severe error or an exception
// the object's fields are restored as well. The step may run many times, so it must set up
// whatever it needs inside itself and must not rely on changes left by an earlier attempt.
template <class Step> void TxdpObject::RunAsUnit(Intf<ItcError>& error, Step&& step) {
    const TSavedState saved = SaveState();
    // Kept so that a rerun starts with the same error the caller passed in, not with the refusal
    // of the attempt before.
    const Intf<ItcError> initial = error;
    for (int attempt = 1;; ++attempt) {
        bool again = false;
        try {
            TtcTransaction transaction(Db());
            // Only a unit of its own can be undone and run again.
            const bool own = transaction.Owner();
            try {
                step();
            } catch (const EIBError& e) {
                // Rethrown from here, the exception goes to the outer handler below, which records
                // it and leaves again as false. A unit that joined an outer transaction therefore
                // never retries alone; its record goes up, and the owning unit can decide to run
                // everything again.
                if (!own || !IsQueryEngineRace(e) || attempt >= QueryEngineRetries) throw;
                transaction.Rollback();
                again = true;
            }
            if (!again) {
                // A failing commit throws into the same outer handler, so the object is restored
                // and the failure reported without another attempt.
                if (!IsSevere(error.get())) {
                    transaction.Commit();
                    return;
                }
                transaction.Rollback();
                again = own && IsQueryEngineRace(error.get()) && attempt < QueryEngineRetries;
            }
        } catch (...) {
            // A creation starts without an identifier, so the one assigned during the step is used
            // instead. It has to be read here, before RestoreState clears it.
            error = xdpObject::CaughtRecord(saved.Identifier.empty() ? FIdentifier : saved.Identifier);
        }
        RestoreState(saved);
        if (!again) return;
        error = initial;
        // The transaction object has already gone out of scope, so the pause is spent without
        // holding this unit's transaction open.
        Core::Sleep(QueryEngineRetryMs);
    }
}

bool TxdpObject::EntityExists(const std::string& id) {
    return !Db()->Query("select * from entity where uuid=:id", {"id"}, {id})->GetEof();
}

// A given identifier is used exactly as passed, with trimming only to tell whether it is blank,
// and it is refused when the table already has it. A blank one asks for a random identifier, with
// a bounded number of tries so that a lookup which always finds a row cannot loop forever.
bool TxdpObject::AssignIdentifier(const std::string& id, Intf<ItcError>& error) {
    const std::string sql = "select uuid from " + Table() + " where uuid=:id";
    auto taken = [&](const std::string& candidate) {
        return !Db()->Query(sql, {"id"}, {candidate})->GetEof();
    };
    if (!Rtl::Trim(id).empty()) {
        if (taken(id)) {
            error = CoxdmError::CreateInstance(FObjectType == otLink ? E_XDP_LinkExists : E_XDP_EntityExists,
                                               "", id);
            return false;
        }
        FIdentifier = id;
        return true;
    }
    for (int attempt = 0; attempt < MaxIdentifierAttempts; ++attempt) {
        const std::string candidate = BaseRuntime::tcSystem::CreateNewUUID();
        if (!taken(candidate)) {
            FIdentifier = candidate;
            return true;
        }
    }
    error = CoxdmError::CreateInstance(E_XDP_SQLFail, "Cannot create random entity ID after " +
                                                          Rtl::IntToStr(MaxIdentifierAttempts) +
                                                          " attempts. Something very wrong!");
    return false;
}

// Prepares everything except the object's own row, which CreateEntity and CreateLink insert
// afterwards, when this has succeeded. They set the type and the ends first, since the metadata
// archived here is built from those fields.
void TxdpObject::CreateObject(const std::string& id, IxdmUnboundData* changeNote, bool sticky,
                              IxdmUnboundData* data, Intf<ItcError>& error) {
    if (!AssignIdentifier(id, error)) return;
    // Archive records can outlive the object, so the count goes on from them. If the last archived
    // revision under this identifier is 4, the object created again starts at 5 and does not
    // collide with the old records.
    FRevision = FArchiveFactory->LatestRevision(FObjectType, FIdentifier) + 1;
    bool changed = false;
    // Without content an unbound data object made on the spot is written, so WriteUnboundData is
    // never handed null.
    Intf<IxdmUnboundData> content = data ? Intf<IxdmUnboundData>(data) : CoxdmUnboundData::CreateInstance();
    FData->WriteUnboundData(content.get(), changed, error);
    // An object whose data cannot be written is not created.
    if (IsSevere(error.get())) return;
    // A creation leaves an archive record only when it is sticky or comes with a change note that
    // holds data. Otherwise the archive object just learns which object it belongs to. An update,
    // by contrast, asks for a record each time.
    if (sticky || (changeNote && changeNote->DataType() != dtNone)) {
        FArchive->CreateArchive(FObjectType, FIdentifier, FRevision, aaCreate, sticky, changeNote,
                                ObjectMetadata(), FData.get(), error);
        // Nor one whose archive record was asked for and cannot be written.
        if (IsSevere(error.get())) return;
    } else {
        FArchive->SetKey(FObjectType, FIdentifier, FData.get(), FRevision);
    }
    error = CoxdmError::CreateInstance(S_XDP_WriteOK, "", FIdentifier);
}

// Data that is not bound has no row yet, so no archive record can point to it and the query is
// skipped.
bool TxdpObject::DataReferencedByArchive() {
    if (!FData->IsBound()) return false;
    return !Db()->Query("select * from archive where data_id=:did", {"did"}, {FData->Identifier()})->GetEof();
}

// Replaces the current archive record, writes the data if it changed, and moves the object's row
// to the next revision. A row at revision 3 ends at 4, with an archive record that carries 4 as
// well. The type and the ends are not stored here: UpdateEntity and UpdateLink write those columns
// themselves, in the same unit.
void TxdpObject::UpdateObject(bool dataChanged, IxdmUnboundData* data, IxdmUnboundData* changeNote,
                              bool sticky, Intf<ItcError>& error) {
    // Has to be asked before Remove, which works on this same record.
    const bool wasSticky = FArchive->IsSticky();
    // Done before the reference check below, so that a record dropped here no longer counts as a
    // user of the data row, and the row can be overwritten in place when nothing else in the
    // archive refers to it.
    FArchive->Remove(error);
    if (IsSevere(error.get())) return;
    if (dataChanged) {
        // Data that an archive record still refers to is never overwritten: the change goes to a new row.
        if (wasSticky || DataReferencedByArchive()) FData = CoxdpData::CreateInstance(FDataParameters.get());
        bool changed = false;
        Intf<IxdmUnboundData> content =
            data ? Intf<IxdmUnboundData>(data) : CoxdmUnboundData::CreateInstance();
        FData->WriteUnboundData(content.get(), changed, error);
        if (!Succeeded(error)) return;
    }
    // Raised before the record is made, because ObjectMetadata writes FRevision into the archived
    // XML and both must agree with the row updated below.
    ++FRevision;
    FArchive->CreateArchive(FObjectType, FIdentifier, FRevision, aaUpdate, sticky, changeNote,
                            ObjectMetadata(), FData.get(), error);
    if (!Succeeded(error)) return;
    Intf<ItcQuerySetup> setup;
    Db()->Execute("update " + Table() + " set data_id=:did, revision=:rev where uuid=:id",
                  {"did", "rev", "id"}, {DataIdValue(FData.get()), FRevision, FIdentifier}, setup);
}

// Expects the object's own row to be gone already, since that row would otherwise be found as a
// user of the data. Another object in the same table with the same data_id also keeps the data
// row.
void TxdpObject::DeleteUnreferencedData(Intf<ItcError>& error) {
    if (!FData->IsBound()) return;
    const std::string did = FData->Identifier();
    if (DataReferencedByArchive()) return;
    if (!Db()->Query("select * from " + Table() + " where data_id=:did", {"did"}, {did})->GetEof()) return;
    FData->Delete(error);
}

// With archiving, the current record gives way to a sticky deletion record one revision higher. An
// entity at revision 6 leaves a record numbered 7, from which CreateObject counts on if the
// identifier is used again.
void TxdpObject::DeleteObject(bool archive, IxdmUnboundData* changeNote, Intf<ItcError>& error) {
    if (archive) {
        FArchive->Remove(error);
        if (IsSevere(error.get())) return;
        ++FRevision;
        FArchive->CreateArchive(FObjectType, FIdentifier, FRevision, aaDelete, true, changeNote,
                                ObjectMetadata(), FData.get(), error);
        // The deletion was to be archived: without its record it does not happen.
        if (IsSevere(error.get())) return;
    }
    // After an archived deletion this is the new sticky record, which stays.
    FArchive->Remove(error);
    if (IsSevere(error.get())) return;
    Intf<ItcQuerySetup> setup;
    Db()->Execute("delete from " + Table() + " where uuid=:id", {"id"}, {FIdentifier}, setup);
    // The data row goes when no archive record keeps it.
    Intf<ItcError> dataError;
    // The outcome goes to a separate record so that only a severe failure reaches the caller; a
    // milder one is dropped.
    DeleteUnreferencedData(dataError);
    if (IsSevere(dataError.get())) {
        error = dataError;
        return;
    }
    // Copied because Reset clears FIdentifier, and the closing record still has to name the
    // deleted object.
    const std::string id = FIdentifier;
    Reset();
    error = CoxdmError::CreateInstance(S_XDP_DataDeleted, "", id);
}

// Takes over what a row says without reading the data content. A blank data identifier is valid
// and leaves FData unbound. If binding does not succeed, the identifier and revision stay unset,
// so the object does not pass for a loaded one.
void TxdpObject::LoadKey(const std::string& id, std::int32_t revision, const std::string& dataId,
                         Intf<ItcError>& error) {
    if (!Rtl::Trim(dataId).empty()) {
        FData->Bind(dataId, true, error);
        if (!Succeeded(error)) return;
    }
    FIdentifier = id;
    FRevision = revision;
    FArchive->SetKey(FObjectType, FIdentifier, FData.get(), FRevision);
    error = CoxdmError::CreateInstance(I_XDP_DelayLoaded, "", FIdentifier);
}

// Works from the archive alone and never looks at the object's own table. The type flag and the
// ends are therefore not known here; the caller has to take them from the metadata text handed
// back, which is empty when the record has none.
bool TxdpObject::LoadRevision(const std::string& id, std::int32_t revision, Intf<ItcError>& error,
                              std::string& metadata) {
    Reset();
    FArchive->Fetch(FObjectType, id, error, revision);
    if (!Succeeded(error)) {
        Reset();
        return false;
    }
    FIdentifier = id;
    FRevision = revision;
    Intf<IxdpData> recordData = FArchive->Data();
    if (recordData && !recordData->RawIdentifier().empty()) {
        FData->Bind(recordData->RawIdentifier(), true, error);
        if (!Succeeded(error)) return false;
    }
    error = CoxdmError::CreateInstance(S_XDP_ObjectFound, "", FIdentifier);
    metadata.clear();
    if (Intf<IxdpData> meta = FArchive->ObjectMetadata()) {
        Intf<IxdmUnboundData> value;
        // Kept apart so that the success already stored in error is replaced only when reading the
        // metadata fails.
        Intf<ItcError> readError;
        meta->GetUnboundData(value, readError);
        if (!Succeeded(readError)) {
            error = readError;
            return false;
        }
        metadata = value->Text();
    }
    return true;
}

// ---- Entities

namespace {
IxdpDataOperationalParameters* EntityDataParameters(IxdpEntityOperationalParameters* parameters) {
    // This runs in the constructor's initialiser list, ahead of the base class, so null parameters
    // are reported by an exception before anything dereferences them.
    if (!parameters)
        throw ExdmError(F_XDP_BadRange,
                        "TxdpEntity.Create: INTERNAL ERROR! No valid operational parameters provided.");
    return parameters->DataParameters().get();
}
IxdpDataOperationalParameters* LinkDataParameters(IxdpLinkOperationalParameters* parameters) {
    if (!parameters)
        throw ExdmError(F_XDM_NotInitialized,
                        "TxdpLink.Create: INTERNAL ERROR! No operational parameters provided.");
    return parameters->DataParameters().get();
}
} // namespace

TxdpEntity::TxdpEntity(IxdpEntityOperationalParameters* parameters)
    : TxdpObject(otEntity, parameters, EntityDataParameters(parameters)) {
    Reset();
}

void TxdpEntity::Reset() {
    TxdpObject::Reset();
    // The factory takes 0 for a dependent and 1 for an independent entity, so an empty entity
    // counts as dependent until a load or a creation says otherwise.
    FEntityType = CoxdmLEntityFactory::CreateInstance()->LEntity(0);
}

TxdpObject::TSavedState TxdpEntity::SaveState() {
    TSavedState state = TxdpObject::SaveState();
    // The same Flag field serves both kinds of object: independence here, direction in TxdpLink.
    // SaveState and RestoreState of one class must agree on its meaning.
    state.Flag = FEntityType && FEntityType->IsIndependent();
    return state;
}

void TxdpEntity::RestoreState(const TSavedState& state) {
    FEntityType = CoxdmLEntityFactory::CreateInstance()->LEntity(state.Flag ? 1 : 0);
    TxdpObject::RestoreState(state);
}

// LoadEntityRevision finds the flag again by the path entity, IsIndependent. Renaming either
// element would make records already archived load as dependent.
std::string TxdpEntity::ObjectMetadata() {
    using namespace BaseRuntime::tcXML;
    return BuildXMLNode("entity",
                        BuildXMLStr("uuid", FIdentifier) + BuildXMLInt("revision", FRevision) +
                            BuildXMLBoolean("IsIndependent", FEntityType && FEntityType->IsIndependent()));
}

void TxdpEntity::CreateEntity(const std::string& id, bool independent, IxdmUnboundData* changeNote,
                              bool sticky, IxdmUnboundData* data, Intf<ItcError>& error) {
    // Reset before the unit saves the state, so a creation that fails or is run again goes back to
    // an empty object and not to whatever was loaded before.
    Reset();
    RunAsUnit(error, [&] {
        // Set inside the step because RestoreState puts the type back to dependent before each
        // rerun.
        FEntityType = CoxdmLEntityFactory::CreateInstance()->LEntity(independent ? 1 : 0);
        CreateObject(id, changeNote, sticky, data, error);
        if (!Succeeded(error)) return;
        Intf<ItcQuerySetup> setup;
        Db()->Execute(
            "insert into entity (uuid, entity_type, data_id, revision) values (:id, :type, :did, :rev)",
            {"id", "type", "did", "rev"},
            {FIdentifier, xdpL::Code(FEntityType.get()), DataIdValue(FData.get()), FRevision}, setup);
        error = CoxdmError::CreateInstance(S_XDP_NewEntity, "", FIdentifier);
    });
}

void TxdpEntity::LoadEntity(const std::string& id, Intf<ItcError>& error) {
    Reset();
    try {
        Intf<ItcQuery> q = Db()->Query("select * from entity where uuid=:id", {"id"}, {id});
        if (q->GetEof()) {
            error = CoxdmError::CreateInstance(E_XDP_BadEntityID, "", id);
            xdmError::LogError(error.get());
            return;
        }
        const bool independent = Rtl::Trim(q->FieldByName("entity_type")->AsString()) == "I";
        const std::string uuid = Rtl::Trim(q->FieldByName("uuid")->AsString());
        const std::int32_t revision = q->FieldByName("revision")->AsInteger();
        const std::string dataId = q->FieldByName("data_id")->AsString();
        FEntityType = CoxdmLEntityFactory::CreateInstance()->LEntity(independent ? 1 : 0);
        LoadKey(uuid, revision, dataId, error);
        if (Succeeded(error)) error = CoxdmError::CreateInstance(S_XDP_EntityLoaded, "", FIdentifier);
    } catch (...) {
        error = xdpObject::CaughtRecord(id);
        Reset();
    }
}

// Needs no row in the entity table, so a revision of an entity deleted since can be loaded as long
// as its record is there.
void TxdpEntity::LoadEntityRevision(const std::string& id, std::int32_t revision, Intf<ItcError>& error) {
    try {
        std::string metadata;
        if (!LoadRevision(id, revision, error, metadata)) return;
        Intf<IxmlRoot> root = ParseMetadata(metadata);
        FEntityType = CoxdmLEntityFactory::CreateInstance()->LEntity(
            RipBoolean(root.get(), {"entity", "IsIndependent"}) ? 1 : 0);
        error = CoxdmError::CreateInstance(S_XDP_EntityLoaded, "", FIdentifier);
    } catch (...) {
        error = xdpObject::CaughtRecord(id);
        Reset();
    }
}

void TxdpEntity::UpdateEntity(bool typeChanged, bool dataChanged, IxdmLEntity* entityType,
                              IxdmUnboundData* data, IxdmUnboundData* changeNote, bool sticky,
                              Intf<ItcError>& error) {
    // Returning before the unit means that an empty request uses up no revision number and leaves
    // the archive record alone.
    if (!typeChanged && !dataChanged) {
        error = CoxdmError::CreateInstance(
            I_XDP_EntityUnchanged,
            "Neither entity type nor data were marked for change. Cowardly doing nothing.", FIdentifier);
        return;
    }
    if (typeChanged && !entityType) {
        error = CoxdmError::CreateInstance(E_XDP_BadPointer, "LEntity is null", FIdentifier);
        return;
    }
    RunAsUnit(error, [&] {
        // Set before UpdateObject so that the metadata of the new archive record already shows the
        // new type. A change of type alone still raises the revision, since UpdateObject runs
        // either way.
        if (typeChanged) FEntityType = entityType;
        UpdateObject(dataChanged, data, changeNote, sticky, error);
        if (IsSevere(error.get())) return;
        if (typeChanged) {
            Intf<ItcQuerySetup> setup;
            Db()->Execute("update entity set entity_type=:type where uuid=:id", {"type", "id"},
                          {xdpL::Code(FEntityType.get()), FIdentifier}, setup);
        }
        if (Succeeded(error)) error = CoxdmError::CreateInstance(S_XDP_EntityUpdated, "", FIdentifier);
    });
}

// Deletes the entity only when no link has it at either end. A linked independent entity is turned
// into a dependent one, which CheckOrphan removes once its last link goes; a linked dependent
// entity is left as it is. Both cases report W_XDP_EntitySurvived, so a caller can tell them from
// a real deletion.
void TxdpEntity::DeleteEntity(bool archive, IxdmUnboundData* changeNote, Intf<ItcError>& error) {
    const std::string id = FIdentifier;
    RunAsUnit(error, [&] {
        const auto linkCount = [&](const char* sql) {
            return Db()->Query(sql, {"id"}, {FIdentifier})->GetFields()->Fields(0)->AsInteger();
        };
        if (linkCount("select count(*) from link where a=:id") > 0 ||
            linkCount("select count(*) from link where b=:id") > 0) {
            // Still linked: it stays, as a dependent entity that goes with its last link.
            if (FEntityType && FEntityType->IsIndependent()) {
                // This opens a second unit inside the current one. If the inner one meets a query
                // engine race, it comes back as an error record, and the outer unit recognises it
                // by its text.
                UpdateEntity(true, false, CoxdmLEntityFactory::CreateInstance()->LEntity(0).get(), nullptr,
                             changeNote, archive, error);
                if (Succeeded(error)) error = CoxdmError::CreateInstance(W_XDP_EntitySurvived, "", id);
            } else {
                error = CoxdmError::CreateInstance(W_XDP_EntitySurvived, "", id);
            }
            return;
        }
        DeleteObject(archive, changeNote, error);
        if (Succeeded(error)) error = CoxdmError::CreateInstance(S_XDP_EntityDeleted, "", id);
    });
}

// ---- Links

TxdpLink::TxdpLink(IxdpLinkOperationalParameters* parameters)
    : TxdpObject(otLink, parameters, LinkDataParameters(parameters)) {
    Reset();
}

Intf<IxdpLinkOperationalParameters> TxdpLink::LinkParameters() {
    // FParameters is held as the common base view, so the link view has to be asked for again. The
    // callers allow for a null result.
    return Rtl::Supports<IxdpLinkOperationalParameters>(FParameters.get());
}

void TxdpLink::Reset() {
    TxdpObject::Reset();
    FEndA.clear();
    FEndB.clear();
    FLinkType = CoxdmLLinkFactory::CreateInstance()->LLink(0);
}

TxdpObject::TSavedState TxdpLink::SaveState() {
    TSavedState state = TxdpObject::SaveState();
    state.EndA = FEndA;
    state.EndB = FEndB;
    state.Flag = FLinkType && FLinkType->IsDirectional();
    return state;
}

void TxdpLink::RestoreState(const TSavedState& state) {
    FEndA = state.EndA;
    FEndB = state.EndB;
    FLinkType = CoxdmLLinkFactory::CreateInstance()->LLink(state.Flag ? 1 : 0);
    TxdpObject::RestoreState(state);
}

// LoadLinkRevision reads these elements back by name, and the ends of an archived revision are
// taken from nowhere else.
std::string TxdpLink::ObjectMetadata() {
    using namespace BaseRuntime::tcXML;
    return BuildXMLNode("link",
                        BuildXMLStr("uuid", FIdentifier) + BuildXMLInt("revision", FRevision) +
                            BuildXMLBoolean("IsDirectional", FLinkType && FLinkType->IsDirectional()) +
                            BuildXMLStr("EntityA", FEndA) + BuildXMLStr("EntityB", FEndB));
}

void TxdpLink::CreateLink(const std::string& id, const std::string& endA, const std::string& endB,
                          bool directional, IxdmUnboundData* changeNote, bool sticky, IxdmUnboundData* data,
                          Intf<ItcError>& error) {
    Reset();
    RunAsUnit(error, [&] {
        // Both ends are checked before an identifier is assigned or data written. If the first
        // exists and the second does not, the record names the second. The same entity at both
        // ends passes this check.
        for (const std::string* end : {&endA, &endB})
            if (!EntityExists(*end)) {
                error = CoxdmError::CreateInstance(E_XDP_BadEntityID, *end);
                return;
            }
        FLinkType = CoxdmLLinkFactory::CreateInstance()->LLink(directional ? 1 : 0);
        FEndA = endA;
        FEndB = endB;
        CreateObject(id, changeNote, sticky, data, error);
        if (!Succeeded(error)) return;
        Intf<ItcQuerySetup> setup;
        Db()->Execute(
            "insert into link (uuid, a, b, link_type, revision, data_id) values (:id, :ida, :idb, :type, "
            ":rev, :did)",
            {"id", "ida", "idb", "type", "rev", "did"},
            {FIdentifier, FEndA, FEndB, xdpL::Code(FLinkType.get()), FRevision, DataIdValue(FData.get())},
            setup);
        error = CoxdmError::CreateInstance(S_XDP_NewLink, "", FIdentifier);
    });
}

void TxdpLink::LoadLink(const std::string& id, Intf<ItcError>& error) {
    Reset();
    try {
        Intf<ItcQuery> q = Db()->Query("select * from link where uuid=:id", {"id"}, {id});
        if (q->GetEof()) {
            error = CoxdmError::CreateInstance(E_XDP_BadLinkID, "", id);
            xdmError::LogError(error.get());
            return;
        }
        // The identifier as stored, as entities and the batch fetch of links take it: the database ignores
        // blanks after the one asked for.
        const std::string uuid = Rtl::Trim(q->FieldByName("uuid")->AsString());
        const std::string a = Rtl::Trim(q->FieldByName("a")->AsString());
        const std::string b = Rtl::Trim(q->FieldByName("b")->AsString());
        const std::string type = Rtl::Trim(q->FieldByName("link_type")->AsString());
        const std::int32_t revision = q->FieldByName("revision")->AsInteger();
        const std::string dataId = q->FieldByName("data_id")->AsString();
        // Every column has been copied out by now, so the query can be released before the link
        // starts binding its data.
        q = nullptr;
        // End B comes before end A in this parameter list. All of them are strings, so swapping
        // the two would compile and silently turn the link round.
        LoadLinkFromRow(uuid, revision, dataId, type, b, a, error);
    } catch (...) {
        error = xdpObject::CaughtRecord(id);
        Reset();
    }
}

void TxdpLink::LoadLinkFromRow(const std::string& id, std::int32_t revision, const std::string& dataId,
                               const std::string& linkTypeCode, const std::string& endB,
                               const std::string& endA, Intf<ItcError>& error) {
    Reset();
    try {
        // The code is compared without trimming, so a padded "O " would load as undirected.
        // Callers must trim it first, as LoadLink does.
        FLinkType = CoxdmLLinkFactory::CreateInstance()->LLink(linkTypeCode == "O" ? 1 : 0);
        FEndA = endA;
        FEndB = endB;
        LoadKey(id, revision, dataId, error);
        if (Succeeded(error)) error = CoxdmError::CreateInstance(S_XDP_LinkLoaded, "", FIdentifier);
    } catch (...) {
        error = xdpObject::CaughtRecord(id);
        Reset();
    }
}

// Saves a read when the content was fetched together with the row. The given data is used only
// with a store that keeps binary rows; with any other store, or none, it is ignored and the data
// is bound by identifier as usual.
void TxdpLink::LoadLinkWithData(const std::string& id, std::int32_t revision, const std::string& dataId,
                                const std::string& linkTypeCode, const std::string& endB,
                                const std::string& endA, IxdmUnboundData* data, Intf<ItcError>& error) {
    Intf<IxdmDataStore> store = FDataParameters->DataStore();
    if (!store || store->DataStoreMethod() != dsmBinaryRows) {
        LoadLinkFromRow(id, revision, dataId, linkTypeCode, endB, endA, error);
        return;
    }
    Reset();
    try {
        FLinkType = CoxdmLLinkFactory::CreateInstance()->LLink(linkTypeCode == "O" ? 1 : 0);
        FEndA = endA;
        FEndB = endB;
        // The data object is built from the identifier and the content at once. LoadKey is not
        // used here, because it would bind the data by identifier again.
        FData = CoxdpData::CreateInstance(FDataParameters.get(), dataId, data);
        FIdentifier = id;
        FRevision = revision;
        FArchive->SetKey(FObjectType, FIdentifier, FData.get(), FRevision);
        error = CoxdmError::CreateInstance(S_XDP_LinkLoaded, "", FIdentifier);
    } catch (...) {
        error = xdpObject::CaughtRecord(id);
        Reset();
    }
}

void TxdpLink::LoadLinkRevision(const std::string& id, std::int32_t revision, Intf<ItcError>& error) {
    try {
        std::string metadata;
        if (!LoadRevision(id, revision, error, metadata)) return;
        Intf<IxmlRoot> root = ParseMetadata(metadata);
        FLinkType = CoxdmLLinkFactory::CreateInstance()->LLink(
            RipBoolean(root.get(), {"link", "IsDirectional"}) ? 1 : 0);
        // The ends are taken as archived, with no check that these entities still exist.
        FEndA = RipText(root.get(), {"link", "EntityA"});
        FEndB = RipText(root.get(), {"link", "EntityB"});
        error = CoxdmError::CreateInstance(S_XDP_LinkLoaded, "", FIdentifier);
    } catch (...) {
        error = xdpObject::CaughtRecord(id);
        Reset();
    }
}

bool TxdpLink::FetchEnd(const std::string& id, Intf<IxdmEntity>& entity, Intf<ItcError>& error) {
    Intf<IxdpLinkOperationalParameters> parameters = LinkParameters();
    Intf<IxdmEntityFactory> factory = parameters ? parameters->EntityFactory() : nullptr;
    if (!factory) {
        error = CoxdmError::CreateInstance(E_XDP_BadPointer, "TxdpLink: no entity factory", FIdentifier);
        return false;
    }
    factory->Fetch(entity, id, error);
    // A fetch that reports success but hands back no entity still counts as a failure.
    return Succeeded(error) && entity;
}

// Deletes a dependent entity that has lost its last link. It must run after the link's own row has
// been changed or deleted, or that row would still count. A null entity is accepted and ignored,
// which lets UpdateLink pass an end that did not move.
void TxdpLink::CheckOrphan(IxdmEntity* entity, bool archive, IxdmUnboundData* changeNote,
                           Intf<ItcError>& error) {
    if (!entity) return;
    Intf<IxdmLEntity> type = entity->EntityType();
    if (type && type->IsIndependent()) return;
    Intf<IxdpLinkOperationalParameters> parameters = LinkParameters();
    Intf<IxdmLinkFactory> links = parameters ? parameters->LinkFactory() : nullptr;
    // The link factory answers when there is one; otherwise the link table is counted directly,
    // with the entity at either end.
    const bool linked =
        links ? links->HasLinks(entity->UUID())
              : Db()->Query("select count(*) from link where a=:id or b=:id", {"id"}, {entity->UUID()})
                        ->GetFields()
                        ->Fields(0)
                        ->AsInteger() > 0;
    if (linked) return;
    entity->Delete(archive, changeNote, error);
}

void TxdpLink::UpdateLink(bool endsChanged, bool typeChanged, bool dataChanged, const std::string& endA,
                          const std::string& endB, IxdmLLink* linkType, IxdmUnboundData* data,
                          IxdmUnboundData* changeNote, bool sticky, Intf<ItcError>& error) {
    RunAsUnit(error, [&] {
        // An end counts as changed only when its value really differs. For a link from A to B
        // updated with ends C and B, only the first is changed: A is fetched as oldA, oldB stays
        // null, and A alone is checked as an orphan afterwards.
        const bool changedA = endsChanged && endA != FEndA;
        const bool changedB = endsChanged && endB != FEndB;
        Intf<IxdmEntity> oldA;
        Intf<IxdmEntity> oldB;
        if (changedA) {
            if (!EntityExists(endA)) {
                error = CoxdmError::CreateInstance(E_XDP_BadEntityID, endA);
                return;
            }
            // The old end is fetched while FEndA still names it, and a failure here stops the
            // update before anything has been written.
            if (!FetchEnd(FEndA, oldA, error)) return;
        }
        if (changedB) {
            if (!EntityExists(endB)) {
                error = CoxdmError::CreateInstance(E_XDP_BadEntityID, endB);
                return;
            }
            if (!FetchEnd(FEndB, oldB, error)) return;
        }
        if (typeChanged && !linkType) {
            error = CoxdmError::CreateInstance(E_XDP_BadPointer, "aLinkType is null", FIdentifier);
            return;
        }
        // The fields change before UpdateObject, which writes them into the metadata of the new
        // archive record.
        if (changedA) FEndA = endA;
        if (changedB) FEndB = endB;
        if (typeChanged) FLinkType = linkType;
        UpdateObject(dataChanged, data, changeNote, sticky, error);
        if (!Succeeded(error)) return;
        Intf<ItcQuerySetup> setup;
        // Has to come before the orphan check, which would otherwise still find this link at the
        // old end and keep the entity.
        Db()->Execute("update link set a=:a, b=:b, link_type=:type where uuid=:id", {"a", "b", "type", "id"},
                      {FEndA, FEndB, xdpL::Code(FLinkType.get()), FIdentifier}, setup);
        // An end that was moved away may leave a dependent entity without links.
        for (IxdmEntity* old : {oldA.get(), oldB.get()}) {
            // The sticky flag of the update decides whether the deletion of an orphan is archived.
            CheckOrphan(old, sticky, changeNote, error);
            if (IsSevere(error.get())) return;
        }
        if (Succeeded(error)) error = CoxdmError::CreateInstance(S_XDP_LinkUpdated, "", FIdentifier);
    });
}

void TxdpLink::DeleteLink(bool archive, IxdmUnboundData* changeNote, Intf<ItcError>& error) {
    const std::string id = FIdentifier;
    RunAsUnit(error, [&] {
        Intf<IxdmEntity> a;
        Intf<IxdmEntity> b;
        Intf<ItcError> fetched;
        // The ends are fetched before the link is deleted. Their errors go to a record nobody
        // reads, so unlike in UpdateLink an end that cannot be fetched does not stop the
        // operation; if it stays null, CheckOrphan passes over it.
        FetchEnd(FEndA, a, fetched);
        FetchEnd(FEndB, b, fetched);
        DeleteObject(archive, changeNote, error);
        if (IsSevere(error.get())) return;
        for (IxdmEntity* end : {a.get(), b.get()}) {
            // The same change note and archive choice apply to an entity that goes with the link.
            // A severe failure here undoes the deletion of the link too, as both belong to one
            // unit.
            CheckOrphan(end, archive, changeNote, error);
            if (IsSevere(error.get())) return;
        }
        if (Succeeded(error)) error = CoxdmError::CreateInstance(S_XDP_LinkDeleted, "", id);
    });
}

} // namespace Vantor4
