/*
 * Checks the way from a call's argument text to a command object and back. The parser tests cut
 * method chains and arguments out of script text. The inspector tests turn an object's published
 * properties into argument texts, and take texts over into the properties, through probe classes
 * declared here. The dialog tests chain both around a real command: parse into the dialog's own
 * argument list, show, edit, press OK, read the same list back. The last test works on the
 * property grid alone, with its nested rows, refused input and registered editors.
 */
#include "service/workbench/scripting/CodeParser.h"
#include "service/workbench/scripting/ParamInspectorFrm.h"
#include "service/workbench/testsupport/ScriptsFacade.h"

#include "platform/rtl/Forms.h"
#include "platform/testsupport/Raises.h"
#include "platform/ui/uikit/PropertyGrid.h"
#include "service/workbench/commands/CmdFactory.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QWidget>

using namespace CommandWorkbench;

namespace {

// Copies the entries into a vector, which gtest can compare and print whole and which does not
// depend on the list's lifetime.
std::vector<std::string> Entries(const Rtl::TStrings& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
    return out;
}

// Clears first, because the tests reuse one list and entries left from the previous case would
// shift the argument positions.
void Fill(Rtl::TStrings& list, const std::vector<std::string>& entries) {
    list.Clear();
    for (const auto& e : entries) list.Add(e);
}

TEST(CodeParser, MethodChainsSuffixesArgumentsAndQuotes) {
    struct TChain {
        const char* Text;
        std::vector<std::string> Entries;
    };
    // The chain is the one that ends where the text ends, so "x := " and "if " in front are
    // dropped. A blank or "(" at the end leaves no chain and gives an empty list. Two dots in a
    // row keep an empty entry between them, and the bytes of UTF-8 letters count as part of a
    // name.
    for (const TChain& c : std::vector<TChain>{
             {"  Ctrl.BlockThermoCycler.ThermoBlockOn", {"Ctrl", "BlockThermoCycler", "ThermoBlockOn"}},
             {"x := Module.Lamp.SwitchOnAsync", {"Module", "Lamp", "SwitchOnAsync"}},
             {"if a_1", {"a_1"}},
             {"M\xC3\xBCller.Z\xC3\xA4hler", {"M\xC3\xBCller", "Z\xC3\xA4hler"}},
             {"a..b", {"a", "", "b"}},
             {"Ctrl.Lamp ", {}},
             {"Ctrl.Lamp(", {}},
             {"", {}},
         }) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Entries, Entries(*TCodeParser::ParseMethod(c.Text)));
    }

    struct TSuffix {
        std::vector<std::string> In;
        bool Removed;
        std::vector<std::string> Out;
    };
    // The suffix has to end the last entry. "AsyncAsync" is left alone, while an entry that is
    // nothing but the suffix becomes an empty text and still counts as removed. An empty list
    // answers false instead of failing.
    for (const TSuffix& c : std::vector<TSuffix>{
             {{"Ctrl", "ThermoBlockOnAsync"}, true, {"Ctrl", "ThermoBlockOn"}},
             {{"AsyncAsync"}, false, {"AsyncAsync"}},
             {{"AsyncOn"}, false, {"AsyncOn"}},
             {{"ThermoBlockOn"}, false, {"ThermoBlockOn"}},
             {{"Async"}, true, {""}},
             {{}, false, {}},
         }) {
        auto list = Rtl::NewOwned<Rtl::TStringList>();
        Fill(*list, c.In);
        EXPECT_EQ(c.Removed, TCodeParser::RemoveSuffix(*list, "Async"));
        EXPECT_EQ(c.Out, Entries(*list));
    }

    struct TArgs {
        const char* Text;
        std::int32_t Close;
        std::vector<std::string> Entries; // the list starts as {"old"}
    };
    // The result is the 1-based position of the parenthesis that closes the list: in "(150, 9500,
    // Resp, 10);" it is character 21. Text that does not start with "(" or is not closed answers 1
    // and leaves the old entry in place. In the last case commas and a doubled apostrophe inside
    // quotes belong to the argument, blanks outside quotes separate like commas, and the later ")"
    // is ignored.
    for (const TArgs& c : std::vector<TArgs>{
             {"(150, 9500, Resp, 10);", 21, {"150", "9500", "Resp", "10"}},
             {"()", 2, {}},
             {"(", 1, {"old"}},
             {")(1)", 1, {"old"}},
             {"(1, 2", 1, {"old"}},
             {"('a, b', 'it''s', x + 1) + 2)", 24, {"a, b", "it's", "x", "+", "1"}},
         }) {
        SCOPED_TRACE(c.Text);
        auto list = Rtl::NewOwned<Rtl::TStringList>();
        list->Add("old");
        EXPECT_EQ(c.Close, TCodeParser::ParseArguments(c.Text, *list));
        EXPECT_EQ(c.Entries, Entries(*list));
        // Whatever the outcome, the list comes back with the comma and the double quote as its
        // settings, although the strings in the script text are quoted with apostrophes.
        EXPECT_EQ(',', list->Delimiter());
        EXPECT_EQ('"', list->QuoteChar());
    }

    auto args = Rtl::NewOwned<Rtl::TStringList>();
    EXPECT_EQ("()", TCodeParser::FormatArguments(*args));
    Fill(*args, {"1", "'x'"});
    EXPECT_EQ("(1, 'x')", TCodeParser::FormatArguments(*args));

    // One apostrophe is taken off at either end, independently of the other end, but a text that
    // is a single apostrophe stays. TrimQuota follows the same rule for the double quote and
    // leaves apostrophes alone.
    EXPECT_EQ("'", TCodeParser::TrimApostrophe("'"));
    EXPECT_EQ("abc", TCodeParser::TrimApostrophe("'abc"));
    EXPECT_EQ("abc", TCodeParser::TrimApostrophe("'abc'"));
    EXPECT_EQ("abc", TCodeParser::TrimApostrophe("abc'"));
    EXPECT_EQ("", TCodeParser::TrimApostrophe("''"));
    EXPECT_EQ("\"", TCodeParser::TrimQuota("\""));
    EXPECT_EQ("a b", TCodeParser::TrimQuota("\"a b\""));
    EXPECT_EQ("'a'", TCodeParser::TrimQuota("'a'"));
}

