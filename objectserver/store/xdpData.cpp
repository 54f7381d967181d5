#include "objectserver/store/xdpData.h"

#include "objectserver/store/tcDatabaseExtra.h"
#include "objectserver/store/xdmDatabaseStore.h"
#include "objectserver/store/xdmError.h"
#include "objectserver/store/xdmUnboundData.h"
#include "objectserver/store/xdpL.h"

#include "platform/rtl/SysUtils.h"

namespace Vantor4 {

using BaseRuntime::ImemReadOnly;
using BaseRuntime::ItcError;
using Rtl::Intf;

namespace {
constexpr const char* DataClassText = "TxdpData";

Intf<ImemReadOnly> EmptyBlock() { return BaseRuntime::ComemReadOnly::CreateInstance(""); }
} // namespace

TxdpData::TxdpData(IxdpDataOperationalParameters* parameters) : FParameters(parameters) { Reset(); }

ItcDatabase* TxdpData::Db() { return FParameters ? FParameters->Database().get() : nullptr; }

IxdmDataStore* TxdpData::Store() { return FParameters ? FParameters->DataStore().get() : nullptr; }

void TxdpData::Reset() {
    FIdentifier.clear();
    FType = xdpL::LData(dtNone);
    FBound = false;
    FDelayed = false;
    FCache = nullptr;
    FCachedOnce = false;
}

bool TxdpData::ResolveDelayed(Intf<ItcError>& error) {
    if (!FDelayed) return true;
    LoadType(FIdentifier, error);
    return Succeeded(error);
}

void TxdpData::ResolveOrRaise() {
    Intf<ItcError> error;
    if (!ResolveDelayed(error)) throw BaseRuntime::EtcError(error.get());
}

// ---- Binding

void TxdpData::Bind(const std::string& id, bool delay, Intf<ItcError>& error) {
    if (FBound) {
        error = CoxdmError::CreateInstance(E_XDM_AlreadyBound);
        return;
    }
    const std::string trimmed = Rtl::Trim(id);
    if (trimmed.empty()) {
        Reset();
        error = CoxdmError::CreateInstance(S_XDP_DataRead);
        return;
    }
    if (delay) {
        Reset();
        FIdentifier = trimmed;
        FDelayed = true;
        error = CoxdmError::CreateInstance(I_XDP_DelayLoaded, DataClassText, trimmed);
        return;
    }
    LoadType(trimmed, error);
}

void TxdpData::LoadType(const std::string& id, Intf<ItcError>& error) {
    const std::string trimmed = Rtl::Trim(id); // before Reset: the identifier may be our own
    Reset();
    std::string code;
    try {
        ItcDatabase* db = Db();
        if (!db) {
            error = CoxdmError::CreateInstance(E_XDP_NoDatabase, "", trimmed);
            xdmError::LogError(error.get());
            return;
        }
        Intf<ItcQuery> q = db->Query("select data_type from data where id=:id", {"id"}, {trimmed});
        if (q->GetEof()) {
            error = CoxdmError::CreateInstance(E_XDP_DataRead, "No such ID", trimmed);
            xdmError::LogError(error.get());
            return;
        }
        code = Rtl::Trim(q->FieldByName("data_type")->AsString());
    } catch (...) {
        Reset();
        error = xdmDatabaseStore::ExceptionRecord(trimmed);
        xdmError::LogError(error.get());
        return;
    }
    if (code.empty()) {
        error = CoxdmError::CreateInstance(E_XDP_DataRead, "No data type code came from database.", trimmed);
        xdmError::LogError(error.get());
        return;
    }
    Intf<IxdmLData> type = xdpL::LDataByCode(code, error);
    if (!type || !Succeeded(error)) {
        Reset();
        xdmError::LogError(error.get());
        return;
    }
    FIdentifier = trimmed;
    FType = type;
    FBound = true;
}

void TxdpData::BindPrefetched(const std::string& id, IxdmLData* dataType, ImemReadOnly* data) {
    Reset();
    FIdentifier = Rtl::Trim(id);
    if (FIdentifier.empty()) return;
    FType = dataType ? Intf<IxdmLData>(dataType) : xdpL::LData(dtNone);
    FBound = true;
    FCache = data ? data->CloneReadOnly() : EmptyBlock();
}

void TxdpData::BindPrefetchedOnce(const std::string& id, IxdmLData* dataType, ImemReadOnly* data) {
    BindPrefetched(id, dataType, data);
    // A row without a type has no content to serve: reads answer from the type alone.
    if (!FBound || FType->IsNone()) FCache = nullptr;
    FCachedOnce = bool(FCache);
}

// ---- Accessors

std::string TxdpData::Identifier() {
    ResolveOrRaise();
    return FBound ? FIdentifier : std::string("null");
}

Intf<IxdmLData> TxdpData::LData() {
    ResolveOrRaise();
    return FType;
}

bool TxdpData::IsBound() {
    ResolveOrRaise();
    return FBound;
}

// ---- Rows

void TxdpData::CreateNewPhysicalStorageBinding(IxdmLData* dataType, Intf<ItcError>& error) {
    if (!dataType) {
        error = CoxdmError::CreateInstance(E_XDP_BadPointer,
                                           std::string(DataClassText) + ".CreateNewPhysicalStorageBinding: No data type.");
        return;
    }
    if (!ResolveDelayed(error)) return;
    if (FBound) {
        error = CoxdmError::CreateInstance(E_XDM_AlreadyBound);
        return;
    }
    ItcDatabase* db = Db();
    if (!db) {
        error = CoxdmError::CreateInstance(E_XDP_NoDatabase, std::string(DataClassText) + ".CreateNewPhysicalStorageBinding");
        return;
    }
    const std::string code = xdpL::Code(dataType);
    std::string id;
    try {
        switch (db->GetDatabaseKind()) {
        case dkInterbase: {
            Intf<ItcQuery> q = db->Query("select gen_id(g_data_id, 1) from rdb$database");
            id = Rtl::Trim(q->GetFields()->Fields(0)->AsString());
            TtcTransaction transaction(db);
            Intf<ItcQuerySetup> setup;
            db->Execute("insert into data (id, data_type) values (:id, :type)", {"id", "type"}, {id, code}, setup);
            transaction.Commit();
            break;
        }
        case dkMySQL: {
            // The new identifier is only known on the connection that inserted the row.
            Intf<ItcDatabase> own = db->Clone();
            Intf<ItcQuerySetup> setup;
            own->Execute("insert into data (data_type) values (:type)", {"type"}, {code}, setup);
            setup->SetSQL("select last_insert_id()");
            setup->Open();
            Intf<ItcQuery> q = Rtl::Supports<ItcQuery>(setup);
            id = Rtl::Trim(q->GetFields()->Fields(0)->AsString());
            if (id == "0") {
                error = CoxdmError::CreateInstance(
                    E_XDP_SQLFail, std::string(DataClassText) +
                                       ".CreateNewPhysicalStorageBinding: SELECT LAST_INSERT_ID() failed. Possible "
                                       "database connection contention!");
                return;
            }
            break;
        }
        case dkNexusDB: {
            Intf<ItcQuery> q = db->Query(
                "insert into data (data_type) values (:type);select identity from #Tables where table_index=0;",
                {"type"}, {code});
            id = Rtl::Trim(q->GetFields()->Fields(0)->AsString());
            if (id.empty()) {
                error = CoxdmError::CreateInstance(
                    E_XDP_SQLFail, std::string(DataClassText) + ".CreateNewPhysicalStorageBinding: SELECT IDENTITY failed.");
                return;
            }
            break;
        }
        default:
            error = CoxdmError::CreateInstance(
                E_XDP_BadRange,
                std::string(DataClassText) + ".CreateNewPhysicalStorageBinding: INTERNAL ERRROR: Unknown database type.");
            return;
        }
    } catch (...) {
        error = xdmDatabaseStore::ExceptionRecord(std::string(DataClassText) + ".CreateNewPhysicalStorageBinding");
        return;
    }
    FIdentifier = id;
    FType = dataType;
    FBound = true;
    FDelayed = false;
    error = CoxdmError::CreateInstance(S_XDP_Initialized, DataClassText);
}

void TxdpData::DeletePhysicalStorageBinding(Intf<ItcError>& error) {
    if (!ResolveDelayed(error)) return;
    if (!FBound) {
        error = CoxdmError::CreateInstance(I_XDP_DataNotBound,
                                           "Object is not bound to physical storage. There is no physical storage to "
                                           "delete",
                                           std::string(DataClassText) + ".DeletePhysicalStorageBinding");
        return;
    }
    IxdmDataStore* store = Store();
    ItcDatabase* db = Db();
    if (!store || !db) {
        error = CoxdmError::CreateInstance(store ? E_XDP_NoDatabase : E_XDP_NoDataStore, "", FIdentifier);
        return;
    }
    try {
        // The row goes first and the content last: a content that lives outside the database (files) is the
        // one step a rollback cannot undo, so nothing may fail after it.
        TtcTransaction transaction(db);
        Intf<ItcQuerySetup> setup;
        db->Execute("delete from data where id=:id", {"id"}, {FIdentifier}, setup);
        store->DeleteData(FIdentifier, error);
        // Content that cannot be deleted keeps its row: nothing changes.
        if (!Succeeded(error)) return;
        transaction.Commit();
    } catch (...) {
        error = xdmDatabaseStore::ExceptionRecord(FIdentifier);
        return;
    }
    Reset();
}

void TxdpData::Delete(Intf<ItcError>& error) {
    if (!ResolveDelayed(error)) return;
    if (FBound)
        DeletePhysicalStorageBinding(error);
    else
        error = CoxdmError::CreateInstance(S_XDP_DataDeleted);
}

// ---- Reading

void TxdpData::Read(Intf<ItcError>& error) {
    FCachedOnce = false;
    if (!ResolveDelayed(error)) return;
    if (!FBound) {
        FCache = nullptr;
        error = CoxdmError::CreateInstance(S_XDP_DataRead, "unbound object");
        return;
    }
    if (FType->IsNone()) {
        FCache = nullptr;
        error = CoxdmError::CreateInstance(S_XDP_DataRead, "Returning nothing. Object type is NULL.", FIdentifier);
        return;
    }
    IxdmDataStore* store = Store();
    if (!store) {
        error = CoxdmError::CreateInstance(E_XDP_NoDataStore, "", FIdentifier);
        xdmError::LogError(error.get());
        return;
    }
    Intf<ImemReadOnly> block;
    if (FType->IsBinary()) {
        store->ReadBinary(FIdentifier, block, error);
    } else {
        std::string text;
        store->ReadText(FIdentifier, text, error);
        block = BaseRuntime::ComemReadOnly::CreateInstance(text);
    }
    if (!Succeeded(error)) {
        xdmError::LogError(error.get());
        return;
    }
    FCache = block ? block : EmptyBlock();
    error = CoxdmError::CreateInstance(S_XDP_DataRead, "data ID:", FIdentifier);
}

void TxdpData::GetUnboundData(Intf<IxdmUnboundData>& value, Intf<ItcError>& error) {
    value = CoxdmUnboundData::CreateInstance();
    if (!ResolveDelayed(error)) return;
    const bool caching = FParameters && FParameters->IsDataCachingEnabled();
    Intf<ImemReadOnly> content;
    if (caching && FCache) {
        content = FCache;
        error = CoxdmError::CreateInstance(S_XDP_DataRead);
    } else if (FCachedOnce && FCache) {
        // The prefetched content, answered as the read it stands for.
        content = FCache;
        FCache = nullptr;
        FCachedOnce = false;
        error = CoxdmError::CreateInstance(S_XDP_DataRead, "data ID:", FIdentifier);
    } else {
        Read(error);
        content = FCache ? FCache : EmptyBlock();
        if (!caching) FCache = nullptr;
    }
    if (!Succeeded(error)) return;
    value->SetLData(FType.get());
    value->SetData(content.get());
}

// ---- Writing

struct TxdpData::TState {
    std::string Identifier;
    Intf<IxdmLData> Type;
    bool Bound;
    bool Delayed;
    Intf<ImemReadOnly> Cache;
};

void TxdpData::WriteUnboundData(IxdmUnboundData* value, bool& bindingChanged, Intf<ItcError>& error) {
    if (value)
        WriteData(value->LData().get(), value->Data().get(), bindingChanged, error);
    else
        WriteData(xdpL::LData(dtNone).get(), nullptr, bindingChanged, error);
}

void TxdpData::WriteContent(IxdmLData* dataType, ImemReadOnly* data, Intf<ItcError>& error) {
    error = CoxdmError::CreateInstance(S_XDP_WriteOK);
    IxdmDataStore* store = Store();
    if (!store) {
        error = CoxdmError::CreateInstance(E_XDP_NoDataStore, "", FIdentifier);
        return;
    }
    if (data) {
        // The store replaces what was there.
        if (dataType->IsBinary())
            store->WriteBinary(FIdentifier, data, error);
        else
            store->WriteText(FIdentifier, data->GetAsString(), error);
    } else {
        // No content: whatever was there goes; a failure to delete is logged and the write goes on.
        Intf<ItcError> deleted;
        store->DeleteData(FIdentifier, deleted);
        if (!Succeeded(deleted)) xdmError::LogError(deleted.get());
    }
    if (FParameters && FParameters->IsDataCachingEnabled() && Succeeded(error))
        FCache = data ? data->CloneReadOnly() : EmptyBlock();
}

void TxdpData::AnnounceChange(bool previousXML, Intf<ItcError>& error) {
    error = CoxdmError::CreateInstance(S_XDP_WriteOK);
    if (!FParameters) return;
    TxdpDataChangedEvent handler = FParameters->OnDataChanged();
    if (!handler) return;
    Intf<ItcError> result;
    handler(this, previousXML, result);
    if (!result || Succeeded(result))
        error = CoxdmError::CreateInstance(S_XDP_WriteOK, "", FIdentifier);
    else
        error = result;
}

void TxdpData::WriteData(IxdmLData* dataType, ImemReadOnly* data, bool& bindingChanged, Intf<ItcError>& error) {
    bindingChanged = false;
    if (!ResolveDelayed(error)) return;
    FCache = nullptr;
    FCachedOnce = false;
    if (!dataType) {
        error = CoxdmError::CreateInstance(E_XDP_BadPointer, std::string(DataClassText) + ".WriteData(IxdmLData, ...): No IxdmLData.");
        xdmError::LogError(error.get());
        return;
    }
    if (!FBound && dataType->IsNone()) {
        error = CoxdmError::CreateInstance(S_XDP_WriteOK, "No state change.");
        return;
    }
    ItcDatabase* db = Db();
    if (!db) {
        error = CoxdmError::CreateInstance(E_XDP_NoDatabase, "", FIdentifier);
        xdmError::LogError(error.get());
        return;
    }
    // The whole write is one unit of work: on failure the rows and this object stay as they were. The
    // database's changes come first and the content last: a content kept outside the database (files) is the
    // one step a rollback cannot undo, and its own failure leaves the old content in place.
    const TState before{FIdentifier, FType, FBound, FDelayed, FCache};
    try {
        TtcTransaction transaction(db);
        if (FBound) {
            const bool previousXML = FType->IsXML();
            if (dataType->IsNone()) {
                bindingChanged = true;
                DeletePhysicalStorageBinding(error);
                FType = dataType;
                if (Succeeded(error)) AnnounceChange(previousXML, error);
            } else {
                if (xdpL::Code(dataType) != xdpL::Code(FType.get())) {
                    Intf<ItcQuerySetup> setup;
                    db->Execute("update data set data_type=:dt where id=:id", {"dt", "id"},
                                {xdpL::Code(dataType), FIdentifier}, setup);
                }
                FType = dataType;
                AnnounceChange(previousXML, error);
                if (Succeeded(error)) {
                    Intf<ItcError> written;
                    WriteContent(dataType, data, written);
                    if (!Succeeded(written)) error = written;
                }
            }
        } else {
            CreateNewPhysicalStorageBinding(dataType, error);
            if (Succeeded(error)) {
                bindingChanged = true;
                AnnounceChange(false, error);
                if (Succeeded(error)) {
                    Intf<ItcError> written;
                    WriteContent(dataType, data, written);
                    if (!Succeeded(written)) error = written;
                }
            }
        }
        if (Succeeded(error)) transaction.Commit();
    } catch (...) {
        error = xdmDatabaseStore::ExceptionRecord(FIdentifier.empty() ? before.Identifier : FIdentifier);
    }
    if (!Succeeded(error)) {
        // Rolled back: the object is what the rows still say.
        FIdentifier = before.Identifier;
        FType = before.Type;
        FBound = before.Bound;
        FDelayed = before.Delayed;
        FCache = nullptr;
        bindingChanged = false;
    }
    xdmError::LogError(error.get());
}

// ---- Factories

Intf<IxdpData> CoxdpData::CreateInstance(IxdpDataOperationalParameters* parameters) {
    if (!parameters) throw ExdmError(E_XDP_NoConfiguration);
    Intf<ItcDatabase> db = parameters->Database();
    if (!db || !db->GetConnected()) throw ExdmError(E_XDP_NoDatabase);
    Intf<IxdmDataStore> store = parameters->DataStore();
    if (!store || !store->IsEnabled()) throw ExdmError(E_XDP_NoDataStore);
    return Intf<IxdpData>(Rtl::New<TxdpData>(parameters));
}

Intf<IxdpData> CoxdpData::CreateInstance(IxdpDataOperationalParameters* parameters, const std::string& id,
                                         IxdmUnboundData* value) {
    Intf<IxdpData> result = CreateInstance(parameters);
    auto* data = static_cast<TxdpData*>(result.get());
    if (parameters->IsDataCachingEnabled()) {
        data->BindPrefetched(id, value ? value->LData().get() : nullptr, value ? value->Data().get() : nullptr);
    } else {
        Intf<ItcError> ignored;
        data->Bind(id, true, ignored);
    }
    return result;
}

} // namespace Vantor4
