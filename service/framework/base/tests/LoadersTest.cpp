/*
 * Checks the package loader and the instance loader by running them on startup documents written
 * to a temporary folder, with probe packages and with probe services compiled into this program.
 * Progress texts reach the tests through observers attached to the shared loader subject, and
 * service calls through one static log, so order is checked by comparing lists. The class
 * registry, the shared package loader and the settings roots belong to the whole process. The
 * instance fixture therefore redirects the settings and clears the log before a test, and unloads
 * packages and resets the settings after it.
 */
#include "service/framework/base/InstanceLoader.h"
#include "service/framework/base/PackageLoader.h"

#include "objectserver/testsupport/StoreTestSupport.h"
#include "platform/rtl/Forms.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "service/framework/base/ConnectionMgrIF.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/mediators/Subject.h"
#include "service/packs/cxsys/CXVersionInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace AppFrameBase;
using namespace ServiceDefinitions;

namespace {

// Reads the version out of the running test program's own file. VersionCheckOnAndOff expects the
// probe packages to carry the same one, so program and packages must be built with equal versions.
std::string BuildVersion() {
    CXSysControls::TCXVersionInfo info(Rtl::GetModuleFileName(Rtl::MainInstance()));
    return info.GetSWVersion()->GetAsVISBBBB();
}

// Records the loader subject's progress texts.
struct TProgressProbe {
    MediatorKit::TModelGUIMediator Mediator;
    std::vector<std::string> Texts;
    TProgressProbe() {
        Mediator.Observers()->Add()->OnBOValueUpdate =
            MediatorKit::TUpdateValueEvent::Bind<&TProgressProbe::Update>(this);
        LoaderSubject()->Attach(Mediator.Observers());
    }
    // Detaching comes first, while both members still exist, so the subject holds no observer of a
    // probe that is gone.
    ~TProgressProbe() { LoaderSubject()->Detach(Mediator.Observers()); }
    void Update(const std::string& name, Rtl::Variant& value) { Texts.push_back(name + "=" + value.AsString()); }
};

class PackageLoaderTest : public ::testing::Test {
protected:
    std::string StartupXml(const std::string& body) {
        const std::string file = Folder.File("startup.xml");
        // The unnamed stream is destroyed at the end of this statement, which writes out and
        // closes the file before a loader opens it.
        std::ofstream(file) << "<?xml version=\"1.0\"?>\n<DOM>\n" << body << "</DOM>\n";
        return file;
    }
    static bool Registered(const char* name) { return Rtl::GetClass(name) != nullptr; }
    TnTest::TempFolder Folder;
};

} // namespace

