/*
 * Keeps a macro in three forms, source text, parsed statements and an editable command list, and
 * executes the statements one at a time. Text becomes statements through Tokenize and Parse, and
 * FState records how far that has gone, so Run repeats just the steps that are due.
 * BuildCommandList turns the statements into command objects, and GenerateMacroSource goes the
 * other way, from commands back to text. A command is a view on one statement: it edits the call
 * and the result variable in place. Grammar objects and source generation come from the model
 * service's macro engine, which must be there before a macro is parsed.
 */
#include "model/impEMMacro.h"

#include "foundation/base/strings/QblTokenizer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/SysUtils.h"

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseModel {

namespace {
constexpr const char* ClearedSource = "Macro 'New Macro'\r\nBegin\r\nEnd";
}

// Turns a missing engine into an exception, so that callers can use the result without testing it.
Intf<IEMMacroEngine> MacroEngine() {
    Intf<IEMMacroEngine> engine = intDUDuvModelSvc::ExpModel()->GetMacroEngine();
    if (!engine) throw EEMMacro("The experiment model has no macro engine.", 1000, NelkoES_Warning);
    return engine;
}

// ---- Macro

TEMMacro::TEMMacro() {
    FTokenizer = Rtl::New<TQblTokenizer>();
    FGrammar = Rtl::New<TGrammar>(FTokenizer);
    ConfigureMacroTokenizer(FTokenizer, FGrammar);
}

TEMMacro::~TEMMacro() {
    // Freed in reverse order of creation, because the parser and the grammar were both built on
    // the tokenizer.
    if (FParser) FParser->Free();
    if (FGrammar) FGrammar->Free();
    if (FTokenizer) FTokenizer->Free();
}

void TEMMacro::Constructed() {
    TEMPersistent::Constructed();
    FCommands = Rtl::As<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("MacroCommandList", nullptr, "MacroCommands"));
}

std::int32_t TEMMacro::IndexOfVariableName(const std::string& name) {
    for (std::size_t i = 0; i < FVariables.size(); ++i)
        if (Rtl::SameText(FVariables[i]->GetName(), name)) return static_cast<std::int32_t>(i);
    return -1;
}

Intf<IVariable> TEMMacro::GetVariable(const std::string& name) {
    const std::int32_t index = IndexOfVariableName(name);
    return index < 0 ? nullptr : FVariables[static_cast<std::size_t>(index)];
}

Intf<IVariable> TEMMacro::GetVariables(std::int32_t index) {
    if (index < 0 || index >= GetVariableCount())
        throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FVariables[static_cast<std::size_t>(index)];
}

// Starts at the count plus one and goes up until a name is free. With Var1 and Var3 present it
// tries Var3, finds it taken and returns Var4.
std::string TEMMacro::GenerateVariableName() {
    for (std::int32_t n = GetVariableCount() + 1;; ++n) {
        const std::string name = "Var" + std::to_string(n);
        if (!GetVariable(name)) return name;
    }
}

void TEMMacro::SetSource(const std::string& value) {
    if (value == FSource) return;
    FSource = value;
    // Marks the tokens and statements as outdated, so the next Run from a state other than running
    // parses the new text first.
    FState = msDirty;
    Modified(AsEMRoot(), "Source", mtUpdate);
}

void TEMMacro::SetNotes(const std::string& value) {
    if (value == FNotes) return;
    FNotes = value;
    Modified(AsEMRoot(), "Notes", mtUpdate);
}

void TEMMacro::Tokenize() {
    FTokenizer->SetAsString(FSource);
    FTokenizer->Analyze();
    FState = msTokenized;
}

// Variables and statements of the previous parse are dropped before the new one starts. If the
// parser throws, the state stays at msTokenized and a later Run tries again.
void TEMMacro::Parse() {
    if (FState == msDirty) Tokenize();
    if (FMainBlock) FMainBlock->Clear();
    FMainBlock = nullptr;
    FVariables.clear();
    Intf<IMacroFactory> factory = MacroEngine()->GetFactory();
    if (FParser) FParser->Free();
    // Cleared before the new parser is made, so that a failure in between does not leave a freed
    // pointer for the destructor.
    FParser = nullptr;
    FParser = Rtl::New<TQXMParser>(factory.get(), FTokenizer);
    FParser->Parse(this);
    FState = msParsed;
}

