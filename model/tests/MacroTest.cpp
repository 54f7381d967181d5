// Users' macros on a running model service: parsing with its errors and their positions, the source writer, the
// token list, running step by step with pause and stop, the procedure "New", native calls on model objects and
// their errors, commands turned into text and back.

#include "model/impDUDuvModelSvc.h"
#include "model/impEMMacro.h"

#include "foundation/framework/schema/impSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

namespace MacroTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

// A model object whose functions record their calls; "Child" is a member path to a second item.
class TMacItem : public TEMNamedObject {
    // The class macro carries what the schema registration and the casts through ObjectOf need:
    // SetUp hands this class to the registry as the native class behind "MacItem".
    TN_CLASS(TMacItem, TEMNamedObject)
public:
    std::vector<std::string> Calls;
    Intf<IEMRoot> Child;
    // Writes the call down as one line, for example "Item.Touch(2)" for Touch with the parameter 2
    // on an item named Item. An object parameter has no comparable text, so it appears as
    // "<object>".
    Intf<IInterface> CallFunction(const std::string& name, const std::vector<Rtl::Variant>& params) override {
        std::string text = GetName() + "." + name + "(";
        for (std::size_t i = 0; i < params.size(); ++i)
            text += (i ? "," : "") + (params[i].VarType() == Rtl::varUnknown ? std::string("<object>") : params[i].AsString());
        Calls.push_back(text + ")");
        // The entry is already in Calls at this point, so a call that raises is recorded like one
        // that succeeds.
        if (name == "Fail") throw EEMException("failed on purpose", 4242, NelkoES_Warning);
        // The item answers with itself, so a call such as a.Go can stand on the right of an
        // assignment and give the variable an object.
        return Intf<IInterface>(AsEMRoot());
    }
    // Resolves exactly one spelling, "Child". Null for any other path is what the native call
    // turns into error 1175, and null also comes back while Child has not been set.
    Intf<IEMRoot> EvaluatePath(const std::string& path) override {
        if (path == "Child") return Child;
        return nullptr;
    }
};

// Counts changes of the property "Source" and lets other changes pass, so that a test can tell a
// real change of the text from an assignment of the same text.
struct TModCounter {
    int Source = 0;
    void Handle(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType) {
        if (name == "Source") ++Source;
    }
};

// An editor reduced to its procedure name, which is the key the engine sorts editors by and finds
// them with.
class TMacEditor : public Rtl::TInterfacedObject, public IMacroCommandEditor {
    TN_CLASS(TMacEditor, Rtl::TInterfacedObject, IMacroCommandEditor)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TMacEditor(std::string name = {}) : FName(std::move(name)) {}
    std::string GetProcedureName() override { return FName; }

private:
    std::string FName;
};

// Has no IEMRoot interface. NativeCallErrors puts one into a variable to reach error 1176.
class TMacPlain : public Rtl::TInterfacedObject {
    TN_CLASS(TMacPlain, Rtl::TInterfacedObject)
};

// Every test gets its own framework with the schema and model services running, the class
// "MacItem" registered and the macro engine at hand.
class MacroTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        // A fatal failure in SetUp skips the test body, so no test runs without a service.
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        Registry = SchemaRegistry();
        Registry->RegisterObjectClass("MacItem", "Macro item", &TMacItem::StaticClass(), "Other", false, "");
        Engine = Service->GetMacroEngine();
        ASSERT_TRUE(Engine);
    }
    // The class goes out of the schema first, then the references to engine and service are
    // dropped while the framework still exists.
    void TearDown() override {
        Registry->UnregisterObjectClass("MacItem");
        Engine = nullptr;
        Service = nullptr;
    }
    // Sets the source without parsing it. The object is named "M", and the writer puts out that
    // name, not the one quoted in the source: "Macro 'x'" comes back as "Macro 'M'".
    Intf<IEMMacro> NewMacro(const std::string& source) {
        Intf<IEMMacro> macro = Rtl::As<IEMMacro>(Service->CreateObject("Macro", nullptr, "M"));
        macro->SetSource(source);
        return macro;
    }
    // Needs a parsed macro, since it walks through the main block without a null check.
    TStatementList& StatementsOf(const Intf<IEMMacro>& macro) {
        return macro->GetMainBlock()->GetCompoundStatement()->GetStatements();
    }
    // Text() ends each line with a line break, the last one too, which is why the expected texts
    // below end in "End\r\n".
    std::string Written(const Intf<IEMMacro>& macro) {
        Rtl::TOwned<Rtl::TStringList> lines(Rtl::NewOwned<Rtl::TStringList>());
        Engine->CreateSourceCode(macro.get(), lines.get());
        return lines->Text();
    }
    // Null stands for two cases: the macro has no such variable, or its value holds no model
    // object.
    Intf<IEMRoot> ValueOf(const Intf<IEMMacro>& macro, const std::string& variable) {
        Intf<IVariable> v = macro->GetVariable(variable);
        return v ? Rtl::Supports<IEMRoot>(v->GetValue()->GetAsObject()) : nullptr;
    }
    template <class T>
    static T* ObjectOf(const Intf<IEMRoot>& root) {
        // The result is a bare pointer that keeps nothing alive. It stays usable because the
        // macro's variable goes on holding the object after the temporary root is gone.
        return root ? dynamic_cast<T*>(root->GetObject()) : nullptr;
    }

    // Declared first and therefore destroyed last, after the interface references below it have
    // been released.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<ISchemaRegistry> Registry;
    Intf<IEMMacroEngine> Engine;
};

