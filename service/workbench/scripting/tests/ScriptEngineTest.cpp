/*
 * Runs small scripts through the engine and compares the error text and position, or the global
 * variables left behind. RunText does the loading and running for nearly all tests; results are
 * then read with Global, or a routine is called on the loaded script. Host objects, unit readers
 * and limits are set on an engine before its script is loaded. The later tests go from the
 * language to its surroundings: limits, stopping, host methods, units from a folder, threads, and
 * the tree of commands that scripts reach by name.
 */
#include "service/workbench/scripting/ScriptEngine.h"

#include "platform/rtl/Lists.h"
#include "platform/testsupport/FuzzSeeds.h"
#include "platform/testsupport/TempFolder.h"
#include "service/workbench/commands/ControllerScripts.h"
#include "service/workbench/commands/ModuleScripts.h"
#include "service/workbench/scripting/CompositeRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace Scripting;

namespace {

// A faulty script with the place and text of its error. Lines and columns count from 1.
struct TBadScript {
    const char* Source;
    int Line;
    int Column;
    const char* Message;
};

// Load and run; the error the script gets (empty: none).
std::string RunText(TScriptEngine& e, const std::string& src, TScriptPos* pos = nullptr) {
    TnTest::KeepFuzzSeed("script", src);
    try {
        // Errors found while reading the source and errors at run time arrive as the same
        // exception type, so callers need not tell them apart. "Test" is the unit name that error
        // positions carry for the main script.
        e.Load("Test", src);
        e.Run();
    } catch (const TScriptError& err) {
        // Written on an error only. A position variable used for several runs keeps its old value
        // after a run that succeeds.
        if (pos) *pos = err.Pos;
        return err.Message;
    }
    return {};
}

// A host object counting its calls and writing its var response.
class TProbe : public IScriptObject {
public:
    // Shows whether a call reached the object at all, as opposed to being refused by the engine.
    int Calls = 0;
    // Makes Alive answer false while the C++ object still exists, so the engine's answer to a
    // freed object can be tested without a dangling pointer.
    bool Gone = false;
    bool Alive() const override { return !Gone; }
    std::string ClassName() const override { return "TProbe"; }
    bool FindMethod(const std::string& name, int& argCount) const override {
        std::string n = name;
        // Names in scripts ignore case. The cast to unsigned char is needed because std::tolower
        // is undefined for negative char values.
        for (auto& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (n == "twice") argCount = 1;
        else if (n == "fill") argCount = 1;
        else return false;
        return true;
    }
    // The arguments are pointers to the script's values, so writing through one changes the
    // variable the script passed. The element args[0] is read without a check, because both
    // methods are announced with one argument and the engine refuses other counts beforehand.
    TValue Call(const std::string& name, std::vector<TValue*>& args) override {
        ++Calls;
        if (name == "Fill") {
            *args[0] = std::string("filled");
            return {};
        }
        return std::get<std::int32_t>(*args[0]) * 2;
    }
};

} // namespace

TEST(ScriptEngine, BadScriptsGetUnitLineColumnAndMessage) {
    const TBadScript cases[] = {
        {"begin\n  x := 1;\nend.", 2, 3, "Undeclared identifier: 'x'"},
        {"var a: Integer;\nbegin\n  a := 1\n  a := 2;\nend.", 4, 3, "'END' expected but 'a' found"},
        {"begin\n  ShowMessage('open\nend.", 2, 15, "Unterminated string"},
        {"{ never closed\nbegin end.", 1, 1, "Unterminated comment"},
        {"begin ? end.", 1, 7, "Illegal character '?'"},
        {"const C = 'a'#x;\nbegin end.", 1, 15, "Number expected"},
        {"procedure P(a, b: Integer);\nbegin end;\nbegin\n  P(1);\nend.", 4, 3,
         "Wrong number of arguments for p: 2 expected, 1 given"},
        {"begin\n  IntToStr(1, 2);\nend.", 2, 3, "Wrong number of arguments for inttostr: 1 expected, 2 given"},
        {"begin\n  break;\nend.", 2, 3, "BREAK outside a loop"},
        {"uses Other;\nbegin end.", 1, 6, "Unit not found: Other"},
        {"uses ../Other;\nbegin end.", 1, 6, "Identifier expected but '..' found"},
        {"const Big = 2147483648;\nbegin end.", 1, 13, "Integer constant too large"},
        // run time
        {"var a: Integer;\nbegin\n  a := 2147483647;\n  a := a + 1;\nend.", 4, 10, "Integer overflow"},
        {"var a: Integer;\nbegin\n  a := 0;\n  a := 7 div a;\nend.", 4, 10, "Division by zero"},
        {"var a;\nbegin\n  a := VarArrayCreate([0, 2], 12);\n  a[3] := 1;\nend.", 4, 4,
         "Array index out of bounds: 3"},
        {"begin\n  if 1 then ;\nend.", 2, 6, "Type mismatch: Boolean expected, not Integer"},
        {"begin\n  raise 'Lamp is off';\nend.", 2, 3, "Lamp is off"},
        {"var o;\nbegin\n  o := nil;\n  o.Twice(1);\nend.", 4, 4, "Access to a nil object: Twice"},
        {"begin\n  Probe.Nothing(1);\nend.", 2, 8, "Unknown member Nothing of TProbe"},
        {"begin\n  Probe.Size := 1;\nend.", 2, 8, "Cannot assign to Size of TProbe"},
        {"begin\n  Gone.Twice(1);\nend.", 2, 7, "Access to a freed object: Twice of TProbe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Source);
        // A new engine with new objects for each script, so that neither globals nor a failed load
        // carry over.
        TScriptEngine e;
        e.AddObject("Probe", std::make_shared<TProbe>());
        auto gone = std::make_shared<TProbe>();
        gone->Gone = true;
        // A dead object can be registered; the engine notices its state when the script calls it.
        e.AddObject("Gone", gone);
        TScriptPos pos;
        EXPECT_EQ(RunText(e, c.Source, &pos), c.Message);
        EXPECT_EQ(pos.Unit, "Test");
        EXPECT_EQ(pos.Line, c.Line);
        EXPECT_EQ(pos.Column, c.Column);
    }
}

TEST(ScriptEngine, TheLanguageRunsRoutinesVarParametersAndControlFlow) {
    TScriptEngine e;
    std::vector<std::string> shown;
    // Set before the run, since the script shows its message while running.
    e.OnShowMessage = [&](const std::string& s) { shown.push_back(s); };
    // AddTo sets its N to 0 at the end. N is passed by value, so the loop variable i must not
    // change with it, whereas Sum is a var parameter and does change Total.
    const char* src = R"(program Demo;
const Greeting = 'it''s'#32'on';  (* a constant *)
var Total, Text, Caught;
procedure AddTo(var Sum: Integer; N: Integer);
begin Sum := Sum + N; N := 0; end;
function Fact(N: Integer): Integer;
begin
  if N <= 1 then begin Result := 1; exit; end;
  Result := N * Fact(N - 1);
end;
var i: Integer;
begin
  Total := 0;
  for i := 1 to 10 do begin
    if i = 3 then continue;
    if i = 8 then break;
    AddTo(Total, i);
  end;
  repeat Inc(Total, $10) until Total > 100;
  case Total mod 3 of 0: Text := 'zero'; 1, 2: Text := 'other'; else Text := '?' end;
  try
    raise 'inner';
  except
    Caught := 'caught';
  end;
  try Total := Total + Fact(5) finally Text := Text + '!' end;
  ShowMessage(Format('%s %d %x', [Greeting, Total, 255]));
end.)";
    // An ASSERT, because after a failure the globals read below would hold no meaningful values.
    ASSERT_EQ(RunText(e, src), "");
    // 1+2+4+5+6+7 = 25, then steps of 16 past 100 -> 105, plus 120
    EXPECT_EQ(std::get<std::int32_t>(e.Global("total")), 225);
    // At the case statement Total is 105, and 105 mod 3 is 0, which selects 'zero'; the finally
    // part then adds the exclamation mark.
    EXPECT_EQ(std::get<std::string>(e.Global("TEXT")), "zero!");
    EXPECT_EQ(std::get<std::string>(e.Global("Caught")), "caught");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "it's on 225 FF");
    // Routines stay callable from outside after the main block has ended, and their names ignore
    // case as well.
    EXPECT_EQ(std::get<std::int32_t>(e.CallRoutine("fact", {std::int32_t(6)})), 720);
}

