/*
 * Runs scripts in a small Pascal-like language: the source becomes tokens, the tokens become a
 * tree, and the tree is evaluated directly. Load parses the script and the units it uses, merges
 * their names into one namespace, evaluates constants and checks identifiers; Run then sets
 * variables and executes the main blocks, and CallRoutine enters a single routine. Host objects,
 * constants and routines have to be registered before Load, because the check resolves names
 * against them. These three calls take the engine's lock, which is given up during blocking calls
 * and offered to waiting threads from the step counter.
 */
#include "service/workbench/scripting/ScriptEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace Scripting {

// The text reads like "Main(3,14): Division by zero", while Pos and Message keep the parts apart.
// The base class is built first, so pos is still whole when its text is made and is moved from
// afterwards.
TScriptError::TScriptError(TScriptPos pos, const std::string& message)
    : std::runtime_error(pos.Unit + "(" + std::to_string(pos.Line) + "," + std::to_string(pos.Column) + "): " + message),
      Pos(std::move(pos)), Message(message) {}

namespace {

// Works byte by byte; the parameter is unsigned char because tolower is undefined for negative
// values. Identifiers are compared in this form throughout, which makes the language
// case-insensitive.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

enum class TTok { Ident, Int, Float, Str, Sym, End };
// Text keeps the source spelling, or the decoded content of a string; comparisons of words use
// Key. An untouched token is of kind End, which is how the end marker is made.
struct TToken {
    TTok Kind = TTok::End;
    std::string Text; // identifiers lower-cased in Key
    std::string Key;
    std::int64_t Int = 0;
    double Float = 0;
    int Line = 0, Column = 0;
};

class TLexer {
public:
    TLexer(const std::string& unit, const std::string& src) : Unit(unit), Src(src) {}
    // Turns the whole source into tokens at once. The list ends with one End token, on which the
    // parser relies to stop; a lexical fault raises instead of giving a partial list.
    std::vector<TToken> Run() {
        std::vector<TToken> out;
        for (;;) {
            SkipBlank();
            TToken t;
            t.Line = Line;
            t.Column = Col;
            if (P >= Src.size()) {
                out.push_back(t);
                return out;
            }
            char c = Src[P];
            // Keywords come out as identifiers as well; the parser tells them apart by Key.
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                while (P < Src.size() && (std::isalnum(static_cast<unsigned char>(Src[P])) || Src[P] == '_'))
                    t.Text += Next();
                t.Kind = TTok::Ident;
                t.Key = Lower(t.Text);
            } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '$') {
                Number(t);
            } else if (c == '\'' || c == '#') {
                t.Kind = TTok::Str;
                // Quoted pieces and character codes that touch form one string: 'A'#66'C' gives
                // ABC.
                while (P < Src.size() && (Src[P] == '\'' || Src[P] == '#')) {
                    if (Src[P] == '#') {
                        Next();
                        TToken n;
                        n.Line = Line;
                        n.Column = Col;
                        Number(n);
                        // A code has to fit one byte, so #65 is the letter A and #300 is refused.
                        if (n.Kind != TTok::Int || n.Int > 255) Fail(t, "Character code expected");
                        t.Text += static_cast<char>(n.Int);
                        continue;
                    }
                    Next();
                    for (;;) {
                        // A string may not run over the end of its line; the error points at its
                        // start, which is the useful place when a quote is missing.
                        if (P >= Src.size() || Src[P] == '\n') Fail(t, "Unterminated string");
                        char d = Next();
                        if (d == '\'') {
                            // Two quotes in a row stand for one quote inside the string, so
                            // 'it''s' gives it's; a single one ends this piece.
                            if (P < Src.size() && Src[P] == '\'') {
                                Next();
                                t.Text += '\'';
                                continue;
                            }
                            break;
                        }
                        t.Text += d;
                    }
                }
            } else {
                t.Kind = TTok::Sym;
                static const char* two[] = {":=", "<=", ">=", "<>", ".."};
                // Pairs are tried before single characters, otherwise := would fall apart into a
                // colon and an equals sign.
                for (const char* s : two)
                    if (Src.compare(P, 2, s) == 0) t.Text = s;
                if (t.Text.empty()) {
                    if (std::string("+-*/=<>()[].,;:^@").find(c) == std::string::npos)
                        Fail(t, std::string("Illegal character '") + c + "'");
                    t.Text = std::string(1, c);
                }
                // Consumed through Next, not by adding to P, so that the column count stays right.
                for (std::size_t i = 0; i < t.Text.size(); ++i) Next();
            }
            out.push_back(std::move(t));
        }
    }

private:
    [[noreturn]] void Fail(const TToken& t, const std::string& m) { throw TScriptError({Unit, t.Line, t.Column}, m); }
    // The one place that advances P, which keeps Line and Col in step with it. The caller has to
    // make sure that P is not at the end. A tab counts as one column.
    char Next() {
        char c = Src[P++];
        if (c == '\n') {
            ++Line;
            Col = 1;
        } else
            ++Col;
        return c;
    }
    // Reads a decimal, real or hexadecimal number into t; also used for the code after a # sign,
    // where the caller supplies the position for messages.
    void Number(TToken& t) {
        std::string digits;
        if (P < Src.size() && Src[P] == '$') {
            Next();
            while (P < Src.size() && std::isxdigit(static_cast<unsigned char>(Src[P]))) digits += Next();
            // Eight hexadecimal digits are 32 bits, the width of a script integer.
            if (digits.empty() || digits.size() > 8) Fail(t, "Invalid hexadecimal number");
            t.Kind = TTok::Int;
            t.Int = static_cast<std::int64_t>(std::stoull(digits, nullptr, 16));
            // Values with the top bit set become negative: $FFFFFFFF is 4294967295 - 4294967296 =
            // -1.
            if (t.Int > 0x7fffffff) t.Int -= 0x100000000LL;
            return;
        }
        while (P < Src.size() && std::isdigit(static_cast<unsigned char>(Src[P]))) digits += Next();
        bool real = false;
        // The point belongs to the number only when a digit follows, so 1.5 is a real while 1..5
        // stays 1, the symbol .. and 5.
        if (P + 1 < Src.size() && Src[P] == '.' && std::isdigit(static_cast<unsigned char>(Src[P + 1]))) {
            real = true;
            digits += Next();
            while (P < Src.size() && std::isdigit(static_cast<unsigned char>(Src[P]))) digits += Next();
        }
        // An exponent makes the number real even without a point: 2e3 is the real 2000. Digits
        // must follow the letter and its optional sign.
        if (P < Src.size() && (Src[P] == 'e' || Src[P] == 'E')) {
            real = true;
            digits += Next();
            if (P < Src.size() && (Src[P] == '+' || Src[P] == '-')) digits += Next();
            if (P >= Src.size() || !std::isdigit(static_cast<unsigned char>(Src[P]))) Fail(t, "Invalid number");
            while (P < Src.size() && std::isdigit(static_cast<unsigned char>(Src[P]))) digits += Next();
        }
        // Reached for a # that no digit follows.
        if (digits.empty()) Fail(t, "Number expected");
        if (real) {
            t.Kind = TTok::Float;
            t.Float = std::strtod(digits.c_str(), nullptr);
            return;
        }
        // The length is tested first so that stoll cannot overflow. The sign is a separate
        // operator, so the smallest integer has no decimal literal; $80000000 gives it.
        if (digits.size() > 10 || std::stoll(digits) > 0x7fffffffLL) Fail(t, "Integer constant too large");
        t.Kind = TTok::Int;
        t.Int = std::stoll(digits);
    }
    // Skips white space and the three comment forms // to the line end, { } and (* *). Comments do
    // not nest: the first closing mark ends one.
    void SkipBlank() {
        while (P < Src.size()) {
            char c = Src[P];
            if (std::isspace(static_cast<unsigned char>(c))) {
                Next();
            } else if (c == '/' && P + 1 < Src.size() && Src[P + 1] == '/') {
                while (P < Src.size() && Src[P] != '\n') Next();
            } else if (c == '{' || (c == '(' && P + 1 < Src.size() && Src[P + 1] == '*')) {
                TToken at;
                at.Line = Line;
                at.Column = Col;
                std::string close = c == '{' ? "}" : "*)";
                // The opening mark is as long as the closing one and is passed before the search
                // starts, so (*) does not close itself.
                for (std::size_t i = 0; i < close.size(); ++i) Next();
                for (;;) {
                    if (P >= Src.size()) Fail(at, "Unterminated comment");
                    if (Src.compare(P, close.size(), close) == 0) break;
                    Next();
                }
                for (std::size_t i = 0; i < close.size(); ++i) Next();
            } else
                return;
        }
    }
    std::string Unit;
    // Held by reference: the source must outlive the lexer, which callers ensure by calling Run in
    // the same expression that makes it.
    const std::string& Src;
    std::size_t P = 0;
    int Line = 1, Col = 1;
};

} // namespace

enum class K {
    // expressions
    Lit, Name, Member, Index, Call, Unary, Binary, ArrayLit,
    // statements
    Block, Assign, ExprStmt, If, While, Repeat, For, Case, TryExcept, TryFinally, Raise, Exit, Break, Continue
};

// The order in Kids depends on Kind. If: condition, then part, optional else part. While:
// condition, body. Repeat: body, condition. For: variable, start, limit, body. Call: the callee,
// then the arguments. Case: the selector, one statement per branch and at last the else block, so
// Labels[b] belongs to Kids[b + 1]. The checker and the evaluator both count on these positions.
struct TNode {
    K Kind;
    TScriptPos Pos;
    std::string Name; // identifier key, operator, member name
    std::string Written; // a name as the source spells it, for messages
    TValue Value;
    bool Flag = false; // for: downto
    std::vector<std::unique_ptr<TNode>> Kids;
    // case: Kids = selector, then per branch a Block whose Value is unused: labels in Labels
    std::vector<std::vector<std::unique_ptr<TNode>>> Labels;
};
using PNode = std::unique_ptr<TNode>;

