// The experiment-model service on a running framework (schema service, publisher) and the model schema:
// creation by class id wired into change notification, the service's look-ups, the name-uniqueness answer,
// the general sample properties, analysis types and groups, property-type tables and acquisition classes.

#include "model/impBatchCommon.h"
#include "model/impDUDuvModelSvc.h"
#include "model/impExpModelExtension.h"
#include "model/intRun.h"
#include "model/impZDSchema.h"
#include "model/impAppProperty.h"
#include "model/intAppPropertyContracts.h"
#include "model/intAppPropertyMgr.h"
#include "model/impHistoricalInfo.h"
#include "model/impErrorLogSource.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TraceCapture.h"
#include "platform/rtl/DateTimeFormat.h"
#include "foundation/framework/errors/impErrorHandler.h"
#include "foundation/framework/logs/impNelkoLogService.h"
#include "platform/rtl/TypInfo.h"
#include "persistence/impVantor2Database.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/uZDXML.h"

#include "foundation/framework/schema/impSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ModelServiceTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

// ---- Classes of the tests

// Remembers what it had when it was told it was created.
class TSvcItem : public TEMNamedObject {
    TN_CLASS(TSvcItem, TEMNamedObject)
public:
    // This text stays in place until AfterCreateObject runs, so an object that was never told of
    // its creation shows up in a comparison.
    std::string NameAtCreation = "(not created)";
    bool ClassAtCreation = false;
    // Takes down name and class before the inherited method runs. The service therefore has to set
    // both before it makes this call, which is what the tests compare.
    void AfterCreateObject() override {
        NameAtCreation = GetName();
        ClassAtCreation = GetObjectClass() != nullptr;
        TEMNamedObject::AfterCreateObject();
    }
    // Reports a change without changing anything, with the item itself as sender. This lets a test
    // raise one event for a property name of its choice.
    void Touch(const std::string& property) { Modified(AsEMRoot(), property, mtUpdate); }
};

// Not a model object.
class TSvcPlain : public Rtl::TInterfacedObject {
    TN_CLASS(TSvcPlain, Rtl::TInterfacedObject)
};

// Implements ICoreAnalysis because RegisterAnalysisType refuses a class without it. TSvcSetup,
// which lacks it, serves as the counterexample.
class TSvcAnalysis : public TEMNamedObject, public ICoreAnalysis {
    TN_CLASS(TSvcAnalysis, TEMNamedObject, ICoreAnalysis)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
};

// The base of the small experiment hierarchy. TSvcFamilyExperiment derives from it and
// TSvcOtherExperiment does not, which shows whether a look-up follows inheritance.
class TSvcExperiment : public TEMNamedObject {
    TN_CLASS(TSvcExperiment, TEMNamedObject)
};
// Stands for a concrete experiment below the base: it inherits the analysis types registered for
// TSvcExperiment and can become the default experiment class.
class TSvcFamilyExperiment : public TSvcExperiment {
    TN_CLASS(TSvcFamilyExperiment, TSvcExperiment)
};
class TSvcOtherExperiment : public TEMNamedObject {
    TN_CLASS(TSvcOtherExperiment, TEMNamedObject)
};
// One native class that the schema tests register under several ids, since setups are told apart
// by their schema entry and not by their C++ class.
class TSvcSetup : public TEMNamedObject {
    TN_CLASS(TSvcSetup, TEMNamedObject)
};
// Has no interface at all; acquisition classes are kept and found by their class name.
class TSvcAcquisition : public Rtl::TObject {
    TN_CLASS(TSvcAcquisition, Rtl::TObject)
};

// A property type of the tests, counted by its registrations.
class TSvcPropType : public TEMRoot, public ISamplePropertyType, public IRegisterable {
    TN_CLASS(TSvcPropType, TEMRoot, ISamplePropertyType, IPropertyType, IRegisterable)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    std::string GetName() override { return FName; }
    void SetName(const std::string& v) override { FName = v; }
    // The property class is a plain string that the test type stores as given. The tables neither
    // create nor check anything through it here.
    std::string GetPropertyClass() override { return FClass; }
    void SetPropertyClass(const std::string& v) override { FClass = v; }
    bool GetReadOnly() override { return false; }
    std::string GetAnalysisClass() override { return FAnalysis; }
    void SetAnalysisClass(const std::string& v) override { FAnalysis = v; }
    bool GetIsChannelProperty() override { return FChannel; }
    // The test does not call this itself. The channel table sets the flag when the type is
    // registered there, and the flag is how that can be seen.
    void SetIsChannelProperty(bool v) override { FChannel = v; }
    bool GetShowInSelector() override { return FSelector; }
    void SetShowInSelector(bool v) override { FSelector = v; }
    bool GetShowInTable() override { return FTable; }
    void SetShowInTable(bool v) override { FTable = v; }
    // The tables drive this counter through IRegisterable. Both changing methods return the new
    // value, and 0 after a decrement is what lets an entry go.
    std::int32_t GetRegistrationCount() override { return FCount; }
    std::int32_t DecRegistrationCount() override { return --FCount; }
    std::int32_t IncRegistrationCount() override { return ++FCount; }

private:
    // The flags start with known values, so a registration that changes one of them, such as the
    // channel flag, can be noticed.
    std::string FName, FClass, FAnalysis;
    bool FChannel = false, FSelector = true, FTable = true;
    std::int32_t FCount = 0;
};

// A property type that cannot be counted.
class TSvcUncountedType : public TEMRoot, public ISamplePropertyType {
    // IRegisterable is left out of the interfaces on purpose of the refusal test: registration
    // queries for it and raises when it is absent.
    TN_CLASS(TSvcUncountedType, TEMRoot, ISamplePropertyType)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    // The answers are fixed and the setters drop their argument. The class has to be a property
    // type and nothing more.
    std::string GetName() override { return {}; }
    void SetName(const std::string&) override {}
    std::string GetPropertyClass() override { return {}; }
    void SetPropertyClass(const std::string&) override {}
    bool GetReadOnly() override { return false; }
    std::string GetAnalysisClass() override { return {}; }
    void SetAnalysisClass(const std::string&) override {}
    bool GetIsChannelProperty() override { return false; }
    void SetIsChannelProperty(bool) override {}
    bool GetShowInSelector() override { return false; }
    void SetShowInSelector(bool) override {}
    bool GetShowInTable() override { return false; }
    void SetShowInTable(bool) override {}
};

// Query tools: one finds every name in a stored class, one refuses its query.
struct TQueryScript {
    // The schema creates the tools by class id, so a test cannot hand them anything. The classes
    // to find are therefore shared through a static that each round sets anew.
    static std::vector<std::string>& Found() {
        static std::vector<std::string> found;
        return found;
    }
    // Shared by both tools, so one number tells whether each of them was asked. A test resets it
    // before every publication.
    static int& Runs() {
        static int runs = 0;
        return runs;
    }
};
// A query hit: only its class and object id matter to the name check.
class TSvcProxy : public Rtl::TInterfacedObject, public IPersistentProxy {
    TN_CLASS(TSvcProxy, Rtl::TInterfacedObject, IPersistentProxy)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Takes the class name and the id of the hit; the remaining answers are empty or zero.
    TSvcProxy(std::string cls, std::string id) : FClass(std::move(cls)), FId(std::move(id)) {}
    std::uint16_t GetTag() override { return 0; }
    double GetCreated() override { return 0; }
    double GetLastModified() override { return 0; }
    std::string GetName() override { return {}; }
    std::string GetObjClass() override { return FClass; }
    std::string GetObjectId() override { return FId; }
    std::string GetOwnerId() override { return {}; }
    std::string GetParentId() override { return {}; }
    std::string GetPath() override { return {}; }
    std::string GetSummary() override { return {}; }

private:
    std::string FClass, FId;
};
class TSvcNameTool : public Rtl::TInterfacedObject, public IQueryTool, public INameQueryTool {
    TN_CLASS(TSvcNameTool, Rtl::TInterfacedObject, IQueryTool, INameQueryTool)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string GetName() override { return std::string(ClassName()); }
    std::int32_t GetVersion() override { return 1; }
    void GetDescriptors(std::int32_t, TInterfaceDynArray&, std::vector<std::string>&) override {}
    void Initialize(IPersistenceMgr*) override {}
    // The name asked for is ignored. Each scripted class gives one hit whose id is "UID-" and the
    // class, so "Macro" becomes "UID-Macro". The run is counted first.
    Intf<IQueryResults> ExecuteNameQuery(const std::string&) override {
        ++TQueryScript::Runs();
        Intf<TQueryResults> results(Rtl::New<TQueryResults>());
        for (const std::string& cls : TQueryScript::Found()) {
            Intf<TSvcProxy> hit(Rtl::New<TSvcProxy>(cls, "UID-" + cls));
            results->Add(static_cast<IPersistentProxy*>(hit.get()));
        }
        // The local reference and the returned one share the same result object, so it lives on
        // after the local one is released here.
        return Intf<IQueryResults>(static_cast<IQueryResults*>(results.get()));
    }
};
class TSvcBadTool : public Rtl::TInterfacedObject, public IQueryTool, public INameQueryTool {
    TN_CLASS(TSvcBadTool, Rtl::TInterfacedObject, IQueryTool, INameQueryTool)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string GetName() override { return std::string(ClassName()); }
    std::int32_t GetVersion() override { return 1; }
    void GetDescriptors(std::int32_t, TInterfaceDynArray&, std::vector<std::string>&) override {}
    void Initialize(IPersistenceMgr*) override {}
    // Counts the run before raising, so the test can show that the tool was asked and did not
    // simply get skipped.
    Intf<IQueryResults> ExecuteNameQuery(const std::string&) override {
        ++TQueryScript::Runs();
        throw EBadQuery("Invalid query command");
    }
};

// A manager that is always connected and whose other answers are mostly empty. Two methods carry
// the name check: GetQueryTool makes the tools, and ObjectClassRequiresUniqueness decides which
// hits matter.
class TSvcMgr : public Rtl::TInterfacedObject, public IPersistenceMgr, public ISecurityMgrImpl {
    TN_CLASS(TSvcMgr, Rtl::TInterfacedObject, IPersistenceMgr, ISecurityMgrImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::vector<std::string> Unique;
    bool GetConnected() override { return true; }
    Intf<ILockInfo> GetLockInfo(IBasePersistenceCapable*) override { return nullptr; }
    void LockObject(IBasePersistenceCapable*, TLockMode) override {}
    void UnlockObject(IBasePersistenceCapable*) override {}
    Intf<IPersistencePolicy> GetPolicy() override { return nullptr; }
    // Creates the tool through the schema by its id and initialises it before handing it out. An
    // object that is no query tool gives null, and then nothing is initialised.
    Intf<IQueryTool> GetQueryTool(const std::string& classId) override {
        Intf<IQueryTool> tool = Rtl::Supports<IQueryTool>(Schema()->CreateObject(classId, nullptr, ""));
        if (tool) tool->Initialize(this);
        return tool;
    }
    Intf<IFolder> LoadFolder(const std::string&) override { return nullptr; }
    Intf<IQueryResults> Query(const std::string&, bool) override { return nullptr; }
    Intf<Rtl::IInterface> LoadObject(const std::string&) override { return nullptr; }
    // Compares exactly, including case, with the names the test put into Unique. With "Macro"
    // listed, a hit of class "Experiment" does not make a name taken.
    bool ObjectClassRequiresUniqueness(const std::string& className) override {
        for (auto& u : Unique)
            if (u == className) return true;
        return false;
    }
    void CreateDefaultEntities() override {}
    void DatabaseLoaded() override {}
    void DatabaseUnloading() override {}
    void Loaded() override {}
    void Login(BaseRuntime::IQALoginContext*) override {}
    void Logout() override {}
    void RegisterPasswordValidator(const TValidatePassword&) override {}
    void RegisterRoleFinder(const TFindUserRole&) override {}
    void Unloading() override {}
    void UnregisterPasswordValidator(const TValidatePassword&) override {}
    void UnregisterRoleFinder(const TFindUserRole&) override {}
};

// The question whether a name may be used, sent as an article: it carries the name and the asking
// manager, and the subscriber writes its answer back into it.
class TSvcNameOkay : public TPubArticle, public INameOkayArticle {
    TN_CLASS(TSvcNameOkay, TPubArticle, INameOkayArticle)
    TN_FORWARD_IINTERFACE(TPubArticle)
public:
    TSvcNameOkay(IPersistenceMgr* mgr, std::string name)
        : TPubArticle(AUT_EXP_PROVIDER, ART_NAME_OKAY, 0), FMgr(mgr), FName(std::move(name)) {}
    // A subscriber that answers sets this flag, and one that finds it set leaves the article
    // alone.
    bool GetHandled() override { return FHandled; }
    void SetHandled(bool v) override { FHandled = v; }
    Intf<IPersistenceMgr> GetRequestor() override { return FMgr; }
    std::string GetObjectName() override { return FName; }
    void SetObjectName(const std::string& v) override { FName = v; }
    void SetRequestor(IPersistenceMgr* v) override { FMgr = v; }
    bool GetNameOkay() override { return FOkay; }
    // Counting the answers separates an article nobody answered from one answered with false,
    // since FOkay is false in both cases.
    void SetNameOkay(bool v) override {
        FOkay = v;
        ++Answers;
    }
    int Answers = 0;

private:
    // Holds a reference, so the manager cannot go away while the question is still travelling.
    Intf<IPersistenceMgr> FMgr;
    std::string FName;
    bool FHandled = false, FOkay = false;
};

// An instrument family's extension service, whose experiment class is "SvcItem".
class TSvcExtensionService : public TExpModelExtension {
    TN_CLASS(TSvcExtensionService, TExpModelExtension)
public:
    // Looked up anew on each call and not stored. The entry "SvcItem" is registered in SetUp and
    // removed in TearDown, so a stored one could outlast its registration.
    Intf<IObjectClass> GetExperimentObjectClass() override { return Schema()->FindObjectClass("SvcItem"); }
};
// Registers the class under the service name during static initialisation, so that
// Framework.Load("SvcExtension") finds it.
const Rtl::TClassAliasRegistrar RegisterSvcExtension(TSvcExtensionService::StaticClass(), "SvcExtension");

// ---- Fixture: a framework with the schema service and the model service

struct TArticleLog {
    // The objects are held by reference, so an entry can still be compared after the article that
    // brought it is gone.
    struct TEntry {
        Intf<IEMRoot> Object, Target;
        std::string Property;
        TModificationType Type;
    };
    std::vector<TEntry> Entries;
    // Goes from the article's interface to the object behind it, because the fields are read from
    // the concrete article class.
    void OnArticle(IPubArticle* a) {
        Intf<IVodRoot> root = Rtl::Supports<IVodRoot>(a);
        auto* article = root ? dynamic_cast<TEMObjectModifiedArticle*>(root->GetObject()) : nullptr;
        // In a void helper a fatal assertion leaves just this method: the entry is not recorded,
        // and the test goes on as failed.
        ASSERT_NE(article, nullptr);
        Entries.push_back({article->GetExpObject(), article->GetTarget(), article->GetPropertyName(),
                           article->GetModificationType()});
    }
};

// The base of most tests in this file: schema service first, then the model service with its
// configuration, then the test's own class in the registry.
class ModelServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        // Set before the model service is loaded, which registers the bridge with this package
        // name. The first test looks for exactly this value.
        Framework.ConfigFolder("KORAL_Experiment_Model")->AddValue("MatLabService", "Bridge.bpl");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        Registry = SchemaRegistry();
        // Done after AfterLoad, when the services stand ready. Objects of this class can be made
        // with the id "SvcItem" from here on.
        Registry->RegisterObjectClass("SvcItem", "Item of the tests", &TSvcItem::StaticClass(), "Other", false, "");
    }
    void TearDown() override {
        // Besides the fixture's own id this removes ids the fixture did not register;
        // "SamplePropType", for one, exists as soon as the services are loaded.
        for (const char* id : {"SvcItem", "SamplePropType", "SamplePosPropType"})
            Registry->UnregisterObjectClass(id);
        Service = nullptr;
    }
    // Declared first, so it is destroyed after the references to service and registry that follow
    // it.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<ISchemaRegistry> Registry;
};

