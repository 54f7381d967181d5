/*
 * Connects the experiment object model to the service framework: registers its classes and sample
 * properties with the schema, creates model objects and turns their changes into published
 * articles. Construction registers the classes, startup installs the global access points, loading
 * adds the macro procedure, the name check and the summary sheets, and sample properties wait
 * until all services are loaded. An object made by the schema comes back through the creation
 * event, where it gets its class, its name and the modification handler that feeds the publisher.
 * Flags and lists record what was registered, so that unloading and destruction take back just
 * that. The macro function "New" creates its objects through this same service.
 */
#include "model/impDUDuvModelSvc.h"

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "model/impZDSchema.h"
#include "model/uModelClassIds.h"
#include "persistence/intSummaries.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseModel {

namespace {

// One object category. Name is the key that the Category column of ModelClasses refers to, so
// renaming one here means changing those rows too.
struct TCategoryRow {
    const char* Name;
    const char* Description;
};
constexpr TCategoryRow Categories[] = {
    {"Unknown", "Unknown Object Category"},
    {"Experiment", "Experiment Objects"},
    {"Analysis", "Analysis Objects"},
    {"Run", "Run Objects"},
    {"Template", "Template Objects"},
    {"User", "User Objects"},
    {"Macro", "Macro Objects"},
    {"Query", "Query Objects"},
    {"Instrument", "Instrument Objects"},
    {"InstrumentLog", "Instrument Logs"},
    {"Group", "Group Objects"},
    {"Role", "Role Objects"},
    {"Policy", "Security Policy Objects"},
    {"Protocol", "Protocol Objects"},
    {"Other", "Other Objects"},
    {"Report", "Reports"},
    {"ColorCompensation", "Color Compensation"},
    {"Relationships", "Relationships"},
    {"Credential", "Credentials"},
};

// One model class to register. ClassId is the name the schema files it under, while ClassName is
// only used to look up the native class; the two often differ, as in "Macro" and "TEMMacro".
struct TClassRow {
    const char* ClassId;
    const char* Description;
    const char* Category;
    const char* ClassName; // found in the class registry: classes of later units register themselves by name
};
// Rows are registered from top to bottom and given back in reverse by the destructor. Each
// Category must be a Name in Categories; a row whose class is not found is skipped without an
// error.
constexpr TClassRow ModelClasses[] = {
    {"Experiment", "Experiment", "Experiment", "TEMExperiment"},
    {"Group", "User group", "Group", "TEMGroup"},
    {"Macro", "Macro", "Macro", "TEMMacro"},
    {"Security Policy", "Security Policy", "Policy", "TEMSecurityPolicy"},
    {"Security Policy Entry", "Security Policy Entry", "Policy", "TEMPolicyEntry"},
    {"Security Entry Item", "Security Policy Entry Item", "Policy", "TEMEntryItem"},
    {"ActionGroupList", "Security Policy Action Group List", "Policy", "TEMActionGroupList"},
    {"Security Policy Action Group", "Security Policy Action Group", "Policy", "TEMActionGroup"},
    {"Query", "Query", "Query", "TEMQuery"},
    {"Role", "User Role", "Role", "TEMRole"},
    {"Template", "Template", "Template", "TEMTemplate"},
    {"User", "User", "User", "TEMUser"},
    {"Access Group", "Access Group", "Policy", "TEMAccessGroup"},
    {"Access Item", "Access Item", "Policy", "TEMAccessItem"},
    {"UserRelationship", "UserRelationships", "Relationships", "TEMUserContainerRelationships"},
    {"Relationship", "Relationship", "Relationships", "TRelationship"},
    {"PasswordCred", "Password Credential", "Credential", "TPasswordCredential"},
    {"WindowsCred", "Windows Credential", "Credential", "TWindowsCredential"},
    {"MacroCommandList", "Macro Commands", "Other", "TEMMacroCommandList"},
    {"MacroCommand", "Macro Commands", "Other", "TEMMacroCommand"},
    {"AnalysisTypeList", "AnalysisType List", "Other", "TEMAnalysisTypeList"},
    {"AnalysisType", "AnalysisType List", "Other", "TEMAnalysisType"},
    {"AcquisitionTable", "Acquisition Table", "Other", "TEMAcquisitionTable"},
    {"TemperatureLog", "Temperature Log", "Other", "TEMTemperatureLog"},
    {"TColorCompList", "Color Compensation List", "Other", "TColorCompList"},
    {"RTFdocument", "Rich Text Formatted document", "Other", "TRTFdocument"},
};

// One sample property. TypeClassId names the class of the property type object that is created,
// PropertyClass the class that this object is then told to use, so several rows can share a type
// and differ only in PropertyClass.
struct TSamplePropertyRow {
    const char* AnalysisClass;
    const char* PropertyName;
    const char* TypeClassId;
    const char* PropertyClass;
    bool ShowInTable;
    bool ShowInSelector;
    bool OnlyWhenClassKnown; // only when the schema knows the property class
};
// None of these rows asks for a known property class, so "Color" is registered even when the
// schema does not know "SamplePrefColor". "Sample Name" is the only one that is also shown in the
// selector.
constexpr TSamplePropertyRow GeneralSampleProperties[] = {
    {"General", "Position", "SamplePosPropType", "GenSampleEditPosition", true, false, false},
    {"General", "Color", "SamplePropType", "SamplePrefColor", true, false, false},
    {"General", "Replicate of", "SamplePropType", "GenSampleEditReplicate", false, false, false},
    {"General", "Sample Name", "SamplePropType", "GenSampleEditName", true, true, false},
    {"General", "Subsets", "SamplePropType", "GenSampleEditSubset", false, false, false},
    {"General", "Notes", "SamplePropType", "GenSampleEditNotes", false, false, false},
};
// Optional properties: each row needs its property class in the schema as well as an available
// type class. They are registered last, after the target name.
constexpr TSamplePropertyRow PreferenceSampleProperties[] = {
    {"Sample preferences", "Width", "SamplePrefWidthType", "SamplePrefWidth", false, false, true},
    {"Sample preferences", "Line Style", "SamplePrefLineStyleType", "SamplePrefLineStyle", false, false, true},
    {"Sample preferences", "Point Style", "SamplePrefPointStyleType", "SamplePrefPointStyle", false, false, true},
};

// Lets null through as null before the cast, so the CreateObject overloads can pass on the
// schema's result unchecked.
Intf<IEMRoot> AsRoot(const Intf<IInterface>& object) {
    if (!object) return nullptr;
    return Rtl::As<IEMRoot>(object);
}

} // namespace