// The number and message of the macro error a call raises.
template <class F>
std::pair<std::int32_t, std::string> MacroErrorOf(F&& f) {
    // The result tells three outcomes apart: a macro error gives its own number, any other library
    // exception gives -1, and a call that returns normally gives 0.
    try {
        f();
    } catch (const EEMMacro& e) {
        return {e.ErrorNo(), e.Message()};
    } catch (const Rtl::Exception& e) {
        // The class name goes in front of the message, so a failing comparison shows which
        // exception came instead. Callers have to search for the text rather than compare the
        // whole.
        return {-1, std::string(e.ClassName()) + ": " + e.Message()};
    }
    return {0, "(no exception)"};
}

TEST_F(MacroTest, AnEmptyMacroParsesIntoAnEmptyBlockWhateverTheCaseOfItsKeywords) {
    // The three sources vary the case of the keywords, the kind of line break and the layout on
    // one line; the last also closes with a period.
    for (const char* source : {"Macro 'New Macro'\r\nBegin\r\nEnd", "macro 'x'\nBEGIN\nend", "MACRO 'x' begin END."}) {
        Intf<IEMMacro> macro = NewMacro(source);
        // Setting the source alone leaves the macro dirty; the tree exists once Parse has run.
        EXPECT_EQ(macro->GetMacroState(), msDirty);
        macro->Parse();
        EXPECT_EQ(macro->GetMacroState(), msParsed) << source;
        ASSERT_TRUE(macro->GetMainBlock()) << source;
        EXPECT_TRUE(StatementsOf(macro).empty());
    }
}

TEST_F(MacroTest, ParseErrorsWithTheirNumbersAndPositions) {
    struct TCase {
        const char* Source;
        std::int32_t Number;
        const char* Message;
    };
    // Lines and columns count from 1. In "  a = b.Run" the two blanks put a in column 3 and = in
    // column 5, so the undeclared b is reported in column 7.
    const TCase cases[] = {
        {"Macro 'x'\nBegin\n  a = 1\n  Macro 'y'\n", 1169,
         "Line 4, Col 3: Expected reserved word \"End\", but found token \"Macro\""},
        {"Macro 'x'\nBegin\n  a = b.Run\nEnd", 1170, "Line 3, Col 7: Undeclared variable \"b\""},
        {"Macro 'x' Begin End . x", 1168,
         "Line 1, Col 23: Expected token type ttEof, but found token \"x\" of type ttIdentifier"},
        {"Macro x Begin End", 1168,
         "Line 1, Col 7: Expected token type ttString, but found token \"x\" of type ttIdentifier"},
        {"Macro 'x' Begin a = New('a' End", 1166,
         "Line 1, Col 29: Expected token \")\" of type ttSpecialChar, but found token \"End\""},
        {"Macro 'abc\nBegin End", 1167, "Line 1, Col 7: Expected token type ttString, but found invalid token \""},
        {"Macro 'x' Begin a = $FF End", 1172, "Line 1, Col 21: Expected string, number, or identifier. Found "},
        {"Macro 'x' Begin a = = End", 1172, "Line 1, Col 21: Expected string, number, or identifier. Found ="},
        {"Macro 'x' Begin a = new('MacItem') End", 1174, "Line 1, Col 21: Unknown method: \"new\""},
        {"Begin End", 1169, "Line 1, Col 1: Expected reserved word \"Macro\", but found token \"Begin\""},
    };
    for (const TCase& c : cases) {
        Intf<IEMMacro> macro = NewMacro(c.Source);
        auto [number, message] = MacroErrorOf([&] { macro->Parse(); });
        EXPECT_EQ(number, c.Number) << c.Source << "\n" << message;
        // Finding the text at position 0 makes this a prefix test, so an expected message may stop
        // before the part that is left open, as with "Found ".
        EXPECT_EQ(message.rfind(c.Message, 0), 0u) << c.Source << "\n" << message;
        // A failed parse must not leave the macro looking ready to run.
        EXPECT_NE(macro->GetMacroState(), msParsed) << c.Source;
    }
}