// ---- a command-like object: every kind the inspector writes

enum TInspectMode { imSlow, imFast, imOff };
// The names stand in the order of the enumerators, so that ordinal 2 and "imOff" mean the same
// member.
TN_ENUM_TYPEINFO(TInspectMode, "TInspectMode", {"imSlow", "imFast", "imOff"})

class TInspectPos : public Rtl::TPersistent {
    // The nested object of the probe. As an argument it is one entry with its members joined by a
    // comma, "1,2" for X = 1 and Y = 2.
    TN_CLASS(TInspectPos, Rtl::TPersistent)
public:
    TInspectPos() = default;
    static const Rtl::TPropertyTable& PublishedProperties() {
        // Built once, on the first call. The order of the Property calls is the order of the
        // members in the argument text and of the rows in the grid.
        static const Rtl::TPropertyTable table =
            Rtl::TPropertyTableBuilder<TInspectPos>().Property("X", &TInspectPos::X).Property("Y", &TInspectPos::Y).Build();
        return table;
    }
    std::int32_t X = 0, Y = 0;
};

// Offers one property for each kind of value that has an argument text: string, integer, integer
// with a checked range, enumeration and nested object. It owns the nested object from constructor
// to destructor.
class TInspectProbe : public Rtl::TPersistent {
    TN_CLASS(TInspectProbe, Rtl::TPersistent)
public:
    TInspectProbe() : FPos(Rtl::New<TInspectPos>()) {}
    ~TInspectProbe() override { FPos->Free(); }
    static const Rtl::TPropertyTable& PublishedProperties() {
        using P = TInspectProbe;
        // The order here fixes the argument positions: with Name and Tag hidden, argument 0 is
        // Count, 1 Mode, 2 Text and 3 Pos. Pos is read-only as a pointer, yet the members of the
        // object behind it can still be written.
        static const Rtl::TPropertyTable table =
            Rtl::TPropertyTableBuilder<P>()
                .Property("Name", &P::Name)
                .Property("Tag", &P::Tag)
                .Property("Count", &P::Count, &P::SetCount)
                .Property("Mode", &P::Mode)
                .Property("Text", &P::Text)
                .ReadOnly("Pos", &P::Pos)
                .Build();
        return table;
    }
    std::string Name = "Probe";
    std::int32_t Tag = 3;
    std::int32_t Count() const { return FCount; }
    void SetCount(std::int32_t v) {
        // Checked before the assignment, so a refused value leaves the previous count. Both bounds
        // are allowed: 100 is stored and 101 throws.
        if (v < 0 || v > 100) throw Rtl::ERangeError("Value must be between 0 and 100.");
        FCount = v;
    }
    TInspectMode Mode = imSlow;
    std::string Text;
    // Still owned by the probe; callers change the object in place and must not free it.
    TInspectPos* Pos() const { return FPos; }

private:
    std::int32_t FCount = 0;
    TInspectPos* FPos;
};

