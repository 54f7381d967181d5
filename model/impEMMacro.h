/*
 * Keeps a macro in several forms side by side: its source text, the parsed tree, the variables and
 * commands, and the position of a run. Simple accessors read or replace one field and leave the
 * other forms as they are, so a caller that swaps one form must see to the others. A command
 * object holds nothing but a counted reference to its statement, and several holders can therefore
 * share that statement.
 */
#pragma once
// The stored macro (class id "Macro"): its text, the tree and variables derived from it, the commands an editor
// works on (one per statement), and its run statement by statement under the macro engine.

#include "model/impDUDuvModel.h"
#include "model/impZDMacro.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {

class TEMMacro : public TEMPersistent, public IEMMacro, public IEMMacroImpl, public IVisited {
    TN_CLASS(TEMMacro, TEMPersistent, IEMMacro, IEMMacroImpl, IVisited)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    TEMMacro();
    ~TEMMacro() override;
    void Constructed() override;

    // IVisited
    void Accept(IMacroVisitor* visitor) override { visitor->VisitMacro(this); }

    // IEMMacro
    void AddVariable(IVariable* variable) override { FVariables.emplace_back(variable); }
    void BuildCommandList() override;
    void GenerateMacroSource() override;
    std::string GenerateVariableName() override;
    TMacroStepEvent GetBeforeStep() override { return FBeforeStep; }
    Rtl::Intf<IEMList> GetCommands() override { return FCommands; }
    TEMMacroState GetMacroState() override { return FState; }
    Rtl::Intf<IBlock> GetMainBlock() override { return FMainBlock; }
    bool GetMoreSteps() override;
    std::string GetNotes() override { return FNotes; }
    TMacroRunEndedEvent GetOnRunEnded() override { return FOnRunEnded; }
    bool GetPaused() override { return FPaused; }
    std::string GetSource() override { return FSource; }
    std::int32_t GetStepIndex() override { return FStepIndex; }
    // Gives out a plain pointer, null until a tokenizer has been assigned. Holding it does not
    // keep the tokenizer alive.
    BaseRuntime::TQblTokenizer* GetTokenizer() override { return FTokenizer; }
    Rtl::Intf<IVariable> GetVariable(const std::string& name) override;
    std::int32_t GetVariableCount() override { return static_cast<std::int32_t>(FVariables.size()); }
    Rtl::Intf<IVariable> GetVariables(std::int32_t index) override;
    void Parse() override;
    // Sets the flag and returns at once; nothing is interrupted here, so a run takes notice only
    // where it reads the flag.
    void Pause() override { FPaused = true; }
    void SetBeforeStep(const TMacroStepEvent& handler) override { FBeforeStep = handler; }
    void SetMacroState(TEMMacroState value) override;
    // Replaces the tree reference alone. State, variables and commands keep their earlier content.
    void SetMainBlock(IBlock* value) override { FMainBlock = value; }
    void SetNotes(const std::string& value) override;
    void SetOnRunEnded(const TMacroRunEndedEvent& handler) override { FOnRunEnded = handler; }
    void SetSource(const std::string& value) override;
    void Step() override;
    void Stop() override;
    void Tokenize() override;
    std::int32_t IndexOfVariableName(const std::string& name);

    // IEMMacroImpl
    void Run(bool stepOnly) override;

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    TStatementList* Statements();
    std::int32_t StatementCount();
    void FirstStep();

    Rtl::Intf<IEMList> FCommands;
    // Counted references in the order of adding. AddVariable checks neither for null nor for a
    // name already present, so the count can include duplicates.
    std::vector<Rtl::Intf<IVariable>> FVariables;
    std::string FNotes;
    std::string FSource;
    Rtl::Intf<IBlock> FMainBlock;
    TEMMacroState FState = msDirty;
    bool FPaused = false;
    // Starts at -1, one before the first valid index of a zero-based list.
    std::int32_t FStepIndex = -1;
    // The tokenizer, grammar and parser are raw pointers, so unlike the Intf members they are not
    // released by themselves. Code that replaces one has to deal with the old object first.
    BaseRuntime::TQblTokenizer* FTokenizer = nullptr;
    TGrammar* FGrammar = nullptr;
    TQXMParser* FParser = nullptr;
    TMacroStepEvent FBeforeStep;
    TMacroRunEndedEvent FOnRunEnded;
};

class TEMMacroCommand : public TEMRoot, public IEMMacroCommand {
    TN_CLASS(TEMMacroCommand, TEMRoot, IEMMacroCommand)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    std::string GetDescription() override;
    Rtl::Intf<IProcedureCall> GetProcedureCall() override;
    Rtl::Intf<ISimpleStatement> GetStatement() override { return FStatement; }
    Rtl::Intf<IVariable> GetVariable() override;
    void SetProcedureCall(IProcedureCall* value) override;
    // Exchanges the reference without a notification. Until this has been called, GetStatement
    // returns null.
    void SetStatement(ISimpleStatement* value) override { FStatement = value; }
    void SetVariable(IVariable* value) override;

private:
    Rtl::Intf<ISimpleStatement> FStatement;
};

// Adds no behaviour to TEMList; it gives the list of commands a class and an interface of its own.
class TEMMacroCommandList : public TEMList, public IEMMacroCommandList {
    TN_CLASS(TEMMacroCommandList, TEMList, IEMMacroCommandList)
    TN_FORWARD_IINTERFACE(TEMList)
};

// The macro engine of the model service.
Rtl::Intf<IEMMacroEngine> MacroEngine();

} // namespace BaseModel
