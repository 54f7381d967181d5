/*
 * Nodes are reference-counted objects with a common base whose Accept and Execute do nothing;
 * statements add a comment, factors a value and designators a name. Parents hold their children
 * through Intf, while the pointers to tokenizer, target lines, parsed macro and engine are raw and
 * must be kept valid by their owners. An assignment's right side nests expression, simple
 * expression, term and factor, and results are read through GetValue after Execute. The tokenizer
 * has to be configured and the text analyzed before the parser runs.
 */
#pragma once
// Users' macros: the tree a macro's text parses into, the parser with its grammar, the writer that turns a tree
// back into text, and the macro engine (procedures by name, command editors, runs one at a time).

#include "model/intDUDuvModel.h"
#include "model/intZDMacro.h"
#include "foundation/base/strings/QblTokenizer.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Rtl {
class TStringList;
}

namespace BaseModel {

// The other four derive from EEMMacro, so one handler for it catches them all. The errors for a
// duplicate registration or a bad list index are of other types and need their own handler.
TN_DECLARE_NELKO_EXCEPTION(EEMMacro, EEMException, 1000);
TN_DECLARE_NELKO_EXCEPTION(EExpected, EEMMacro, 1000);
TN_DECLARE_NELKO_EXCEPTION(EUnknownMethod, EEMMacro, 1000);
TN_DECLARE_NELKO_EXCEPTION(EAlreadyRunning, EEMMacro, 1000);
TN_DECLARE_NELKO_EXCEPTION(EInvalidParameterCount, EEMMacro, 1000);

// The text of a node as the source writer writes it.
std::string DescribeBySource(IVisited* node);

// Holds one Variant, so the setter called last decides what kind of value is inside. The typed
// getters leave conversion to the Variant, and GetAsVariant gives the content unconverted.
class TValue : public Rtl::TInterfacedObject, public IValue {
    TN_CLASS(TValue, Rtl::TInterfacedObject, IValue)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    double GetAsNumber() override { return FValue.AsDouble(); }
    Rtl::Intf<Rtl::IInterface> GetAsObject() override { return FValue.AsInterface(); }
    std::string GetAsString() override { return FValue.AsString(); }
    Rtl::Variant GetAsVariant() override { return FValue; }
    void SetAsNumber(double value) override { FValue = Rtl::Variant(value); }
    // The raw pointer is wrapped in Intf first so that the Variant holds a counted reference to
    // the object.
    void SetAsObject(Rtl::IInterface* value) override { FValue = Rtl::Variant(Rtl::Intf<Rtl::IInterface>(value)); }
    void SetAsString(const std::string& value) override { FValue = Rtl::Variant(value); }
    void SetAsVariant(const Rtl::Variant& value) override { FValue = value; }

private:
    Rtl::Variant FValue;
};

// ---- Nodes

class TMacroToken : public Rtl::TInterfacedObject, public IMacroToken {
    // The common base of the tree's nodes. The empty Accept and Execute mean that a node class has
    // to override them to be visited or to do something in a run.
    TN_CLASS(TMacroToken, Rtl::TInterfacedObject, IMacroToken)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Accept(IMacroVisitor*) override {}
    void Execute(IEMMacro*) override {}
    // Works through the derived class's Accept, so a node whose Accept is still the empty one is
    // described by an empty string.
    std::string GetDescription() override { return DescribeBySource(this); }
};

// A node class that adds an interface answers the base operations of its new copy itself: Accept, Execute
// and GetDescription are declared by every such class; the operations below are forwarded.
#define TN_MACROTOKEN_FORWARDS(Base) TN_FORWARD_IINTERFACE(Base)

// Only a container for the compound statement. Its Execute is the empty base version, so the
// statements are run by executing the compound statement and not the block.
class TBlock : public TMacroToken, public IBlock {
    TN_CLASS(TBlock, TMacroToken, IBlock)
    TN_MACROTOKEN_FORWARDS(TMacroToken)
public:
    void Execute(IEMMacro* m) override { TMacroToken::Execute(m); }
    std::string GetDescription() override { return TMacroToken::GetDescription(); }
    void Accept(IMacroVisitor* visitor) override;
    void Clear() override;
    Rtl::Intf<ICompoundStatement> GetCompoundStatement() override { return FCompound; }
    void SetCompoundStatement(ICompoundStatement* value) override { FCompound = value; }

private:
    // Null until SetCompoundStatement is called; Clear and the source writer both test for that.
    Rtl::Intf<ICompoundStatement> FCompound;
};

// Adds the comment to a node. Accept and Execute remain without effect here and are given a
// meaning by the two derived classes.
class TStatement : public TMacroToken, public IStatement {
    TN_CLASS(TStatement, TMacroToken, IStatement)
    TN_MACROTOKEN_FORWARDS(TMacroToken)
public:
    void Execute(IEMMacro* m) override { TMacroToken::Execute(m); }
    std::string GetDescription() override { return TMacroToken::GetDescription(); }
    void Accept(IMacroVisitor* v) override { TMacroToken::Accept(v); }
    std::string GetComment() override { return FComment; }
    void SetComment(const std::string& value) override { FComment = value; }

private:
    // May hold several source comments joined by line breaks. A carriage return inside it makes
    // the writer use braces instead of a semicolon.
    std::string FComment;
};

// A statement class that adds its own interface gets a second copy of the IStatement operations.
// These forwards lead both copies to the one comment stored in TStatement. The macro ends in a
// private section, so the class using it has to open public again.
#define TN_STATEMENT_FORWARDS(Base)                                                                        \
    TN_MACROTOKEN_FORWARDS(Base)                                                                           \
public:                                                                                                    \
    std::string GetComment() override { return Base::GetComment(); }                                       \
    void SetComment(const std::string& value) override { Base::SetComment(value); }                        \
                                                                                                           \
private:

class TCompoundStatement : public TStatement, public ICompoundStatement {
    TN_CLASS(TCompoundStatement, TStatement, ICompoundStatement)
    TN_STATEMENT_FORWARDS(TStatement)
public:
    std::string GetDescription() override { return TStatement::GetDescription(); }
    void Accept(IMacroVisitor* visitor) override;
    void Execute(IEMMacro* macro) override;
    // Returns the live list and not a copy. ParseBlock appends to it and TBlock::Clear empties it
    // through this reference.
    TStatementList& GetStatements() override { return FStatements; }
    // Copies the list, but the entries still refer to the same statement nodes.
    void SetStatements(const TStatementList& value) override { FStatements = value; }

private:
    TStatementList FStatements;
};

// Either a designator alone, which is a call, or a designator with an expression, which is an
// assignment. Whether FExpression is null is what tells the two apart in Execute and in the
// writer.
class TSimpleStatement : public TStatement, public ISimpleStatement {
    TN_CLASS(TSimpleStatement, TStatement, ISimpleStatement)
    TN_STATEMENT_FORWARDS(TStatement)
public:
    std::string GetDescription() override { return TStatement::GetDescription(); }
    void Accept(IMacroVisitor* visitor) override;
    void Execute(IEMMacro* macro) override;
    Rtl::Intf<IDesignator> GetDesignator() override { return FDesignator; }
    void SetDesignator(IDesignator* value) override { FDesignator = value; }
    Rtl::Intf<IExpression> GetExpression() override { return FExpression; }
    void SetExpression(IExpression* value) override { FExpression = value; }

private:
    // For an assignment this is the target that receives the object; otherwise it is the node that
    // gets executed.
    Rtl::Intf<IDesignator> FDesignator;
    // Null when the statement has no "=" part.
    Rtl::Intf<IExpression> FExpression;
};

// The top of the three expression levels. It can store several children, yet it executes and has a
// value only with exactly one, which is what the parser builds.
class TExpression : public TMacroToken, public IExpression {
    TN_CLASS(TExpression, TMacroToken, IExpression)
    TN_MACROTOKEN_FORWARDS(TMacroToken)
public:
    std::string GetDescription() override { return TMacroToken::GetDescription(); }
    void Accept(IMacroVisitor* visitor) override;
    void Execute(IEMMacro* macro) override;
    // Appends without a null test. The entry holds a reference, so the caller may release its own.
    void AddSimpleExpression(ISimpleExpression* e) override { FItems.emplace_back(e); }
    const std::vector<Rtl::Intf<ISimpleExpression>>& GetSimpleExpressions() override { return FItems; }
    Rtl::Intf<IValue> GetValue() override;

private:
    std::vector<Rtl::Intf<ISimpleExpression>> FItems;
};

// The middle level between expression and term, with the same rule that only a single child
// counts.
class TSimpleExpression : public TMacroToken, public ISimpleExpression {
    TN_CLASS(TSimpleExpression, TMacroToken, ISimpleExpression)
    TN_MACROTOKEN_FORWARDS(TMacroToken)
public:
    std::string GetDescription() override { return TMacroToken::GetDescription(); }
    void Accept(IMacroVisitor* visitor) override;
    void Execute(IEMMacro* macro) override;
    void AddTerm(ITerm* term) override { FItems.emplace_back(term); }
    const std::vector<Rtl::Intf<ITerm>>& GetTerms() override { return FItems; }
    Rtl::Intf<IValue> GetValue() override;

private:
    std::vector<Rtl::Intf<ITerm>> FItems;
};

// The lowest of the three levels; its children are the factors, which carry the values themselves.
class TTerm : public TMacroToken, public ITerm {
    TN_CLASS(TTerm, TMacroToken, ITerm)
    TN_MACROTOKEN_FORWARDS(TMacroToken)
public:
    std::string GetDescription() override { return TMacroToken::GetDescription(); }
    void Accept(IMacroVisitor* visitor) override;
    void Execute(IEMMacro* macro) override;
    void AddFactor(IFactor* factor) override { FItems.emplace_back(factor); }
    const std::vector<Rtl::Intf<IFactor>>& GetFactors() override { return FItems; }
    Rtl::Intf<IValue> GetValue() override;

private:
    std::vector<Rtl::Intf<IFactor>> FItems;
};

// The leaf that owns a value. Literals fill it when constructed, variables by assignment and calls
// when executed.
class TFactor : public TMacroToken, public IFactor {
    TN_CLASS(TFactor, TMacroToken, IFactor)
    TN_MACROTOKEN_FORWARDS(TMacroToken)
public:
    void Execute(IEMMacro* m) override { TMacroToken::Execute(m); }
    std::string GetDescription() override { return TMacroToken::GetDescription(); }
    TFactor();
    void Accept(IMacroVisitor* v) override { TMacroToken::Accept(v); }
    // Hands out the same object each time, so a caller that sets something on it changes this
    // factor. Assignments and call results rely on that.
    Rtl::Intf<IValue> GetValue() override { return FValue; }

protected:
    // Protected so that the literal classes can fill it in their constructors. It is created by
    // TFactor itself and is there from the start.
    Rtl::Intf<IValue> FValue;
};

// Adds GetValue to the forwarded operations, so that a class reached through its additional
// interface returns the same value object as through IFactor.
#define TN_FACTOR_FORWARDS(Base)                                                                           \
    TN_MACROTOKEN_FORWARDS(Base)                                                                           \
public:                                                                                                    \
    Rtl::Intf<IValue> GetValue() override { return Base::GetValue(); }                                     \
                                                                                                           \
private:

// Keeps the text as it was given. The quotes are added only by the source writer when it writes
// the factor.
class TStringFactor : public TFactor, public IStringFactor {
    TN_CLASS(TStringFactor, TFactor, IStringFactor)
    TN_FACTOR_FORWARDS(TFactor)
public:
    void Execute(IEMMacro* m) override { TFactor::Execute(m); }
    std::string GetDescription() override { return TFactor::GetDescription(); }
    explicit TStringFactor(const std::string& text = {});
    void Accept(IMacroVisitor* visitor) override;
};

// Integers and reals from the source are both kept as double, so whole numbers are exact up to 2
// to the power of 53, which is 9007199254740992.
class TNumberFactor : public TFactor, public INumberFactor {
    TN_CLASS(TNumberFactor, TFactor, INumberFactor)
    TN_FACTOR_FORWARDS(TFactor)
public:
    void Execute(IEMMacro* m) override { TFactor::Execute(m); }
    std::string GetDescription() override { return TFactor::GetDescription(); }
    explicit TNumberFactor(double value = 0);
    void Accept(IMacroVisitor* visitor) override;
};

// A factor with a name. Being a factor, it can stand on the right of "=" or as an argument, and as
// a designator it can also be the target on the left.
class TDesignator : public TFactor, public IDesignator {
    TN_CLASS(TDesignator, TFactor, IDesignator)
    TN_FACTOR_FORWARDS(TFactor)
public:
    void Execute(IEMMacro* m) override { TFactor::Execute(m); }
    std::string GetDescription() override { return TFactor::GetDescription(); }
    explicit TDesignator(const std::string& name = {}) : FName(name) {}
    void Accept(IMacroVisitor* v) override { TFactor::Accept(v); }
    std::string GetName() override { return FName; }
    void SetName(const std::string& value) override { FName = value; }

private:
    std::string FName;
};

// Extends the factor forwards by the name, so both copies of the designator interface read and
// write the single FName in TDesignator.
#define TN_DESIGNATOR_FORWARDS(Base)                                                                       \
    TN_FACTOR_FORWARDS(Base)                                                                               \
public:                                                                                                    \
    std::string GetName() override { return Base::GetName(); }                                             \
    void SetName(const std::string& value) override { Base::SetName(value); }                              \
                                                                                                           \
private:

// Executing a variable does nothing; its value is set by an assignment and read by the calls that
// use it. The parser asks the macro for a known variable first, so mentions of one name can share
// a node.
class TVariable : public TDesignator, public IVariable {
    TN_CLASS(TVariable, TDesignator, IVariable)
    TN_DESIGNATOR_FORWARDS(TDesignator)
public:
    void Execute(IEMMacro* m) override { TDesignator::Execute(m); }
    explicit TVariable(const std::string& name = {}) : TDesignator(name) {}
    void Accept(IMacroVisitor* visitor) override;
    // A variable describes itself by its name.
    std::string GetDescription() override { return GetName(); }
};

// The members between the variable and the function name. For doc.pages.first.Print the path holds
// "pages" and "first", while doc and Print are kept by the call. It has no value of its own.
class TMethodDesignator : public TMacroToken, public IMethodDesignator {
    TN_CLASS(TMethodDesignator, TMacroToken, IMethodDesignator)
    TN_MACROTOKEN_FORWARDS(TMacroToken)
public:
    void Execute(IEMMacro* m) override { TMacroToken::Execute(m); }
    std::string GetDescription() override { return TMacroToken::GetDescription(); }
    void Accept(IMacroVisitor* visitor) override;
    void AddExpression(const std::string& element) override { FPath.push_back(element); }
    // A reference to the stored path; it stays valid only as long as this node does.
    const std::vector<std::string>& GetPath() override { return FPath; }
    std::string JoinedPath() const;

private:
    std::vector<std::string> FPath;
};

// The arguments of one call, in the order of the text. It stands outside the TMacroToken classes:
// it can be visited and executed, but it is not a factor and has no value.
class TExpressionList : public Rtl::TInterfacedObject, public IExpressionList {
    TN_CLASS(TExpressionList, Rtl::TInterfacedObject, IExpressionList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Accept(IMacroVisitor* visitor) override;
    void Add(IExpression* expression) override { FItems.emplace_back(expression); }
    // Signed, to match the index of GetItems, where a negative number is tested for and refused.
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }
    void Execute(IEMMacro* macro) override;
    Rtl::Intf<IExpression> GetItems(std::int32_t index) override;

private:
    std::vector<Rtl::Intf<IExpression>> FItems;
};

// Covers both kinds of call. A registered procedure has only a name and perhaps parameters; a call
// on a model object also has a variable and perhaps a path. The result is the value inherited from
// TFactor.
class TProcedureCall : public TDesignator, public IProcedureCall {
    TN_CLASS(TProcedureCall, TDesignator, IProcedureCall)
    TN_DESIGNATOR_FORWARDS(TDesignator)
public:
    std::string GetDescription() override { return TDesignator::GetDescription(); }
    explicit TProcedureCall(const std::string& name = {}) : TDesignator(name) {}
    void Accept(IMacroVisitor* visitor) override;
    // Evaluates the parameters in order; built-in procedures read their values after this step.
    void Execute(IEMMacro* macro) override;
    Rtl::Intf<IMethodDesignator> GetMethodDesignator() override { return FMethod; }
    Rtl::Intf<IExpressionList> GetParameters() override { return FParameters; }
    Rtl::Intf<IVariable> GetVariable() override { return FVariable; }
    void SetMethodDesignator(IMethodDesignator* value) override { FMethod = value; }
    void SetParameters(IExpressionList* value) override { FParameters = value; }
    void SetVariable(IVariable* value) override { FVariable = value; }

