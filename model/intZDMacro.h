/*
 * Declares the interfaces through which a macro is held as text, as a parsed tree and as a stored
 * object; nothing is implemented here. The tree nests from a block through its compound statement
 * to statements, and from an expression through simple expressions and terms down to factors,
 * which carry the values. A call's parameters are expressions again, so the nesting is recursive.
 * The factory creates nodes, Execute runs them against the macro passed in, and a visitor walks
 * them through Accept. The engine registers the procedures a macro may call and starts its runs.
 */
#pragma once
// The contracts of users' macros: the nodes of a parsed macro, the visitor that walks them, the node factory,
// the stored macro with its commands, and the macro engine that the model service owns.

#include "persistence/intZDPersistence.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Rtl {
// Named only as a pointer type below, so code that works with the lines must include the defining
// header itself.
class TStrings;
}
namespace BaseRuntime {
class TQblTokenizer;
}

namespace BaseModel {

using BaseStore::IEMList;
using BaseStore::IEMPersistent;
using BaseStore::IEMRoot;

// Declared ahead because nodes take a macro and a visitor as arguments, while both of those
// interfaces refer back to the nodes.
struct IEMMacro;
struct IMacroVisitor;

// The common base of everything a visitor can be sent to. Tokens and parameter lists both derive
// from it, which lets VisitList take either kind as its elements.
struct IVisited : Rtl::IInterface {
    TN_INTERFACE(IVisited, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000001}");
    // The visitor has separately named methods per kind of node instead of one general method, so
    // the node itself must choose the one that fits it.
    virtual void Accept(IMacroVisitor* visitor) = 0;
};

// One value of a macro: a number, a text or an object reference.
struct IValue : Rtl::IInterface {
    TN_INTERFACE(IValue, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000002}");
    virtual double GetAsNumber() = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetAsObject() = 0;
    virtual std::string GetAsString() = 0;
    virtual Rtl::Variant GetAsVariant() = 0;
    virtual void SetAsNumber(double value) = 0;
    virtual void SetAsObject(Rtl::IInterface* value) = 0;
    virtual void SetAsString(const std::string& value) = 0;
    virtual void SetAsVariant(const Rtl::Variant& value) = 0;
};

// A node that can be executed and described. The macro arrives with each Execute call, so the
// contract does not tie a node to one macro.
struct IMacroToken : IVisited {
    TN_INTERFACE(IMacroToken, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000003}");
    virtual void Execute(IEMMacro* macro) = 0;
    virtual std::string GetDescription() = 0;
};

// The lowest level of an expression: literals, variables and calls all answer their value through
// GetValue.
struct IFactor : IMacroToken {
    TN_INTERFACE(IFactor, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000004}");
    virtual Rtl::Intf<IValue> GetValue() = 0;
};
// Adds no member. The separate interface is what tells a text literal from a number literal, both
// for a query and for the visitor, which has a method for each.
struct IStringFactor : IFactor {
    TN_INTERFACE(IStringFactor, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000005}");
};
struct INumberFactor : IFactor {
    TN_INTERFACE(INumberFactor, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000006}");
};
// A factor with a name. Variables and calls are both designators, so either can stand inside an
// expression or be the designator of a simple statement.
struct IDesignator : IFactor {
    TN_INTERFACE(IDesignator, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000007}");
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& value) = 0;
};
struct IVariable : IDesignator {
    TN_INTERFACE(IVariable, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000008}");
};

