/*
 * Runs the package loader on startup documents written to a temporary folder and checks the
 * outcome in three places: the loader's own entries, the progress texts sent through the loader
 * subject, and the global class registry. A document goes in as XML, each named package becomes an
 * entry, and loading makes the package's classes known by name until it is unloaded. The registry
 * is shared by the whole process, so a test must leave no probe package loaded for the next one.
 */
#include "service/framework/base/PackageLoader.h"

#include "platform/rtl/Forms.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/mediators/Subject.h"
#include "service/packs/cxsys/CXVersionInfo.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace AppFrameBase;
using namespace ServiceDefinitions;

namespace {

// Supplies the version that the probe packages are expected to carry, taken from the test
// program's own file; both must be built with the same one.
std::string BuildVersion() {
    CXSysControls::TCXVersionInfo info(Rtl::GetModuleFileName(Rtl::MainInstance()));
    return info.GetSWVersion()->GetAsVISBBBB();
}

// Records the loader subject's progress texts.
struct TProgressProbe {
    MediatorKit::TModelGUIMediator Mediator;
    std::vector<std::string> Texts;
    TProgressProbe() {
        // The handler is bound to this object's address, so the probe must not move while it is
        // attached.
        Mediator.Observers()->Add()->OnBOValueUpdate =
            MediatorKit::TUpdateValueEvent::Bind<&TProgressProbe::Update>(this);
        LoaderSubject()->Attach(Mediator.Observers());
    }
    ~TProgressProbe() { LoaderSubject()->Detach(Mediator.Observers()); }
    void Update(const std::string& name, Rtl::Variant& value) { Texts.push_back(name + "=" + value.AsString()); }
};

class PackageLoaderTest : public ::testing::Test {
protected:
    // The file name is fixed, so a second call in one test overwrites the first document.
    std::string StartupXml(const std::string& body) {
        const std::string file = Folder.File("startup.xml");
        std::ofstream(file) << "<?xml version=\"1.0\"?>\n<DOM>\n" << body << "</DOM>\n";
        return file;
    }
    // Looks in the registry and not in the loader's list, so it also sees packages that the test
    // loaded itself.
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
    EXPECT_EQ(progress.Texts, (std::vector<std::string>{"LoadingState=Load Package: LoaderProbeA.bpl",
                                                         "LoadingState=Load Package: LoaderProbeB.bpl",
                                                         "LoadingState=Load Package: LoaderProbeA.bpl",
                                                         "LoadingState=Startup Application"}));
    ASSERT_EQ(loader.Packages().size(), 3u);
    const TPackageItem& a = *loader.Packages()[0];
    const TPackageItem& b = *loader.Packages()[1];
    EXPECT_NE(a.Handle, nullptr);
    // The entry holds the resolved path, not the document's text: LoaderProbeA.bpl becomes
    // libLoaderProbeA.so.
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
    const int before = application->ComponentCount();
    auto* component = static_cast<Rtl::TComponent*>(TFactory::CreateInstance("TLoaderProbeA"));
    application->InsertComponent(component);
    // The keeper's class is not part of a probe package, so it must stay; this shows that
    // unloading selects components by class.
    Rtl::TComponent keeper(application);
    loader.UnloadPackages();
    EXPECT_EQ(application->ComponentCount(), before + 1); // only the keeper is left
    EXPECT_EQ(application->Components(before), &keeper);
    EXPECT_FALSE(Registered("TLoaderProbeA"));
    EXPECT_FALSE(Registered("TLoaderProbeB"));
    EXPECT_TRUE(loader.Packages().empty());
    loader.UnloadPackages(); // a second run finds nothing
}

// Ownership follows the load: LoaderProbeB was loaded by the test, so the loader may use it but
// has to leave it in place.
TEST_F(PackageLoaderTest, APackageLoadedBeforeIsNeverUnloaded) {
    const Rtl::HMODULE own = Rtl::LoadPackage(Rtl::FindPackageFile("libLoaderProbeB.so"));
    {
        TPackageLoader loader;
        loader.LoadPackages("", StartupXml(R"(<Package PackageName="LoaderProbeA.bpl"/><Package PackageName="LoaderProbeB.bpl"/>)"), false);
        ASSERT_EQ(loader.Packages().size(), 2u);
        // A null handle tells that the loader did not load this package and will not unload it.
        EXPECT_EQ(loader.Packages()[1]->Handle, nullptr);
        EXPECT_EQ(loader.Packages()[1]->PackageName, Rtl::FindPackageFile("libLoaderProbeB.so"));
        EXPECT_EQ(Rtl::PackageUseCount(own), 1); // used, not counted
    }
    EXPECT_FALSE(Registered("TLoaderProbeA"));
    EXPECT_TRUE(Registered("TLoaderProbeB"));
    Rtl::UnloadPackage(own);
    EXPECT_FALSE(Registered("TLoaderProbeB"));
}

TEST_F(PackageLoaderTest, VersionCheckOnAndOff) {
    const std::string xml = StartupXml("<Package PackageName=\"LoaderProbeA.bpl\" Version=\"" + BuildVersion() +
                                       "\"/>\n<Package PackageName=\"LoaderProbeB.bpl\" Version=\"0.0.0.0000\"/>\n");
    {
        TPackageLoader loader;
        // The failure is raised at the end, so the entries are complete and show which package did
        // not match.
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
        // With the check off the file's version is not even read, so the differing version raises
        // nothing.
        EXPECT_TRUE(loader.Packages()[1]->FileVersion.empty());
    }
    EXPECT_FALSE(Registered("TLoaderProbeB"));
}

// A package that cannot be loaded ends the run at once, unlike a version mismatch, which lets the
// rest load first.
TEST_F(PackageLoaderTest, ALoadErrorStopsTheLaterPackagesAndAMissingFileIsReported) {
    TPackageLoader loader;
    const std::string message = TnTest::MessageOf<ELoadPackage>([&] {
        loader.LoadPackages("", StartupXml(R"(<Package PackageName="LoaderProbeA.bpl"/>
<Package PackageName="NoSuchProbe.bpl"/><Package PackageName="LoaderProbeB.bpl"/>)"), false);
    });
    EXPECT_EQ(message.rfind("Can't load package libNoSuchProbe.so", 0), 0u) << message;
    EXPECT_TRUE(Registered("TLoaderProbeA"));
    EXPECT_FALSE(Registered("TLoaderProbeB"));
    const std::string missing = Folder.File("missing.xml");
    EXPECT_EQ(TnTest::MessageOf<EXMLFileFailed>([&] { loader.LoadPackages("", missing, false); }),
              "Could not load XML File: " + missing);
    // LoaderProbeA stayed listed through both failures, so the normal call still removes it.
    loader.UnloadPackages();
    EXPECT_FALSE(Registered("TLoaderProbeA"));
}