TEST_F(PackageLoaderTest, PackagesLoadInDocumentOrderOnceAndLeaveWithTheirComponents) {
    TProgressProbe progress;
    TPackageLoader loader;
    loader.LoadPackages("", StartupXml(R"(
  <Package PackageName="LoaderProbeA.bpl"/>
  <Package Version="9.9.9.9999" PackageName="LoaderProbeB.bpl"/>
  <Package PackageName="  "/>
  <Instances ServiceClass="TNotAPackage"/>
  <Package PackageName="LoaderProbeA.bpl"/>
)"),
                        false);
    // Five elements give four texts: one for each named package, the repeated one included, and a
    // closing one. The blank name and the Instances element are passed over silently.
    EXPECT_EQ(progress.Texts, (std::vector<std::string>{"LoadingState=Load Package: LoaderProbeA.bpl",
                                                         "LoadingState=Load Package: LoaderProbeB.bpl",
                                                         "LoadingState=Load Package: LoaderProbeA.bpl",
                                                         "LoadingState=Startup Application"}));
    ASSERT_EQ(loader.Packages().size(), 3u);
    // Both references point into the loader's entries and must not be used once UnloadPackages has
    // emptied the list.
    const TPackageItem& a = *loader.Packages()[0];
    const TPackageItem& b = *loader.Packages()[1];
    EXPECT_NE(a.Handle, nullptr);
    EXPECT_EQ(a.PackageName, Rtl::FindPackageFile("libLoaderProbeA.so"));
    EXPECT_EQ(b.Version, "9.9.9.9999"); // Version before PackageName still makes one entry
    EXPECT_TRUE(b.FileVersion.empty());  // no check, nothing read
    EXPECT_FALSE(b.VersionMismatch);
    EXPECT_EQ(loader.Packages()[2]->Handle, nullptr); // listed twice: loaded once
    EXPECT_EQ(Rtl::PackageUseCount(a.Handle), 1);
    ASSERT_TRUE(Registered("TLoaderProbeA"));
    ASSERT_TRUE(Registered("TLoaderProbeB"));

    Rtl::TStringList contains;
    loader.GetContainsList(a.Handle, &contains);
    ASSERT_EQ(contains.Count(), 1);
    EXPECT_EQ(contains.Get(0), "TLoaderProbeA");

    // A component of the application whose class the package holds goes before the package.
    Rtl::TApplication* application = Rtl::Application();
    // Counting first makes the checks below independent of what the application already owns. If
    // it owned 2 components, the probe would take index 2 and the keeper 3, and after unloading
    // the keeper would be at 2.
    const int before = application->ComponentCount();
    auto* component = static_cast<Rtl::TComponent*>(TFactory::CreateInstance("TLoaderProbeA"));
    application->InsertComponent(component);
    Rtl::TComponent keeper(application);
    // The test does not free the probe component itself. Unloading must destroy it while the
    // package's code is still present, because its destructor lives there.
    loader.UnloadPackages();
    EXPECT_EQ(application->ComponentCount(), before + 1); // only the keeper is left
    EXPECT_EQ(application->Components(before), &keeper);
    EXPECT_FALSE(Registered("TLoaderProbeA"));
    EXPECT_FALSE(Registered("TLoaderProbeB"));
    EXPECT_TRUE(loader.Packages().empty());
    loader.UnloadPackages(); // a second run finds nothing
}

// A package counts as the loader's own only if the loader brought it in; LoaderProbeB is loaded
// here beforehand and has to outlive the loader.
TEST_F(PackageLoaderTest, APackageLoadedBeforeIsNeverUnloaded) {
    const Rtl::HMODULE own = Rtl::LoadPackage(Rtl::FindPackageFile("libLoaderProbeB.so"));
    {
        // Nothing calls UnloadPackages in this block; the loader's destructor does the unloading
        // when the block ends.
        TPackageLoader loader;
        loader.LoadPackages("", StartupXml(R"(<Package PackageName="LoaderProbeA.bpl"/><Package PackageName="LoaderProbeB.bpl"/>)"), false);
        ASSERT_EQ(loader.Packages().size(), 2u);
        EXPECT_EQ(loader.Packages()[1]->Handle, nullptr);
        EXPECT_EQ(loader.Packages()[1]->PackageName, Rtl::FindPackageFile("libLoaderProbeB.so"));
        EXPECT_EQ(Rtl::PackageUseCount(own), 1); // used, not counted
    }
    EXPECT_FALSE(Registered("TLoaderProbeA"));
    EXPECT_TRUE(Registered("TLoaderProbeB"));
    Rtl::UnloadPackage(own);
    EXPECT_FALSE(Registered("TLoaderProbeB"));
}

// Runs one document with the check on and then off. LoaderProbeA asks for the version its file
// really has and LoaderProbeB for another, so just one entry may be marked as a mismatch.
TEST_F(PackageLoaderTest, VersionCheckOnAndOff) {
    const std::string xml = StartupXml("<Package PackageName=\"LoaderProbeA.bpl\" Version=\"" + BuildVersion() +
                                       "\"/>\n<Package PackageName=\"LoaderProbeB.bpl\" Version=\"0.0.0.0000\"/>\n");
    {
        TPackageLoader loader;
        EXPECT_EQ(TnTest::MessageOf<EVersionCheckFailed>([&] { loader.LoadPackages("", xml, true); }),
                  "VersionCheck Failed");
        ASSERT_EQ(loader.Packages().size(), 2u);
        EXPECT_TRUE(Registered("TLoaderProbeB")); // every package is loaded before the failure is raised
        EXPECT_EQ(loader.Packages()[0]->FileVersion, BuildVersion());
        EXPECT_FALSE(loader.Packages()[0]->VersionMismatch);
        EXPECT_EQ(loader.Packages()[1]->FileVersion, BuildVersion());
        EXPECT_TRUE(loader.Packages()[1]->VersionMismatch);
    }
    {
        TPackageLoader loader;
        loader.LoadPackages("", xml, false);
        EXPECT_TRUE(loader.Packages()[1]->FileVersion.empty());
    }
    EXPECT_FALSE(Registered("TLoaderProbeB"));
}