// Gives the class ids back in reverse order of registration, so the first one registered goes
// last. An exception must not leave a destructor, as that would end the program; the catch also
// means that a failure partway leaves the remaining ids registered.
TZDExpModelService::~TZDExpModelService() {
    try {
        Intf<ISchemaRegistry> registry = SchemaRegistry();
        for (auto it = FRegisteredClassIds.rbegin(); it != FRegisteredClassIds.rend(); ++it)
            registry->UnregisterObjectClass(*it);
    } catch (...) {
        // No registry any more: nothing to give back.
    }
}

void TZDExpModelService::AfterConstruction() {
    // The work runs while construction still holds its reference, then the inherited step lets it go.
    intDUDuvModelSvc::ExpModelSchema();
    // Done before RegisterObjectClasses, which already works with the class registry and the
    // schema.
    uModelClassIds::EnsureModelClassIds();
    RegisterObjectClasses();
    FMacroEngine = Intf<IEMMacroEngine>(Rtl::New<TEMMacroEngine>());
    FVersionDescription = "KORAL Experiment Model";
    TService::AfterConstruction();
}

// Registers the categories first because each class row names its category. Only the class ids
// that were really registered are kept, so the destructor never gives back a row that was skipped
// here.
void TZDExpModelService::RegisterObjectClasses() {
    Intf<ISchemaRegistry> registry = SchemaRegistry();
    for (const TCategoryRow& row : Categories) registry->RegisterObjectCategory(row.Name, row.Description);
    for (const TClassRow& row : ModelClasses) {
        Rtl::TClass cls = Rtl::GetClass(row.ClassName);
        if (!cls) continue; // the unit of that class is not part of this build yet
        registry->RegisterObjectClass(row.ClassId, row.Description, cls, row.Category, false, "");
        FRegisteredClassIds.emplace_back(row.ClassId);
    }
    // The acquisition type goes to the model schema rather than to the class registry, and is left
    // out when its class is not registered.
    if (Rtl::TClass acquisition = Rtl::GetClass("TRWAcquisition"))
        intDUDuvModelSvc::ExpModelSchema()->RegisterAcquisitionType(acquisition);
}