TEST_F(MacroTest, NewWithTwoStringsIsAProcedureCallWithTwoStringParameters) {
    Intf<IEMMacro> macro = NewMacro("Macro 'x'\nBegin\n  a = New('MacItem', 'First')\nEnd");
    macro->Parse();
    ASSERT_EQ(StatementsOf(macro).size(), 1u);
    Intf<ISimpleStatement> statement = Rtl::As<ISimpleStatement>(StatementsOf(macro)[0]);
    EXPECT_TRUE(Rtl::Supports<IVariable>(statement->GetDesignator()));
    // GetFirstFactor goes down from the expression through its first simple expression and first
    // term, which is where a single call or literal sits.
    Intf<IProcedureCall> call = Rtl::As<IProcedureCall>(Engine->GetFirstFactor(statement->GetExpression().get()));
    EXPECT_EQ(call->GetName(), "New");
    // New stands alone, with no object in front of it, so the call has no variable. A call such as
    // a.Touch needs one.
    EXPECT_FALSE(call->GetVariable());
    ASSERT_TRUE(call->GetParameters());
    ASSERT_EQ(call->GetParameters()->GetCount(), 2);
    for (std::int32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(Rtl::Supports<IStringFactor>(Engine->GetFirstFactor(call->GetParameters()->GetItems(i).get())));
    // The text uses the registered description "Macro item", not the class id "MacItem" written in
    // the source.
    EXPECT_EQ(call->GetDescription(), "Create new Macro item as \"First\".");
    // Parsing already declares the variable on the left of the assignment; it does not wait for
    // the run.
    ASSERT_EQ(macro->GetVariableCount(), 1);
    EXPECT_EQ(macro->GetVariables(0)->GetName(), "a");
}

TEST_F(MacroTest, NewCreatesThroughTheModelService) {
    struct TCase {
        const char* Call;
        const char* Name;
        const char* Description;
    };
    // A null Name marks a call that parses and has a description but must raise when it runs. With
    // three parameters the object gets the name "New object", while the description still quotes
    // the second one.
    const TCase cases[] = {
        {"New('MacItem', 'Named')", "Named", "Create new Macro item as \"Named\"."},
        {"New('MacItem')", "New object", "Create new Macro item."},
        {"New('MacItem', 'A', 'B')", "New object", "Create new Macro item as \"A\"."},
        {"New('Nothing such')", nullptr, "Create new object of type \"Nothing such\"."},
        {"New(12)", nullptr, "Create new object of unknown type."},
    };
    for (const TCase& c : cases) {
        Intf<IEMMacro> macro = NewMacro(std::string("Macro 'x' Begin a = ") + c.Call + " End");
        macro->Parse();
        Intf<ISimpleStatement> statement = Rtl::As<ISimpleStatement>(StatementsOf(macro)[0]);
        // Read before the run, so the calls that fail later are described as well.
        EXPECT_EQ(Engine->GetFirstFactor(statement->GetExpression().get())->GetDescription(), c.Description);
        if (!c.Name) {
            EXPECT_THROW(Rtl::As<IEMMacroImpl>(macro)->Run(false), Rtl::Exception) << c.Call;
            // The exception leaves the macro parsed and not stuck in the running state, so it can
            // be run again.
            EXPECT_EQ(macro->GetMacroState(), msParsed);
            continue;
        }
        // False runs the statements through to the end; true, in the stepping tests, runs a single
        // one.
        Rtl::As<IEMMacroImpl>(macro)->Run(false);
        TMacItem* item = ObjectOf<TMacItem>(ValueOf(macro, "a"));
        ASSERT_NE(item, nullptr) << c.Call;
        EXPECT_EQ(item->GetName(), c.Name);
        // Creation through the service also ties the object to its schema entry, which a bare
        // construction would not do.
        ASSERT_TRUE(item->GetObjectClass());
        EXPECT_EQ(item->GetObjectClass()->GetName(), "MacItem");
    }
    // Without parameters: the model-wide parameter check.
    Intf<IEMMacro> bare = NewMacro("Macro 'x' Begin a = New() End");
    // The macro has not been parsed here: Run does that itself for a dirty source.
    auto [number, message] = MacroErrorOf([&] { Rtl::As<IEMMacroImpl>(bare)->Run(false); });
    // The text is the same as that of error 1165 in NativeCallErrors, but the exception is not an
    // EEMMacro, so MacroErrorOf gives -1.
    EXPECT_EQ(number, -1);
    EXPECT_NE(message.find("Not enough parameters (0) to callmethod New. 1 parameter(s) expected"), std::string::npos)
        << message;
    // The creator answers to exactly one spelling, the look-up to any.
    TZDExpModelService* service = dynamic_cast<TZDExpModelService*>(static_cast<IEMExpModelService*>(Service.get()));
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->CreateRTLProcedure("New"));
    EXPECT_FALSE(service->CreateRTLProcedure("new"));
    EXPECT_TRUE(Engine->IsProcedure("NEW"));
}