// Covers two failures on one loader: a package file that cannot be found and a document that
// cannot be opened. What was loaded before a failure stays loaded until UnloadPackages.
TEST_F(PackageLoaderTest, ALoadErrorStopsTheLaterPackagesAndAMissingFileIsReported) {
    TPackageLoader loader;
    const std::string message = TnTest::MessageOf<ELoadPackage>([&] {
        loader.LoadPackages("", StartupXml(R"(<Package PackageName="LoaderProbeA.bpl"/>
<Package PackageName="NoSuchProbe.bpl"/><Package PackageName="LoaderProbeB.bpl"/>)"), false);
    });
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(message.rfind("Can't load package libNoSuchProbe.so", 0), 0u) << message;
    EXPECT_TRUE(Registered("TLoaderProbeA"));
    EXPECT_FALSE(Registered("TLoaderProbeB"));
    const std::string missing = Folder.File("missing.xml");
    EXPECT_EQ(TnTest::MessageOf<EXMLFileFailed>([&] { loader.LoadPackages("", missing, false); }),
              "Could not load XML File: " + missing);
    loader.UnloadPackages();
    EXPECT_FALSE(Registered("TLoaderProbeA"));
}

// ---- The instance loader

namespace {

std::vector<std::string>& ServiceLog() {
    static std::vector<std::string> log;
    return log;
}

// Service instances of the tests, recording their life cycle.
class TProbeServiceOne : public TPackageBaseInterface {
    TN_CLASS(TProbeServiceOne, TPackageBaseInterface)
public:
    TProbeServiceOne() = default;
    void StartUp() override { ServiceLog().push_back(Name() + ".StartUp()"); }
    void StartUp(Rtl::TStrings* settings) override {
        std::string lines;
        // Puts a semicolon before each line but the first: the lines a=1 and b=2 are logged as
        // One.StartUp(a=1;b=2).
        for (int i = 0; i < settings->Count(); ++i) lines += (i ? ";" : "") + settings->Get(i);
        ServiceLog().push_back(Name() + ".StartUp(" + lines + ")");
    }
    void ShutDown() override { ServiceLog().push_back(Name() + ".ShutDown"); }
    virtual std::string Name() const { return "One"; }
};

class TProbeServiceTwo : public TProbeServiceOne {
    TN_CLASS(TProbeServiceTwo, TProbeServiceOne)
public:
    TProbeServiceTwo() = default;
    std::string Name() const override { return "Two"; }
};

// These constants register both classes during static initialization, so the loader can create
// them from the ServiceClass text without a package.
const Rtl::TClassRegistrar ServiceOne(TProbeServiceOne::StaticClass());
const Rtl::TClassRegistrar ServiceTwo(TProbeServiceTwo::StaticClass());

constexpr const char* QtrSettingsKey = "\\Software\\Veltra Diagnostics\\QTR\\";

struct TLoadingProbe {
    MediatorKit::TModelGUIMediator Mediator;
    std::vector<std::string> Texts;
    TLoadingProbe() {
        Mediator.Observers()->Add()->OnBOValueUpdate = MediatorKit::TUpdateValueEvent::Bind<&TLoadingProbe::Update>(this);
        LoaderSubject()->Attach(Mediator.Observers());
    }
    ~TLoadingProbe() { LoaderSubject()->Detach(Mediator.Observers()); }
    void Update(const std::string& name, Rtl::Variant& value) { Texts.push_back(name + "=" + value.AsString()); }
    // Compares whole texts, case included, so Waiting For and Waiting for are different entries.
    bool Has(const std::string& text) const { return std::find(Texts.begin(), Texts.end(), text) != Texts.end(); }
};

class InstanceLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user"));
        Settings::SetFolder(Settings::TRootKey::LocalMachine, Temp.File("machine"));
        ServiceLog().clear();
    }
    void TearDown() override {
        // The instance loader works through the shared package loader, which outlives a test, so
        // packages left by a test that ended early are removed here.
        TPackageLoader::GetInstance()->UnloadPackages();
        TSettingsManagerIF::FreeInstance();
        for (auto root : {Settings::TRootKey::CurrentUser, Settings::TRootKey::LocalMachine}) Settings::SetFolder(root, "");
    }
    // Writes one value under the machine root, creating the key if needed. A key starting with a
    // backslash is used as it is, another is appended to QtrSettingsKey, so DBSettings ends up
    // below that prefix. The key must not be empty, since its first character is read.
    static void Store(const std::string& key, const std::string& name, const std::string& value) {
        Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
        store.OpenKey(key.front() == '\\' ? key : QtrSettingsKey + key, true);
        store.WriteString(name, value);
    }
    std::string Xml(const std::string& body) {
        const std::string file = Temp.File("startup.xml");
        std::ofstream(file) << "<DOM>\n" << body << "</DOM>\n";
        return file;
    }
    // Writes the link file with the given text. Tests that want the defaults pass none.ini, a file
    // that is never created.
    std::string LinkIni(const std::string& text) {
        const std::string file = Temp.File("QSLLink.ini");
        std::ofstream(file) << text;
        return file;
    }
    TnTest::TempFolder Temp;
};

} // namespace

