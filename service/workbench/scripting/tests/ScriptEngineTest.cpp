#include "service/workbench/scripting/ScriptEngine.h"

#include "service/workbench/commands/ControllerScripts.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Scripting;

namespace {

struct TBadScript {
    const char* Source;
    int Line;
    int Column;
    const char* Message;
};

// Load and run; the error the script gets (empty: none).
std::string RunText(TScriptEngine& e, const std::string& src, TScriptPos* pos = nullptr) {
    try {
        e.Load("Test", src);
        e.Run();
    } catch (const TScriptError& err) {
        if (pos) *pos = err.Pos;
        return err.Message;
    }
    return {};
}

// A host object counting its calls and writing its var response.
class TProbe : public IScriptObject {
public:
    int Calls = 0;
    std::string ClassName() const override { return "TProbe"; }
    bool FindMethod(const std::string& name, int& argCount) const override {
        std::string n = name;
        for (auto& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (n == "twice") argCount = 1;
        else if (n == "fill") argCount = 1;
        else return false;
        return true;
    }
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
        {"uses Other;\nbegin end.", 1, 1, "Unit not found: other"},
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Source);
        TScriptEngine e;
        e.AddObject("Probe", std::make_shared<TProbe>());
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
    e.OnShowMessage = [&](const std::string& s) { shown.push_back(s); };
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
    ASSERT_EQ(RunText(e, src), "");
    // 1+2+4+5+6+7 = 25, then steps of 16 past 100 -> 105, plus 120
    EXPECT_EQ(std::get<std::int32_t>(e.Global("total")), 225);
    EXPECT_EQ(std::get<std::string>(e.Global("TEXT")), "zero!");
    EXPECT_EQ(std::get<std::string>(e.Global("Caught")), "caught");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "it's on 225 FF");
    EXPECT_EQ(std::get<std::int32_t>(e.CallRoutine("fact", {std::int32_t(6)})), 720);
}

TEST(ScriptEngine, BoundsOnStepsDepthSizeAndStop) {
    {
        TScriptEngine e;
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
        EXPECT_EQ(std::get<std::int32_t>(e.CallRoutine("d", {std::int32_t(255)})), 0);
        try {
            e.CallRoutine("d", {std::int32_t(256)});
            ADD_FAILURE() << "no depth error";
        } catch (const TScriptError& err) {
            EXPECT_EQ(err.Message, "Calls deeper than 256");
            EXPECT_EQ(err.Pos.Line, 2);
        }
    }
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
        EXPECT_EQ(RunText(e, "var a;\nbegin a := " + chain.substr(0, 200) + "1; end."), "");
        EXPECT_EQ(std::get<std::int32_t>(e.Global("a")), 101);
    }
    {
        TScriptEngine e; // 16 Mi characters is the limit of a string
        const char* src = "var s; i;\nbegin s := 'x'; for i := 1 to 24 do s := s + s; s := s + s; end.";
        EXPECT_EQ(RunText(e, "var s, i;\nbegin s := 'x'; for i := 1 to 24 do s := s + s; end."), "");
        EXPECT_EQ(std::get<std::string>(e.Global("s")).size(), MaxElements);
        TScriptEngine f;
        EXPECT_EQ(RunText(f, "var s, i;\nbegin s := 'x'; for i := 1 to 24 do s := s + s; s := s + 'y'; end."),
                  "String longer than 16 Mi characters");
        EXPECT_NE(RunText(f, src), "");
        TScriptEngine g;
        EXPECT_EQ(RunText(g, "var a;\nbegin a := VarArrayCreate([0, 16777216], 12); end."), "Array bounds out of range");
    }
    for (const char* body : {"while True do ;", "Sleep(100000);"}) {
        SCOPED_TRACE(body);
        TScriptEngine e; // Stop ends an endless loop and a long Sleep
        std::string result = "running";
        std::thread t([&] { result = RunText(e, std::string("begin ") + body + " end."); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        e.StopRequested = true;
        t.join();
        EXPECT_EQ(result, "Script stopped");
    }
}

TEST(ScriptEngine, HostMethodsByNameWithVarResponsesAndTheScriptClasses) {
    TScriptEngine e;
    auto probe = std::make_shared<TProbe>();
    e.AddObject("Probe", probe);
    ASSERT_EQ(RunText(e, "var r, s;\nbegin r := Probe.Twice(21); Probe.Fill(s); end."), "");
    EXPECT_EQ(std::get<std::int32_t>(e.Global("r")), 42);
    EXPECT_EQ(std::get<std::string>(e.Global("s")), "filled");
    EXPECT_EQ(probe->Calls, 2);

    // A script class offers its method table by name; a wrong argument count is refused before anything is sent.
    CommandWorkbench::TCtrlDcMotors motors;
    TScriptEngine m;
    m.AddObject("Ctrl", WrapScriptCommand(motors));
    AddWorkbenchRoutines(m);
    ASSERT_EQ(RunText(m, "var h;\nbegin h := StrToHex('AB'); end."), "");
    EXPECT_EQ(std::get<std::string>(m.Global("h")), "4142");
    TScriptPos pos;
    EXPECT_EQ(RunText(m, "begin\n  Ctrl.MovePosAbsAsync(1);\nend.", &pos),
              "Wrong number of arguments for MovePosAbsAsync: 5 expected, 1 given");
    EXPECT_EQ(pos.Line, 2);
    EXPECT_EQ(RunText(m, "begin\n  Ctrl.MoveSideways;\nend.", &pos), "Unknown member MoveSideways of TCtrlDcMotors");
}
