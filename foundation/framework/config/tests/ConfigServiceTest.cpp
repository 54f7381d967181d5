/*
 * Checks the configuration object that holds two trees, one bound to a named file and one for unit
 * tests, and the service that hands this object out while it runs. Callers reach the file tree by
 * paths that start at its root, and load or write it as a whole with Open and Save; the tests also
 * follow the active subfolder, which lookups move and creation leaves alone. Folders can outlive
 * the object that owned them, so the last tests drop references step by step and look at the links
 * that remain.
 */
#include "foundation/framework/config/sConfiguration.h"
#include "foundation/framework/config/uNelkoConfiguration.h"
#include "foundation/framework/config/uVodConfig.h"

#include "platform/rtl/Variant.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ConfigServiceTests {

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

using Folder = Intf<IVodConfigFolder>;

std::string DataPath(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path() / "data" / name).string();
}

std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Intf<INelkoConfiguration> NewNelkoConfiguration() {
    return Intf<INelkoConfiguration>(static_cast<INelkoConfiguration*>(Rtl::New<TNelkoConfiguration>()));
}

} // namespace

TEST(ConfigService, BothTreesStartEmpty) {
    auto c = NewNelkoConfiguration();
    EXPECT_EQ(c->GetFilename(), "");
    EXPECT_EQ(c->GetPathDelimiter(), "\\");
    Folder root = c->FindFolder("\\", false);
    EXPECT_EQ(root->GetName(), "Root");
    EXPECT_EQ(root->GetFolderCount(), 0);
    // The two trees differ in this setting: it is True for the file tree and False for the test
    // tree below.
    EXPECT_TRUE(root->GetOwner()->GetSaveReadOnlyFiles());
    Intf<IVodConfiguration> test = c->GetUnitTestConfig();
    ASSERT_TRUE(test);
    EXPECT_EQ(test->GetRoot()->GetName(), "Root");
    EXPECT_FALSE(test->GetSaveReadOnlyFiles());
    EXPECT_NE(test.get(), root->GetOwner().get());
}

TEST(ConfigService, FoldersAreFoundFromTheRoot) {
    auto c = NewNelkoConfiguration();
    Folder services = c->FindFolder("Services", true);
    Folder root = c->FindFolder("\\", false);
    EXPECT_EQ(services->GetName(), "Services");
    EXPECT_EQ(root->GetActiveSubFolder().get(), root.get()); // found again by the lone delimiter
    EXPECT_EQ(c->FindFolder("Services", false).get(), services.get());
    EXPECT_EQ(root->GetActiveSubFolder().get(), services.get());
    root->SetActiveSubFolder(root.get());
    EXPECT_EQ(c->FindFolder("\\Services", false).get(), services.get());
    EXPECT_EQ(root->GetActiveSubFolder().get(), services.get());
    // Every path starts at the root, whatever the active subfolder.
    services->CreateFolder("Services");
    // Services is active and now has a child of the same name. A search from the active subfolder
    // would find the child, so getting the outer folder proves the start at the root.
    EXPECT_EQ(c->FindFolder("Services", false).get(), services.get());

    try {
        c->FindFolder("Missing\\Folder", false);
        ADD_FAILURE();
    } catch (const EQblConfiguration& e) {
        // The message shows the path with a leading delimiter although it was passed without one.
        // GetFolder below answers a missing folder with null instead of an error.
        EXPECT_STREQ(e.what(), "Invalid path: \\Missing\\Folder");
    }
    EXPECT_FALSE(c->GetFolder("Missing", false));
    EXPECT_EQ(root->GetActiveSubFolder().get(), services.get()); // unchanged
    Folder created = c->GetFolder("A\\B\\C", true);
    ASSERT_TRUE(created);
    // A folder's own path begins with the root's name, which paths passed to FindFolder and
    // GetFolder leave out.
    EXPECT_EQ(created->GetFolderPath(), "Root\\A\\B\\C");
    EXPECT_EQ(root->GetActiveSubFolder().get(), services.get()); // creating does not move it
    // Finding an existing folder moves the active subfolder with GetFolder too: it goes from
    // Services to B.
    EXPECT_EQ(c->GetFolder("A\\B", false)->GetName(), "B");
    EXPECT_EQ(root->GetActiveSubFolder()->GetName(), "B");
    EXPECT_EQ(c->FindFolder("\\A\\B\\C", true).get(), created.get());

    c->SetPathDelimiter("/");
    EXPECT_EQ(c->GetPathDelimiter(), "/");
    EXPECT_EQ(c->FindFolder("A/B/C", false).get(), created.get());
}