namespace {

// Params and ByRef run in parallel, one entry per parameter. Locals holds local constants as well
// as variables; LocalInits keeps their start expressions in source order and is evaluated again on
// each call.
struct TRoutineDecl {
    std::string Name;
    TScriptPos Pos;
    bool Function = false;
    std::vector<std::string> Params;
    std::vector<bool> ByRef;
    std::vector<std::string> Locals;
    std::vector<std::pair<std::string, PNode>> LocalInits;
    PNode Body;
};

// The vectors keep the source order, which matters for constants that build on earlier ones.
// Routines are shared because Load enters those of the used units into the script's own map as
// well.
struct TUnit {
    std::vector<std::pair<std::string, TScriptPos>> Declared; // top-level names as written
    std::vector<std::pair<std::string, TScriptPos>> Uses;
    std::vector<std::pair<std::string, PNode>> Consts;
    std::vector<std::pair<std::string, PNode>> Vars; // init may be null
    std::map<std::string, std::shared_ptr<TRoutineDecl>> Routines;
    PNode Main;
};

// A recursive descent parser: each rule reads from the current token and leaves the first token it
// does not need. The first fault raises, so there is no recovery and no partial tree.
class TParser {
public:
    TParser(std::string unit, std::vector<TToken> toks) : UnitName(std::move(unit)), T(std::move(toks)) {}

    TUnit Parse() {
        TUnit u;
        // The header is optional, and its name is not compared with the name the unit was loaded
        // under.
        if (Is("program") || Is("unit")) {
            Take();
            Ident();
            Expect(";");
        }
        if (Accept("uses")) {
            do {
                TScriptPos at = Here();
                // Ident answers the lower-cased key; the spelling is saved first because the
                // loader of units receives the name as written.
                std::string name = Cur().Text;
                Ident();
                u.Uses.emplace_back(name, at);
            } while (Accept(","));
            Expect(";");
        }
        for (;;) {
            if (Accept("const")) {
                while (Cur().Kind == TTok::Ident && !IsKeyword(Cur().Key)) {
                    u.Declared.emplace_back(Cur().Text, Here());
                    std::string n = Ident();
                    Expect("=");
                    u.Consts.emplace_back(n, Expr());
                    Expect(";");
                }
            } else if (Accept("var")) {
                VarSection(u.Vars, &u.Declared);
            } else if (Is("procedure") || Is("function")) {
                // T[I + 1] exists here: the current token is a keyword and the list ends with an
                // End token.
                u.Declared.emplace_back(T[I + 1].Text, TScriptPos{UnitName, T[I + 1].Line, T[I + 1].Column});
                auto r = Routine();
                // Catches a repeat within this unit before the map entry would be overwritten;
                // Load compares the names across units.
                if (u.Routines.count(r->Name)) Fail(r->Pos, "Identifier redeclared: " + r->Name);
                u.Routines[r->Name] = r;
            } else
                break;
        }
        // A unit may end with a main block, with a bare end and a point, or simply with the text.
        // Tokens after the final point are not parsed.
        if (Is("begin")) {
            u.Main = Compound();
            Expect(".");
        } else if (Accept("end")) {
            Expect(".");
        } else if (Cur().Kind != TTok::End)
            Fail(Here(), "'BEGIN' expected but " + Describe(Cur()) + " found");
        return u;
    }

private:
    // Reserved words are refused by Ident. As member names go through Ident too, a host member
    // named like one of these words cannot be reached from a script.
    static bool IsKeyword(const std::string& k) {
        static const char* kw[] = {"begin", "end", "var", "const", "procedure", "function", "if", "then", "else",
                                   "while", "do", "repeat", "until", "for", "to", "downto", "case", "of", "try",
                                   "except", "finally", "raise", "and", "or", "not", "xor", "div", "mod", "shl",
                                   "shr", "uses", "program", "unit", "nil", "true", "false", "exit", "break",
                                   "continue", "in", "array"};
        return std::find_if(std::begin(kw), std::end(kw), [&](const char* s) { return k == s; }) != std::end(kw);
    }
    const TToken& Cur() const { return T[I]; }
    TScriptPos Here() const { return {UnitName, Cur().Line, Cur().Column}; }
    // Compares words by their lower-cased key and symbols by their text. A string constant does
    // not match, even when it contains the word begin.
    bool Is(const char* s) const {
        return (Cur().Kind == TTok::Ident && Cur().Key == s) || (Cur().Kind == TTok::Sym && Cur().Text == s);
    }
    bool Accept(const char* s) {
        if (!Is(s)) return false;
        Take();
        return true;
    }
    // Stays on the End token instead of running past it, so Cur is valid after any number of
    // calls. The reference stays good because T does not change while parsing.
    const TToken& Take() {
        const TToken& t = T[I];
        if (I + 1 < T.size()) ++I;
        return t;
    }
    static std::string Describe(const TToken& t) {
        if (t.Kind == TTok::End) return "end of file";
        if (t.Kind == TTok::Str) return "string constant";
        if (t.Kind == TTok::Int || t.Kind == TTok::Float) return "number";
        return "'" + t.Text + "'";
    }
    [[noreturn]] void Fail(const TScriptPos& p, const std::string& m) const { throw TScriptError(p, m); }
    void Expect(const char* s) {
        if (!Accept(s)) {
            std::string up = s;
            std::transform(up.begin(), up.end(), up.begin(), [](unsigned char c) { return std::toupper(c); });
            Fail(Here(), "'" + up + "' expected but " + Describe(Cur()) + " found");
        }
    }
    std::string Ident() {
        if (Cur().Kind != TTok::Ident || IsKeyword(Cur().Key))
            Fail(Here(), "Identifier expected but " + Describe(Cur()) + " found");
        return Take().Key;
    }
    // Passes over tokens up to a semicolon, an equals sign or a closing bracket, so a type such as
    // array of Integer is skipped whole. The first token must be a word, which the keyword array
    // satisfies too.
    void SkipType() {
        // types are not enforced: skip to the end of the declaration
        if (Cur().Kind != TTok::Ident) Fail(Here(), "Type expected but " + Describe(Cur()) + " found");
        while (!Is(";") && !Is("=") && !Is(")") && Cur().Kind != TTok::End) Take();
    }
    // Reads declarations while an identifier that is no keyword comes next. The names go to out in
    // lower case, each with its start expression or null; declared is given at unit level, where
    // Load needs spelling and position.
    void VarSection(std::vector<std::pair<std::string, PNode>>& out,
                    std::vector<std::pair<std::string, TScriptPos>>* declared = nullptr) {
        while (Cur().Kind == TTok::Ident && !IsKeyword(Cur().Key)) {
            std::vector<std::string> names;
            do {
                if (declared) declared->emplace_back(Cur().Text, Here());
                names.push_back(Ident());
            } while (Accept(","));
            if (Accept(":")) SkipType();
            PNode init;
            if (Accept("=")) init = Expr();
            Expect(";");
            for (auto& n : names) out.emplace_back(n, init && names.size() == 1 ? std::move(init) : nullptr);
        }
    }
    // Reads the heading, the local sections and the body. After the locals only begin is accepted,
    // so routines cannot be nested.
    std::shared_ptr<TRoutineDecl> Routine() {
        auto r = std::make_shared<TRoutineDecl>();
        r->Function = Take().Key == "function";
        r->Pos = Here();
        r->Name = Ident();
        if (Accept("(")) {
            if (!Is(")")) do {
                    bool byRef = Accept("var");
                    // A const parameter is handled like a plain one: both are copied into the
                    // frame.
                    if (!byRef) Accept("const");
                    std::vector<std::string> names;
                    do names.push_back(Ident()); while (Accept(","));
                    if (Accept(":")) SkipType();
                    // One entry per name: (var a, b: Integer; c: Integer) gives Params a, b, c and
                    // ByRef true, true, false.
                    for (auto& n : names) {
                        r->Params.push_back(n);
                        r->ByRef.push_back(byRef);
                    }
                } while (Accept(";"));
            Expect(")");
        }
        if (r->Function) {
            Expect(":");
            SkipType();
        }
        Expect(";");
        for (;;) {
            if (Accept("var")) {
                std::vector<std::pair<std::string, PNode>> v;
                VarSection(v);
                for (auto& [n, init] : v) {
                    r->Locals.push_back(n);
                    if (init) r->LocalInits.emplace_back(n, std::move(init));
                }
            } else if (Accept("const")) {
                while (Cur().Kind == TTok::Ident && !IsKeyword(Cur().Key)) {
                    std::string n = Ident();
                    Expect("=");
                    // A local constant is a local with a start expression. They are evaluated in
                    // order, so a later one may use an earlier one.
                    r->Locals.push_back(n);
                    r->LocalInits.emplace_back(n, Expr());
                    Expect(";");
                }
            } else
                break;
        }
        r->Body = Compound();
        Expect(";");
        return r;
    }

    // Bounds the recursion of the parser, and with it the native stack. If the constructor raises,
    // its destructor does not run and Depth stays one too high, which does no harm because the
    // parse is given up.
    struct TDepth {
        TParser& P;
        explicit TDepth(TParser& p) : P(p) {
            if (++P.Depth > MaxDepth) P.Fail(P.Here(), "Nesting deeper than 256");
        }
        ~TDepth() { --P.Depth; }
    };