// Gives the C++ object behind a model reference, or null when the reference is null or the object
// has another class. The caller's reference must outlive the pointer.
template <class T>
T* ObjectOf(const Intf<IEMRoot>& root) {
    return root ? dynamic_cast<T*>(root->GetObject()) : nullptr;
}

// ---- The service

TEST_F(ModelServiceTest, StartsAsTheModelServiceWithItsCategoriesAndClasses) {
    // The global accessor and the loaded service have to be one object, since code elsewhere
    // reaches the model through the accessor.
    EXPECT_EQ(intDUDuvModelSvc::ExpModel(), Service);
    EXPECT_EQ(Service->GetVersionDescription(), "KORAL Experiment Model");
    EXPECT_EQ(Service->GetModelSchema(), intDUDuvModelSvc::ExpModelSchema());
    ASSERT_TRUE(Service->GetMacroEngine());
    EXPECT_TRUE(Service->GetMacroEngine()->IsProcedure("NEW"));
    Intf<ISchema> schema = Schema();
    Intf<IObjectCategoryList> categories = schema->GetObjectCategories();
    // IndexOf gives a negative number for a missing name. Only presence is asked, so further
    // categories or another order do not disturb the test.
    for (const char* c : {"Unknown", "Experiment", "Analysis", "Run", "Template", "User", "Macro", "Query",
                          "Instrument", "InstrumentLog", "Group", "Role", "Policy", "Protocol", "Other", "Report",
                          "ColorCompensation", "Relationships", "Credential"})
        EXPECT_GE(categories->IndexOf(c), 0) << c;
    Intf<IObjectClass> typeList = schema->FindObjectClass("AnalysisTypeList");
    ASSERT_TRUE(typeList);
    EXPECT_EQ(typeList->GetDescription(), "AnalysisType List");
    EXPECT_EQ(typeList->GetCategory(), "Other");
    EXPECT_FALSE(typeList->GetTemplateable());
    // Classes are compared by the address of their class object, so this checks the very class and
    // not a namesake.
    EXPECT_EQ(typeList->GetNativeClass(), &TEMAnalysisTypeList::StaticClass());
    ASSERT_TRUE(schema->FindObjectClass("AnalysisType"));
    EXPECT_EQ(schema->FindObjectClass("AnalysisType")->GetNativeClass(), &TEMAnalysisType::StaticClass());
    // The list type stands in the schema a second time under its class name, with a differently
    // spaced description.
    EXPECT_EQ(schema->FindObjectClass("TEMAnalysisTypeList")->GetDescription(), "Analysis Type List");
    // The reader of object data creates through the service.
    ASSERT_TRUE(BaseStore::uZDXML::ClassCreator());
    // This hook is what the XML reader calls to make objects. That the result has its schema entry
    // shows that creation went through the service.
    Intf<IInterface> made = BaseStore::uZDXML::ClassCreator()(nullptr, "SvcItem", nullptr);
    ASSERT_TRUE(Rtl::Supports<IEMRoot>(made));
    EXPECT_EQ(Rtl::Supports<IEMRoot>(made)->GetObjectClass()->GetName(), "SvcItem");
    EXPECT_FALSE(BaseStore::uZDXML::ClassCreator()(nullptr, "", nullptr));
    // The numerical-library bridge is registered under its name with the configured package.
    TServiceManager* manager = Framework.Manager;
    // The manager is searched by index. The flag proves that the comparison inside the loop took
    // place at all.
    bool found = false;
    for (int i = 0; i < manager->GetRegisteredCount(); ++i)
        if (manager->RegisteredName(i) == "MatLabService") {
            found = true;
            EXPECT_EQ(manager->RegisteredPackage(i), "Bridge.bpl");
        }
    EXPECT_TRUE(found);
    // The service class can also be found by its registered name without the framework.
    EXPECT_NE(Rtl::GetClass("KORAL_Experiment_Model"), nullptr);
}

TEST_F(ModelServiceTest, ObjectsCreatedByClassIdAreWiredIntoChangeNotification) {
    TArticleLog log;
    Intf<IPublisher> publisher = Framework.N.GetPublisher();
    // The handler points to the local log, so each subscription here is taken back before the test
    // ends.
    publisher->Subscribe(AUT_APPLICATION, ART_MODIFIED, TArticleHandler::Bind<&TArticleLog::OnArticle>(&log));

    Intf<IEMRoot> owner = Service->CreateObject("SvcItem", nullptr, "Owner");
    // The second argument makes the first item the owner. That link is what carries the child's
    // changes upwards.
    Intf<IEMRoot> child = Service->CreateObject("SvcItem", owner.get(), "Child");
    auto* item = ObjectOf<TSvcItem>(child);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->NameAtCreation, "Child"); // named before it was told it exists
    // The object had its schema entry when it was told of its creation; the check after it shows
    // the entry is the right one.
    EXPECT_TRUE(item->ClassAtCreation);
    EXPECT_EQ(child->GetObjectClass()->GetName(), "SvcItem");

    // Creating the two objects may have sent articles of its own, so the log is emptied to leave
    // those of Touch alone.
    log.Entries.clear();
    item->Touch("Colour");
    // One article for the child's own change, one for the owner that saw it through the child.
    ASSERT_EQ(log.Entries.size(), 2u);
    // The child comes first because its own change is published before the owner passes it on. In
    // this article sender and target are the same object.
    EXPECT_EQ(log.Entries[0].Object, child);
    EXPECT_EQ(log.Entries[0].Target, child);
    EXPECT_EQ(log.Entries[0].Property, "Colour");
    EXPECT_EQ(log.Entries[0].Type, mtUpdate);
    EXPECT_EQ(log.Entries[1].Object, owner);

    log.Entries.clear();
    ObjectOf<TSvcItem>(owner)->Touch("Name");
    // The owner has no owner above it, so its change makes one article where the child's made two.
    EXPECT_EQ(log.Entries.size(), 1u);

    // An unnamed object keeps the name its class gives it.
    Intf<IEMRoot> unnamed = Service->CreateObject(&TSvcItem::StaticClass(), nullptr, "");
    EXPECT_EQ(ObjectOf<TSvcItem>(unnamed)->NameAtCreation, "");
    // The third way to create: by id above, by native class just before, and here by the schema
    // entry. All three set the name before the notification.
    Intf<IEMRoot> byEntry = Service->CreateObject(Schema()->FindObjectClass("SvcItem").get(), nullptr, "E");
    EXPECT_EQ(ObjectOf<TSvcItem>(byEntry)->NameAtCreation, "E");
    publisher->Unsubscribe(AUT_APPLICATION, ART_MODIFIED, TArticleHandler::Bind<&TArticleLog::OnArticle>(&log));

    // Changes nobody listens to make no articles; a listener that comes later hears the next one.
    log.Entries.clear();
    item->Touch("Colour");
    EXPECT_TRUE(log.Entries.empty());
    publisher->Subscribe(AUT_APPLICATION, ART_MODIFIED, TArticleHandler::Bind<&TArticleLog::OnArticle>(&log));
    item->Touch("Colour");
    // Subscribing again is enough to get both articles back; the objects need not be created anew.
    EXPECT_EQ(log.Entries.size(), 2u);
    publisher->Unsubscribe(AUT_APPLICATION, ART_MODIFIED, TArticleHandler::Bind<&TArticleLog::OnArticle>(&log));
}

TEST_F(ModelServiceTest, TheExtensionOfAnExperimentClass) {
    // The extension class is registered but not loaded yet, and a service that is not running is
    // not found.
    EXPECT_EQ(Service->FindExtension(Schema()->FindObjectClass("SvcItem").get()), nullptr);
    Intf<IService> extension = Framework.Load("SvcExtension");
    Intf<IExpModelExtension> found = Service->FindExtension(Schema()->FindObjectClass("SvcItem").get());
    // The match comes from GetExperimentObjectClass of the loaded extension, which names
    // "SvcItem".
    EXPECT_EQ(found, Rtl::Supports<IExpModelExtension>(extension));
    // A class that no loaded extension names gives null and not some default extension.
    EXPECT_EQ(Service->FindExtension(Schema()->FindObjectClass("AnalysisType").get()), nullptr);
}

TEST_F(ModelServiceTest, ExtensionDefaultsAndSettings) {
    Intf<IService> service = Framework.Load("SvcExtension");
    Intf<IExpModelExtension> ext = Rtl::Supports<IExpModelExtension>(service);
    ASSERT_TRUE(ext);
    EXPECT_TRUE(ext->GetShowSampleName());
    EXPECT_FALSE(ext->GetShowSampleTargetInfo());
    EXPECT_FALSE(ext->GetAllowAnalysisOnAbort());
    EXPECT_FALSE(ext->GetAllowAnalysisOnError());
    EXPECT_EQ(ext->GetExperimentClass(), nullptr);
    EXPECT_EQ(ext->GetInstrumentObjectClass(), nullptr);
    // The base gives 37 whatever the text says, a number such as "-5" included.
    for (const char* text : {"", "anything", "-5"}) EXPECT_EQ(ext->GetMinTargetTemp(text), 37) << text;
    // All limits are read once into a table. A failure prints the index, so 5, for example, means
    // GetMaxStepSize.
    struct TLimit {
        std::int32_t Value, Expected;
    } limits[] = {{ext->GetMinSampleCount(), 1},   {ext->GetMaxSampleCount(), 32},  {ext->GetMaxChannelCount(), 0},
                  {ext->GetMaxTargetTemp(), 99},   {ext->GetMinStepSize(), 0},      {ext->GetMaxStepSize(), 20},
                  {ext->GetMinStepDelay(), 0},     {ext->GetMaxStepDelay(), 99},    {ext->GetMinProgramCycles(), 1},
                  {ext->GetMaxProgramCycles(), 99}, {ext->GetMaxPrograms(), 99},    {ext->GetMaxSegments(), 99}};
    for (std::size_t i = 0; i < std::size(limits); ++i) EXPECT_EQ(limits[i].Value, limits[i].Expected) << i;
    EXPECT_DOUBLE_EQ(ext->GetMaxRealSlopeUp(), 7.0);
    EXPECT_DOUBLE_EQ(ext->GetMaxRealSlopeDown(), 7.0);
    EXPECT_DOUBLE_EQ(ext->GetMaxUserSlope(), 20.0);
    EXPECT_DOUBLE_EQ(ext->GetMinRealSlope(), 0.05);
    EXPECT_DOUBLE_EQ(ext->GetOvershootUpDelay(), 5000.0);
    EXPECT_DOUBLE_EQ(ext->GetOvershootDownDelay(), 5000.0);
    // The reference starts with an object in it, so the null afterwards shows that the refusing
    // call cleared it.
    Intf<IInterface> instrument(Rtl::New<Rtl::TInterfacedObject>());
    EXPECT_FALSE(ext->AcquireImportInstrument(nullptr, "x", instrument));
    EXPECT_EQ(instrument, nullptr);

    // Settings are read on every call.
    auto* config = Framework.ConfigFolder("SvcExtension");
    // Both values are the opposite of the defaults checked at the top, so each comparison would
    // fail if the setting were not read.
    config->AddValue("ShowSampleNames", "NO");
    config->AddValue("ShowSampleTargetInfo", "Yes");
    EXPECT_FALSE(ext->GetShowSampleName());
    EXPECT_TRUE(ext->GetShowSampleTargetInfo());
    // The keys A, B and C merely tell the entries apart; the values are the property names.
    Intf<IVodConfigFolder> names = config->CreateFolder("TargetPropertyNames");
    names->AddValue("A", "Target");
    names->AddValue("B", "");
    names->AddValue("C", "Dye");
    Rtl::TOwned<Rtl::TStringList> list = Rtl::NewOwned<Rtl::TStringList>();
    // Must be gone afterwards: the method fills the list from scratch and does not append.
    list->Add("stale");
    ext->GetTargetInfoProperties(list.get());
    // Three entries were written but B contributes none, so "Target" and "Dye" are left, in the
    // order of the folder.
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Get(0), "Target");
    EXPECT_EQ(list->Get(1), "Dye");

    Intf<IInterface> container(Rtl::New<Rtl::TInterfacedObject>());
    EXPECT_EQ(ext->GetDTFormatContainer(), nullptr);
    // The container is kept as given and handed out as the same object.
    ext->SetDTFormatContainer(container.get());
    EXPECT_EQ(ext->GetDTFormatContainer(), container);
    // What is stored is the class, not an object; the setter creates nothing.
    ext->SetSampleContainerClass(&TEMContainer::StaticClass());
    EXPECT_EQ(ext->GetSampleContainerClass(), &TEMContainer::StaticClass());
}

namespace ModelServiceTests {
struct TSocketListener : Rtl::TInterfacedObject, ISocketInfoListListener {
    TN_CLASS(TSocketListener, Rtl::TInterfacedObject, ISocketInfoListListener)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Not owned, and to be set before the first broadcast, as the notification writes through it
    // without a check.
    std::vector<std::string>* Log = nullptr;
    std::string Name;
    // The sender is ignored. The order of the names in the shared log is all the test needs.
    void SocketInfoListChanged(IInterface*) override { Log->push_back(Name); }
};
} // namespace ModelServiceTests

TEST(SocketInfoListListenersTest, BroadcastsInRegistrationOrderToListenersOnly) {
    using ModelServiceTests::TSocketListener;
    std::vector<std::string> log;
    Intf<TSocketInfoListListeners> listeners(Rtl::New<TSocketInfoListListeners>());
    // Without any listener a broadcast does nothing, and it does not bring a list into being
    // either.
    listeners->BroadcastEvent(nullptr);
    EXPECT_FALSE(listeners->HasListenerList());
    Intf<TSocketListener> a(Rtl::New<TSocketListener>()), b(Rtl::New<TSocketListener>());
    a->Log = b->Log = &log;
    a->Name = "a";
    b->Name = "b";
    Intf<IInterface> other(Rtl::New<Rtl::TInterfacedObject>());
    listeners->AddChgListener(static_cast<ISocketInfoListListener*>(b.get()));
    // An object without the listener interface can be added without an error; the broadcast passes
    // over it.
    listeners->AddChgListener(other.get());
    listeners->AddChgListener(static_cast<ISocketInfoListListener*>(a.get()));
    listeners->BroadcastEvent(nullptr);
    // The log shows b before a, so the order is that of registration and not of the names.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
    listeners->RemoveChgListener(static_cast<ISocketInfoListListener*>(b.get()));
    // Taking out the object that is no listener works like any removal and leaves the remaining
    // listener alone.
    listeners->RemoveChgListener(other.get());
    EXPECT_TRUE(listeners->HasListenerList());
    listeners->RemoveChgListener(static_cast<ISocketInfoListListener*>(a.get()));
    // The list disappears with its last listener, not earlier: after removing b it was still there
    // for a.
    EXPECT_FALSE(listeners->HasListenerList());
}

namespace ModelServiceTests {
// An analysis that can refuse its consistency check and counts how often it was asked.
class TCheckedAnalysis : public TSvcAnalysis {
    TN_CLASS(TCheckedAnalysis, TSvcAnalysis)
public:
    // Switched off by a test to make this one analysis refuse.
    bool Ok = true;
    int Asked = 0;
    // Counts first and then answers, so a refusal is counted too and a member that was not asked
    // stays at its old number.
    bool ValidateConsistency(Rtl::TStrings*) override {
        ++Asked;
        return Ok;
    }
};
} // namespace ModelServiceTests

