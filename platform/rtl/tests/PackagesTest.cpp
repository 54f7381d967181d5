/*
 * Exercises class aliases, package loading, program paths and the form and application events.
 * Aliases and classes enter a registry that outlives a single test, so registrars or explicit
 * calls take them out again. Package tests map names to library files, find them and load the
 * platform's own library, which is counted for each load. The form and application tests bind
 * probes to events and check what the events decide. The application object is shared, so its
 * handlers are reset at the end.
 */
#include "platform/rtl/CmdLine.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/Packages.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <fstream>

using namespace Rtl;

namespace {

class TAliased : public TPersistent {
    TN_CLASS(TAliased, TPersistent)
};

// Asks the system for the path of the running program, as a value independent of the library under
// test. readlink adds no terminating zero, so the string is built from the returned length; a
// failure gives an empty string.
std::string SelfExe() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

} // namespace

TEST(ClassAliases, AliasFindsTheClassAndGoesWithItsRegistrar) {
    {
        // The registrar lives only in this block. The final check depends on its destructor
        // removing the alias.
        TClassAliasRegistrar reg(TAliased::StaticClass(), "SomeService");
        EXPECT_EQ(GetClass("someservice"), &TAliased::StaticClass());
        EXPECT_EQ(GetClass("TAliased"), nullptr); // the alias does not register the class name
        // A taken alias keeps its first class.
        RegisterClassAlias(TPersistent::StaticClass(), "SomeService");
        EXPECT_EQ(GetClass("SomeService"), &TAliased::StaticClass());
        // Removing an alias for another class leaves it.
        UnRegisterClassAlias(TPersistent::StaticClass(), "SomeService");
        EXPECT_EQ(GetClass("SomeService"), &TAliased::StaticClass());
    }
    EXPECT_EQ(GetClass("SomeService"), nullptr);
}

TEST(ClassAliases, UnRegisterClassesWhereRemovesNamesAndAliases) {
    TClassRegistrar byName(TAliased::StaticClass());
    RegisterClassAlias(TAliased::StaticClass(), "AliasOne");
    RegisterClassAlias(TAliased::StaticClass(), "AliasTwo");
    // The class to look for travels through the untyped context pointer. The const is cast away
    // only to fit that parameter, and the callback puts it back.
    int removed = UnRegisterClassesWhere(
        [](const TClassInfo& cls, void* ctx) { return &cls == static_cast<const TClassInfo*>(ctx); },
        const_cast<TClassInfo*>(&TAliased::StaticClass()));
    // Three entries go: the class name from the registrar and the two aliases.
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(GetClass("AliasOne"), nullptr);
    EXPECT_EQ(GetClass("TAliased"), nullptr);
}