// Settings fall back one by one: a missing file gives the defaults, and a file with some keys
// changes just those. ScreenHeight=600 therefore leaves the width at 1280.
TEST_F(InstanceLoaderTest, LinkIniDefaultsAndValues) {
    TInstanceLoader defaults(Temp.File("none.ini"));
    EXPECT_TRUE(defaults.SplashScreen);
    EXPECT_TRUE(defaults.VersionCheck);
    EXPECT_EQ(defaults.ScreenSize().Height, 1024);
    EXPECT_EQ(defaults.ScreenSize().Width, 1280);
    TInstanceLoader set(LinkIni("[Settings]\nSplashScreen=0\nVersionCheck=7\nScreenHeight=600\n"));
    EXPECT_FALSE(set.SplashScreen);
    EXPECT_TRUE(set.VersionCheck); // anything but 0 is true
    EXPECT_EQ(set.ScreenSize().Height, 600);
    EXPECT_EQ(set.ScreenSize().Width, 1280);
}

TEST_F(InstanceLoaderTest, InstancesStartInDocumentOrderAndShutDownInReverse) {
    Store("Application Settings", "Product Version", "2.1.0.0508");
    // The document's ApplicationTracer leads to this key, and the value arrives at the service as
    // the line ApplicationTraceFileName=app.trc.
    Store("ApplicationTracerProperties", "ApplicationTraceFileName", "app.trc");
    TLoadingProbe loading;
    TInstanceLoader loader(LinkIni("[Settings]\nVersionCheck=0\n"));
    loader.StartUp(Xml(R"(<Package PackageName="LoaderProbeA.bpl"/>
<Instances PackageId="1" ServiceClass="TProbeServiceOne"/>
<Instances Settings="ApplicationTracer" ServiceClass="TProbeServiceTwo"/>
<Instances ServiceClass="TProbeServiceOne" Settings=" "/>
)"));
    // The Settings attribute of the last element is only a space and counts as absent, so that
    // service gets the overload without settings.
    EXPECT_EQ(ServiceLog(), (std::vector<std::string>{"One.StartUp()", "Two.StartUp(ApplicationTraceFileName=app.trc)",
                                                      "One.StartUp()"}));
    ASSERT_EQ(loader.Instances().Count(), 3);
    EXPECT_EQ(loader.Instances().Get(2), "TProbeServiceOne");
    auto* first = static_cast<TInstanceItem*>(loader.Instances().Objects(0));
    auto* third = static_cast<TInstanceItem*>(loader.Instances().Objects(2));
    EXPECT_EQ(first->PackageId, "1");
    EXPECT_NE(first->Instance, third->Instance); // listed twice: two instances
    const auto at = [&](const std::string& text) {
        return std::find(loading.Texts.begin(), loading.Texts.end(), text) - loading.Texts.begin();
    };
    EXPECT_LT(at("LoadingState=Startup Application"), at("ProductVersion=2.1.0.0508"));
    // The comparison above would also hold if the version text were absent, since at then returns
    // the size; this line proves that it was sent.
    EXPECT_LT(at("ProductVersion=2.1.0.0508"), static_cast<long>(loading.Texts.size()));
    EXPECT_NE(Rtl::GetClass("TLoaderProbeA"), nullptr);
    ServiceLog().clear();
    loader.ShutDown();
    EXPECT_EQ(ServiceLog(), (std::vector<std::string>{"One.ShutDown", "Two.ShutDown", "One.ShutDown"}));
    EXPECT_EQ(Rtl::GetClass("TLoaderProbeA"), nullptr);
    // Freeing after ShutDown works because the service classes are compiled into this program;
    // their code does not leave with a package.
    for (int i = 0; i < loader.Instances().Count(); ++i)
        static_cast<TInstanceItem*>(loader.Instances().Objects(i))->Instance->Free(); // the loader never frees them
}

TEST_F(InstanceLoaderTest, StartUpFailures) {
    TInstanceLoader loader(LinkIni("[Settings]\nVersionCheck=0\n"));
    const std::string missing = Temp.File("missing.xml");
    EXPECT_EQ(TnTest::MessageOf<EXMLFileFailed>([&] { loader.StartUp(missing); }), "Could not load XML File: " + missing);
    EXPECT_EQ(TnTest::MessageOf<EStartUpFailed>([&] {
                  TInstanceLoader l(Temp.File("none.ini"));
                  l.StartUp(Xml(R"(<Instances ServiceClass="TNoSuchService"/>)"));
              }),
              "Could not start Service: TNoSuchService");
    // The two settings failures differ: InstrumentTracer, for which nothing is stored here, is
    // reported with the name of the service, while Nothing is reported with the name of the
    // settings.
    EXPECT_EQ(TnTest::MessageOf<EStartUpFailed>([&] {
                  TInstanceLoader l(Temp.File("none.ini"));
                  l.StartUp(Xml(R"(<Instances ServiceClass="TProbeServiceTwo" Settings="InstrumentTracer"/>)"));
              }),
              "Could not find Loading Settings for the appropriate Service: TProbeServiceTwo");
    EXPECT_EQ(TnTest::MessageOf<ESettingsNotFound>([&] {
                  TInstanceLoader l(Temp.File("none.ini"));
                  l.StartUp(Xml(R"(<Instances ServiceClass="TProbeServiceTwo" Settings="Nothing"/>)"));
              }),
              "Could not find Nothing Settings");
    // Without instance elements nothing starts.
    TInstanceLoader none(Temp.File("none.ini"));
    // The check is on by default, so the document has to name the real version or StartUp would
    // raise.
    none.StartUp(Xml(R"(<Package PackageName="LoaderProbeB.bpl" Version=")" + BuildVersion() + "\"/>\n"));
    EXPECT_EQ(none.Instances().Count(), 0);
    EXPECT_NE(Rtl::GetClass("TLoaderProbeB"), nullptr);
    for (const std::string& line : ServiceLog()) ADD_FAILURE() << line; // every failure came before a start
    none.ShutDown();
}