TStatementList* TEMMacro::Statements() {
    if (!FMainBlock) return nullptr;
    Intf<ICompoundStatement> compound = FMainBlock->GetCompoundStatement();
    return compound ? &compound->GetStatements() : nullptr;
}

std::int32_t TEMMacro::StatementCount() {
    TStatementList* list = Statements();
    return list ? static_cast<std::int32_t>(list->size()) : 0;
}

// With three statements this is true up to index 1 and false at 2, the last one.
bool TEMMacro::GetMoreSteps() { return FStepIndex < StatementCount() - 1; }

void TEMMacro::SetMacroState(TEMMacroState value) {
    if (value == FState) return;
    const TEMMacroState old = FState;
    FState = value;
    // Fires on the change from running to parsed, which covers a normal end, a failure and Stop
    // alike.
    if (old == msRunning && value == msParsed && FOnRunEnded) FOnRunEnded(this);
}

void TEMMacro::FirstStep() {
    // A macro without statements does not enter msRunning, so no end of run is reported for it.
    if (StatementCount() < 1) return;
    SetMacroState(msRunning);
    FPaused = false;
    FStepIndex = 0;
    Step();
}

// Starts a macro or resumes a running one. For three statements, Run(false) executes the first
// through FirstStep and the other two in the loop; Run(true) stops after the first, and each
// further Run(true) executes one more.
void TEMMacro::Run(bool stepOnly) {
    if (FState == msRunning) {
        if (stepOnly) {
            Step();
            return;
        }
        FPaused = false;
    } else {
        if (FState == msDirty || FState == msTokenized) Parse();
        FirstStep();
        if (stepOnly) return;
    }
    while (FState == msRunning && !FPaused) Step();
}

void TEMMacro::Step() {
    const std::int32_t count = StatementCount();
    if (FStepIndex < 0 || FStepIndex >= count) return;
    try {
        // Reset before the statement runs, so a pause requested while it executes still holds when
        // the loop in Run tests the flag.
        FPaused = false;
        Intf<IStatement> statement = (*Statements())[static_cast<std::size_t>(FStepIndex)];
        if (FBeforeStep) FBeforeStep(this, statement.get());
        statement->Execute(this);
        ++FStepIndex;
        // After the last of three statements the index becomes 3, which equals the count and ends
        // the run.
        if (FStepIndex >= count) SetMacroState(msParsed);
    } catch (...) {
        // Leaves the running state before rethrowing, so a failed macro can be started again from
        // the beginning.
        SetMacroState(msParsed);
        throw;
    }
}

void TEMMacro::Stop() {
    if (FState != msRunning) return;
    // Index and pause flag are set before the state, because the state change may call the
    // end-of-run handler.
    FStepIndex = -1;
    FPaused = true;
    SetMacroState(msParsed);
}

void TEMMacro::BuildCommandList() {
    FCommands->Clear(true, false);
    try {
        Parse();
    } catch (const Rtl::Exception&) {
        // A macro that does not parse has no commands.
    }
    TStatementList* list = Statements();
    if (!list) return;
    // Walks a copy of the list, so the loop does not depend on the original staying unchanged
    // while objects are created.
    for (const Intf<IStatement>& statement : TStatementList(*list)) {
        Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject("MacroCommand", nullptr, "");
        Intf<IEMMacroCommand> command = Rtl::As<IEMMacroCommand>(made);
        command->SetStatement(Rtl::Supports<ISimpleStatement>(statement).get());
        FCommands->Add(made.get());
    }
}