// ---- Creation

TObjectCreationEvent TZDExpModelService::CreationEvent() {
    // Each call binds the same method to the same object. ReleaseCreationEvent relies on two such
    // bindings comparing equal to recognise its own handler.
    return TObjectCreationEvent::Bind<&TZDExpModelService::HandleObjectCreated>(this);
}

// Installs the handler only when the schema has none, so a handler set by someone else stays. This
// lets objects be created before DoAllServicesLoaded has run, or after the event was released, and
// still be set up.
void TZDExpModelService::EnsureCreationEvent() {
    Intf<ISchema> schema = Schema();
    if (!schema->GetOnObjectCreation()) schema->SetOnObjectCreation(CreationEvent());
}

// The overloads differ only in how the class is given: by name, by schema entry or by native
// class. Each one makes sure of the creation event first, because the setup of the new object
// happens in HandleObjectCreated and not here. A null result from the schema is returned as null.
Intf<IEMRoot> TZDExpModelService::CreateObject(const std::string& className, IEMRoot* owner, const std::string& name) {
    EnsureCreationEvent();
    return AsRoot(Schema()->CreateObject(className, owner, name));
}

Intf<IEMRoot> TZDExpModelService::CreateObject(IObjectClass* objectClass, IEMRoot* owner, const std::string& name) {
    EnsureCreationEvent();
    return AsRoot(Schema()->CreateObject(objectClass, owner, name));
}

Intf<IEMRoot> TZDExpModelService::CreateObject(Rtl::TClass cls, IEMRoot* owner, const std::string& name) {
    EnsureCreationEvent();
    return AsRoot(Schema()->CreateObject(cls, owner, name));
}

// Returns the plain interface without a cast to IEMRoot, so it can also hand back objects that are
// not model roots. The XML class creator set in DoStartup uses this one.
Intf<IInterface> TZDExpModelService::CreateObject(Rtl::TClass cls, const std::string& className, IInterface* owner) {
    EnsureCreationEvent();
    return Schema()->CreateObject(cls, className, owner);
}

// Sets up a new object in a fixed order: class, parent link, name, handler, final step. The
// handler is added after the name, so the initial naming does not reach HandleObjectModified
// through it, whereas changes made in AfterCreateObject can. Objects without IEMRoot are left as
// they are.
void TZDExpModelService::HandleObjectCreated(IInterface* aObject, IInterface* aParent, IObjectClass* aObjectClass,
                                             const std::string& aName) {
    Intf<IEMRoot> object = Rtl::Supports<IEMRoot>(aObject);
    if (!object) return;
    object->AssignObjectClass(aObjectClass);
    if (Intf<IEMRoot> owner = Rtl::Supports<IEMRoot>(aParent)) owner->SetupChildModification(object.get());
    // An empty name leaves whatever name the object has by itself, and an object that cannot be
    // named is passed over without an error.
    if (!aName.empty())
        if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(object)) named->SetName(aName);
    object->AddModifiedHandler(TModificationEvent::Bind<&TZDExpModelService::HandleObjectModified>(this));
    object->AfterCreateObject();
}

void TZDExpModelService::HandleObjectModified(Rtl::TObject* aSender, IEMRoot* aTarget, const std::string& aPropertyName,
                                              TModificationType aType) {
    // Every property set of every model object comes here (thousands while one sample table is filled): the
    // sender's kind is asked of its class (no reference taken) and the article is made only when some view listens.
    if (!aSender || !aSender->ClassType().Supports(IEMRoot::IID))
        throw EEMException("Passed an object that does not support IEMRoot to " + std::string(ClassName()) +
                               ".HandleObjectModified.",
                           1256, NelkoES_Warning);
    // Built once on the first call, so the subscriber check below does not construct two strings
    // for every property change.
    static const std::string author(AUT_APPLICATION), articleName(ART_MODIFIED);
    // FPublisher is set in DoLoaded and cleared on unloading; outside that span the publisher is
    // looked up on each call. With no publisher or no subscriber the change is dropped, not
    // queued.
    Intf<IPublisher> publisher = FPublisher ? FPublisher : GetPublisher();
    if (!publisher || !publisher->HasSubscribers(author, articleName)) return;
    // The references to sender and article are held in locals until Publish has returned, so both
    // outlive the call even if a subscriber lets go of them.
    Intf<IEMRoot> sender = aSender->GetInterface<IEMRoot>();
    Intf<TEMObjectModifiedArticle> article(Rtl::New<TEMObjectModifiedArticle>(AUT_APPLICATION, ART_MODIFIED, 0));
    article->SetExpObject(sender.get());
    article->SetTarget(aTarget);
    article->SetPropertyName(aPropertyName);
    article->SetModificationType(aType);
    publisher->Publish(article.get());
}