TEST(Packages, PackageNamesMapToLibraryFiles) {
    struct Case {
        const char* Name;
        const char* File;
    };
    // A .bpl ending in either case is dropped, the file part gets "lib" and ".so", and backslashes
    // become slashes; a $(...) variable stays as it is. Names without that ending come back
    // unchanged, including the empty one.
    const Case cases[] = {
        {"svcPublisher15.bpl", "libsvcPublisher15.so"},
        {"Alpha.BPL", "libAlpha.so"},
        {"$(Nelko)\\pkg\\Beta.bpl", "$(Nelko)/pkg/libBeta.so"},
        {"/opt/app/Gamma.bpl", "/opt/app/libGamma.so"},
        {"libDelta.so", "libDelta.so"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PackageFileName(c.Name), c.File) << c.Name;
}

TEST(Packages, ProgramFolderAndFileAreThoseOfTheRunningExecutable) {
    std::string exe = SelfExe();
    EXPECT_EQ(GetModuleFileName(MainInstance()), exe);
    EXPECT_EQ(ProgramFolder(), exe.substr(0, exe.rfind('/')));
    EXPECT_EQ(GetModuleFileName(nullptr), "");
    EXPECT_EQ(ParamStr(0), exe);
    // Indexes outside 0 to ParamCount give an empty string instead of an error.
    EXPECT_EQ(ParamStr(-1), "");
    EXPECT_EQ(ParamStr(ParamCount() + 1), "");
    EXPECT_EQ(static_cast<int>(CommandLineArguments().size()), ParamCount());
}

TEST(Packages, FindPackageFileLooksInTheGivenFolderOrAlongTheSearchPath) {
    TnTest::TempFolder tmp;
    std::string file = tmp.File("libFound.so");
    // The stream is a temporary, so the file is closed before the next line. Its content is no
    // library: finding a package checks only for the file and does not load it.
    std::ofstream(file) << "x";
    EXPECT_EQ(FindPackageFile(file), file);
    EXPECT_EQ(FindPackageFile(tmp.File("libMissing.so")), "");
    EXPECT_EQ(FindPackageFile(""), "");
    // The library of the platform itself lies in the program folder.
    EXPECT_EQ(FindPackageFile("libPlatform.so"), ProgramFolder() + "/libPlatform.so");
    // A bare name is also found along LD_LIBRARY_PATH.
    const char* old = getenv("LD_LIBRARY_PATH");
    // Copied at once, because setenv may invalidate the text that getenv returned. After that, old
    // serves only to tell an unset variable from an empty one.
    std::string saved = old ? old : "";
    // The first folder does not exist, so the search has to go on to the second entry.
    setenv("LD_LIBRARY_PATH", ("/nonexistent:" + tmp.Path().string()).c_str(), 1);
    EXPECT_EQ(FindPackageFile("libFound.so"), file);
    EXPECT_EQ(FindPackageFile("libNowhere.so"), "");
    if (old)
        setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
}

TEST(Packages, AFileThatIsNoLibraryFailsWithTheLoadersReason) {
    TnTest::TempFolder tmp;
    std::string file = tmp.File("libBroken.so");
    std::ofstream(file) << "this is not a shared library";
    try {
        LoadPackage(file);
        FAIL() << "expected EPackageError";
    } catch (const EPackageError& e) {
        std::string prefix = "Can't load package " + file + ".\n";
        // Only the fixed first part is compared. The loader's own text varies between systems, so
        // the next check asks only that something follows.
        EXPECT_EQ(e.Message().substr(0, prefix.size()), prefix);
        EXPECT_GT(e.Message().size(), prefix.size());
    }
    EXPECT_THROW(LoadPackage(tmp.File("libAbsent.so")), EPackageError);
}

TEST(Packages, APackageAlreadyInTheProgramIsCountedAndKeepsItsClasses) {
    TClassRegistrar reg(TAliased::StaticClass());
    std::string file = ProgramFolder() + "/libPlatform.so";
    HMODULE first = LoadPackage(file);
    HMODULE second = LoadPackage(file);
    EXPECT_EQ(first, second);
    // Loading the same file twice gives one handle with a count of 2, and each load needs its own
    // unload.
    EXPECT_EQ(PackageUseCount(first), 2);
    EXPECT_TRUE(ModuleContains(first, &TObject::StaticClass()));
    // TAliased is compiled into the test program, so its class reference lies outside the library
    // although it is registered in the same registry.
    EXPECT_FALSE(ModuleContains(first, &TAliased::StaticClass()));
    EXPECT_TRUE(ModuleContains(MainInstance(), &TAliased::StaticClass()));
    EXPECT_EQ(GetModuleFileName(first), file);
    UnloadPackage(second);
    UnloadPackage(first);
    EXPECT_EQ(PackageUseCount(first), 0);
    // The library was part of the program before: its code stays, and so do the classes registered from it.
    EXPECT_NE(GetClass("TAliased"), nullptr);
    UnloadPackage(nullptr); // not handed out by LoadPackage: ignored
}

TEST(Packages, UnRegisterModuleClassesIgnoresHandlesItCannotRead) {
    // The real removal is exercised with test packages that come and go (framework services' tests).
    EXPECT_EQ(UnRegisterModuleClasses(nullptr), 0);
    EXPECT_FALSE(ModuleContains(nullptr, &TObject::StaticClass()));
    EXPECT_FALSE(ModuleContains(MainInstance(), nullptr));
}

namespace {
// Stands in for the owner of a form: it writes Answer into the close action and counts how often
// each event arrives.
struct TFormProbe : TObject {
    TCloseAction Answer = caHide;
    int Closes = 0;
    int Destroys = 0;
    void HandleClose(TObject*, TCloseAction& action) {
        ++Closes;
        action = Answer;
    }
    void HandleDestroy(TObject*) { ++Destroys; }
};
} // namespace

TEST(Forms, CloseDoesWhatTheCloseEventAnswersAndDestroyRunsOnce) {
    // The events refer to this probe by plain pointer, so it has to outlive the form, which is
    // freed during the last Close.
    TFormProbe probe;
    TCustomForm* form = New<TCustomForm>();
    form->OnClose = TCloseEvent::Bind<&TFormProbe::HandleClose>(&probe);
    form->OnDestroy = TNotifyMethod::Bind<&TFormProbe::HandleDestroy>(&probe);
    form->Show();
    probe.Answer = caNone;
    form->Close();
    EXPECT_TRUE(form->Visible());
    probe.Answer = caHide;
    form->Close();
    EXPECT_FALSE(form->Visible());
    Application()->SetMainForm(form);
    probe.Answer = caFree;
    // The form is gone after this call. The checks that follow read only the probe and the
    // application, not the form pointer.
    form->Close();
    // One close each for caNone, caHide and caFree. Only the last one destroys the form, which
    // makes one destroy event.
    EXPECT_EQ(probe.Closes, 3);
    EXPECT_EQ(probe.Destroys, 1);
    EXPECT_EQ(Application()->MainForm(), nullptr); // a freed main form is forgotten
}

namespace {
struct TExceptionProbe : TObject {
    std::string Seen;
    void Handle(TObject*, const std::exception_ptr& e) { Seen = TApplication::ExceptionMessage(e); }
};
} // namespace

TEST(Forms, ApplicationHandlesExceptionsThroughItsEventOrShowsThem) {
    TApplication* app = Application();
    std::string shown;
    // The lambda refers to the local variable shown, so it must be removed from the shared
    // application before this test ends.
    app->ShowExceptionProc = [&](const std::string& m) { shown = m; };
    try {
        throw Exception("first");
    } catch (...) {
        // No exception is passed, so the one being handled is meant; the call has to stand inside
        // the catch block.
        app->HandleException(nullptr);
    }
    EXPECT_EQ(shown, "first");
    shown.clear();
    try {
        throw EAbort("silent");
    } catch (...) {
        app->HandleException(nullptr);
    }
    // EAbort ends an operation quietly, so nothing reaches the display procedure.
    EXPECT_EQ(shown, "");
    TExceptionProbe probe;
    app->OnException = TExceptionEvent::Bind<&TExceptionProbe::Handle>(&probe);
    app->HandleException(nullptr, std::make_exception_ptr(std::runtime_error("second")));
    EXPECT_EQ(probe.Seen, "second");
    // With an event handler set, the exception goes to the handler and is not shown as well.
    EXPECT_EQ(shown, "");
    app->OnException = nullptr;
    app->ShowExceptionProc = nullptr;
    // A thrown int carries no message, so a fixed text takes its place.
    EXPECT_EQ(TApplication::ExceptionMessage(std::make_exception_ptr(42)), "Unknown exception");
}
