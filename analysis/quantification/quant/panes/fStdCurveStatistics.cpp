// The statistics frame and its centred memo.

#include "analysis/quantification/quant/panes/fStdCurveStatistics.h"

#include <QFontMetrics>
#include <QTextEdit>

namespace QuantPanes {

// Text and SetText cast the widget to QTextEdit without a check, so this must go on returning one.
// The scroll bars are off because TStdCurveStatistics positions the memo by the height of its
// lines.
QWidget* TStatsMemo::CreateWidget() {
    auto* edit = new QTextEdit;
    edit->setReadOnly(true);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return edit;
}

std::string TStatsMemo::Text() { return static_cast<QTextEdit*>(Widget())->toPlainText().toStdString(); }

void TStatsMemo::SetText(const std::string& text) {
    auto* edit = static_cast<QTextEdit*>(Widget());
    edit->setPlainText(QString::fromStdString(text));
    // Every line centred.
    edit->selectAll();
    edit->setAlignment(Qt::AlignHCenter);
    // Alignment applies to the selected paragraphs, hence the selection of the whole text before
    // it; clearing it afterwards keeps the text from showing as highlighted.
    QTextCursor cursor = edit->textCursor();
    cursor.clearSelection();
    edit->setTextCursor(cursor);
}

// Adds up the lines one by one. An empty line is measured as a space, so that it still takes up a
// line's height.
int TStatsMemo::LinesHeight(const Rtl::TStrings& lines) {
    const QFontMetrics metrics(Widget()->font());
    int height = 0;
    for (int i = 0; i < lines.Count(); ++i)
        height += metrics.boundingRect(QString::fromStdString(lines.Get(i)).isEmpty() ? QString(" ")
                                                                                      : QString::fromStdString(lines.Get(i)))
                      .height();
    return height;
}

TStdCurveStatistics::TStdCurveStatistics(Rtl::TComponent* owner) : UiKit::TFrame(owner) {
    SetBounds(0, 0, 200, 120);
    pnlBack = Rtl::New<UiKit::TPanel>(this);
    pnlBack->SetName("pnlBack");
    pnlBack->SetParent(this);
    pnlBack->SetAlign(UiKit::alClient);
    memoStats = Rtl::New<TStatsMemo>(this);
    memoStats->SetName("memoStats");
    memoStats->SetParent(pnlBack);
    // The first lines go in before OnChange is set, so they cause no updates; the single call at
    // the end shows them.
    FLines.Add("RMS:");
    FLines.Add("Efficiency:");
    FLines.Add("");
    FLines.OnChange = [this](Rtl::TObject* sender) { memoStatsChange(sender); };
    OnResize = [this](Rtl::TObject* sender) { FrameResize(sender); };
    memoStatsChange(nullptr);
}

// Both handlers call back into this frame, so they are removed before the base class takes it
// apart.
void TStdCurveStatistics::BeforeDestruction() {
    FLines.OnChange = nullptr;
    OnResize = nullptr;
    UiKit::TFrame::BeforeDestruction();
}

void TStdCurveStatistics::FrameResize(Rtl::TObject*) { Centre(); }

void TStdCurveStatistics::memoStatsChange(Rtl::TObject*) {
    std::string text;
    // The break goes before a line, not after it: "RMS:", "Efficiency:" and "" give
    // "RMS:\nEfficiency:\n", which the memo shows as three lines.
    for (int i = 0; i < FLines.Count(); ++i) text += (i ? "\n" : "") + FLines.Get(i);
    memoStats->SetText(text);
    Centre();
}

// Needed after a change of size and after a change of text, since both move the middle. A client
// height of 120 with lines of 48 gives top 36 and height 84, reaching the bottom edge.
void TStdCurveStatistics::Centre() {
    const int client = pnlBack->ClientHeight();
    const int top = (client - memoStats->LinesHeight(FLines)) / 2;
    memoStats->SetBounds(0, top, pnlBack->ClientWidth(), client - top);
}

namespace {
const Rtl::TClassRegistrar RegisterFrames[] = {Rtl::TClassRegistrar(TStatsMemo::StaticClass()),
                                               Rtl::TClassRegistrar(TStdCurveStatistics::StaticClass())};
} // namespace

} // namespace QuantPanes