// A version mismatch does not keep services from starting. The exception comes after the last one,
// so a caller that catches it still has running services and must call ShutDown.
TEST_F(InstanceLoaderTest, AVersionFailureIsRaisedAfterTheLastInstance) {
    const std::string xml = Xml(R"(<Package PackageName="LoaderProbeA.bpl" Version="0.0.0.0001"/>
<Instances ServiceClass="TProbeServiceOne"/><Instances ServiceClass="TProbeServiceTwo"/>
)");
    TInstanceLoader checking(Temp.File("none.ini"));
    EXPECT_EQ(TnTest::MessageOf<EVersionCheckFailed>([&] { checking.StartUp(xml); }), "VersionCheck Failed");
    EXPECT_EQ(ServiceLog(), (std::vector<std::string>{"One.StartUp()", "Two.StartUp()"}));
    checking.ShutDown();
    EXPECT_EQ(Rtl::GetClass("TLoaderProbeA"), nullptr);
    ServiceLog().clear();
    TInstanceLoader unchecked(LinkIni("[Settings]\nVersionCheck=0\n"));
    unchecked.StartUp(xml);
    EXPECT_EQ(ServiceLog(), (std::vector<std::string>{"One.StartUp()", "Two.StartUp()"}));
    unchecked.ShutDown();
    for (const TInstanceLoader* loader : {&checking, &unchecked})
        for (int i = 0; i < loader->Instances().Count(); ++i)
            static_cast<TInstanceItem*>(loader->Instances().Objects(i))->Instance->Free();
}

