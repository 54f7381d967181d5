/*
 * Implements the base classes of the model objects: change notification and update brackets in
 * TEMRoot, the name in TEMNamedObject, and identity, audit data and storage state in
 * TEMPersistent. A change enters through Modified, moves to the main thread if needed, reaches the
 * object's own handlers in DoModified and then climbs to the parent. TEMPersistent hooks into that
 * path to mark itself dirty and stamp the time. Between BeginUpdate and EndUpdate changes are
 * collected and leave as one refresh. The unit routines at the end write run backups and register
 * identifiers at program start.
 */
#include "model/intDUDuvModel.h"

#include "foundation/base/streams/QblXMLFiler.h"
#include "foundation/base/strings/QblWin95.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/impexp/intImpExp.h"
#include "foundation/util/system/tcFiles.h"
#include "foundation/framework/properties/impQblDefProperties.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "model/impDUDuvModel.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/uPersStateMachine.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Format.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Variant.h"
#include "platform/sys/TextCase.h"

#include <filesystem>
#include <map>
#include <mutex>

using namespace BaseRuntime;
using Rtl::Intf;

namespace BaseModel {

// ---- Silent reports and published handler names

void ReportSilentException(std::uint32_t errorNo, TNelkoExceptionSeverity severity, std::exception_ptr e) {
    // The error handler is optional: without an installed framework, or when it has no handler,
    // the text goes to the debug output instead.
    if (NelkoInstalled()) {
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            // Number 0 means that the caller has no number of its own; the severity argument is
            // then not passed on and the handler gets just the exception.
            if (errorNo == 0)
                handler->SilentException(e, 0);
            else
                handler->SilentException(errorNo, severity, e, 0);
            return;
        }
    }
    Core::OutputDebugString(Core::Format("Error %d: %s", {std::int32_t(errorNo), ExceptionMessage(e)}));
}

namespace {

// Lock and map live inside functions so that they are built on first use. Handler names can then
// be published while other units are still starting, whatever order those are initialised in.
std::mutex& NamesLock() {
    static std::mutex m;
    return m;
}
std::map<void (*)(), std::string>& Names() {
    static std::map<void (*)(), std::string> names;
    return names;
}

} // namespace

// The key is the code address alone, without the object. All instances that register the same
// method therefore share one name, and publishing again replaces it.
void PublishHandlerName(const TMethodRecord& handler, const std::string& qualifiedName) {
    std::lock_guard lock(NamesLock());
    Names()[handler.Code] = qualifiedName;
}

// Returns a copy made under the lock, or an empty string for a handler without a published name.
std::string PublishedHandlerName(const TMethodRecord& handler) {
    std::lock_guard lock(NamesLock());
    auto it = Names().find(handler.Code);
    return it == Names().end() ? std::string() : it->second;
}

namespace {

// The list that collects the changed objects of an update bracket: the model service's "EMList" when one
// runs, else the plain list.
Intf<IEMList> CreateChangedObjectsList() {
    Intf<IEMList> list;
    if (intDUDuvModelSvc::ExpModelIsLoaded())
        list = Rtl::Supports<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("EMList", nullptr, ""));
    if (!list) list = Intf<IEMList>(static_cast<IEMList*>(Rtl::New<TEMList>()));
    // The list merely notes which objects changed during the bracket; it must not own them, or
    // letting the list go would affect objects that belong elsewhere.
    list->SetOwnsItems(false);
    return list;
}

} // namespace

// ---- TEMRoot

TEMRoot::~TEMRoot() {
    delete FModifiedHandlers;
    delete FUpdateChangedNames;
}

// Brings the fields to their cleared state once the object is built. Nothing is broadcast, as the
// first argument is false.
void TEMRoot::Constructed() {
    TVodRoot::Constructed();
    Clear(false, false);
}

void TEMRoot::BeforeDestruction() {
    Finalize();
    TVodRoot::BeforeDestruction();
}

// Passes a source that is not a TEMRoot to the base class. Otherwise the object class is taken
// over, but just when this object has none and the source's class stands for exactly this native
// class; an object of a derived native class does not adopt it.
void TEMRoot::Assign(Rtl::TPersistent* source) {
    auto* src = dynamic_cast<TEMRoot*>(source);
    if (!src) {
        TVodRoot::Assign(source);
        return;
    }
    if (!FObjectClass && src->FObjectClass && src->FObjectClass->GetNativeClass() == &ClassType())
        FObjectClass = src->FObjectClass;
}

// The schema class name takes precedence over the native class identifier when an object class is
// set.
std::string TEMRoot::GetClassId() { return FObjectClass ? FObjectClass->GetName() : TVodRoot::GetClassId(); }

void TEMRoot::AddModifiedHandler(const TModificationEvent& handler) {
    if (!FModifiedHandlers) FModifiedHandlers = new TMulticastEvents();
    FModifiedHandlers->Add(TMethodRecord(handler));
}

void TEMRoot::RemoveModifiedHandler(const TModificationEvent& handler) {
    if (FModifiedHandlers) FModifiedHandlers->Remove(TMethodRecord(handler));
}

void TEMRoot::Modified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    if (Core::isMainThread()) {
        ModifiedOnMainThread(target, propertyName, type);
        return;
    }
    // A worker's change runs on the main thread, in the order workers sent theirs, while the worker waits.
    // Handlers' exceptions stay on the main thread (the broadcast logs them); anything else raised there is
    // logged and raised again here.
    Intf<IEMRoot> self(AsEMRoot());
    // Both objects are held by counted references while the worker waits, so neither can be freed
    // before the main thread has dealt with the change.
    Intf<IEMRoot> keptTarget(target);
    // Capturing by reference is possible because the worker does not go on until the block has
    // run. A worker must not call Modified while it holds a lock that the main thread may need, as
    // both would then wait for each other.
    Core::send([&] {
        try {
            self->Modified(keptTarget.get(), propertyName, type);
        } catch (...) {
            ReportSilentException(0, NelkoES_Unknown, std::current_exception());
            throw;
        }
    });
}

