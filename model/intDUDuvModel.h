#pragma once
// The base classes of every experiment-model object: the model root with change notification (also from
// worker threads), update brackets and the parent chain; named objects; persistent objects with identity,
// owner, audit fields and persistent state; and the unit's routines, constants and articles.

#include "foundation/base/objects/QblDataList.h"
#include "foundation/base/objects/QblMultiCastEvents.h"
#include "foundation/base/threads/QblDispatcherThread.h"
#include "foundation/framework/properties/intQblProperty.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/util/arrays/tcUtil.h"
#include "model/intDUDuvModelSvc.h"
#include "persistence/intZDPersistence.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace BaseModel {

using namespace BaseStore;

TN_DECLARE_NELKO_EXCEPTION(EEMException, EKORALException, 1000);
TN_DECLARE_NELKO_EXCEPTION(EColorCompensation, EEMException, 1000);
TN_DECLARE_NELKO_EXCEPTION(EEMAbstractException, EEMException, 1000);
// A template that cannot be extracted or applied.
TN_DECLARE_NELKO_EXCEPTION(ETemplate, EEMException, 1254);

// The base of every export failure of the model (the instrument report's export errors descend from it).
TN_DECLARE_NELKO_EXCEPTION(EExport, EEMException, 1000);

// The base exception of the experiment's analyses.
TN_DECLARE_NELKO_EXCEPTION(ECoreAnalysis, EEMException, 1000);

// What the model reports silently: to the framework's error handler when one runs, else to the debug output as
// "Error <number>: <message>".
void ReportSilentException(std::uint32_t errorNo, BaseRuntime::TNelkoExceptionSeverity severity,
                           std::exception_ptr e);

// Handler methods that a class publishes by name, so that a failing handler can be named in the log.
void PublishHandlerName(const BaseRuntime::TMethodRecord& handler, const std::string& qualifiedName);
std::string PublishedHandlerName(const BaseRuntime::TMethodRecord& handler);
// TN_PUBLISH_MODIFICATION_HANDLER(TMyView, OnModelChanged) in a .cpp file.
#define TN_PUBLISH_MODIFICATION_HANDLER(Cls, Method)                                                        \
    static const bool tnPublished_##Cls##_##Method = [] {                                                  \
        ::BaseModel::PublishHandlerName(                                                                    \
            ::BaseRuntime::TMethodRecord(::BaseStore::TModificationEvent::Bind<&Cls::Method>(               \
                reinterpret_cast<Cls*>(alignof(Cls)))),                                                     \
            std::string(Cls::StaticClass().ClassName()) + "." #Method);                                    \
        return true;                                                                                       \
    }()

