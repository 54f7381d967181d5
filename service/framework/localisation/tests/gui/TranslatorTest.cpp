/*
 * Checks how loaded texts reach live windows: TTranslator applies a module's sets to forms and
 * frames, TMLFDataHandler sets single properties, and TLocalizationService joins both to language
 * files and the error log. A set is named after a window class and its IDs are property paths such
 * as "List.Columns[1].Caption", applied in entry order. Translator tests build modules in memory,
 * while service tests go through files and StartUp. A bad index ends a run part way, so earlier
 * entries stay applied and later ones do not.
 */
#include "service/framework/localisation/LocalizationService.h"
#include "service/framework/localisation/tests/LanguageFolder.h"

#include "platform/ui/uikit/Buttons.h"
#include "platform/ui/uikit/Graphics.h"
#include "platform/ui/uikit/Memo.h"
#include "platform/ui/uikit/ScrolledViews.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

using namespace LanguageKit;

namespace {

// The label is owned by the frame rather than by the form, which lets the tests tell a frame's own
// entries from those a form's set applies inside it.
class TProbeFrame : public UiKit::TFrame {
    TN_CLASS(TProbeFrame, UiKit::TFrame)
public:
    explicit TProbeFrame(Rtl::TComponent* owner) : UiKit::TFrame(owner) {
        SetName("Frame1");
        Inner = Rtl::New<UiKit::TLabel>(this);
        Inner->SetName("Inner");
        Inner->SetParent(this);
    }
    UiKit::TLabel* Inner;
};

// Holds one control for each kind of path tested: a plain caption, a button, string lines, a
// nested frame and list columns. The sizes matter: three memo lines and two columns decide which
// indexes in the tests are out of range.
class TProbeForm : public UiKit::TForm {
    TN_CLASS(TProbeForm, UiKit::TForm)
public:
    TProbeForm() : UiKit::TForm(nullptr) {
        Title = Rtl::New<UiKit::TLabel>(this);
        Title->SetName("Title");
        Title->SetParent(this);
        Button = Rtl::New<UiKit::TBitBtn>(this);
        Button->SetName("OkButton");
        Button->SetParent(this);
        Memo = Rtl::New<UiKit::TCustomMemo>(this);
        Memo->SetName("Memo");
        Memo->SetParent(this);
        Memo->Lines()->SetCommaText("one,two,three");
        Frame = Rtl::New<TProbeFrame>(this);
        Frame->SetParent(this);
        List = Rtl::New<UiKit::TListView>(this);
        List->SetName("List");
        List->SetParent(this);
        List->AddColumn("Name", 60);
        List->AddColumn("Value", 60);
    }
    // What the list view's header shows.
    std::string Header(int column) const {
        // Reads the header of the Qt widget itself, so the check covers what is displayed and not
        // just the column object's stored caption. The cast requires the list view's widget to be
        // a QTreeWidget.
        return static_cast<QTreeWidget*>(List->Widget())->headerItem()->text(column).toStdString();
    }
    UiKit::TLabel* Title;
    UiKit::TBitBtn* Button;
    UiKit::TCustomMemo* Memo;
    TProbeFrame* Frame;
    UiKit::TListView* List;
};

const Rtl::TClassRegistrar FormClass(TProbeForm::StaticClass());

// Builds a module without the parser, keeping sets and entries in the order given; that order
// decides which entry is applied last and which set is searched first. Ownership of each entry and
// set moves into its container.
std::unique_ptr<TMLFModule> Module(std::initializer_list<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sets) {
    auto module = std::make_unique<TMLFModule>("Service");
    for (const auto& [name, entries] : sets) {
        auto set = std::make_unique<TMLFSet>(name);
        for (const auto& [id, value] : entries) set->Add(std::make_unique<TMLFEntry>(id, value));
        module->Add(std::move(set));
    }
    return module;
}

} // namespace