// An ordered list of factors with one value. AddFactor takes no operator, so none can be recorded
// between factors through this interface; the same holds for the two levels above it.
struct ITerm : IMacroToken {
    TN_INTERFACE(ITerm, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000009}");
    virtual void AddFactor(IFactor* factor) = 0;
    // A reference to a list that lives outside the call: read it at once or copy it, and do not
    // keep it beyond the life of the node.
    virtual const std::vector<Rtl::Intf<IFactor>>& GetFactors() = 0;
    virtual Rtl::Intf<IValue> GetValue() = 0;
};
struct ISimpleExpression : IMacroToken {
    TN_INTERFACE(ISimpleExpression, "{5D3A9C10-7B21-4E0F-9A11-3C0D0000000A}");
    virtual void AddTerm(ITerm* term) = 0;
    virtual const std::vector<Rtl::Intf<ITerm>>& GetTerms() = 0;
    virtual Rtl::Intf<IValue> GetValue() = 0;
};
// The top level of a value and the type in which parameters and the right side of a statement are
// passed. Even a lone literal needs the full chain: the number 5 is an expression holding one
// simple expression, holding one term, holding one number factor.
struct IExpression : IMacroToken {
    TN_INTERFACE(IExpression, "{5D3A9C10-7B21-4E0F-9A11-3C0D0000000B}");
    virtual void AddSimpleExpression(ISimpleExpression* expression) = 0;
    virtual const std::vector<Rtl::Intf<ISimpleExpression>>& GetSimpleExpressions() = 0;
    virtual Rtl::Intf<IValue> GetValue() = 0;
};

// The parameters of a call, in order.
struct IExpressionList : IVisited {
    TN_INTERFACE(IExpressionList, "{5D3A9C10-7B21-4E0F-9A11-3C0D0000000C}");
    virtual void Add(IExpression* expression) = 0;
    virtual std::int32_t GetCount() = 0;
    // Declared again here because the list derives from IVisited and not from IMacroToken; it can
    // be executed but has no description.
    virtual void Execute(IEMMacro* macro) = 0;
    virtual Rtl::Intf<IExpression> GetItems(std::int32_t index) = 0;
};

// The member path of a call on a variable ("Run.Protocol" of "x.Run.Protocol.Start").
struct IMethodDesignator : IMacroToken {
    TN_INTERFACE(IMethodDesignator, "{5D3A9C10-7B21-4E0F-9A11-3C0D0000000D}");
    // Takes an element of the path as text, not an IExpression node.
    virtual void AddExpression(const std::string& element) = 0;
    virtual const std::vector<std::string>& GetPath() = 0;
};

// A call, either of a plain procedure or of a method on a variable. In "x.Run.Protocol.Start" the
// variable is x, the method designator holds the path "Run.Protocol", and the name inherited from
// IDesignator is Start.
struct IProcedureCall : IDesignator {
    TN_INTERFACE(IProcedureCall, "{5D3A9C10-7B21-4E0F-9A11-3C0D0000000E}");
    virtual Rtl::Intf<IMethodDesignator> GetMethodDesignator() = 0;
    // Nil when the call was written without parentheses or with empty ones.
    virtual Rtl::Intf<IExpressionList> GetParameters() = 0;
    virtual Rtl::Intf<IVariable> GetVariable() = 0;
    virtual void SetMethodDesignator(IMethodDesignator* value) = 0;
    virtual void SetParameters(IExpressionList* value) = 0;
    virtual void SetVariable(IVariable* value) = 0;
};
// Adds no member, and IMacroVisitor has no method for it, so a visitor receives it as an
// IProcedureCall and must query for this interface if the difference matters.
struct IFunctionCall : IProcedureCall {
    TN_INTERFACE(IFunctionCall, "{5D3A9C10-7B21-4E0F-9A11-3C0D0000000F}");
};

// A comment belongs to the statement node itself, so replacing a statement drops its comment
// unless it is carried over.
struct IStatement : IMacroToken {
    TN_INTERFACE(IStatement, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000010}");
    virtual std::string GetComment() = 0;
    virtual void SetComment(const std::string& value) = 0;
};
// One designator and one expression. The designator can be a variable or a call, since both derive
// from IDesignator.
struct ISimpleStatement : IStatement {
    TN_INTERFACE(ISimpleStatement, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000011}");
    virtual Rtl::Intf<IDesignator> GetDesignator() = 0;
    virtual void SetDesignator(IDesignator* value) = 0;
    virtual Rtl::Intf<IExpression> GetExpression() = 0;
    virtual void SetExpression(IExpression* value) = 0;
};