class TEMRoot : public BaseRuntime::TVodRoot,
                public IEMRoot,
                public ISummarySource,
                public BaseRuntime::IQblPropertyAware {
    TN_CLASS(TEMRoot, BaseRuntime::TVodRoot, IEMRoot, ISummarySource, BaseRuntime::IQblPropertyAware)
    TN_FORWARD_IINTFPERSISTENT(BaseRuntime::TVodRoot)
public:
    ~TEMRoot() override;
    void Constructed() override;
    void BeforeDestruction() override;

    // IVodRoot / IIntfPersistent (both copies)
    Rtl::TObject* GetObject() override { return this; }
    void Assign(Rtl::TPersistent* source) override;
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override { return TVodRoot::EquivalentTo(other); }
    std::string GetClassId() override;

    // IEMRoot: fixed operations
    void AddModifiedHandler(const TModificationEvent& handler) override;
    void RemoveModifiedHandler(const TModificationEvent& handler) override;
    void AssignObjectClass(BaseRuntime::IObjectClass* objectClass) override { FObjectClass = objectClass; }
    Rtl::Intf<BaseRuntime::IObjectClass> GetObjectClass() override { return FObjectClass; }
    void BeginUpdate() override;
    void EndUpdate() override;
    bool IsUpdating() override { return FUpdateCount > 0; }
    void Clear(bool notify, bool deep) override;
    Rtl::Intf<IEMRoot> CreateClone(IEMRoot* owner) override;
    void Modified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;
    void Modifying(const std::string& propertyName) override;
    void SetupChildModification(IEMRoot* child) override;
    void SetupParentNotification(const TModificationEvent& handler) override { FParentNotification = handler; }
    std::int32_t GetRefCount() override { return TIntfPersistent::GetRefCount(); }
    using TIntfPersistent::GetRefCount;

    // IEMRoot: virtual operations
    void AfterApplyTemplate(IEMTemplate* aTemplate) override;
    void AfterCreateObject() override {}
    void ApplyDefault() override {}
    void ApplyTemplate(IEMTemplate* aTemplate) override;
    void BeforeApplyTemplate(IEMTemplate* aTemplate) override;
    Rtl::Intf<Rtl::IInterface> CallFunction(const std::string& name, const std::vector<Rtl::Variant>& params) override;
    bool CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) override { return true; }
    void ClearModified() override { FModifyState = 0; }
    void ClearModifying() override;
    Rtl::Intf<IEMRoot> EvaluatePath(const std::string& path) override;
    void Finalize() override {}
    void FinalizeParent(Rtl::TObject* parent) override;
    bool GetIsModified() override { return FModifyState == 2; }
    bool GetIsModifying() override { return FModifyState == 1; }
    Rtl::Intf<IExpModelExtension> GetModelExtension() override;
    Rtl::Intf<IEMRoot> GetOwner() override { return nullptr; }
    void GetTemplateAlternatives(Rtl::TStrings* list) override;
    Rtl::Intf<IEMRoot> GetTemplateObject(const std::string& name) override;
    bool IsOwnerOf(IEMRoot* obj) override { return false; }
    void SetOwner(IEMRoot* owner) override {}
    bool ValidateConsistency(Rtl::TStrings* messages) override { return true; }

    // ISummarySource
    std::string GetSummaryRoot() override { return "EMRoot"; }
    void SaveSummary(TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override {}

    // IQblPropertyAware
    BaseRuntime::TQblPropData GetPropData(const std::string& propName) override;
    Rtl::TObject* GetSelf() override { return this; }
    Rtl::Intf<BaseRuntime::IQblProperty> GetPropByName(const std::string& propName) override;

    // The handler a parent installs in its children.
    virtual void OnModifiedHandler(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                                   TModificationType type);
    // The object's own IEMRoot.
    IEMRoot* AsEMRoot() { return static_cast<IEMRoot*>(this); }
    TModificationEvent ParentHandler() { return TModificationEvent::Bind<&TEMRoot::OnModifiedHandler>(this); }

    // One child's summary in a group named by its summary root.
    static void SaveChildSummary(IEMRoot* child, TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer);

protected:
    virtual void doBeginUpdate();
    virtual void DoClear(bool notify, bool deep) {}
    virtual void doEndUpdate(IEMList* changedObjects, Rtl::TStrings* changedNames);
    virtual void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type);
    virtual void DoNotifyParent(IEMRoot* target, const std::string& propertyName, TModificationType type);
    virtual void DoModifying(const std::string& propertyName) {}
    // The object property of that name as IEMRoot, nil when there is none.
    Rtl::Intf<IEMRoot> GetEMRootProperty(const std::string& name);

    std::uint8_t FModifyState = 0;

private:
    void ModifiedOnMainThread(IEMRoot* target, const std::string& propertyName, TModificationType type);

    BaseRuntime::TMulticastEvents* FModifiedHandlers = nullptr;
    std::int32_t FUpdateChangeCount = 0;
    Rtl::TStringList* FUpdateChangedNames = nullptr;
    Rtl::Intf<IEMList> FUpdateChangedObjects;
    TModificationEvent FParentNotification;
    std::int32_t FUpdateCount = 0;
    Rtl::Intf<BaseRuntime::IObjectClass> FObjectClass;
};

class TEMNamedObject : public TEMRoot, public IEMNamedObject {
    TN_CLASS(TEMNamedObject, TEMRoot, IEMNamedObject)
public:
    static std::uint16_t StaticClassVersion() { return 1; }
    // Name.
    static const Rtl::TPropertyTable& PublishedProperties();

