/*
 * Turns macro text into a tree of nodes, runs that tree and writes it back out as text. The parser
 * reads tokens from a configured tokenizer and gets new nodes from the factory, which asks the
 * engine's table of registered procedures whether a name is a call. Running goes down from
 * compound statement to statement, expression and factor, and results come back up through IValue
 * objects. The writer is a visitor that gathers one statement at a time in its active line. The
 * engine keeps procedures and command editors sorted by name without regard to case, and holds the
 * active macro until its run reports the end.
 */
#include "model/impZDMacro.h"

#include "foundation/base/objects/QblDataList.h"
#include "foundation/base/strings/QblTokenizer.h"
#include "persistence/uZDSystem.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstdio>

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseModel {

namespace {

// Spells the enumerator for the messages of ExpectText and ExpectType. The switch has no default,
// so a type without a case ends in the empty string below it.
const char* TokenTypeName(TTokenType type) {
    switch (type) {
    case TTokenType::ttComment: return "ttComment";
    case TTokenType::ttEof: return "ttEof";
    case TTokenType::ttError: return "ttError";
    case TTokenType::ttHexDecimal: return "ttHexDecimal";
    case TTokenType::ttIdentifier: return "ttIdentifier";
    case TTokenType::ttInteger: return "ttInteger";
    case TTokenType::ttKeyword: return "ttKeyword";
    case TTokenType::ttReal: return "ttReal";
    case TTokenType::ttSpecialChar: return "ttSpecialChar";
    case TTokenType::ttString: return "ttString";
    }
    return "";
}

// Each label is padded to 13 characters, the length of "reserved word", so that the token text
// starts in the same column of every line in CreateTokenList. A new label needs the same width.
const char* TokenKindLabel(TTokenType type) {
    switch (type) {
    case TTokenType::ttComment: return "comment      ";
    case TTokenType::ttEof: return "end of file  ";
    case TTokenType::ttError: return "error        ";
    case TTokenType::ttHexDecimal: return "hex number   ";
    case TTokenType::ttIdentifier: return "identifier   ";
    case TTokenType::ttInteger: return "integer      ";
    case TTokenType::ttKeyword: return "reserved word";
    case TTokenType::ttReal: return "real         ";
    case TTokenType::ttSpecialChar: return "special char ";
    case TTokenType::ttString: return "string       ";
    }
    return "";
}

// Pads with spaces and never cuts: 42 at width 5 gives three spaces and "42", while 123456 at
// width 5 comes back whole and pushes the rest of the line to the right.
std::string PadLeft(std::int32_t value, std::size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

// Being noreturn, it lets TNativeFunctionCall::Execute test a pointer, raise, and go on using that
// pointer without an else branch.
[[noreturn]] void RaiseMacro(const std::string& message, std::int32_t number) {
    throw EEMMacro(message, number, NelkoES_Warning);
}

} // namespace

// The result is the writer's active line, not the collected lines. A number or a call gives just
// its own text, a simple statement gives its text with the two leading spaces, and a block gives
// the text of its last statement, because each statement starts the active line anew. The list is
// declared before the writer, which keeps only a raw pointer to it, and so is destroyed after it.
std::string DescribeBySource(IVisited* node) {
    Rtl::TOwned<Rtl::TStringList> lines(Rtl::NewOwned<Rtl::TStringList>());
    Intf<TMacroSourceCodeWriter> writer(Rtl::New<TMacroSourceCodeWriter>());
    writer->SetStrings(lines.get());
    node->Accept(writer.get());
    return writer->GetActiveLine();
}

// ---- Nodes

void TBlock::Accept(IMacroVisitor* visitor) { visitor->VisitBlock(this); }
// Empties the list inside the compound statement and keeps the compound itself, so whoever holds
// that compound sees the empty list too.
void TBlock::Clear() {
    if (FCompound) FCompound->GetStatements().clear();
}

void TCompoundStatement::Accept(IMacroVisitor* visitor) { visitor->VisitCompoundStatement(this); }
void TCompoundStatement::Execute(IEMMacro* macro) {
    // The loop runs over a copy of the list. A statement that changes the list while it runs
    // cannot upset the iteration, and the copied references keep each statement alive until the
    // loop ends. An exception from one statement skips the rest.
    for (const Intf<IStatement>& statement : TStatementList(FStatements))
        if (statement) statement->Execute(macro);
}

void TSimpleStatement::Accept(IMacroVisitor* visitor) { visitor->VisitSimpleStatement(this); }
// There are two forms. With an expression, the right side is executed first, because a call has
// its result only after Execute, and the object it yields is then stored in the designator, which
// is not executed itself. Without an expression the designator is executed, which is how a bare
// call such as Foo(1) runs.
void TSimpleStatement::Execute(IEMMacro* macro) {
    if (FExpression) {
        FExpression->Execute(macro);
        Intf<IValue> value = FExpression->GetValue();
        Intf<IInterface> object = value ? value->GetAsObject() : nullptr;
        // The designator's value object is changed in place rather than replaced, so every
        // statement that refers to the same variable node finds the new object. A missing value
        // arrives here as a null object.
        if (FDesignator) FDesignator->GetValue()->SetAsObject(object.get());
    } else if (FDesignator) {
        FDesignator->Execute(macro);
    }
}

void TExpression::Accept(IMacroVisitor* visitor) { visitor->VisitExpression(this); }
// Only a single child is passed on. With no child, or with several, nothing is executed and
// GetValue returns null, since no operator is applied at this level. Execute has to come before
// GetValue whenever a call lies below.
void TExpression::Execute(IEMMacro* macro) {
    if (FItems.size() == 1) FItems[0]->Execute(macro);
}
// Callers have to allow for null, as TSimpleStatement::Execute and TNativeFunctionCall::Execute
// do.
Intf<IValue> TExpression::GetValue() { return FItems.size() == 1 ? FItems[0]->GetValue() : nullptr; }

void TSimpleExpression::Accept(IMacroVisitor* visitor) { visitor->VisitSimpleExpression(this); }
// Follows the same rule of exactly one child as TExpression, one level further down.
void TSimpleExpression::Execute(IEMMacro* macro) {
    if (FItems.size() == 1) FItems[0]->Execute(macro);
}
Intf<IValue> TSimpleExpression::GetValue() { return FItems.size() == 1 ? FItems[0]->GetValue() : nullptr; }

void TTerm::Accept(IMacroVisitor* visitor) { visitor->VisitTerm(this); }
// The child here is a factor, so this is the step where a call nested in an expression finally
// runs, after the expression and the simple expression have passed the request down.
void TTerm::Execute(IEMMacro* macro) {
    if (FItems.size() == 1) FItems[0]->Execute(macro);
}
// Passes on the very object the factor returns, so for a TFactor the caller holds the factor's own
// value and not a copy of it.
Intf<IValue> TTerm::GetValue() { return FItems.size() == 1 ? FItems[0]->GetValue() : nullptr; }

// The value object is made up front so that the literal constructors can fill it at once and a
// call can write its result into GetValue() without testing for null.
TFactor::TFactor() : FValue(Rtl::New<TValue>()) {}

// Literals receive their value at construction. Their Execute is the empty one inherited from
// TMacroToken, so running a macro leaves the value as it was.
TStringFactor::TStringFactor(const std::string& text) { FValue->SetAsString(text); }
void TStringFactor::Accept(IMacroVisitor* visitor) { visitor->VisitStringFactor(this); }

TNumberFactor::TNumberFactor(double value) { FValue->SetAsNumber(value); }
void TNumberFactor::Accept(IMacroVisitor* visitor) { visitor->VisitNumberFactor(this); }

void TVariable::Accept(IMacroVisitor* visitor) { visitor->VisitVariable(this); }

void TMethodDesignator::Accept(IMacroVisitor* visitor) { visitor->VisitMethodDesignator(this); }
// Puts dots between the elements only: "pages" and "first" give "pages.first", and an empty path
// gives an empty string.
std::string TMethodDesignator::JoinedPath() const {
    std::string text;
    for (std::size_t i = 0; i < FPath.size(); ++i) text += (i ? "." : "") + FPath[i];
    return text;
}

void TExpressionList::Accept(IMacroVisitor* visitor) { visitor->VisitExpressionList(this); }
// Runs the expressions from left to right over a copy of the list, so the order in the text is the
// order of evaluation. Null entries are skipped.
void TExpressionList::Execute(IEMMacro* macro) {
    for (const Intf<IExpression>& e : std::vector<Intf<IExpression>>(FItems))
        if (e) e->Execute(macro);
}
// With two items, the indexes 0 and 1 are valid, while -1 and 2 raise EListError. ParameterValue
// tests the range itself first because it wants null instead of this exception.
Intf<IExpression> TExpressionList::GetItems(std::int32_t index) {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[static_cast<std::size_t>(index)];
}

void TProcedureCall::Accept(IMacroVisitor* visitor) { visitor->VisitProcedureCall(this); }
// The base class runs only the arguments; the action of the call belongs to derived classes.
// Without a parameter list there is nothing to do.
void TProcedureCall::Execute(IEMMacro* macro) {
    if (FParameters) FParameters->Execute(macro);
}
// Null covers three cases alike: no parameter list, an index outside it, and an expression without
// a value. For Foo(1, 2), index 2 gives null.
Intf<IValue> TProcedureCall::ParameterValue(std::int32_t index) {
    if (!FParameters || index < 0 || index >= FParameters->GetCount()) return nullptr;
    Intf<IExpression> e = FParameters->GetItems(index);
    return e ? e->GetValue() : nullptr;
}

// Finds the target in stages and then calls it. For doc.pages.first.Print(2) the variable is doc,
// the path is "pages.first", the function is Print and the argument list holds 2. Each stage that
// fails raises EEMMacro with its own number, 1178 for the variable, 1177 for its object, 1176 for
// the interface and 1175 for the path, so the number tells how far the call got.
void TNativeFunctionCall::Execute(IEMMacro*) {
    Intf<IVariable> variable = GetVariable();
    if (!variable) RaiseMacro("No variable associated with function call \"" + GetName() + "\"", 1178);
    // The object is read at run time and not while parsing, so an assignment made by an earlier
    // statement is the one that counts.
    Intf<IValue> value = variable->GetValue();
    Intf<IInterface> object = value ? value->GetAsObject() : nullptr;
    if (!object) RaiseMacro("Variable " + variable->GetName() + " is unassigned", 1177);
    // Supports answers with null when the object lacks the interface, which leaves room for the
    // macro message below.
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(object);
    if (!root)
        RaiseMacro("The object associated with variable \"" + variable->GetName() +
                       "\" does not implement the IEMRoot interface",
                   1176);
    Intf<IMethodDesignator> method = GetMethodDesignator();
    if (method && !method->GetPath().empty()) {
        // EvaluatePath takes the members as one dotted string, so the elements are joined again
        // here.
        std::string path;
        for (const std::string& element : method->GetPath()) path += (path.empty() ? "" : ".") + element;
        Intf<IEMRoot> target = root->EvaluatePath(path);
        if (!target)
            RaiseMacro("Unable to find the object represented by the \"" + variable->GetName() + "." + path + "." +
                           GetName() + "\" path",
                       1175);
        // From here on root is the object at the end of the path, and the function is called on
        // that one and not on the variable's object.
        root = target;
    }
    std::vector<Rtl::Variant> arguments;
    if (Intf<IExpressionList> parameters = GetParameters()) {
        for (std::int32_t i = 0; i < parameters->GetCount(); ++i) {
            Intf<IValue> v = parameters->GetItems(i)->GetValue();
            // An argument without a value becomes an empty Variant instead of being left out, so
            // that the arguments after it keep their positions.
            Rtl::Variant argument = v ? v->GetAsVariant() : Rtl::Variant();
            // An argument that holds an interface may itself be a variable. In that case the
            // variable's value is passed in its place, one level deep; other interfaces and plain
            // values go through unchanged.
            if (argument.VarType() == Rtl::varUnknown)
                if (Intf<IVariable> var = Rtl::Supports<IVariable>(argument.AsInterface())) argument = var->GetValue()->GetAsVariant();
            arguments.push_back(argument);
        }
    }
    Intf<IInterface> result = root->CallFunction(GetName(), arguments);
    // The result goes into this node's own value, where the enclosing expression or assignment
    // picks it up through GetValue.
    GetValue()->SetAsObject(result.get());
}

// Names the target only, without the function or its arguments: doc.pages.Print(2) is described as
// "doc.pages", and doc.Print(2) as "doc".
std::string TNativeFunctionCall::GetDescription() {
    std::string text = GetVariable() ? GetVariable()->GetName() : std::string();
    if (Intf<IMethodDesignator> method = GetMethodDesignator()) {
        std::string path;
        for (const std::string& element : method->GetPath()) path += (path.empty() ? "" : ".") + element;
        if (!path.empty()) text += "." + path;
    }
    return text;
}

// ---- Visitors

void TMacroVisitor::VisitList(const std::vector<Intf<IVisited>>& list) {
    // Null entries are passed over, so a tree with gaps can still be visited.
    for (const Intf<IVisited>& item : list)
        if (item) item->Accept(this);
}
// The children are copied into a list of IVisited because a vector of one interface type cannot
// stand in for a vector of another. The copy also holds a reference to each child during the
// visit.
void TMacroVisitor::VisitExpressionList(IExpressionList* node) {
    std::vector<Intf<IVisited>> list;
    for (std::int32_t i = 0; i < node->GetCount(); ++i) list.emplace_back(node->GetItems(i).get());
    VisitList(list);
}
void TMacroVisitor::VisitExpression(IExpression* node) {
    std::vector<Intf<IVisited>> list(node->GetSimpleExpressions().begin(), node->GetSimpleExpressions().end());
    VisitList(list);
}
void TMacroVisitor::VisitSimpleExpression(ISimpleExpression* node) {
    std::vector<Intf<IVisited>> list(node->GetTerms().begin(), node->GetTerms().end());
    VisitList(list);
}
void TMacroVisitor::VisitTerm(ITerm* node) {
    std::vector<Intf<IVisited>> list(node->GetFactors().begin(), node->GetFactors().end());
    VisitList(list);
}

// For example, abc is written as 'abc', and it's is written as "it's".
std::string TMacroSourceCodeWriter::QuoteString(const std::string& text) {
    if (text.find('\'') != std::string::npos) return "\"" + text + "\"";
    return "'" + text + "'";
}

// The target list is optional. Without it the active line is still built, but finished lines go
// nowhere.
void TMacroSourceCodeWriter::AddLine(const std::string& line) {
    if (FLines) FLines->Add(line);
}

// The notes are written ahead of the word Macro because TQXMParser::Parse takes the comments found
// in that place as the notes. This order is what lets a written macro be read back with its notes.
void TMacroSourceCodeWriter::VisitMacro(IEMMacro* macro) {
    if (FLines) {
        // The earlier content of the list is discarded. BeginUpdate must be matched by EndUpdate
        // on the failing path as well, or the list would stay in its updating state; hence the
        // catch that ends the update and rethrows.
        FLines->BeginUpdate();
        try {
            FLines->Clear();
        } catch (...) {
            FLines->EndUpdate();
            throw;
        }
        FLines->EndUpdate();
    }
    if (!macro->GetNotes().empty()) AddLine("{ " + macro->GetNotes() + " }");
    // The name comes from a separate interface. A macro that does not support it is written with
    // an empty name, which still leaves the string token the parser requires.
    Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(Intf<IInterface>(macro));
    AddLine("Macro '" + (named ? named->GetName() : std::string()) + "'");
    if (Intf<IBlock> block = macro->GetMainBlock()) block->Accept(this);
}

// Both words are written even for an empty block, since ParseBlock insists on them.
void TMacroSourceCodeWriter::VisitBlock(IBlock* node) {
    AddLine("Begin");
    if (Intf<ICompoundStatement> compound = node->GetCompoundStatement()) compound->Accept(this);
    AddLine("End");
}

void TMacroSourceCodeWriter::VisitCompoundStatement(ICompoundStatement* node) {
    for (const Intf<IStatement>& statement : TStatementList(node->GetStatements()))
        if (statement) statement->Accept(this);
}

// The comment goes on its own lines ahead of the statement, where ParseStatement will find it
// again. A comment without a carriage return is written after a semicolon; one with a carriage
// return needs braces, because a semicolon comment reaches only to the end of its line.
void TMacroSourceCodeWriter::VisitSimpleStatement(ISimpleStatement* node) {
    const std::string comment = node->GetComment();
    if (!comment.empty()) AddLine(comment.find('\r') == std::string::npos ? "  ; " + comment : "  { " + comment + " }");
    // Starts the statement's text afresh; the visits below append to it. It is not emptied after
    // AddLine, and DescribeBySource depends on that.
    FActiveLine = "  ";
    if (Intf<IDesignator> designator = node->GetDesignator()) designator->Accept(this);
    if (Intf<IExpression> expression = node->GetExpression()) {
        FActiveLine += " = ";
        expression->Accept(this);
    }
    AddLine(FActiveLine);
}

void TMacroSourceCodeWriter::VisitVariable(IVariable* node) { FActiveLine += node->GetName(); }

// Writes dots between the elements only. VisitProcedureCall adds the dot before the path and the
// one after it.
void TMacroSourceCodeWriter::VisitMethodDesignator(IMethodDesignator* node) {
    for (std::size_t i = 0; i < node->GetPath().size(); ++i) FActiveLine += (i ? "." : "") + node->GetPath()[i];
}

// Produces three shapes: Foo for a registered procedure, doc.Print for a function of a variable's
// object, and doc.pages.Print when a path lies between the two.
void TMacroSourceCodeWriter::VisitProcedureCall(IProcedureCall* node) {
    Intf<IVariable> variable = node->GetVariable();
    if (variable) FActiveLine += variable->GetName();
    Intf<IMethodDesignator> method = node->GetMethodDesignator();
    if (method && !method->GetPath().empty()) {
        if (variable) FActiveLine += ".";
        method->Accept(this);
        FActiveLine += "." + node->GetName();
    } else {
        FActiveLine += (variable ? "." : "") + node->GetName();
    }
    // No list means no parentheses. ParseParameters returns null for "()", so a call read as Foo()
    // is written as Foo, which parses to the same tree.
    if (Intf<IExpressionList> parameters = node->GetParameters()) {
        FActiveLine += "(";
        parameters->Accept(this);
        FActiveLine += ")";
    }
}

// Replaces the inherited walk because the commas have to go between the items. The separator
// depends on the index alone, so a null item still keeps its comma.
void TMacroSourceCodeWriter::VisitExpressionList(IExpressionList* node) {
    for (std::int32_t i = 0; i < node->GetCount(); ++i) {
        if (i) FActiveLine += ", ";
        if (Intf<IExpression> e = node->GetItems(i)) e->Accept(this);
    }
}

// ParseFactor reads numbers with StrToFloat, so both conversions have to agree on the number
// format for a written macro to be read back.
void TMacroSourceCodeWriter::VisitNumberFactor(INumberFactor* node) {
    FActiveLine += Rtl::FloatToStr(node->GetValue()->GetAsNumber());
}

void TMacroSourceCodeWriter::VisitStringFactor(IStringFactor* node) {
    FActiveLine += QuoteString(node->GetValue()->GetAsString());
}

// ---- Grammar

void TGrammar::AddReservedWord(const std::string& word) {
    // The word is kept here and also given to the tokenizer, which must know it to report
    // ttKeyword, the type IsReserved looks for. Without a tokenizer only the grammar knows the
    // word.
    FWords.push_back(word);
    if (FTokenizer) FTokenizer->Keywords()->Add(word);
}

bool TGrammar::IsReservedWord(const std::string& word) const {
    return std::any_of(FWords.begin(), FWords.end(), [&](const std::string& w) { return Rtl::SameText(w, word); });
}

// Call this before the tokenizer analyzes any text, since these settings decide how the text is
// cut into tokens. The reserved words reach the tokenizer only through the grammar, so the grammar
// has to be built on this same tokenizer.
void ConfigureMacroTokenizer(TQblTokenizer* tokenizer, TGrammar* grammar) {
    tokenizer->SetAdditionalChars("_");
    tokenizer->SetAllowIdentifier(true);
    // These are exactly the marks the parser asks for through IsText and ExpectText. A new mark in
    // the grammar has to be added here as well.
    tokenizer->SetSpecialChars("(),=.");
    tokenizer->SetCommentLine(";");
    tokenizer->SetCommentBegin("{");
    tokenizer->SetCommentEnd("}");
    // Matches the comparison without regard to case in IsReserved, so "begin" and "BEGIN" both
    // open a block.
    tokenizer->SetKeywordsCaseSensitive(false);
    // A word in this list is no longer an identifier, so a statement cannot start with it and it
    // cannot name a variable.
    for (const char* word : {"Macro", "BeginNotes", "EndNotes", "Begin", "End"}) grammar->AddReservedWord(word);
}

// ---- Parser

TToken* TQXMParser::Current() const { return FTokenizer->GetToken(FIndex); }
// Counts raw tokens, so a comment in between is seen as a token and not skipped.
TToken* TQXMParser::Peek(int ahead) const { return FTokenizer->GetToken(FIndex + ahead); }

std::string TQXMParser::Position() const {
    TToken* token = Current();
    if (!token && FTokenizer->GetCount() > 0) token = FTokenizer->GetToken(FTokenizer->GetCount() - 1);
    return "Line " + std::to_string(token ? token->Row() : 0) + ", Col " + std::to_string(token ? token->Column() : 0);
}

// Moves over comments while saving their text for TakeComment. Because Next calls this after every
// step, the parsing methods do not meet a comment as the current token.
void TQXMParser::SkipComments() {
    while (TToken* token = Current()) {
        if (token->Token() != TTokenType::ttComment) break;
        FComments.push_back(token->Text());
        ++FIndex;
    }
}

// The index moves only while there is a current token, so repeated calls at the end cannot run
// further away.
void TQXMParser::Next() {
    if (Current()) ++FIndex;
    SkipComments();
}

// Joins the waiting comments and empties the list, so each comment is handed out once. Comments
// "a" and "b" become two lines joined by a carriage return and line feed, and that carriage return
// makes the writer choose braces. A comment that follows a statement on the same line is still
// waiting when the next statement starts, and so goes to that next one.
std::string TQXMParser::TakeComment() {
    std::string text;
    for (std::size_t i = 0; i < FComments.size(); ++i) text += (i ? "\r\n" : "") + FComments[i];
    FComments.clear();
    return text;
}

// The token type is tested as well as the text, so a string literal holding "(" is not mistaken
// for a parenthesis.
bool TQXMParser::IsText(const std::string& text) const {
    TToken* token = Current();
    return token && token->Token() == TTokenType::ttSpecialChar && token->Text() == text;
}

bool TQXMParser::IsReserved(const std::string& word) const {
    TToken* token = Current();
    return token && token->Token() == TTokenType::ttKeyword && Rtl::SameText(token->Text(), word);
}

// Consumes the token on a match; on a mismatch it raises 1166 and leaves the index where it was.
// The text is compared exactly, with regard to case.
void TQXMParser::ExpectText(const std::string& text, TTokenType type) {
    TToken* token = Current();
    if (token && token->Token() == type && token->Text() == text) {
        Next();
        return;
    }
    throw EExpected(Position() + ": Expected token \"" + text + "\" of type " + TokenTypeName(type) +
                        ", but found token \"" + (token ? token->Text() : std::string()) + "\"",
                    1166, NelkoES_Warning);
}

// A token the tokenizer itself marked as an error gives 1167, and a valid token of the wrong type
// gives 1168. Running out of tokens is reported as ttEof with empty text.
void TQXMParser::ExpectType(TTokenType type) {
    TToken* token = Current();
    if (token && token->Token() == type) {
        Next();
        return;
    }
    if (token && token->Token() == TTokenType::ttError)
        throw EExpected(Position() + ": Expected token type " + TokenTypeName(type) + ", but found invalid token \"" +
                            token->Text() + "\"",
                        1167, NelkoES_Warning);
    throw EExpected(Position() + ": Expected token type " + TokenTypeName(type) + ", but found token \"" +
                        (token ? token->Text() : std::string()) + "\" of type " +
                        TokenTypeName(token ? token->Token() : TTokenType::ttEof),
                    1168, NelkoES_Warning);
}

void TQXMParser::ExpectReserved(const std::string& word) {
    if (IsReserved(word)) {
        Next();
        return;
    }
    TToken* token = Current();
    throw EExpected(Position() + ": Expected reserved word \"" + word + "\", but found token \"" +
                        (token ? token->Text() : std::string()) + "\"",
                    1169, NelkoES_Warning);
}

// The main block is set only after the whole text has been accepted, so a syntax error leaves the
// macro with its former block. The notes, and the variables added by ParseDesignator, are already
// changed by then.
void TQXMParser::Parse(IEMMacro* macro) {
    if (!FTokenizer || FTokenizer->GetCount() == 0) return;
    FMacro = macro;
    FIndex = 0;
    FComments.clear();
    // Next skips comments only after a step, so those ahead of the very first token need this
    // call.
    SkipComments();
    macro->SetNotes(TakeComment());
    ExpectReserved("Macro");
    // The name after the word Macro must be present, but its text is not stored.
    ExpectType(TTokenType::ttString);
    Intf<IBlock> block = ParseBlock();
    // One trailing token (such as a full stop) may follow the block.
    if (Current() && Current()->Token() != TTokenType::ttEof) Next();
    // A null token is not accepted here, so the token list has to finish with an explicit ttEof
    // token.
    ExpectType(TTokenType::ttEof);
    macro->SetMainBlock(block.get());
}

Intf<IBlock> TQXMParser::ParseBlock() {
    Intf<IBlock> block = FFactory->CreateBlock();
    Intf<ICompoundStatement> compound = FFactory->CreateCompoundStatement();
    compound->SetStatements(FFactory->CreateStatementList());
    block->SetCompoundStatement(compound.get());
    FComments.clear(); // comments before "Begin" belong to no statement
    ExpectReserved("Begin");
    // Each statement starts with an identifier, so the loop stops at the first token of another
    // type. If that token is not End, the ExpectReserved call after the loop reports it.
    while (Current() && Current()->Token() == TTokenType::ttIdentifier)
        compound->GetStatements().emplace_back(ParseStatement().get());
    // Comments after the last statement have no statement to belong to and are dropped.
    FComments.clear();
    ExpectReserved("End");
    return block;
}

Intf<ISimpleStatement> TQXMParser::ParseStatement() {
    Intf<ISimpleStatement> statement = FFactory->CreateSimpleStatement();
    // The comment has to be taken before the designator is parsed, because parsing moves on and
    // may already collect the comments of the next statement.
    statement->SetComment(TakeComment());
    Intf<IDesignator> designator = ParseDesignator();
    statement->SetDesignator(designator.get());
    // Without "=" the designator stands alone. That form is meant for calls; a lone variable name
    // parses as well and does nothing when executed.
    if (IsText("=")) {
        Next();
        statement->SetExpression(ParseExpression().get());
    }
    return statement;
}

// Tries a registered procedure first, then a call on a variable's object, then a plain variable. A
// procedure name therefore wins over a variable of the same name. The current token must be an
// identifier, which both ParseBlock and ParseFactor check before calling.
Intf<IDesignator> TQXMParser::ParseDesignator() {
    TToken* token = Current();
    const std::string name = token->Text();
    if (FFactory->IsProcedure(name)) {
        Intf<IProcedureCall> call;
        try {
            call = FFactory->CreateProcedureCall(name);
        } catch (const EUnknownMethod& e) {
            // Raised again under the same number only to put the line and column in front of the
            // message, which the engine does not know.
            throw EUnknownMethod(Position() + ": " + e.Message(), 1174, NelkoES_Warning);
        }
        Next();
        if (IsText("(")) call->SetParameters(ParseParameters().get());
        return Intf<IDesignator>(call.get());
    }
    // The name itself has not been consumed yet, so the token after it decides the case, and an
    // error about an undeclared variable still reports the position of the name.
    TToken* after = Peek(1);
    if (after && after->Token() == TTokenType::ttSpecialChar && after->Text() == ".") {
        // A variable in front of a dot must already be known to the macro, unlike a plain name,
        // which is declared on first use below.
        Intf<IVariable> variable = FMacro->GetVariable(name);
        if (!variable) throw EExpected(Position() + ": Undeclared variable \"" + name + "\"", 1170, NelkoES_Warning);
        Next();
        Intf<IProcedureCall> call = FFactory->CreateMethodCall();
        call->SetVariable(variable.get());
        Intf<IMethodDesignator> path;
        // A member followed by another dot belongs to the path, and the last member is the
        // function name. For a.b.c.Run the path is b, c and the name is Run; for a.Run no path
        // node is made at all.
        for (;;) {
            ExpectText(".", TTokenType::ttSpecialChar);
            TToken* member = Current();
            // The text is saved before ExpectType moves on. If there is no token, ExpectType
            // raises the error.
            const std::string memberName = member ? member->Text() : std::string();
            ExpectType(TTokenType::ttIdentifier);
            if (IsText(".")) {
                if (!path) path = FFactory->CreateMethodDesignator();
                path->AddExpression(memberName);
                continue;
            }
            call->SetName(memberName);
            break;
        }
        if (path) call->SetMethodDesignator(path.get());
        if (IsText("(")) call->SetParameters(ParseParameters().get());
        return Intf<IDesignator>(call.get());
    }
    // The first mention declares the variable, on either side of "=": in x = y both x and y are
    // added if they are new. Later mentions use the node the macro returns for that name.
    Intf<IVariable> variable = FMacro->GetVariable(name);
    if (!variable) {
        variable = FFactory->CreateVariable(name);
        FMacro->AddVariable(variable.get());
    }
    Next();
    return Intf<IDesignator>(variable.get());
}

Intf<IExpressionList> TQXMParser::ParseParameters() {
    // After the opening parenthesis come either ")" or one or more expressions with commas between
    // them. In Foo(1,) the comma is followed by ")" and ParseFactor raises 1172.
    ExpectText("(", TTokenType::ttSpecialChar);
    if (IsText(")")) {
        Next();
        return nullptr; // "()" is a call without a parameter list
    }
    Intf<IExpressionList> list = FFactory->CreateExpressionList();
    list->Add(ParseExpression().get());
    while (IsText(",")) {
        Next();
        list->Add(ParseExpression().get());
    }
    ExpectText(")", TTokenType::ttSpecialChar);
    return list;
}

// The language has no operators, so every expression is one simple expression with one term with
// one factor. The levels are still built, because Execute, GetValue and the visitors go down
// through them.
Intf<IExpression> TQXMParser::ParseExpression() {
    Intf<IExpression> expression = FFactory->CreateExpression();
    Intf<ISimpleExpression> simple = FFactory->CreateSimpleExpression();
    Intf<ITerm> term = FFactory->CreateTerm();
    term->AddFactor(ParseFactor().get());
    simple->AddTerm(term.get());
    expression->AddSimpleExpression(simple.get());
    return expression;
}

// Identifiers go back to ParseDesignator, so a call may be the argument of another call, as in
// Foo(Bar(1)). A literal is read from its token before Next moves on. Other token types, including
// ttHexDecimal, raise 1172.
Intf<IFactor> TQXMParser::ParseFactor() {
    TToken* token = Current();
    const TTokenType type = token ? token->Token() : TTokenType::ttEof;
    if (type == TTokenType::ttIdentifier) return Intf<IFactor>(ParseDesignator().get());
    if (type == TTokenType::ttInteger || type == TTokenType::ttReal) {
        Intf<INumberFactor> number = FFactory->CreateNumberFactor(Rtl::StrToFloat(token->Text()));
        Next();
        return Intf<IFactor>(number.get());
    }
    if (type == TTokenType::ttString) {
        Intf<IStringFactor> text = FFactory->CreateStringFactor(token->Text());
        Next();
        return Intf<IFactor>(text.get());
    }
    throw EEMMacro(Position() + ": Expected string, number, or identifier. Found " +
                       (token ? token->Text() : std::string()),
                   1172, NelkoES_Warning);
}

// ---- Factory

Intf<IBlock> TMacroFactory::CreateBlock() { return Intf<IBlock>(Rtl::New<TBlock>()); }
Intf<ICompoundStatement> TMacroFactory::CreateCompoundStatement() {
    return Intf<ICompoundStatement>(Rtl::New<TCompoundStatement>());
}
Intf<IExpression> TMacroFactory::CreateExpression() { return Intf<IExpression>(Rtl::New<TExpression>()); }
Intf<IExpressionList> TMacroFactory::CreateExpressionList() {
    return Intf<IExpressionList>(Rtl::New<TExpressionList>());
}
// The function name is not known yet when the parser needs the node; ParseDesignator sets it after
// it has read the path.
Intf<IProcedureCall> TMacroFactory::CreateMethodCall() {
    return Intf<IProcedureCall>(Rtl::New<TNativeFunctionCall>(""));
}
Intf<IMethodDesignator> TMacroFactory::CreateMethodDesignator() {
    return Intf<IMethodDesignator>(Rtl::New<TMethodDesignator>());
}
Intf<INumberFactor> TMacroFactory::CreateNumberFactor(double value) {
    return Intf<INumberFactor>(Rtl::New<TNumberFactor>(value));
}
// Without an engine there are no registered procedures, so every name is unknown.
Intf<IProcedureCall> TMacroFactory::CreateProcedureCall(const std::string& name) {
    if (!FEngine) throw EUnknownMethod("Unknown method: \"" + name + "\"", 1174, NelkoES_Warning);
    return FEngine->CreateProcedure(name);
}
Intf<ISimpleExpression> TMacroFactory::CreateSimpleExpression() {
    return Intf<ISimpleExpression>(Rtl::New<TSimpleExpression>());
}
Intf<ISimpleStatement> TMacroFactory::CreateSimpleStatement() {
    return Intf<ISimpleStatement>(Rtl::New<TSimpleStatement>());
}
Intf<IStringFactor> TMacroFactory::CreateStringFactor(const std::string& text) {
    return Intf<IStringFactor>(Rtl::New<TStringFactor>(text));
}
Intf<ITerm> TMacroFactory::CreateTerm() { return Intf<ITerm>(Rtl::New<TTerm>()); }
Intf<IVariable> TMacroFactory::CreateVariable(const std::string& name) {
    return Intf<IVariable>(Rtl::New<TVariable>(name));
}
// Without an engine no name counts as a procedure, and the parser treats all plain names as
// variables.
bool TMacroFactory::IsProcedure(const std::string& name) { return FEngine && FEngine->IsProcedure(name); }

// ---- Engine

std::int32_t CheckParameterCount(std::int32_t expected, std::int32_t actual, const std::string& name) {
    // Surplus arguments are accepted: 2 expected and 3 given returns 3, while 1 given raises the
    // error.
    if (actual >= expected) return actual;
    throw EInvalidParameterCount("Not enough parameters (" + std::to_string(actual) + ") to callmethod " + name +
                                     ". " + std::to_string(expected) + " parameter(s) expected",
                                 1165, NelkoES_Warning);
}

// The engine holds a counted reference to the factory and the factory only a raw pointer back, so
// the two do not keep each other alive.
TEMMacroEngine::TEMMacroEngine() : FFactory(Rtl::New<TMacroFactory>(this)) {}

TEMMacroEngine::~TEMMacroEngine() {
    // Others, such as a parser, may still hold the factory when the engine goes. Clearing the
    // pointer makes the factory act as one without an engine instead of reaching into a destroyed
    // object.
    if (FFactory) FFactory->FEngine = nullptr;
}

// A request for IMacroFactory is answered by the owned factory, so the interface returned belongs
// to that object and not to the engine.
Rtl::HRESULT TEMMacroEngine::QueryInterface(const Rtl::TGUID& iid, void** obj) {
    if (iid == IMacroFactory::IID && FFactory) return FFactory->QueryInterface(iid, obj);
    return TInterfacedObject::QueryInterface(iid, obj);
}

// A binary search, valid only while the table is sorted by CompareText, the order
// RegisterProcedure keeps. It returns -1 for an unknown name.
std::int32_t TEMMacroEngine::FindProcedure(const std::string& name) const {
    auto it = std::lower_bound(FProcedures.begin(), FProcedures.end(), name,
                               [](const TProcedureCreatorRec& r, const std::string& n) { return Rtl::CompareText(r.Name, n) < 0; });
    // The search stops at the first entry that is not less than the name, which may be a
    // different, larger one; the comparison tells the two apart.
    if (it != FProcedures.end() && Rtl::SameText(it->Name, name)) return static_cast<std::int32_t>(it - FProcedures.begin());
    return -1;
}

// Names differing only in case count as duplicates, so "Print" and "PRINT" cannot both be
// registered. The check comes before any change, and inserting at the lower bound keeps the order
// FindProcedure needs.
void TEMMacroEngine::RegisterProcedure(const std::string& name, const TCreateProcedureMethod& creator) {
    if (FindProcedure(name) >= 0) throw EDuplicateKey("List does not allow duplicates!");
    auto it = std::lower_bound(FProcedures.begin(), FProcedures.end(), name,
                               [](const TProcedureCreatorRec& r, const std::string& n) { return Rtl::CompareText(r.Name, n) < 0; });
    FProcedures.insert(it, TProcedureCreatorRec{name, creator});
}

// An unknown name is ignored, so a caller need not know whether it is registered.
void TEMMacroEngine::UnregisterProcedure(const std::string& name) {
    const std::int32_t index = FindProcedure(name);
    if (index >= 0) FProcedures.erase(FProcedures.begin() + index);
}

Intf<IProcedureCall> TEMMacroEngine::CreateProcedure(const std::string& name) {
    const std::int32_t index = FindProcedure(name);
    Intf<IProcedureCall> call;
    if (index >= 0 && FProcedures[static_cast<std::size_t>(index)].Creator)
        call = FProcedures[static_cast<std::size_t>(index)].Creator(name);
    // A creator that makes nothing for the name (it may answer to one spelling only) is an unknown method too.
    if (!call) throw EUnknownMethod("Unknown method: \"" + name + "\"", 1174, NelkoES_Warning);
    // The call gets the spelling used by the caller, whatever name the creator gave it, so the
    // source writer repeats the macro's own spelling.
    call->SetName(name);
    return call;
}

// Only looks and changes nothing: a gap at either level gives null. CreateFirstTerm is the
// counterpart that fills the gaps.
Intf<ITerm> TEMMacroEngine::GetFirstTerm(IExpression* expression) {
    if (!expression || expression->GetSimpleExpressions().empty()) return nullptr;
    const Intf<ISimpleExpression>& simple = expression->GetSimpleExpressions().front();
    if (!simple || simple->GetTerms().empty()) return nullptr;
    return simple->GetTerms().front();
}

Intf<IFactor> TEMMacroEngine::GetFirstFactor(IExpression* expression) {
    Intf<ITerm> term = GetFirstTerm(expression);
    if (!term || term->GetFactors().empty()) return nullptr;
    return term->GetFactors().front();
}

// Adds just the levels that are missing and keeps those present, so a second call returns the same
// term as the first. A null expression gives null.
Intf<ITerm> TEMMacroEngine::CreateFirstTerm(IExpression* expression) {
    if (!expression) return nullptr;
    if (expression->GetSimpleExpressions().empty())
        expression->AddSimpleExpression(FFactory->CreateSimpleExpression().get());
    Intf<ISimpleExpression> simple = expression->GetSimpleExpressions().front();
    if (simple->GetTerms().empty()) simple->AddTerm(FFactory->CreateTerm().get());
    return simple->GetTerms().front();
}

// A macro that does not support IVisited leaves the lines as they were.
void TEMMacroEngine::CreateSourceCode(IEMMacro* macro, Rtl::TStrings* lines) {
    Intf<TMacroSourceCodeWriter> writer(Rtl::New<TMacroSourceCodeWriter>());
    writer->SetStrings(lines);
    if (Intf<IVisited> visited = Rtl::Supports<IVisited>(macro)) visited->Accept(writer.get());
}

// Works on the macro's own tokenizer and analyzes the current source again, so a parser must not
// be reading from that tokenizer at the same time. The flag decides whether the old token list is
// cleared explicitly first.
void TEMMacroEngine::CreateTokenList(IEMMacro* macro, Rtl::TStrings* lines, bool reuse) {
    TQblTokenizer* tokenizer = macro->GetTokenizer();
    if (reuse) {
        tokenizer->ClearTokenList();
        tokenizer->SetAsString(macro->GetSource());
        tokenizer->Analyze();
    } else {
        tokenizer->SetAsString(macro->GetSource());
        tokenizer->Analyze();
    }
    lines->BeginUpdate();
    lines->Clear();
    lines->EndUpdate();
    for (int i = 0; i < tokenizer->GetCount(); ++i) {
        TToken* token = tokenizer->GetToken(i);
        // The column comes before the row: an identifier foo at row 12, column 3 begins with 3 and
        // 12, each padded to five places, then the label, then foo.
        lines->Add(PadLeft(token->Column(), 5) + " " + PadLeft(token->Row(), 5) + " " + TokenKindLabel(token->Token()) +
                   " " + token->Text());
    }
}

Intf<IMacroCommandEditor> TEMMacroEngine::GetCommandEditor(IEMMacroCommand* command) {
    if (!command) return nullptr;
    Intf<IProcedureCall> call;
    // A failed interface cast while fetching the call is taken to mean that the command has no
    // procedure call, and so no editor.
    try {
        call = command->GetProcedureCall();
    } catch (const Rtl::EIntfCastError&) {
        return nullptr;
    }
    if (!call) return nullptr;
    const std::string name = call->GetName();
    for (const auto& entry : FEditors)
        if (Rtl::SameText(entry.first, name)) return entry.second;
    return nullptr;
}

// Indexes follow the sorted names, so registering another editor can shift them; they should not
// be kept.
Intf<IMacroCommandEditor> TEMMacroEngine::GetCommandEditors(std::int32_t index) {
    if (index < 0 || index >= GetCommandEditorCount())
        throw Rtl::EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    return FEditors[static_cast<std::size_t>(index)].second;
}

// Compares object identity and not names, and returns -1 for an editor that is not registered.
std::int32_t TEMMacroEngine::IndexOfCommandEditor(IMacroCommandEditor* editor) {
    for (std::size_t i = 0; i < FEditors.size(); ++i)
        if (FEditors[i].second.get() == editor) return static_cast<std::int32_t>(i);
    return -1;
}

// The procedure name is read once and kept as the sort key, so an editor that later reports
// another name is still found under the old one. The editor must not be null. A name already
// present, in whatever case, raises an error before the table is changed.
void TEMMacroEngine::RegisterCommandEditor(IMacroCommandEditor* editor) {
    const std::string name = editor->GetProcedureName();
    auto it = std::lower_bound(FEditors.begin(), FEditors.end(), name, [](const auto& e, const std::string& n) {
        return Rtl::CompareText(e.first, n) < 0;
    });
    if (it != FEditors.end() && Rtl::SameText(it->first, name))
        throw Rtl::EStringListError("String list does not allow duplicates");
    FEditors.insert(it, {name, Intf<IMacroCommandEditor>(editor)});
}

// With exclusive set, a macro that is still active makes the call fail with 1173, and this test
// comes even before the one for a null macro. Without exclusive, the new macro takes the place of
// the active one.
void TEMMacroEngine::RunMacro(IEMMacro* macro, bool exclusive, bool stepOnly) {
    if (exclusive && FActiveMacro)
        throw EAlreadyRunning("A macro is already active. Please allow that macro to finish before starting a new one!",
                              1173, NelkoES_Warning);
    if (!macro) return;
    // The macro is marked active before pending work is processed, so an exclusive start triggered
    // by that work is refused.
    FActiveMacro = macro;
    Core::processPending();
    // The handler is set before Run so that a run which ends inside that call is reported too. It
    // captures the engine by plain pointer, so the engine must still exist when the macro reports
    // its end.
    macro->SetOnRunEnded([this](IEMMacro* m) { HandleRunEnded(m); });
    Intf<IEMMacroImpl> impl = Rtl::As<IEMMacroImpl>(Intf<IInterface>(macro));
    impl->Run(stepOnly);
}

// The active macro is released before pending work is processed, so that this work can already
// start the next macro exclusively.
void TEMMacroEngine::HandleRunEnded(IEMMacro*) {
    FActiveMacro = nullptr;
    Core::processPending();
}

} // namespace BaseModel