// The modify state has three values: 0 is unchanged, 1 means a change is announced, 2 means it has
// happened. It is set before the broadcast so that handlers already see a modified object. A
// non-persistent update leaves the state alone.
void TEMRoot::ModifiedOnMainThread(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    if (type != mtNonPersistentUpdate) FModifyState = 2;
    DoModified(target, propertyName, type);
    DoNotifyParent(target, propertyName, type);
}

// Broadcasts to the object's own handlers, or merely records the change while an update bracket is
// open. Derived classes add their own steps around this one.
void TEMRoot::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    if (!Core::isMainThread()) throw Rtl::EAssertionFailed("DoModified not in main thread!!");
    // Inside a bracket the change is counted and its property name and target are kept for
    // EndUpdate. No handler runs, and DoNotifyParent is silent under the same condition.
    if (FUpdateCount > 0) {
        ++FUpdateChangeCount;
        if (FUpdateChangedNames) FUpdateChangedNames->Add(propertyName);
        if (FUpdateChangedObjects) FUpdateChangedObjects->Add(target, false);
        return;
    }
    if (!FModifiedHandlers) return;
    // Runs from the last handler to the first, so a handler can remove itself without another
    // being skipped. With three handlers, if number 2 removes two of them the count falls to 1;
    // index 1 is then passed over and index 0 still runs.
    for (std::int32_t i = FModifiedHandlers->GetCount() - 1; i >= 0; --i) {
        if (i >= FModifiedHandlers->GetCount()) continue; // a handler removed others meanwhile
        TMethodRecord record = FModifiedHandlers->GetEventHandlers(i);
        TModificationEvent handler = record.As<void(Rtl::TObject*, IEMRoot*, const std::string&, TModificationType)>();
        try {
            handler(this, target, propertyName, type);
        } catch (Rtl::Exception& e) {
            if (record.Data) {
                try {
                    // The exception details are saved before the message is rewritten below.
                    if (NelkoInstalled())
                        if (Intf<IErrorHandler> eh = Nelko()->GetErrorHandler()) eh->SaveCurrentExceptionInfo();
                    std::string name = PublishedHandlerName(record);
                    // The exception was caught by reference, so the new text naming the receiver
                    // is also what the report after this block carries.
                    if (!name.empty())
                        e.SetMessage(Core::Format("An error occured when trying to broadcast to %s:\r\n%s",
                                                  {name, e.Message()}));
                } catch (...) {
                }
            }
            // A failing handler is reported under number 999 and the loop goes on, so the
            // remaining handlers still hear of the change. This holds for Rtl exceptions; other
            // kinds leave the loop.
            ReportSilentException(999, NelkoES_Unknown, std::current_exception());
        }
    }
}

// Silent while a bracket is open. The refresh sent when the outermost bracket closes has a count
// of 0 again and so does reach the parent.
void TEMRoot::DoNotifyParent(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    if (FUpdateCount == 0 && FParentNotification) FParentNotification(this, target, propertyName, type);
}

// Translates an incoming notification into the matching call on this object. The original target
// is kept, so a receiver further up still learns which object changed.
void TEMRoot::OnModifiedHandler(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                                TModificationType type) {
    switch (type) {
    case mtModifying: Modifying(propertyName); break;
    case mtClearModifying: ClearModifying(); break;
    default: Modified(target, propertyName, type); break;
    }
}

// Announces a coming change, once: after the first call the state is no longer 0 and further calls
// return at once.
void TEMRoot::Modifying(const std::string& propertyName) {
    if (FModifyState != 0) return;
    // Set before the calls below, so that a notification which leads back here ends at the test
    // above instead of recursing.
    FModifyState = 1;
    try {
        DoModifying(propertyName);
        if (FParentNotification) FParentNotification(this, AsEMRoot(), propertyName, mtModifying);
    } catch (...) {
        // A step may refuse the change by throwing. The state goes back to 0 so that the next
        // attempt is announced again.
        FModifyState = 0;
        throw;
    }
}

// Withdraws an announcement that no change has followed. Once the state is 2 this does nothing, so
// a real change is never lost here.
void TEMRoot::ClearModifying() {
    if (FModifyState == 1 && FParentNotification) FParentNotification(this, nullptr, std::string(), mtClearModifying);
    // The state is tested again because the parent's handler has run in between and may have
    // changed it.
    if (FModifyState == 1) ClearModified();
}

void TEMRoot::BeginUpdate() {
    // Runs before the count rises, so if the preparation throws, the object is not left inside a
    // bracket.
    if (FUpdateCount == 0) doBeginUpdate();
    ++FUpdateCount;
}

// Prepares empty collections for the outermost bracket; nested BeginUpdate calls share them.
void TEMRoot::doBeginUpdate() {
    FUpdateChangeCount = 0;
    delete FUpdateChangedNames;
    FUpdateChangedNames = new Rtl::TStringList();
    // The list is sorted and ignores duplicates, so a property changed three times in one bracket
    // is named once.
    FUpdateChangedNames->SetSorted(true);
    FUpdateChangedNames->SetDuplicates(Rtl::dupIgnore);
    FUpdateChangedObjects = CreateChangedObjectsList();
}

// Closes one level, and a call without an open bracket is ignored. After two BeginUpdate calls,
// the first EndUpdate lowers the count from 2 to 1 and returns; the second reaches 0 and sends the
// refresh.
void TEMRoot::EndUpdate() {
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount != 0) return;
    // The collections are taken out of the fields before the broadcast, so a handler that opens a
    // new bracket fills fresh ones and cannot disturb those being reported.
    Intf<IEMList> objects = std::move(FUpdateChangedObjects);
    FUpdateChangedObjects = nullptr;
    Rtl::TStringList* names = std::exchange(FUpdateChangedNames, nullptr);
    try {
        doEndUpdate(objects.get(), names);
    } catch (...) {
        delete names;
        throw;
    }
    delete names;
}

// Sends a single mtRefresh whose target is the list of changed objects and whose property name is
// the comma-separated list of names. Two changes of the name and one of SWVersion give a count of
// 3 but two names. Without changes nothing is sent.
void TEMRoot::doEndUpdate(IEMList* changedObjects, Rtl::TStrings* changedNames) {
    if (FUpdateChangeCount > 0)
        Modified(changedObjects, changedNames ? changedNames->CommaText() : std::string(), mtRefresh);
}