// Four start-ups share one database file and one settings store. Their order matters: a stored
// operator account stays in force for later blocks, and the last block changes the version in the
// file, after which a checked start would fail.
TEST_F(InstanceLoaderTest, TheDatabaseWaitIsForTheOperatorOnly) {
    Store("DBSettings", "Database", Temp.File("service.fdb"));
    const std::string xml = Xml(R"(<Instances ServiceClass="TOraAccessServiceImplementation" Settings="DB"/>)");
    {
        TLoadingProbe loading;
        Store(StartUpSettingsKey, "OperatorAccount", "NOT-THIS-USER");
        TInstanceLoader loader(Temp.File("none.ini"));
        loader.StartUp(xml);
        EXPECT_FALSE(loading.Has("LoadingState=Waiting For Oracle Service"));
        EXPECT_TRUE(loading.Has("LoadingState=Connect Oracle Database..."));
        EXPECT_FALSE(TPackageLoader::GetInstance()->DatabaseVersion.empty()); // checked
        loader.ShutDown();
    }
    {
        TLoadingProbe loading;
        Store(StartUpSettingsKey, "OperatorAccount", GetLogonName());
        TInstanceLoader loader(Temp.File("none.ini"));
        loader.PollInterval = 1;
        loader.StartUp(xml);
        EXPECT_TRUE(loading.Has("LoadingState=Waiting For Oracle Service"));
        EXPECT_TRUE(loading.Has("LoadingState=Oracle Service is Running"));
        EXPECT_EQ(loader.PollCount(), 0);
        loader.ShutDown();
    }
    {
        TLoadingProbe loading;
        TInstanceLoader loader(Temp.File("none.ini"));
        loader.PollInterval = 1;
        std::string asked;
        loader.DatabaseServiceRunning = [&](const std::string& service, Rtl::TStrings*) {
            asked = service;
            return false;
        };
        EXPECT_EQ(TnTest::MessageOf<EOraServiceNotStarted>([&] { loader.StartUp(xml); }), "Oracle Service not started");
        EXPECT_EQ(asked, DefaultDatabaseService);
        EXPECT_EQ(loader.PollCount(), DatabaseServicePolls);
        // Both ends of the countdown are checked, so the loader must have used up its polls before
        // giving up.
        EXPECT_TRUE(loading.Has("LoadingState=Waiting for Oracle Service... 119"));
        EXPECT_TRUE(loading.Has("LoadingState=Waiting for Oracle Service... 0"));
        EXPECT_TRUE(loading.Has("LoadingState=Could not Start Oracle Service"));
        EXPECT_FALSE(loading.Has("LoadingState=Connect Oracle Database..."));
        loader.ShutDown();
    }
    {
        // A database of another version: refused when the check is on, taken when it is off.
        auto check = StoreTest::NewConnection(Temp.File("service.fdb"));
        check->SetConnected(true);
        check->Execute("UPDATE DBVersion SET ver_Version = '0.9'");
        check = nullptr;
        // The logged-on user is still stored as operator from the second block; without this
        // change the loader would wait for the service first.
        Store(StartUpSettingsKey, "OperatorAccount", "NOT-THIS-USER");
        TInstanceLoader checking(Temp.File("none.ini"));
        EXPECT_EQ(TnTest::MessageOf<EDBCheckFailed>([&] { checking.StartUp(xml); }), "DB Version: 0.9 not valid");
        checking.ShutDown();
        TInstanceLoader unchecked(LinkIni("[Settings]\nVersionCheck=0\n"));
        unchecked.StartUp(xml);
        unchecked.ShutDown();
    }
}