    // Counts a missing list as 0, so Foo and Foo() look alike. The result fits the actual argument
    // of CheckParameterCount.
    std::int32_t ParameterCount() { return FParameters ? FParameters->GetCount() : 0; }
    // The value of parameter index (0-based), nil when there is none.
    Rtl::Intf<IValue> ParameterValue(std::int32_t index);

private:
    // Set only when there are members between variable and function; null for doc.Print.
    Rtl::Intf<IMethodDesignator> FMethod;
    // Null both without parentheses and with empty ones.
    Rtl::Intf<IExpressionList> FParameters;
    // Null for a registered procedure. A TNativeFunctionCall cannot be executed without it and
    // raises 1178.
    Rtl::Intf<IVariable> FVariable;
};

// The base of built-in procedures that packages register by name.
class TFunctionCall : public TProcedureCall {
    TN_CLASS(TFunctionCall, TProcedureCall)
public:
    using TProcedureCall::TProcedureCall;
};

// A call of a model object's function: variable, optional member path, function name, parameters.
class TNativeFunctionCall : public TFunctionCall {
    TN_CLASS(TNativeFunctionCall, TFunctionCall)
public:
    using TFunctionCall::TFunctionCall;
    // Raises EEMMacro with a number from 1175 to 1178 if the target object cannot be reached,
    // before anything is called on it.
    void Execute(IEMMacro* macro) override;
    std::string GetDescription() override;
};

// ---- Visitors

class TMacroVisitor : public Rtl::TInterfacedObject, public IMacroVisitor {
    // Goes down by itself only through the expression levels and parameter lists. The handlers for
    // macros, blocks, statements and calls are empty, so a derived visitor that wants to see what
    // lies inside those has to override them and pass itself on.
    TN_CLASS(TMacroVisitor, Rtl::TInterfacedObject, IMacroVisitor)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void VisitBlock(IBlock*) override {}
    void VisitCompoundStatement(ICompoundStatement*) override {}
    void VisitExpression(IExpression* node) override;
    void VisitExpressionList(IExpressionList* node) override;
    void VisitList(const std::vector<Rtl::Intf<IVisited>>& list) override;
    void VisitMacro(IEMMacro*) override {}
    void VisitMethodDesignator(IMethodDesignator*) override {}
    void VisitNumberFactor(INumberFactor*) override {}
    void VisitProcedureCall(IProcedureCall*) override {}
    void VisitSimpleExpression(ISimpleExpression* node) override;
    void VisitSimpleStatement(ISimpleStatement*) override {}
    void VisitStringFactor(IStringFactor*) override {}
    void VisitTerm(ITerm* node) override;
    void VisitVariable(IVariable*) override {}
};

// Two outputs grow side by side: finished lines in the target list and the text of the current
// statement in the active line. Visiting a part of a statement fills only the active line, which
// is why a single node can be described without its statement.
class TMacroSourceCodeWriter : public TMacroVisitor, public IMacroSourceCodeWriter {
    TN_CLASS(TMacroSourceCodeWriter, TMacroVisitor, IMacroSourceCodeWriter)
    TN_FORWARD_IINTERFACE(TMacroVisitor)
public:
    // After a visit this still holds the text of the last statement, or of the single node that
    // was visited.
    std::string GetActiveLine() override { return FActiveLine; }
    Rtl::TStrings* GetStrings() override { return FLines; }
    void SetStrings(Rtl::TStrings* lines) override { FLines = lines; }