// The fields are emptied in DoClear, which derived classes extend, and one mtClear follows for the
// whole object when notify is set.
void TEMRoot::Clear(bool notify, bool deep) {
    DoClear(notify, deep);
    if (notify) Modified(AsEMRoot(), std::string(), mtClear);
}

// Ties a child to this object in both directions: the child knows its owner, and its changes are
// reported to the parent handler.
void TEMRoot::SetupChildModification(IEMRoot* child) {
    if (!child) return;
    child->SetOwner(AsEMRoot());
    child->SetupParentNotification(ParentHandler());
}

// Cuts both ties to the parent, so later changes no longer call into it.
void TEMRoot::FinalizeParent(Rtl::TObject* parent) {
    SetOwner(nullptr);
    FParentNotification = nullptr;
}

// Creates an object of the same schema class, or of the same native class when no schema class is
// set, and copies the content into it. The result is null when the service creates nothing.
Intf<IEMRoot> TEMRoot::CreateClone(IEMRoot* owner) {
    Intf<IEMExpModelService> svc = intDUDuvModelSvc::ExpModel();
    Intf<IEMRoot> clone = FObjectClass ? svc->CreateObject(FObjectClass.get(), owner, std::string())
                                       : svc->CreateObject(&ClassType(), owner, std::string());
    if (clone) clone->AssignIntf(AsIntfPersistent());
    return clone;
}

// The extension is the service that owns the schema class. Null when there is no class, no owner
// service, or the service does not offer the interface.
Intf<IExpModelExtension> TEMRoot::GetModelExtension() {
    if (!FObjectClass) return nullptr;
    Intf<IService> owner = FObjectClass->GetOwnerService();
    return owner ? Rtl::Supports<IExpModelExtension>(owner) : nullptr;
}

void TEMRoot::ApplyTemplate(IEMTemplate* aTemplate) {
    if (aTemplate) aTemplate->ApplyTo(AsEMRoot());
}

void TEMRoot::BeforeApplyTemplate(IEMTemplate*) { Modified(AsEMRoot(), std::string(), mtBeforeTemplate); }
void TEMRoot::AfterApplyTemplate(IEMTemplate*) { Modified(AsEMRoot(), std::string(), mtTemplateApplied); }

void TEMRoot::GetTemplateAlternatives(Rtl::TStrings* list) {
    if (list && FObjectClass) list->Add(FObjectClass->GetName());
}

Intf<IEMRoot> TEMRoot::GetTemplateObject(const std::string&) { return Intf<IEMRoot>(AsEMRoot()); }

// Dispatches a call by name. ApplyTemplate needs exactly one argument that supports IEMTemplate;
// another name without arguments is read as an object property, and with arguments it is an error.
Intf<Rtl::IInterface> TEMRoot::CallFunction(const std::string& name, const std::vector<Rtl::Variant>& params) {
    if (name == "ApplyTemplate") {
        uZDSystem::CheckParameterCount(1, static_cast<int>(params.size()), name);
        Intf<IEMTemplate> t = Rtl::Supports<IEMTemplate>(params[0].AsInterface());
        if (!t)
            throw EEMException("The parameter passed to the ApplyTemplate method was not a template!", 1022,
                               NelkoES_Warning);
        ApplyTemplate(t.get());
        return nullptr;
    }
    if (!params.empty())
        throw EEMException(NelkoFmt, "No method or object property named \"%s\"!", {name}, 1023, NelkoES_Warning);
    // An unknown property name gives null here, not an exception.
    return Intf<Rtl::IInterface>(GetEMRootProperty(name).get());
}

// Looks the name up among the published properties. Null for an unknown name, for a property that
// is not an interface, for an empty value and for a value that is not a model object.
Intf<IEMRoot> TEMRoot::GetEMRootProperty(const std::string& name) {
    const Rtl::TPropInfo* prop = Rtl::GetPropInfo(this, name);
    if (!prop || !prop->PropType || prop->PropType->Kind != Rtl::tkInterface) return nullptr;
    Intf<Rtl::IInterface> value = Rtl::GetInterfaceProp(this, prop);
    return value ? Rtl::Supports<IEMRoot>(value) : nullptr;
}

// Follows a dotted path one property at a time. For "A.B.C" this object resolves "A" and hands
// "B.C" to the result. A null along the way ends the walk with null, and the empty path is the
// object itself, so "A." gives the same as "A".
Intf<IEMRoot> TEMRoot::EvaluatePath(const std::string& path) {
    if (path.empty()) return Intf<IEMRoot>(AsEMRoot());
    std::size_t dot = path.find('.');
    Intf<IEMRoot> head = GetEMRootProperty(path.substr(0, dot));
    if (dot == std::string::npos || !head) return head;
    return head->EvaluatePath(path.substr(dot + 1));
}

// Writes the child's summary as a group of its own. A null child, or one that offers no summary,
// leaves no trace in the output.
void TEMRoot::SaveChildSummary(IEMRoot* child, TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    Intf<ISummarySource> source = child ? Rtl::Supports<ISummarySource>(child) : nullptr;
    if (!source) return;
    writer->OpenGroup(source->GetSummaryRoot());
    try {
        source->SaveSummary(verbosity, writer);
    } catch (...) {
        // The group is closed on failure too, so that opened and closed groups stay balanced in
        // the writer.
        writer->CloseGroup();
        throw;
    }
    writer->CloseGroup();
}

TQblPropData TEMRoot::GetPropData(const std::string& propName) { return intQblProperty::CreateRTTIPropData(this, propName); }

Intf<IQblProperty> TEMRoot::GetPropByName(const std::string& propName) {
    return impQblDefProperties::PF()->CreateProperty(static_cast<IQblPropertyAware*>(this), propName);
}

// ---- TEMNamedObject

const Rtl::TPropertyTable& TEMNamedObject::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TEMNamedObject>()
            .Property("Name", [](TEMNamedObject& o) { return o.GetName(); },
                      [](TEMNamedObject& o, const std::string& v) { o.SetName(v); })
            .Build();
    return table;
}