TEST_F(MacroTest, TheWriterTurnsTheTreeBackIntoText) {
    // The source mixes both comment styles, a member path, three kinds of parameters and empty
    // parentheses, so that one pass shows what the writer keeps and what it normalises.
    Intf<IEMMacro> macro = NewMacro("; about it\nMacro 'x'\nBegin\n"
                                    "  ; makes one\n"
                                    "  a = New('MacItem', 'Two')\n"
                                    "  { first\nsecond }\n"
                                    "  a.Child.Do(1.5, \"it's\", a)\n"
                                    "  b = a.Go()\n"
                                    "  ; dropped at the end\n"
                                    "End");
    macro->Parse();
    // The comment ahead of the keyword Macro belongs to no statement and becomes the notes of the
    // macro.
    EXPECT_EQ(macro->GetNotes(), "about it");
    // Notes come back in braces even though they were written with a semicolon. Comments before a
    // statement keep their style, a.Go() loses its empty parentheses, and the comment before End
    // has no statement after it and is not written.
    EXPECT_EQ(Written(macro), "{ about it }\r\n"
                              "Macro 'M'\r\n"
                              "Begin\r\n"
                              "  ; makes one\r\n"
                              "  a = New('MacItem', 'Two')\r\n"
                              "  { first\r\nsecond }\r\n"
                              "  a.Child.Do(1.5, \"it's\", a)\r\n"
                              "  b = a.Go\r\n"
                              "End\r\n");
    // The text written parses to the same text again.
    Intf<IEMMacro> again = NewMacro(Written(macro));
    again->Parse();
    EXPECT_EQ(Written(again), Written(macro));
}

TEST_F(MacroTest, AStringHoldingAQuoteIsWrittenSoThatItReadsBack) {
    Intf<IEMMacro> macro = NewMacro("Macro 'x' Begin a = New('MacItem', \"Tom's\") End");
    macro->Parse();
    EXPECT_NE(Written(macro).find("a = New('MacItem', \"Tom's\")"), std::string::npos) << Written(macro);
    // From here the text takes the whole way round: source to commands, commands to new source,
    // and that source parsed and run.
    macro->BuildCommandList();
    ASSERT_EQ(macro->GetCommands()->GetCount(), 1);
    macro->GenerateMacroSource();
    macro->Parse();
    Rtl::As<IEMMacroImpl>(macro)->Run(false);
    // The object's name shows that the apostrophe came through the generated source unchanged.
    EXPECT_EQ(ObjectOf<TMacItem>(ValueOf(macro, "a"))->GetName(), "Tom's");
    // Single quotes are the normal form; double quotes appear where the text itself holds a single
    // one.
    EXPECT_EQ(TMacroSourceCodeWriter::QuoteString("plain"), "'plain'");
}

TEST_F(MacroTest, TheTokenList) {
    // No Parse is called first, since the token list can be asked of a macro that is still dirty.
    Intf<IEMMacro> macro = NewMacro("Macro 'x'\nBegin\n  a = 12\nEnd");
    Rtl::TOwned<Rtl::TStringList> lines(Rtl::NewOwned<Rtl::TStringList>());
    lines->Add("old");
    Engine->CreateTokenList(macro.get(), lines.get(), false);
    // Seven tokens are certain: Macro, the name, Begin, a, =, 12 and End.
    ASSERT_GE(lines->Count(), 7);
    EXPECT_EQ(lines->Strings(0), "    1     1 reserved word Macro");
    EXPECT_EQ(lines->Strings(1), "    7     1 string        x");
    EXPECT_EQ(lines->Strings(3), "    3     3 identifier    a");
    EXPECT_EQ(lines->Strings(4), "    5     3 special char  =");
    EXPECT_EQ(lines->Strings(5), "    7     3 integer       12");
    const int count = lines->Count();
    Engine->CreateTokenList(macro.get(), lines.get(), true);
    // The same count shows that the second call replaced the lines rather than adding to them.
    EXPECT_EQ(lines->Count(), count);
}