    PNode Make(K k, TScriptPos p) {
        auto n = std::make_unique<TNode>();
        n->Kind = k;
        n->Pos = std::move(p);
        return n;
    }
    PNode Compound() {
        auto n = Make(K::Block, Here());
        Expect("begin");
        StmtList(n->Kids, {"end"});
        Expect("end");
        return n;
    }
    // Reads statements separated by semicolons until one of the enders, which it leaves for the
    // caller, or until a semicolon is missing; the caller's Expect then reports that place. Extra
    // semicolons add no nodes.
    void StmtList(std::vector<PNode>& out, std::initializer_list<const char*> enders) {
        for (;;) {
            bool end = false;
            for (const char* e : enders) end = end || Is(e);
            if (end) return;
            if (!Is(";")) out.push_back(Stmt());
            if (!Accept(";")) return;
        }
    }
    PNode Stmt() {
        TDepth d(*this);
        TScriptPos p = Here();
        if (Is(";") || Is("end") || Is("until") || Is("else")) return Make(K::Block, p); // empty statement
        if (Is("begin")) return Compound();
        if (Accept("if")) {
            auto n = Make(K::If, p);
            n->Kids.push_back(Expr());
            Expect("then");
            n->Kids.push_back(Is("else") || Is(";") ? Make(K::Block, Here()) : Stmt());
            // An inner if reads its else before the outer one gets a chance, so in if a then if b
            // then c else d the else belongs to b.
            if (Accept("else")) n->Kids.push_back(Is(";") || Is("end") ? Make(K::Block, Here()) : Stmt());
            return n;
        }
        if (Accept("while")) {
            auto n = Make(K::While, p);
            n->Kids.push_back(Expr());
            Expect("do");
            n->Kids.push_back(Stmt());
            return n;
        }
        if (Accept("repeat")) {
            auto n = Make(K::Repeat, p);
            auto body = Make(K::Block, p);
            StmtList(body->Kids, {"until"});
            Expect("until");
            n->Kids.push_back(std::move(body));
            n->Kids.push_back(Expr());
            return n;
        }
        if (Accept("for")) {
            auto n = Make(K::For, p);
            n->Kids.push_back(Designator());
            Expect(":=");
            n->Kids.push_back(Expr());
            if (Accept("downto"))
                n->Flag = true;
            else
                Expect("to");
            n->Kids.push_back(Expr());
            Expect("do");
            n->Kids.push_back(Stmt());
            return n;
        }
        if (Accept("case")) {
            auto n = Make(K::Case, p);
            n->Kids.push_back(Expr());
            Expect("of");
            while (!Is("else") && !Is("end")) {
                std::vector<PNode> labels;
                // Labels are full expressions, evaluated when the case runs. A range such as 1..5
                // is not accepted, as a colon or comma must follow the 1.
                do labels.push_back(Expr()); while (Accept(","));
                Expect(":");
                n->Labels.push_back(std::move(labels));
                n->Kids.push_back(Stmt());
                if (!Accept(";")) break;
            }
            // Added even when there is no else, so the last of Kids is the fallback in each case
            // statement and not the last branch.
            auto other = Make(K::Block, Here());
            if (Accept("else")) StmtList(other->Kids, {"end"});
            n->Kids.push_back(std::move(other));
            Expect("end");
            return n;
        }
        if (Accept("try")) {
            auto body = Make(K::Block, p);
            // The list stops at either word; which one it is decides the kind of node. One try has
            // one of the two parts, so catching and cleaning up together needs two nested tries.
            StmtList(body->Kids, {"except", "finally"});
            bool fin = Is("finally");
            if (!fin && !Is("except")) Fail(Here(), "'EXCEPT' expected but " + Describe(Cur()) + " found");
            Take();
            auto handler = Make(K::Block, Here());
            StmtList(handler->Kids, {"end"});
            Expect("end");
            auto n = Make(fin ? K::TryFinally : K::TryExcept, p);
            n->Kids.push_back(std::move(body));
            n->Kids.push_back(std::move(handler));
            return n;
        }
        if (Accept("raise")) {
            auto n = Make(K::Raise, p);
            // Without an expression the node has no children, and the evaluator puts in a fixed
            // text.
            if (!Is(";") && !Is("end") && !Is("else") && !Is("until")) n->Kids.push_back(Expr());
            return n;
        }
        if (Accept("exit")) return Make(K::Exit, p);
        if (Accept("break")) return Make(K::Break, p);
        if (Accept("continue")) return Make(K::Continue, p);
        // Assignments and calls both begin with a designator; the := after it tells them apart.
        auto target = Designator();
        if (Accept(":=")) {
            auto n = Make(K::Assign, p);
            n->Kids.push_back(std::move(target));
            n->Kids.push_back(Expr());
            return n;
        }
        auto n = Make(K::ExprStmt, p);
        n->Kids.push_back(std::move(target));
        return n;
    }

    // The lowest level of precedence, with at most one comparison. Below it come + - or xor, then
    // * / div mod and shl shr, then the signs and not. As and binds tighter than >, the text a > 0
    // and b > 0 groups 0 and b first and fails at the second >; it needs brackets around each
    // comparison.
    PNode Expr() {
        TDepth d(*this);
        auto l = Simple();
        static const char* rel[] = {"=", "<>", "<", ">", "<=", ">="};
        for (const char* r : rel)
            if (Is(r)) {
                auto n = Make(K::Binary, Here());
                n->Name = Take().Text;
                n->Kids.push_back(std::move(l));
                n->Kids.push_back(Simple());
                return n;
            }
        return l;
    }
    // A left-assembled chain nests its tree as deep as it is long: each link counts as a level.
    struct TChain {
        TParser& P;
        int Links = 0;
        explicit TChain(TParser& p) : P(p) {}
        // Depth is raised link by link and given back as a whole when the chain is finished.
        // Without it a long sum would pass the parser, which loops here, and then recurse too deep
        // in the checker and the evaluator.
        void Link() {
            ++Links;
            if (++P.Depth > MaxDepth) P.Fail(P.Here(), "Nesting deeper than 256");
        }
        ~TChain() { P.Depth -= Links; }
    };
    // The node built so far becomes the left child of the next one, which groups from the left: 10
    // - 4 - 3 is (10 - 4) - 3 = 3.
    PNode Simple() {
        auto l = Term();
        TChain chain(*this);
        while (Is("+") || Is("-") || Is("or") || Is("xor")) {
            chain.Link();
            auto n = Make(K::Binary, Here());
            // Lower-cased because or and xor may be written in any case, and the evaluator
            // compares with the lower-case form.
            n->Name = Lower(Take().Text);
            n->Kids.push_back(std::move(l));
            n->Kids.push_back(Term());
            l = std::move(n);
        }
        return l;
    }
    PNode Term() {
        auto l = Factor();
        TChain chain(*this);
        while (Is("*") || Is("/") || Is("div") || Is("mod") || Is("and") || Is("shl") || Is("shr")) {
            chain.Link();
            auto n = Make(K::Binary, Here());
            n->Name = Lower(Take().Text);
            n->Kids.push_back(std::move(l));
            n->Kids.push_back(Factor());
            l = std::move(n);
        }
        return l;
    }
    PNode Factor() {
        TScriptPos p = Here();
        const TToken& t = Cur();
        // The operand is another factor, so a sign or not binds tighter than the operators between
        // two values: not a = b means (not a) = b.
        if (Is("not") || Is("-") || Is("+")) {
            TDepth d(*this);
            auto n = Make(K::Unary, p);
            n->Name = Lower(Take().Text);
            n->Kids.push_back(Factor());
            return n;
        }
        if (t.Kind == TTok::Int || t.Kind == TTok::Float || t.Kind == TTok::Str) {
            auto n = Make(K::Lit, p);
            // The lexer has already brought the number into the 32-bit range, so the cast loses
            // nothing.
            if (t.Kind == TTok::Int)
                n->Value = static_cast<std::int32_t>(t.Int);
            else if (t.Kind == TTok::Float)
                n->Value = t.Float;
            else
                n->Value = t.Text;
            Take();
            return n;
        }
        if (Is("nil") || Is("true") || Is("false")) {
            auto n = Make(K::Lit, p);
            std::string k = Take().Key;
            // For nil the node keeps its default value, which is the nil alternative.
            if (k != "nil") n->Value = k == "true";
            return n;
        }
        if (Accept("(")) {
            auto e = Expr();
            Expect(")");
            return e;
        }
        if (Accept("[")) {
            auto n = Make(K::ArrayLit, p);
            if (!Is("]")) do n->Kids.push_back(Expr()); while (Accept(","));
            Expect("]");
            return n;
        }
        return Designator();
    }
    // Reads a name and the accesses after it, each wrapping the tree so far: in a.b[1](x) the
    // outermost node is the call and the innermost is a.
    PNode Designator() {
        auto n = Make(K::Name, Here());
        n->Written = Cur().Text;
        n->Name = Ident();
        TChain chain(*this);
        for (;;) {
            chain.Link();
            TScriptPos p = Here();
            if (Accept(".")) {
                auto m = Make(K::Member, p);
                // The source spelling is stored because the host object gets the member name as
                // written; Ident is called here for its check.
                std::string text = Cur().Text;
                Ident();
                m->Name = text;
                m->Kids.push_back(std::move(n));
                n = std::move(m);
            } else if (Accept("[")) {
                // Each index makes its own node, so a[1, 2] is the same tree as a[1][2].
                do {
                    chain.Link();
                    auto m = Make(K::Index, p);
                    m->Kids.push_back(std::move(n));
                    m->Kids.push_back(Expr());
                    n = std::move(m);
                } while (Accept(","));
                Expect("]");
            } else if (Accept("(")) {
                auto m = Make(K::Call, p);
                m->Kids.push_back(std::move(n));
                if (!Is(")")) do m->Kids.push_back(Expr()); while (Accept(","));
                Expect(")");
                n = std::move(m);
            } else
                return n;
        }
    }

    std::string UnitName;
    std::vector<TToken> T;
    std::size_t I = 0;
    int Depth = 0;
};

// How break, continue and exit travel: Exec returns them upwards through the blocks. Loops use up
// Break and Continue, while Exit passes through them and ends where Invoke or Run called Exec.
enum class TFlow { Normal, Break, Continue, Exit };

// A script's raise (catchable by except) and the stop request (not catchable).
struct TScriptRaise {
    TScriptError Error;
};
using TStopped = TScriptStopped;

} // namespace