// Asks the source through GetName, so a stored source yields the name of its folder entry. The
// field is set directly, without a notification.
void TEMNamedObject::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    if (auto* named = dynamic_cast<TEMNamedObject*>(source)) FName = named->GetName();
}

bool TEMNamedObject::EquivalentTo(IIntfPersistent* other) {
    if (!TEMRoot::EquivalentTo(other)) return false;
    Intf<IEMNamedObject> named = other ? Rtl::Supports<IEMNamedObject>(other) : nullptr;
    return named && named->GetName() == GetName();
}

// Setting the present name again is no change and is not reported.
void TEMNamedObject::SetName(const std::string& value) {
    if (value == FName) return;
    // Comes before the report: when the name is refused by an exception, no change has been
    // announced.
    DoSetName(value);
    Modified(AsEMRoot(), "name", mtUpdate);
}

void TEMNamedObject::DoSetName(const std::string& value) {
    static const std::string forbidden = "\":/";
    if (value.find(forbidden) != std::string::npos)
        throw EEMException(NelkoFmt, "Cannot change Name to '%s'; '%s' is not allowed.", {value, forbidden}, 1024,
                           NelkoES_Warning);
    FName = value;
}

void TEMNamedObject::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    FName.clear();
}

// A stream without a name leaves the present one in place.
void TEMNamedObject::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    FName = reader->ReadString("name", FName);
}

void TEMNamedObject::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteString(FName, "name");
}

void TEMNamedObject::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TEMRoot::SaveSummary(verbosity, writer);
    writer->WriteString(FName, "name");
}

// ---- TEMPersistent

namespace {
constexpr TQblStreamOptions WithoutIdentity = 16;

} // namespace

const Rtl::TPropertyTable& TEMPersistent::PublishedProperties() {
    using P = TEMPersistent;
    // Built on the first call and then shared by all objects of the class. The two times are
    // stored as doubles, so their date type is given explicitly.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("Created", Rtl::BuiltinTypeInfo(Rtl::btDateTime), [](P& o) { return o.GetCreated(); },
                      [](P& o, double v) { o.SetCreated(v); })
            .Property("LastModified", Rtl::BuiltinTypeInfo(Rtl::btDateTime), [](P& o) { return o.GetLastModified(); },
                      [](P& o, double v) { o.SetLastModified(v); })
            .ReadOnly("LastModifiedBy", [](P& o) { return o.GetLastModifiedBy(); })
            .ReadOnly("LastModifiedByName", [](P& o) { return o.GetLastModifiedByName(); })
            .Property("SWVersion", [](P& o) { return o.GetSWVersion(); },
                      [](P& o, const std::string& v) { o.SetSWVersion(v); })
            .Property("TemplateDisabler", [](P& o) { return o.GetTemplateDisabler(); },
                      [](P& o, const std::string& v) { o.SetTemplateDisabler(v); })
            .Build();
    return table;
}

// The template lists must exist before the base class runs: its construction ends in Clear, and
// DoClear of this class empties both lists.
void TEMPersistent::AfterConstruction() {
    FAppliedTemplates = new Rtl::TStringList();
    FAppliedTemplateOwners = new Rtl::TStringList();
    TEMNamedObject::AfterConstruction();
    // The construction's Clear has just set Created to now (one reading of the clock per object).
    FCreatedBy.clear();
    FCreatedByName.clear();
    // GetLockState treats -1 as no particular revision.
    FRevision = -1;
}

TEMPersistent::~TEMPersistent() {
    delete FAppliedTemplates;
    delete FAppliedTemplateOwners;
    // The state is told while the handler list still exists, but after the template lists are
    // gone, so its Destroying must not use those. An object that never left the transient state
    // has no state pointer to tell.
    if (FPTState) FPTState->Destroying(AsPC());
    delete FStateHandlers;
}

Rtl::HRESULT TEMPersistent::QueryInterface(const Rtl::TGUID& iid, void** obj) {
    // This base interface is answered through the IPersistenceCapable branch, the same route the
    // other calls in this class use. The reference added here belongs to the caller.
    if (iid == IBasePersistenceCapable::IID) {
        auto* p = static_cast<IBasePersistenceCapable*>(static_cast<IPersistenceCapable*>(this));
        p->_AddRef();
        *obj = p;
        return Rtl::S_OK;
    }
    return TVodRoot::QueryInterface(iid, obj);
}

// Unlinks the object from storage as its last references go. The count is read before it is
// lowered, so 2 means that one other reference remains after this call.
std::int32_t TEMPersistent::_Release() {
    const std::int32_t count = TIntfPersistent::GetRefCount();
    // Eviction can release the remaining reference and so enter this method again. FReleasing
    // makes that inner call an ordinary release instead of a second eviction.
    if (count == 2 && !FReleasing && GetIsPersistent()) {
        FReleasing = true;
        try {
            if (Intf<IPersistenceMgrImpl> impl =
                    FPersistenceMgr ? Rtl::Supports<IPersistenceMgrImpl>(FPersistenceMgr) : nullptr)
                impl->EvictObject(static_cast<IBasePersistenceCapable*>(AsPC()));
            // A count of 1 shows that the eviction gave up the other reference. The reference
            // being released is then the last, and the folder entry must forget the object before
            // it is destroyed.
            if (TIntfPersistent::GetRefCount() == 1) SetObjectEntry(nullptr);
        } catch (...) {
            FReleasing = false;
            throw;
        }
        FReleasing = false;
    } else if (count == 1) {
        SetObjectEntry(nullptr);
    }
    return TVodRoot::_Release();
}

// Two stored objects are equal when their UIDs match, whatever their content. A stored and an
// unstored object are never equal, and two unstored ones are compared by the base class.
bool TEMPersistent::Equals(IIntfPersistent* other) {
    Intf<IEMPersistent> p = other ? Rtl::Supports<IEMPersistent>(other) : nullptr;
    Intf<IPersistenceCapable> pc = other ? Rtl::Supports<IPersistenceCapable>(other) : nullptr;
    if (!p || !pc) return TEMNamedObject::Equals(other);
    const bool mine = GetIsPersistent(), theirs = pc->GetIsPersistent();
    if (mine != theirs) return false;
    if (mine) return FUID == p->GetUID();
    return TEMNamedObject::Equals(other);
}