using TStatementList = std::vector<Rtl::Intf<IStatement>>;

// Is a statement itself, so compound statements can be nested in one another.
struct ICompoundStatement : IStatement {
    TN_INTERFACE(ICompoundStatement, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000012}");
    // Unlike the expression lists this reference is not const: a caller can add or remove
    // statements in place without calling SetStatements.
    virtual TStatementList& GetStatements() = 0;
    virtual void SetStatements(const TStatementList& value) = 0;
};
// The root of a parsed tree, reached from a macro through GetMainBlock.
struct IBlock : IMacroToken {
    TN_INTERFACE(IBlock, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000013}");
    virtual void Clear() = 0;
    virtual Rtl::Intf<ICompoundStatement> GetCompoundStatement() = 0;
    virtual void SetCompoundStatement(ICompoundStatement* value) = 0;
};

// The walk over a macro tree (the source writer is one).
struct IMacroVisitor : Rtl::IInterface {
    // All methods are pure, so a new kind of node with its own method here has to be added to
    // every visitor before it compiles.
    TN_INTERFACE(IMacroVisitor, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000014}");
    virtual void VisitBlock(IBlock* node) = 0;
    virtual void VisitCompoundStatement(ICompoundStatement* node) = 0;
    virtual void VisitExpression(IExpression* node) = 0;
    virtual void VisitExpressionList(IExpressionList* node) = 0;
    // A vector of a derived node type does not convert to this one; a list of terms or statements
    // must first be copied element by element into a vector of IVisited.
    virtual void VisitList(const std::vector<Rtl::Intf<IVisited>>& list) = 0;
    // IEMMacro does not derive from IVisited and has no Accept, so a walk over a whole macro is
    // started by calling this directly.
    virtual void VisitMacro(IEMMacro* macro) = 0;
    virtual void VisitMethodDesignator(IMethodDesignator* node) = 0;
    virtual void VisitNumberFactor(INumberFactor* node) = 0;
    virtual void VisitProcedureCall(IProcedureCall* node) = 0;
    virtual void VisitSimpleExpression(ISimpleExpression* node) = 0;
    virtual void VisitSimpleStatement(ISimpleStatement* node) = 0;
    virtual void VisitStringFactor(IStringFactor* node) = 0;
    virtual void VisitTerm(ITerm* node) = 0;
    virtual void VisitVariable(IVariable* node) = 0;
};

// The source writer's own operations (the object is an IMacroVisitor too).
struct IMacroSourceCodeWriter : Rtl::IInterface {
    TN_INTERFACE(IMacroSourceCodeWriter, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000015}");
    virtual std::string GetActiveLine() = 0;
    virtual Rtl::TStrings* GetStrings() = 0;
    // Passed as a plain pointer, so the lines must stay alive for as long as the writer uses them.
    virtual void SetStrings(Rtl::TStrings* lines) = 0;
};

