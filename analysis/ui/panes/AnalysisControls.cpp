/*
 * Implements a multi-line text edit on top of Qt's plain text edit, and a notebook that shows one
 * page panel at a time. The memo reads and writes its text, read-only flag and colour directly on
 * the Qt widget, so there is no second copy to keep in step. The notebook holds its pages and
 * their names in two lists with matching positions, and selecting by name ends in SetPageIndex,
 * which updates the index, the visibility and the layout together.
 */
#include "analysis/ui/panes/AnalysisControls.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <algorithm>

namespace AnalysisPanes {

// ---- Memo

QWidget* TCUIMemo::CreateWidget() {
    auto* edit = new QPlainTextEdit;
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return edit;
}

std::string TCUIMemo::Text() { return qobject_cast<QPlainTextEdit*>(Widget())->toPlainText().toStdString(); }

void TCUIMemo::SetText(const std::string& text) {
    // Equal text returns early, so OnChange is not called, and setPlainText does not reset the
    // cursor and the undo history.
    if (text == Text()) return;
    qobject_cast<QPlainTextEdit*>(Widget())->setPlainText(QString::fromStdString(text));
    if (OnChange) OnChange(this);
}

int TCUIMemo::LineCount() {
    auto* edit = qobject_cast<QPlainTextEdit*>(Widget());
    if (edit->document()->isEmpty()) return 0;
    // A text ending in a line break holds no further line.
    const QString text = edit->toPlainText();
    // Blocks are paragraphs, so wrapped lines do not add to the count. "a\nb\n" has three blocks
    // and gives 2.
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
    // The value is read as 0xRRGGBB: 0xFF8000 gives red 255, green 128 and blue 0. Bits above the
    // lower 24 are ignored.
    const QColor colour(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                        static_cast<int>(rgb & 0xFF));
    // Qt keeps a colour for each group; setting all three keeps the text colour when the window
    // loses focus or the edit is disabled.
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

// ---- Notebook

UiKit::TPanel* TNotebook::AddPage(const std::string& name) {
    auto* page = Rtl::New<UiKit::TPanel>(this);
    page->SetParent(this);
    page->SetAlign(UiKit::alClient);
    FPages.push_back(page);
    FNames.push_back(name);
    // While no page is selected the new one becomes the current page; later pages start hidden.
    if (FPageIndex < 0)
        SetPageIndex(0);
    else
        page->SetVisible(false);
    return page;
}

void TNotebook::SetPageIndex(int index) {
    // An index out of range is ignored and the current page stays.
    if (index < 0 || index >= PageCount()) return;
    FPageIndex = index;
    for (int i = 0; i < PageCount(); ++i) Pages(i)->SetVisible(i == index);
    Realign();
}

void TNotebook::SetActivePage(const std::string& name) {
    // The loop does not stop at a match, so the last of several pages with the same name ends up
    // selected. An unknown name changes nothing.
    for (int i = 0; i < PageCount(); ++i)
        if (FNames[static_cast<std::size_t>(i)] == name) SetPageIndex(i);
}

} // namespace AnalysisPanes