    // Every operation of IEMRoot and its bases reaches TEMRoot's.
#define TN_EMROOT_FORWARDS(Base)                                                                            \
    TN_FORWARD_IINTFPERSISTENT(Base)                                                                        \
    TN_EMROOT_FORWARDS_ONLY(Base)
#define TN_EMROOT_FORWARDS_ONLY(Base)                                                                       \
public:                                                                                                    \
    Rtl::TObject* GetObject() override { return this; }                                                    \
    void Assign(Rtl::TPersistent* source) override;                                                         \
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;                                        \
    void AddModifiedHandler(const TModificationEvent& h) override { Base::AddModifiedHandler(h); }         \
    void RemoveModifiedHandler(const TModificationEvent& h) override { Base::RemoveModifiedHandler(h); }   \
    void AssignObjectClass(BaseRuntime::IObjectClass* c) override { Base::AssignObjectClass(c); }          \
    Rtl::Intf<BaseRuntime::IObjectClass> GetObjectClass() override { return Base::GetObjectClass(); }      \
    void BeginUpdate() override { Base::BeginUpdate(); }                                                   \
    void EndUpdate() override { Base::EndUpdate(); }                                                       \
    bool IsUpdating() override { return Base::IsUpdating(); }                                              \
    void Clear(bool notify, bool deep) override { Base::Clear(notify, deep); }                             \
    Rtl::Intf<IEMRoot> CreateClone(IEMRoot* owner) override { return Base::CreateClone(owner); }           \
    void Modified(IEMRoot* t, const std::string& n, TModificationType ty) override { Base::Modified(t, n, ty); } \
    void Modifying(const std::string& n) override { Base::Modifying(n); }                                  \
    void SetupChildModification(IEMRoot* c) override { Base::SetupChildModification(c); }                  \
    void SetupParentNotification(const TModificationEvent& h) override { Base::SetupParentNotification(h); } \
    std::int32_t GetRefCount() override { return Base::GetRefCount(); }                                    \
    using BaseRuntime::TIntfPersistent::GetRefCount;                                                       \
    void AfterApplyTemplate(IEMTemplate* t) override { Base::AfterApplyTemplate(t); }                      \
    void AfterCreateObject() override { Base::AfterCreateObject(); }                                       \
    void ApplyDefault() override { Base::ApplyDefault(); }                                                 \
    void BeforeApplyTemplate(IEMTemplate* t) override { Base::BeforeApplyTemplate(t); }                    \
    Rtl::Intf<Rtl::IInterface> CallFunction(const std::string& n, const std::vector<Rtl::Variant>& p) override { \
        return Base::CallFunction(n, p);                                                                    \
    }                                                                                                      \
    void ClearModifying() override { Base::ClearModifying(); }                                             \
    Rtl::Intf<IEMRoot> EvaluatePath(const std::string& p) override { return Base::EvaluatePath(p); }       \
    void FinalizeParent(Rtl::TObject* p) override { Base::FinalizeParent(p); }                             \
    bool GetIsModified() override { return Base::GetIsModified(); }                                        \
    bool GetIsModifying() override { return Base::GetIsModifying(); }                                      \
    Rtl::Intf<IExpModelExtension> GetModelExtension() override { return Base::GetModelExtension(); }       \
    Rtl::Intf<IEMRoot> GetOwner() override { return Base::GetOwner(); }                                    \
    void GetTemplateAlternatives(Rtl::TStrings* l) override { Base::GetTemplateAlternatives(l); }         \
    Rtl::Intf<IEMRoot> GetTemplateObject(const std::string& n) override { return Base::GetTemplateObject(n); } \
    bool IsOwnerOf(IEMRoot* o) override { return Base::IsOwnerOf(o); }                                     \
    void SetOwner(IEMRoot* o) override { Base::SetOwner(o); }                                              \
    bool ValidateConsistency(Rtl::TStrings* m) override { return Base::ValidateConsistency(m); }           \
                                                                                                           \
private:

    TN_EMROOT_FORWARDS(TEMRoot)
public:
    void Finalize() override { TEMRoot::Finalize(); }
    void ApplyTemplate(IEMTemplate* t) override { TEMRoot::ApplyTemplate(t); }
    bool CanApplyTemplate(IEMTemplate* t, Rtl::TStrings* r) override { return TEMRoot::CanApplyTemplate(t, r); }
    void ClearModified() override { TEMRoot::ClearModified(); }

