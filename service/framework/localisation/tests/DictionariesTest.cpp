/*
 * Drives TDictionaries over folders of small language files: a folder is scanned into a language
 * list, a language is loaded from it, and a module is chosen within that language. The tests write
 * files into a LanguageFolder, call SetSourceLocation, then SetLanguages and SetModules, and check
 * what CurrentLanguage and CurrentModule give back after success and failure. That order matters,
 * because a module is looked up in the loaded language and a language in the scanned list. The
 * last test covers the error log, whose tracer is global and so outlives the dictionaries object
 * that configures it.
 */
#include "service/framework/localisation/Dictionaries.h"
#include "service/framework/localisation/tests/LanguageFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace LanguageKit;

namespace {

// Only an exception of type E is turned into its text; another type passes through and fails the
// test. E must be named by the caller, while F is deduced.
template <class E, class F>
std::string MessageOf(F&& action) {
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "no exception";
}

// Find moves the module's cursor and GetMLFSet reads it, so the lookup has to come first. A null
// module, an unknown set and an unknown ID all give "none"; the ID is compared in exact case.
std::string Value(TMLFModule* module, const std::string& set, const std::string& id) {
    if (!module || !module->Find(set)) return "none";
    TMLFSet* s = module->GetMLFSet();
    for (int i = 0; i < s->GetCount(); ++i)
        if (s->Entry(i)->ID == id) return s->Entry(i)->Value;
    return "none";
}

} // namespace

TEST(Dictionaries, ExceptionsAndTexts) {
    TDictionaries dictionaries;
    EXPECT_EQ(MessageOf<EXMLFileLocationNotFound>([&] { dictionaries.SetSourceLocation("/no/such/folder"); }),
              "Could not Find XML Source Files: /no/such/folder");
    LanguageFolder folder;
    folder.Write("a.xml", LanguageFile("German", "DE", "Service", "TForm1", "x", "y"));
    // A SET before any FILEATTRIB makes the load fail.
    folder.Write("b.xml", "<LANGATTRIB LANGUAGEEN=\"Broken\"/><SET NAME=\"S\"/>");
    dictionaries.SetSourceLocation(folder.Path());
    EXPECT_TRUE(dictionaries.Start());
    ASSERT_TRUE(dictionaries.LanguageList());
    // Both files count, because listing reads only LANGATTRIB; the misplaced SET in b.xml shows up
    // when the language is loaded.
    EXPECT_EQ(dictionaries.LanguageList()->GetCount(), 2);
    EXPECT_EQ(MessageOf<ENoLanguageLoaded>([&] { dictionaries.SetLanguages("Broken"); }),
              "Could not Load Language: Broken");
    EXPECT_EQ(dictionaries.CurrentLanguage(), nullptr);
    EXPECT_EQ(dictionaries.CurrentModule(), nullptr);
    // A file that cannot be opened ends the scan.
    std::filesystem::create_symlink(folder.Path() + "missing", folder.Path() + "c.xml");
    EXPECT_EQ(MessageOf<ENoLanguageLoaded>([&] { dictionaries.SetSourceLocation(folder.Path()); }),
              "Could not Language Ressource Files:");
    EXPECT_EQ(MessageOf<EInitFailed>([&] { dictionaries.InitializeLanguage(nullptr); }), "Initialize Language Failed");
    EXPECT_EQ(MessageOf<EInitFailed>([&] { dictionaries.InitializeModules(nullptr); }), "Initialize Module Failed");
    EXPECT_EQ(dictionaries.GetVersion(), "1.7");
    const Rtl::TPropInfo* version = Rtl::GetPropInfo(&dictionaries, "Version");
    ASSERT_TRUE(version);
    // Writing the property is accepted without an exception but has no effect: the version still
    // reads 1.7.
    Rtl::SetStrProp(&dictionaries, version, "2.0");
    EXPECT_EQ(Rtl::GetStrProp(&dictionaries, version), "1.7");
}