// The arguments come as pointers. For a variable the pointer leads to the script's own value, so a
// routine can write to it, as inc does.
struct TBuiltin {
    int ArgCount; // -1: any
    std::function<TValue(std::vector<TValue*>&, const TScriptPos&)> Fn;
};

struct TScriptEngine::TImpl {
    TScriptEngine& Self;
    std::string UnitName;
    TUnit Unit;
    std::map<std::string, std::shared_ptr<TValue>> Globals;
    std::map<std::string, TBuiltin> Builtins;
    std::vector<TUnit> UsedUnits; // dependencies first
    std::vector<std::string> UnitNames;
    std::mutex GlobalsLock;
    // Entries that are under way on all threads, nested ones included. Atomic because Running
    // reads it without the lock.
    std::atomic<int> Inside{0};
    // Threads about to take the lock; the running script reads it in Idle to decide whether to
    // step aside.
    std::atomic<int> Waiting{0};
    // What one thread's run holds: its call frames, steps and depth. Each entry into the engine makes one; a
    // thread that enters again (an event while it runs) nests a new one and keeps the engine's lock.
    struct TCtx {
        TImpl* Owner = nullptr;
        TCtx* Prev = nullptr;
        // True for the entry whose destructor has to unlock. TBlockingCall clears it for the
        // length of a wait.
        bool Locked = false;
        // Points to maps that live in the C++ frames of Invoke; the last one belongs to the
        // routine being executed.
        std::vector<std::map<std::string, std::shared_ptr<TValue>>*> Frames;
        std::uint64_t Steps = 0;
        std::uint32_t Ticks = 0;
        int CallDepth = 0;
        std::chrono::steady_clock::time_point NextIdle = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    };
    // The newest entry of this thread. The chain through Prev can mix entries of several engines.
    static thread_local TCtx* Current;
    struct TEntry {
        TCtx Ctx;
        explicit TEntry(TImpl& i) {
            Ctx.Owner = &i;
            Ctx.Prev = Current;
            bool held = false;
            // The whole chain is searched, since an entry of another engine may lie between two of
            // this one. The mutex is not recursive, so locking it a second time on the same thread
            // must not happen.
            for (TCtx* c = Current; c; c = c->Prev) held = held || (c->Owner == &i && c->Locked);
            if (!held) {
                // Announced before the wait, because the thread that holds the lock lets go early
                // only when it sees a count here.
                ++i.Waiting;
                i.GlobalsLock.lock();
                --i.Waiting;
                Ctx.Locked = true;
            }
            ++i.Inside;
            Current = &Ctx;
        }
        ~TEntry() {
            // The chain and the count are restored while the lock is still held; unlocking comes
            // last.
            Current = Ctx.Prev;
            --Ctx.Owner->Inside;
            if (Ctx.Locked) Ctx.Owner->GlobalsLock.unlock();
        }
    };
    TCtx& C() { return *Current; }
    // The used units come first, in load order, and the script last. The pointers are good as long
    // as UsedUnits does not grow.
    std::vector<TUnit*> AllUnits() {
        std::vector<TUnit*> all;
        for (auto& u : UsedUnits) all.push_back(&u);
        all.push_back(&Unit);
        return all;
    }

    // The units a unit uses, depth first: a missing, refused or circular one is a load error at its name.
    void LoadUnits(const TUnit& u, std::vector<std::string>& stack) {
        for (auto& [name, pos] : u.Uses) {
            std::string key = Lower(name);
            // The stack holds the units whose uses are being followed, starting with the script.
            // If A uses B and B uses A, the stack is a, b when A turns up again, and the error
            // points into B.
            if (std::count(stack.begin(), stack.end(), key)) Fail(pos, "Circular unit reference: " + name);
            // A unit that two others use is loaded once.
            if (std::count_if(UnitNames.begin(), UnitNames.end(), [&](auto& n) { return Lower(n) == key; })) continue;
            std::string source;
            bool found = false;
            try {
                found = Self.OnLoadUnit && Self.OnLoadUnit(name, source);
            } catch (const std::exception& e) {
                // What the loader raises gets the position of the name in the uses clause.
                Fail(pos, e.what());
            }
            if (!found) Fail(pos, "Unit not found: " + name);
            TUnit used = TParser(name, TLexer(name, source).Run()).Parse();
            stack.push_back(key);
            LoadUnits(used, stack);
            stack.pop_back();
            // Added after the recursion has handled its own uses, which puts dependencies in
            // front.
            UnitNames.push_back(name);
            UsedUnits.push_back(std::move(used));
        }
    }
    std::vector<std::string> LoopStack; // checker: loop nesting

    explicit TImpl(TScriptEngine& s) : Self(s) { AddRuntime(); }

    [[noreturn]] static void Fail(const TScriptPos& p, const std::string& m) { throw TScriptError(p, m); }