TEST(ScriptEngine, BoundsOnStepsDepthSizeAndStop) {
    {
        TScriptEngine e;
        // Bounds the endless loop by counting steps, so this case ends on its own without a second
        // thread.
        e.StepLimit = 1000;
        TScriptPos pos;
        EXPECT_EQ(RunText(e, "begin\n  while True do ;\nend.", &pos), "Step limit reached");
        EXPECT_EQ(pos.Line, 2);
    }
    {
        TScriptEngine e; // 256 calls deep is fine, 257 is not
        const char* src = "function D(N: Integer): Integer;\nbegin if N = 0 then Result := 0 else Result := D(N - 1); end;\n"
                          "begin end.";
        ASSERT_EQ(RunText(e, src), "");
        // D(255) calls itself down to D(0), which is 256 calls in all; starting at 256 makes one
        // more and passes the limit.
        EXPECT_EQ(std::get<std::int32_t>(e.CallRoutine("d", {std::int32_t(255)})), 0);
        try {
            e.CallRoutine("d", {std::int32_t(256)});
            // Without this line the test would pass silently if the call returned instead of
            // throwing.
            ADD_FAILURE() << "no depth error";
        } catch (const TScriptError& err) {
            EXPECT_EQ(err.Message, "Calls deeper than 256");
            EXPECT_EQ(err.Pos.Line, 2);
        }
    }
    // One depth below the limit of 256 and one above it.
    for (int depth : {250, 260}) {
        TScriptEngine e; // nesting of the source
        std::string src = "var a;\nbegin\n  a := " + std::string(depth, '(') + "1" + std::string(depth, ')') + ";\nend.";
        EXPECT_EQ(RunText(e, src), depth > 256 ? "Nesting deeper than 256" : "");
    }
    {
        TScriptEngine e; // a long operator chain nests as deep as it is long
        std::string chain;
        for (int i = 0; i < 100000; ++i) chain += "1+";
        EXPECT_EQ(RunText(e, "var a;\nbegin a := " + chain + "1; end."), "Nesting deeper than 256");
        // 200 characters are 100 times "1+", and with the last 1 the sum is 101. The same engine
        // is used again here, which shows that a failed load does not block the next one.
        EXPECT_EQ(RunText(e, "var a;\nbegin a := " + chain.substr(0, 200) + "1; end."), "");
        EXPECT_EQ(std::get<std::int32_t>(e.Global("a")), 101);
    }
    {
        TScriptEngine e; // 16 Mi characters is the limit of a string
        const char* src = "var s; i;\nbegin s := 'x'; for i := 1 to 24 do s := s + s; s := s + s; end.";
        // Doubling one character 24 times gives 2^24 = 16777216 characters, exactly the limit, and
        // is still accepted.
        EXPECT_EQ(RunText(e, "var s, i;\nbegin s := 'x'; for i := 1 to 24 do s := s + s; end."), "");
        EXPECT_EQ(std::get<std::string>(e.Global("s")).size(), MaxElements);
        TScriptEngine f;
        // The same string with one more character is over the limit.
        EXPECT_EQ(RunText(f, "var s, i;\nbegin s := 'x'; for i := 1 to 24 do s := s + s; s := s + 'y'; end."),
                  "String longer than 16 Mi characters");
        EXPECT_NE(RunText(f, src), "");
        TScriptEngine g;
        // Both array bounds are included, so 0 to 16777216 asks for one element more than the
        // limit.
        EXPECT_EQ(RunText(g, "var a;\nbegin a := VarArrayCreate([0, 16777216], 12); end."), "Array bounds out of range");
    }
    for (const char* body : {"while True do ;", "Sleep(100000);"}) {
        SCOPED_TRACE(body);
        TScriptEngine e; // Stop ends an endless loop and a long Sleep
        // Written by the thread and read after join, so the string needs no lock. The start value
        // would show up if the thread left it unset.
        std::string result = "running";
        std::thread t([&] { result = RunText(e, std::string("begin ") + body + " end."); });
        // Gives the script time to get into its loop or its Sleep, so that the stop meets a
        // running script.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Set from this thread while the other one runs the script. The Sleep of 100 seconds has
        // to end early too, otherwise join would wait for it.
        e.StopRequested = true;
        t.join();
        EXPECT_EQ(result, "Script stopped");
    }
}