// A property kind no argument text is defined for.
class TInspectRatio : public Rtl::TPersistent {
    TN_CLASS(TInspectRatio, Rtl::TPersistent)
public:
    TInspectRatio() = default;
    static const Rtl::TPropertyTable& PublishedProperties() {
        // Count comes before Ratio, so the error about Ratio is raised after a property that could
        // be converted. That makes it visible whether a failure leaves half a result behind.
        static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TInspectRatio>()
                                                     .Property("Count", &TInspectRatio::Count)
                                                     .Property("Ratio", &TInspectRatio::Ratio)
                                                     .Build();
        return table;
    }
    std::int32_t Count = 1;
    double Ratio = 0.5;
};

// Hidden properties take no argument position, neither when writing nor when reading.
const std::vector<std::string> kHidden{"Name", "Tag"};

TEST(ParamInspector, SerialisesEveryKindAndTakesOverOnlyWhatConverts) {
    TInspectProbe probe;
    probe.SetCount(5);
    probe.Mode = imFast;
    probe.Text = "hello";
    probe.Pos()->X = 1;
    probe.Pos()->Y = 2;
    // Strings are written in apostrophes and enumerations by member name, so the entries can stand
    // in a script as they are.
    EXPECT_EQ((std::vector<std::string>{"5", "imFast", "'hello'", "1,2"}),
              Entries(*TFrmParamInspector::SerializeObject(&probe, kHidden)));
    EXPECT_EQ((std::vector<std::string>{"'Probe'", "3", "5", "imFast", "'hello'", "1,2"}),
              Entries(*TFrmParamInspector::SerializeObject(&probe, {})));
    TInspectRatio ratio;
    EXPECT_EQ("TFraInspector: Unknown data type of \"Ratio\"",
              TnTest::MessageOf<Rtl::Exception>([&] { TFrmParamInspector::SerializeObject(&ratio, kHidden); }));

    // Taken over: emptied. A variable, a value out of range, an unknown member: kept as written.
    auto args = Rtl::NewOwned<Rtl::TStringList>();
    // Six entries meet four visible properties. The first four convert, "imoff" in spite of its
    // lower case, and are emptied; "Resp" and "10" have no property and stay.
    Fill(*args, {"42", "imoff", "'x y'", "3,4", "Resp", "10"});
    TFrmParamInspector::DeserializeObject(&probe, *args, kHidden);
    EXPECT_EQ((std::vector<std::string>{"", "", "", "", "Resp", "10"}), Entries(*args));
    EXPECT_EQ(42, probe.Count());
    EXPECT_EQ(imOff, probe.Mode);
    EXPECT_EQ("x y", probe.Text);
    EXPECT_EQ(3, probe.Pos()->X);
    EXPECT_EQ(4, probe.Pos()->Y);

    // A text needs no apostrophes to be taken. "7,Yvar" shows a partial success: X becomes 7, but
    // as Y cannot be converted the whole entry is kept.
    Fill(*args, {"Count1", "imNever", "plain", "7,Yvar"});
    TFrmParamInspector::DeserializeObject(&probe, *args, kHidden);
    EXPECT_EQ((std::vector<std::string>{"Count1", "imNever", "", "7,Yvar"}), Entries(*args));
    EXPECT_EQ(42, probe.Count());
    EXPECT_EQ(imOff, probe.Mode);
    EXPECT_EQ("plain", probe.Text);
    EXPECT_EQ(7, probe.Pos()->X);

    // A list shorter than the properties is fine. The range error thrown by SetCount does not
    // reach the caller; it shows as an entry that was not emptied.
    Fill(*args, {"101"});
    TFrmParamInspector::DeserializeObject(&probe, *args, kHidden);
    EXPECT_EQ((std::vector<std::string>{"101"}), Entries(*args));
    EXPECT_EQ(42, probe.Count());
    Fill(*args, {"100"});
    TFrmParamInspector::DeserializeObject(&probe, *args, kHidden);
    EXPECT_EQ(100, probe.Count());
    EXPECT_EQ("Probe", probe.Name);
}