TEST(Dictionaries, LanguagesModulesAndCase) {
    LanguageFolder empty;
    TDictionaries dictionaries;
    dictionaries.SetSourceLocation(empty.Path());
    // A folder without language files raises nothing and leaves the list null, and choosing a
    // language then changes nothing.
    EXPECT_EQ(dictionaries.LanguageList(), nullptr);
    dictionaries.SetLanguages("German");
    EXPECT_EQ(dictionaries.CurrentLanguage(), nullptr);

    LanguageFolder folder;
    folder.Write("a.xml", LanguageFile("German", "DE", "Service", "TForm1", "x", "Ja") +
                              "<FILEATTRIB TITLE=\"Other\"/>");
    folder.Write("b.xml", LanguageFile("French", "FR", "Service", "TForm1", "x", "Oui"));
    dictionaries.SetSourceLocation(folder.Path());
    Rtl::TStringList names;
    dictionaries.InitializeLanguage(&names);
    EXPECT_EQ(names.CommaText(), "German,French");
    dictionaries.SetLanguages("German");
    // The title matches in any case, and ModuleName keeps the caller's spelling, "service", rather
    // than the file's "Service".
    dictionaries.SetModules("service");
    EXPECT_EQ(Value(dictionaries.CurrentModule(), "TForm1", "x"), "Ja");
    EXPECT_EQ(dictionaries.ModuleName(), "service");
    Rtl::TStringList modules;
    dictionaries.InitializeModules(&modules);
    EXPECT_EQ(modules.CommaText(), "Service,Other");
    // Listing the modules leaves the language's own cursor on the last one, so Other is current
    // there although "service" was selected.
    EXPECT_EQ(dictionaries.CurrentLanguage()->CurrentModule->Name, "Other");
    // The module title is kept across a language change.
    dictionaries.SetLanguages("French");
    EXPECT_EQ(Value(dictionaries.CurrentModule(), "TForm1", "x"), "Oui");
    dictionaries.SetModules("Missing");
    EXPECT_EQ(dictionaries.ModuleName(), "service");
    // Listed in any case, loaded only in the files' own case: an empty language, no module.
    dictionaries.SetLanguages("german");
    ASSERT_TRUE(dictionaries.CurrentLanguage());
    EXPECT_EQ(dictionaries.CurrentLanguage()->GetCount(), 0);
    EXPECT_EQ(dictionaries.CurrentModule(), nullptr);
    EXPECT_EQ(dictionaries.LanguageName(), "german");
    // A name missing from the list clears LanguageName, unlike "german" above, which is listed and
    // therefore kept.
    dictionaries.SetLanguages("Spanish");
    EXPECT_EQ(dictionaries.LanguageName(), "");
}

TEST(Dictionaries, ErrorLogClearsAfterItsLimit) {
    LanguageFolder folder;
    TDictionaries dictionaries;
    TErrTracer* tracer = GetGlobalErrorTracer();
    const std::string before = tracer->FilePath();
    // A folder that does not exist is refused: the location stays empty and the tracer keeps its
    // earlier file.
    dictionaries.SetTraceFileLocaction("/no/such/folder");
    EXPECT_EQ(dictionaries.TraceFileLocation(), "");
    EXPECT_EQ(tracer->FilePath(), before);
    dictionaries.SetTraceFileLocaction(folder.Path());
    EXPECT_EQ(tracer->FilePath(), folder.Path() + "Error.txt");
    dictionaries.SetBufferSize(1000);
    EXPECT_EQ(tracer->BufferSize(), 1000);
    for (int i = 1; i <= 1001; ++i) tracer->TraceError("Unit", "fault " + std::to_string(i));
    EXPECT_EQ(tracer->LineCount(), 1001);
    tracer->TraceError("Unit", "fault 1002");
    EXPECT_EQ(tracer->LineCount(), 1);
    EXPECT_EQ(tracer->LastLine().rfind("Error occured on: ", 0), 0u);
    EXPECT_NE(tracer->LastLine().find("Error in Unit: fault 1002"), std::string::npos);
    std::ifstream file(folder.Path() + "Error.txt");
    std::string first, second;
    std::getline(file, first);
    // getline removes only the line feed, so a carriage return written before it has to be dropped
    // before comparing.
    if (!first.empty() && first.back() == '\r') first.pop_back();
    EXPECT_EQ(first, tracer->LastLine());
    EXPECT_FALSE(std::getline(file, second));
}