    // Called on each loop round, call and expression statement, so a script that keeps running
    // keeps coming through here. This is where a stop, the step limit and the idle work take
    // effect.
    void Tick(const TScriptPos& p) {
        if (Self.StopRequested.load()) throw TStopped{};
        TCtx& c = C();
        // A limit of 0 means none. The steps belong to the entry, so a nested entry counts from
        // zero.
        if (Self.StepLimit && ++c.Steps > Self.StepLimit) Fail(p, "Step limit reached");
        // True on each 1024th tick, which saves reading the clock on the others.
        if ((++c.Ticks & 1023) == 0) Idle(c);
    }
    // Does its work at most once in 20 milliseconds: first lets another thread in, then calls the
    // host's idle handler.
    void Idle(TCtx& c) {
        auto now = std::chrono::steady_clock::now();
        if (now < c.NextIdle) return;
        c.NextIdle = now + std::chrono::milliseconds(20);
        if (Waiting.load()) { // let a waiting thread in
            // Unlocking alone would let this thread take the lock right back. The sleep gives the
            // waiting one time to get it; the lock is held again at the end of this block, before
            // OnIdle.
            TBlockingCall let;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (Self.OnIdle) Self.OnIdle();
        // Asked again because the idle handler may itself have requested the stop.
        if (Self.StopRequested.load()) throw TStopped{};
    }

    // ---- values
    static const char* TypeName(const TValue& v) {
        // The numbers follow the order of the alternatives in TValue. ToText and Binary use the
        // same numbers, so a change of that order has to be carried through all of them.
        switch (v.index()) {
        case 0: return "nil";
        case 1: return "Integer";
        case 2: return "Double";
        case 3: return "Boolean";
        case 4: return "String";
        case 5: return "Array";
        default: return "Object";
        }
    }
    // Strict: a Double is refused even when it has no fraction. Num below goes the other way and
    // accepts an Integer where a Double is wanted.
    static std::int32_t Int(const TValue& v, const TScriptPos& p) {
        if (auto i = std::get_if<std::int32_t>(&v)) return *i;
        Fail(p, std::string("Type mismatch: Integer expected, not ") + TypeName(v));
    }
    static double Num(const TValue& v, const TScriptPos& p) {
        if (auto i = std::get_if<std::int32_t>(&v)) return *i;
        if (auto d = std::get_if<double>(&v)) return *d;
        Fail(p, std::string("Type mismatch: number expected, not ") + TypeName(v));
    }
    static bool Bool(const TValue& v, const TScriptPos& p) {
        if (auto b = std::get_if<bool>(&v)) return *b;
        Fail(p, std::string("Type mismatch: Boolean expected, not ") + TypeName(v));
    }
    static const std::string& Str(const TValue& v, const TScriptPos& p) {
        if (auto s = std::get_if<std::string>(&v)) return *s;
        Fail(p, std::string("Type mismatch: String expected, not ") + TypeName(v));
    }
    // Integer arithmetic is done in 64 bits and narrowed here, so 2147483647 + 1 raises an error
    // instead of wrapping round.
    static TValue Checked(std::int64_t r, const TScriptPos& p) {
        if (r < INT32_MIN || r > INT32_MAX) Fail(p, "Integer overflow");
        return static_cast<std::int32_t>(r);
    }
    // Bounds what concatenation and format can build, so a loop that doubles a string ends in a
    // script error and not in exhausted memory.
    static TValue CheckedStr(std::string s, const TScriptPos& p) {
        if (s.size() > MaxElements) Fail(p, "String longer than 16 Mi characters");
        return s;
    }

    // Registers the built-in routines. The keys must be lower-case, as identifiers are looked up
    // that way. A host routine added later under the same name takes the place of the one here.
    void AddRuntime() {
        auto add = [&](const char* n, int c, std::function<TValue(std::vector<TValue*>&, const TScriptPos&)> f) {
            Builtins[n] = {c, std::move(f)};
        };
        add("inttostr", 1, [](auto& a, auto& p) { return TValue(std::to_string(Int(*a[0], p))); });
        add("strtoint", 1, [](auto& a, auto& p) {
            const std::string& s = Str(*a[0], p);
            char* end = nullptr;
            long long v = std::strtoll(s.c_str(), &end, 10);
            // The text must be used up to its end, so "12x" is refused. A number too large even
            // for 64 bits comes back from strtoll as the limit value and fails the range test.
            if (s.empty() || *end || v < INT32_MIN || v > INT32_MAX) Fail(p, "'" + s + "' is not a valid integer value");
            return TValue(static_cast<std::int32_t>(v));
        });
        add("floattostr", 1, [](auto& a, auto& p) { return TValue(ToText(Num(*a[0], p))); });
        add("length", 1, [](auto& a, auto& p) -> TValue {
            if (auto arr = std::get_if<std::shared_ptr<TArray>>(a[0])) return static_cast<std::int32_t>((*arr)->Items.size());
            return static_cast<std::int32_t>(Str(*a[0], p).size());
        });
        add("copy", 3, [](auto& a, auto& p) {
            const std::string& s = Str(*a[0], p);
            // Positions start at 1. A start below 1 counts as 1 and a negative count as 0:
            // copy('Hello', 0, 2) gives He and copy('Hello', 2, 3) gives ell.
            std::int32_t from = std::max(1, Int(*a[1], p)), count = std::max(0, Int(*a[2], p));
            if (static_cast<std::size_t>(from) > s.size()) return TValue(std::string());
            return TValue(s.substr(from - 1, count));
        });
        add("pos", 2, [](auto& a, auto& p) {
            auto at = Str(*a[1], p).find(Str(*a[0], p));
            // find counts from 0 and the script from 1: pos('l', 'Hello') finds 2 and answers 3.
            // The answer 0 means not found.
            return TValue(static_cast<std::int32_t>(at == std::string::npos ? 0 : at + 1));
        });
        add("uppercase", 1, [](auto& a, auto& p) {
            std::string s = Str(*a[0], p);
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
            return TValue(s);
        });
        add("lowercase", 1, [](auto& a, auto& p) { return TValue(Lower(Str(*a[0], p))); });
        add("trunc", 1, [](auto& a, auto& p) {
            double d = Num(*a[0], p);
            // The open limits admit values whose fraction is cut off, such as 2147483647.9.
            // Written as a negated condition, the test refuses NaN too, whose cast would be
            // undefined.
            if (!(d > -2147483649.0 && d < 2147483648.0)) Fail(p, "Integer overflow");
            return TValue(static_cast<std::int32_t>(d));
        });
        add("round", 1, [](auto& a, auto& p) {
            // In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5
            // gives 4.
            double d = std::nearbyint(Num(*a[0], p));
            if (!(d >= INT32_MIN && d <= INT32_MAX)) Fail(p, "Integer overflow");
            return TValue(static_cast<std::int32_t>(d));
        });
        add("chr", 1, [](auto& a, auto& p) { return TValue(std::string(1, static_cast<char>(Int(*a[0], p)))); });
        add("ord", 1, [](auto& a, auto& p) -> TValue {
            // A Boolean gives 0 or 1; otherwise exactly one character is needed, read as unsigned
            // so that the answer lies between 0 and 255.
            if (auto b = std::get_if<bool>(a[0])) return static_cast<std::int32_t>(*b);
            const std::string& s = Str(*a[0], p);
            if (s.size() != 1) Fail(p, "Type mismatch: character expected");
            return static_cast<std::int32_t>(static_cast<unsigned char>(s[0]));
        });
        add("inc", -1, [](auto& a, auto& p) {
            // Registered with -1 because the step is optional, so the count is tested here and not
            // by the checker.
            if (a.empty() || a.size() > 2) Fail(p, "Wrong number of arguments");
            *a[0] = Checked(std::int64_t(Int(*a[0], p)) + (a.size() > 1 ? Int(*a[1], p) : 1), p);
            return TValue();
        });
        add("dec", -1, [](auto& a, auto& p) {
            if (a.empty() || a.size() > 2) Fail(p, "Wrong number of arguments");
            *a[0] = Checked(std::int64_t(Int(*a[0], p)) - (a.size() > 1 ? Int(*a[1], p) : 1), p);
            return TValue();
        });
        add("vararraycreate", 2, [](auto& a, auto& p) {
            auto bounds = std::get_if<std::shared_ptr<TArray>>(a[0]);
            if (!bounds || (*bounds)->Items.size() != 2) Fail(p, "Type mismatch: bounds [low, high] expected");
            std::int64_t lo = Int((*bounds)->Items[0], p), hi = Int((*bounds)->Items[1], p);
            // Bounds are inclusive: [0, 9] makes ten elements, and [1, 0] is allowed and makes
            // none. The values are 64 bits wide, so the difference cannot overflow.
            if (hi < lo - 1 || hi - lo + 1 > static_cast<std::int64_t>(MaxElements))
                Fail(p, "Array bounds out of range");
            auto arr = std::make_shared<TArray>();
            arr->Low = static_cast<std::int32_t>(lo);
            // Elements start as the integer 0, not as nil, so arithmetic on a fresh array works.
            arr->Items.resize(static_cast<std::size_t>(hi - lo + 1), TValue(std::int32_t(0)));
            return TValue(arr);
        });
        add("vararrayhighbound", 2, [](auto& a, auto& p) {
            auto arr = std::get_if<std::shared_ptr<TArray>>(a[0]);
            if (!arr) Fail(p, "Type mismatch: Array expected");
            // The last valid index: 0 + 10 - 1 = 9 for bounds [0, 9], and one below Low for an
            // empty array.
            return TValue(static_cast<std::int32_t>((*arr)->Low + std::int64_t((*arr)->Items.size()) - 1));
        });
        // Knows %d, %s, %x, %f, %g and %%, each as a single letter: a width or precision, as in
        // %5d or %.2f, is refused. Arguments are used up from left to right, and surplus ones are
        // ignored.
        add("format", 2, [](auto& a, auto& p) {
            const std::string& f = Str(*a[0], p);
            auto args = std::get_if<std::shared_ptr<TArray>>(a[1]);
            if (!args) Fail(p, "Type mismatch: Array of arguments expected");
            std::string out;
            std::size_t next = 0;
            for (std::size_t i = 0; i < f.size(); ++i) {
                if (f[i] != '%') {
                    out += f[i];
                    continue;
                }
                if (++i >= f.size()) Fail(p, "Format '" + f + "' invalid");
                char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
                if (c == '%') {
                    out += '%';
                    continue;
                }
                if (next >= (*args)->Items.size()) Fail(p, "Format '" + f + "' invalid or incompatible with argument");
                const TValue& v = (*args)->Items[next++];
                if (c == 'd')
                    out += std::to_string(Int(v, p));
                else if (c == 's')
                    out += Str(v, p);
                else if (c == 'x') {
                    char buf[16];
                    // The cast shows a negative number by its 32-bit pattern, -1 as FFFFFFFF;
                    // eight digits fit the buffer easily.
                    std::snprintf(buf, sizeof buf, "%X", static_cast<std::uint32_t>(Int(v, p)));
                    out += buf;
                } else if (c == 'f' || c == 'g')
                    out += ToText(Num(v, p));
                else
                    Fail(p, "Format '" + f + "' invalid or incompatible with argument");
            }
            return CheckedStr(out, p);
        });
        add("sleep", 1, [this](auto& a, auto& p) {
            // A negative time counts as 0. The wait is cut into slices of 5 milliseconds so that a
            // stop is noticed soon.
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, Int(*a[0], p)));
            while (std::chrono::steady_clock::now() < until) {
                if (Self.StopRequested.load()) throw TStopped{};
                {
                    // The lock is free during the slice, so other threads can call into the
                    // script, and is held again before OnIdle.
                    TBlockingCall let;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                if (Self.OnIdle) Self.OnIdle();
            }
            return TValue();
        });
        add("showmessage", 1, [this](auto& a, auto& p) {
            if (Self.OnShowMessage) Self.OnShowMessage(Str(*a[0], p));
            return TValue();
        });
    }

    // ---- checker
    struct TScope {
        const TRoutineDecl* Routine = nullptr;
    };
    // Looks in the routine's parameters and locals first, then at unit level; r is null outside a
    // routine. The name result is known inside functions only.
    bool Known(const std::string& n, const TRoutineDecl* r) const {
        if (r && (std::count(r->Params.begin(), r->Params.end(), n) || std::count(r->Locals.begin(), r->Locals.end(), n) ||
                  (r->Function && n == "result")))
            return true;
        return Globals.count(n) || Builtins.count(n) || Unit.Routines.count(n);
    }
    // Compares the number of arguments where it is known before running. Here -2 means that the
    // name is neither routine nor built-in, and -1 that the built-in takes any number; neither is
    // checked. A parameter or local of the same name hides the routine, so it returns first.
    void CheckCallable(const TNode& head, std::size_t args, const TRoutineDecl* r) const {
        if (head.Kind != K::Name) return;
        if (r && (std::count(r->Params.begin(), r->Params.end(), head.Name) ||
                  std::count(r->Locals.begin(), r->Locals.end(), head.Name)))
            return;
        int want = -2;
        if (auto it = Unit.Routines.find(head.Name); it != Unit.Routines.end())
            want = static_cast<int>(it->second->Params.size());
        else if (auto b = Builtins.find(head.Name); b != Builtins.end())
            want = b->second.ArgCount;
        if (want >= 0 && static_cast<std::size_t>(want) != args)
            Fail(head.Pos, "Wrong number of arguments for " + head.Name + ": " + std::to_string(want) + " expected, " +
                               std::to_string(args) + " given");
    }
    // Walks the tree before anything runs, so a misspelt name in a branch that is seldom taken is
    // found at load time. The count of enclosing loops tells whether break and continue are
    // allowed.
    void Check(const TNode* n, const TRoutineDecl* r, int loops) {
        if (!n) return;
        switch (n->Kind) {
        case K::Name:
            if (!Known(n->Name, r)) Fail(n->Pos, "Undeclared identifier: '" + n->Written + "'");
            // A bare name can be a call without arguments, so a routine that needs some is
            // reported here.
            if (auto it = Unit.Routines.find(n->Name); it != Unit.Routines.end() && !(r && Known(n->Name, r) && 
                    (std::count(r->Params.begin(), r->Params.end(), n->Name) || std::count(r->Locals.begin(), r->Locals.end(), n->Name))))
                CheckCallable(*n, 0, r);
            else if (auto b = Builtins.find(n->Name); b != Builtins.end() && b->second.ArgCount > 0 && !(r && Known(n->Name, r) && !Builtins.count(n->Name)))
                CheckCallable(*n, 0, r);
            return;
        case K::Call:
            CheckCallable(*n->Kids[0], n->Kids.size() - 1, r);
            // A known plain name is not checked again: the Name case would treat it as a call
            // without arguments and refuse it. Other callees, and unknown names, still go through
            // Check.
            if (n->Kids[0]->Kind != K::Name || !Known(n->Kids[0]->Name, r))
                Check(n->Kids[0].get(), r, loops);
            for (std::size_t i = 1; i < n->Kids.size(); ++i) Check(n->Kids[i].get(), r, loops);
            return;
        case K::Member:
            // The member itself cannot be checked, since the object behind the expression is known
            // only when the script runs.
            Check(n->Kids[0].get(), r, loops);
            return;
        case K::Break:
        case K::Continue:
            if (!loops) Fail(n->Pos, std::string(n->Kind == K::Break ? "BREAK" : "CONTINUE") + " outside a loop");
            return;
        case K::While:
        case K::Repeat:
        case K::For:
            for (auto& k : n->Kids) Check(k.get(), r, loops + 1);
            return;
        case K::Case:
            // Labels are kept outside Kids and need a pass of their own; the branches follow in
            // the default case.
            for (auto& l : n->Labels)
                for (auto& e : l) Check(e.get(), r, loops);
            [[fallthrough]];
        default:
            for (auto& k : n->Kids) Check(k.get(), r, loops);
        }
    }