// ---- Look-ups

Intf<IExpModelExtension> TZDExpModelService::FindExtension(IObjectClass* objectClass) {
    // Walks the services in the manager's order and returns the first extension whose experiment
    // class equals the given one. The classes are compared with Equals, not by pointer. A null
    // class matches nothing, so the result is null.
    Intf<IServiceManager> manager = Nelko()->GetServiceManager();
    if (!manager) return nullptr;
    // The manager's list holds registered services too; only loaded ones answer.
    for (int i = 0; i < manager->GetRegisteredCount(); ++i) {
        Intf<IService> service = manager->GetServices(i);
        Intf<IExpModelExtension> extension = service ? Rtl::Supports<IExpModelExtension>(service) : nullptr;
        if (!extension) continue;
        Intf<IObjectClass> own = extension->GetExperimentObjectClass();
        if (own && objectClass && own->Equals(objectClass)) return extension;
    }
    return nullptr;
}

std::string TZDExpModelService::GetDefaultAnalysisType() {
    // The first class of category "Analysis" in schema order wins, so the answer depends on the
    // order of registration. No row of ModelClasses has that category (even "AnalysisType" is
    // under "Other"), so a match must be registered elsewhere; without one the result is empty.
    Intf<ISchema> schema = Schema();
    for (std::int32_t i = 0; i < schema->GetClassCount(); ++i) {
        Intf<IObjectClass> entry = schema->GetObjectClasses(i);
        if (entry->GetCategory() == "Analysis") return entry->GetName();
    }
    return {};
}

std::string TZDExpModelService::GetDefaultExperimentClassName() {
    Intf<ISchema> schema = Schema();
    for (std::int32_t i = 0; i < schema->GetClassCount(); ++i) {
        Intf<IObjectClass> entry = schema->GetObjectClasses(i);
        // The general class "Experiment" is registered here under the category of the same name
        // and would match, so it is skipped in favour of the first specific one. With only the
        // general class present the result is empty.
        if (entry->GetCategory() == "Experiment" && entry->GetName() != "Experiment") return entry->GetName();
    }
    return {};
}

Intf<IEMSchema> TZDExpModelService::GetModelSchema() { return intDUDuvModelSvc::ExpModelSchema(); }

// ---- Name uniqueness

void TZDExpModelService::HandleNameOkay(IPubArticle* aArticle) {
    // Answers whether a name may be used. The first handler to see the article claims it before
    // searching, so later ones leave it alone. The name is fine unless some query tool finds an
    // object whose class requires uniqueness. For example, if one tool finds only an object of a
    // class without that rule and the next finds one of a class with it, the answer is false and
    // no further tool is asked.
    Intf<INameOkayArticle> article = Rtl::Supports<INameOkayArticle>(aArticle);
    if (!article || article->GetHandled()) return;
    article->SetHandled(true);
    Intf<IPersistenceMgr> requestor = article->GetRequestor();
    // The uniqueness rule comes from the requestor itself. If it does not offer the security
    // interface, no hit can count against the name and the answer stays true.
    Intf<ISecurityMgrImpl> security = Rtl::Supports<ISecurityMgrImpl>(requestor);
    bool ok = true;
    Intf<IObjectClassList> tools = Schema()->GetObjectClassList("QueryTool");
    for (std::int32_t i = 0; ok && i < tools->GetCount(); ++i) {
        Intf<IObjectClass> entry = tools->GetObjectClassItems(i);
        Rtl::TClass native = entry->GetNativeClass();
        // The native class is tested first, so the requestor is not asked for tools that cannot
        // search by name.
        if (!native || !native->Supports(INameQueryTool::IID) || !requestor) continue;
        Intf<INameQueryTool> tool = Rtl::Supports<INameQueryTool>(requestor->GetQueryTool(entry->GetName()));
        if (!tool) continue;
        Intf<IQueryResults> results;
        try {
            results = tool->ExecuteNameQuery(article->GetObjectName());
        } catch (const EBadQuery&) {
            continue; // a refused query found nothing
        }
        if (!results) continue;
        for (std::int32_t r = 0; r < results->GetCount(); ++r) {
            // It is the class of the object found that decides, not that of the object to be
            // named; the article carries only the name as far as this check is concerned.
            if (security && security->ObjectClassRequiresUniqueness(results->GetItems(r)->GetObjClass())) {
                ok = false;
                break;
            }
        }
    }
    article->SetNameOkay(ok);
}