    virtual std::string GetName() override { return FName; }
    virtual void SetName(const std::string& value) override;
    virtual void DoSetName(const std::string& value);

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    std::string GetSummaryRoot() override { return "NamedObject"; }
    void SaveSummary(TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;

protected:
    void DoClear(bool notify, bool deep) override;
    std::string FName;
};

// Stored model objects: identity, owner, users and times, folder entry, manager, state and applied templates.
class TEMPersistent : public TEMNamedObject,
                      public IEMPersistent,
                      public IPersistenceCapable,
                      public IFSCapable,
                      public IBasePCImpl,
                      public IPersistenceNotifiee {
    TN_CLASS(TEMPersistent, TEMNamedObject, IEMPersistent, IPersistenceCapable, IFSCapable, IBasePCImpl,
             IPersistenceNotifiee)
    TN_EMROOT_FORWARDS_ONLY(TEMNamedObject)
public:
    // Created, LastModified, LastModifiedBy and LastModifiedByName (read only), SWVersion, TemplateDisabler.
    static const Rtl::TPropertyTable& PublishedProperties();
    // IBasePersistenceCapable is reached through IPersistenceCapable.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override { return BaseRuntime::TVodRoot::_AddRef(); }
    void AssignTo(Rtl::TPersistent* dest) override { TEMNamedObject::AssignTo(dest); }
    void AssignIntf(BaseRuntime::IIntfPersistent* source) override { TEMNamedObject::AssignIntf(source); }
    void AssignIntfTo(Rtl::TPersistent* dest) override { TEMNamedObject::AssignIntfTo(dest); }
    Rtl::Intf<BaseRuntime::IIntfPersistent> Clone(bool copy) override { return TEMNamedObject::Clone(copy); }
    Rtl::TObject* GetAsObject() override { return this; }
    bool SameInstance(Rtl::TObject* obj) override { return obj == this; }
    bool SameInstance(BaseRuntime::IIntfPersistent* other) override { return TEMNamedObject::SameInstance(other); }
    using BaseRuntime::TIntfPersistent::SameInstance;
    void Finalize() override { TEMNamedObject::Finalize(); }
    static std::uint16_t StaticClassVersion() { return 1; }

    void AfterConstruction() override;
    ~TEMPersistent() override;
    std::int32_t _Release() override;
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    bool SameInterfaceInstance(Rtl::IInterface* other);

    // Names
    std::string GetName() override;
    std::string GetNamePrim() const { return FName; }
    void SetName(const std::string& value) override;
    void DoSetName(const std::string& value) override { TEMNamedObject::DoSetName(value); }

    // IEMPersistent
    void AddStateEventHandler(const TPersistentStateChangeMethod& handler) override;
    void RemoveStateEventHandler(const TPersistentStateChangeMethod& handler) override;
    bool CanAccess(TAccessType accessType) override;
    bool CanCreate(BaseRuntime::IObjectClass* objectClass) override { return false; }
    bool CanCreateObjects() override { return false; }
    void ClearOwner() override { SetOwnerId(std::string()); }
    Rtl::TStrings* GetAppliedTemplates() override { return FAppliedTemplates; }
    Rtl::TStrings* GetAppliedTemplateOwners() override { return FAppliedTemplateOwners; }
    double GetCreated() override { return FCreated; }
    std::string GetCreatedBy() override { return FCreatedBy; }
    std::string GetCreatedByName() override { return FCreatedByName; }
    Rtl::Intf<IObjectEntry> GetFolderEntry() override { return FFolderEntry; }
    bool GetInUse() override { return FInUse; }
    bool GetIsDeleted() override;
    bool GetIsManaged() override { return FPersistenceMgr.get() != nullptr; }
    bool GetIsNew() override;
    bool GetIsOutdated() override;
    bool GetIsPersistent() override;
    bool GetIsPersistentNew() override;
    bool GetIsReadOnly() override { return FIsReadOnly; }
    double GetLastModified() override { return FLastModified; }
    std::string GetLastModifiedBy() override { return FLastModifiedBy; }
    std::string GetLastModifiedByName() override { return FLastModifiedByName; }
    TLockStateSet GetLockState() override;
    Rtl::Intf<BaseRuntime::IObjectClassList> GetObjectClassesToCreate() override;
    std::string GetOwnerUID() override { return FOwnerUID; }
    std::string GetSWVersion() override { return FSWVersion; }
    std::string GetTemplateDisabler() override { return FTemplateDisabler; }
    std::string GetUID() override { return FUID; }
    bool IsReadyToSave(std::string& reason) override;
    void SetCreated(double value) override;
    void SetInUse(bool value) override { FInUse = value; }
    void SetIsReadOnly(bool value) override { FIsReadOnly = value; }
    void SetLastModified(double value) override;
    void SetSWVersion(const std::string& value) override;
    void SetTemplateDisabler(const std::string& value) override { FTemplateDisabler = value; }
    void SetUID(const std::string& value) override { FUID = value; }
    void TemplateApplied(IEMPersistent* aTemplate) override;

    // IBasePersistenceCapable / IPersistenceCapable / IBasePCImpl / IFSCapable
    std::string GetObjClass() override;
    std::string GetObjectId() override { return FUID; }
    std::string GetOwnerId() override { return FOwnerUID; }
    Rtl::Intf<IPersistenceMgr> GetPersistenceMgr() override { return FPersistenceMgr; }
    std::int64_t GetRevision() override { return FRevision; }
    void ClearModified() override;
    void ClearPersistent() override;
    TPersistentState* GetPTState() override;
    void Transition(TPersistentState* newState) override;
    Rtl::Intf<IPersistenceInfo> GetPersistenceInfo() override { return FPersistenceInfo; }
    void SetObjClass(const std::string& value) override;
    void SetObjectId(const std::string& value) override { FUID = value; }
    void SetOwnerId(const std::string& value) override { SetOwnerUID(value); }
    void SetPersistenceInfo(IPersistenceInfo* value) override { FPersistenceInfo = value; }
    void SetPersistenceMgr(IPersistenceMgr* value) override;
    void SetRevision(std::int64_t value) override { FRevision = value; }
    Rtl::Intf<IFolderEntry> GetBaseFolderEntry() override { return Rtl::Intf<IFolderEntry>(FFolderEntry.get()); }
    void EntryNameChanged() override;
    void SetFolderEntry(IFolderEntry* entry) override;
    void SetObjectEntry(IObjectEntry* entry);

    // IPersistenceNotifiee
    void DB_AfterDelete(IPersistenceMgr* mgr) override {}
    void DB_AfterLoad(IPersistenceMgr* mgr) override {}
    void DB_AfterSave(IPersistenceMgr* mgr) override {}
    void DB_BeforeDelete(IPersistenceMgr* mgr) override {}
    void DB_BeforeSave(IPersistenceMgr* mgr) override;
    void DB_ServerNotification(IPersistenceMgr* mgr, TServerNotificationType type) override {}

    void SetOwnerUID(const std::string& value);
    void InitializeState(TPersistentState* state) { FPTState = state; }
    // When the state is exactly Clean, its Dirty event (the write lock).
    void Dirty();
    // The optional access check (nothing in the system assigns it).
    TCheckAccessEvent CheckAccess;

    void ApplyTemplate(IEMTemplate* aTemplate) override;
    bool CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void SaveSummary(TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;

protected:
    virtual void DoGetObjectClassesToCreate(BaseRuntime::IObjectClassList* list) {}
    virtual void DoSetOwnerUID() {}
    virtual void PersistenceMgrChanged() {}
    void DoClear(bool notify, bool deep) override;
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;
    void DoModifying(const std::string& propertyName) override;
    // The current user's UID and name (empty without a security manager and an active user).
    void CurrentUser(std::string& uid, std::string& name);
    void ResetAudit();
    IPersistenceCapable* AsPC() { return static_cast<IPersistenceCapable*>(this); }

    bool FReleasing = false;
    std::int64_t FRevision = -1;
    std::string FUID;
    std::string FOwnerUID;
    double FCreated = 0;
    std::string FCreatedBy, FCreatedByName;
    double FLastModified = 0;
    std::string FLastModifiedBy, FLastModifiedByName;
    bool FIsReadOnly = false;
    Rtl::Intf<IObjectEntry> FFolderEntry;
    Rtl::Intf<IPersistenceMgr> FPersistenceMgr;
    TPersistentState* FPTState = nullptr;
    bool FInUse = false;
    Rtl::Intf<IPersistenceInfo> FPersistenceInfo;
    std::string FTemplateDisabler;
    Rtl::TStringList* FAppliedTemplates = nullptr;
    Rtl::TStringList* FAppliedTemplateOwners = nullptr;
    std::string FSWVersion;
    BaseRuntime::TMulticastEvents* FStateHandlers = nullptr;
    double FLoadedLastModified = 0;
};

// ---- Articles

class TEMObjectArticle : public BaseRuntime::TPubArticle {
    TN_CLASS(TEMObjectArticle, BaseRuntime::TPubArticle)
public:
    using TPubArticle::TPubArticle;
    Rtl::Intf<IEMRoot> GetEMRoot() { return FEMRoot; }
    void SetEMRoot(IEMRoot* value) { FEMRoot = value; }

private:
    Rtl::Intf<IEMRoot> FEMRoot;
};

// Carries the event object of a dispatcher thread's event.
class TEMEventObjectArticle : public BaseRuntime::TPubArticle {
    TN_CLASS(TEMEventObjectArticle, BaseRuntime::TPubArticle)
public:
    TEMEventObjectArticle(const std::string& author, const std::string& articleName, Rtl::IInterface* eventObject)
        : TPubArticle(author, articleName, 0), FEventObject(eventObject) {}
    Rtl::Intf<Rtl::IInterface> GetEventObject() { return FEventObject; }

private:
    Rtl::Intf<Rtl::IInterface> FEventObject;
};

// A change of a model object, as the model service announces it (author "AUT_APPLICATION", "ART_MODIFIED").
inline constexpr const char* AUT_APPLICATION = "AUT_APPLICATION";
inline constexpr const char* ART_MODIFIED = "ART_MODIFIED";
// The base of the model's articles: the model object they are about.
class TEMExpModelArticle : public BaseRuntime::TPubArticle {
    TN_CLASS(TEMExpModelArticle, BaseRuntime::TPubArticle)
public:
    using TPubArticle::TPubArticle;
    Rtl::Intf<IEMRoot> GetExpObject() { return FExpObject; }
    void SetExpObject(IEMRoot* value) { FExpObject = value; }

private:
    Rtl::Intf<IEMRoot> FExpObject;
};

class TEMObjectModifiedArticle : public TEMExpModelArticle {
    TN_CLASS(TEMObjectModifiedArticle, TEMExpModelArticle)
public:
    using TEMExpModelArticle::TEMExpModelArticle;
    Rtl::Intf<IEMRoot> GetTarget() { return FTarget; }
    void SetTarget(IEMRoot* value) { FTarget = value; }
    std::string GetPropertyName() { return FPropertyName; }
    void SetPropertyName(const std::string& value) { FPropertyName = value; }
    TModificationType GetModificationType() { return FModificationType; }
    void SetModificationType(TModificationType value) { FModificationType = value; }

private:
    Rtl::Intf<IEMRoot> FTarget;
    std::string FPropertyName;
    TModificationType FModificationType = mtUpdate;
};

inline constexpr const char* ART_DISPATCHER_EVENT = "ART_DISPATCHER_EVENT";

// A dispatcher thread's event that publishes itself (article "ART_DISPATCHER_EVENT" of its author) when it is
// dispatched.
class TEMNelkoPublishEventObject : public BaseRuntime::TQblThreadEvent {
    TN_CLASS(TEMNelkoPublishEventObject, BaseRuntime::TQblThreadEvent)
public:
    explicit TEMNelkoPublishEventObject(std::string author) : FAuthor(std::move(author)) {}
    const std::string& Author() const { return FAuthor; }

protected:
    void DoDispatchEvent() override;

private:
    std::string FAuthor;
};

struct IBaseRun;

// What the experiment's data can be given to.
struct IExperimentDataSource : Rtl::IInterface {
    TN_INTERFACE(IExperimentDataSource, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E30}");
    // Nil while the experiment has none.
    virtual Rtl::Intf<IAnlsAndSampleInfo> GetAnlsAndSampleInfo() = 0;
    // The run (see intRun.h); nil while the experiment has none.
    virtual Rtl::Intf<IBaseRun> GetRun() = 0;
    // The experiment's subset list (a sample subset list); nil while it has none.
    virtual Rtl::Intf<IEMList> GetSubsets() = 0;
    // The later operations (defaults raise EEMException 1049); the name, identity and dates are those of the
    // object's IEMPersistent.
    // The sample list (an ISampleList).
    virtual Rtl::Intf<IEMList> GetSamples();
    // The colour compensations (an IColorCompensationList).
    virtual Rtl::Intf<IEMList> GetColorCompensations();
    // The instrument family's selector information; nil for the base experiment.
    virtual Rtl::Intf<Rtl::IInterface> GetSelectorInfo();
    virtual void AddExtData(IExperimentDataSource* data);
    virtual Rtl::Intf<IExperimentDataSource> FindExtData(const std::string& name, double time);
};
struct IExpDataAware : Rtl::IInterface {
    TN_INTERFACE(IExpDataAware, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E31}");
    virtual void SetExpData(IExperimentDataSource* data) = 0;
};

// ---- Colour compensation and acquisition provider
struct IBaseAcquisitionStore;
struct ISamplePosList;
struct ISampleList;
// A colour-compensation data set: fluorescence U x (1 + D) x D (temperature node, blank then dyes, channel
// page), temperatures U x 1 x 1, one can-compensate flag and one name (a channel's wavelength description)
// per dye.
struct TCCSmoothedDataRec {
    BaseRuntime::TtcFloatCube Fluorescence;
    BaseRuntime::TtcFloatCube Temperature;
    BaseRuntime::TtcBooleanArray CanCompensate;
    BaseRuntime::TtcStringArray DyeNames;
};
struct ICCSmoothedData : Rtl::IInterface {
    TN_INTERFACE(ICCSmoothedData, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E42}");
    // Only while the can-compensate array is empty: Count entries, each Value.
    virtual void SetAvailableSamples(std::int32_t count, bool value) = 0;
    virtual BaseRuntime::TtcBooleanArray GetAvailableChannels() = 0;
    virtual std::int32_t GetChannelCount() = 0;
    virtual TCCSmoothedDataRec GetData() = 0;
    virtual void SetData(const TCCSmoothedDataRec& value) = 0;
    // The first dye of the name (exact, case-sensitive); -1 when none.
    virtual std::int32_t IndexOfDye(const std::string& name) = 0;
};
struct IDetectionFormat;
struct ISampleSubset;
struct IBaseRun;
// The colour compensation of a run: a copy of a calibration data set, the channels of the run to compensate and,
// per cycle program, the compensated fluorescence computed over the run's acquisition store.
struct IColorCompensation : Rtl::IInterface {
    TN_INTERFACE(IColorCompensation, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E40}");
    // Computes the missing compensated cubes; warnings are put to the subscribers of the warning article
    // unless ignored. False (and every cube emptied) when compensation failed or was refused.
    virtual bool Calculate(bool ignoreWarnings) = 0;
    // From a freshly made data set: the channels whose wavelength description is one of its dyes.
    virtual void Initialize(const TCCSmoothedDataRec& data, ISampleSubset* subset, std::uint32_t programNo,
                            IExperimentDataSource* source) = 0;
    // Subset, capacity and detection format from the source's run; nothing else.
    virtual void Initialize(ISampleSubset* subset, IExperimentDataSource* source) = 0;
    // From an external object: the format's channels with the same filters as the given ones (nil: all the
    // object can compensate) are requested; 1307 when it can compensate fewer than two of the format's channels.
    virtual void Initialize(IDetectionFormat* format, std::int32_t maxSamples, struct IExternalCC* external,
                            struct IChannelList* channels) = 0;
    // The same from the detection format and capacity of the experiment's run (an IEMExperiment).
    virtual void Initialize(Rtl::IInterface* experiment, struct IExternalCC* external, struct IChannelList* channels) = 0;
    // A new list (the format's class, owned by this object) of copies of the requested active channels.
    virtual Rtl::Intf<struct IChannelList> CompensatedChannels() = 0;
    // Re-binds a loaded object to its run (store, format, capacity) and computes what is missing.
    virtual void LoadCompleted(IBaseRun* run, ISampleSubset* subset) = 0;
    // The data set's dye count (0 without a data set).
    virtual std::int32_t GetChannelCount() = 0;
    virtual Rtl::Intf<IDetectionFormat> GetDetectionFormat() = 0;
    virtual std::string GetDisplayName() = 0;
    // The identifier that names the compensation in calculator inputs.
    virtual std::string GetId() = 0;
    virtual bool GetIsValid() = 0;
    virtual std::string GetSelectedChannelString() = 0;
    virtual Rtl::Intf<ICCSmoothedData> GetSmoothedData() = 0;
    virtual std::string GetSourceID() = 0;
    virtual std::string GetSourceInstrumentID() = 0;
    virtual std::string GetSourceName() = 0;
    virtual bool GetUniversal() = 0;
    // The compensated fluorescence of the program (-1: every program, merged), indexed [sample][acquisition]
    // [channel]; empty when there is none.
    virtual TFloatCube GetCompensated(std::int32_t programNo) = 0;
    // Whether active channel i of the run's format is to be compensated; outside the array a range error.
    virtual bool GetIsChannelCompensated(std::int32_t index) = 0;
    virtual bool GetRequestedChannels(std::int32_t index) = 0;
    virtual void SetDetectionFormat(IDetectionFormat* format) = 0;
    virtual void SetMaxPossibleSamples(std::int32_t value) = 0;
    virtual void SetSubset(ISampleSubset* subset) = 0;
    virtual void SetUncompensated(IBaseAcquisitionStore* store) = 0;
};
struct IChannelList;
// The stored result of a calibration run, from which compensations of later runs are made. (Its name and UID
// are those of the same object's IEMPersistent.)
struct IExternalCC : Rtl::IInterface {
    TN_INTERFACE(IExternalCC, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E45}");
    virtual std::int32_t GetChannelCount() = 0;
    // The active channels of the list (the objects themselves) that this calibration can compensate.
    virtual Rtl::Intf<IChannelList> GetChannelOverlap(IChannelList* channels) = 0;
    virtual Rtl::Intf<IChannelList> GetChannels() = 0;
    virtual std::string GetChemistryTag() = 0;
    virtual Rtl::Intf<ICCSmoothedData> GetSmoothedData() = 0;
    virtual double GetInstrumentCalibrationDate() = 0;
    virtual std::string GetInstrumentID() = 0;
    virtual double GetRunDate() = 0;
    virtual bool GetUniversal() = 0;
    // Reports "ColorCompId" when the value changes.
    virtual void SetColorCompID(const std::string& value) = 0;
};
// The write side of the external object (with its chemistry tag, which the calibration analysis sets).
struct IExternalCCMutable : Rtl::IInterface {
    TN_INTERFACE(IExternalCCMutable, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E47}");
    // The facts of a saved calibration experiment and the samples at the positions (1312 when it is not saved).
    virtual void InitFromExperiment(IExperimentDataSource* source, ISampleSubset* subset,
                                    BaseRuntime::IIntegerList* samples) = 0;
    virtual void UpdateDisplayData(const TFloatCube& flo, const TFloatCube& temp) = 0;
    virtual void SetExperimentName(const std::string& value) = 0;
    virtual void SetInstrumentId(const std::string& value) = 0;
    virtual void SetRunDate(double value) = 0;
    virtual void SetChemistryTag(const std::string& value) = 0;
};
struct ICCAnalysisColorCompensation : IColorCompensation {
    TN_INTERFACE(ICCAnalysisColorCompensation, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E43}");
    virtual std::string GetExperimentID() = 0;
    virtual void SetExperimentID(const std::string& value) = 0;
    // Empties every compensated cube; the program numbers stay.
    virtual void ClearCalculation() = 0;
    virtual bool HasCompensatedData(std::int32_t programNo) = 0;
};
// Reads a run's acquisitions, handing out compensated fluorescence in place of the store's own when a colour
// compensation is attached (temperatures, times and cycle numbers still come from the store).
struct IAcquisitionProvider : Rtl::IInterface {
    TN_INTERFACE(IAcquisitionProvider, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E41}");
    // The attached colour compensation; nil for plain store data.
    virtual Rtl::Intf<IColorCompensation> GetCC() = 0;
    virtual std::uint32_t GetLastAcqTime() = 0;
    virtual std::vector<std::int32_t> CalcAcqPrograms() = 0;
    virtual void CreateAcquisitionCubes(std::int32_t program, TAcqCubeSet types, TFloatCube& fluor, TFloatCube& temp,
                                        TAcqTimeCube& time) = 0;
    virtual void GetFluorCycles(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor, TFloatCube& cycles,
                                TSampleNoArray& sampleNos) = 0;
    virtual void GetFluorCycles(std::int32_t program, ISampleList* samples, TFloatCube& fluor, TFloatCube& cycles,
                                TSampleNoArray& sampleNos) = 0;
    virtual void GetFluorTemp(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor, TFloatCube& temp,
                              TSampleNoArray& sampleNos) = 0;
    virtual void GetFluorTemp(std::int32_t program, ISampleList* samples, TFloatCube& fluor, TFloatCube& temp,
                              TSampleNoArray& sampleNos) = 0;
    virtual void SetAcquisitionStore(IBaseAcquisitionStore* store) = 0;
    virtual void SetCC(IColorCompensation* cc) = 0;
    virtual void StartReading() = 0;
    virtual void StopReading() = 0;
};

// ---- Unit constants and routines

inline constexpr TColor DefaultColors[12] = {0xFF8000, 0x0000FF, 0x30D700, 0xFF00FF, 0x808080, 0x12D7FA,
                                             0x000097, 0xFFFF0F, 0x404000, 0x4080FF, 0xFD0299, 0x26C4B8};
inline constexpr const char* DefAnalysisModes[4] = {"None", "Quantification", "Melting Curves", "Color Compensation"};
inline constexpr const char* StepAcqModes[4] = {"None", "Single", "Continuous", "Step"};
using TATAcquisitionMode = std::int32_t;
// The integer type whose values 0..3 stream and display as "None", "Single", "Continuous", "Step" (registered
// with the run-time library's integer-constant mapping while the library is loaded).
Rtl::PTypeInfo TATAcquisitionModeTypeInfo();

namespace intDUDuvModel {
// Gives an object that takes experiment data the data source.
void UpdateExpData(Rtl::IInterface* obj, IExperimentDataSource* data);
// The folder of backups: "BackupDir" of the model service's configuration (default "Backup") beside a program
// folder named "Bin", else inside the program's folder; made when missing.
std::string GetBackupPath();
// Exports the experiment into a new "$RUN$XXXX.kxo" backup and deletes the oldest backup when there are more
// than ten; never raises (failures are reported silently).
void BackupExperiment(IEMRoot* experiment);
// The backup step itself: exports the experiment through the exporter into a new "$RUN$XXXX.kxo" file of the
// folder, then deletes the oldest "$RUN$*.kxo" file when there are more than ten. Raises what fails.
using TBackupExporter = std::function<void(const std::string& fileName, IEMRoot* experiment)>;
void BackupExperimentTo(const std::string& folder, IEMRoot* experiment, const TBackupExporter& exporter);
// Waits for nothing: the relay is the main loop's, so there is no thread to stop.
void ClearInternalThreads();
} // namespace intDUDuvModel

} // namespace BaseModel