TEST(ScriptEngine, HostMethodsByNameWithVarResponsesAndTheScriptClasses) {
    TScriptEngine e;
    // Shared with the engine, so the test can still read the call counter after the run.
    auto probe = std::make_shared<TProbe>();
    e.AddObject("Probe", probe);
    ASSERT_EQ(RunText(e, "var r, s;\nbegin r := Probe.Twice(21); Probe.Fill(s); end."), "");
    EXPECT_EQ(std::get<std::int32_t>(e.Global("r")), 42);
    EXPECT_EQ(std::get<std::string>(e.Global("s")), "filled");
    // Twice and Fill reached the object once each.
    EXPECT_EQ(probe->Calls, 2);

    // A script class offers its method table by name; a wrong argument count is refused before anything is sent.
    CommandWorkbench::TCtrlDcMotors motors;
    TScriptEngine m;
    // The command object is a local declared before the engine, so it is still there when the
    // engine is destroyed.
    m.AddObject("Ctrl", WrapScriptCommand(motors));
    AddWorkbenchRoutines(m);
    ASSERT_EQ(RunText(m, "var h;\nbegin h := StrToHex('AB'); end."), "");
    // StrToHex writes two hex digits for each character: 'A' is 41 and 'B' is 42.
    EXPECT_EQ(std::get<std::string>(m.Global("h")), "4142");
    TScriptPos pos;
    // The call gives one of five arguments. The error comes from comparing the counts, so no motor
    // command goes out from this test.
    EXPECT_EQ(RunText(m, "begin\n  Ctrl.MovePosAbsAsync(1);\nend.", &pos),
              "Wrong number of arguments for MovePosAbsAsync: 5 expected, 1 given");
    EXPECT_EQ(pos.Line, 2);
    EXPECT_EQ(RunText(m, "begin\n  Ctrl.MoveSideways;\nend.", &pos), "Unknown member MoveSideways of TCtrlDcMotors");
}