TEST(Translator, FormsFramesAndProperties) {
    auto module = Module({{"TProbeFrame", {{"Inner.Caption", "Innen"}}},
                          {"TProbeForm",
                           {{"Title.Caption", "Titel"},
                            {"Inner.Caption", "Durch"},          // inside the frame, through the parent search
                            {"okbutton.Caption", "Gut"},        // the case-insensitive fallback among owned components
                            {"OkButton.Enabled", "FALSE"},
                            {"Memo.Lines.Strings[1]", "zwei"},
                            {"Memo.Font.Color", "clRed"},
                            {"Memo.Nothing", "x"},
                            {"List.Columns[1].Caption", "Wert"},
                            {"List.Columns[0]", "x"},          // ends at the item: nothing
                            {"Memo.Font[0].Size", "30"},       // an index on something that is no collection
                            {"Memo.Lines.Strings[9]", "bad"},  // ends the run
                            {"List.Columns[0].Caption", "never"}}}});
    TProbeForm* form = Rtl::New<TProbeForm>();
    TProbeForm* second = Rtl::New<TProbeForm>();
    TTranslator translator;
    translator.CurrentModule = module.get();
    translator.BuildTranslationList(form);
    // Windows are registered by class, so this second form of the same class adds nothing and the
    // count stays at two.
    translator.BuildTranslationList(second);
    EXPECT_EQ(translator.TranslationCount(), 2); // the form's class and the frame's class
    // The memo has three lines, so index 9 raises and DoTranslate lets the exception out to its
    // caller.
    EXPECT_THROW(translator.DoTranslate(), Rtl::Exception);
    EXPECT_EQ(form->Frame->Inner->Caption(), "Durch"); // the frame's own set first, then the form's
    EXPECT_EQ(form->Title->Caption(), "Titel");
    EXPECT_EQ(form->Button->Caption(), "Gut");
    EXPECT_FALSE(form->Button->Enabled());
    EXPECT_EQ(form->Memo->Lines()->CommaText(), "one,zwei,three");
    EXPECT_EQ(form->Memo->Font()->Color(), UiKit::clRed);
    // The indexed path on the font is skipped without ending the run; the failure recorded below
    // is the entry after it.
    EXPECT_NE(form->Memo->Font()->Size(), 30);
    EXPECT_EQ(form->Header(1), "Wert");
    // Still the original caption: the entry for column 0 comes after the one that ended the run.
    EXPECT_EQ(form->Header(0), "Name");
    // The failing entry is reported as set name, colon and ID.
    EXPECT_EQ(translator.FailedEntry(), "TProbeForm: Memo.Lines.Strings[9]");
    EXPECT_EQ(second->Title->Caption(), ""); // a second form of one class stays untouched
    EXPECT_EQ(second->Header(1), "Value");
    // The frame from its own set alone.
    form->Frame->Inner->SetCaption("");
    // Translating the frame directly uses only the TProbeFrame set, so "Innen" appears and the
    // form's "Durch" does not override it.
    translator.UpdateControls(form->Frame);
    EXPECT_EQ(form->Frame->Inner->Caption(), "Innen");
    // A run without a failure clears the entry recorded by the previous one.
    EXPECT_EQ(translator.FailedEntry(), "");
    // A destroyed window leaves the list: a later window of its class registers.
    form->Free();
    EXPECT_EQ(translator.TranslationWindow("TProbeForm"), nullptr);
    translator.BuildTranslationList(second);
    EXPECT_EQ(translator.TranslationWindow("TProbeForm"), second);
    second->Free();
}

TEST(Translator, DataHandlerValues) {
    TProbeForm* form = Rtl::New<TProbeForm>();
    TMLFDataHandler handler;
    // Without a dot the whole text is the property name and the component name is empty.
    handler.SetDataBuffer("Caption");
    EXPECT_EQ(handler.GetComponentName(), "");
    EXPECT_EQ(handler.GetPropertyName(), "Caption");
    // Boolean text is accepted as a word in different cases or as a number, where 0 is false and 1
    // is true.
    struct Case {
        std::string Value;
        bool Enabled;
    } cases[] = {{"false", false}, {"True", true}, {"False", false}, {"1", true}, {"0", false}};
    for (const Case& c : cases) {
        EXPECT_TRUE(handler.SetProperty(form->Button, "Enabled", c.Value));
        EXPECT_EQ(form->Button->Enabled(), c.Enabled) << c.Value;
    }
    EXPECT_TRUE(handler.SetProperty(form->Memo, "Font.Color", "clBlue"));
    EXPECT_EQ(form->Memo->Font()->Color(), UiKit::clBlue);
    // A colour can be given by number as well as by name.
    EXPECT_TRUE(handler.SetProperty(form->Memo, "Font.Color", "255"));
    EXPECT_EQ(form->Memo->Font()->Color(), 255);
    // An empty colour is refused with false, whereas the index that is not a number on the next
    // line raises.
    EXPECT_FALSE(handler.SetProperty(form->Memo, "Font.Color", ""));
    EXPECT_THROW(handler.SetProperty(form->Memo, "Lines.Strings[x]", "v"), Rtl::EConvertError);
    form->Free();
}