TEST_F(MacroTest, StepPauseAndStopWithRunEndedOnce) {
    Intf<IEMMacro> macro = NewMacro("Macro 'x'\nBegin\n  a = New('MacItem', 'Item')\n  a.Touch\n  a.Touch(2)\nEnd");
    std::vector<std::string> before;
    macro->SetBeforeStep([&](IEMMacro*, IStatement* s) { before.push_back(s->GetDescription()); });
    // The first flag asks for an exclusive run, the second for a single step. The engine parses
    // the source itself before that step.
    Engine->RunMacro(macro.get(), true, true);
    EXPECT_EQ(Engine->GetActiveMacro(), macro);
    int ended = 0;
    // By now the engine has its own handler on the macro. The replacement must pass the event on,
    // or the engine would not learn that its active macro has ended.
    TMacroRunEndedEvent engineHandler = macro->GetOnRunEnded();
    macro->SetOnRunEnded([&](IEMMacro* m) {
        ++ended;
        engineHandler(m);
    });
    // The step index is that of the statement to run next, so it is 1 once the first has run.
    EXPECT_EQ(macro->GetStepIndex(), 1);
    EXPECT_EQ(macro->GetMacroState(), msRunning);
    EXPECT_TRUE(macro->GetMoreSteps());
    // Another exclusive run is refused while this one is active.
    EXPECT_EQ(MacroErrorOf([&] { Engine->RunMacro(macro.get(), true, false); }).first, 1173);
    Rtl::As<IEMMacroImpl>(macro)->Run(true);
    EXPECT_EQ(macro->GetStepIndex(), 2);
    // One statement is still to run here. GetMoreSteps looks past the next step: with three
    // statements it is true at index 1 and false at index 2.
    EXPECT_FALSE(macro->GetMoreSteps());
    Rtl::As<IEMMacroImpl>(macro)->Run(true);
    EXPECT_EQ(macro->GetStepIndex(), 3);
    EXPECT_EQ(macro->GetMacroState(), msParsed);
    // The end is reported with the last step, once, although the macro was driven by three
    // separate calls.
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(Engine->GetActiveMacro());
    EXPECT_EQ(ObjectOf<TMacItem>(ValueOf(macro, "a"))->Calls, (std::vector<std::string>{"Item.Touch()", "Item.Touch(2)"}));
    // The handler gets each statement before it runs, and its description is the source line
    // including the two blanks of indentation.
    EXPECT_EQ(before, (std::vector<std::string>{"  a = New('MacItem', 'Item')", "  a.Touch", "  a.Touch(2)"}));

    // Paused after the first step, the rest runs on Run; a stop ends the run at once.
    Intf<IEMMacro> paused = NewMacro("Macro 'x'\nBegin\n  a = New('MacItem', 'P')\n  a.One\n  a.Two\nEnd");
    int pausedEnded = 0;
    // This macro is run directly and not through the engine, so there is no engine handler to pass
    // the event to.
    paused->SetOnRunEnded([&](IEMMacro*) { ++pausedEnded; });
    paused->SetBeforeStep([&](IEMMacro* m, IStatement*) {
        if (m->GetStepIndex() == 0) m->Pause();
    });
    Rtl::As<IEMMacroImpl>(paused)->Run(false);
    // Paused during the first step: the loop stops after it; Run goes on with the rest.
    EXPECT_EQ(paused->GetMacroState(), msRunning);
    EXPECT_EQ(paused->GetStepIndex(), 1);
    EXPECT_EQ(pausedEnded, 0);
    Rtl::As<IEMMacroImpl>(paused)->Run(false);
    EXPECT_EQ(paused->GetMacroState(), msParsed);
    EXPECT_EQ(pausedEnded, 1);
    EXPECT_EQ(ObjectOf<TMacItem>(ValueOf(paused, "a"))->Calls, (std::vector<std::string>{"P.One()", "P.Two()"}));

    Intf<IEMMacro> stopped = NewMacro("Macro 'x'\nBegin\n  a = New('MacItem', 'S')\n  a.One\n  a.Two\nEnd");
    Rtl::As<IEMMacroImpl>(stopped)->Run(true);
    stopped->Pause();
    EXPECT_TRUE(stopped->GetPaused());
    // A single step runs although the macro is paused, and the pause does not lose the position.
    Rtl::As<IEMMacroImpl>(stopped)->Run(true);
    EXPECT_EQ(stopped->GetStepIndex(), 2);
    stopped->Pause();
    Rtl::As<IEMMacroImpl>(stopped)->Run(false); // continues with the rest
    EXPECT_EQ(stopped->GetMacroState(), msParsed);
    EXPECT_EQ(ObjectOf<TMacItem>(ValueOf(stopped, "a"))->Calls, (std::vector<std::string>{"S.One()", "S.Two()"}));
    // The run before has ended, so this call starts a new one at the first statement.
    Rtl::As<IEMMacroImpl>(stopped)->Run(true);
    stopped->Stop();
    // A stop puts the index back to -1, unlike a run that ends by itself and leaves it behind the
    // last statement.
    EXPECT_EQ(stopped->GetStepIndex(), -1);
    EXPECT_EQ(stopped->GetMacroState(), msParsed);
    EXPECT_TRUE(stopped->GetPaused());
}