    // ---- evaluator
    std::shared_ptr<TValue>* Lookup(const std::string& n) {
        auto& frames = C().Frames;
        if (!frames.empty())
            if (auto it = frames.back()->find(n); it != frames.back()->end()) return &it->second;
        if (auto it = Globals.find(n); it != Globals.end()) return &it->second;
        return nullptr;
    }
    // The slot an expression names (a variable or an array element), or null when it is no variable. An element's
    // array goes into keep, so the slot outlives a temporary array and a reassignment of the array's variable.
    using TKeep = std::vector<std::shared_ptr<TArray>>;
    TValue* Slot(const TNode& n, TKeep& keep) {
        if (n.Kind == K::Name) {
            auto s = Lookup(n.Name);
            return s ? s->get() : nullptr;
        }
        if (n.Kind == K::Index) {
            TValue* base = Slot(*n.Kids[0], keep);
            TValue holder;
            // No variable behind the index, for example a function that answers an array: the
            // value is computed and held for the lookup.
            if (!base) {
                holder = Eval(*n.Kids[0]);
                base = &holder;
            }
            auto arr = std::get_if<std::shared_ptr<TArray>>(base);
            if (!arr) Fail(n.Pos, std::string("Type mismatch: Array expected, not ") + TypeName(*base));
            keep.push_back(*arr);
            // From here on the array is reached through keep, because the index expression may
            // call a routine that assigns another array to the variable.
            arr = &keep.back();
            std::int64_t i = Int(Eval(*n.Kids[1]), n.Kids[1]->Pos);
            // Array bounds need not begin at 0: with Low 5, index 7 is element 2.
            std::int64_t at = i - (*arr)->Low;
            if (at < 0 || at >= static_cast<std::int64_t>((*arr)->Items.size()))
                Fail(n.Pos, "Array index out of bounds: " + std::to_string(i));
            return &(*arr)->Items[static_cast<std::size_t>(at)];
        }
        return nullptr;
    }

    // The host object a member access reaches: nil and freed objects are script errors.
    const std::shared_ptr<IScriptObject>* Object(const TValue& v, const TNode& at) {
        auto o = std::get_if<std::shared_ptr<IScriptObject>>(&v);
        if (!o || !*o) Fail(at.Pos, "Access to a nil object: " + at.Name);
        if (!(*o)->Alive()) Fail(at.Pos, "Access to a freed object: " + at.Name + " of " + (*o)->ClassName());
        return o;
    }
    // Calls a member of a host object, a routine of the script or a built-in, in that order of
    // search. The arguments start at first, because a Call node has the callee in front of them.
    TValue CallNamed(const TNode& head, const std::vector<PNode>& argNodes, std::size_t first, const TScriptPos& pos) {
        // Sized once and not grown, because args holds pointers to its elements.
        std::vector<TValue> temps(argNodes.size());
        std::vector<TValue*> args;
        TKeep keep;
        auto gather = [&](const std::vector<bool>* byRef) {
            for (std::size_t i = first; i < argNodes.size(); ++i) {
                TValue* s = Slot(*argNodes[i], keep);
                // Without a table, as for host and built-in routines, variables go by address and
                // other expressions as temporaries. With a table, var parameters must name a
                // variable and the rest are evaluated into temps.
                bool ref = !byRef || (i - first < byRef->size() && (*byRef)[i - first]);
                if (ref && s)
                    args.push_back(s);
                else if (ref && byRef)
                    Fail(argNodes[i]->Pos, "Variable required for a var parameter");
                else {
                    temps[i] = Eval(*argNodes[i]);
                    args.push_back(&temps[i]);
                }
            }
        };
        if (head.Kind == K::Member) {
            // This copy keeps the object alive during the call, even if the script clears the
            // variable it came from.
            TValue obj = Eval(*head.Kids[0]);
            auto o = Object(obj, head);
            int count = 0;
            if (!(*o)->FindMethod(head.Name, count))
                Fail(head.Pos, "Unknown member " + head.Name + " of " + (*o)->ClassName());
            gather(nullptr);
            // A negative count from FindMethod switches the check off.
            if (count >= 0 && static_cast<std::size_t>(count) != args.size())
                Fail(pos, "Wrong number of arguments for " + head.Name + ": " + std::to_string(count) + " expected, " +
                              std::to_string(args.size()) + " given");
            return Host(pos, [&] { return (*o)->Call(head.Name, args); });
        }
        if (head.Kind != K::Name) Fail(pos, "Not callable");
        // A parameter or local hides a routine of the same name, and a script routine goes before
        // a built-in one.
        if (auto it = Unit.Routines.find(head.Name); it != Unit.Routines.end() && !(C().Frames.size() && C().Frames.back()->count(head.Name))) {
            gather(&it->second->ByRef);
            return Invoke(*it->second, args, pos);
        }
        if (auto b = Builtins.find(head.Name); b != Builtins.end()) {
            gather(nullptr);
            return Host(pos, [&] { return b->second.Fn(args, pos); });
        }
        Fail(pos, "Not callable: " + head.Name);
    }
    // Host code's faults become script errors at the call's place.
    template <class F> TValue Host(const TScriptPos& pos, F&& f) {
        // Script errors, stops and raises pass unchanged. They must be caught before
        // std::exception, from which TScriptError derives; otherwise an inner error would lose its
        // own position to that of the outer call.
        try {
            return f();
        } catch (const TScriptError&) {
            throw;
        } catch (const TStopped&) {
            throw;
        } catch (const TScriptRaise&) {
            throw;
        } catch (const std::exception& e) {
            Fail(pos, e.what());
        } catch (...) {
            Fail(pos, "Unknown host error");
        }
    }
    // Runs a routine in a new frame. The arguments were evaluated by the caller while its own
    // frame was still the newest.
    TValue Invoke(const TRoutineDecl& r, std::vector<TValue*>& args, const TScriptPos& pos) {
        if (++C().CallDepth > MaxDepth) {
            // Taken back by hand, since the guard that does it on the other paths does not exist
            // yet.
            --C().CallDepth;
            Fail(pos, "Calls deeper than 256");
        }
        std::map<std::string, std::shared_ptr<TValue>> frame;
        for (std::size_t i = 0; i < r.Params.size(); ++i) {
            // A var parameter shares the caller's value: the deleter does nothing, because the
            // value belongs to the caller and outlives the call. Others get a copy.
            if (r.ByRef[i])
                frame[r.Params[i]] = std::shared_ptr<TValue>(args[i], [](TValue*) {});
            else
                frame[r.Params[i]] = std::make_shared<TValue>(*args[i]);
        }
        // An existing entry is left alone, so a local with the name of a parameter does not
        // replace it.
        for (auto& l : r.Locals) frame.try_emplace(l, std::make_shared<TValue>());
        if (r.Function) frame["result"] = std::make_shared<TValue>();
        // Pushed before the start expressions run, so they can use the parameters.
        C().Frames.push_back(&frame);
        // Undoes the frame and the depth on errors as well, before the map itself is destroyed.
        struct TPop {
            TCtx& C;
            ~TPop() {
                C.Frames.pop_back();
                --C.CallDepth;
            }
        } pop{C()};
        for (auto& [n, e] : r.LocalInits) *frame[n] = Eval(*e);
        Exec(*r.Body);
        // A function that never sets result answers nil, as a procedure does.
        return r.Function ? *frame["result"] : TValue();
    }