TEST(Translator, DictionaryFirstSetWins) {
    auto module = Module({{"A", {{"Hello", "Hallo"}}}, {"B", {{"Hello", "Servus"}, {"123456789", "Alarm"}}}});
    TTranslator translator;
    // A starting value that no set contains shows whether the call wrote to the result at all:
    // without a module it does not.
    std::string result = "kept";
    translator.GetMLFString("Hello", result);
    EXPECT_EQ(result, "kept");
    translator.CurrentModule = module.get();
    translator.GetMLFString("Hello", result);
    // Both sets hold Hello; the search goes through them in order and stops at A, so "Servus" is
    // not reached.
    EXPECT_EQ(result, "Hallo");
    translator.GetMLFString("hello", result);
    // The lookup is case-sensitive, and a miss with a module present empties the result instead of
    // keeping it.
    EXPECT_EQ(result, "");
    // The failed search went through every set and left the current one at the last.
    EXPECT_EQ(translator.CurrentSet()->Name, "B");
}

TEST(LocalizationService, StartUpAndTranslation) {
    LanguageFolder folder;
    folder.Write("a.xml", LanguageFile("German", "DE", "Service", "TProbeForm", "Title.Caption", "Titel") +
                              "<FILEATTRIB TITLE=\"Service\"/><SET NAME=\"Alarms\"/>"
                              "<ENTRY ID=\"123456789\" VALUE=\"Alarmtext\"/>");
    // Builds the name=value list that StartUp reads. The caller holds the list in a temporary,
    // which lives until the end of the statement and so covers the whole call.
    auto settings = [&](const std::string& language, const std::string& module) {
        auto s = std::make_unique<Rtl::TStringList>();
        s->Add("RessourceLocation=" + folder.Path());
        s->Add("TraceFileLocation=" + folder.Path());
        s->Add("Language=" + language);
        s->Add("ModuleName=" + module);
        return s;
    };
    // Catches only ENoLanguageLoaded; another exception leaves the helper and fails the test.
    auto message = [](auto&& action) -> std::string {
        try {
            action();
        } catch (const ENoLanguageLoaded& e) {
            return e.what();
        }
        return "no exception";
    };
    TLocalizationService service;
    EXPECT_EQ(message([&] { service.StartUp(settings("No Language", "Service").get()); }),
              "Language: No Language not found");
    // The empty name is inserted as it is, which leaves two spaces in the message.
    EXPECT_EQ(message([&] { service.StartUp(settings("", "Service").get()); }), "Language:  not found");
    // A missing module is reported with the text for a missing language, although German itself is
    // in the folder.
    EXPECT_EQ(message([&] { service.StartUp(settings("German", "Missing").get()); }), "Language: German not found");
    EXPECT_EQ(service.TranslateString("Title.Caption"), "");
    EXPECT_EQ(message([&] { service.StartUp(settings("German", "Service").get()); }), "no exception");
    // What the local service loaded is reached through Instance() too, so the checks below need no
    // second StartUp.
    TLocalizationService* shared = TLocalizationService::Instance();
    // The number is looked up by its decimal text, "123456789", and found in the Alarms set
    // without naming that set.
    EXPECT_EQ(shared->TranslateMessage(123456789u), "Alarmtext");
    EXPECT_EQ(shared->TranslateMessage(12345678u), "");
    TProbeForm* form = Rtl::New<TProbeForm>();
    shared->TranslateWindow(form);
    EXPECT_EQ(form->Title->Caption(), "Titel");
    form->Title->SetCaption("again");
    // Translating a window again applies the entries anew and overwrites the caption changed in
    // between.
    shared->TranslateWindow(form);
    EXPECT_EQ(form->Title->Caption(), "Titel");
    // The dictionaries object is no window, so the cast inside the call raises.
    EXPECT_THROW(shared->TranslateWindow(shared->Dictionaries()), Rtl::EInvalidCast);
    shared->TranslateApplication(form); // not the application object: nothing
    form->Free();
    EXPECT_EQ(ServiceDefinitions::TLocalizationServiceIF::GetInstance(), shared);
}