// Creates nodes as interfaces, so code that builds a tree does not depend on the classes behind
// them.
struct IMacroFactory : Rtl::IInterface {
    TN_INTERFACE(IMacroFactory, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000016}");
    virtual Rtl::Intf<IBlock> CreateBlock() = 0;
    virtual Rtl::Intf<ICompoundStatement> CreateCompoundStatement() = 0;
    virtual Rtl::Intf<IExpression> CreateExpression() = 0;
    virtual Rtl::Intf<IExpressionList> CreateExpressionList() = 0;
    // Takes no name, unlike CreateProcedureCall; the caller sets it afterwards with SetName, and
    // the variable and path with their own setters.
    virtual Rtl::Intf<IProcedureCall> CreateMethodCall() = 0;
    virtual Rtl::Intf<IMethodDesignator> CreateMethodDesignator() = 0;
    virtual Rtl::Intf<INumberFactor> CreateNumberFactor(double value) = 0;
    // EUnknownMethod (1174) for a name that is not registered, or whose creator makes no call for it.
    virtual Rtl::Intf<IProcedureCall> CreateProcedureCall(const std::string& name) = 0;
    virtual Rtl::Intf<ISimpleExpression> CreateSimpleExpression() = 0;
    virtual Rtl::Intf<ISimpleStatement> CreateSimpleStatement() = 0;
    // Returns a plain vector, not a node. It becomes part of a tree only when handed to a compound
    // statement with SetStatements.
    virtual TStatementList CreateStatementList() = 0;
    virtual Rtl::Intf<IStringFactor> CreateStringFactor(const std::string& text) = 0;
    virtual Rtl::Intf<ITerm> CreateTerm() = 0;
    virtual Rtl::Intf<IVariable> CreateVariable(const std::string& name) = 0;
    // Lets a caller test a name without the exception CreateProcedureCall raises. A registered
    // name can still fail there when its creator makes no call.
    virtual bool IsProcedure(const std::string& name) = 0;
};

// The values rise from 0 to 3 with the stages from changed text to a running macro; reordering
// them would break code that compares or stores them as numbers.
enum TEMMacroState { msDirty, msTokenized, msParsed, msRunning };

// Called before each step with the macro and the statement about to run.
using TMacroStepEvent = std::function<void(IEMMacro* macro, IStatement* statement)>;
// Called once when a run ends, with the macro.
using TMacroRunEndedEvent = std::function<void(IEMMacro* macro)>;

// A stored macro: its text, the tree parsed from it, its variables and commands, and its run. The object is a
// persistent model object as well (IEMPersistent is asked of it).
struct IEMMacro : Rtl::IInterface {
    TN_INTERFACE(IEMMacro, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000017}");
    virtual void AddVariable(IVariable* variable) = 0;
    virtual void BuildCommandList() = 0;
    virtual void GenerateMacroSource() = 0;
    virtual std::string GenerateVariableName() = 0;
    // Returned by value, so changing the copy does not change the macro. Test it before use:
    // calling an empty std::function throws std::bad_function_call.
    virtual TMacroStepEvent GetBeforeStep() = 0;
    virtual Rtl::Intf<IEMList> GetCommands() = 0;
    virtual TEMMacroState GetMacroState() = 0;
    virtual Rtl::Intf<IBlock> GetMainBlock() = 0;
    virtual bool GetMoreSteps() = 0;
    virtual std::string GetNotes() = 0;
    virtual TMacroRunEndedEvent GetOnRunEnded() = 0;
    virtual bool GetPaused() = 0;
    virtual std::string GetSource() = 0;
    virtual std::int32_t GetStepIndex() = 0;
    // A plain pointer where the other objects come as Intf, so holding it does not by itself keep
    // the tokenizer alive.
    virtual BaseRuntime::TQblTokenizer* GetTokenizer() = 0;
    virtual Rtl::Intf<IVariable> GetVariable(const std::string& name) = 0;
    virtual std::int32_t GetVariableCount() = 0;
    virtual Rtl::Intf<IVariable> GetVariables(std::int32_t index) = 0;
    virtual void Parse() = 0;
    virtual void Pause() = 0;
    virtual void SetBeforeStep(const TMacroStepEvent& handler) = 0;
    virtual void SetMacroState(TEMMacroState value) = 0;
    virtual void SetMainBlock(IBlock* value) = 0;
    virtual void SetNotes(const std::string& value) = 0;
    virtual void SetOnRunEnded(const TMacroRunEndedEvent& handler) = 0;
    virtual void SetSource(const std::string& value) = 0;
    virtual void Step() = 0;
    virtual void Stop() = 0;
    virtual void Tokenize() = 0;
};