TEST_F(ModelServiceTest, AnalysisListNamesTypesAndChecks) {
    using ModelServiceTests::TCheckedAnalysis;
    Intf<ICoreAnalysisList> list = Rtl::Supports<ICoreAnalysisList>(Service->CreateObject("AnalysisList", nullptr, ""));
    ASSERT_TRUE(list);
    Intf<IEMList> items = Rtl::As<IEMList>(list);
    // An empty list includes no type, and the question raises nothing.
    EXPECT_FALSE(list->IncludesType(Schema()->FindObjectClass("SvcItem").get()));
    // Names the analysis before adding it and gives back the concrete object, so that the test can
    // reach Ok and Asked.
    auto add = [&](const std::string& name) {
        Intf<TCheckedAnalysis> a(Rtl::New<TCheckedAnalysis>());
        a->SetName(name);
        items->Add(a->AsEMRoot());
        return a;
    };
    Intf<TCheckedAnalysis> first = add("Abs Quant"), second = add("Abs Quant (1)");
    std::string name;
    // "Abs Quant" and "Abs Quant (1)" are both in the list, so the first free number is 2.
    list->GenerateUniqueName("Abs Quant", name);
    EXPECT_EQ(name, "Abs Quant (2)");
    list->GenerateUniqueName("Tm", name);
    // A name that nobody uses comes back without a number.
    EXPECT_EQ(name, "Tm");
    list->GuaranteeUniqueName(static_cast<ICoreAnalysis*>(first.get()));
    // A member is not compared with itself. Otherwise the first analysis would lose its name
    // although no other one has it.
    EXPECT_EQ(first->GetName(), "Abs Quant");
    Intf<TCheckedAnalysis> third = add("Abs Quant");
    list->GuaranteeUniqueName(static_cast<ICoreAnalysis*>(third.get()));
    // This time another member does have the name. The number 1 is taken as well, so the third one
    // ends up with 2.
    EXPECT_EQ(third->GetName(), "Abs Quant (2)");
    EXPECT_EQ(Rtl::Supports<IEMNamedObject>(list->GetAnalyses(2))->GetName(), "Abs Quant (2)");

    Intf<IObjectClass> cls = Schema()->FindObjectClass("SvcItem");
    // These analyses were made directly and not through the service, so they have no schema entry
    // until one is assigned. IncludesType goes by that entry.
    second->AssignObjectClass(cls.get());
    EXPECT_TRUE(list->IncludesType(cls.get()));
    EXPECT_FALSE(list->IncludesType(Schema()->FindObjectClass("AnalysisType").get()));

    Rtl::TOwned<Rtl::TStringList> messages = Rtl::NewOwned<Rtl::TStringList>();
    EXPECT_TRUE(items->ValidateConsistency(messages.get()));
    second->Ok = false;
    // The successful check before has already asked every analysis, so the counters go back to 0.
    first->Asked = second->Asked = third->Asked = 0;
    EXPECT_FALSE(items->ValidateConsistency(messages.get()));
    EXPECT_EQ(first->Asked, 1);
    EXPECT_EQ(second->Asked, 1);
    // The check stops at the first refusal. The third analysis is not asked once the second has
    // said no.
    EXPECT_EQ(third->Asked, 0);
    EXPECT_EQ(Rtl::Supports<ISummarySource>(list)->GetSummaryRoot(), "analyses");
}

TEST_F(ModelServiceTest, ContainerPositions) {
    Intf<TEMContainer> container(Rtl::New<TEMContainer>());
    // Positions count from 0 inside and from 1 in text: 0 is shown as "1", and "12" is read as 11.
    EXPECT_EQ(container->CalcPosAsStr(0), "1");
    EXPECT_EQ(container->CalcPosFromStr("12"), 11);
    std::string message;
    EXPECT_TRUE(container->ValidPosFromStr("7", message));
    EXPECT_EQ(message, "");
    // The plain container knows numbers alone. A position such as "A1" is refused with a message
    // instead of an exception.
    EXPECT_FALSE(container->ValidPosFromStr("A1", message));
    EXPECT_EQ(message, "Could not convert \"A1\" to an integer.");
    EXPECT_EQ(container->GetSampleCount(), 0);
    EXPECT_EQ(container->Order(5, 0), 5);
    // With 0 as second argument the position is returned as it is; with 1 the result for 5 is -(5
    // + 1) = -6.
    EXPECT_EQ(container->Order(5, 1), -6);
}

TEST_F(ModelServiceTest, DateParametersRangesAndStream) {
    Intf<IEMRoot> made = Service->CreateObject("DateParameters", nullptr, "");
    auto* params = ObjectOf<TEMDateParameters>(made);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->GetFromDate(), 0);
    params->SetRangeType(rtDays);
    params->SetRangeDays(7);
    // The range in days is computed from the moment of the call, so the comparison allows 0.0001
    // of a day, which is about 9 seconds.
    const double now = NelkoNow();
    EXPECT_NEAR(params->GetFromDate(), now - 7, 1e-4);
    EXPECT_NEAR(params->GetToDate(), now, 1e-4);
    params->SetRangeType(rtMonths);
    params->SetRangeMonth(1);
    // A month back is 28 to 31 days depending on the calendar. The tolerance of 3.01 around 31
    // covers all of these.
    EXPECT_NEAR(params->GetFromDate(), now - 31, 3.01);
    params->SetRangeType(rtBetween);
    // With rtBetween the two stored dates are returned as they are and the current time plays no
    // part.
    params->SetRangeFrom(40000);
    params->SetRangeTo(40010.5);
    params->SetDateType(dtCreation);
    EXPECT_EQ(params->GetFromDate(), 40000);
    EXPECT_EQ(params->GetToDate(), 40010.5);

    Intf<IEMRoot> copyMade = Service->CreateObject("DateParameters", nullptr, "");
    auto* copy = ObjectOf<TEMDateParameters>(copyMade);
    copy->Assign(params);
    EXPECT_EQ(copy->GetDateType(), dtCreation);
    // The stored dates are read directly here, so the copy is checked without the computation that
    // depends on the range type.
    EXPECT_EQ(copy->StoredFromDate(), 40000);
    EXPECT_EQ(copy->StoredToDate(), 40010.5);

    const std::string xml = uZDXML::ObjectToXMLString(made.get(), true, true, false, 0);
    // The enumerations are written by name and not as numbers.
    EXPECT_NE(xml.find("rtBetween"), std::string::npos);
    EXPECT_NE(xml.find("dtCreation"), std::string::npos);
    Intf<IEMRoot> readMade = Service->CreateObject("DateParameters", nullptr, "");
    // Reads into the object that already exists, so the result is looked up on readMade and not on
    // a return value.
    uZDXML::XMLStringToObject(xml, readMade.get(), nullptr, true, false, true);
    auto* read = ObjectOf<TEMDateParameters>(readMade);
    EXPECT_EQ(read->GetRangeType(), rtBetween);
    // The half day in 40010.5 has to survive the way through the text.
    EXPECT_EQ(read->GetRangeTo(), 40010.5);
}

TEST_F(ModelServiceTest, RichTextDocumentStoresItsTextEncoded) {
    Intf<TRTFdocument> doc(Rtl::New<TRTFdocument>());
    std::vector<std::string> changes;
    struct TLog {
        std::vector<std::string>* Names;
        void On(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType) { Names->push_back(name); }
    } log{&changes};
    doc->AddModifiedHandler(TModificationEvent::Bind<&TLog::On>(&log));
    // A line break and a character of two bytes are included because both are easily damaged on
    // the way through XML.
    const std::string text = "{\\rtf1 Line one\r\nline \xC3\xA4 two}";
    doc->SetText(text);
    doc->SetText(text);
    // SetText was called twice with the same text, but one change was reported: an equal text is
    // no modification.
    EXPECT_EQ(changes, std::vector<std::string>{"Text"});
    const std::string xml = uZDXML::ObjectToXMLString(doc->AsEMRoot(), true, true, false, 0);
    // Stored encoded: the plain words do not appear.
    EXPECT_NE(xml.find("\"Text\""), std::string::npos);
    EXPECT_EQ(xml.find("Line one"), std::string::npos);
    Intf<TRTFdocument> read(Rtl::New<TRTFdocument>());
    uZDXML::XMLStringToObject(xml, read->AsEMRoot(), nullptr, true, false, true);
    // The comparison is byte for byte, so the encoding must be undone completely when reading.
    EXPECT_EQ(read->GetText(), text);
    // The log was declared after the document and is destroyed before it, so the handler has to go
    // while the log exists.
    doc->RemoveModifiedHandler(TModificationEvent::Bind<&TLog::On>(&log));
}

TEST_F(ModelServiceTest, BatchArticlesBracketTheChangesAlsoWhenTheyFail) {
    struct TBatchLog {
        std::vector<TBatchActionType> Actions;
        // Overwritten with each article; the test looks at the last one.
        Intf<IEMRoot> Target;
        void OnArticle(IPubArticle* a) {
            Intf<IVodRoot> root = Rtl::Supports<IVodRoot>(a);
            auto* article = root ? dynamic_cast<TBatchActionArticle*>(root->GetObject()) : nullptr;
            ASSERT_NE(article, nullptr);
            // The actions are collected in the order they arrive, as the bracketing is a matter of
            // order.
            Actions.push_back(article->GetActionType());
            Target = article->GetTarget();
        }
    } log;
    Intf<IPublisher> publisher = Nelko()->GetPublisher();
    publisher->Subscribe(AUT_EXPMODEL, ART_BATCH_ACTION, TArticleHandler::Bind<&TBatchLog::OnArticle>(&log));
    Intf<IEMRoot> target = Service->CreateObject("SvcItem", nullptr, "T");
    int ran = 0;
    // Inside the batch exactly one action has been seen. So baBegin is published before the work,
    // and baEnd is not out yet.
    impDUDuvModel::RunBatch(target.get(), [&] { ran = static_cast<int>(log.Actions.size()); });
    EXPECT_EQ(ran, 1);
    // The exception comes out of RunBatch to the caller, and the end article is published
    // nevertheless.
    EXPECT_THROW(impDUDuvModel::RunBatch(target.get(), [] { throw EEMException("no", 1000, NelkoES_Warning); }),
                 EEMException);
    // Two complete pairs, the second from the failing batch. A subscriber that holds back its
    // updates at baBegin can rely on the matching baEnd.
    EXPECT_EQ(log.Actions, (std::vector<TBatchActionType>{baBegin, baEnd, baBegin, baEnd}));
    EXPECT_EQ(log.Target, target);
    publisher->Unsubscribe(AUT_EXPMODEL, ART_BATCH_ACTION, TArticleHandler::Bind<&TBatchLog::OnArticle>(&log));
}

TEST_F(ModelServiceTest, PersistentPropertyCarriesTwoBags) {
    Intf<TEMPersistentProperty> obj(Rtl::New<TEMPersistentProperty>());
    ASSERT_TRUE(obj->GetAppProperty());
    ASSERT_TRUE(obj->GetContainerProperty());
    // The object makes both bags itself, and they must be separate objects, or a property of one
    // would turn up in the other.
    EXPECT_NE(obj->GetAppProperty(), obj->GetContainerProperty());
    obj->SetName("Holder");
    // The description has no text of its own and follows the name.
    EXPECT_EQ(obj->GetDescription(), "Holder");
    const std::string xml = uZDXML::ObjectToXMLString(obj->AsEMRoot(), true, true, false, 0);
    // Each bag is written under a key of its own, so the reader can tell them apart.
    EXPECT_NE(xml.find("\"AppProperty\""), std::string::npos);
    EXPECT_NE(xml.find("\"ConProperty\""), std::string::npos);
    // Kept to compare at the end: writing the object and reading into another one must leave this
    // bag in its place.
    Intf<IAppProperty> bag = obj->GetAppProperty();
    Intf<TEMPersistentProperty> read(Rtl::New<TEMPersistentProperty>());
    uZDXML::XMLStringToObject(xml, read->AsEMRoot(), nullptr, true, false, true);
    EXPECT_EQ(read->GetName(), "Holder");
    EXPECT_EQ(obj->GetAppProperty(), bag);
}

TEST_F(ModelServiceTest, CreationErrors) {
    // The message names the service's method, so an unknown id is recognised there and not further
    // down in the schema.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EClassNotFound>([&] { Service->CreateObject("NoSuchClass", nullptr, ""); }),
              "Class \"NoSuchClass\" not found (TZDExpModelService.CreateObject)");
    Registry->RegisterObjectClass("SvcPlain", "", &TSvcPlain::StaticClass(), "Other", false, "");
    // The class can be registered, since the schema accepts it, but its objects lack the model
    // interface and creation raises. The text itself is left open: anything but the marker for
    // "nothing raised" will do.
    EXPECT_NE(TnTest::MessageOf<Rtl::EIntfCastError>([&] { Service->CreateObject("SvcPlain", nullptr, ""); }),
              "(no exception)");
    Registry->UnregisterObjectClass("SvcPlain");
    try {
        // The cast picks the overload that takes a schema entry; a plain nullptr would fit more
        // than one.
        Service->CreateObject(static_cast<IObjectClass*>(nullptr), nullptr, "");
        // Reached if the call returns normally, so a missing exception fails the test.
        ADD_FAILURE();
    } catch (const ENelkoException& e) {
        EXPECT_EQ(e.ErrorNo(), 1014);
    }
}

TEST_F(ModelServiceTest, AForeignSenderIsRefusedAndNothingIsPublished) {
    TArticleLog log;
    Intf<IPublisher> publisher = Framework.N.GetPublisher();
    publisher->Subscribe(AUT_APPLICATION, ART_MODIFIED, TArticleHandler::Bind<&TArticleLog::OnArticle>(&log));
    // HandleObjectModified belongs to the class and not to the service interface, so the test goes
    // to the object itself.
    auto* service = dynamic_cast<TZDExpModelService*>(Rtl::Supports<INelkoIntfRoot>(Service)->AsObject());
    ASSERT_NE(service, nullptr);
    // A plain object without reference counting, therefore owned and freed by TOwned.
    Rtl::TOwned<Rtl::TObject> plain(Rtl::New<Rtl::TObject>());
    try {
        service->HandleObjectModified(plain.get(), nullptr, "X", mtUpdate);
        ADD_FAILURE();
    } catch (const EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 1256);
        EXPECT_EQ(std::string(e.Message()),
                  "Passed an object that does not support IEMRoot to TZDExpModelService.HandleObjectModified.");
    }
    // The sender is checked before anything is published, so the refused change leaves no article
    // behind.
    EXPECT_TRUE(log.Entries.empty());
    publisher->Unsubscribe(AUT_APPLICATION, ART_MODIFIED, TArticleHandler::Bind<&TArticleLog::OnArticle>(&log));
}

TEST_F(ModelServiceTest, TheFirstCreationAssignsAnEmptyCreationEvent) {
    // Creations during loading may have set the event, so it is taken away to bring back the state
    // before the first one.
    Schema()->SetOnObjectCreation(nullptr);
    Intf<IEMRoot> item = Service->CreateObject("SvcItem", nullptr, "Early");
    // CreateObject put the event back by itself. Nobody has to prepare the schema before creating
    // objects.
    EXPECT_TRUE(Schema()->GetOnObjectCreation());
    // The first object was already created through the assigned event.
    EXPECT_EQ(ObjectOf<TSvcItem>(item)->NameAtCreation, "Early");
}