TEST(LocalizationService, ListViewColumnsFromALanguageFileAndABadIndexLogged) {
    LanguageFolder folder;
    std::filesystem::create_directories(folder.Path() + "Languages");
    std::filesystem::create_directories(folder.Path() + "work");
    // The second SET of the same name merges with the first, giving one run in the order column 0,
    // column 2, title. Only columns 0 and 1 exist, so the run ends at the second entry and the
    // title is not reached.
    folder.Write("Languages/a.xml",
                 LanguageFile("German", "DE", "Service", "TProbeForm", "List.Columns[0].Caption", "Bezeichnung") +
                     "<FILEATTRIB TITLE=\"Service\"/><SET NAME=\"TProbeForm\"/>"
                     "<ENTRY ID=\"List.Columns[2].Caption\" VALUE=\"bad\"/>"
                     "<ENTRY ID=\"Title.Caption\" VALUE=\"never\"/>");
    // The languages folder relative to the working folder, written with backslashes.
    const std::filesystem::path working = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is saved first and put back once
    // StartUp is done.
    std::filesystem::current_path(folder.Path() + "work");
    Rtl::TStringList settings;
    settings.Add("RessourceLocation=..\\Languages");
    settings.Add("TraceFileLocation=" + folder.Path());
    settings.Add("Language=German");
    settings.Add("ModuleName=Service");
    TLocalizationService* service = TLocalizationService::Instance();
    // An exception is recorded as a failure instead of leaving the test, so the working folder is
    // restored in either case.
    try {
        service->StartUp(&settings);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    std::filesystem::current_path(working);
    TProbeForm* form = Rtl::New<TProbeForm>();
    // Unlike DoTranslate, the service keeps the exception from the caller and writes it to the
    // error log.
    EXPECT_NO_THROW(service->TranslateWindow(form));
    EXPECT_EQ(form->Header(0), "Bezeichnung");
    EXPECT_EQ(form->Header(1), "Value");
    EXPECT_EQ(form->Title->Caption(), ""); // the run ended at the bad index
    const std::string logged = GetGlobalErrorTracer()->LastLine();
    // Searched for within the line because the tracer puts its own prefix in front of the message.
    EXPECT_NE(logged.find("Error in TranslateWindow (TProbeForm: List.Columns[2].Caption): List index out of bounds (2)"),
              std::string::npos)
        << logged;
    std::ifstream file(folder.Path() + "Error.txt");
    std::string line, last;
    while (std::getline(file, line)) last = line;
    if (!last.empty() && last.back() == '\r') last.pop_back();
    EXPECT_EQ(last, logged);
    // A start-up whose language loads without the module lets the earlier module go with its language: nothing
    // is translated until a start-up succeeds.
    LanguageFolder other;
    // Offers the same language but only the module Other, so the language loads and the module
    // lookup fails.
    other.Write("b.xml", LanguageFile("German", "DE", "Other", "TProbeForm", "Title.Caption", "Anders"));
    settings.SetValues("RessourceLocation", other.Path());
    settings.SetValues("ModuleName", "Missing");
    EXPECT_THROW(service->StartUp(&settings), ENoLanguageLoaded);
    EXPECT_EQ(service->Translator()->CurrentModule, nullptr);
    // This ID had a translation under the earlier start-up; the empty result shows that no old
    // module is consulted.
    EXPECT_EQ(service->TranslateString("List.Columns[0].Caption"), "");
    // Without a module the call returns normally and leaves the window as it was.
    service->TranslateWindow(form);
    EXPECT_EQ(form->Title->Caption(), "");
    form->Free();
}