    void VisitBlock(IBlock* node) override;
    void VisitCompoundStatement(ICompoundStatement* node) override;
    // The visitor operations arrive through two interfaces, so those that need nothing special are
    // passed on to TMacroVisitor explicitly.
    void VisitExpression(IExpression* node) override { TMacroVisitor::VisitExpression(node); }
    void VisitExpressionList(IExpressionList* node) override;
    void VisitList(const std::vector<Rtl::Intf<IVisited>>& list) override { TMacroVisitor::VisitList(list); }
    void VisitMacro(IEMMacro* macro) override;
    void VisitMethodDesignator(IMethodDesignator* node) override;
    void VisitNumberFactor(INumberFactor* node) override;
    void VisitProcedureCall(IProcedureCall* node) override;
    void VisitSimpleExpression(ISimpleExpression* node) override { TMacroVisitor::VisitSimpleExpression(node); }
    void VisitSimpleStatement(ISimpleStatement* node) override;
    void VisitStringFactor(IStringFactor* node) override;
    void VisitTerm(ITerm* node) override { TMacroVisitor::VisitTerm(node); }
    void VisitVariable(IVariable* node) override;

    // How a string is written so that the tokenizer reads it back: between single quotes, or between double
    // quotes when it holds a single quote (the tokenizer knows no doubled quotes).
    static std::string QuoteString(const std::string& text);

private:
    void AddLine(const std::string& line);
    // Not owned, so the list must outlive the visit. Null is allowed and discards finished lines.
    Rtl::TStrings* FLines = nullptr;
    // Visits only append to it. It is started anew by VisitSimpleStatement alone, so a writer used
    // for several separate nodes would run their texts together.
    std::string FActiveLine;
};

// ---- Grammar and parser

class TGrammar : public Rtl::TObject {
    // Keeps its own list of reserved words beside the tokenizer's, so IsReservedWord can be asked
    // even when no tokenizer was given.
    TN_CLASS(TGrammar, Rtl::TObject)
public:
    explicit TGrammar(BaseRuntime::TQblTokenizer* tokenizer = nullptr) : FTokenizer(tokenizer) {}
    void AddReservedWord(const std::string& word);
    bool IsReservedWord(const std::string& word) const;
    const std::vector<std::string>& ReservedWords() const { return FWords; }

private:
    // Not owned and possibly null. When set, it has to stay valid for as long as words are added.
    BaseRuntime::TQblTokenizer* FTokenizer;
    std::vector<std::string> FWords;
};

// The reserved words of the macro text, and the tokenizer set up to read it.
void ConfigureMacroTokenizer(BaseRuntime::TQblTokenizer* tokenizer, TGrammar* grammar);

// A recursive descent parser with one method for each part of the language: Macro and a name, then
// Begin, statements and End. Parse resets the index and the waiting comments, so one parser can be
// used for several texts in turn, though not for two at once.
class TQXMParser : public Rtl::TObject {
    TN_CLASS(TQXMParser, Rtl::TObject)
public:
    TQXMParser(IMacroFactory* factory = nullptr, BaseRuntime::TQblTokenizer* tokenizer = nullptr)
        : FFactory(factory), FTokenizer(tokenizer) {}
    // Builds the tree of the macro's tokenized text and hands it to the macro; nothing without tokens.
    void Parse(IEMMacro* macro);

private:
    // Null means that the tokens have run out; callers test for it before looking at the type or
    // the text.
    BaseRuntime::TToken* Current() const;
    BaseRuntime::TToken* Peek(int ahead) const;
    std::string Position() const;
    void Next();
    void SkipComments();
    std::string TakeComment();
    // The two Is methods only look at the current token. The three Expect methods below either
    // consume it or raise EExpected.
    bool IsText(const std::string& text) const;
    bool IsReserved(const std::string& word) const;
    void ExpectText(const std::string& text, BaseRuntime::TTokenType type);
    void ExpectType(BaseRuntime::TTokenType type);
    void ExpectReserved(const std::string& word);

