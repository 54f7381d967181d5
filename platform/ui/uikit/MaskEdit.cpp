/*
 * Translates a classic three-part edit mask into the input mask syntax of QLineEdit and ties the
 * result to a masked edit control. SetEditMask keeps the original text, which decides IsMasked,
 * and hands the translated form to the line edit, which then enforces it on typing. User edits
 * raise FModified, and when focus leaves, DoExit uses that flag to decide whether ValidateEdit
 * must run. An incomplete text keeps the focus in the field and stops the exit handling there.
 */
#include "platform/ui/uikit/MaskEdit.h"

#include <QLineEdit>

namespace UiKit {

namespace {

QLineEdit* Line(TControl* c) { return static_cast<QLineEdit*>(c->Widget()); }

// The characters the line edit reads as mask characters: a literal one needs an escape there.
bool QtMeta(char c) {
    static constexpr std::string_view meta = "AaNnXx90Dd#HhBb><![]{}\\";
    return meta.find(c) != std::string_view::npos;
}

} // namespace

std::string QtInputMask(std::string_view editMask) {
    // The mask part ends at the first ";" that no "\" escapes.
    std::size_t end = 0;
    // An escape skips its next character, so a mask ending in a lone backslash leaves end one past
    // the size; the min below brings it back.
    for (; end < editMask.size() && editMask[end] != ';'; ++end)
        if (editMask[end] == '\\') ++end;
    const std::string_view mask = editMask.substr(0, std::min(end, editMask.size()));
    if (mask.empty()) return {};
    char blank = ' ';
    if (end < editMask.size()) {
        // The blank stays a space unless a character follows the second ";". For "!99/99/0000;1;_"
        // the mask part ends at index 11, the second ";" is at 13 and the blank is "_", giving
        // "00/00/9999;_".
        const std::size_t second = editMask.find(';', end + 1);
        if (second != std::string_view::npos && second + 1 < editMask.size()) blank = editMask[second + 1];
    }
    std::string out;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        switch (c) {
        // The digits swap meaning: in Qt "9" is the required digit and "0" the optional one.
        case '0': out += '9'; break;
        case '9': out += '0'; break;
        case '#': out += '#'; break;
        case 'L': out += 'A'; break;
        case 'l': out += 'a'; break;
        case 'A': out += 'N'; break;
        case 'a': out += 'n'; break;
        case 'C': out += 'X'; break;
        case 'c': out += 'x'; break;
        case '>': out += '>'; break;
        case '!': break; // where optional blanks sit: the text is read without them
        case '_': out += ' '; break;
        case '<':
            // "<>" ends case conversion, which Qt writes as "!". Both characters are consumed
            // here, or the ">" would turn on upper case in the next round.
            if (i + 1 < mask.size() && mask[i + 1] == '>') {
                out += '!';
                ++i;
            } else {
                out += '<';
            }
            break;
        case '\\':
            if (i + 1 < mask.size()) {
                const char lit = mask[++i];
                if (QtMeta(lit)) out += '\\';
                out += lit;
            }
            break;
        default:
            if (QtMeta(c)) out += '\\';
            out += c;
        }
    }
    out += ';';
    out += blank;
    return out;
}

TCustomMaskEdit::TCustomMaskEdit(Rtl::TComponent* owner) : TCustomEdit(owner) {}

void TCustomMaskEdit::SetEditMask(const std::string& value) {
    FEditMask = value;
    QLineEdit* e = Line(this);
    // Connected once only, since the mask can be set repeatedly. textEdited fires for user input
    // and not for setText, so SetEditText leaves FModified alone.
    if (!FConnected) {
        FConnected = true;
        QObject::connect(e, &QLineEdit::textEdited, e, [this] { FModified = true; });
    }
    e->setInputMask(QString::fromStdString(QtInputMask(value)));
}

std::string TCustomMaskEdit::EditText() { return Line(this)->displayText().toStdString(); }

void TCustomMaskEdit::SetEditText(const std::string& value) { Line(this)->setText(QString::fromStdString(value)); }

void TCustomMaskEdit::ValidateEdit() {
    if (IsMasked() && !Line(this)->hasAcceptableInput()) {
        // The focus is taken back before the throw, so the caller finds the field active when it
        // handles the error.
        SetFocus();
        throw EDBEditError("Invalid input value. Use escape key to abandon changes");
    }
}

void TCustomMaskEdit::DoExit() {
    if (IsMasked() && FModified) {
        // The focus goes back to the field; an error must not unwind through the widget's event handling.
        try {
            ValidateEdit();
        } catch (const EDBEditError&) {
            return;
        }
    }
    TCustomEdit::DoExit();
}

} // namespace UiKit