TEST_F(ModelServiceTest, AtTheEndNobodyHoldsTheSchemaServicePastItsUnloading) {
    // The creation event is on the schema once an object was made; the program's end takes it back.
    Intf<IEMRoot> item = Service->CreateObject("SvcItem", nullptr, "Last");
    ASSERT_TRUE(Schema()->GetOnObjectCreation());
    // The test gives up its own references first; otherwise they would be the ones that hold on to
    // the services.
    item = nullptr;
    Service = nullptr;
    // Reports from earlier phases are not the subject, so the loop below starts at this count.
    const std::size_t before = Framework.Errors->Reports.size();
    Framework.Manager->UnloadServices();
    // Looks at the new reports one by one for the complaint about a remaining reference count.
    // Other messages are not judged here.
    for (std::size_t i = before; i < Framework.Errors->Reports.size(); ++i)
        EXPECT_EQ(Framework.Errors->Reports[i].Message.find("RefCount should be"), std::string::npos)
            << Framework.Errors->Reports[i].Message;
    // Unloading also empties the list of registrations and does not merely stop the services.
    EXPECT_EQ(Framework.Manager->GetRegisteredCount(), 0);
    // Nothing kept the unloaded schema for later callers either.
    EXPECT_EQ(TnTest::MessageOf<ESchema>([] { Schema(); }), "No schema service");
}

TEST_F(ModelServiceTest, DefaultAnalysisTypeAndExperimentClass) {
    // Neither default exists yet: the tests have registered no analysis, and no experiment beyond
    // the base is known.
    EXPECT_EQ(Service->GetDefaultAnalysisType(), "");
    EXPECT_EQ(Service->GetDefaultExperimentClassName(), "");
    // The model's own experiment base stands in the table; the test puts a base of its own in its place.
    while (Schema()->FindObjectClass("Experiment")) Registry->UnregisterObjectClass("Experiment");
    Registry->RegisterObjectClass("Experiment", "Experiment", &TSvcExperiment::StaticClass(), "Experiment", false, "");
    EXPECT_EQ(Service->GetDefaultExperimentClassName(), ""); // only the base class
    // Registered before "alpha Analysis" and starting with a capital, so it would win by
    // registration order as well as by character code.
    Registry->RegisterObjectClass("Zeta Analysis", "", &TSvcAnalysis::StaticClass(), "Analysis", false, "");
    Registry->RegisterObjectClass("alpha Analysis", "", &TSvcAnalysis::StaticClass(), "Analysis", false, "");
    Registry->RegisterObjectClass("FamilyExperiment", "", &TSvcFamilyExperiment::StaticClass(), "Experiment", false,
                                  "");
    // "alpha" comes before "Zeta" when case is ignored, and the first in that order is the
    // default.
    EXPECT_EQ(Service->GetDefaultAnalysisType(), "alpha Analysis");
    // The base "Experiment" stays out of the choice, so the class derived from it is taken.
    EXPECT_EQ(Service->GetDefaultExperimentClassName(), "FamilyExperiment");
    for (const char* id : {"Experiment", "Zeta Analysis", "alpha Analysis", "FamilyExperiment"})
        Registry->UnregisterObjectClass(id);
}

TEST_F(ModelServiceTest, NameOkayAnswer) {
    // Both tools go into the category "QueryTool", where the service finds them. The one that
    // raises is registered first.
    Registry->RegisterObjectClass("SvcBadTool", "", &TSvcBadTool::StaticClass(), "QueryTool", false, "");
    Registry->RegisterObjectClass("SvcNameTool", "", &TSvcNameTool::StaticClass(), "QueryTool", false, "");
    Intf<TSvcMgr> mgr(Rtl::New<TSvcMgr>());
    // Names must be unique among macros alone; hits of other classes do not count.
    mgr->Unique = {"Macro"};
    Intf<IPublisher> publisher = Framework.N.GetPublisher();
    struct TCase {
        std::vector<std::string> Found;
        bool Okay;
    };
    // The rounds are no hit, a hit in a class that does not mind, and a mixed result in which the
    // second hit decides.
    for (const TCase& c : {TCase{{}, true}, TCase{{"Experiment"}, true}, TCase{{"Experiment", "Macro"}, false}}) {
        TQueryScript::Found() = c.Found;
        // The counter is static and would otherwise carry the runs of the previous round.
        TQueryScript::Runs() = 0;
        Intf<TSvcNameOkay> article(Rtl::New<TSvcNameOkay>(static_cast<IPersistenceMgr*>(mgr.get()), "Run 1"));
        // The answer is read straight after this call, so it has to be written while the article
        // is being delivered.
        publisher->Publish(article.get());
        EXPECT_TRUE(article->GetHandled());
        EXPECT_EQ(article->GetNameOkay(), c.Okay) << c.Found.size();
        EXPECT_EQ(TQueryScript::Runs(), 2); // the refused query did not stop the other tool
    }
    // Already handled by someone else: left as it is.
    Intf<TSvcNameOkay> handled(Rtl::New<TSvcNameOkay>(static_cast<IPersistenceMgr*>(mgr.get()), "Run 1"));
    // Set before publishing, as if another subscriber had answered already.
    handled->SetHandled(true);
    publisher->Publish(handled.get());
    // The setter has not been called at all. The flag alone would not show this, because false is
    // also its starting value.
    EXPECT_EQ(handled->Answers, 0);
    Registry->UnregisterObjectClass("SvcBadTool");
    Registry->UnregisterObjectClass("SvcNameTool");
}

TEST_F(ModelServiceTest, GeneralSampleProperties) {
    Intf<IEMSchema> schema = Service->GetModelSchema();
    // The package brings the general property-type classes, so the six general rows and the three display
    // preferences are registered at start.
    Intf<IPropertyTypeList> props = schema->GetSampleProperties();
    // Six general rows and three preferences make nine, so an additional row from elsewhere would
    // be noticed.
    ASSERT_EQ(props->GetCount(), 9);
    // Table and Selector are the expected values of GetShowInTable and GetShowInSelector. Of the
    // six rows "Sample Name" alone is offered in the selector.
    struct TRow {
        const char* Name;
        const char* Class;
        bool Table, Selector;
    };
    const TRow rows[] = {{"Position", "GenSampleEditPosition", true, false},
                         {"Color", "SamplePrefColor", true, false},
                         {"Replicate of", "GenSampleEditReplicate", false, false},
                         {"Sample Name", "GenSampleEditName", true, true},
                         {"Subsets", "GenSampleEditSubset", false, false},
                         {"Notes", "GenSampleEditNotes", false, false}};
    for (std::int32_t i = 0; i < 6; ++i) {
        // Rows are found by name and not by index, so their order in the list is not fixed by this
        // test.
        Intf<ISamplePropertyType> t = Rtl::Supports<ISamplePropertyType>(props->FindByName(rows[i].Name));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->GetName(), rows[i].Name);
        EXPECT_EQ(t->GetPropertyClass(), rows[i].Class);
        EXPECT_EQ(t->GetShowInTable(), rows[i].Table) << rows[i].Name;
        EXPECT_EQ(t->GetShowInSelector(), rows[i].Selector) << rows[i].Name;
        // All six belong to "General" and not to a particular analysis.
        EXPECT_EQ(t->GetAnalysisClass(), "General");
        EXPECT_FALSE(t->GetIsChannelProperty());
    }
    Intf<IPropertyTypeList> channel = schema->GetSampleChannelProperties();
    // The channel properties form a list of their own, and the one row at start is "Target Name".
    ASSERT_EQ(channel->GetCount(), 1);
    Intf<ISamplePropertyType> target = Rtl::Supports<ISamplePropertyType>(channel->GetItems(0));
    EXPECT_EQ(target->GetName(), "Target Name");
    EXPECT_EQ(target->GetPropertyClass(), "TargetName");
    // The flag follows from the table the type was registered in.
    EXPECT_TRUE(target->GetIsChannelProperty());
    EXPECT_TRUE(target->GetShowInTable()); // as the type sets it
    // The look-up ignores case, although the stored name keeps its capitals.
    EXPECT_EQ(props->FindByName("sample name")->GetPropertyClass(), "GenSampleEditName");
    // The preference rows, under "Sample preferences", with the package's own types.
    struct TPref {
        const char* Name;
        const char* Class;
    };
    for (const TPref& p : {TPref{"Width", "SamplePrefWidth"}, TPref{"Line Style", "SamplePrefLineStyle"},
                           TPref{"Point Style", "SamplePrefPointStyle"}}) {
        Intf<ISamplePropertyType> t = Rtl::Supports<ISamplePropertyType>(props->FindByName(p.Name));
        ASSERT_TRUE(t) << p.Name;
        EXPECT_EQ(t->GetPropertyClass(), p.Class);
        EXPECT_EQ(t->GetAnalysisClass(), "Sample preferences");
        // The preferences are left out of the table, in contrast to "Color", which is a general
        // row.
        EXPECT_FALSE(t->GetShowInTable());
    }
}

// ---- The model schema

class ModelSchemaTest : public ModelServiceTest {
protected:
    void SetUp() override {
        // Must run first, since Registry and Service are set there.
        ModelServiceTest::SetUp();
        Registry->RegisterObjectClass("SvcExperiment", "", &TSvcExperiment::StaticClass(), "Experiment", false, "");
        // Three entries over one native class. The descriptions "Setup A" to "Setup C" matter, as
        // they become the descriptions in the creation list.
        Registry->RegisterObjectClass("SvcSetupA", "Setup A", &TSvcSetup::StaticClass(), "Other", false, "");
        Registry->RegisterObjectClass("SvcSetupB", "Setup B", &TSvcSetup::StaticClass(), "Other", false, "");
        Registry->RegisterObjectClass("SvcSetupC", "Setup C", &TSvcSetup::StaticClass(), "Other", false, "");
        Schema_ = Service->GetModelSchema();
    }
    void TearDown() override {
        // Includes the two analysis ids although not every test registers them, so removing an id
        // that is absent has to pass quietly.
        for (const char* id : {"SvcExperiment", "SvcSetupA", "SvcSetupB", "SvcSetupC", "QuantA", "MeltB"})
            Registry->UnregisterObjectClass(id);
        // Last, because it gives up the service.
        ModelServiceTest::TearDown();
    }
    // Registers a test analysis with the given description, which is also the sort key of the type
    // list. TearDown removes "QuantA" and "MeltB"; another id must be removed by its test.
    Intf<IObjectClass> Analysis(const std::string& id, const std::string& description) {
        return Registry->RegisterObjectClass(id, description, &TSvcAnalysis::StaticClass(), "Analysis", false, "");
    }
    // Not cleared in TearDown. As a member of the derived fixture it is released before the
    // Framework of the base is destroyed.
    Intf<IEMSchema> Schema_;
};

TEST_F(ModelSchemaTest, TheSchemaIsMadeOnceWithItsGroups) {
    // The schema is made once and shared; a second one would lose what was registered in the
    // first.
    EXPECT_EQ(intDUDuvModelSvc::ExpModelSchema(), Schema_);
    Intf<IEMAnalysisGroupList> groups = Schema_->GetAnalysisGroups();
    // At least three groups, because registrations may add more. The first three have fixed
    // places.
    ASSERT_GE(groups->GetCount(), 3);
    EXPECT_EQ(groups->GetGroups(0)->GetName(), "Quantification Analysis");
    EXPECT_EQ(groups->GetGroups(1)->GetName(), "Melting Curve Analysis");
    EXPECT_EQ(groups->GetGroups(2)->GetName(), "Other Methods");
}

TEST_F(ModelSchemaTest, AnalysisTypesRegisterSortedReplaceAndUnregister) {
    Intf<IObjectClass> quant = Analysis("QuantA", "Quantification");
    Intf<IObjectClass> melt = Analysis("MeltB", "Melting");
    Intf<IAnalysisTypeList> types = Schema_->GetAnalysisTypes();
    Intf<IEMList> list = Rtl::Supports<IEMList>(types);
    // The result is the index in the sorted list, here 0 as the only entry.
    EXPECT_EQ(Schema_->RegisterAnalysisType(quant.get(), "Quantification Analysis", "SvcExperiment", {"SvcSetupA"}), 0);
    EXPECT_EQ(Schema_->RegisterAnalysisType(melt.get(), "New Group", "SvcExperiment", {}), 0); // "Melting" < "Quant..."
    EXPECT_EQ(list->GetCount(), 2);
    // The look-up goes by the class id and ignores case. The index moved from 0 to 1 when
    // "Melting" was sorted in front.
    EXPECT_EQ(types->IndexOfName("quanta"), 1);
    Intf<IAnalysisType> q = types->FindAnalysisType("QuantA");
    EXPECT_EQ(q->GetDescription(), "Quantification");
    EXPECT_EQ(q->GetExperimentClass()->GetName(), "SvcExperiment");
    // The single setup class is the first of the list checked further down.
    EXPECT_EQ(q->GetSetupInfoClass()->GetName(), "SvcSetupA");
    // Again: experiment class replaced, description kept, setup classes appended, still one entry.
    q->SetDescription("Abs Quant");
    // "SvcSetupC" is added behind "SvcSetupA", while the experiment class is replaced, in this
    // case by an id the schema does not know.
    Schema_->RegisterAnalysisType(quant.get(), "Quantification Analysis", "Unknown Class", {"SvcSetupC"});
    EXPECT_EQ(list->GetCount(), 2);
    // The new description "Abs Quant" sorts before "Melting", so the entry moves from index 1 to
    // 0.
    EXPECT_EQ(types->IndexOfName("QuantA"), 0); // re-sorted by its description
    // An unknown class id gives null and no error, and the earlier class is not kept in its place.
    EXPECT_EQ(q->GetExperimentClass(), nullptr);
    // The description set by hand wins over the one of the schema entry, "Quantification".
    EXPECT_EQ(q->GetDescription(), "Abs Quant");
    ASSERT_EQ(q->GetSetupInfoClasses()->GetCount(), 2);
    EXPECT_EQ(q->GetSetupInfoClasses()->GetObjectClassItems(1)->GetName(), "SvcSetupC");
    Intf<IEMAnalysisGroupList> groups = Schema_->GetAnalysisGroups();
    // The group did not exist, so the registration made it; it stands behind the three fixed ones.
    // The search ignores case.
    const std::int32_t g = groups->IndexOfGroup("new group");
    ASSERT_GE(g, 3);
    EXPECT_EQ(groups->GetGroups(g)->GetAnalysisTypes()->IndexOfName("MeltB"), 0);
    // Registering the type twice has not listed it twice in its group either.
    EXPECT_EQ(Rtl::Supports<IEMList>(groups->GetGroups(0)->GetAnalysisTypes())->GetCount(), 1);

    // The group has to be named again, since the type is taken out of the complete list and out of
    // that group.
    Schema_->UnregisterAnalysisType("QuantA", "Quantification Analysis");
    Schema_->UnregisterAnalysisType("MeltB", "New Group");
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(Rtl::Supports<IEMList>(groups->GetGroups(0)->GetAnalysisTypes())->GetCount(), 0);
    Schema_->UnregisterAnalysisType("MeltB", "New Group"); // not listed: nothing happens
}

TEST_F(ModelSchemaTest, OnlyAnalysesCanBeRegistered) {
    Intf<IObjectClass> notAnalysis =
        Registry->RegisterObjectClass("SvcSetupX", "", &TSvcSetup::StaticClass(), "Other", false, "");
    // The interface is checked on the class before anything is stored, so the wrong class is
    // refused as an assertion and not at its first use.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>(
                  [&] { Schema_->RegisterAnalysisType(notAnalysis.get(), "Other Methods", "", {}); }),
              "Invalid analysis type (doesn't support ICoreAnalysis)! (impZDSchema)");
    // The refused type has left no trace in the list.
    EXPECT_EQ(Rtl::Supports<IEMList>(Schema_->GetAnalysisTypes())->GetCount(), 0);
    // The fixture does not know this id, so the test removes it.
    Registry->UnregisterObjectClass("SvcSetupX");
}