TEST(ConfigService, OpenAndSaveWorkOnTheFileWhenOneIsNamed) {
    TnTest::TempFolder temp;
    auto c = NewNelkoConfiguration();
    c->Open(); // no file: nothing
    c->Save();
    c->FindFolder("Kept", true);
    c->SetFilename(temp.File("missing.sxc"));
    EXPECT_EQ(c->GetFilename(), temp.File("missing.sxc"));
    EXPECT_TRUE(c->GetFolder("Kept", false)); // setting the name does not load
    // Once a file is named, Open needs it to exist; without a name both calls above did nothing.
    EXPECT_THROW(c->Open(), EQblConfiguration);

    // The test works on a copy because the saves below overwrite the file.
    std::filesystem::copy_file(DataPath("Thermion7.sxc"), temp.File("VKT1.sxc"));
    c->SetFilename(temp.File("VKT1.sxc"));
    c->Open();
    EXPECT_FALSE(c->GetFolder("Kept", false));
    Folder model = c->FindFolder("KORAL_Experiment_Model", false);
    EXPECT_EQ(model->GetValueByName("BackupCount"), "3");
    // A service changes its own folder and saves it: the whole file is written.
    model->SetValueByName("BackupCount", "5");
    model->Save();
    const std::string saved = ReadFile(temp.File("VKT1.sxc"));
    EXPECT_NE(saved.find("\t\t<BackupCount>5</BackupCount>\r\n"), std::string::npos);
    EXPECT_NE(saved.find("<SplashScreen>$(Packages)\\VKTSplash.bpl</SplashScreen>"), std::string::npos);

    // The test tree is bound to no file.
    Intf<IVodConfiguration> test = c->GetUnitTestConfig();
    test->LoadFromFile(DataPath("example.sxc"));
    // Save on a folder goes to its own owner, here the test tree, so the main file has to stay as
    // it was.
    test->GetRoot()->GetFolderByName("Beta")->Save();
    EXPECT_EQ(ReadFile(temp.File("VKT1.sxc")), saved);
    c->Save();
    EXPECT_EQ(ReadFile(temp.File("VKT1.sxc")), saved);
}

TEST(ConfigService, TheConfigurationObjectFinalizesBothTreesWhenItGoes) {
    auto c = NewNelkoConfiguration();
    // The references taken here keep the folders and the test tree alive after c is dropped, so
    // their cut links can be looked at.
    Folder shared = c->FindFolder("Services", true);
    Intf<IVodConfiguration> test = c->GetUnitTestConfig();
    Folder testRoot = test->GetRoot();
    c = nullptr;
    EXPECT_FALSE(shared->GetOwner());
    EXPECT_FALSE(shared->GetParent());
    EXPECT_FALSE(test->GetRoot()); // finalized
    EXPECT_FALSE(testRoot->GetOwner());
    shared->Save(); // no owner left to call back
}

TEST(ConfigService, TheServiceHandsOutItsConfigurationWhileItRuns) {
    Rtl::TClass cls = Rtl::GetClass("Configuration");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls, &TConfigurationService::StaticClass());
    auto* service = dynamic_cast<TConfigurationService*>(cls->Create());
    ASSERT_NE(service, nullptr);
    // From here on s holds the object; service is a plain pointer, valid only as long as a counted
    // holder remains.
    Intf<IService> s(static_cast<TService*>(service));
    EXPECT_FALSE(Rtl::Supports<INelkoConfiguration>(s));
    EXPECT_TRUE(Rtl::Supports<IConfigurationService>(s));
    s->SetServiceName("Configuration");
    s->StartUp();
    EXPECT_EQ(s->GetState(), zvStarted);
    // The configuration is offered only between StartUp and Shutdown: the same query gives null
    // before the first and after the second.
    Intf<INelkoConfiguration> c = Rtl::Supports<INelkoConfiguration>(s);
    ASSERT_TRUE(c);
    EXPECT_EQ(c.get(), service->Configuration().get());
    EXPECT_EQ(c->FindFolder("Startup", true)->GetName(), "Startup");
    EXPECT_DOUBLE_EQ(s->GetVersionDate(), Rtl::EncodeDate(2001, 2, 13));
    EXPECT_EQ(s->GetVersionDescription(), "Nelko Configuration Service");
    EXPECT_EQ(s->GetVersionNumber(), "1.0.0.0");
    EXPECT_EQ(s->GetVersionPackageName(), "svcConfiguration10");
    EXPECT_EQ(s->GetVersionClassName(), "TConfigurationService");
    Folder startup = c->FindFolder("Startup", false);
    s->Loaded();
    s->Unloading();
    s->Shutdown();
    EXPECT_EQ(s->GetState(), zvStopped);
    EXPECT_FALSE(Rtl::Supports<INelkoConfiguration>(s));
    EXPECT_FALSE(service->Configuration());
    // The object itself goes with its last holder, finalizing the trees.
    EXPECT_TRUE(startup->GetOwner());
    // c and startup were taken while the service ran and stay usable after Shutdown. Dropping c
    // releases the last holder of the configuration object, and startup loses its owner although
    // the folder itself is still held.
    c = nullptr;
    EXPECT_FALSE(startup->GetOwner());
    // Reached through its second face, the service is the same object.
    Intf<IConfigurationService> asConfiguration = Rtl::Supports<IConfigurationService>(s);
    EXPECT_EQ(asConfiguration->GetServiceName(), "Configuration");
    // Equal counts show that both interfaces share one reference counter.
    EXPECT_EQ(asConfiguration->GetRefCount(), s->GetRefCount());
}

} // namespace ConfigServiceTests