// The inspector over the block thermocycler's ThermoBlockOn: RampGradient, TargetTemp (2000 to 12000), HoldTime,
// BlockType, Volume.
class ParamInspectorDialog : public ::testing::Test {
protected:
    void SetUp() override {
        Command.reset(CreateCtrlCmd(nullptr, 1, "ThermoBlockOn", false));
        Dlg.SetCommandObject(Command.get());
    }
    void TearDown() override { Dlg.SetCommandObject(nullptr); }
    // The editor's steps: arguments parsed, the dialog shown, OK.
    std::vector<std::string> Edit(const char* args, bool isAsync, const std::function<void()>& user = {}) {
        // Set before OK is pressed, because it decides whether the written call ends in a response
        // and a time-out.
        Dlg.IsAsync = isAsync;
        // Fills the dialog's list in place. The text needs its parentheses: without them the
        // parser would leave the entries of the previous call.
        TCodeParser::ParseArguments(args, *Dlg.CommandArgs());
        Dlg.Show();
        // Runs between showing and OK, when the rows already hold the parsed values, so an edit
        // made here wins over a literal from the text.
        if (user) user();
        Dlg.BtnOK()->Click();
        Dlg.Hide();
        return Entries(*Dlg.CommandArgs());
    }
    // Takes the member name from the type information by ordinal, so the tests need not spell out
    // the names of the command's enumeration.
    std::string BlockType(int ord) {
        return Rtl::GetEnumName(Rtl::GetPropInfo(Command.get(), "BlockType")->PropType, ord);
    }
    // Declared before the dialog and therefore destroyed after it.
    Rtl::TOwned<Rtl::TObject> Command;
    TFrmParamInspector Dlg;
    const ScriptsTesting::FacadeRegistration Facade;
};

TEST_F(ParamInspectorDialog, OffersTheCommandsParametersWithoutNameAndTag) {
    EXPECT_EQ("Parameter Inspector", Dlg.Caption());
    UiKit::TPropertyGrid& grid = *Dlg.ObjectInspector();
    EXPECT_EQ(178, grid.NameColumnWidth());
    // The rows keep the order of the command's parameters, which the tests below use as row
    // numbers: 1 is TargetTemp, 4 is Volume.
    ASSERT_EQ(5, grid.RowCount());
    std::vector<std::string> names;
    for (int i = 0; i < grid.RowCount(); ++i) names.push_back(grid.RowName(i));
    EXPECT_EQ((std::vector<std::string>{"RampGradient", "TargetTemp", "HoldTime", "BlockType", "Volume"}), names);
    const int block = grid.FindRow("BlockType");
    EXPECT_EQ(BlockType(0), grid.RowText(block));
    EXPECT_FALSE(grid.RowValues(block).empty());
    // An enumeration row offers its member names by ordinal; an integer row such as Volume offers
    // none.
    EXPECT_EQ(BlockType(1), grid.RowValues(block).at(1));
    EXPECT_TRUE(grid.RowValues(grid.FindRow("Volume")).empty());
    // A value the command refuses is not taken, and the row keeps the command's value.
    const int target = grid.FindRow("TargetTemp");
    // 12001 is one above the upper bound and "warm" is no number. Both throw out of SetRowText,
    // and 12000 is then accepted as the bound itself.
    EXPECT_FALSE(TnTest::MessageOf<Rtl::Exception>([&] { grid.SetRowText(target, "12001"); }).empty());
    EXPECT_FALSE(TnTest::MessageOf<Rtl::Exception>([&] { grid.SetRowText(target, "warm"); }).empty());
    EXPECT_EQ("2000", grid.RowText(target));
    grid.SetRowText(target, "12000");
    EXPECT_EQ("12000", grid.RowText(target));

    const Rtl::TPropertyTable* table = Rtl::GetPropertyTable(Dlg.ClassType());
    ASSERT_NE(nullptr, table);
    EXPECT_GE(table->IndexOf("IsAsync"), 0);
    EXPECT_GE(table->IndexOf("CommandObject"), 0);
    EXPECT_GE(table->IndexOf("CommandArgs"), 0);
    Rtl::TObject plain;
    // An object that is a bare TObject is refused at the assignment, not later when the dialog is
    // shown.
    EXPECT_EQ("Invalid class typecast", TnTest::MessageOf<Rtl::EInvalidCast>([&] { Dlg.SetCommandObject(&plain); }));
}

