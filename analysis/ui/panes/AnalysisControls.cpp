#include "analysis/ui/panes/AnalysisControls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextBlock>

#include <algorithm>

namespace AnalysisPanes {

// ---- Combo box

QWidget* TCUIComboBox::CreateWidget() {
    auto* box = new QComboBox;
    box->setEditable(false);
    box->setMaxVisibleItems(FDropDownCount);
    QObject::connect(box, &QComboBox::activated, box, [this](int) {
        if (OnChange) OnChange(this);
    });
    return box;
}

void TCUIComboBox::Clear() {
    FObjects.clear();
    if (auto* box = qobject_cast<QComboBox*>(Widget())) box->clear();
}

void TCUIComboBox::AddItem(const std::string& text, std::int32_t object) {
    auto* box = qobject_cast<QComboBox*>(Widget());
    const bool keepNone = box->currentIndex() < 0;
    FObjects.push_back(object);
    box->addItem(QString::fromStdString(text));
    // A list that had nothing selected keeps nothing selected: adding is no choice.
    if (keepNone) box->setCurrentIndex(-1);
}

int TCUIComboBox::ItemCount() { return qobject_cast<QComboBox*>(Widget())->count(); }

std::string TCUIComboBox::Items(int index) { return qobject_cast<QComboBox*>(Widget())->itemText(index).toStdString(); }

std::vector<std::string> TCUIComboBox::ItemTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < ItemCount(); ++i) texts.push_back(Items(i));
    return texts;
}

std::int32_t TCUIComboBox::Objects(int index) { return FObjects.at(static_cast<std::size_t>(index)); }

int TCUIComboBox::ItemIndex() { return qobject_cast<QComboBox*>(Widget())->currentIndex(); }

void TCUIComboBox::SetItemIndex(int index) {
    auto* box = qobject_cast<QComboBox*>(Widget());
    box->setCurrentIndex(index < box->count() ? index : -1);
}

void TCUIComboBox::SetDropDownCount(int value) {
    FDropDownCount = std::max(1, value);
    qobject_cast<QComboBox*>(Widget())->setMaxVisibleItems(FDropDownCount);
}

void TCUIComboBox::SelectItem(int index) {
    SetItemIndex(index);
    if (OnChange) OnChange(this);
}

// ---- Memo

QWidget* TCUIMemo::CreateWidget() {
    auto* edit = new QPlainTextEdit;
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return edit;
}

std::string TCUIMemo::Text() { return qobject_cast<QPlainTextEdit*>(Widget())->toPlainText().toStdString(); }

void TCUIMemo::SetText(const std::string& text) {
    qobject_cast<QPlainTextEdit*>(Widget())->setPlainText(QString::fromStdString(text));
}

int TCUIMemo::LineCount() {
    auto* edit = qobject_cast<QPlainTextEdit*>(Widget());
    if (edit->document()->isEmpty()) return 0;
    // A text ending in a line break holds no further line.
    const QString text = edit->toPlainText();
    int lines = edit->document()->blockCount();
    if (text.endsWith('\n')) --lines;
    return lines;
}

bool TCUIMemo::ReadOnly() { return qobject_cast<QPlainTextEdit*>(Widget())->isReadOnly(); }
void TCUIMemo::SetReadOnly(bool value) { qobject_cast<QPlainTextEdit*>(Widget())->setReadOnly(value); }

void TCUIMemo::SetWordWrap(bool value) {
    qobject_cast<QPlainTextEdit*>(Widget())->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth
                                                                   : QPlainTextEdit::NoWrap);
}

void TCUIMemo::SetVerticalScrollBar(bool value) {
    qobject_cast<QPlainTextEdit*>(Widget())->setVerticalScrollBarPolicy(value ? Qt::ScrollBarAlwaysOn
                                                                            : Qt::ScrollBarAlwaysOff);
}

void TCUIMemo::SetFontColor(std::uint32_t rgb) {
    auto* edit = qobject_cast<QPlainTextEdit*>(Widget());
    QPalette palette = edit->palette();
    const QColor colour(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                        static_cast<int>(rgb & 0xFF));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Text, colour);
    edit->setPalette(palette);
}

std::uint32_t TCUIMemo::FontColor() {
    const QColor c = qobject_cast<QPlainTextEdit*>(Widget())->palette().color(QPalette::Active, QPalette::Text);
    return (static_cast<std::uint32_t>(c.red()) << 16) | (static_cast<std::uint32_t>(c.green()) << 8) |
           static_cast<std::uint32_t>(c.blue());
}

int TCUIMemo::TextHeight(const std::string& text) {
    return QFontMetrics(Widget()->font()).boundingRect(QString::fromStdString(text)).height();
}

// ---- Status bar

QWidget* TCUIStatusBar::CreateWidget() {
    auto* bar = new QStatusBar;
    bar->setSizeGripEnabled(false);
    return bar;
}

void TCUIStatusBar::AddPanel(int width, const std::string& text, bool centred) {
    auto* bar = qobject_cast<QStatusBar*>(Widget());
    auto* label = new QLabel(QString::fromStdString(text));
    label->setFixedWidth(width);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    if (centred) label->setAlignment(Qt::AlignCenter);
    bar->addWidget(label);
    FPanels.push_back({width, text, centred, label});
}

int TCUIStatusBar::PanelWidth(int index) { return FPanels.at(static_cast<std::size_t>(index)).Width; }

std::string TCUIStatusBar::PanelText(int index) { return FPanels.at(static_cast<std::size_t>(index)).Text; }

void TCUIStatusBar::SetPanelText(int index, const std::string& text) {
    TPanelRec& panel = FPanels.at(static_cast<std::size_t>(index));
    panel.Text = text;
    static_cast<QLabel*>(panel.Label)->setText(QString::fromStdString(text));
}

// ---- Notebook

UiKit::TPanel* TNotebook::AddPage(const std::string& name) {
    auto* page = Rtl::New<UiKit::TPanel>(this);
    page->SetParent(this);
    page->SetAlign(UiKit::alClient);
    FPages.push_back(page);
    FNames.push_back(name);
    if (FPageIndex < 0)
        SetPageIndex(0);
    else
        page->SetVisible(false);
    return page;
}

void TNotebook::SetPageIndex(int index) {
    if (index < 0 || index >= PageCount()) return;
    FPageIndex = index;
    for (int i = 0; i < PageCount(); ++i) Pages(i)->SetVisible(i == index);
    Realign();
}

void TNotebook::SetActivePage(const std::string& name) {
    for (int i = 0; i < PageCount(); ++i)
        if (FNames[static_cast<std::size_t>(i)] == name) SetPageIndex(i);
}

} // namespace AnalysisPanes