TEST_F(MacroTest, NativeCallErrors) {
    // Parse refuses b.Run for an undeclared b with 1170, but a bare b passes, so this error
    // appears during the run and the macro stays parsed.
    Intf<IEMMacro> macro = NewMacro("Macro 'x'\nBegin\n  a = b\n  a.Touch\nEnd");
    EXPECT_EQ(MacroErrorOf([&] { Engine->RunMacro(macro.get(), true, false); }).first, 1177);
    EXPECT_EQ(macro->GetMacroState(), msParsed);
    EXPECT_FALSE(Engine->GetActiveMacro()); // the failed step ended the run

    Intf<IEMMacro> foreign = NewMacro("Macro 'x'\nBegin\n  a = New('MacItem', 'F')\n  a.Touch\nEnd");
    foreign->Parse();
    Rtl::As<IEMMacroImpl>(foreign)->Run(true);
    Intf<TMacPlain> notModel(Rtl::New<TMacPlain>());
    // The object is exchanged between two steps, so the second step meets a value that is no model
    // object.
    foreign->GetVariable("a")->GetValue()->SetAsObject(static_cast<IInterface*>(notModel.get()));
    auto [n1176, m1176] = MacroErrorOf([&] { Rtl::As<IEMMacroImpl>(foreign)->Run(true); });
    EXPECT_EQ(n1176, 1176);
    EXPECT_EQ(m1176, "The object associated with variable \"a\" does not implement the IEMRoot interface");

    Intf<IEMMacro> path = NewMacro("Macro 'x'\nBegin\n  a = New('MacItem', 'P')\n  a.Nowhere.Do\nEnd");
    // The path "Nowhere" gets null from EvaluatePath, and the message quotes the full path
    // including the method.
    auto [n1175, m1175] = MacroErrorOf([&] { Rtl::As<IEMMacroImpl>(path)->Run(false); });
    EXPECT_EQ(n1175, 1175);
    EXPECT_EQ(m1175, "Unable to find the object represented by the \"a.Nowhere.Do\" path");

    // A call made by the factory alone belongs to no statement and has no variable to be called
    // on.
    Intf<IProcedureCall> loose = Engine->GetFactory()->CreateMethodCall();
    loose->SetName("Go");
    auto [n1178, m1178] = MacroErrorOf([&] { loose->Execute(nullptr); });
    EXPECT_EQ(n1178, 1178);
    EXPECT_EQ(m1178, "No variable associated with function call \"Go\"");

    EXPECT_EQ(MacroErrorOf([] { CheckParameterCount(2, 1, "Go"); }),
              std::make_pair(1165, std::string("Not enough parameters (1) to callmethod Go. 2 parameter(s) expected")));
    // The count expected is a minimum: 3 given for 2 is accepted, and the number given is
    // returned.
    EXPECT_EQ(CheckParameterCount(2, 3, "Go"), 3);
}

TEST_F(MacroTest, MemberPathsCallsAndVariableAssignment) {
    Intf<IEMMacro> macro = NewMacro("Macro 'x'\nBegin\n  a = New('MacItem', 'Parent')\n  c = New('MacItem', 'Kid')\n"
                                    "  b = a\n  a.Child.Do(1, 'two', c)\nEnd");
    macro->Parse();
    Rtl::As<IEMMacroImpl>(macro)->Run(true);
    // Two single steps create both objects, so that the test can link them before a.Child.Do is
    // reached.
    Rtl::As<IEMMacroImpl>(macro)->Run(true);
    TMacItem* parent = ObjectOf<TMacItem>(ValueOf(macro, "a"));
    TMacItem* kid = ObjectOf<TMacItem>(ValueOf(macro, "c"));
    parent->Child = ValueOf(macro, "c");
    Rtl::As<IEMMacroImpl>(macro)->Run(false);
    EXPECT_EQ(ValueOf(macro, "b"), ValueOf(macro, "a")); // both refer to the same object
    ASSERT_EQ(kid->Calls.size(), 1u);
    // Each parameter reaches the object with its value: the number, the string without quotes, and
    // the object held by c.
    EXPECT_EQ(kid->Calls[0], "Kid.Do(1,two,<object>)");
    // The call goes to the object at the end of the path; the parent merely resolves "Child".
    EXPECT_TRUE(parent->Calls.empty());
    // A number cannot be assigned as an object.
    Intf<IEMMacro> number = NewMacro("Macro 'x'\nBegin\n  a = 5\nEnd");
    // The literal parses without complaint. The failure is a conversion error of the run, not one
    // of the numbered macro errors.
    EXPECT_THROW(Rtl::As<IEMMacroImpl>(number)->Run(false), Rtl::EVariantError);
    // Descriptions: a variable by its name, a native call by variable and path.
    Intf<ISimpleStatement> last = Rtl::As<ISimpleStatement>(StatementsOf(macro)[3]);
    // The designator covers the path in front of the method, so Do is not part of its description.
    EXPECT_EQ(last->GetDesignator()->GetDescription(), "a.Child");
    EXPECT_EQ(Rtl::As<ISimpleStatement>(StatementsOf(macro)[2])->GetDesignator()->GetDescription(), "b");
}

