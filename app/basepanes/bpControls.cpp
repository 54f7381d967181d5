/*
 * Wraps Qt's radio button as a control of the kit and converts reason texts between one CR LF
 * string and separate lines. Splitting keeps blank lines, whereas adding a line skips an empty
 * one.
 */
#include "app/basepanes/bpControls.h"

#include <QRadioButton>

namespace BasePanes {

// ---- TRadioButton

TRadioButton::TRadioButton(Rtl::TComponent* owner) : UiKit::TControl(owner) { SetTabStop(true); }

QWidget* TRadioButton::CreateWidget() {
    auto* button = new QRadioButton;
    // Qt emits clicked for a user's click but not for setChecked, so SetChecked stays silent and
    // Click has to call OnClick itself.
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
    // Text that ends in CR LF yields a last empty line: "a\r\n" gives "a" and "". An empty text
    // gives no lines.
    if (!line.empty() || !text.empty()) lines.push_back(line);
    return lines;
}

void AddReasonLine(std::string& text, const std::string& line) {
    if (line.empty()) return;
    if (!text.empty()) text += "\r\n";
    text += line;
}

} // namespace BasePanes