    TValue Eval(const TNode& n) {
        switch (n.Kind) {
        case K::Lit: return n.Value;
        case K::ArrayLit: {
            auto arr = std::make_shared<TArray>();
            for (auto& k : n.Kids) arr->Items.push_back(Eval(*k));
            return arr;
        }
        case K::Name: {
            // Variables go first; any other name is a call without arguments, so brackets are not
            // needed for it.
            if (auto s = Lookup(n.Name)) return **s;
            static const std::vector<PNode> none;
            return CallNamed(n, none, 0, n.Pos);
        }
        case K::Index: {
            TKeep keep;
            // For an Index node Slot either answers an element or raises, so there is no null to
            // test. The value is copied out while keep still holds the array.
            return *Slot(n, keep);
        }
        case K::Member: {
            TValue obj = Eval(*n.Kids[0]);
            auto o = Object(obj, n);
            TValue v;
            // Properties are tried before methods; a method named without brackets is called with
            // no arguments.
            if ((*o)->GetProperty(n.Name, v)) return v;
            static const std::vector<PNode> none;
            return CallNamed(n, none, 0, n.Pos);
        }
        // The tick here lets the step limit and a stop reach a recursion that has no loop.
        case K::Call: Tick(n.Pos); return CallNamed(*n.Kids[0], n.Kids, 1, n.Pos);
        case K::Unary: {
            TValue v = Eval(*n.Kids[0]);
            if (n.Name == "not") {
                // On an integer not flips the bits, so not 5 is -6; on a Boolean it negates.
                if (auto i = std::get_if<std::int32_t>(&v)) return ~*i;
                return !Bool(v, n.Pos);
            }
            // Num is called for its type check; the value itself is returned unchanged, so an
            // Integer stays one.
            if (n.Name == "+") return Num(v, n.Pos), v;
            // Negated in 64 bits, so that -2147483648 is reported as an overflow.
            if (auto i = std::get_if<std::int32_t>(&v)) return Checked(-std::int64_t(*i), n.Pos);
            return -Num(v, n.Pos);
        }
        case K::Binary: return Binary(n);
        default: Fail(n.Pos, "Expression expected");
        }
    }
    TValue Binary(const TNode& n) {
        const std::string& op = n.Name;
        TValue a = Eval(*n.Kids[0]);
        // With a Boolean on the left, the right side is evaluated only when it matters, so a test
        // for nil can protect the member access after it. On integers the two words work on bits
        // further down, where both sides are evaluated.
        if ((op == "and" || op == "or") && std::holds_alternative<bool>(a)) {
            bool l = std::get<bool>(a);
            if (op == "and" && !l) return false;
            if (op == "or" && l) return true;
            return Bool(Eval(*n.Kids[1]), n.Kids[1]->Pos);
        }
        TValue b = Eval(*n.Kids[1]);
        const TScriptPos& p = n.Pos;
        bool ints = std::holds_alternative<std::int32_t>(a) && std::holds_alternative<std::int32_t>(b);
        bool nums = (a.index() == 1 || a.index() == 2) && (b.index() == 1 || b.index() == 2);
        if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
            // The comparison is reduced to the sign of c. Numbers mix freely, as a double holds
            // each 32-bit integer exactly; strings compare with case. Nil and objects know = and
            // <> only.
            int c;
            if (nums) {
                double x = Num(a, p), y = Num(b, p);
                c = x < y ? -1 : x > y ? 1 : 0;
            } else if (a.index() == 4 && b.index() == 4)
                c = std::get<std::string>(a).compare(std::get<std::string>(b));
            else if (a.index() == 3 && b.index() == 3)
                c = int(std::get<bool>(a)) - int(std::get<bool>(b));
            else if ((op == "=" || op == "<>") && (a.index() == 0 || a.index() == 6) && (b.index() == 0 || b.index() == 6))
                c = a == b ? 0 : 1;
            else
                Fail(p, std::string("Type mismatch: ") + TypeName(a) + " " + op + " " + TypeName(b));
            if (op == "=") return c == 0;
            if (op == "<>") return c != 0;
            if (op == "<") return c < 0;
            if (op == ">") return c > 0;
            if (op == "<=") return c <= 0;
            return c >= 0;
        }
        // There is no implicit conversion: 'a' + 1 is a type mismatch and needs inttostr.
        if (op == "+" && a.index() == 4 && b.index() == 4)
            return CheckedStr(std::get<std::string>(a) + std::get<std::string>(b), p);
        if (ints) {
            std::int64_t x = std::get<std::int32_t>(a), y = std::get<std::int32_t>(b);
            if (op == "+") return Checked(x + y, p);
            if (op == "-") return Checked(x - y, p);
            if (op == "*") return Checked(x * y, p);
            if (op == "div" || op == "mod") {
                if (y == 0) Fail(p, "Division by zero");
                // Both cut towards zero: -7 div 2 is -3 and -7 mod 2 is -1. Checked catches
                // -2147483648 div -1, which is one too large.
                return Checked(op == "div" ? x / y : x % y, p);
            }
            if (op == "and") return static_cast<std::int32_t>(x & y);
            if (op == "or") return static_cast<std::int32_t>(x | y);
            if (op == "xor") return static_cast<std::int32_t>(x ^ y);
            if (op == "shl" || op == "shr") {
                // The count is taken modulo 32, so 1 shl 33 is 2. Shifting unsigned fills with
                // zeros: -1 shr 28 is 15.
                std::uint32_t u = static_cast<std::uint32_t>(x), s = static_cast<std::uint32_t>(y) & 31;
                return static_cast<std::int32_t>(op == "shl" ? u << s : u >> s);
            }
        }
        if (op == "xor" && a.index() == 3 && b.index() == 3) return std::get<bool>(a) != std::get<bool>(b);
        // Two integers reach this with / alone, so 7 / 2 is 3.5 while 7 div 2 is 3. For the other
        // operators at least one side is a Double.
        if (nums && (op == "+" || op == "-" || op == "*" || op == "/")) {
            double x = Num(a, p), y = Num(b, p);
            if (op == "/" && y == 0) Fail(p, "Division by zero");
            return op == "+" ? x + y : op == "-" ? x - y : op == "*" ? x * y : x / y;
        }
        Fail(p, std::string("Type mismatch: ") + TypeName(a) + " " + op + " " + TypeName(b));
    }

    TFlow Exec(const TNode& n) {
        switch (n.Kind) {
        case K::Block:
            for (auto& k : n.Kids)
                if (TFlow f = Exec(*k); f != TFlow::Normal) return f;
            return TFlow::Normal;
        case K::Assign: {
            // The right side is evaluated before the target, so its side effects are done when the
            // target's index or object is worked out.
            TValue v = Eval(*n.Kids[1]);
            const TNode& target = *n.Kids[0];
            if (target.Kind == K::Member) {
                TValue obj = Eval(*target.Kids[0]);
                auto o = Object(obj, target);
                // A false from SetProperty means that the object refuses the assignment; an
                // exception from it gets the target's position through Host.
                if (!std::get<bool>(Host(target.Pos, [&] { return TValue((*o)->SetProperty(target.Name, v)); })))
                    Fail(target.Pos, "Cannot assign to " + target.Name + " of " + (*o)->ClassName());
                return TFlow::Normal;
            }
            TKeep keep;
            TValue* s = Slot(target, keep);
            // A function's own name is no variable either, so its value has to be set through
            // result.
            if (!s) Fail(n.Kids[0]->Pos, "Left side cannot be assigned to");
            *s = std::move(v);
            return TFlow::Normal;
        }
        case K::ExprStmt: Tick(n.Pos); Eval(*n.Kids[0]); return TFlow::Normal;
        case K::If:
            if (Bool(Eval(*n.Kids[0]), n.Kids[0]->Pos)) return Exec(*n.Kids[1]);
            return n.Kids.size() > 2 ? Exec(*n.Kids[2]) : TFlow::Normal;
        case K::While:
            while (Tick(n.Pos), Bool(Eval(*n.Kids[0]), n.Kids[0]->Pos)) {
                // Continue needs no test: it has ended the body, and the next round begins with
                // the condition.
                TFlow f = Exec(*n.Kids[1]);
                if (f == TFlow::Break) break;
                if (f == TFlow::Exit) return f;
            }
            return TFlow::Normal;
        case K::Repeat:
            for (;;) {
                Tick(n.Pos);
                TFlow f = Exec(*n.Kids[0]);
                if (f == TFlow::Break) break;
                if (f == TFlow::Exit) return f;
                // Also evaluated after a continue, as the body has merely returned early.
                if (Bool(Eval(*n.Kids[1]), n.Kids[1]->Pos)) break;
            }
            return TFlow::Normal;
        case K::For: {
            TKeep keep;
            TValue* var = Slot(*n.Kids[0], keep);
            if (!var) Fail(n.Kids[0]->Pos, "For loop control variable must be a variable");
            // Start and limit are evaluated once. The counter is 64 bits wide, so a loop up to
            // 2147483647 can pass its limit and end.
            std::int64_t from = Int(Eval(*n.Kids[1]), n.Kids[1]->Pos), to = Int(Eval(*n.Kids[2]), n.Kids[2]->Pos);
            // The counter is separate from the script's variable: a body that sets i to 10 in a
            // loop from 1 to 3 still runs three times. An empty range, such as 5 to 1, leaves the
            // variable untouched.
            for (std::int64_t i = from; n.Flag ? i >= to : i <= to; i += n.Flag ? -1 : 1) {
                Tick(n.Pos);
                *var = static_cast<std::int32_t>(i);
                TFlow f = Exec(*n.Kids[3]);
                if (f == TFlow::Break) break;
                if (f == TFlow::Exit) return f;
            }
            return TFlow::Normal;
        }
        case K::Case: {
            TValue sel = Eval(*n.Kids[0]);
            // The first equal label wins and later ones are not evaluated. Type and value must
            // both agree, so a selector of 1 does not match the label 1.0.
            for (std::size_t b = 0; b < n.Labels.size(); ++b)
                for (auto& l : n.Labels[b])
                    if (Eval(*l) == sel) return Exec(*n.Kids[b + 1]);
            return Exec(*n.Kids.back());
        }
        case K::TryExcept:
            // Takes raises of the script and run-time errors alike. A stop request is neither, so
            // it passes and a script cannot hold it up here.
            try {
                return Exec(*n.Kids[0]);
            } catch (const TScriptRaise&) {
            } catch (const TScriptError&) {
            }
            return Exec(*n.Kids[1]);
        case K::TryFinally: {
            TFlow f;
            try {
                f = Exec(*n.Kids[0]);
            } catch (...) {
                // Runs after errors, raises and stops alike. A break or exit in this part is
                // dropped here, because the exception goes on.
                Exec(*n.Kids[1]);
                throw;
            }
            TFlow g = Exec(*n.Kids[1]);
            // A break, continue or exit in the finally part replaces the one that the try part
            // ended with.
            return g != TFlow::Normal ? g : f;
        }
        case K::Raise: {
            std::string m = n.Kids.empty() ? "Script raised an exception" : ToText(Eval(*n.Kids[0]));
            throw TScriptRaise{TScriptError(n.Pos, m)};
        }
        case K::Exit: return TFlow::Exit;
        case K::Break: return TFlow::Break;
        case K::Continue: return TFlow::Continue;
        default: Fail(n.Pos, "Statement expected");
        }
    }

    // Runs f with every outcome turned into a script error of this unit.
    template <class F> TValue Guard(F&& f) {
        try {
            return f();
        } catch (const TScriptRaise& r) {
            // Unpacks the error, so callers of the engine see one exception type for raises and
            // faults.
            throw r.Error;
        } catch (const TStopped&) {
            throw TScriptError({UnitName, 0, 0}, "Script stopped");
        }
    }
};