TEST_F(ModelSchemaTest, EqualDescriptionsAreKeptInOrderAndTheCreationListSplitsSetups) {
    // Both get the same description, so the sort key cannot decide between them and the order of
    // registration has to.
    Intf<IObjectClass> a = Analysis("QuantA", "Same");
    Intf<IObjectClass> b = Analysis("MeltB", "Same");
    // Three setup classes make three ways to create this analysis; the second analysis has none
    // and stays a single entry.
    Schema_->RegisterAnalysisType(a.get(), "Other Methods", "SvcExperiment", {"SvcSetupA", "SvcSetupB", "SvcSetupC"});
    Schema_->RegisterAnalysisType(b.get(), "Other Methods", "SvcExperiment", {});
    Intf<IAnalysisTypeList> types = Schema_->GetAnalysisTypes();
    EXPECT_EQ(types->IndexOfName("QuantA"), 0);
    EXPECT_EQ(types->IndexOfName("MeltB"), 1);

    Intf<IAnalysisTypeList> create = types->GetCreateList(nullptr);
    Intf<IEMList> list = Rtl::Supports<IEMList>(create);
    // Three entries for the setups of "QuantA" and one for "MeltB" give four.
    ASSERT_EQ(list->GetCount(), 4);
    std::vector<std::string> descriptions;
    // The split entries take the description of their setup class, so "Same" appears once and not
    // four times.
    for (std::int32_t i = 0; i < 4; ++i) descriptions.push_back(create->GetItemsImpl(i)->GetDescription());
    // The creation list is itself kept in description order.
    EXPECT_EQ(descriptions, (std::vector<std::string>{"Same", "Setup A", "Setup B", "Setup C"}));
    for (std::int32_t i = 1; i < 4; ++i) {
        // Each split entry carries its own setup class alone, although the registered type has all
        // three.
        EXPECT_EQ(create->GetItemsImpl(i)->GetSetupInfoClasses()->GetCount(), 1);
        // They still create the same analysis: the split concerns the setup and not the analysis
        // class.
        EXPECT_EQ(create->GetItemsImpl(i)->GetAnalysisClass()->GetName(), "QuantA");
    }
    // A single-setup entry is a clone equivalent to the registered type.
    Intf<IAnalysisType> clone = create->GetItemsImpl(0);
    EXPECT_TRUE(clone->EquivalentTo(Rtl::Supports<IIntfPersistent>(types->FindAnalysisType("MeltB")).get()));
    // The descriptions are equal, but analysis class and setups differ, so equivalence is not
    // decided by the description.
    EXPECT_FALSE(clone->EquivalentTo(Rtl::Supports<IIntfPersistent>(types->FindAnalysisType("QuantA")).get()));
    Schema_->UnregisterAnalysisType("QuantA", "Other Methods");
    Schema_->UnregisterAnalysisType("MeltB", "Other Methods");
}

TEST_F(ModelSchemaTest, TypeListsForAnExperimentClass) {
    Intf<IObjectClass> a = Analysis("QuantA", "Q");
    Schema_->RegisterAnalysisType(a.get(), "Other Methods", "SvcExperiment", {});
    auto count = [](const Intf<IAnalysisTypeList>& l) { return Rtl::Supports<IEMList>(l)->GetCount(); };
    // The type was registered for the base experiment, and a derived experiment gets it too.
    EXPECT_EQ(count(Schema_->CreateAnalysisTypeList(&TSvcFamilyExperiment::StaticClass())), 1);
    EXPECT_EQ(count(Schema_->CreateAnalysisTypeList(&TSvcExperiment::StaticClass())), 1);
    // This class is not derived from the registered one and gets nothing, even though it is an
    // experiment by name.
    EXPECT_EQ(count(Schema_->CreateAnalysisTypeList(&TSvcOtherExperiment::StaticClass())), 0);
    // A null class gives an empty list and no exception.
    EXPECT_EQ(count(Schema_->CreateAnalysisTypeList(nullptr)), 0);
    Schema_->UnregisterAnalysisType("QuantA", "Other Methods");
}

TEST_F(ModelSchemaTest, PropertyTypesAreCountedCachedAndAliased) {
    Intf<TSvcPropType> t(Rtl::New<TSvcPropType>());
    Intf<TSvcPropType> other(Rtl::New<TSvcPropType>());
    // A bare pointer for the calls below; the reference t keeps the object alive throughout.
    auto* type = static_cast<ISamplePropertyType*>(t.get());
    // The model service registered the display preferences already.
    const std::int32_t base = Schema_->GetSampleProperties()->GetCount();
    Schema_->RegisterSampleProperty("Abs Quant", "Cp", type);
    Schema_->RegisterSampleProperty("Abs Quant", "cp", static_cast<ISamplePropertyType*>(other.get()));
    // "cp" and "Cp" are the same key. The second call finds the entry and raises its count from 1
    // to 2.
    EXPECT_EQ(t->GetRegistrationCount(), 2); // the second type was ignored, the first counted twice
    EXPECT_EQ(other->GetRegistrationCount(), 0);
    // The registration writes the name of the analysis into the type itself.
    EXPECT_EQ(t->GetAnalysisClass(), "Abs Quant");
    Schema_->RegisterSamplePropertyAlias("Abs Quant", "Crossing Point", "Cp");
    // The same alias with another target: the later one replaces the earlier.
    Schema_->RegisterSamplePropertyAlias("Abs Quant", "Crossing Point", "CP2");

    Intf<IPropertyTypeList> first = Schema_->GetSampleProperties();
    // The identical object proves that nothing was built again between two calls without a change.
    EXPECT_EQ(Schema_->GetSampleProperties(), first); // cached
    ASSERT_EQ(first->GetCount(), base + 1);
    EXPECT_EQ(first->GetAliases()->Values("Crossing Point"), "CP2");

    // Lowers the count from 2 to 1, so the entry stays. The key is again found regardless of case.
    Schema_->UnregisterSampleProperty("Abs Quant", "CP");
    Intf<IPropertyTypeList> second = Schema_->GetSampleProperties();
    EXPECT_NE(second, first); // a change drops the cache
    // The list is a new object, yet its content has not changed.
    EXPECT_EQ(second->GetCount(), base + 1);
    // The count goes from 1 to 0 and the entry disappears. Each registration needs its own
    // counterpart.
    Schema_->UnregisterSampleProperty("Abs Quant", "Cp");
    EXPECT_EQ(Schema_->GetSampleProperties()->GetCount(), base);
    EXPECT_EQ(t->GetRegistrationCount(), 0);

    // Channel and analysis tables.
    const std::int32_t channelBase = Schema_->GetSampleChannelProperties()->GetCount();
    Schema_->RegisterSampleChannelProperty("Melt", "Tm", type);
    // Nobody set the flag by hand: registering as a channel property does it.
    EXPECT_TRUE(t->GetIsChannelProperty());
    EXPECT_EQ(Schema_->GetSampleChannelProperties()->GetCount(), channelBase + 1);
    Schema_->UnregisterSampleChannelProperty("Melt", "Tm");
    // The same type object can go into another table, now that its count is back to 0.
    Schema_->RegisterAnalysisProperty("Melt", "Width", type);
    Schema_->RegisterAnalysisPropertyAlias("Melt", "W", "Width");
    // The look-up by another spelling gives the very object that was registered.
    EXPECT_EQ(Schema_->GetAnalysisProperties()->FindByName("width"), Intf<IPropertyType>(type));
    Schema_->UnregisterAnalysisProperty("Melt", "Width");
    EXPECT_EQ(Schema_->GetAnalysisProperties()->GetCount(), 0);

    Intf<TSvcUncountedType> uncounted(Rtl::New<TSvcUncountedType>());
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] {
                  // The name in the message is the one passed to the registration, not the type's
                  // own name.
                  Schema_->RegisterSampleProperty("Abs Quant", "Bad", static_cast<ISamplePropertyType*>(uncounted.get()));
              }),
              "Cannot register \"Bad\". It does not support the IRegisterable interface.");
    // The refusal comes before the table is changed.
    EXPECT_EQ(Schema_->GetSampleProperties()->GetCount(), base);
}

TEST_F(ModelSchemaTest, PropertyTypesMadeByTypeClassId) {
    // The first argument becomes the property class, the second is the schema id the type object
    // is made from.
    Intf<ISamplePropertyType> t = Schema_->CreatePropertyType("TargetName", "SamplePropType");
    EXPECT_EQ(t->GetPropertyClass(), "TargetName");
    // The message is the one of the service, so property types are created on the same way as
    // model objects.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EClassNotFound>([&] { Schema_->CreatePropertyType("X", "NoType"); }),
              "Class \"NoType\" not found (TZDExpModelService.CreateObject)");
}

TEST_F(ModelSchemaTest, AcquisitionClassesByName) {
    Schema_->RegisterAcquisitionType(&TSvcAcquisition::StaticClass());
    // Registering the class again is accepted, and the look-up still gives the one class.
    Schema_->RegisterAcquisitionType(&TSvcAcquisition::StaticClass());
    // The search goes by class name and ignores case.
    EXPECT_EQ(Schema_->FindAcquisitionClass("tsvcacquisition"), &TSvcAcquisition::StaticClass());
    EXPECT_EQ(Schema_->FindAcquisitionClass("TNoAcquisition"), nullptr);
}

} // namespace ModelServiceTests

// ---- Application properties

namespace AppPropertyTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

// An interface that no property of the model offers. Searching by it hits the properties of these
// tests and nothing else.
struct IAppPropTestMarker : Rtl::IInterface {
    TN_INTERFACE(IAppPropTestMarker, "{5D3A9C10-7B21-4E0F-9A11-3C0D000000F1}");
};

class TTestAppProp : public TAppProperty, public IAppPropTestMarker {
    TN_CLASS(TTestAppProp, TAppProperty, IAppPropTestMarker)
    TN_FORWARD_IINTERFACE(TAppProperty)
public:
    std::int32_t Value = 0;
    // Reports a change with each call, even for an equal value. Tests that want no event write to
    // Value directly.
    void SetValue(std::int32_t v) {
        Value = v;
        Modified(AsEMRoot(), "Value", mtUpdate);
    }
    // Value is taken over if the source has this class. The inherited part runs for other sources
    // as well.
    void Assign(Rtl::TPersistent* source) override {
        if (auto* src = dynamic_cast<TTestAppProp*>(source)) Value = src->Value;
        TAppProperty::Assign(source);
    }
    // The inherited part is written first, and LoadFromStream reads in the same order.
    void SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) override {
        TAppProperty::SaveToStream(writer, owner);
        writer->WriteInteger(Value, "Value");
    }
    void LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override {
        TAppProperty::LoadFromStream(reader, owner, version);
        // The default 0 stands in when the key is missing from the stored text.
        Value = reader->ReadInteger("Value", 0);
    }

protected:
    // Gives a value that no test sets by hand, so a 5 shows that the defaults arrived.
    void DoApplyDefaults(bool) override { Value = 5; }
};
// The XML names the class, and reading has to find it by that name to create the object.
const Rtl::TClassRegistrar RegisterTestAppProp(TTestAppProp::StaticClass());

class TObserver : public Rtl::TObject {
    TN_CLASS(TObserver, Rtl::TObject)
public:
    // The log is optional for an observer that is merely registered. One that will be refreshed
    // needs it, as OnRefresh writes through it without a check.
    explicit TObserver(std::vector<std::string>* log = nullptr, std::string tag = {}) : Log(log), Tag(std::move(tag)) {}
    // An entry is the tag, a colon and the property name, for instance "c:B".
    void OnRefresh(IAppProperty* p) { Log->push_back(Tag + ":" + p->GetPropertyName()); }
    std::vector<std::string>* Log;
    std::string Tag;
};

// Keeps the name together with the kind of change, as an inserted or deleted child is reported
// without a property name of its own.
struct TChangeLog {
    std::vector<std::pair<std::string, TModificationType>> Seen;
    void Handle(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType type) { Seen.emplace_back(name, type); }
};

class AppPropertyTest : public ModelServiceTests::ModelServiceTest {
protected:
    // Builds a property with one level of children. Deeper trees are made by adding to a child
    // afterwards.
    Intf<TTestAppProp> Make(const std::string& name, std::initializer_list<std::string> children = {}) {
        Intf<TTestAppProp> p(Rtl::New<TTestAppProp>());
        p->SetName(name);
        for (const std::string& c : children) p->GetProperties()->Add(Make(c).get(), false);
        return p;
    }
    static std::string Xml(const Intf<TTestAppProp>& p) {
        return BaseStore::uZDXML::ObjectToXMLString(static_cast<IQblStreamable*>(p.get()), true, true, true, 1);
    }
    // No target is passed, so the reader creates the object from the class named in the text. The
    // pointer returned is valid until the next Read or TearDown.
    static TTestAppProp* Read(const std::string& xml) {
        Intf<IInterface> back = BaseStore::uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, false, true);
        // Holds the object that was read; without it the object would be gone before the caller
        // could use the pointer.
        Kept = back;
        return dynamic_cast<TTestAppProp*>(Rtl::Supports<IQblStreamable>(back)->GetAsObject());
    }
    // Static because Read is, so it would outlive a single test if TearDown did not clear it.
    static inline Intf<IInterface> Kept;
    void TearDown() override {
        // The object goes before the framework and its services do.
        Kept = nullptr;
        ModelServiceTest::TearDown();
    }
};

TEST_F(AppPropertyTest, ChildrenAreStoredOnlyWhenThereAreSome) {
    Intf<TTestAppProp> chart = Make("Chart", {"Axis", "Title"});
    chart->GetProperties()->GetItems(1)->FindProperty("", Rtl::TGUID{});
    // Written to the field directly, so no event is raised. The value in a child makes the
    // comparison below reach into the second level.
    dynamic_cast<TTestAppProp*>(Rtl::As<IEMRoot>(chart->GetProperties()->GetItems(1))->GetObject())->Value = 9;
    const std::string xml = Xml(chart);
    // The children are stored under the name of the property followed by "_Properties".
    EXPECT_NE(xml.find("Chart_Properties"), std::string::npos) << xml;
    EXPECT_NE(xml.find("HasProperties"), std::string::npos);
    TTestAppProp* back = Read(xml);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetProperties()->GetCount(), 2);
    EXPECT_EQ(back->GetProperties()->GetItems(1)->GetPropertyName(), "Title");
    // Equality covers the children and their values, including the 9 set above.
    EXPECT_TRUE(back->Equals(chart->AsIntfPersistent()));

    Intf<TTestAppProp> bare = Make("Bare");
    const std::string bareXml = Xml(bare);
    // Without children the key is left out, and its absence is what tells the reader to expect
    // none.
    EXPECT_EQ(bareXml.find("HasProperties"), std::string::npos);
    EXPECT_EQ(Read(bareXml)->GetProperties()->GetCount(), 0);

    // Written by class version 1: no key, children read all the same.
    std::string old = xml;
    const std::size_t key = old.find("HasProperties");
    ASSERT_NE(key, std::string::npos);
    // Cuts the whole element: from the last "<" before the key to the end of "</prop>", which is 7
    // characters long.
    const std::size_t start = old.rfind('<', key), end = old.find("</prop>", key);
    old.erase(start, end + 7 - start);
    const std::size_t version = old.find("version=\"2\"");
    ASSERT_NE(version, std::string::npos) << old;
    // The text version="2" has 11 characters. The first occurrence is changed, and the versions of
    // the elements after it stay.
    old.replace(version, 11, "version=\"1\"");
    TTestAppProp* v1 = Read(old);
    ASSERT_NE(v1, nullptr);
    // With version 1 the missing key does not mean that there are no children, unlike in version
    // 2.
    EXPECT_EQ(v1->GetProperties()->GetCount(), 2) << old;
}

