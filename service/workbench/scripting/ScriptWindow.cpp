/*
 * Builds a script's window from its text form, connects it to the script's routines, and writes a
 * window back as text. The reader turns the text into a tree of objects; the constructor walks
 * that tree, makes components from the palette, assigns their properties and gives each to the
 * engine under its name. Events are only noted at that point: BindEvents ties them to routines and
 * must run once the engine knows the script, before Open. A shared set of live component pointers
 * links the window with the script's wrappers, which count as dead as soon as their pointer leaves
 * it. Design uses the same reading without a script and hands the form over, and WriteWindowText
 * goes the other way.
 */
#include "service/workbench/scripting/ScriptWindow.h"

#include "platform/rtl/Lists.h"
#include "platform/rtl/TypInfo.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/Dialogs.h"
#include "platform/ui/uikit/PageControl.h"
#include "platform/ui/uikit/PropertyGrid.h"
#include "service/packs/cuicontrols/CUIButtons.h"
#include "service/packs/cuicontrols/CUIComboBox.h"
#include "service/packs/cuicontrols/CUIEdit.h"
#include "service/packs/cuicontrols/CUIMemo.h"
#include "service/packs/cuicontrols/CUIPanels.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>
#include <typeinfo>

namespace CommandWorkbench {

using Scripting::TScriptError;
using Scripting::TScriptPos;
using Scripting::TValue;

namespace {


// The palette: each class the reader makes, and the properties it sets on it (beside the common list).
struct TPaletteClass {
    const char* Name;
    Rtl::TComponent* (*Create)(Rtl::TComponent* owner);
    // Names parted by commas without blanks. The list serves three uses: what the reader accepts,
    // what WriteObject writes and what OfferedProperties offers.
    const char* Properties;
    // True only for classes derived from TControl: the constructor relies on it for an unchecked
    // cast before it sets the parent.
    bool Control;
    bool (*Is)(const Rtl::TObject* object);
};
template <class T>
Rtl::TComponent* Make(Rtl::TComponent* owner) {
    return Rtl::New<T>(owner);
}
// Compares the exact type, so an object of a derived class is not taken for its base and written
// under the base's name.
template <class T>
bool Exactly(const Rtl::TObject* object) {
    return object && typeid(*object) == typeid(T);
}
// To add a class, add a row; its name, factory and type test must agree, since reading looks up by
// name and writing by type.
const TPaletteClass Palette[] = {
    {"TTntCUILabel", Make<CUIControls::TTntCUILabel>, "Caption,Text", true, Exactly<CUIControls::TTntCUILabel>},
    {"TTntCUIMemo", Make<CUIControls::TTntCUIMemo>, "Lines", true, Exactly<CUIControls::TTntCUIMemo>},
    {"TTntCUIEdit", Make<CUIControls::TTntCUIEdit>, "WordWrap,Lines,Mandatory,MaxLength,MultiLine,Text,OnChange", true, Exactly<CUIControls::TTntCUIEdit>},
    {"TTntCUIComboBox", Make<CUIControls::TTntCUIComboBox>, "Items,ItemIndex,Text,Mandatory,Sorted,Style,OnChange", true, Exactly<CUIControls::TTntCUIComboBox>},
    {"TTntCUIButton", Make<CUIControls::TTntCUIButton>, "Caption,ButtonClass,ButtonIndicator,OnClick", true, Exactly<CUIControls::TTntCUIButton>},
    {"TTntCUIGroupBox", Make<CUIControls::TTntCUIGroupBox>, "Caption", true, Exactly<CUIControls::TTntCUIGroupBox>},
    {"TTntCUICheckBox", Make<CUIControls::TTntCUICheckBox>, "Caption,Checked,OnClick", true, Exactly<CUIControls::TTntCUICheckBox>},
    {"TTntCUIRadioButton", Make<CUIControls::TTntCUIRadioButton>, "Caption,Checked,OnClick", true, Exactly<CUIControls::TTntCUIRadioButton>},
    {"TTntProgressBar", Make<UiKit::TProgressBar>, "Min,Max,Position", true, Exactly<UiKit::TProgressBar>},
    {"TObjectInspector", Make<UiKit::TPropertyGrid>, "", true, Exactly<UiKit::TPropertyGrid>},
    {"TTimer", Make<UiKit::TTimer>, "Interval,Enabled,OnTimer", false, Exactly<UiKit::TTimer>},
    {"TOpenDialog", Make<UiKit::TOpenDialog>, "", false, Exactly<UiKit::TOpenDialog>},
    {"TSaveDialog", Make<UiKit::TSaveDialog>, "", false, Exactly<UiKit::TSaveDialog>},
};
// Accepted for the components on the window, not for the window itself, which has its own list
// below.
const char* const CommonProperties = "Align,Enabled,Font,Height,Left,Name,TabOrder,TabStop,Top,Visible,Width";
const char* const WindowProperties = "Caption,OnCreate,OnDestroy,Left,Top,Width,Height,ClientWidth,ClientHeight,Font";

// Compares whole entries without regard to case. For "Caption,Text" and "text" the first comma is
// at 7, "caption" differs, 8 characters are removed and the rest, "Text", matches. The last entry
// has no comma, so substr takes all that is left.
bool Listed(std::string_view list, const std::string& name) {
    const std::string key = Scripting::LowerCase(name);
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (Scripting::LowerCase(std::string(list.substr(0, comma))) == key) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// ---- the text form
struct TDfmValue {
    // Kind tells which member holds the value: Number for Int, Text for Str and Ident, Items for
    // List and Set.
    enum { Int, Str, Ident, List, Set } Kind = Int;
    std::int32_t Number = 0;
    std::string Text;
    std::vector<std::string> Items;
};

// A recursive descent reader that looks at one character at a time. P, Line and Col move together
// in Next, so an error carries the place reached. It keeps only a reference to the text, which
// must outlive it.
class TDfmReader {
public:
    TDfmReader(std::string unit, const std::string& text) : Unit(std::move(unit)), S(text) {}
    struct TObj {
        std::string Name, Class;
        TScriptPos Pos;
        // Kept in the order of the text, each with the place of its name; the constructor assigns
        // them in this order and reports a refused value at that place.
        std::vector<std::pair<std::string, std::pair<TDfmValue, TScriptPos>>> Props;
        std::vector<TObj> Kids;
    };
    // The text holds exactly one outer object; anything but white space behind its "end" is an
    // error.
    TObj Read() {
        TObj root = Object(0);
        Blank();
        if (P < S.size()) Fail("End of file expected");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& m) { throw TScriptError({Unit, Line, Col}, m); }
    TScriptPos Here() const { return {Unit, Line, Col}; }
    void Next() {
        // Reads S[P] without a test, so callers check P < S.size() first.
        if (S[P++] == '\n') {
            ++Line;
            Col = 1;
        } else
            ++Col;
    }
    void Blank() {
        while (P < S.size() && std::isspace(static_cast<unsigned char>(S[P]))) Next();
    }
    std::string Word() {
        Blank();
        std::string w;
        // The dot belongs to the word, so a name such as Font.Name arrives in one piece. An empty
        // result means that the next character starts no word, and callers must test for it.
        while (P < S.size() && (std::isalnum(static_cast<unsigned char>(S[P])) || S[P] == '_' || S[P] == '.')) {
            w += S[P];
            Next();
        }
        return w;
    }
    void Expect(char c) {
        Blank();
        if (P >= S.size() || S[P] != c) Fail(std::string("'") + c + "' expected");
        Next();
    }
    // Puts a string together from quoted pieces and character codes. In 'It''s'#33 the doubled
    // quote gives one quote, the next single one ends the piece, and #33 adds "!", so the result
    // is It's!.
    std::string Str() {
        std::string out;
        for (;;) {
            Blank();
            if (P < S.size() && S[P] == '\'') {
                Next();
                for (;;) {
                    // A quoted piece must end on its own line, so a missing quote is reported
                    // there and does not swallow the following lines.
                    if (P >= S.size() || S[P] == '\n') Fail("Unterminated string");
                    char c = S[P];
                    Next();
                    if (c == '\'') {
                        if (P < S.size() && S[P] == '\'') {
                            Next();
                            out += '\'';
                            continue;
                        }
                        break;
                    }
                    out += c;
                }
            } else if (P < S.size() && S[P] == '#') {
                Next();
                std::string d;
                while (P < S.size() && std::isdigit(static_cast<unsigned char>(S[P]))) {
                    d += S[P];
                    Next();
                }
                // The length is tested before std::stoi, so a long run of digits cannot overflow
                // it; 255 is the largest code that fits one byte.
                if (d.empty() || d.size() > 3 || std::stoi(d) > 255) Fail("Character code expected");
                out += static_cast<char>(std::stoi(d));
            } else
                return out;
            Blank();
            if (P < S.size() && S[P] == '+') Next();
            if (out.size() > Scripting::MaxElements) Fail("String too long");
        }
    }
    TDfmValue Value() {
        Blank();
        TDfmValue v;
        if (P >= S.size()) Fail("Value expected");
        char c = S[P];
        if (c == '\'' || c == '#') {
            v.Kind = TDfmValue::Str;
            v.Text = Str();
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            std::string d(1, c);
            Next();
            while (P < S.size() && std::isdigit(static_cast<unsigned char>(S[P]))) {
                d += S[P];
                Next();
            }
            // The order of the tests matters: a lone "-" would make std::stoll throw, and 11
            // characters are the length of -2147483648, so what reaches std::stoll fits 64 bits
            // and only the 32-bit range is left to check.
            if (d == "-" || d.size() > 11 || std::stoll(d) < INT32_MIN || std::stoll(d) > INT32_MAX) Fail("Invalid integer value");
            v.Number = static_cast<std::int32_t>(std::stoll(d));
        } else if (c == '(') {
            Next();
            v.Kind = TDfmValue::List;
            for (;;) {
                Blank();
                if (P < S.size() && S[P] == ')') break;
                if (P >= S.size() || (S[P] != '\'' && S[P] != '#')) Fail("String expected");
                v.Items.push_back(Str());
                if (v.Items.size() > Scripting::MaxElements) Fail("List too long");
            }
            Next();
        } else if (c == '[') {
            Next();
            v.Kind = TDfmValue::Set;
            // Gathers the words between the brackets: [a, b] gives Items a and b, and [] gives
            // none. The constructor takes a set only for the properties it skips, such as those of
            // the font, and refuses it elsewhere.
            for (;;) {
                std::string w = Word();
                if (!w.empty()) v.Items.push_back(w);
                Blank();
                if (P < S.size() && S[P] == ',') {
                    Next();
                    continue;
                }
                Expect(']');
                break;
            }
        } else {
            // Covers True and False, enumeration members and the names of event routines; the
            // constructor tells them apart by the property.
            v.Kind = TDfmValue::Ident;
            v.Text = Word();
            if (v.Text.empty()) Fail("Value expected");
        }
        return v;
    }
    TObj Object(int depth) {
        // Tested before anything is read, which bounds the recursion for deeply nested text. Read
        // starts with depth 0.
        if (depth > Scripting::MaxDepth) Fail("Nesting deeper than 256");
        Blank();
        TObj o;
        o.Pos = Here();
        std::string kw = Scripting::LowerCase(Word());
        if (kw != "object") Fail("'OBJECT' expected");
        Blank();
        o.Pos = Here();
        o.Name = Word();
        Expect(':');
        Blank();
        // Pos moves along with the header and ends at the class name, so an unknown class is
        // reported there.
        o.Pos = Here();
        o.Class = Word();
        if (o.Name.empty() || o.Class.empty()) Fail("Identifier expected");
        for (;;) {
            Blank();
            TScriptPos at = Here();
            // The place is noted because the word may be the "object" of a child. The nested call
            // reads that keyword itself, so text position, line and column are all set back.
            std::size_t mark = P;
            int line = Line, col = Col;
            std::string w = Word();
            if (Scripting::LowerCase(w) == "end") return o;
            if (Scripting::LowerCase(w) == "object") {
                P = mark;
                Line = line;
                Col = col;
                o.Kids.push_back(Object(depth + 1));
                continue;
            }
            // No word here means either that the text ended before "end" or that a character
            // stands where no name can begin.
            if (w.empty()) Fail(P >= S.size() ? "'END' expected" : "Property name expected");
            Expect('=');
            o.Props.push_back({w, {Value(), at}});
        }
    }
    std::string Unit;
    const std::string& S;
    std::size_t P = 0;
    int Line = 1, Col = 1;
};

// ---- the script's view of a component: its published properties and a few of the controls' own
class TComponentObject : public Scripting::IScriptObject {
public:
    // Holds a plain pointer it does not own. Alive compares only the pointer's value with the live
    // set, so it can be asked after the component was freed; the other methods use Obj itself and
    // need it alive.
    TComponentObject(Rtl::TObject* obj, std::shared_ptr<std::set<Rtl::TObject*>> live, TScriptWindow* window)
        : Obj(obj), Live(std::move(live)), Window(window) {}
    std::string ClassName() const override { return std::string(Obj->ClassName()); }
    bool Alive() const override { return Live->count(Obj) > 0; }
    bool FindMethod(const std::string& name, int& argCount) const override {
        argCount = 0;
        // Close is the only method, and only the window's own object has it; Call can therefore
        // ignore the name.
        return Scripting::LowerCase(name) == "close" && Window->Form() == Obj;
    }
    TValue Call(const std::string&, std::vector<TValue*>&) override {
        Window->Close();
        return {};
    }
    // Tries the values read straight from the control, timer or progress bar first and the
    // published properties last. In each return the comma operator stores the value in out and
    // then yields true; an unknown name ends with the answer of GetPublished.
    bool GetProperty(const std::string& name, TValue& out) const override {
        const std::string n = Scripting::LowerCase(name);
        if (auto c = dynamic_cast<UiKit::TControl*>(Obj)) {
            if (n == "left") return out = c->Left(), true;
            if (n == "top") return out = c->Top(), true;
            if (n == "width") return out = c->Width(), true;
            if (n == "height") return out = c->Height(), true;
            if (n == "enabled") return out = c->Enabled(), true;
            if (n == "visible") return out = c->Visible(), true;
        }
        if (auto t = dynamic_cast<UiKit::TTimer*>(Obj)) {
            if (n == "interval") return out = t->Interval(), true;
            if (n == "enabled") return out = t->Enabled(), true;
        }
        if (auto b = dynamic_cast<UiKit::TProgressBar*>(Obj)) {
            if (n == "position") return out = b->Position(), true;
            if (n == "min") return out = b->Min(), true;
            if (n == "max") return out = b->Max(), true;
        }
        // Used for controls that have a caption but do not publish it; a published Caption takes
        // the general way below.
        if (n == "caption" && dynamic_cast<UiKit::TControl*>(Obj) && !Rtl::GetPropInfo(Obj, "Caption"))
            return out = static_cast<UiKit::TControl*>(Obj)->Caption(), true;
        return Scripting::GetPublished(Obj, name, out);
    }
    bool SetProperty(const std::string& name, const TValue& v) override { return Assign(Obj, name, v); }

    // Static because the constructor assigns properties before the component has a wrapper. False
    // means that the name is unknown, while a value of the wrong type throws; the constructor
    // turns both into an error with a place.
    static bool Assign(Rtl::TObject* obj, const std::string& name, const TValue& v) {
        const std::string n = Scripting::LowerCase(name);
        // Read only when a name has matched, so the type error appears for the property really
        // being set and not for names further down.
        auto num = [&]() -> std::int32_t {
            if (auto i = std::get_if<std::int32_t>(&v)) return *i;
            throw std::runtime_error("Type mismatch: Integer expected for " + name);
        };
        auto flag = [&]() -> bool {
            if (auto b = std::get_if<bool>(&v)) return *b;
            throw std::runtime_error("Type mismatch: Boolean expected for " + name);
        };
        if (auto c = dynamic_cast<UiKit::TControl*>(obj)) {
            if (n == "left") return c->SetLeft(num()), true;
            if (n == "top") return c->SetTop(num()), true;
            if (n == "width") return c->SetWidth(num()), true;
            if (n == "height") return c->SetHeight(num()), true;
            if (n == "enabled") return c->SetEnabled(flag()), true;
            if (n == "visible") return c->SetVisible(flag()), true;
            if (n == "taborder") return c->SetTabOrder(num()), true;
            if (n == "tabstop") return c->SetTabStop(flag()), true;
        }
        if (auto t = dynamic_cast<UiKit::TTimer*>(obj)) {
            // A negative interval becomes 0: -5 gives max(0, -5) = 0.
            if (n == "interval") return t->SetInterval(std::max(0, num())), true;
            if (n == "enabled") return t->SetEnabled(flag()), true;
        }
        if (auto b = dynamic_cast<UiKit::TProgressBar*>(obj)) {
            if (n == "position") return b->SetPosition(num()), true;
            if (n == "min") return b->SetMin(num()), true;
            if (n == "max") return b->SetMax(num()), true;
        }
        if (auto f = dynamic_cast<UiKit::TForm*>(obj)) {
            if (n == "clientwidth") return f->SetClientSize(num(), f->Height()), true;
            if (n == "clientheight") return f->SetClientSize(f->Width(), num()), true;
        }
        if (n == "caption" && dynamic_cast<UiKit::TControl*>(obj) && !Rtl::GetPropInfo(obj, "Caption")) {
            auto s = std::get_if<std::string>(&v);
            if (!s) throw std::runtime_error("Type mismatch: String expected for " + name);
            return static_cast<UiKit::TControl*>(obj)->SetCaption(*s), true;
        }
        return Scripting::SetPublished(obj, name, v);
    }

private:
    Rtl::TObject* Obj;
    std::shared_ptr<std::set<Rtl::TObject*>> Live;
    TScriptWindow* Window;
};

UiKit::TAlign AlignOf(const std::string& name) {
    // The index is cast to TAlign, so the order here must stay that of the enumeration; "altop" at
    // index 1 becomes the member with value 1.
    static const char* names[] = {"alnone", "altop", "albottom", "alleft", "alright", "alclient", "alcustom"};
    for (int i = 0; i < 7; ++i)
        if (Scripting::LowerCase(name) == names[i]) return static_cast<UiKit::TAlign>(i);
    throw std::runtime_error("Invalid property value");
}

} // namespace

TScriptWindow::TScriptWindow(const std::string& unit, const std::string& text, Scripting::TScriptEngine& engine)
    : FUnit(unit), FEngine(engine), FLive(std::make_shared<std::set<Rtl::TObject*>>()) {
    if (text.find('\0') != std::string::npos) throw TScriptError({unit, 1, 1}, "Window text expected");
    // The whole text is read before the form is made, so a syntax error leaves nothing to free.
    TDfmReader::TObj root = TDfmReader(unit, text).Read();
    FForm = Rtl::New<UiKit::TForm>();
    FName = root.Name;
    FClassName = root.Class;
    // Assigns one object's properties. A name must be in the object's own list or, for anything
    // but the window, in the common list, so a property the class has but the lists lack is still
    // refused.
    auto apply = [&](Rtl::TObject* obj, const TDfmReader::TObj& o, const char* listed) {
        for (auto& [name, vp] : o.Props) {
            const TDfmValue& v = vp.first;
            const TScriptPos& at = vp.second;
            // The lists hold plain names, so only the part before the dot is compared: Font.Name
            // is looked up as Font.
            std::string base = name.substr(0, name.find('.'));
            if (!Listed(listed, base) && !(obj != FForm && Listed(CommonProperties, base)))
                throw TScriptError(at, "Property " + name + " is not allowed for " + o.Class);
            try {
                if (Scripting::LowerCase(base) == "font" || Scripting::LowerCase(base) == "name") continue; // the font is the kit's; the name is the header's
                // A name that begins with "on" is an event. Its routine cannot be looked up yet,
                // so object, routine name and place are kept for BindEvents.
                if (Scripting::LowerCase(base).rfind("on", 0) == 0) {
                    if (v.Kind != TDfmValue::Ident) throw std::runtime_error("Invalid property value");
                    FEvents.push_back({obj, base, v.Text, at});
                    continue;
                }
                if (Scripting::LowerCase(base) == "align") {
                    auto c = dynamic_cast<UiKit::TControl*>(obj);
                    if (!c || v.Kind != TDfmValue::Ident) throw std::runtime_error("Invalid property value");
                    c->SetAlign(AlignOf(v.Text));
                    continue;
                }
                TValue value;
                if (v.Kind == TDfmValue::Int)
                    value = v.Number;
                else if (v.Kind == TDfmValue::Str)
                    value = v.Text;
                else if (v.Kind == TDfmValue::Ident && (Scripting::LowerCase(v.Text) == "true" || Scripting::LowerCase(v.Text) == "false"))
                    value = Scripting::LowerCase(v.Text) == "true";
                else if (v.Kind == TDfmValue::Ident)
                    value = v.Text; // an enumeration member by name
                else if (v.Kind == TDfmValue::List) {
                    std::string lines;
                    for (auto& l : v.Items) lines += l + "\n";
                    value = lines;
                } else
                    throw std::runtime_error("Invalid property value");
                if (!TComponentObject::Assign(obj, base, value)) throw std::runtime_error("Property " + name + " does not exist");
            } catch (const TScriptError&) {
                // A TScriptError already has its place and passes unchanged; other exceptions get
                // the place of the property.
                throw;
            } catch (const std::exception& e) {
                throw TScriptError(at, e.what());
            }
        }
    };
    // Makes a component known to the script: into the live set first, so its wrapper counts as
    // alive, then into FObjects, where Fire finds the sender, and last into the engine under its
    // name.
    auto give = [&](Rtl::TObject* obj, const std::string& name) {
        FLive->insert(obj);
        auto wrapped = std::make_shared<TComponentObject>(obj, FLive, this);
        FObjects.emplace_back(obj, wrapped);
        engine.AddObject(name, wrapped);
    };
    try {
        apply(FForm, root, WindowProperties);
        give(FForm, root.Name);
        std::function<void(const TDfmReader::TObj&, UiKit::TWinControl*)> make = [&](const TDfmReader::TObj& parent,
                                                                                     UiKit::TWinControl* container) {
            for (const auto& kid : parent.Kids) {
                const TPaletteClass* cls = nullptr;
                for (const auto& p : Palette)
                    if (Scripting::LowerCase(p.Name) == Scripting::LowerCase(kid.Class)) cls = &p;
                if (!cls) throw TScriptError(kid.Pos, "Class " + kid.Class + " not found");
                // The form owns each component, whatever control holds it, so freeing the form
                // frees them together; the parent set below decides only where a control lies.
                Rtl::TComponent* made = cls->Create(FForm);
                try {
                    made->SetName(kid.Name);
                } catch (const std::exception& e) {
                    // Freed here at once because its name was refused; the error then takes the
                    // outer path that frees the form.
                    made->Free();
                    throw TScriptError(kid.Pos, e.what());
                }
                // The parent comes before the properties, so position and alignment are assigned
                // to a control that already lies in its container.
                if (cls->Control) static_cast<UiKit::TControl*>(made)->SetParent(container);
                apply(made, kid, cls->Properties);
                give(made, kid.Name);
                if (!kid.Kids.empty()) {
                    auto inner = dynamic_cast<UiKit::TWinControl*>(made);
                    // Only a TWinControl can be a parent. The error points at the first child,
                    // since the holder itself is in order.
                    if (!inner) throw TScriptError(kid.Kids.front().Pos, kid.Class + " cannot hold controls");
                    make(kid, inner);
                }
            }
        };
        make(root, FForm);
    } catch (...) {
        // A throwing constructor gets no destructor call, so the cleanup has to be here. The live
        // set is emptied before the form goes, because the engine may already hold wrappers, and
        // these must count as dead.
        FLive->clear();
        FForm->Free();
        FForm = nullptr;
        throw;
    }
    FForm->OnClose = [this](Rtl::TObject*) { Closing(); };
}

TScriptWindow::~TScriptWindow() {
    // Null after Design has handed the form over; then there is nothing left to free.
    if (!FForm) return;
    // Cut before the form is freed, so its end does not lead back into Closing and run script
    // routines.
    FForm->OnClose = nullptr;
    for (auto& e : FEvents) {
        if (auto t = dynamic_cast<UiKit::TTimer*>(e.Object); t && FLive->count(t)) t->OnTimer = nullptr;
    }
    FLive->clear();
    FForm->Free();
}

// Checks and binds in the order of the text and throws at the first event whose routine the engine
// lacks, with the place of that event. Events before it are bound by then.
void TScriptWindow::BindEvents(std::function<void(const TScriptError&)> onError) {
    FOnError = std::move(onError);
    for (auto& e : FEvents) {
        if (!FEngine.HasRoutine(e.Handler)) throw TScriptError(e.Pos, "Undeclared identifier: '" + e.Handler + "'");
        const std::string handler = e.Handler;
        Rtl::TObject* obj = e.Object;
        // The handler holds this window by pointer and the routine's name by copy, so it does not
        // depend on the entry in FEvents.
        auto fire = [this, handler](Rtl::TObject* sender) { Fire(handler, sender); };
        const std::string prop = Scripting::LowerCase(e.Property);
        if (auto t = dynamic_cast<UiKit::TTimer*>(obj); t && prop == "ontimer") {
            // The sender passed on is the component itself, not the argument of the event, because
            // Fire looks it up by pointer in FObjects.
            t->OnTimer = [fire, t](Rtl::TObject*) { fire(t); };
        } else if (prop == "oncreate" || prop == "ondestroy") {
            // called by Open and Close
        } else if (auto c = dynamic_cast<UiKit::TControl*>(obj)) {
            UiKit::TEventSlot slot = c->EventByName(e.Property);
            // Only events with a plain sender argument can be tied to a routine; a slot without
            // Notify is reported as a missing property.
            if (!slot.Notify) throw TScriptError(e.Pos, "Property " + e.Property + " does not exist");
            *slot.Notify = [fire, c](Rtl::TObject*) { fire(c); };
        } else {
            throw TScriptError(e.Pos, "Property " + e.Property + " does not exist");
        }
    }
}

// Runs a script routine for an event. The sender's wrapper is passed if the routine takes exactly
// one parameter; otherwise the call carries no arguments. Script errors go to FOnError and do not
// reach the event loop, so the window lives on after a failing handler.
void TScriptWindow::Fire(const std::string& handler, Rtl::TObject* sender) {
    TValue arg;
    for (auto& [o, w] : FObjects)
        if (o == sender) arg = w;
    try {
        const int params = FEngine.ParamCount(handler);
        FEngine.CallRoutine(handler, params == 1 ? std::vector<TValue>{arg} : std::vector<TValue>{});
    } catch (const TScriptError& e) {
        if (FOnError) FOnError(e);
    }
}

void TScriptWindow::Open() {
    // OnCreate runs before the window shows, so the script can fill its controls unseen. It may
    // also close the window, and then the test below keeps it from being shown.
    for (auto& e : FEvents)
        if (e.Object == FForm && Scripting::LowerCase(e.Property) == "oncreate") Fire(e.Handler, FForm);
    if (!FClosed) FForm->Show();
}

void TScriptWindow::Close() {
    if (FClosed) return;
    // If the form reports the close, Closing has already run through OnClose, and the direct call
    // below returns at the flag.
    FForm->Close();
    Closing(); // the kit closes without telling when the window was never shown
}

// However the window closes (the user, the script, Close): once, OnDestroy first.
void TScriptWindow::Closing() {
    if (FClosed) return;
    // Set before OnDestroy runs, so a Close call inside that routine returns at once and the
    // routine is not run twice.
    FClosed = true;
    for (auto& e : FEvents)
        if (e.Object == FForm && Scripting::LowerCase(e.Property) == "ondestroy") Fire(e.Handler, FForm);
    // Comes last, when OnDestroy is done; no member is used after it.
    if (OnClose) OnClose();
}

bool TScriptWindow::Closed() const { return FClosed; }

std::vector<UiKit::TTimer*> TScriptWindow::Timers() const {
    std::vector<UiKit::TTimer*> timers;
    for (auto& [o, w] : FObjects)
        if (auto t = dynamic_cast<UiKit::TTimer*>(o); t && FLive->count(o)) timers.push_back(t);
    return timers;
}

void TScriptWindow::FreeTimers() {
    // Stopped and cut off at once (the timer may be the one whose tick runs now); the window frees them.
    for (UiKit::TTimer* t : Timers()) {
        // Leaving the live set makes the timer dead for the script while the object still exists.
        // Timers returned a copied list, so erasing here does not disturb the loop, and a second
        // call finds none.
        t->SetEnabled(false);
        t->OnTimer = nullptr;
        FLive->erase(t);
    }
}

TScriptWindow::TDesigned TScriptWindow::Design(const std::string& unit, const std::string& text) {
    Scripting::TScriptEngine engine;
    // The throwaway engine is there because the constructor registers each component with one. No
    // routine is looked up, as BindEvents is not called, so events may name routines that do not
    // exist.
    TScriptWindow reader(unit, text, engine);
    TDesigned designed;
    // The form leaves the reader, whose destructor then finds null and frees nothing; the caller
    // gets the form with its components. The objects named in Events belong to that form and are
    // valid as long as it is.
    designed.Form = std::exchange(reader.FForm, nullptr);
    // The handler set by the constructor points to the reader, which is gone when this method
    // returns.
    designed.Form->OnClose = nullptr;
    designed.Name = reader.FName;
    designed.ClassName = reader.FClassName;
    designed.Events = reader.FEvents;
    reader.FLive->clear();
    return designed;
}

namespace {

// Null for a null object and for a type without a row, since the type test of each row fails then.
const TPaletteClass* PaletteOf(const Rtl::TObject* object) {
    for (const auto& p : Palette)
        if (p.Is(object)) return &p;
    return nullptr;
}

// Writes text as Str reads it: a quote is doubled, and a character below 32 closes the piece,
// stands as a code and opens a new piece. It's followed by a line feed becomes 'It''s'#10''; the
// empty piece at the end reads back as nothing.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "''";
        else if (static_cast<unsigned char>(c) < 32) {
            out += "'#" + std::to_string(static_cast<unsigned char>(c)) + "'";
        } else
            out += c;
    }
    return out + "'";
}

// The value as the text writes it; empty when the property has none to write.
std::string ValueText(Rtl::TObject* obj, const std::string& name) {
    const Rtl::TPropInfo* prop = Rtl::GetPropInfo(obj, name);
    if (!prop || !prop->Getter || !prop->PropType) {
        // A control's caption can be written even if the class does not publish it, which matches
        // the way Assign sets it.
        if (Scripting::LowerCase(name) == "caption")
            if (auto* c = dynamic_cast<UiKit::TControl*>(obj)) return Quoted(c->Caption());
        return {};
    }
    switch (prop->PropType->Kind) {
    case Rtl::tkInteger:
    case Rtl::tkInt64: return std::to_string(Rtl::GetOrdProp(obj, prop));
    case Rtl::tkEnumeration: return Rtl::GetEnumProp(obj, prop);
    case Rtl::tkString:
    case Rtl::tkLString:
    case Rtl::tkWString: return Quoted(Rtl::GetStrProp(obj, prop));
    case Rtl::tkClass:
        if (auto* list = dynamic_cast<Rtl::TStrings*>(Rtl::GetObjectProp(obj, prop))) {
            std::string out = "(";
            for (int i = 0; i < list->Count(); ++i) out += "\n    " + Quoted(list->Strings(i));
            return out + ")";
        }
        // An object property that is no string list has no text form, and the empty result makes
        // WriteObject leave the line out.
        return {};
    default: return {};
    }
}

// Writes one object and, by recursion, what lies in it. fresh is an untouched component of the
// same class to compare with, or null for the window. The lists of events and components are those
// of the whole window; each call picks out its own.
void WriteObject(std::string& out, const std::string& indent, Rtl::TComponent* obj, const std::string& name,
                 const std::string& cls, const char* listed, const std::vector<TScriptWindow::TEvent>& events,
                 const std::vector<Rtl::TComponent*>& components, Rtl::TComponent* fresh) {
    out += indent + "object " + name + ": " + cls + "\n";
    const std::string in = indent + "  ";
    if (auto* c = dynamic_cast<UiKit::TControl*>(obj)) {
        out += in + "Left = " + std::to_string(c->Left()) + "\n" + in + "Top = " + std::to_string(c->Top()) + "\n";
        out += in + "Width = " + std::to_string(c->Width()) + "\n" + in + "Height = " + std::to_string(c->Height()) + "\n";
        // Not written for the window, because its property list has neither name and the reader
        // would refuse the text.
        if (fresh) {
            if (!c->Enabled()) out += in + "Enabled = False\n";
            if (!c->Visible()) out += in + "Visible = False\n";
        }
    }
    std::string_view list = listed;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string prop(list.substr(0, comma));
        // The list moves on before the tests below, whose continue would otherwise repeat the same
        // entry for ever.
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
        // Event names are skipped here, as their routines come from the events list further down.
        if (Scripting::LowerCase(prop).rfind("on", 0) == 0) continue;
        if (!fresh && (Scripting::LowerCase(prop) == "left" || Scripting::LowerCase(prop) == "top" ||
                       Scripting::LowerCase(prop) == "width" || Scripting::LowerCase(prop) == "height"))
            continue;
        const std::string value = ValueText(obj, prop);
        // A value equal to that of the untouched component is left out. An empty string is still
        // compared and written, since its text form is two quotes and not empty.
        if (value.empty() || (fresh && value == ValueText(fresh, prop))) continue;
        out += in + prop + " = " + value + "\n";
    }
    for (const auto& e : events)
        if (e.Object == obj && !e.Handler.empty()) out += in + e.Property + " = " + e.Handler + "\n";
    for (Rtl::TComponent* kid : components) {
        auto* control = dynamic_cast<UiKit::TControl*>(kid);
        // Components that are no controls belong to the window.
        const bool inside = control ? control->Parent() == obj : obj == kid->Owner();
        if (!inside) continue;
        const TPaletteClass* p = PaletteOf(kid);
        // A component whose exact class has no row is left out together with what it holds.
        if (!p) continue;
        // Made without an owner, so it does not join the window's components, and therefore freed
        // by hand after the comparison.
        Rtl::TComponent* blank = p->Create(nullptr);
        WriteObject(out, in, kid, kid->Name(), p->Name, p->Properties, events, components, blank);
        blank->Free();
    }
    out += indent + "end\n";
}

} // namespace