TEST_F(ParamInspectorDialog, ASynchronousCallGetsResponseAndTimeoutAndVariablesStayAsWritten) {
    // Written without response and time-out: both appended; the user's edit comes in.
    EXPECT_EQ((std::vector<std::string>{"150", "9500", "30", BlockType(0), "0", "Response", "Timeout"}),
              Edit("(150, 9500)", false, [&] {
                  // The text gave rows 0 and 1 only. Row 2 gets its value from the edit below, and
                  // rows 3 and 4 are written with the values the new command holds, which makes
                  // five parameters before the two appended names.
                  EXPECT_EQ("9500", Dlg.ObjectInspector()->RowText(1));
                  Dlg.ObjectInspector()->SetRowText(2, "30");
              }));
    EXPECT_TRUE(ScriptsTesting::TakeAlarms().empty());

    // A variable for an integer stays, whatever the inspector shows; the response and time-out as written.
    EXPECT_EQ((std::vector<std::string>{"Grad", "9500", "0", BlockType(1), "Vol", "Resp", "10"}),
              Edit(("(Grad, 9500, 0, " + BlockType(1) + ", Vol, Resp, 10)").c_str(), false,
                   [&] { Dlg.ObjectInspector()->SetRowText(0, "77"); }));

    // The asynchronous form has neither; the command keeps the values of the last call.
    EXPECT_EQ((std::vector<std::string>{"1", "2000", "2", BlockType(1), "4"}), Edit("(1, 2000, 2)", true, [&] {
                  // Rows 0 to 2 come from the three arguments, row 3 still holds the block type of
                  // the call before, and row 4 is set here. That order of calls matters: on a
                  // fresh command row 3 would be ordinal 0.
                  Dlg.ObjectInspector()->SetRowText(4, "4");
              }));
    // One argument short of response and time-out: taken as missing. An ordinal is no member name: kept.
    EXPECT_EQ((std::vector<std::string>{"1", "2000", "0", "0", "0", "Response", "Timeout"}),
              Edit("(1, 2000, 0, 0, 0, Resp)", false));
    EXPECT_EQ(CXControls::mrOk, Dlg.ModalResult());
}

TEST_F(ParamInspectorDialog, AnErrorRaisesAnAlarmAndLeavesTheArgumentsAsTheyWere) {
    TInspectRatio ratio;
    Dlg.SetCommandObject(&ratio);
    Dlg.IsAsync = false;
    // "Count" is a variable name here and would be kept; the second property then raises the
    // error. The list must come out untouched, not shortened or partly emptied.
    Fill(*Dlg.CommandArgs(), {"Count", "0.7"});
    Dlg.BtnOK()->Click();
    EXPECT_EQ((std::vector<std::string>{"Count", "0.7"}), Entries(*Dlg.CommandArgs()));
    EXPECT_EQ((std::vector<std::string>{"0|text|DiagnosticRndScriptsUI|0|TFraInspector: Unknown data type of \"Ratio\""}),
              ScriptsTesting::TakeAlarms());
    // The failure is reported through the alarm alone: no exception leaves Click, and the dialog
    // still ends with OK.
    EXPECT_EQ(CXControls::mrOk, Dlg.ModalResult());
}