    // Each of these methods expects the current token to be the first of its part and leaves the
    // first token after it as current, with comments already skipped. They signal failure by an
    // exception; a null result occurs only for an empty parameter list.
    Rtl::Intf<IBlock> ParseBlock();
    Rtl::Intf<ISimpleStatement> ParseStatement();
    Rtl::Intf<IDesignator> ParseDesignator();
    Rtl::Intf<IExpressionList> ParseParameters();
    Rtl::Intf<IExpression> ParseExpression();
    Rtl::Intf<IFactor> ParseFactor();

    // Held by a counted reference, unlike the tokenizer and the macro, so the factory cannot
    // disappear during a parse.
    Rtl::Intf<IMacroFactory> FFactory;
    BaseRuntime::TQblTokenizer* FTokenizer;
    // The position in the token list. It runs from 0 to the number of tokens, where the last value
    // means that nothing is left.
    int FIndex = 0;
    // Set by Parse and needed by ParseDesignator to look up and add variables. It is not a counted
    // reference, so the caller has to keep the macro alive while parsing.
    IEMMacro* FMacro = nullptr;
    // Comments passed over but not yet given to the notes or to a statement.
    std::vector<std::string> FComments;
};

// ---- Engine

class TEMMacroEngine;

// The parser makes its nodes through this class and so depends on interfaces alone. Most methods
// just construct a node; only IsProcedure and CreateProcedureCall need the engine.
class TMacroFactory : public Rtl::TInterfacedObject, public IMacroFactory {
    TN_CLASS(TMacroFactory, Rtl::TInterfacedObject, IMacroFactory)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TMacroFactory(TEMMacroEngine* engine = nullptr) : FEngine(engine) {}
    Rtl::Intf<IBlock> CreateBlock() override;
    Rtl::Intf<ICompoundStatement> CreateCompoundStatement() override;
    Rtl::Intf<IExpression> CreateExpression() override;
    Rtl::Intf<IExpressionList> CreateExpressionList() override;
    Rtl::Intf<IProcedureCall> CreateMethodCall() override;
    Rtl::Intf<IMethodDesignator> CreateMethodDesignator() override;
    Rtl::Intf<INumberFactor> CreateNumberFactor(double value) override;
    Rtl::Intf<IProcedureCall> CreateProcedureCall(const std::string& name) override;
    Rtl::Intf<ISimpleExpression> CreateSimpleExpression() override;
    Rtl::Intf<ISimpleStatement> CreateSimpleStatement() override;
    // An empty list, which ParseBlock puts into the new compound statement before it adds the
    // parsed statements.
    TStatementList CreateStatementList() override { return {}; }
    Rtl::Intf<IStringFactor> CreateStringFactor(const std::string& text) override;
    Rtl::Intf<ITerm> CreateTerm() override;
    Rtl::Intf<IVariable> CreateVariable(const std::string& name) override;
    bool IsProcedure(const std::string& name) override;

private:
    friend class TEMMacroEngine;
    // A raw pointer that the engine's destructor sets to null, for which the engine is a friend.
    // Each use has to test it.
    TEMMacroEngine* FEngine;
};

// EInvalidParameterCount 1165 when fewer than expected; else the count given.
std::int32_t CheckParameterCount(std::int32_t expected, std::int32_t actual, const std::string& name);

// Holds the registered procedures and editors, owns the factory and tracks the active macro.
// Registration has to come before parsing, because whether a name is a call or a variable is
// settled while the text is parsed.
class TEMMacroEngine : public Rtl::TInterfacedObject, public IEMMacroEngine {
    TN_CLASS(TEMMacroEngine, Rtl::TInterfacedObject, IEMMacroEngine)
public:
    TEMMacroEngine();
    ~TEMMacroEngine() override;
    // IMacroFactory is the owned factory's.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;
    // Reference counting is passed to the base class by hand here, since QueryInterface next to it
    // needs its own version and cannot simply be forwarded.
    std::int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
    std::int32_t _Release() override { return TInterfacedObject::_Release(); }