bool TEMPersistent::SameInterfaceInstance(Rtl::IInterface* other) {
    if (!other) return false;
    if (Intf<IIntfPersistent> ip = Rtl::Supports<IIntfPersistent>(other)) return ip->SameInstance(static_cast<Rtl::TObject*>(this));
    // One object can have several interface pointers with different addresses. Both sides are
    // asked for IInterface first, so that the comparison is about the object and not the
    // interface.
    Intf<Rtl::IInterface> a = Rtl::Supports<Rtl::IInterface>(other);
    Intf<Rtl::IInterface> b = Rtl::Supports<Rtl::IInterface>(static_cast<IEMPersistent*>(this));
    return a.get() == b.get();
}

// Copies content, not identity: the applied templates and the software version are taken over,
// while UID, owner, audit data and folder entry stay as they are.
void TEMPersistent::Assign(Rtl::TPersistent* source) {
    TEMNamedObject::Assign(source);
    if (auto* src = dynamic_cast<TEMPersistent*>(source)) {
        FAppliedTemplates->Assign(src->FAppliedTemplates);
        FAppliedTemplateOwners->Assign(src->FAppliedTemplateOwners);
        FSWVersion = src->FSWVersion;
    }
}

bool TEMPersistent::EquivalentTo(IIntfPersistent* other) { return TEMNamedObject::EquivalentTo(other); }

// While the object has a folder entry, the entry's name counts and FName is a copy of it.
std::string TEMPersistent::GetName() { return FFolderEntry ? FFolderEntry->GetName() : FName; }

// A linked object cannot be given a name that differs from its entry's. The entry is renamed first
// and EntryNameChanged then brings the copy in line, which passes this test because the names
// agree.
void TEMPersistent::SetName(const std::string& value) {
    if (FFolderEntry && FFolderEntry->GetName() != value)
        throw EEMException(NelkoFmt, "Cannot set name on a %s with a folder entry", {std::string(ClassName())}, 1025,
                           NelkoES_Warning);
    TEMNamedObject::SetName(value);
}

void TEMPersistent::EntryNameChanged() {
    if (FFolderEntry) SetName(FFolderEntry->GetName());
}

void TEMPersistent::SetFolderEntry(IFolderEntry* entry) {
    SetObjectEntry(entry ? Rtl::As<IObjectEntry>(Intf<IFolderEntry>(entry)).get() : nullptr);
}

// Links the object and its folder entry in both directions. The same entry again does nothing,
// null removes the link, and replacing one entry by another throws, so an object must be unlinked
// before it is linked elsewhere.
void TEMPersistent::SetObjectEntry(IObjectEntry* entry) {
    if (FFolderEntry.get() == entry) return;
    Intf<IObjectEntry> old = FFolderEntry;
    FFolderEntry = entry;
    if (old) {
        if (entry) throw Rtl::EAssertionFailed("The object is being linked to a different folder entry!!!");
        if (Intf<IObjectEntryImpl> impl = Rtl::Supports<IObjectEntryImpl>(old)) impl->SetObj(nullptr);
    }
    if (FFolderEntry) {
        if (Intf<IObjectEntryImpl> impl = Rtl::Supports<IObjectEntryImpl>(FFolderEntry))
            impl->SetObj(static_cast<IFSCapable*>(this));
        // Takes the entry's name through DoSetName, not SetName, so linking is not reported as a
        // change and does not make the object dirty.
        DoSetName(FFolderEntry->GetName());
    }
}

std::string TEMPersistent::GetObjClass() {
    Intf<IObjectClass> c = GetObjectClass();
    return c ? c->GetName() : std::string();
}

void TEMPersistent::SetObjClass(const std::string&) {
    throw EEMException("Can't change a TEMPersistent's ObjClass property!", 1026, NelkoES_Warning);
}

void TEMPersistent::SetOwnerUID(const std::string& value) {
    if (value == FOwnerUID) return;
    FOwnerUID = value;
    DoSetOwnerUID();
    // Clearing the owner is not reported as a change; setting a new one is.
    if (!value.empty()) Modified(AsEMRoot(), "OwnerUID", mtUpdate);
}

void TEMPersistent::SetPersistenceMgr(IPersistenceMgr* value) {
    if (FPersistenceMgr.get() == value) return;
    FPersistenceMgr = value;
    PersistenceMgrChanged();
}

void TEMPersistent::SetSWVersion(const std::string& value) {
    if (value == FSWVersion) return;
    FSWVersion = value;
    Modified(AsEMRoot(), "SWVersion", mtUpdate);
}

// Finds the signed-in user through the persistence manager. Both results are empty when there is
// no manager, no security manager or no active user, so callers test for an empty name.
void TEMPersistent::CurrentUser(std::string& uid, std::string& name) {
    uid.clear();
    name.clear();
    if (!FPersistenceMgr) return;
    Intf<ISecurityMgr> sec = Rtl::Supports<ISecurityMgr>(FPersistenceMgr);
    if (!sec) return;
    if (Intf<IEMUser> user = sec->GetActiveUser()) {
        if (Intf<IEMPersistent> persistent = Rtl::Supports<IEMPersistent>(user)) {
            uid = persistent->GetUID();
            name = persistent->GetName();
        }
    }
}

void TEMPersistent::SetCreated(double value) {
    // Stands before the comparison on purpose: Transition calls this with the unchanged time just
    // to have the creator filled in. A creator that is already known is kept.
    if (FCreatedBy.empty() && FCreatedByName.empty()) CurrentUser(FCreatedBy, FCreatedByName);
    if (value == FCreated) return;
    FCreated = value;
    Modified(AsEMRoot(), "Created", mtUpdate);
}

// Does not call Modified, because DoModified calls this method and the two would recurse. The user
// is updated even for an unchanged time, but the previous user stays when nobody is signed in.
void TEMPersistent::SetLastModified(double value) {
    if (value != FLastModified) FLastModified = value;
    std::string uid, name;
    CurrentUser(uid, name);
    if (!name.empty()) {
        FLastModifiedBy = uid;
        FLastModifiedByName = name;
    }
}