// ---- General sample properties

void TZDExpModelService::RegisterSampleProperties() {
    // Creates a property type for each usable row and registers it with the model schema. Every
    // success is noted in FRegisteredProperties, which is all that UnregisterSampleProperties goes
    // by, so a new registration added here has to be noted there as well.
    Intf<IEMSchema> modelSchema = intDUDuvModelSvc::ExpModelSchema();
    Intf<ISchema> schema = Schema();
    Intf<IEMRoot> self;
    auto registerRow = [&](const TSamplePropertyRow& row) {
        // For "Width", for instance, nothing is registered unless the schema knows
        // "SamplePrefWidth", even if "SamplePrefWidthType" is available.
        if (row.OnlyWhenClassKnown && !schema->FindObjectClass(row.PropertyClass)) return;
        // A property type whose class is not part of this build is left out rather than failing the start.
        if (!schema->FindObjectClass(row.TypeClassId) && !Rtl::GetClass(row.TypeClassId)) return;
        Intf<ISamplePropertyType> type =
            Rtl::As<ISamplePropertyType>(schema->CreateObject(row.TypeClassId, static_cast<IEMExpModelService*>(this), ""));
        type->SetPropertyClass(row.PropertyClass);
        type->SetShowInSelector(row.ShowInSelector);
        type->SetShowInTable(row.ShowInTable);
        modelSchema->RegisterSampleProperty(row.AnalysisClass, row.PropertyName, type.get());
        FRegisteredProperties.push_back({row.AnalysisClass, row.PropertyName, false});
    };
    for (const TSamplePropertyRow& row : GeneralSampleProperties) registerRow(row);
    // The target name belongs to a channel rather than to the sample, so it has its own
    // registration call and is noted with Channel set to true. That flag later selects the
    // matching way to unregister it. It falls between the general and the preference rows.
    if (schema->FindObjectClass("SamplePropType") || Rtl::GetClass("SamplePropType")) {
        Intf<ISamplePropertyType> target = modelSchema->CreatePropertyType("TargetName", "SamplePropType");
        modelSchema->RegisterSampleChannelProperty("General", "Target Name", target.get());
        FRegisteredProperties.push_back({"General", "Target Name", true});
    }
    for (const TSamplePropertyRow& row : PreferenceSampleProperties) registerRow(row);
}

void TZDExpModelService::UnregisterSampleProperties() {
    // Returning early when nothing was registered avoids asking for the model schema at all, which
    // matters when unloading follows a start that never got to the sample properties.
    if (FRegisteredProperties.empty()) return;
    Intf<IEMSchema> modelSchema = intDUDuvModelSvc::ExpModelSchema();
    for (const TRegisteredProperty& p : FRegisteredProperties) {
        if (p.Channel)
            modelSchema->UnregisterSampleChannelProperty(p.AnalysisClass, p.PropertyName);
        else
            modelSchema->UnregisterSampleProperty(p.AnalysisClass, p.PropertyName);
    }
    FRegisteredProperties.clear();
}

// ---- Life cycle

void TZDExpModelService::DoStartup() {
    TService::DoStartup();
    // From here on ExpModel() users such as the "New" macro function can reach this service. The
    // reference is dropped again in DoUnloading and DoShutdown; keeping it would keep the service
    // alive.
    intDUDuvModelSvc::ExpModelImplementor() = Intf<IEMExpModelService>(static_cast<IEMExpModelService*>(this));
    // The function holds a bare pointer to this service, so DoShutdown has to clear it before the
    // service goes. The interface taken from the owner is a temporary that lasts until
    // CreateObject has returned.
    BaseStore::uZDXML::ClassCreator() = [this](Rtl::TClass cls, const std::string& className, Rtl::TObject* owner) {
        return CreateObject(cls, className, owner ? owner->GetInterface<IInterface>().get() : nullptr);
    };
}