TScriptEngine::TScriptEngine() : Impl(std::make_unique<TImpl>(*this)) {}
TScriptEngine::~TScriptEngine() = default;

void TScriptEngine::AddObject(const std::string& name, std::shared_ptr<IScriptObject> object) {
    // Stored lower-cased, as the lexer delivers identifiers. An existing entry of that name gets a
    // new value object.
    Impl->Globals[Lower(name)] = std::make_shared<TValue>(std::move(object));
}
void TScriptEngine::AddConstant(const std::string& name, TValue value) {
    Impl->Globals[Lower(name)] = std::make_shared<TValue>(std::move(value));
}
// The routine receives pointers, and for arguments that are variables it can change the script's
// values. A negative argCount turns the count check off.
void TScriptEngine::AddRoutine(const std::string& name, int argCount, TRoutine routine) {
    Impl->Builtins[Lower(name)] = {argCount, [r = std::move(routine)](std::vector<TValue*>& a, const TScriptPos&) {
                                       return r(a);
                                   }};
}

void TScriptEngine::Load(const std::string& unit, const std::string& source) {
    auto& I = *Impl;
    // Needed even for loading: constants are evaluated here, and the evaluator reads its frames
    // and steps from the current entry.
    TImpl::TEntry entry(I);
    I.UnitName = unit;
    TUnit own = TParser(unit, TLexer(unit, source).Run()).Parse();
    // The script itself is the first name on the stack, so a unit that uses the script is refused
    // as circular.
    std::vector<std::string> stack{Lower(unit)};
    I.LoadUnits(own, stack);
    I.Unit = std::move(own);
    // The script and its units share one namespace: a name two of them declare is refused at its second place,
    // so that no unit's routine silently sees another unit's constant or variable of the same name.
    std::map<std::string, bool> names;
    for (TUnit* u : I.AllUnits())
        for (auto& [n, at] : u->Declared)
            if (!names.emplace(Lower(n), true).second) throw TScriptError(at, "Identifier redeclared: " + n);
    // Constants are checked and evaluated one by one, so each can use those before it, but not the
    // variables of its own unit, which are entered afterwards.
    auto declare = [&](TUnit& u, bool own) {
        for (auto& c : u.Consts) {
            I.Check(c.second.get(), nullptr, 0);
            I.Globals[c.first] = std::make_shared<TValue>(I.Guard([&] { return I.Eval(*c.second); }));
        }
        // Variables start as nil; a global that the host has registered under the name stays in
        // place.
        for (auto& [n, e] : u.Vars) I.Globals.try_emplace(n, std::make_shared<TValue>());
        // The lookup of routines reads the script's map alone, so the routines of the units are
        // entered there.
        if (!own)
            for (auto& [n, r] : u.Routines) I.Unit.Routines.try_emplace(n, r);
    };
    for (auto& u : I.UsedUnits) declare(u, false);
    declare(I.Unit, true);
    // A second pass, begun when the names of all units are known. Routines can therefore call
    // others that are declared later, or each other, without a forward declaration.
    auto check = [&](TUnit& u) {
        for (auto& [n, e] : u.Vars) I.Check(e.get(), nullptr, 0);
        for (auto& [n, r] : u.Routines) {
            for (auto& [l, e] : r->LocalInits) I.Check(e.get(), r.get(), 0);
            I.Check(r->Body.get(), r.get(), 0);
        }
        I.Check(u.Main.get(), nullptr, 0);
    };
    for (auto& u : I.UsedUnits) check(u);
    check(I.Unit);
}

// For each unit and then the script, sets the variables that have a start expression and executes
// the main block. A unit is thus ready before those that use it. On a second run, variables
// without a start expression keep their last values.
void TScriptEngine::Run() {
    auto& I = *Impl;
    TImpl::TEntry entry(I);
    I.Guard([&] {
        auto run = [&](TUnit& u) {
            for (auto& [n, e] : u.Vars)
                if (e) *I.Globals[n] = I.Eval(*e);
            if (u.Main) I.Exec(*u.Main);
        };
        for (auto& u : I.UsedUnits) run(u);
        run(I.Unit);
        return TValue();
    });
}

// The arguments are copies made for this call, so what a var parameter writes is gone afterwards;
// the function's result is what comes back. Routines of used units can be called too.
TValue TScriptEngine::CallRoutine(const std::string& name, std::vector<TValue> args) {
    auto& I = *Impl;
    TImpl::TEntry entry(I);
    auto it = I.Unit.Routines.find(Lower(name));
    if (it == I.Unit.Routines.end()) throw TScriptError({I.UnitName, 0, 0}, "Routine not found: " + name);
    if (it->second->Params.size() != args.size())
        throw TScriptError(it->second->Pos, "Wrong number of arguments for " + it->first);
    std::vector<TValue*> refs;
    for (auto& a : args) refs.push_back(&a);
    return I.Guard([&] { return I.Invoke(*it->second, refs, it->second->Pos); });
}

bool TScriptEngine::HasRoutine(const std::string& name) const { return Impl->Unit.Routines.count(Lower(name)) > 0; }
// Answers -1 for an unknown routine, to tell it from one without parameters.
int TScriptEngine::ParamCount(const std::string& name) const {
    auto it = Impl->Unit.Routines.find(Lower(name));
    return it == Impl->Unit.Routines.end() ? -1 : static_cast<int>(it->second->Params.size());
}
const std::string& TScriptEngine::UnitName() const { return Impl->UnitName; }
const std::vector<std::string>& TScriptEngine::Units() const { return Impl->UnitNames; }
bool TScriptEngine::Running() const { return Impl->Inside.load() > 0; }
// Asks about the calling thread alone, while Running counts the entries of all threads.
bool TScriptEngine::RunningHere() const {
    for (auto c = TImpl::Current; c; c = c->Prev)
        if (c->Owner == Impl.get()) return true;
    return false;
}

thread_local TScriptEngine::TImpl::TCtx* TScriptEngine::TImpl::Current = nullptr;

// The entry that holds the lock gives it up for the wait, so that an entry nested meanwhile on this thread (an
// event of the main loop) takes the lock again instead of running without it.
TBlockingCall::TBlockingCall() : Lock(nullptr) {
    using TCtx = TScriptEngine::TImpl::TCtx;
    // No entry on this thread means that no lock is held, and the object does nothing.
    TCtx* c = TScriptEngine::TImpl::Current;
    if (!c) return;
    // Frees the lock of the engine entered last. Other engines further down the chain keep theirs.
    for (TCtx* p = c; p; p = p->Prev)
        if (p->Owner == c->Owner && p->Locked) {
            p->Locked = false;
            Lock = p;
            p->Owner->GlobalsLock.unlock();
            return;
        }
}
// Counts as waiting while it tries, so a script that runs on another thread lets it back in from
// Idle. Locked is set when the mutex is held again, and the entry's destructor then unlocks as
// usual.
TBlockingCall::~TBlockingCall() {
    if (!Lock) return;
    auto p = static_cast<TScriptEngine::TImpl::TCtx*>(Lock);
    ++p->Owner->Waiting;
    p->Owner->GlobalsLock.lock();
    --p->Owner->Waiting;
    p->Locked = true;
}

// For host code that waits inside a script call: answers for the innermost engine on this thread,
// and false when no script is running here.
bool StopRequestedHere() {
    auto c = TScriptEngine::TImpl::Current;
    return c && c->Owner->Self.StopRequested.load();
}

std::function<bool(const std::string&, std::string&)> UnitsOfFolder(const std::string& folder) {
    return [folder](const std::string& unit, std::string& source) {
        // A name must look like an identifier: letters, digits and underscores, not beginning with
        // a digit. Path separators and dots are thus refused before the folder is read.
        bool ident = !unit.empty() && !std::isdigit(static_cast<unsigned char>(unit[0]));
        for (unsigned char c : unit) ident = ident && (std::isalnum(c) || c == '_');
        if (!ident) throw std::runtime_error("Unit name not allowed: " + unit);
        namespace fs = std::filesystem;
        std::error_code ec;
        // The folder is searched instead of building a file name, so the case of the unit name
        // does not matter on any file system. A folder that cannot be read ends the loop and
        // counts as not found.
        for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& f = it->path();
            if (Lower(f.extension().string()) != ".pas" || Lower(f.stem().string()) != Lower(unit)) continue;
            // symlink_status does not follow links, so a link is no regular file here and is
            // passed over.
            if (!fs::is_regular_file(fs::symlink_status(f, ec))) continue;
            // Tested before the file is read into memory.
            if (fs::file_size(f, ec) > MaxElements) throw std::runtime_error("Unit too large: " + unit);
            std::ifstream in(f, std::ios::binary);
            source.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return true;
        }
        return false;
    };
}

// Answers a copy, and nil for an unknown name. Arrays and objects are held by shared pointers, so
// the copy still leads to the same array or object.
TValue TScriptEngine::Global(const std::string& name) const {
    auto it = Impl->Globals.find(Lower(name));
    return it == Impl->Globals.end() ? TValue() : *it->second;
}

std::string LowerCase(std::string text) { return Lower(std::move(text)); }

std::string ToText(const TValue& v) {
    switch (v.index()) {
    case 1: return std::to_string(std::get<std::int32_t>(v));
    case 2: {
        char buf[32];
        // Fifteen significant digits show 0.1 as 0.1 and drop needless zeros, so 2.0 becomes 2.
        // The longest result, with sign, point and a three-digit exponent, stays well under 32
        // characters.
        std::snprintf(buf, sizeof buf, "%.15g", std::get<double>(v));
        return buf;
    }
    case 3: return std::get<bool>(v) ? "True" : "False";
    case 4: return std::get<std::string>(v);
    case 0: return "nil";
    default: return "(" + std::string(v.index() == 5 ? "Array" : "Object") + ")";
    }
}

} // namespace Scripting