// A null pointer stands for the transient state, so a new object needs no state set.
TPersistentState* TEMPersistent::GetPTState() { return FPTState ? FPTState : StateFactory()->Transient; }

bool TEMPersistent::GetIsNew() {
    auto* s = GetPTState();
    auto* f = StateFactory();
    return s == f->Transient || s == f->New || s == f->NewDeleted;
}
// An object in the state New does not count as persistent here; GetIsNew covers it.
bool TEMPersistent::GetIsPersistent() {
    auto* s = GetPTState();
    auto* f = StateFactory();
    return s == f->Clean || s == f->Dirty || s == f->Outdated;
}
bool TEMPersistent::GetIsDeleted() {
    auto* s = GetPTState();
    auto* f = StateFactory();
    return s == f->NewDeleted || s == f->Deleted || s == f->OutdatedDeleted;
}
bool TEMPersistent::GetIsOutdated() { return GetPTState() == StateFactory()->Outdated; }
bool TEMPersistent::GetIsPersistentNew() { return GetPTState() == StateFactory()->New; }

// Leaves other states alone, so an object that is new or already dirty stays as it is.
void TEMPersistent::Dirty() {
    TPersistentState* s = GetPTState();
    if (s == StateFactory()->Clean) s->Dirty(AsPC());
}

void TEMPersistent::Transition(TPersistentState* newState) {
    TPersistentState* old = GetPTState();
    // The creator is recorded when a transient object becomes new, at which point the persistence
    // manager can name the user. An existing creator is kept.
    if (old == StateFactory()->Transient && newState == StateFactory()->New && FCreatedBy.empty()) SetCreated(FCreated);
    // The new state is called twice: here the object still reports the old state, and in
    // TransitionedFrom it reports the new one.
    newState->TransitioningFrom(AsPC(), old);
    FPTState = newState;
    newState->TransitionedFrom(AsPC(), old);
    if (!FStateHandlers) return;
    // Handlers run after the change is complete and receive the state that was left; the present
    // one can be read from the object.
    for (std::int32_t i = 0; i < FStateHandlers->GetCount(); ++i)
        FStateHandlers->GetEventHandlers(i).As<void(IEMPersistent*, TPersistentState*)>()(
            static_cast<IEMPersistent*>(this), old);
}

void TEMPersistent::AddStateEventHandler(const TPersistentStateChangeMethod& handler) {
    if (!FStateHandlers) FStateHandlers = new TMulticastEvents();
    FStateHandlers->Add(TMethodRecord(handler));
}

void TEMPersistent::RemoveStateEventHandler(const TPersistentStateChangeMethod& handler) {
    if (FStateHandlers) FStateHandlers->Remove(TMethodRecord(handler));
}

TLockStateSet TEMPersistent::GetLockState() {
    if (!FPersistenceMgr) return {};
    Intf<ILockInfo> info = FPersistenceMgr->GetLockInfo(static_cast<IBasePersistenceCapable*>(AsPC()));
    TLockStateSet result = intZDPersistence::LockInfoToLockStateSet(info.get());
    Intf<IPersistencePolicy> policy = FPersistenceMgr->GetPolicy();
    // With the audit trail enabled, a revision other than -1 is shown as locked for writing by
    // others, in addition to the real locks.
    if (policy && policy->GetAuditTrailEnabled() && FRevision != -1) result.Include(lsOtherWrite);
    return result;
}

// Access is granted when no check is installed. Otherwise the check decides by the category of the
// object class, which is empty for an object without a class.
bool TEMPersistent::CanAccess(TAccessType accessType) {
    if (!CheckAccess) return true;
    Intf<IObjectClass> c = GetObjectClass();
    return CheckAccess(AsPC(), c ? c->GetCategory() : std::string(), accessType);
}

// The base class is asked first so that its reasons are listed too. A disabler text then refuses
// the template whatever the base answered, and adds itself and an empty line to the reasons.
bool TEMPersistent::CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) {
    bool result = TEMNamedObject::CanApplyTemplate(aTemplate, reasons);
    if (!FTemplateDisabler.empty()) {
        if (reasons) {
            reasons->Add(FTemplateDisabler);
            reasons->Add(std::string());
        }
        return false;
    }
    return result;
}

// The template is recorded after it has been applied, so an exception while applying leaves no
// entry. A template that is not a stored object is applied but not recorded.
void TEMPersistent::ApplyTemplate(IEMTemplate* aTemplate) {
    TEMNamedObject::ApplyTemplate(aTemplate);
    if (aTemplate) TemplateApplied(Rtl::Supports<IEMPersistent>(Intf<IEMTemplate>(aTemplate)).get());
}

// Adds one entry to each of two parallel lists: entry i of the owners belongs to template i. An
// owner who cannot be found is entered as a blank, so that the lists stay the same length.
void TEMPersistent::TemplateApplied(IEMPersistent* aTemplate) {
    if (!aTemplate) return;
    Intf<ISecurityMgr> sec = FPersistenceMgr ? Rtl::Supports<ISecurityMgr>(FPersistenceMgr) : nullptr;
    FAppliedTemplates->Add(aTemplate->GetName());
    std::string ownerName(" ");
    if (Intf<IEMUserList> users = sec ? sec->GetUsers() : nullptr) {
        const std::int32_t index = users->IndexOfUID(aTemplate->GetOwnerUID());
        if (index >= 0)
            if (Intf<IEMNamedObject> owner = Rtl::Supports<IEMNamedObject>(users->GetUsers(index)))
                ownerName = owner->GetName();
    }
    FAppliedTemplateOwners->Add(ownerName);
    Modified(AsEMRoot(), "AppliedTemplates", mtUpdate);
}

Intf<IObjectClassList> TEMPersistent::GetObjectClassesToCreate() {
    Intf<IObjectClassList> list = uZDSystem::CreateObjectClassList();
    DoGetObjectClassesToCreate(list.get());
    return list;
}

bool TEMPersistent::IsReadyToSave(std::string& reason) {
    reason.clear();
    return true;
}