void TZDExpModelService::DoLoaded() {
    TService::DoLoaded();
    // The check keeps a second load from registering "New" twice in the same engine.
    if (FMacroEngine && !FMacroEngine->IsProcedure("New"))
        FMacroEngine->RegisterProcedure("New", [this](const std::string& name) { return CreateRTLProcedure(name); });
    // The package name comes from the configuration and stays empty without one; the service name
    // is registered in either case.
    std::string package;
    if (Intf<IVodConfigFolder> config = GetConfiguration()) package = config->DefaultValueByName("MatLabService", "");
    if (Intf<IServiceManager> manager = Nelko()->GetServiceManager()) manager->RegisterService("MatLabService", package);
    if (Intf<IPublisher> publisher = GetPublisher()) {
        publisher->Subscribe(AUT_EXP_PROVIDER, ART_NAME_OKAY,
                             TArticleHandler::Bind<&TZDExpModelService::HandleNameOkay>(this));
        // Set only once the subscription is made, so DoUnloading unsubscribes just when there is
        // something to take back. The publisher is kept to spare HandleObjectModified a look-up
        // per change.
        FSubscribed = true;
        FPublisher = publisher;
    }
    // The column hooks are optional and filled in by another unit. The flag remembers that
    // Register ran, because only then may Unregister be called.
    if (const auto& hooks = impDUDuvModelSvc::GeneralColumnHooks(); hooks.Register) {
        hooks.Register();
        FColumnsRegistered = true;
    }
    // Without a summary generator the sheets are simply not registered.
    if (Intf<IServiceManager> manager = Nelko()->GetServiceManager()) {
        for (int i = 0; i < manager->GetRegisteredCount(); ++i) {
            Intf<IService> service = manager->GetServices(i);
            Intf<BaseStore::ISummaryGenerator> summaries =
                service ? Rtl::Supports<BaseStore::ISummaryGenerator>(service) : nullptr;
            if (!summaries) continue;
            summaries->RegisterSummary("Experiment", ExperimentSummaryStyleSheet());
            summaries->RegisterSummary("ExperimentKit", ExperimentKitSummaryStyleSheet());
            // Only the first summary generator in the manager's list gets the two style sheets.
            break;
        }
    }
}

void TZDExpModelService::DoAllServicesLoaded() {
    TService::DoAllServicesLoaded();
    // Set without checking for an existing handler, unlike EnsureCreationEvent, so from this point
    // the service's own handler is in force. It comes before the sample properties because
    // registering them creates objects through the schema.
    Schema()->SetOnObjectCreation(CreationEvent());
    RegisterSampleProperties();
}

void TZDExpModelService::DoUnloading() {
    // Undoes the loading step by step, each step guarded by its flag or list, so it also copes
    // with a load that got only partway. The handler must be bound to the same method and object
    // as in DoLoaded to be found again.
    if (FSubscribed) {
        if (Intf<IPublisher> publisher = GetPublisher())
            publisher->Unsubscribe(AUT_EXP_PROVIDER, ART_NAME_OKAY,
                                   TArticleHandler::Bind<&TZDExpModelService::HandleNameOkay>(this));
        FSubscribed = false;
    }
    FPublisher = nullptr;
    if (FColumnsRegistered) {
        if (const auto& hooks = impDUDuvModelSvc::GeneralColumnHooks(); hooks.Unregister) hooks.Unregister();
        FColumnsRegistered = false;
    }
    UnregisterSampleProperties();
    // Taken back while the schema is still loaded; the shutdown's release is for an unloading that failed.
    ReleaseCreationEvent();
    intDUDuvModelSvc::ExpModelImplementor() = nullptr;
    TService::DoUnloading();
}