TEST_F(MacroTest, CommandsAreBuiltFromTheTextAndTurnedBack) {
    Intf<IEMMacro> macro = NewMacro("Macro 'x'\nBegin\n  a = New('MacItem', 'One')\n  a.Touch(1, 'x')\nEnd");
    // Building the commands parses the source first; one command results for each statement.
    macro->BuildCommandList();
    ASSERT_EQ(macro->GetCommands()->GetCount(), 2);
    Intf<IEMMacroCommand> first = Rtl::As<IEMMacroCommand>(macro->GetCommands()->GetItems(0));
    Intf<IEMMacroCommand> second = Rtl::As<IEMMacroCommand>(macro->GetCommands()->GetItems(1));
    // The first line describes the call, the second the assignment. A command without an assigned
    // variable lacks the second line.
    EXPECT_EQ(first->GetDescription(), "Create new Macro item as \"One\".\r\nAssign result to variable \"a\".");
    EXPECT_EQ(second->GetDescription(), "a");
    EXPECT_EQ(second->GetProcedureCall()->GetName(), "Touch");
    EXPECT_FALSE(second->GetVariable());
    // A new call in place of the first command's; the text follows.
    EXPECT_EQ(MacroErrorOf([&] { Engine->GetFactory()->CreateProcedureCall("new"); }).first, 1174);
    EXPECT_EQ(MacroErrorOf([&] { Engine->GetFactory()->CreateProcedureCall("Unknown"); }).first, 1174);
    first->SetProcedureCall(Engine->GetFactory()->CreateProcedureCall("New").get());
    Intf<IExpressionList> params = Engine->GetFactory()->CreateExpressionList();
    Intf<IExpression> e = Engine->GetFactory()->CreateExpression();
    // A new expression is empty. CreateFirstTerm makes the levels that are missing, so the factor
    // has a place to go.
    Engine->CreateFirstTerm(e.get())->AddFactor(Engine->GetFactory()->CreateStringFactor("MacItem").get());
    params->Add(e.get());
    first->GetProcedureCall()->SetParameters(params.get());
    macro->GenerateMacroSource();
    EXPECT_EQ(macro->GetMacroState(), msDirty);
    // Exchanging the call kept the variable a of the statement. Unlike the writer's text, the
    // generated source has no line break after End.
    EXPECT_EQ(macro->GetSource(), "Macro 'M'\r\nBegin\r\n  a = New('MacItem')\r\n  a.Touch(1, 'x')\r\nEnd");
    macro->Parse();
    ASSERT_EQ(StatementsOf(macro).size(), 2u);
    // A macro that does not parse has no commands.
    Intf<IEMMacro> broken = NewMacro("Macro 'x' Begin a = End");
    broken->BuildCommandList();
    // The parse error does not come out of BuildCommandList; the empty list is the sign of it.
    EXPECT_EQ(broken->GetCommands()->GetCount(), 0);
    // A command without a statement.
    Intf<IEMMacroCommand> empty = Rtl::As<IEMMacroCommand>(Service->CreateObject("MacroCommand", nullptr, ""));
    EXPECT_EQ(empty->GetDescription(), "No statement available!");
}

TEST_F(MacroTest, SourceStateVariablesAndClearing) {
    Intf<IEMMacro> macro = NewMacro("Macro 'x'\nBegin\n  Var3 = New('MacItem')\n  Var4 = Var3\nEnd");
    macro->Parse();
    // Var1 and Var2 are free, yet the name proposed is Var5, so gaps in front of the used numbers
    // are not filled.
    EXPECT_EQ(macro->GenerateVariableName(), "Var5");
    EXPECT_EQ(macro->GetVariable("VAR3"), macro->GetVariables(0));
    TModCounter counter;
    Intf<IEMRoot> root = Rtl::As<IEMRoot>(macro);
    root->AddModifiedHandler(TModificationEvent::Bind<&TModCounter::Handle>(&counter));
    macro->SetSource(macro->GetSource());
    // The same text again is no change: no event is raised for it.
    EXPECT_EQ(counter.Source, 0);
    macro->SetSource(macro->GetSource() + " ");
    // One blank at the end is enough to count as a change and to make the macro dirty again.
    EXPECT_EQ(counter.Source, 1);
    EXPECT_EQ(macro->GetMacroState(), msDirty);
    macro->Parse();
    // Removed before Clear resets the source, and while the local counter still exists.
    root->RemoveModifiedHandler(TModificationEvent::Bind<&TModCounter::Handle>(&counter));
    root->Clear(false, true);
    // Clearing gives back the default source, not a macro without text.
    EXPECT_EQ(macro->GetSource(), "Macro 'New Macro'\r\nBegin\r\nEnd");
    EXPECT_EQ(macro->GetStepIndex(), -1);
    int ended = 0;
    macro->SetOnRunEnded([&](IEMMacro*) { ++ended; });
    Rtl::As<IEMMacroImpl>(macro)->Run(false);
    EXPECT_EQ(macro->GetMacroState(), msParsed);
    EXPECT_EQ(ended, 0); // never running: no statements
}