std::string WriteWindowText(const TScriptWindow::TDesigned& window) {
    std::string out;
    if (!window.Form) return out;
    std::vector<Rtl::TComponent*> components;
    // The form's component list is flat and holds nested controls too; WriteObject finds the
    // nesting again. A missing form gives an empty text.
    for (int i = 0; i < window.Form->ComponentCount(); ++i) components.push_back(window.Form->Components(i));
    WriteObject(out, "", window.Form, window.Name, window.ClassName, "Caption", window.Events, components, nullptr);
    return out;
}

std::vector<UiKit::TPaletteEntry> ScriptPalette() {
    std::vector<UiKit::TPaletteEntry> entries;
    for (const auto& p : Palette) {
        const std::string name = p.Name;
        // The four classes named here go on a page of their own; a row added to the palette lands
        // on the other page unless it is named here too.
        const bool extra = name == "TObjectInspector" || name == "TTimer" || name == "TOpenDialog" || name == "TSaveDialog";
        entries.push_back({extra ? "Veltra Extras" : "Veltra CUI", name, p.Create, p.Control});
    }
    return entries;
}

std::vector<std::string> OfferedProperties(Rtl::TObject* object, const UiKit::TForm* window) {
    auto split = [](std::string_view list) {
        std::vector<std::string> names;
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            names.emplace_back(list.substr(0, comma));
            list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
        }
        return names;
    };
    // The window is tested first because its class has no palette row and would get an empty list
    // below. Its size and place are accepted by the reader but not offered.
    if (object && object == window) return split("Caption,OnCreate,OnDestroy");
    const TPaletteClass* p = PaletteOf(object);
    if (!p) return {};
    // The inspector offers a timer's interval and event only; its switch is the script's.
    std::vector<std::string> names = split(std::string_view(p->Name) == "TTimer" ? "Interval,OnTimer" : p->Properties);
    for (auto& common : split(CommonProperties)) names.push_back(common);
    return names;
}

std::string PaletteClassName(const Rtl::TObject* object) {
    // An object outside the palette, the window included, gives an empty name.
    const TPaletteClass* p = PaletteOf(object);
    return p ? p->Name : std::string();
}

} // namespace CommandWorkbench