TEST_F(AppPropertyTest, AChildThatCannotBeReadIsLeftOut) {
    Intf<TTestAppProp> chart = Make("Chart", {"Good", "Bad"});
    std::string xml = Xml(chart);
    // Looks for the name of the child and goes back from there to the nearest class name, so
    // neither the root nor "Good" is hit.
    const std::size_t bad = xml.rfind("TTestAppProp", xml.find(">Bad<"));
    ASSERT_NE(bad, std::string::npos);
    // The replacement has the same 12 characters as the class name and is registered nowhere.
    xml.replace(bad, 12, "TNoSuchProp1");
    TTestAppProp* back = Read(xml);
    // One unreadable child does not end the reading: the root and the other child arrive.
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetProperties()->GetCount(), 1);
    EXPECT_EQ(back->GetProperties()->GetItems(0)->GetPropertyName(), "Good");
}

TEST_F(AppPropertyTest, AssignKeepsTheNameAndCopiesTheChildren) {
    Intf<TTestAppProp> a = Make("A", {"x", "y", "z"});
    Intf<TTestAppProp> b = Make("B", {"only"});
    b->Value = 3;
    // Held so that the copy can be compared with the original object afterwards.
    Intf<IAppProperty> kept = b->GetProperties()->GetItems(0);
    a->AssignProperty(b.get());
    EXPECT_EQ(a->GetName(), "A");
    EXPECT_EQ(a->Value, 3);
    // Three children have become one, so the assignment replaces the children and does not merge
    // them.
    ASSERT_EQ(a->GetProperties()->GetCount(), 1);
    Intf<IAppProperty> copied = a->GetProperties()->GetItems(0);
    EXPECT_EQ(copied->GetPropertyName(), "only");
    EXPECT_NE(Rtl::As<IInterface>(copied), Rtl::As<IInterface>(kept)); // a deep clone
    // The properties are called "A" and "B" and are equal all the same; the name does not take
    // part in the comparison.
    EXPECT_TRUE(a->Equals(b->AsIntfPersistent()));
    b->GetProperties()->Add(Make("more").get(), true);
    // One additional child is enough to make them different.
    EXPECT_FALSE(a->Equals(b->AsIntfPersistent()));
}

TEST_F(AppPropertyTest, FindPropertyDepthFirst) {
    Intf<TTestAppProp> root = Make("Root", {"A", "B"});
    Intf<IAppProperty> a = root->GetProperties()->GetItems(0);
    // Puts "Deep" two levels below the root, so that finding it takes more than a look at the
    // direct children.
    a->GetProperties()->Add(Make("Deep").get(), false);
    struct TCase {
        const char* Name;
        Rtl::TGUID Iid;
        const char* Found;
    };
    // A null in Found marks a search that must end without a result. The cases search by name, by
    // interface, or by both.
    const TCase cases[] = {
        {"", Rtl::TGUID{}, "Root"},
        {"Deep", Rtl::TGUID{}, "Deep"},
        {"B", IAppPropTestMarker::IID, "B"},
        {"b", Rtl::TGUID{}, nullptr}, // the name exactly
        {"", IEMMacro::IID, nullptr},
        {"Nowhere", Rtl::TGUID{}, nullptr},
    };
    for (const TCase& c : cases) {
        Intf<IAppProperty> found = root->FindProperty(c.Name, c.Iid);
        if (c.Found) {
            ASSERT_TRUE(found) << c.Name;
            EXPECT_EQ(found->GetPropertyName(), c.Found);
        } else {
            EXPECT_FALSE(found) << c.Name;
        }
    }
}

TEST_F(AppPropertyTest, RefreshOrderAndRelayedChanges) {
    Intf<TTestAppProp> root = Make("Root", {"A", "B"});
    std::vector<std::string> log;
    // Three observers with their own tags share one log, which makes the order across two objects
    // visible.
    TObserver first(&log, "1"), second(&log, "2"), child(&log, "c");
    root->AddRefreshNotification(TAppRefreshObserver::Of<&TObserver::OnRefresh>(&first));
    root->AddRefreshNotification(TAppRefreshObserver::Of<&TObserver::OnRefresh>(&second));
    Intf<IAppProperty> b = root->GetProperties()->GetItems(1);
    b->AddRefreshNotification(TAppRefreshObserver::Of<&TObserver::OnRefresh>(&child));
    root->Refresh();
    // The property tells its own observers in the order of registration and then refreshes its
    // children.
    EXPECT_EQ(log, (std::vector<std::string>{"1:Root", "2:Root", "c:B"}));
    // Observers are removed before the property goes, because those left over are reported as an
    // error.
    root->RemoveRefreshNotification(TAppRefreshObserver::Of<&TObserver::OnRefresh>(&first));
    root->RemoveRefreshNotification(TAppRefreshObserver::Of<&TObserver::OnRefresh>(&first)); // not there: nothing
    root->RemoveRefreshNotification(TAppRefreshObserver::Of<&TObserver::OnRefresh>(&second));
    b->RemoveRefreshNotification(TAppRefreshObserver::Of<&TObserver::OnRefresh>(&child));

    TChangeLog changes;
    root->AddModifiedHandler(TModificationEvent::Bind<&TChangeLog::Handle>(&changes));
    // The change happens in the child, but the handler sits on the root: the list relays it with
    // the child's property name.
    dynamic_cast<TTestAppProp*>(Rtl::As<IEMRoot>(b)->GetObject())->SetValue(8);
    // Inserting and deleting are reported by the list as changes of their own, which fill the
    // second and third entry.
    root->GetProperties()->Add(Make("C").get(), true);
    root->GetProperties()->Delete(0);
    root->ApplyDefaults(true);
    root->RemoveModifiedHandler(TModificationEvent::Bind<&TChangeLog::Handle>(&changes));
    // ApplyDefaults may report more than once, as it reaches the children too. So the first three
    // entries and the last are compared, not the exact number.
    ASSERT_GE(changes.Seen.size(), 4u);
    EXPECT_EQ(changes.Seen[0], std::make_pair(std::string("Value"), mtUpdate));
    EXPECT_EQ(changes.Seen[1], std::make_pair(std::string(""), mtInsert));
    EXPECT_EQ(changes.Seen[2], std::make_pair(std::string(""), mtDelete));
    EXPECT_EQ(changes.Seen.back(), std::make_pair(std::string(""), mtUpdate));
    // The 8 set above has been replaced by the 5 of DoApplyDefaults.
    EXPECT_EQ(dynamic_cast<TTestAppProp*>(Rtl::As<IEMRoot>(b)->GetObject())->Value, 5); // defaults reached the child
}

TEST_F(AppPropertyTest, ListAssignmentReplacesAppendsAndDeletes) {
    Intf<TTestAppProp> three = Make("T", {"a", "b", "c"});
    Intf<TTestAppProp> one = Make("O", {"single"});
    // The shorter list is assigned to the longer one, so the surplus entries have to be deleted.
    three->GetProperties()->AssignList(one->GetProperties().get());
    ASSERT_EQ(three->GetProperties()->GetCount(), 1);
    EXPECT_EQ(three->GetProperties()->GetItems(0)->GetPropertyName(), "single");
    // The entry is a copy, so a later change in one list does not show up in the other.
    EXPECT_NE(Rtl::As<IInterface>(three->GetProperties()->GetItems(0)), Rtl::As<IInterface>(one->GetProperties()->GetItems(0)));
    Intf<TTestAppProp> two = Make("W", {"p", "q"});
    // Now the assigned list is the longer one: the first entry is overwritten and the second
    // appended.
    three->SetProperties(two->GetProperties().get());
    ASSERT_EQ(three->GetProperties()->GetCount(), 2);
    EXPECT_EQ(three->GetProperties()->GetItems(1)->GetPropertyName(), "q");
}

TEST_F(AppPropertyTest, AForgottenObserverIsReportedNotRaised) {
    // Has no log, which is allowed here because no refresh takes place. It outlives the property
    // on purpose.
    TObserver watcher;
    {
        Intf<TTestAppProp> p = Make("Left");
        // Not removed before the end of the block, where the last reference goes and the property
        // with it.
        p->AddRefreshNotification(TAppRefreshObserver::Of<&TObserver::OnRefresh>(&watcher));
    }
    ASSERT_FALSE(Framework.Errors->Reports.empty());
    // The report names the class of each observer left over, which points to the place that forgot
    // to remove it.
    EXPECT_EQ(Framework.Errors->Reports.back().Message,
              "TAppProperty's refresh events aren't all cleared!!\r\n TObserver");
}

TEST_F(AppPropertyTest, TheFormPropertyManager) {
    // The manager is kept for the whole process, so one that an earlier test made is dropped
    // first.
    intFormProperties::ReleaseFormPropertyMgr();
    // The class is global state. It is remembered here and put back at the end, since later tests
    // in this process use it.
    Rtl::TClass saved = intFormProperties::FormPropertyMgrClass();
    EXPECT_EQ(saved, &TNullMgr::StaticClass());
    Intf<IZDFormPropertyMgr> manager = intFormProperties::FormPropertyMgr();
    ASSERT_TRUE(manager);
    // The default manager answers every request with false, so callers work without a user
    // interface.
    EXPECT_FALSE(manager->RestoreForm(nullptr));
    EXPECT_FALSE(manager->RestoreComponent(nullptr));
    EXPECT_EQ(intFormProperties::FormPropertyMgr(), manager); // made once
    // The class is asked when a manager is made. With the old one still kept, the exchanged class
    // would have no effect.
    intFormProperties::ReleaseFormPropertyMgr();
    struct TCase {
        Rtl::TClass Cls;
        std::int32_t Number;
        const char* Message;
    };
    const TCase cases[] = {
        {nullptr, 1049, "The intFormProperties.FormPropertyMgrClass has not been assigned!"},
        {&TObserver::StaticClass(), 1050,
         "The intFormProperties.FormPropertyMgrClass did not implement the IZDFormPropertyMgr interface!"},
    };
    for (const TCase& c : cases) {
        // The accessor gives a reference, so assigning to its result changes the global class.
        intFormProperties::FormPropertyMgrClass() = c.Cls;
        try {
            // The first failure leaves no manager behind, otherwise the second round would get
            // that one instead of its own error.
            intFormProperties::FormPropertyMgr();
            ADD_FAILURE() << c.Number;
        } catch (const EEMException& e) {
            EXPECT_EQ(e.ErrorNo(), c.Number);
            EXPECT_EQ(e.Message(), c.Message);
            EXPECT_EQ(e.Severity(), NelkoES_Warning);
        }
    }
    intFormProperties::FormPropertyMgrClass() = saved;
}

TEST_F(AppPropertyTest, TheContractsOfTheConcreteProperties) {
    // These relations are checked while compiling; a broken one stops the build rather than the
    // test run.
    static_assert(std::is_base_of_v<IZDStringsProperty, IZDFormProperty>);
    static_assert(std::is_base_of_v<IChartColoredVisibleProperty, IChartLineProperty>);
    static_assert(std::is_base_of_v<IChartTextProperty, IChartTitleProperty>);
    static_assert(!std::is_base_of_v<IEMRoot, IChartAxisScale>); // the object answers IEMRoot
    // The names of the enumeration values are registered at run time, and both directions must
    // agree, as streaming by name relies on them.
    EXPECT_EQ(Rtl::GetEnumName(Rtl::TypeInfo<TPolicyItemType>(), piEntryItem), "piEntryItem");
    EXPECT_EQ(Rtl::GetEnumValue(Rtl::TypeInfo<TPolicyItemType>(), "piNone"), piNone);
    // A property of the tests found by a contract it does not offer: nothing.
    Intf<TTestAppProp> p = Make("P");
    EXPECT_FALSE(p->FindProperty("", IChartProperty::IID));
}

} // namespace AppPropertyTests

