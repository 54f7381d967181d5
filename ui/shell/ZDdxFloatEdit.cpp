// The floating-point editor and its routines.

#include "ui/shell/ZDdxFloatEdit.h"

#include "model/intDUDuvModel.h"
#include "platform/rtl/SysUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include <cmath>

namespace BaseViews {

namespace ZDdxFloatEdit {

// Asks the locale anew at each call, so a changed default locale takes effect at once. Parsing,
// formatting and the key filter all use this answer and therefore agree on the separator.
char LocaleDecimalSeparator() {
    QString point = QLocale().decimalPoint();
    return point.isEmpty() ? '.' : point.at(0).toLatin1();
}

// With a comma locale "1,5" becomes "1.5" and reads as 1.5, while a typed "1.5" is refused rather
// than guessed at. On failure the caller's value stays unchanged.
bool LocaleTextToFloat(const std::string& text, double& value) {
    const char sep = LocaleDecimalSeparator();
    std::string t = text;
    if (sep != '.') {
        if (t.find('.') != std::string::npos) return false;
        for (char& c : t)
            if (c == sep) c = '.';
    }
    double v = 0;
    // Infinity and NaN are refused even if the parser accepts them.
    if (!Rtl::TryStrToFloat(t, v) || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// The listed numeric types pass by type alone, strings have to parse in the user's locale, and the
// remaining types are refused.
bool ValidateFloat(const Rtl::Variant& value) {
    switch (value.VarType()) {
    case Rtl::varSmallint:
    case Rtl::varInteger:
    case Rtl::varSingle:
    case Rtl::varDouble:
    case Rtl::varShortInt:
    case Rtl::varByte:
    case Rtl::varWord:
    case Rtl::varLongWord: return true;
    case Rtl::varString: {
        double v;
        return LocaleTextToFloat(value.AsString(), v);
    }
    default: return false;
    }
}

std::string FormatFloatValue(const Rtl::Variant& value) {
    // Stays 0 for a value that does not validate, so unusable input is shown as zero instead of
    // raising.
    double v = 0;
    if (ValidateFloat(value)) {
        if (value.VarType() == Rtl::varString)
            LocaleTextToFloat(value.AsString(), v);
        else
            v = value.AsDouble();
    }
    std::string text = BaseModel::uZDutils::FormatFloat("0.0#########E-", v);
    const char sep = LocaleDecimalSeparator();
    if (sep != '.')
        for (char& c : text)
            if (c == '.') c = sep;
    return text;
}

Rtl::Variant FormatVariantFloatValue(const Rtl::Variant& value, bool blankIfZero, BaseModel::TZdFormatType formatKind,
                                     const std::string& customFormat) {
    std::string text = Rtl::VarToStr(value);
    // A quick way out for the plain text "0". Zeros written otherwise, such as "0.0", are caught
    // by the numeric test below.
    if (text.empty() || (blankIfZero && text == "0")) return Rtl::Variant(std::string());
    double v = 0;
    // A string may carry the user's separator, so it is read by the locale's rules; the text made
    // from a number is read by the runtime library's own.
    bool ok = value.VarType() == Rtl::varString ? LocaleTextToFloat(text, v) : Rtl::TryStrToFloat(text, v);
    if (ok && (!blankIfZero || v != 0)) return Rtl::Variant(BaseModel::uZDutils::ztFormatFloat(v, formatKind, customFormat));
    return Rtl::Variant(std::string());
}

} // namespace ZDdxFloatEdit

using namespace ZDdxFloatEdit;

// The editor's widget: keys go through the control's filter, pastes through its paste, and leaving it re-formats.
struct TFloatLineEditAccess {
    static bool Key(TZDInPlaceFloatEdit* e, char& c) { return e->KeyPress(c); }
    static void Lost(TZDInPlaceFloatEdit* e) { e->FocusLost(); }
};

namespace {
class TFloatLineEdit : public QLineEdit {
public:
    explicit TFloatLineEdit(TZDInPlaceFloatEdit* owner) : FOwner(owner) { setCursor(Qt::ArrowCursor); }

protected:
    // Paste is caught first because the pasted text has to be judged as a whole. Single ASCII
    // characters without Ctrl then pass the filter, and a refused one is swallowed. Keys without
    // text, such as the arrows, go straight to the line edit.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->matches(QKeySequence::Paste)) {
            FOwner->PasteText(QGuiApplication::clipboard()->text().toStdString());
            return;
        }
        QString t = e->text();
        if (t.size() == 1 && t.at(0).unicode() < 128 && !(e->modifiers() & Qt::ControlModifier)) {
            char c = t.at(0).toLatin1();
            if (!TFloatLineEditAccess::Key(FOwner, c)) return;
            // The character is inserted by hand because the filter may have changed it, for
            // instance from '.' to ',', and the event still carries the old one. Control
            // characters such as backspace (8) fall through, so that the line edit acts on them.
            if (static_cast<unsigned char>(c) >= 32) {
                insert(QString(QChar(c)));
                return;
            }
        }
        QLineEdit::keyPressEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override {
        // The line edit finishes its own focus handling before the control may change the text.
        QLineEdit::focusOutEvent(e);
        TFloatLineEditAccess::Lost(FOwner);
    }

private:
    TZDInPlaceFloatEdit* FOwner;
};
} // namespace

TZDInPlaceFloatEdit::TZDInPlaceFloatEdit(Rtl::TComponent* owner) : UiKit::TControl(owner) { SetTabStop(true); }

QWidget* TZDInPlaceFloatEdit::CreateWidget() { return new TFloatLineEdit(this); }

QWidget* TZDInPlaceFloatEdit::CreateCellEditor(QWidget* parent, bool allowNegative) {
    // Has no owner, so the flag set below ties the control's life to its widget, which in turn
    // belongs to the Qt parent.
    auto* editor = Rtl::New<TZDInPlaceFloatEdit>(nullptr);
    editor->AllowNegativeValue = allowNegative;
    editor->FFreeWithWidget = true;
    QWidget* w = editor->Widget();
    w->setParent(parent);
    return w;
}

std::string TZDInPlaceFloatEdit::Text() {
    auto* e = qobject_cast<QLineEdit*>(Widget());
    return e ? e->text().toStdString() : std::string();
}

void TZDInPlaceFloatEdit::SetText(const std::string& text) {
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) e->setText(QString::fromStdString(text));
}

// An empty field counts as 0. Unreadable text raises and stays in the field, unlike in
// ValidateEdit, which clears it.
double TZDInPlaceFloatEdit::Value() {
    std::string t = Text();
    if (t.empty()) return 0;
    double v = 0;
    if (!LocaleTextToFloat(t, v)) throw Rtl::EConvertError("'" + t + "' is not a valid floating point value");
    return v;
}

void TZDInPlaceFloatEdit::SetValue(double value) { SetText(FormatValue(value)); }

std::string TZDInPlaceFloatEdit::FormatValue(double value) {
    std::string text = Rtl::FloatToStr(value);
    const char sep = LocaleDecimalSeparator();
    if (sep != '.')
        for (char& c : text)
            if (c == '.') c = sep;
    return text;
}

// Judges the key against the text as it stands, without checking the whole number; half-typed
// input such as "1E" has to pass here and is left to ValidateEdit.
bool TZDInPlaceFloatEdit::KeyPress(char& key) {
    const char sep = LocaleDecimalSeparator();
    // Both keys give the locale's separator, so the user need not know which one applies.
    if (key == ',' || key == '.') key = sep;
    auto* e = qobject_cast<QLineEdit*>(Widget());
    std::string text = e ? e->text().toUpper().toStdString() : std::string();
    int caret = e ? e->cursorPosition() : 0;
    // The key will replace the selection, so the selection is taken out first. With all of "1.5"
    // selected, a new separator is allowed because none is left.
    if (e && e->hasSelectedText()) {
        caret = e->selectionStart();
        text.erase(static_cast<std::size_t>(caret), static_cast<std::size_t>(e->selectedText().size()));
    }
    const auto ePos = text.find('E');
    const auto sepPos = text.find(sep);
    // The separator may appear once and not behind the exponent: in "12E3" it fits at caret 2 but
    // not at 3. A sign fits right after the E, and a minus also at the start if negatives are
    // allowed. An E needs something before it and a character after the separator: in "1.5" it is
    // refused at caret 2 and accepted at 3.
    bool ok = false;
    const unsigned char u = static_cast<unsigned char>(key);
    if (u < 32)
        ok = true;
    else if (key == sep)
        ok = sepPos == std::string::npos && (ePos == std::string::npos || caret <= static_cast<int>(ePos));
    else if (key == '+' || key == '-')
        ok = caret == 0 ? (key == '-' && AllowNegativeValue)
                        : (caret <= static_cast<int>(text.size()) && text[static_cast<std::size_t>(caret - 1)] == 'E');
    else if (key >= '0' && key <= '9')
        ok = true;
    else if (key == 'E' || key == 'e')
        ok = caret != 0 && ePos == std::string::npos &&
             (sepPos == std::string::npos || caret > static_cast<int>(sepPos) + 1);
    if (!ok) {
        ++FBeeps;
        QApplication::beep();
    }
    return ok;
}

// An empty field passes. Unreadable text is cleared before the exception, whereas a prohibited
// negative number stays in the field to be corrected.
void TZDInPlaceFloatEdit::ValidateEdit() {
    std::string text = Text();
    if (!text.empty() && !ValidateFloat(Rtl::Variant(text))) {
        std::string message = "\"" + text + "\" is not a valid floating point value.";
        SetText(std::string());
        throw BaseModel::EEMException(message, 8023, BaseRuntime::NelkoES_Warning);
    }
    if (!AllowNegativeValue && !text.empty()) {
        // Read as the check above reads it, so that a comma locale's "-0,5" counts as negative too.
        double v = 0;
        if (LocaleTextToFloat(text, v) && v < 0)
            throw BaseModel::EEMException("Negative values prohibited.", 8024, BaseRuntime::NelkoES_Warning);
    }
}

void TZDInPlaceFloatEdit::PasteText(const std::string& text) {
    auto* e = qobject_cast<QLineEdit*>(Widget());
    if (!e) return;
    // The whole text is kept, because a failed validation may already have cleared the field and
    // undoing the insertion alone would not bring it back.
    const QString before = e->text();
    try {
        // The text goes in at the caret unfiltered and the result is checked as a whole: pasting
        // "5" into "1" is fine, pasting "abc" is undone. The exception ends here, so a refused
        // paste shows no message.
        e->insert(QString::fromStdString(text));
        ValidateEdit();
    } catch (...) {
        e->setText(before);
    }
}

// ---- TZDCustomFloatEdit

std::string TZDCustomFloatEdit::FormatValue(double value) {
    return Rtl::VarToStr(FormatVariantFloatValue(Rtl::Variant(value), FBlankIfZero, FFormat, FCustomFormat));
}

void TZDCustomFloatEdit::SetBlankIfZero(bool value) {
    // An unchanged setting leaves the text alone, so it is not parsed and formatted again for
    // nothing.
    if (value == FBlankIfZero) return;
    FBlankIfZero = value;
    UpdateText();
}

void TZDCustomFloatEdit::SetFloatCustomFormat(const std::string& value) {
    if (value == FCustomFormat) return;
    FCustomFormat = value;
    UpdateText();
}

void TZDCustomFloatEdit::SetFloatFormat(BaseModel::TZdFormatType value) {
    if (value == FFormat) return;
    FFormat = value;
    UpdateText();
}

void TZDCustomFloatEdit::UpdateText() {
    // The number is read back from the shown text, so digits that an earlier format cut off do not
    // return with a finer one. Unreadable text raises from Value, and by then the setter has
    // already stored its new setting. An empty field stays empty instead of turning into a zero.
    std::string t = Text();
    if (t.empty()) return;
    SetText(FormatValue(Value()));
}

} // namespace BaseViews
