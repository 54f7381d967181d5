#include "app/basepanes/bpControls.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextDocument>

namespace BasePanes {

namespace {
QComboBox* Box(UiKit::TControl* c) { return static_cast<QComboBox*>(c->Widget()); }
} // namespace

// ---- TComboBox

TComboBox::TComboBox(Rtl::TComponent* owner) : UiKit::TControl(owner) { SetTabStop(true); }

QWidget* TComboBox::CreateWidget() {
    auto* box = new QComboBox;
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [this](int) {
        if (!FFilling && OnChange) OnChange(this);
    });
    return box;
}

int TComboBox::AddItem(const std::string& text, std::intptr_t object) {
    FFilling = true;
    Box(this)->addItem(QString::fromStdString(text), QVariant::fromValue<qlonglong>(object));
    FFilling = false;
    return Box(this)->count() - 1;
}

void TComboBox::Clear() {
    FFilling = true;
    Box(this)->clear();
    FFilling = false;
}

int TComboBox::Count() { return Box(this)->count(); }
std::string TComboBox::Items(int index) { return Box(this)->itemText(index).toStdString(); }

std::vector<std::string> TComboBox::ItemTexts() {
    std::vector<std::string> result;
    for (int i = 0; i < Count(); ++i) result.push_back(Items(i));
    return result;
}

std::intptr_t TComboBox::Objects(int index) {
    return static_cast<std::intptr_t>(Box(this)->itemData(index).toLongLong());
}

int TComboBox::IndexOfObject(std::intptr_t object) {
    for (int i = 0; i < Count(); ++i)
        if (Objects(i) == object) return i;
    return -1;
}

int TComboBox::IndexOf(const std::string& text) { return Box(this)->findText(QString::fromStdString(text)); }
int TComboBox::ItemIndex() { return Box(this)->currentIndex(); }
void TComboBox::SetItemIndex(int index) { Box(this)->setCurrentIndex(index < Count() ? index : -1); }
std::string TComboBox::Text() { return Box(this)->currentText().toStdString(); }
void TComboBox::SetDropDownCount(int value) { Box(this)->setMaxVisibleItems(value > 0 ? value : 1); }

// ---- TRadioButton

TRadioButton::TRadioButton(Rtl::TComponent* owner) : UiKit::TControl(owner) { SetTabStop(true); }

QWidget* TRadioButton::CreateWidget() {
    auto* button = new QRadioButton;
    QObject::connect(button, &QRadioButton::clicked, button, [this](bool) {
        if (OnClick) OnClick(this);
    });
    return button;
}

bool TRadioButton::Checked() { return static_cast<QRadioButton*>(Widget())->isChecked(); }

void TRadioButton::SetChecked(bool value) {
    auto* button = static_cast<QRadioButton*>(Widget());
    // Unchecking one of an exclusive group is refused by Qt while it is the checked one.
    button->setAutoExclusive(false);
    button->setChecked(value);
    button->setAutoExclusive(true);
}

void TRadioButton::SetCaption(const std::string& value) {
    UiKit::TControl::SetCaption(value);
    static_cast<QRadioButton*>(Widget())->setText(QString::fromStdString(value));
}

void TRadioButton::Click() {
    if (!Enabled()) return;
    static_cast<QRadioButton*>(Widget())->setChecked(true);
    if (OnClick) OnClick(this);
}

// ---- TMemo

QWidget* TMemo::CreateWidget() { return new QPlainTextEdit; }
std::string TMemo::Text() { return static_cast<QPlainTextEdit*>(Widget())->toPlainText().toStdString(); }
void TMemo::SetText(const std::string& text) {
    static_cast<QPlainTextEdit*>(Widget())->setPlainText(QString::fromStdString(text));
}
int TMemo::LineCount() {
    const std::string text = Text();
    return text.empty() ? 0 : static_cast<QPlainTextEdit*>(Widget())->document()->blockCount();
}
void TMemo::SetReadOnly(bool value) { static_cast<QPlainTextEdit*>(Widget())->setReadOnly(value); }

// ---- Reason texts

std::vector<std::string> SplitReasonLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            lines.push_back(line);
            line.clear();
            ++i;
        } else {
            line += text[i];
        }
    }
    if (!line.empty() || !text.empty()) lines.push_back(line);
    return lines;
}

void AddReasonLine(std::string& text, const std::string& line) {
    if (line.empty()) return;
    if (!text.empty()) text += "\r\n";
    text += line;
}

} // namespace BasePanes