namespace AppPropertyMgrTests {

using namespace BaseModel;
using AppPropertyTests::TObserver;
using AppPropertyTests::TTestAppProp;
using Rtl::Intf;

// Adds a manager and a log of refreshes to the property fixture.
class AppPropertyMgrTest : public AppPropertyTests::AppPropertyTest {
protected:
    void SetUp() override {
        AppPropertyTest::SetUp();
        // A manager of the test's own and not the one of the process, so registrations do not
        // carry over between tests.
        Mgr = Intf<TAppPropertyMgr>(Rtl::New<TAppPropertyMgr>());
    }
    void TearDown() override {
        // The observers are taken off first. A property that is destroyed with one still
        // registered would put an error report into the log of the framework.
        for (auto& [p, o] : Watched) p->RemoveRefreshNotification(TAppRefreshObserver::Of<&TObserver::OnRefresh>(o.get()));
        Watched.clear();
        Mgr = nullptr;
        AppPropertyTest::TearDown();
    }
    // A registered property whose refreshes are logged under its path.
    Intf<TTestAppProp> Watch(const std::string& path, std::initializer_list<std::string> children = {}) {
        // The path doubles as the name of the property, so the log entry for "A/B" reads
        // "A/B:A/B".
        Intf<TTestAppProp> p = Make(path, children);
        // Made on the heap so that its address stays the same while the vector holding it grows;
        // the property keeps a pointer to it.
        auto observer = std::make_unique<TObserver>(&Log, path);
        p->AddRefreshNotification(TAppRefreshObserver::Of<&TObserver::OnRefresh>(observer.get()));
        Mgr->Register(path, "Caption of " + path, p.get());
        // Keeps property and observer together, which TearDown needs to undo the registration.
        Watched.emplace_back(p, std::move(observer));
        return p;
    }
    // Reduces each entry to the part before the colon and empties the log, so each call reports
    // what happened since the last one.
    std::vector<std::string> Refreshed() {
        std::vector<std::string> paths;
        for (const std::string& entry : Log) paths.push_back(entry.substr(0, entry.find(':')));
        Log.clear();
        return paths;
    }
    Intf<TAppPropertyMgr> Mgr;
    std::vector<std::string> Log;
    std::vector<std::pair<Intf<TTestAppProp>, std::unique_ptr<TObserver>>> Watched;
};

TEST_F(AppPropertyMgrTest, ModifyingRefreshesThePropertyAndThoseBelowItsPathPrefix) {
    Intf<TTestAppProp> a = Watch("A");
    Watch("A/B");
    Watch("a/b/c");
    Watch("AB");
    Watch("X/A");
    Watch("B");
    a->SetValue(3);
    // The prefix is compared as text and without case: "a/b/c" counts, and so does "AB", although
    // it is no path below "A". "X/A" has the text in the wrong place, and "B" lacks it.
    EXPECT_EQ(Refreshed(), (std::vector<std::string>{"A", "A/B", "a/b/c", "AB"}));

    // A child of a registered property is refreshed itself only.
    Intf<TTestAppProp> child = Make("Child");
    TObserver childWatcher(&Log, "child");
    child->AddRefreshNotification(TAppRefreshObserver::Of<&TObserver::OnRefresh>(&childWatcher));
    Intf<TTestAppProp> b = Watch("B/Sub");
    b->GetProperties()->Add(child.get(), false);
    // Adding the child to a registered property may already have caused refreshes, which are not
    // the subject.
    Log.clear();
    child->SetValue(4);
    std::vector<std::string> seen = Refreshed();
    // Exactly once: the child's own handlers must not run again for the registered property that
    // holds it.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "child"), 1);
    // "B" is registered and lies above "B/Sub", but a change does not travel upwards.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "B"), 0);
    child->RemoveRefreshNotification(TAppRefreshObserver::Of<&TObserver::OnRefresh>(&childWatcher));
}

TEST_F(AppPropertyMgrTest, RegisteringAgainReplacesThePropertyAtTheSameIndex) {
    Intf<TTestAppProp> old = Watch("Charts");
    Watch("Charts/Line");
    Watch("Other");
    Intf<TTestAppProp> replacement = Make("Replacement");
    // The path is known, so its index 0 is used again and the count stays at 3.
    EXPECT_EQ(Mgr->Register("Charts", "New caption", replacement.get()), 0);
    EXPECT_EQ(Mgr->GetCount(), 3);
    EXPECT_EQ(Mgr->GetItems(0)->GetCaption(), "New caption");
    EXPECT_EQ(Mgr->GetItems(0)->GetPath(), "Charts");
    EXPECT_EQ(Rtl::As<Rtl::IInterface>(Mgr->GetItems(0)->GetProperty()), Rtl::As<Rtl::IInterface>(replacement));
    Log.clear();
    old->SetValue(1); // no longer carries the manager's handler: nothing refreshed
    EXPECT_TRUE(Refreshed().empty());
    replacement->SetValue(2);
    // The replacement has no observer of its own, so what can be seen is the refresh of the path
    // below it.
    EXPECT_EQ(Refreshed(), (std::vector<std::string>{"Charts/Line"}));
    // Registering the same property again leaves one handler.
    Mgr->Register("Charts", "Again", replacement.get());
    replacement->SetValue(3);
    // A second handler would list the path twice.
    EXPECT_EQ(Refreshed(), (std::vector<std::string>{"Charts/Line"}));

    EXPECT_EQ(Mgr->IndexOfPath("charts"), -1); // exact
    // The property that was replaced is no longer known to the manager.
    EXPECT_EQ(Mgr->IndexOfProperty(old.get()), -1);
    // The second property watched is the one registered as "Charts/Line".
    EXPECT_EQ(Mgr->IndexOfProperty(Watched[1].first.get()), 1);
    // A path that is not registered is ignored.
    Mgr->Unregister("Unknown");
    EXPECT_EQ(Mgr->GetCount(), 3);
    Mgr->Unregister("Charts");
    EXPECT_EQ(Mgr->GetCount(), 2);
    // The entries behind the removed one move up, so "Other" goes from index 2 to 1. An index is
    // good until the next removal.
    EXPECT_EQ(Mgr->IndexOfPath("Other"), 1);
    Log.clear();
    // Unregistering has also taken the manager's handler off the property, which lives on and may
    // still change.
    replacement->SetValue(4);
    EXPECT_TRUE(Refreshed().empty());
}

TEST_F(AppPropertyMgrTest, ErrorsOfRegisterAndItems) {
    // The null property is refused before an entry is made, as the count shows.
    EXPECT_EQ(TnTest::MessageOf<EAppProperty>([&] { Mgr->Register("P", "C", nullptr); }), "Cannot add a nil property.");
    EXPECT_EQ(Mgr->GetCount(), 0);
    EXPECT_EQ(TnTest::MessageOf<Rtl::EListError>([&] { Mgr->GetItems(0); }), "List index out of bounds (0)");
}

TEST_F(AppPropertyMgrTest, LookupsClimbTheRegisteredAncestors) {
    Intf<TTestAppProp> top = Watch("Top", {"Shared", "Font"});
    // "Top/Mid" is not registered. The climb must pass over that gap and go on to "Top".
    Intf<TTestAppProp> mid = Watch("Top/Mid/Deep", {"Own"});
    struct Case {
        const char* Name;
        Rtl::TGUID Iid;
        const char* Expected; // empty: nil
    };
    // Each search starts at the property registered as "Top/Mid/Deep", looks there first, and asks
    // the registered ancestors after that.
    const Case cases[] = {
        {"Own", Rtl::TGUID{}, "Own"},
        {"Shared", Rtl::TGUID{}, "Shared"},   // the same name asked of the ancestor
        {"Nowhere", Rtl::TGUID{}, ""},
        // Another interface: the ancestor is asked by interface only, so the ancestor itself answers.
        {"Nowhere", AppPropertyTests::IAppPropTestMarker::IID, "Top"},
        {"Nowhere", IChartProperty::IID, ""},
    };
    for (const Case& c : cases) {
        Intf<IAppProperty> found = Mgr->FindProperty(mid.get(), c.Name, c.Iid);
        if (*c.Expected) {
            ASSERT_TRUE(found) << c.Name;
            EXPECT_EQ(found->GetPropertyName(), c.Expected) << c.Name;
        } else {
            EXPECT_FALSE(found) << c.Name;
        }
    }
    // An unregistered property answers alone.
    Intf<TTestAppProp> loose = Make("Loose", {"Inner"});
    // Without a registration there is no path and so no ancestor to climb to; its own children are
    // still searched.
    EXPECT_FALSE(Mgr->FindProperty(loose.get(), "Shared", Rtl::TGUID{}));
    ASSERT_TRUE(Mgr->FindProperty(loose.get(), "Inner", Rtl::TGUID{}));
    // The climb goes upwards only: "Own" lies under a deeper registration, which a search from the
    // top does not visit.
    EXPECT_FALSE(Mgr->FindProperty(top.get(), "Own", Rtl::TGUID{})); // nothing above the top
}

TEST_F(AppPropertyMgrTest, PathIndicesNearestFirst) {
    Watch("A");
    Watch("Q");
    Intf<TTestAppProp> abc = Watch("A/B/C");
    Watch("A/B/C/D");
    // Starts with a value that must be gone, as the method replaces the content of the list.
    TPathIndices indices{7};
    Mgr->GetPathIndices(abc.get(), indices);
    // The own index 2 comes first, then 0 for "A". "A/B" is not registered and leaves no place,
    // and "A/B/C/D" lies below and does not belong to the way up.
    EXPECT_EQ(indices, (TPathIndices{2, 0}));
    Intf<TTestAppProp> loose = Make("Loose");
    Mgr->GetPathIndices(loose.get(), indices);
    // A property that is not registered has no path, so the list is emptied and no error is
    // raised.
    EXPECT_TRUE(indices.empty());
}

TEST_F(AppPropertyMgrTest, DumpToFileListsEveryRegistration) {
    Watch("System/Charts", {"Line"});
    Watch("System/Forms");
    TnTest::TempFolder folder;
    const std::string file = folder.File("props.txt");
    Mgr->DumpToFile(file);
    Rtl::TStringList lines;
    lines.LoadFromFile(file);
    // Searched as one text, because the XML between the headings may take any number of lines.
    const std::string text = lines.Text();
    const std::size_t first = text.find("System/Charts: Caption of System/Charts");
    const std::size_t second = text.find("System/Forms: Caption of System/Forms");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second);
    // The search begins at the first heading, so the child's name is looked for in the part that
    // belongs to it.
    EXPECT_NE(text.find("Line", first), std::string::npos);
    EXPECT_LT(text.find("Line", first), second); // the first property's XML before the second heading
    std::size_t hyphens = 0;
    // Counts complete lines of hyphens, so hyphens inside the XML do not matter. One such line is
    // expected for each registration.
    for (int i = 0; i < lines.Count(); ++i) hyphens += lines.Get(i) == "----------------------------" ? 1 : 0;
    EXPECT_EQ(hyphens, 2u);
    EXPECT_EQ(lines.Get(1), "");
}

TEST(AppPropertyMgrSingleton, OneManagerPerProcess) {
    Intf<IAppPropertyMgr> a = AppPropertyMgr();
    // Two calls give the same object while the manager exists.
    EXPECT_EQ(a.get(), AppPropertyMgr().get());
    // Drops the reference of the process, while the test still holds its own until the next line.
    ReleaseAppPropertyMgr();
    a = nullptr;
    // After a release the accessor provides a manager again, so releasing early is no dead end.
    EXPECT_TRUE(AppPropertyMgr());
    // Leaves no manager behind for whatever runs later in this process.
    ReleaseAppPropertyMgr();
}

} // namespace AppPropertyMgrTests

namespace RevisionHistoryTests {

using namespace BaseModel;
using Rtl::Intf;

class TRevisionWatcher {
public:
    explicit TRevisionWatcher(std::vector<std::string>* log, std::string tag) : Log(log), Tag(std::move(tag)) {}
    // An entry consists of tag, reason and a 1 if a sender came along, for example "2:fixed:1".
    void Added(IRevisionList* sender, IRevision* revision) {
        Log->push_back(Tag + ":" + revision->GetReason() + ":" + std::to_string(sender != nullptr));
    }
    // Belongs to the test and has to outlive the watcher.
    std::vector<std::string>* Log;
    std::string Tag;
};

class RevisionHistoryTest : public ModelServiceTests::ModelServiceTest {};

TEST_F(RevisionHistoryTest, ANewHistoryIsEmptyAndNamedAfterItsParent) {
    Intf<THistoricalInfo> history(Rtl::New<THistoricalInfo>());
    ASSERT_TRUE(history->GetRevisions());
    EXPECT_EQ(Rtl::As<IEMList>(history->GetRevisions())->GetCount(), 0);
    EXPECT_EQ(history->GetHistoryName(), "Revision history");
    // Holds for an empty history as well; the flag is a plain setting and is not worked out from
    // the number of revisions.
    EXPECT_TRUE(history->GetRevisionsComplete());
    history->SetRevisionsComplete(false);
    EXPECT_FALSE(history->GetRevisionsComplete());
    EXPECT_FALSE(history->GetParent());

    Intf<TEMPersistent> run(Rtl::New<TEMPersistent>());
    run->SetName("Run1");
    history->SetParent(static_cast<IPersistenceCapable*>(run.get()));
    // The name is composed from the parent when asked, so it follows the parent and needs no
    // update.
    EXPECT_EQ(history->GetHistoryName(), "Revision history: Run1");
    history->SetName("ignored");
    // Setting a name has no effect, since the parent decides.
    EXPECT_EQ(history->GetName(), "Revision history: Run1");
    // The parent was created after the history and is released before it, so the link is cut while
    // both exist.
    history->SetParent(nullptr);
}

TEST_F(RevisionHistoryTest, AddedRevisionsReachEveryHandlerInOrderAndLeaveEmptySlots) {
    Intf<THistoricalInfo> history(Rtl::New<THistoricalInfo>());
    std::vector<std::string> log;
    TRevisionWatcher first(&log, "1"), second(&log, "2");
    Intf<IRevisionList> revisions = history->GetRevisions();
    revisions->AddRevisionAddedHandler(TRevisionAddedEvent::Bind<&TRevisionWatcher::Added>(&first));
    // Two handlers on one event, to show that adding the second does not replace the first.
    revisions->AddRevisionAddedHandler(TRevisionAddedEvent::Bind<&TRevisionWatcher::Added>(&second));
    history->AddRevision(46000.5, "alice", "made", 1);
    history->AddRevision(46001.25, "bob", "fixed", 2);
    // The number 5 follows the 2 directly: revision numbers are given by the caller and need not
    // be consecutive.
    history->AddRevision(46002.0, "alice", "checked", 5);
    // Both handlers hear of one revision before the next is added, and in the order they were
    // registered.
    EXPECT_EQ(log, (std::vector<std::string>{"1:made:1", "2:made:1", "1:fixed:1", "2:fixed:1", "1:checked:1",
                                             "2:checked:1"}));
    // The watchers are destroyed before the history, so their handlers are taken off while they
    // exist.
    revisions->RemoveRevisionAddedHandler(TRevisionAddedEvent::Bind<&TRevisionWatcher::Added>(&first));
    revisions->RemoveRevisionAddedHandler(TRevisionAddedEvent::Bind<&TRevisionWatcher::Added>(&second));
    ASSERT_EQ(Rtl::As<IEMList>(revisions)->GetCount(), 3);
    Intf<IRevision> r = revisions->GetRevisionItems(1);
    EXPECT_EQ(r->GetUserID(), "bob");
    EXPECT_EQ(r->GetReason(), "fixed");
    // The index 1 is the place in the list, the 2 is the number passed with the revision.
    EXPECT_EQ(r->GetRevisionNumber(), 2);
    EXPECT_DOUBLE_EQ(r->GetTimeStamp(), 46001.25);
    // Three slots, all empty: without a parent nothing can be loaded; outside the revisions is a range error.
    for (std::int32_t index : {-1, 3})
        EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] { history->GetObjects(index); }), "Range check error")
            << index;
    EXPECT_FALSE(TnTest::MessageOf<Rtl::Exception>([&] { history->GetObjects(2); }).empty());
}

TEST(RevisionHistoryDefaults, OtherHistoriesRefuseTheModelsOperations) {
    // Implements what the interface demands and no more, so GetRevisions comes from the
    // interface's own default.
    struct TOnlyAdds : IHistoricalInfo {
        void AddRevision(double, const std::string&, const std::string&, std::int64_t) override {}
        Rtl::HRESULT QueryInterface(const Rtl::TGUID&, void**) override { return Rtl::E_NOINTERFACE; }
        // The object lies on the stack. The constant count keeps a release from ever trying to
        // free it.
        std::int32_t _AddRef() override { return 1; }
        std::int32_t _Release() override { return 1; }
    } only;
    // The default raises an error that says so, instead of giving back a null that a caller would
    // have to expect.
    EXPECT_NE(TnTest::MessageOf<BaseStore::EPersistenceMgr>([&] { only.GetRevisions(); }).find("not offered"),
              std::string::npos);
}

} // namespace RevisionHistoryTests
namespace BatchProcessorTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

// A batch service of the tests: the base with the two names every concrete one gives.
class TTestBatch : public TEMBatchProcessor {
    TN_CLASS(TTestBatch, TEMBatchProcessor)
public:
    // The name under which the registry lists the service as a migrator. The base raises an
    // assertion when a class does not provide it.
    std::string GetName() override { return "TestBatch"; }
    std::string GetDisplayName() override { return "Test Batch"; }
};
// Ties the service name to the class, so that the harness can load it like a service of the
// program.
const Rtl::TClassAliasRegistrar RegisterTestBatch(TTestBatch::StaticClass(), "TestBatch");
// The base as it stands, to show what a concrete service must answer.
class TBareBatch : public TEMBatchProcessor {
    // Overrides nothing, so that the assertions of the base can be seen.
    TN_CLASS(TBareBatch, TEMBatchProcessor)
};
const Rtl::TClassAliasRegistrar RegisterBareBatch(TBareBatch::StaticClass(), "BareBatch");

struct TShowCounter {
    std::int32_t Count = 0;
    IObjectMigrator* Shown = nullptr;
    // Returns the running count, which makes the result of ShowModal recognisable as the handler's
    // own: 1 for the first call.
    std::int32_t Show(IObjectMigrator* m) {
        Shown = m;
        return ++Count;
    }
};