void TZDExpModelService::ReleaseCreationEvent() {
    // The schema must not call a service that is gone. It is looked up without the kept global one: at the end of
    // the program the schema service may have unloaded already (it loads before this service), and looking it up
    // through that accessor would keep it again, past its unloading.
    Intf<IServiceManager> manager = Nelko()->GetServiceManager();
    Intf<ISchema> schema = manager ? Rtl::Supports<ISchema>(manager->GetService(ISchema::IID)) : nullptr;
    // The handler is removed only if it is this service's own; one that another party has set
    // stays. A repeated call finds no match and does nothing.
    if (schema && schema->GetOnObjectCreation() == CreationEvent()) schema->SetOnObjectCreation(nullptr);
}

// Repeats some of the unloading steps, which do no harm when already done. The class creator is
// cleared only here, so XML objects can still be created between unloading and shutdown.
void TZDExpModelService::DoShutdown() {
    BaseStore::uZDXML::ClassCreator() = nullptr;
    ReleaseCreationEvent();
    intDUDuvModelSvc::ExpModelImplementor() = nullptr;
    FMacroEngine = nullptr;
    FPublisher = nullptr;
    TService::DoShutdown();
}

// ---- The macro procedure "New"

Intf<IProcedureCall> TZDExpModelService::CreateRTLProcedure(const std::string& name) {
    // The engine gets a fresh call object for each use, since each one carries its own parameters
    // and result. Any other name yields null.
    if (name != "New") return nullptr;
    return Intf<IProcedureCall>(Rtl::New<TMacroFunction_New>(name));
}

// The parameters are read only after the inherited Execute has run. The first is the class id and
// the object is made without an owner; when there is no second parameter it is called "New
// object".
void TMacroFunction_New::Execute(IEMMacro* macro) {
    BaseStore::uZDSystem::CheckParameterCount(1, ParameterCount(), GetName());
    TFunctionCall::Execute(macro);
    const std::string name = ParameterCount() == 2 ? ParameterValue(1)->GetAsString() : std::string("New object");
    const std::string classId = ParameterValue(0)->GetAsString();
    Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject(classId, nullptr, name);
    GetValue()->SetAsObject(made.get());
}

// Describes the call from its text alone, without executing it. With the literals "Macro" and
// "Setup" and the class registered as above, the text is: Create new Macro as "Setup". An
// unregistered "Foo" alone gives: Create new object of type "Foo".
std::string TMacroFunction_New::GetDescription() {
    // Follows the first simple expression, its first term and that term's first factor, and
    // returns the value only if this is a string literal. A variable, a missing parameter or an
    // incomplete expression gives an empty string, and anything after the first factor is ignored.
    auto literal = [this](std::int32_t index) -> std::string {
        Intf<IExpressionList> parameters = GetParameters();
        if (!parameters || index >= parameters->GetCount()) return {};
        Intf<IExpression> expression = parameters->GetItems(index);
        if (expression->GetSimpleExpressions().empty()) return {};
        Intf<ISimpleExpression> simple = expression->GetSimpleExpressions().front();
        if (simple->GetTerms().empty() || simple->GetTerms().front()->GetFactors().empty()) return {};
        Intf<IFactor> factor = simple->GetTerms().front()->GetFactors().front();
        return Rtl::Supports<IStringFactor>(factor) ? factor->GetValue()->GetAsString() : std::string();
    };
    const std::string type = literal(0);
    const std::string name = literal(1);
    std::string description;
    Intf<IObjectClass> entry = type.empty() ? nullptr : Schema()->FindObjectClass(type);
    if (entry)
        description = "Create new " + entry->GetDescription();
    else if (!type.empty())
        description = "Create new object of type \"" + type + "\"";
    else
        description = "Create new object of unknown type";
    return name.empty() ? description + "." : description + " as \"" + name + "\".";
}

// ---- Unit start: the service alias.

namespace {
// Both registrars run during static initialisation, so the service class can be found by its own
// name and by the alias before any code here is called.
const Rtl::TClassRegistrar RegisterServiceClass(TZDExpModelService::StaticClass());
const Rtl::TClassAliasRegistrar RegisterServiceAlias(TZDExpModelService::StaticClass(), "KORAL_Experiment_Model");
} // namespace

} // namespace BaseModel

BaseModel::impDUDuvModelSvc::TGeneralColumnHooks& BaseModel::impDUDuvModelSvc::GeneralColumnHooks() {
    // Created on the first call, so another unit can fill in the hooks during its own static
    // initialisation whatever the order of the units. The reference returned is to this one shared
    // instance.
    static TGeneralColumnHooks hooks;
    return hooks;
}