void TEMPersistent::DB_BeforeSave(IPersistenceMgr*) {
    // A creation time of 0 means it is not known; the last modification is then the best available
    // value.
    if (FCreated == 0) SetCreated(FLastModified);
}

// The object becomes dirty when a change is announced, before any field is altered. ClearModified
// takes this back if the change does not come.
void TEMPersistent::DoModifying(const std::string& propertyName) {
    TEMNamedObject::DoModifying(propertyName);
    Dirty();
}

void TEMPersistent::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    // A deletion is broadcast without marking the object dirty or stamping a new time.
    if (type == mtDeleted) {
        TEMNamedObject::DoModified(target, propertyName, type);
        return;
    }
    // Such an update concerns nothing that is stored, so neither the storage state nor the
    // modification time moves.
    if (type == mtNonPersistentUpdate) return;
    // Comes before the broadcast, so that handlers find the object already dirty.
    Dirty();
    TEMNamedObject::DoModified(target, propertyName, type);
    if (GetIsModified()) SetLastModified(NelkoNow());
}

void TEMPersistent::ClearModified() {
    TEMNamedObject::ClearModified();
    TPersistentState* s = GetPTState();
    if (s == StateFactory()->Dirty) s->Loaded(AsPC());
}

// Sets the fields directly instead of through the setters, so the reset is not reported as a
// change and no user is filled in.
void TEMPersistent::ResetAudit() {
    FCreated = NelkoNow();
    FCreatedBy.clear();
    FCreatedByName.clear();
    FLastModified = 0;
    FLastModifiedBy.clear();
    FLastModifiedByName.clear();
}

void TEMPersistent::DoClear(bool notify, bool deep) {
    TEMNamedObject::DoClear(notify, deep);
    ResetAudit();
    FSWVersion.clear();
    FAppliedTemplates->Clear();
    FAppliedTemplateOwners->Clear();
    // A silent clear tells the state directly. With notify set, the mtClear that follows makes the
    // object dirty instead.
    if (!notify) GetPTState()->PersistenceCleared(AsPC());
}

// Detaches the object from the store: entry, manager, UID and audit data go, while the name, the
// software version and the applied templates are not reset here.
void TEMPersistent::ClearPersistent() {
    FPersistenceInfo = nullptr;
    SetObjectEntry(nullptr);
    SetPersistenceMgr(nullptr);
    FUID.clear();
    ResetAudit();
    ClearOwner();
}

void TEMPersistent::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMNamedObject::SaveToStream(writer, owner);
    // With this option the stream holds what the base class wrote, such as the name, and none of
    // the fields below. LoadFromStream tests the same option, so both sides must agree on it.
    if (writer->OptionsAreSet(WithoutIdentity)) return;
    writer->WriteString(FUID, "UID");
    writer->WriteString(FOwnerUID, "OwnerUID");
    uZDSystem::WriteISO8601DateTime(writer, "Created", FCreated);
    writer->WriteString(FCreatedBy, "CreatedBy");
    // The value "unknown" is what loading assumes when the entry is missing, so it need not be
    // written.
    if (FCreatedByName != "unknown") writer->WriteString(FCreatedByName, "CreatedByName");
    uZDSystem::WriteISO8601DateTime(writer, "LastModified", FLastModified);
    writer->WriteString(FLastModifiedBy, "LastModifiedBy");
    writer->WriteString(FLastModifiedByName, "LastModifiedByName");
    if (FAppliedTemplates->Count() > 0) {
        writer->WriteStringlist(FAppliedTemplates, "AppliedTemplates");
        writer->WriteStringlist(FAppliedTemplateOwners, "TemplateOwners");
    }
    writer->WriteString(FSWVersion, "SWVersion");
}

void TEMPersistent::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::LoadFromStream(reader, owner, version);
    if (!reader->OptionsAreSet(WithoutIdentity)) {
        auto readDate = [&](const std::string& key, double current) {
            // The ISO form is tried first. When it cannot be read, the entry is read as a plain
            // date, with the present value as the default.
            double v = current;
            if (uZDSystem::ReadISODateTime(reader, v, key)) return v;
            return reader->ReadDateTime(key, current);
        };
        FUID = reader->ReadString("UID", FUID);
        FOwnerUID = reader->ReadString("OwnerUID", FOwnerUID);
        FCreated = readDate("Created", FCreated);
        // Creator and last editor fall back to fixed defaults, not to the present values, so data
        // of a previous content cannot pass for that of the loaded one. UID, owner and times do
        // keep their present values.
        FCreatedBy = reader->ReadString("CreatedBy", "");
        FCreatedByName = reader->ReadString("CreatedByName", "unknown");
        FLastModified = readDate("LastModified", FLastModified);
        FLastModifiedBy = reader->ReadString("LastModifiedBy", "");
        FLastModifiedByName = reader->ReadString("LastModifiedByName", "");
        reader->ReadStrings(FAppliedTemplates, "AppliedTemplates");
        reader->ReadStrings(FAppliedTemplateOwners, "TemplateOwners");
        FSWVersion = reader->ReadString("SWVersion", FSWVersion);
    }
    while (FAppliedTemplateOwners->Count() < FAppliedTemplates->Count()) FAppliedTemplateOwners->Add(" ");
    // Remembered because changes made while loading finishes would stamp the present time;
    // AfterLoad puts the loaded time back.
    FLoadedLastModified = FLastModified;
}

void TEMPersistent::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::AfterLoad(reader, owner, version);
    FLastModified = FLoadedLastModified;
}

void TEMPersistent::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TEMNamedObject::SaveSummary(verbosity, writer);
    uZDSystem::WriteISO8601DateTime(writer, "Created", FCreated);
    writer->WriteString(FCreatedByName, "CreatedByName");
    uZDSystem::WriteISO8601DateTime(writer, "LastModified", FLastModified);
    writer->WriteString(FLastModifiedByName, "LastModifiedByName");
    if (FAppliedTemplates->Count() > 0) {
        writer->WriteStringlist(FAppliedTemplates, "AppliedTemplates");
        writer->WriteStringlist(FAppliedTemplateOwners, "TemplateOwners");
    }
    writer->WriteString(FSWVersion, "SWVersion");
}