TEST(BatchProcessorTest, RegistersAsAMigratorWhileLoadedAndAnswersWithoutUserInterface) {
    // Each of these tests builds its framework itself, because which services are present is part
    // of what it checks.
    TnTest::TServiceHarness framework;
    framework.Load("Schema");
    // Loaded before the batch service, which enters itself there as a migrator.
    Intf<IImpExpRegistry> registry = Rtl::Supports<IImpExpRegistry>(framework.Load("ImpExpRegistry"));
    ASSERT_TRUE(registry);
    Intf<IBatchProcessor> batch = Rtl::Supports<IBatchProcessor>(framework.Load("TestBatch"));
    ASSERT_TRUE(batch);
    framework.Manager->AfterLoad();
    // Found by the result of GetName; the caller has not registered anything.
    Intf<IObjectMigrator> migrator = registry->MigratorByName("TestBatch");
    ASSERT_TRUE(migrator);
    EXPECT_EQ(migrator->GetDisplayName(), "Test Batch");
    // The migrator and the batch processor are two interfaces of one object, not a wrapper around
    // another.
    EXPECT_EQ(Rtl::Supports<IBatchProcessor>(migrator).get(), batch.get());

    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { migrator->ShowModal(); }),
              "No user interface registered with the ATF Batch Service TTestBatch!");
    // Called a second time for the error number, since MessageOf gives back the text alone.
    try {
        migrator->ShowModal();
    } catch (const EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 1184);
    }
    auto* service = dynamic_cast<TTestBatch*>(batch.get());
    ASSERT_NE(service, nullptr);
    // No handler is set at this point, so there is nobody to ask and the answer is no.
    EXPECT_FALSE(service->OKtoReplace("x")) << "an unattended run never replaces";
    std::vector<std::string> asked;
    // With a handler in place its result is passed on unchanged, and it is asked anew for each
    // name.
    batch->SetOnVerifyReplace([&](const std::string& name) {
        asked.push_back(name);
        return name == "yes";
    });
    EXPECT_TRUE(service->OKtoReplace("yes"));
    EXPECT_FALSE(service->OKtoReplace("no"));
    // Both names are in the list and "x" is not: that question was answered before the handler
    // existed.
    EXPECT_EQ(asked, (std::vector<std::string>{"yes", "no"}));
    EXPECT_FALSE(batch->GetDefaultDeletionValue());
    // Set by hand, so that there is something for Terminate to switch off.
    service->SetActive(true);
    batch->Terminate();
    EXPECT_FALSE(batch->GetActive());
    // No experiment-provider service: the manager cannot be found.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { batch->GetAllowDeletion(); }),
              "Experiment Provider Service was not available!");

    TShowCounter counter;
    // The handler takes the place of the user interface whose absence raised error 1184 above.
    migrator->SetOnShowModal(TMigratorShowModalEvent::Bind<&TShowCounter::Show>(&counter));
    EXPECT_EQ(migrator->ShowModal(), 1);
    // The handler is given the migrator itself, so one handler can serve several of them.
    EXPECT_EQ(counter.Shown, migrator.get());

    framework.Manager->UnloadServices();
    // The batch service has taken itself out of the registry while unloading. The test's reference
    // keeps the registry available for this question.
    EXPECT_EQ(registry->GetMigratorCount(), 0);
}

TEST(BatchProcessorTest, TheBaseNamesWhatAConcreteServiceMustAnswerAndLoadsWithoutRegistry) {
    TnTest::TServiceHarness framework;
    framework.Load("Schema");
    // The import and export registry is not loaded here; the service has to start without it.
    Intf<IObjectMigrator> bare = Rtl::Supports<IObjectMigrator>(framework.Load("BareBatch"));
    ASSERT_TRUE(bare);
    framework.Manager->AfterLoad();
    // The text contains the name of the derived class, which tells the author of a new service
    // where the override is missing.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { bare->GetName(); }), "TBareBatch must override GetName");
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { bare->GetDisplayName(); }),
              "TBareBatch must override GetDisplayName");
    framework.Manager->UnloadServices();
}

} // namespace BatchProcessorTests

// ---- The event-log files as model objects

namespace ErrorLogSourceTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

// The names of the properties an object reported changed.
struct TChangeLog {
    // Names alone, in order of arrival. The kind of change is of no interest to these tests.
    std::vector<std::string> Names;
    void Handle(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType) { Names.push_back(name); }
};

// Reads through the published property information and not through the getter, the way a generic
// view does.
std::string StrProp(Rtl::TObject* object, const char* name) {
    return Rtl::GetStrProp(object, Rtl::GetPropInfo(object, name));
}

// Gives each test a temporary folder and a running framework whose event log writes there, so the
// file list can be checked against real files.
class ErrorLogSource : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        Framework.Load("KORAL_Experiment_Model");
        Framework.Manager->AfterLoad();
        Current = MakeLog("Thermion");
        // The file list takes folder and base name from the framework's event log, so this decides
        // what it will find.
        Framework.N.EventLog = Current;
    }
    // Takes the log away from the framework again before the fixture is dismantled.
    void TearDown() override { Framework.N.EventLog = nullptr; }

    // A log writing its XML file into the folder as the application's event log does.
    Intf<INelkoEventLog> MakeLog(const std::string& justName) {
        // The reference takes over the new object at once; from here on it is counted.
        Intf<INelkoEventLog> log(static_cast<INelkoEventLog*>(Rtl::New<TNelkoEventLog>(justName)));
        log->SetFilePath(Temp.Path().string());
        log->SetJustName(justName);
        log->SetFileExt(".NelkoLog");
        // Each entry reaches the disk without a call to save, so the files exist when a list is
        // made.
        log->SetAutoSave(true);
        log->SetUseXMLWhenSaving(true);
        // Entries stay in the log and are not sent to subscribers as articles.
        log->SetPublishLogItems(false);
        return log;
    }
    static void AddError(INelkoEventLog* log, std::int32_t number, TNelkoExceptionSeverity severity,
                         const std::string& message, const std::string& stack = "") {
        // The bare pointer is for the setters of the concrete class. The reference on the next
        // line owns the entry.
        auto* entry = Rtl::New<TErrorLogItem>();
        Intf<INelkoLogItem> item(static_cast<INelkoLogItem*>(static_cast<TNelkoLogItem*>(entry)));
        entry->SetErrorNo(number);
        entry->SetSeverity(severity);
        // The message is stored as the prefix of the entry, which the list shows as its
        // description.
        entry->SetPrefix(message);
        entry->SetCallstack(stack);
        // Added after all fields are set, so that what the log saves is complete.
        log->Add(item.get());
    }
    // The list reads the folder when it is created. Files have to be written before this call, and
    // later ones need a new list.
    Intf<ILogFileList> NewList() {
        return Rtl::As<ILogFileList>(Schema()->CreateObject(&TLogFileList::StaticClass(), nullptr, ""));
    }
    // Reduces a list to the error numbers, which the tests choose so that origin and order of the
    // entries can be read off them.
    static std::vector<std::int32_t> IdsOf(IEMList* list) {
        std::vector<std::int32_t> ids;
        for (std::int32_t i = 0; i < list->GetCount(); ++i) ids.push_back(Rtl::As<ILogItem>(list->GetItems(i))->GetID());
        return ids;
    }

    // Declared before the framework and so removed after it, when nobody writes into the folder
    // any more.
    TnTest::TempFolder Temp;
    TnTest::TServiceHarness Framework;
    Intf<INelkoEventLog> Current;
    TChangeLog Changes;
};

TEST_F(ErrorLogSource, AnEmptyLogFolderGivesEmptyLists) {
    Intf<ILogFileList> files = NewList();
    EXPECT_EQ(Rtl::As<IEMList>(files)->GetCount(), 0);
    // The list of selected entries exists even with no file at all, so callers need no null check.
    ASSERT_TRUE(files->GetSelectedErrorList());
    EXPECT_EQ(files->GetSelectedErrorList()->GetCount(), 0);
}

TEST_F(ErrorLogSource, TheCurrentAndArchivedFilesAreListedAndTheCurrentOneIsSelected) {
    // An entry of kind log, written through the short form. It must not appear among the errors
    // counted below.
    Current->Add(atLog, "NelkoController", "Running", "", 0);
    AddError(Current.get(), 1800, NelkoES_Error, "Current failure", "frame 1\nframe 2");
    AddError(Current.get(), 17, NelkoES_Warning, "A warning");
    // Shares the beginning "Thermion" with the current log, and that is how the list recognises it
    // as an archive.
    Intf<INelkoEventLog> archive = MakeLog("Thermion_20261201_0930");
    AddError(archive.get(), 5, NelkoES_Info, "Archived note");
    AddError(archive.get(), 6, NelkoES_Error, "Archived failure");
    // Holds nothing but a log entry: the file is listed, though it has no entries to show.
    Intf<INelkoEventLog> quiet = MakeLog("Thermion_20261130_0800");
    quiet->Add(atLog, "NelkoController", "Stopping", "", 0);
    // Files of other names or kinds are not the log's.
    std::ofstream(Temp.File("Other.NelkoLog")) << "<NelkoLog/>";
    // The name fits but the extension does not; the file before it has the fitting extension and
    // another name.
    std::ofstream(Temp.File("Thermion.txt")) << "x";

    // Made after all files are in place, since the folder is read at this moment.
    Intf<ILogFileList> files = NewList();
    Intf<IEMList> list = Rtl::As<IEMList>(files);
    ASSERT_EQ(list->GetCount(), 3);
    // Sorted by name: the archives' names follow the current one's.
    EXPECT_EQ(files->GetItem(0)->GetFilename(), Current->GetFilename());
    EXPECT_EQ(files->GetItem(1)->GetBaseName(), "Thermion_20261130_0800.NelkoLog");
    // The later archive was written first, but stands last in the list because the names decide.
    EXPECT_EQ(files->GetItem(2)->GetBaseName(), "Thermion_20261201_0930.NelkoLog");
    Intf<ILogFileItem> active = files->GetItem(0);
    EXPECT_TRUE(active->GetActiveLogFile());
    // The current file is selected from the start, without any action of the user.
    EXPECT_TRUE(active->GetSelectedFlag());
    EXPECT_FALSE(files->GetItem(2)->GetActiveLogFile());
    EXPECT_FALSE(files->GetItem(2)->GetSelectedFlag());
    EXPECT_EQ(active->GetPath(), Temp.Path().string() + "/");
    // Compared with the size on disk, as the log may write more than the test put in.
    EXPECT_EQ(active->GetFilesize(), static_cast<std::int32_t>(std::filesystem::file_size(Current->GetFilename())));
    EXPECT_GT(active->GetTimestamp(), 0.0);
    EXPECT_EQ(active->GetFormattedTimestamp(), Rtl::FormatDateTime("c", active->GetTimestamp()));
    // Published properties for generic views.
    Rtl::TObject* object = Rtl::As<IEMRoot>(active)->GetObject();
    EXPECT_EQ(StrProp(object, "BaseName"), "Thermion.NelkoLog");
    // A Boolean property is read as an ordinal number, so true appears as 1.
    EXPECT_EQ(Rtl::GetOrdProp(object, Rtl::GetPropInfo(object, "SelectedFlag")), 1);

    // Entries of kind "log" are left out; the current file's entries are the selected ones.
    ASSERT_EQ(active->GetLogItemCount(), 2);
    // Two numbers for three entries written: the one of kind log is missing here, and the order is
    // that of writing.
    EXPECT_EQ(IdsOf(files->GetSelectedErrorList().get()), (std::vector<std::int32_t>{1800, 17}));
    Intf<ILogItem> failure = active->GetLogItems(0);
    EXPECT_EQ(failure->GetDescription(), "Current failure");
    // Message and call stack are joined, and the line breaks of the stack become "\r\n" although
    // it was given with "\n".
    EXPECT_EQ(failure->GetDetails(), "Current failure\r\nframe 1\r\nframe 2");
    EXPECT_EQ(failure->GetSeverity(), NelkoES_Error);
    EXPECT_EQ(failure->GetSeverityText(), "Error");
    EXPECT_EQ(failure->GetAlertType(), atError);
    EXPECT_EQ(failure->GetAlertTypeText(), "Error");
    Intf<ILogItem> warning = active->GetLogItems(1);
    EXPECT_EQ(warning->GetDetails(), "A warning") << "no call stack: the message alone";
    EXPECT_EQ(warning->GetSeverityText(), "Warning");
    EXPECT_EQ(StrProp(Rtl::As<IEMRoot>(warning)->GetObject(), "ErrorType"), "Warning");
    EXPECT_EQ(warning->GetFormattedTimestamp(), Rtl::FormatDateTime("c", warning->GetTimestamp()));
    EXPECT_EQ(files->GetItem(1)->GetLogItemCount(), 0) << "only entries of kind log";
    // With two entries the last valid index is 1, so 2 is a range error and not null.
    EXPECT_THROW(active->GetLogItems(2), Rtl::EListError);

    // Selecting an archive adds its entries after those there; deselecting removes exactly those.
    TnTest::TTraceCapture trace;
    // The flag is all a view has to set; the list hears of the change and adds the entries itself.
    files->GetItem(2)->SetSelectedFlag(true);
    EXPECT_TRUE(trace.Wrote("aTarget: is ILogFileItem"));
    // The numbers 5 and 6 of the archive come after 1800 and 17, so nothing is sorted again.
    EXPECT_EQ(IdsOf(files->GetSelectedErrorList().get()), (std::vector<std::int32_t>{1800, 17, 5, 6}));
    active->SetSelectedFlag(false);
    // The entries of the deselected file are gone from the front, and the others keep their order.
    EXPECT_EQ(IdsOf(files->GetSelectedErrorList().get()), (std::vector<std::int32_t>{5, 6}));
    // A change of an entry reaches the list as an entry's change.
    Intf<ILogItem> entry = files->GetItem(2)->GetLogItems(0);
    // The archive's entry now shows the log item of the current failure, which is why its number
    // changes from 5 to 1800.
    entry->SetErrorLogItem(failure->GetErrorLogItem().get());
    EXPECT_TRUE(trace.Wrote("aTarget: is ILogItem"));
    EXPECT_EQ(entry->GetID(), 1800);
}

TEST_F(ErrorLogSource, DeletingRemovesAnArchivedFileButNeverTheActiveOne) {
    AddError(Current.get(), 1, NelkoES_Error, "Now");
    Intf<INelkoEventLog> archive = MakeLog("Thermion_20261201_0930");
    AddError(archive.get(), 2, NelkoES_Error, "Then");
    Intf<ILogFileList> files = NewList();
    ASSERT_EQ(Rtl::As<IEMList>(files)->GetCount(), 2);
    Intf<ILogFileItem> active = files->GetItem(0);
    Intf<ILogFileItem> old = files->GetItem(1);
    // Both files are selected, so that the deletion has entries to take out of the selected list.
    old->SetSelectedFlag(true);
    ASSERT_EQ(IdsOf(files->GetSelectedErrorList().get()), (std::vector<std::int32_t>{1, 2}));

    // Nothing is raised: for the active file the call has no effect at all, as the three checks
    // after it show.
    active->Delete();
    EXPECT_TRUE(std::filesystem::exists(Current->GetFilename()));
    EXPECT_TRUE(active->GetSelectedFlag());
    EXPECT_EQ(files->GetSelectedErrorList()->GetCount(), 2);

    // Added after selecting the file, so the log holds nothing but the changes caused by the
    // deletion.
    Rtl::As<IEMRoot>(old)->AddModifiedHandler(TModificationEvent::Bind<&TChangeLog::Handle>(&Changes));
    old->Delete();
    EXPECT_FALSE(std::filesystem::exists(archive->GetFilename()));
    EXPECT_FALSE(old->GetSelectedFlag());
    // The entries of the deleted file leave the selected list together with it.
    EXPECT_EQ(IdsOf(files->GetSelectedErrorList().get()), (std::vector<std::int32_t>{1}));
    // The item is deselected first, which takes its entries out of the list, and the change of the
    // file's state is reported after that.
    EXPECT_EQ(Changes.Names, (std::vector<std::string>{"SelectedFlag", "ActiveLogFile"}));
    EXPECT_EQ(Rtl::As<IEMList>(files)->GetCount(), 2) << "the item stays in the list";
    // The item may live longer than this block of the test needs the handler, and the log of
    // changes belongs to the fixture.
    Rtl::As<IEMRoot>(old)->RemoveModifiedHandler(TModificationEvent::Bind<&TChangeLog::Handle>(&Changes));
    // A file gone before its entries were read: the log's own error.
    Intf<INelkoEventLog> gone = MakeLog("Thermion_20261202_0800");
    AddError(gone.get(), 3, NelkoES_Error, "Gone");
    Intf<ILogFileList> again = NewList();
    // The current file and the new one; the archive deleted above is not found any more.
    ASSERT_EQ(Rtl::As<IEMList>(again)->GetCount(), 2);
    // Listing the file did not read its entries. They are read when first asked for, so the loss
    // shows up in GetLogItemCount.
    std::filesystem::remove(gone->GetFilename());
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { again->GetItem(1)->GetLogItemCount(); }),
              "Unable to load log entries from missing log file \"" + gone->GetFilename() + "\"!");
}

} // namespace ErrorLogSourceTests