TEST_F(MacroTest, TheEngineRegistries) {
    // Names are compared without regard to case, so "new" collides with the procedure "New" that
    // is already there.
    EXPECT_THROW(Engine->RegisterProcedure("new", nullptr), EDuplicateKey);
    Engine->UnregisterProcedure("NEW");
    EXPECT_FALSE(Engine->IsProcedure("New"));
    // Put back because the macros further down create their objects with New.
    Engine->RegisterProcedure("New", [](const std::string& name) {
        return Intf<IProcedureCall>(Rtl::New<TMacroFunction_New>(name));
    });
    EXPECT_TRUE(Engine->IsProcedure("new"));
    // The factory is reached through the engine too.
    EXPECT_TRUE(Rtl::Supports<IMacroFactory>(Engine));
    // Expressions: empty ones have no value; the first term is made on demand.
    Intf<IExpression> e = Engine->GetFactory()->CreateExpression();
    EXPECT_FALSE(e->GetValue());
    // Asking for the first term does not create it; CreateFirstTerm on the next line does.
    EXPECT_FALSE(Engine->GetFirstTerm(e.get()));
    ASSERT_TRUE(Engine->CreateFirstTerm(e.get()));
    EXPECT_EQ(e->GetSimpleExpressions().size(), 1u);
    EXPECT_EQ(e->GetSimpleExpressions()[0]->GetTerms().size(), 1u);
    // Command editors by the name of their procedure.
    Intf<IMacroCommandEditor> newEditor(Rtl::New<TMacEditor>("New"));
    Intf<IMacroCommandEditor> goEditor(Rtl::New<TMacEditor>("Go"));
    Engine->RegisterCommandEditor(newEditor.get());
    Engine->RegisterCommandEditor(goEditor.get());
    Intf<IMacroCommandEditor> again(Rtl::New<TMacEditor>("NEW"));
    // The third editor differs from the first in case alone, so its key is taken already.
    EXPECT_THROW(Engine->RegisterCommandEditor(again.get()), Rtl::EStringListError);
    EXPECT_EQ(Engine->GetCommandEditorCount(), 2);
    EXPECT_EQ(Engine->GetCommandEditors(0), goEditor); // sorted by name
    EXPECT_EQ(Engine->IndexOfCommandEditor(newEditor.get()), 1);
    // The index is found by the object itself: an editor that was refused has none, though its
    // name matches a registered one.
    EXPECT_EQ(Engine->IndexOfCommandEditor(again.get()), -1);
    Intf<IEMMacro> edited = NewMacro("Macro 'x'\nBegin\n  a = New('MacItem')\n  a.Go\n  a.Other\nEnd");
    edited->BuildCommandList();
    ASSERT_EQ(edited->GetCommands()->GetCount(), 3);
    // The editor is chosen by the procedure name of the command, so a.Other, for which none is
    // registered, gets null.
    EXPECT_EQ(Engine->GetCommandEditor(Rtl::As<IEMMacroCommand>(edited->GetCommands()->GetItems(0)).get()), newEditor);
    EXPECT_EQ(Engine->GetCommandEditor(Rtl::As<IEMMacroCommand>(edited->GetCommands()->GetItems(1)).get()), goEditor);
    EXPECT_FALSE(Engine->GetCommandEditor(Rtl::As<IEMMacroCommand>(edited->GetCommands()->GetItems(2)).get()));
    // A second run without exclusion replaces the active macro.
    Intf<IEMMacro> one = NewMacro("Macro 'x'\nBegin\n  a = New('MacItem')\n  a.Go\nEnd");
    Intf<IEMMacro> two = NewMacro("Macro 'x'\nBegin\n  a = New('MacItem')\n  a.Go\nEnd");
    Engine->RunMacro(one.get(), true, true);
    // The first macro is still waiting after its first step. Without the exclusive flag the engine
    // takes the new one as active instead of raising 1173.
    Engine->RunMacro(two.get(), false, true);
    EXPECT_EQ(Engine->GetActiveMacro(), two);
    Rtl::As<IEMMacroImpl>(two)->Run(false);
    EXPECT_FALSE(Engine->GetActiveMacro());
    // The engine no longer looks after the replaced macro, which is still in the middle of its
    // run, so it is stopped by hand.
    one->Stop();
}

} // namespace MacroTests