// ---- Unit routines

namespace intDUDuvModel {

// Places the backup folder beside a program folder called Bin, otherwise inside the program
// folder. With the default name, "/app/Bin/" and "/app/" both give "/app/Backup/". A configured
// absolute path replaces the program folder altogether.
std::string GetBackupPath() {
    namespace fs = std::filesystem;
    std::string name = "Backup";
    if (intDUDuvModelSvc::ExpModelIsLoaded())
        if (Intf<IVodConfigFolder> config = intDUDuvModelSvc::ExpModel()->GetConfiguration())
            name = config->DefaultValueByName("BackupDir", "Backup");
    fs::path program = fs::path(tcFiles::ProgramPath());
    // A path that ends in a separator has an empty last part, which would hide the name Bin from
    // the comparison below.
    if (program.has_filename() == false) program = program.parent_path();
    fs::path folder = Sys::AnsiSameText(program.filename().string(), "Bin") ? program.parent_path() / name : program / name;
    std::error_code ec;
    // An existing folder is no error, and a failed creation is not raised here; it shows when the
    // backup is written. One level is created, so the parent must exist.
    fs::create_directory(folder, ec);
    return folder.string() + "/";
}

// Writes the new backup first and thins out afterwards, so a failing export removes none of the
// earlier ones. The exporter is passed in, which keeps the file handling independent of the
// registry.
void BackupExperimentTo(const std::string& folder, IEMRoot* experiment, const TBackupExporter& exporter) {
    namespace fs = std::filesystem;
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    const std::string file = QblWin95::CreateTempFile(dir, "$RUN$", ".kxo");
    exporter(file, experiment);
    int count = 0;
    fs::path oldest;
    fs::file_time_type oldestTime;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // Counts regular files with the backup prefix and extension; other files in the folder are
        // neither counted nor removed.
        if (!entry.is_regular_file() || name.rfind("$RUN$", 0) != 0 || entry.path().extension() != ".kxo") continue;
        ++count;
        const auto t = entry.last_write_time();
        // Files with the same time are ordered by path, so the choice does not depend on the order
        // in which the folder is listed.
        if (oldest.empty() || t < oldestTime || (t == oldestTime && entry.path() < oldest)) {
            oldest = entry.path();
            oldestTime = t;
        }
    }
    // Removes at most one file per backup. With ten files present the new one makes eleven and the
    // oldest goes; a folder that already held 14 is left with 14, not ten.
    if (count > 10) fs::remove(oldest);
}

// A missing registry or an export that fails with an Rtl exception is reported silently, so that a
// failed backup does not interrupt the caller.
void BackupExperiment(IEMRoot* experiment) {
    try {
        Intf<IImpExpRegistry> registry =
            Rtl::Supports<IImpExpRegistry>(Nelko()->GetServiceManager()->FindService(IImpExpRegistry::IID));
        if (!registry) throw EEMException("The import/export registry is not loaded.", NelkoES_Warning);
        BackupExperimentTo(GetBackupPath(), experiment, [&](const std::string& fileName, IEMRoot* obj) {
            registry->ExportFile(fileName, obj, "Object .kxo files");
        });
    } catch (const Rtl::Exception&) {
        ReportSilentException(0, NelkoES_Unknown, std::current_exception());
    }
}

void ClearInternalThreads() {}

// An object that is null or does not take experiment data is passed over without an error.
void UpdateExpData(Rtl::IInterface* obj, IExperimentDataSource* data) {
    if (Intf<IExpDataAware> aware = obj ? Rtl::Supports<IExpDataAware>(obj) : nullptr) aware->SetExpData(data);
}

} // namespace intDUDuvModel
// Wraps the event in an article and hands it to the framework's publisher. The counted reference
// frees the article when there is no framework or publisher to take it.
void TEMNelkoPublishEventObject::DoDispatchEvent() {
    Intf<IPubArticle> article(static_cast<IPubArticle*>(
        Rtl::New<TEMEventObjectArticle>(FAuthor, ART_DISPATCHER_EVENT, static_cast<IQblThreadEvent*>(this))));
    if (!NelkoInstalled()) return;
    if (Intf<IPublisher> publisher = Nelko()->GetPublisher()) publisher->Publish(article.get());
}

// Describes the mode as an integer over the full 32-bit range. The record is built once and its
// address stays the same, so it can serve as the identity of the type.
Rtl::PTypeInfo TATAcquisitionModeTypeInfo() {
    static const Rtl::TTypeInfo info = [] {
        Rtl::TTypeInfo t;
        t.Kind = Rtl::tkInteger;
        t.Name = "TATAcquisitionMode";
        t.Data.MinValue = INT32_MIN;
        t.Data.MaxValue = INT32_MAX;
        return t;
    }();
    return &info;
}

namespace {

// Unit start: the acquisition-mode identifiers and the "Pre-Calc Requestor" category (when the schema
// registry is installed); they go again when the library unloads.
struct TUnitStart {
    TUnitStart()
        : Modes(TATAcquisitionModeTypeInfo(),
                [](std::string_view ident, std::int64_t& value) {
                    // The position in StepAcqModes is the numeric value, and upper and lower case
                    // are treated alike. An unknown identifier returns false and leaves the value
                    // untouched.
                    for (int i = 0; i < 4; ++i)
                        if (Sys::AnsiSameText(ident, StepAcqModes[i])) {
                            value = i;
                            return true;
                        }
                    return false;
                },
                [](std::int64_t value, std::string& ident) {
                    // Keeps the index within the four names; for another number the caller gets
                    // false and no identifier.
                    if (value < 0 || value > 3) return false;
                    ident = StepAcqModes[value];
                    return true;
                }) {
        try {
            SchemaRegistry()->RegisterObjectCategory("Pre-Calc Requestor", "Pre-Calculation requestors");
        } catch (const Rtl::Exception&) {
            // No schema registry in this process (tests of the model alone).
        }
    }
    Rtl::TIntegerConstsRegistrar Modes;
};
// Constructed while the library loads, which performs the registrations without a call from
// outside.
const TUnitStart UnitStart;

} // namespace
} // namespace BaseModel