    Rtl::Intf<ITerm> CreateFirstTerm(IExpression* expression) override;
    void CreateSourceCode(IEMMacro* macro, Rtl::TStrings* lines) override;
    void CreateTokenList(IEMMacro* macro, Rtl::TStrings* lines, bool reuse) override;
    Rtl::Intf<IMacroCommandEditor> GetCommandEditor(IEMMacroCommand* command) override;
    std::int32_t GetCommandEditorCount() override { return static_cast<std::int32_t>(FEditors.size()); }
    Rtl::Intf<IMacroCommandEditor> GetCommandEditors(std::int32_t index) override;
    Rtl::Intf<IFactor> GetFirstFactor(IExpression* expression) override;
    Rtl::Intf<ITerm> GetFirstTerm(IExpression* expression) override;
    std::int32_t IndexOfCommandEditor(IMacroCommandEditor* editor) override;
    // The parser's question for every plain name; the answer ignores case, so print finds a
    // procedure registered as Print.
    bool IsProcedure(const std::string& name) override { return FindProcedure(name) >= 0; }
    void RegisterCommandEditor(IMacroCommandEditor* editor) override;
    void RegisterProcedure(const std::string& name, const TCreateProcedureMethod& creator) override;
    void RunMacro(IEMMacro* macro, bool exclusive, bool stepOnly) override;
    void UnregisterProcedure(const std::string& name) override;
    // Null when no macro is active; HandleRunEnded clears it.
    Rtl::Intf<IEMMacro> GetActiveMacro() override { return FActiveMacro; }
    Rtl::Intf<IMacroFactory> GetFactory() override { return FFactory; }

    // The call the creator registered under the name makes (EUnknownMethod 1174 when there is none).
    Rtl::Intf<IProcedureCall> CreateProcedure(const std::string& name);

private:
    std::int32_t FindProcedure(const std::string& name) const;
    void HandleRunEnded(IEMMacro* macro);

    // Creator may be empty, in which case IsProcedure still answers true but CreateProcedure
    // raises EUnknownMethod.
    struct TProcedureCreatorRec {
        std::string Name;
        TCreateProcedureMethod Creator;
    };
    std::vector<TProcedureCreatorRec> FProcedures; // by name without regard to case
    // Sorted by procedure name in the same way as the procedures. RegisterCommandEditor finds its
    // place by binary search, so entries must not be added in any other order.
    std::vector<std::pair<std::string, Rtl::Intf<IMacroCommandEditor>>> FEditors;
    // Kept as the concrete class, not as IMacroFactory, so that the destructor can reach FEngine.
    Rtl::Intf<TMacroFactory> FFactory;
    // A counted reference, so the macro stays alive during its run even if the caller releases it.
    Rtl::Intf<IEMMacro> FActiveMacro;
};

} // namespace BaseModel