TEST(PropertyGrid, NestedObjectsReadOnlyRowsAndRegisteredEditors) {
    TInspectProbe probe;
    UiKit::TPropertyGrid grid;
    grid.SetHiddenNames({"tag"});
    grid.SetObject(&probe);
    // Four plain properties, the row of Pos and the rows of X and Y make seven. Tag is missing
    // because hidden names are matched without regard to case.
    ASSERT_EQ(7, grid.RowCount());
    EXPECT_EQ("Name", grid.RowName(0));
    const int pos = grid.FindRow("Pos");
    EXPECT_EQ("(TInspectPos)", grid.RowText(pos));
    EXPECT_TRUE(grid.RowReadOnly(pos));
    // A nested row is found by its dotted path, again in any case. The rows of an object's members
    // follow its own row directly, X at pos + 1 and Y at pos + 2.
    const int y = grid.FindRow("pos.y");
    EXPECT_EQ(1, grid.RowLevel(y));
    EXPECT_EQ(y, pos + 2);
    int changes = 0;
    // Counts accepted changes. The count has to stay at 1 through the two refused inputs further
    // down.
    grid.OnChange = [&](Rtl::TObject*) { ++changes; };
    grid.SetRowText(y, "-4");
    EXPECT_EQ(-4, probe.Pos()->Y);
    EXPECT_EQ(1, changes);
    EXPECT_EQ((std::vector<std::string>{"imSlow", "imFast", "imOff"}), grid.RowValues(grid.FindRow("Mode")));
    EXPECT_FALSE(TnTest::MessageOf<Rtl::Exception>([&] { grid.SetRowText(grid.FindRow("Mode"), "imNever"); }).empty());
    EXPECT_EQ(1, changes);
    // A value the property refuses, typed by the user: the row shows the kept value and the handler says why.
    struct TCatcher {
        std::vector<std::string> Errors;
        void Caught(Rtl::TObject*, const std::exception_ptr& e) { Errors.push_back(Rtl::Application()->ExceptionMessage(e)); }
    } catcher;
    Rtl::Application()->OnException = Rtl::TExceptionEvent::Bind<&TCatcher::Caught>(&catcher);
    QLineEdit* typed = nullptr;
    // The line edit of Y is recognised by its text, as no other row of this probe shows "-4".
    for (QLineEdit* e : grid.Widget()->findChildren<QLineEdit*>())
        if (e->text() == "-4") typed = e;
    ASSERT_NE(typed, nullptr);
    typed->setText("abc");
    // setText clears Qt's modified flag, so it is set again to make the text look typed before the
    // signal is emitted by hand.
    typed->setModified(true);
    emit typed->editingFinished();
    // The handler is bound to a local object while the application object outlives this test, so
    // the binding is taken back here.
    Rtl::Application()->OnException = nullptr;
    EXPECT_EQ(-4, probe.Pos()->Y);
    EXPECT_EQ("-4", typed->text().toStdString());
    ASSERT_EQ(1u, catcher.Errors.size());
    EXPECT_NE(catcher.Errors[0].find("abc"), std::string::npos) << catcher.Errors[0];
    EXPECT_EQ(1, changes);
    // Changed past the grid, so the row is brought up to date by an explicit refresh.
    probe.Text = "set in code";
    grid.RefreshValues();
    EXPECT_EQ("set in code", grid.RowText(grid.FindRow("Text")));
    EXPECT_EQ(-1, grid.FindRow("Pos.Z"));

    // A registered editor takes its type over.
    UiKit::RegisterPropertyGridEditor(
        "TInspectMode",
        {[](Rtl::TObject* o, const Rtl::TPropInfo& p) { return "mode " + Rtl::GetEnumProp(o, &p); },
         [](Rtl::TObject* o, const Rtl::TPropInfo& p, const std::string& t) { Rtl::SetEnumProp(o, &p, t.substr(5)); },
         nullptr, nullptr});
    // The editor is picked up while the rows are built. It can be unregistered right afterwards
    // and the rows go on using it, which also keeps the registration out of later tests.
    grid.SetObject(&probe);
    UiKit::UnregisterPropertyGridEditor("TInspectMode");
    const int mode = grid.FindRow("Mode");
    EXPECT_EQ("mode imSlow", grid.RowText(mode));
    EXPECT_TRUE(grid.RowValues(mode).empty());
    // The editor cuts off the five characters of "mode " and sets the member named by the rest.
    grid.SetRowText(mode, "mode imOff");
    EXPECT_EQ(imOff, probe.Mode);
    grid.SetObject(nullptr);
    EXPECT_EQ(0, grid.RowCount());
}

} // namespace