namespace {
// Binary mode keeps the line ends as given, and the temporary stream is closed at the end of the
// statement, before a script reads the file.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
} // namespace

TEST(ScriptEngine, UnitsComeOnlyFromTheScriptsFolder) {
    TnTest::TempFolder dir;
    std::filesystem::create_directory(dir.Path() / "sub");
    WriteFile(dir.File("Helper.pas"), "const Factor = 2;\nfunction Twice(N): Integer;\nbegin Result := N * Factor; end;\nend.");
    WriteFile(dir.File("sub/Inner.pas"), "function Inner: Integer; begin Result := 1; end;\nend.");
    WriteFile(dir.File("A.pas"), "uses B;\nend.");
    WriteFile(dir.File("B.pas"), "\nuses Helper, A;\nend.");
    // The link lies in the folder but its target lies in the sub-folder, so judging by the link's
    // own path would accept it.
    std::filesystem::create_symlink(dir.File("sub/Inner.pas"), dir.File("Linked.pas"));
    {
        TScriptEngine e; // a unit of the folder, found whatever the case of its name; the script's own wins
        // Has to be set before loading, because the uses clause is resolved then.
        e.OnLoadUnit = UnitsOfFolder(dir.Path().string());
        ASSERT_EQ(RunText(e, "uses HELPER;\nvar Total;\nbegin Total := Twice(21); end."), "");
        EXPECT_EQ(std::get<std::int32_t>(e.Global("Total")), 42);
        // The list keeps the spelling of the uses clause, not that of the file.
        EXPECT_EQ(e.Units(), std::vector<std::string>{"HELPER"});
        TScriptEngine f; // one namespace: a name declared twice is refused, never silently hidden
        f.OnLoadUnit = UnitsOfFolder(dir.Path().string());
        TScriptPos pos;
        EXPECT_EQ(RunText(f, "uses Helper;\nconst Factor = 5;\nbegin end.", &pos), "Identifier redeclared: Factor");
        EXPECT_EQ(pos.Line, 2);
        EXPECT_EQ(pos.Column, 7);
    }
    const struct {
        const char* Source;
        const char* Unit;
        int Line, Column;
        const char* Message;
    } refused[] = {
        {"uses Inner;\nbegin end.", "Test", 1, 6, "Unit not found: Inner"},   // in a sub-folder
        {"uses Linked;\nbegin end.", "Test", 1, 6, "Unit not found: Linked"}, // a link out of the folder
        {"uses A;\nbegin end.", "B", 2, 14, "Circular unit reference: A"},
        {"uses Test;\nbegin end.", "Test", 1, 6, "Circular unit reference: Test"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Source);
        TScriptEngine e;
        e.OnLoadUnit = UnitsOfFolder(dir.Path().string());
        TScriptPos pos;
        EXPECT_EQ(RunText(e, c.Source, &pos), c.Message);
        EXPECT_EQ(pos.Unit, c.Unit);
        EXPECT_EQ(pos.Line, c.Line);
        EXPECT_EQ(pos.Column, c.Column);
    }
    std::string source;
    auto reader = UnitsOfFolder(dir.Path().string());
    // Asked directly, the reader throws for a name that is not a plain identifier, even where a
    // matching file exists, as for "Helper.pas" and "sub/Inner". So such a name ends differently
    // from a unit that is found, which answers true and fills the source.
    for (const char* name : {"../Helper", "sub/Inner", "Helper.pas", "", "1x"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(reader(name, source), std::runtime_error);
    }
    EXPECT_TRUE(reader("helper", source));
    EXPECT_NE(source.find("Twice"), std::string::npos);
}

TEST(ScriptEngine, ThreadsShareGlobalsUnderTheEnginesLock) {
    // Two threads in one engine, each with its own frames; a Sleep lets the other one in.
    TScriptEngine e;
    // Adding to Count is a read followed by a write. The Sleep at every hundredth pass lets the
    // threads alternate, and an update lost between them would leave the sum below 2000. The loop
    // variable is local to the routine, so each call has its own.
    ASSERT_EQ(RunText(e, "var Count;\nprocedure Work(N);\nvar i;\nbegin for i := 1 to N do begin Count := Count + 1; "
                         "if i mod 100 = 0 then Sleep(1); end; end;\nbegin Count := 0; end."),
              "");
    std::thread a([&] { e.CallRoutine("Work", {std::int32_t(1000)}); });
    std::thread b([&] { e.CallRoutine("Work", {std::int32_t(1000)}); });
    a.join();
    b.join();
    EXPECT_EQ(std::get<std::int32_t>(e.Global("Count")), 2000);
    // Both calls have returned by now, so the engine must no longer count as running.
    EXPECT_FALSE(e.Running());
}

TEST(ScriptObjectTree, NamesLookupsAndTheScriptsView) {
    using namespace CommandWorkbench;
    TCompositeRoot* root = Rtl::New<TCompositeRoot>();
    Rtl::TStringList* rootNames = root->GetNames();
    // Two rules of ownership: the root's list belongs to the root and must not be freed by the
    // caller, while the lists of the nodes below are new on each call and are freed here.
    EXPECT_EQ(root->GetNames(), rootNames) << "the root hands out its own list";
    ASSERT_EQ(rootNames->Count(), 2);
    EXPECT_EQ(rootNames->Strings(0), "Ctrl");
    EXPECT_EQ(rootNames->Strings(1), "Module");
    auto* ctrl = dynamic_cast<TController*>(root->GetInstanceForName("ctrl"));
    ASSERT_NE(ctrl, nullptr);
    Rtl::TStringList* names = ctrl->GetNames();
    Rtl::TStringList* again = ctrl->GetNames();
    EXPECT_NE(names, again) << "a node hands out a new list";
    EXPECT_EQ(names->CommaText(), "CtrlBlockThermoCycler,CtrlDcMotors,CtrlDetectionControl,CtrlRawdataReduction");
    names->Free();
    again->Free();
    auto* module = dynamic_cast<TModule*>(root->GetInstanceForName("Module"));
    ASSERT_NE(module, nullptr);
    names = module->GetNames();
    EXPECT_EQ(names->CommaText(), "BlockThermoCycler,DataServer,Detection,Lamp,Loading,ResourceServer,RunSequencer,Scanner");
    names->Free();
    EXPECT_EQ(module->Lamp()->GetComponentId(), 104);
    EXPECT_EQ(ctrl->CtrlDcMotors()->GetComponentId(), 2);
    EXPECT_EQ(module->ResourceServer()->GetComponentId(), 202);

    // Splits a dotted path into a list and looks it up from the root, starting at entry 0. The
    // list is freed here; the object found is handed on.
    auto path = [&](const char* text) {
        Rtl::TStringList* list = Rtl::New<Rtl::TStringList>();
        list->SetDelimiter('.');
        list->SetDelimitedText(text);
        Rtl::TObject* found = TCompositeParser::Lookup(list, 0, root);
        list->Free();
        return found;
    };
    // Nodes of the tree are the very objects the accessors return, found in any case, and stay
    // with the tree. A path that ends in a command gives an object made for the caller, which is
    // why that one is freed below.
    EXPECT_EQ(path("module.lamp"), module->Lamp());
    EXPECT_EQ(path("Module.Lamp"), module->Lamp());
    EXPECT_EQ(path("Ctrl.CtrlDcMotors"), ctrl->CtrlDcMotors());
    EXPECT_EQ(path("Module.Nothing"), nullptr);
    // An unknown name gives null at whatever level it stands, even when the name after it exists
    // elsewhere.
    EXPECT_EQ(path("Nothing.Lamp"), nullptr);
    Rtl::TObject* cmd = path("Module.Lamp.SwitchOn");
    ASSERT_NE(cmd, nullptr) << "a command's object, the caller's to free";
    EXPECT_EQ(cmd->ClassName(), "TSwitchOnCmd");
    cmd->Free();
    EXPECT_EQ(path("Module.Lamp.SwitchOn.Timeout"), nullptr) << "below an object without children";

    // Scripts reach the same tree by name.
    TScriptEngine e;
    Scripting::AddObjectTree(e, *root);
    Scripting::AddWorkbenchRoutines(e);
    TScriptPos pos;
    EXPECT_EQ(RunText(e, "begin\n  Ctrl.CtrlDcMotors.MovePosAbsAsync(1);\nend.", &pos),
              "Wrong number of arguments for MovePosAbsAsync: 5 expected, 1 given");
    // An undeclared name is reported before the number of arguments is looked at. With r declared
    // in the next script, the same call gets as far as the count.
    EXPECT_EQ(RunText(e, "begin\n  module.LAMP.SwitchOn(Resp);\nend.", &pos), "Undeclared identifier: 'Resp'");
    EXPECT_EQ(RunText(e, "var r;\nbegin\n  module.LAMP.SwitchOn(r);\nend.", &pos),
              "Wrong number of arguments for SwitchOn: 2 expected, 1 given");
    EXPECT_EQ(RunText(e, "begin\n  Module.Pump.SwitchOn;\nend.", &pos), "Unknown member Pump of TModule");
    // The command tables' enumeration members are their ordinals; DeFormat splits a fixed-width data text.
    ASSERT_EQ(RunText(e, "var z, o, v;\nbegin z := MAXMotor; o := MAZMotor; DeFormat('4142FF', '%4s%2x', v); end."), "");
    EXPECT_EQ(std::get<std::int32_t>(e.Global("z")), 0);
    EXPECT_EQ(std::get<std::int32_t>(e.Global("o")), 1);
    auto parts = std::get<std::shared_ptr<TArray>>(e.Global("v"));
    // An ASSERT, since the two entries are accessed by index below.
    ASSERT_EQ(parts->Items.size(), 2u);
    // "%4s" takes the four characters 4142 and turns the hex pairs into "AB"; "%2x" takes the
    // remaining FF as the number 255.
    EXPECT_EQ(std::get<std::string>(parts->Items[0]), "AB");
    EXPECT_EQ(std::get<std::int32_t>(parts->Items[1]), 255);
    // A fixed-width text cannot be split without a width, so "%s" is refused; position 2 is the
    // letter s, counted from 1.
    EXPECT_EQ(RunText(e, "var v;\nbegin\n  DeFormat('41', '%s', v);\nend.", &pos), "Format string '%s' at pos 2 has no width value.");
    EXPECT_EQ(pos.Line, 3);
    root->Free();
}