// Keeps Run out of IEMMacro: code that holds only a macro starts it through the engine's RunMacro,
// which takes the same stepOnly flag and an exclusive flag besides.
struct IEMMacroImpl : Rtl::IInterface {
    TN_INTERFACE(IEMMacroImpl, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000018}");
    virtual void Run(bool stepOnly) = 0;
};

// One statement of a macro seen by an editor: a call, optionally with a variable taking its result. The object is
// a model object as well (IEMRoot is asked of it).
struct IEMMacroCommand : Rtl::IInterface {
    TN_INTERFACE(IEMMacroCommand, "{5D3A9C10-7B21-4E0F-9A11-3C0D00000019}");
    virtual std::string GetDescription() = 0;
    virtual Rtl::Intf<IProcedureCall> GetProcedureCall() = 0;
    virtual Rtl::Intf<ISimpleStatement> GetStatement() = 0;
    virtual Rtl::Intf<IVariable> GetVariable() = 0;
    virtual void SetProcedureCall(IProcedureCall* value) = 0;
    virtual void SetStatement(ISimpleStatement* value) = 0;
    virtual void SetVariable(IVariable* value) = 0;
};

// Declares no operation, so it serves to recognise a command list by query; the items are reached
// through the IEMList that GetCommands returns.
struct IEMMacroCommandList : Rtl::IInterface {
    TN_INTERFACE(IEMMacroCommandList, "{5D3A9C10-7B21-4E0F-9A11-3C0D0000001A}");
};

// An editor of one procedure's commands (the user-interface package registers them).
struct IMacroCommandEditor : Rtl::IInterface {
    TN_INTERFACE(IMacroCommandEditor, "{5D3A9C10-7B21-4E0F-9A11-3C0D0000001B}");
    virtual std::string GetProcedureName() = 0;
};

using TCreateProcedureMethod = std::function<Rtl::Intf<IProcedureCall>(const std::string& name)>;

// Joins the registry of procedures, the registry of command editors, the node factory and the
// running of macros in one service.
struct IEMMacroEngine : Rtl::IInterface {
    TN_INTERFACE(IEMMacroEngine, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E13}");
    virtual Rtl::Intf<ITerm> CreateFirstTerm(IExpression* expression) = 0;
    virtual void CreateSourceCode(IEMMacro* macro, Rtl::TStrings* lines) = 0;
    virtual void CreateTokenList(IEMMacro* macro, Rtl::TStrings* lines, bool reuse) = 0;
    virtual Rtl::Intf<IMacroCommandEditor> GetCommandEditor(IEMMacroCommand* command) = 0;
    virtual std::int32_t GetCommandEditorCount() = 0;
    virtual Rtl::Intf<IMacroCommandEditor> GetCommandEditors(std::int32_t index) = 0;
    virtual Rtl::Intf<IFactor> GetFirstFactor(IExpression* expression) = 0;
    // Spares callers the descent by hand through the first simple expression. GetFirstFactor goes
    // one level further, which is enough to reach the literal of a single-value parameter.
    virtual Rtl::Intf<ITerm> GetFirstTerm(IExpression* expression) = 0;
    virtual std::int32_t IndexOfCommandEditor(IMacroCommandEditor* editor) = 0;
    virtual bool IsProcedure(const std::string& name) = 0;
    virtual void RegisterCommandEditor(IMacroCommandEditor* editor) = 0;
    // The creator receives the name it is asked for, so one function can serve several procedures.
    // Whatever it captures must stay valid until UnregisterProcedure.
    virtual void RegisterProcedure(const std::string& name, const TCreateProcedureMethod& creator) = 0;
    virtual void RunMacro(IEMMacro* macro, bool exclusive, bool stepOnly) = 0;
    // Once a name is removed, CreateProcedureCall raises EUnknownMethod for it.
    virtual void UnregisterProcedure(const std::string& name) = 0;
    virtual Rtl::Intf<IEMMacro> GetActiveMacro() = 0;
    virtual Rtl::Intf<IMacroFactory> GetFactory() = 0;
};

} // namespace BaseModel