void TEMMacro::GenerateMacroSource() {
    Intf<IEMMacroEngine> engine = MacroEngine();
    // A macro that was not parsed has no block yet; an empty one is built so that Statements() has
    // a list to return.
    if (!FMainBlock) {
        Intf<IMacroFactory> factory = engine->GetFactory();
        FMainBlock = factory->CreateBlock();
        Intf<ICompoundStatement> compound = factory->CreateCompoundStatement();
        compound->SetStatements(factory->CreateStatementList());
        FMainBlock->SetCompoundStatement(compound.get());
    }
    TStatementList* list = Statements();
    list->clear();
    for (std::int32_t i = 0; i < FCommands->GetCount(); ++i) {
        Intf<IEMMacroCommand> command = Rtl::As<IEMMacroCommand>(FCommands->GetItems(i));
        list->emplace_back(command->GetStatement().get());
    }
    Rtl::TOwned<Rtl::TStringList> lines(Rtl::NewOwned<Rtl::TStringList>());
    engine->CreateSourceCode(this, lines.get());
    // Goes through the setter, so changed text marks the macro dirty and notifies, while identical
    // text does neither.
    SetSource(Rtl::Trim(lines->Text()));
}

void TEMMacro::DoClear(bool notify, bool deep) {
    TEMPersistent::DoClear(notify, deep);
    FSource = ClearedSource;
    FState = msDirty;
    FStepIndex = -1;
    // The list is created in Constructed, so it may still be null when a clear comes earlier.
    if (deep && FCommands) FCommands->Clear(notify, false);
}

void TEMMacro::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    FSource = reader->ReadString("Source", FSource);
}

void TEMMacro::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteString(FSource, "Source");
}

// ---- Commands

Intf<IProcedureCall> TEMMacroCommand::GetProcedureCall() {
    if (!FStatement) return nullptr;
    if (Intf<IExpression> expression = FStatement->GetExpression()) {
        Intf<IFactor> factor = MacroEngine()->GetFirstFactor(expression.get());
        if (!factor) return nullptr;
        return Rtl::As<IProcedureCall>(factor);
    }
    Intf<IDesignator> designator = FStatement->GetDesignator();
    if (!designator) return nullptr;
    return Rtl::As<IProcedureCall>(designator);
}

void TEMMacroCommand::SetProcedureCall(IProcedureCall* value) {
    if (!FStatement) return;
    if (Intf<IExpression> expression = FStatement->GetExpression()) {
        Intf<ITerm> term = MacroEngine()->CreateFirstTerm(expression.get());
        // Replaces the first factor in place, which needs write access to the term's own vector;
        // any further factors stay as they are.
        auto& factors = const_cast<std::vector<Intf<IFactor>>&>(term->GetFactors());
        if (factors.empty())
            term->AddFactor(value);
        else
            factors.front() = Intf<IFactor>(value);
        return;
    }
    FStatement->SetDesignator(value);
}

Intf<IVariable> TEMMacroCommand::GetVariable() {
    if (!FStatement) return nullptr;
    return Rtl::Supports<IVariable>(FStatement->GetDesignator());
}

// Writes the designator, the same slot SetProcedureCall uses when the statement has no expression.
void TEMMacroCommand::SetVariable(IVariable* value) {
    if (FStatement) FStatement->SetDesignator(value);
}

std::string TEMMacroCommand::GetDescription() {
    if (!FStatement) return "No statement available!";
    Intf<IProcedureCall> call = GetProcedureCall();
    std::string text = call ? call->GetDescription() : std::string();
    if (Intf<IVariable> variable = GetVariable())
        text = text + "\r\n" + "Assign result to variable \"" + variable->GetDescription() + "\".";
    return text;
}

namespace {
// The constructors of these static objects do the registering, so no explicit call is needed.
const Rtl::TClassRegistrar RegisterMacroClass(TEMMacro::StaticClass());
const Rtl::TClassRegistrar RegisterCommandClass(TEMMacroCommand::StaticClass());
const Rtl::TClassRegistrar RegisterCommandListClass(TEMMacroCommandList::StaticClass());
} // namespace

} // namespace BaseModel
