#include "service/packs/cxcontrols/MMFileViewer.h"

#include "platform/core/MainLoop.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace CXControls {

using namespace UiKit;

// The memo's keys drive the scroll bar; Up and Down go no further.
class TViewerKeys : public QObject {
public:
    explicit TViewerKeys(TMMFileViewer* viewer) : FViewer(viewer) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_PageUp: FViewer->Scroll(scPageUp); return false;
        case Qt::Key_PageDown: FViewer->Scroll(scPageDown); return false;
        case Qt::Key_Home: FViewer->Scroll(scTop); return false;
        case Qt::Key_End: FViewer->Scroll(scBottom); return false;
        case Qt::Key_Up: FViewer->Scroll(scLineUp); return true;
        case Qt::Key_Down: FViewer->Scroll(scLineDown); return true;
        default: return false;
        }
    }

private:
    TMMFileViewer* FViewer;
};

TMemFileViewer::TMemFileViewer(Rtl::TComponent* owner) : TCustomMemo(owner) {
    SetReadOnly(true);
    SetBorderStyle(bsNone);
    SetWordWrap(false);
    SetScrollBars(ssHorizontal);
    Font()->SetSize(8);
}

void TMemFileViewer::CountLines() {
    const int h = QFontMetrics(ToQFont(*Font())).height() + 2;
    FLines = std::max(0, Widget()->height() / h);
}

TFileScroller::TFileScroller(Rtl::TComponent* owner) : TControl(owner) {}

QWidget* TFileScroller::CreateWidget() { return new QScrollBar(Qt::Vertical); }

int TFileScroller::Position() { return static_cast<QScrollBar*>(Widget())->value(); }
void TFileScroller::SetPosition(int value) { static_cast<QScrollBar*>(Widget())->setValue(value); }
int TFileScroller::Max() { return static_cast<QScrollBar*>(Widget())->maximum(); }

void TFileScroller::Apply(const TVSBSettings& s) {
    auto* bar = static_cast<QScrollBar*>(Widget());
    bar->setRange(0, s.Range);
    bar->setSingleStep(s.IncrementSmall);
    bar->setPageStep(s.IncrementLarge);
}

TMMFileViewer::TMMFileViewer(Rtl::TComponent* owner)
    : TCXPanel(owner), FMemo(Rtl::New<TMemFileViewer>(this)), FScroller(Rtl::New<TFileScroller>(this)) {
    FMemo->SetParent(this);
    FMemo->SetColor(Color());
    FScroller->SetParent(this);
    FScroller->Apply(FSettings);
    FScroller->SetPosition(FSettings.Range);
    auto* bar = static_cast<QScrollBar*>(FScroller->Widget());
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [this](int) { Refresh(); });
    FKeys = new TViewerKeys(this);
    FMemo->Widget()->installEventFilter(FKeys);
    Layout();
}

TMMFileViewer::~TMMFileViewer() {
    if (FFile) FFile->UnAssignView(this);
    delete FKeys;
}

void TMMFileViewer::SetMMFile(TMMFile* file) {
    if (FFile) FFile->UnAssignView(this);
    FFile = file;
    if (FFile) FFile->AssignView(this);
    Refresh();
}

void TMMFileViewer::SetVertScrollBar(const TVSBSettings& settings) {
    FSettings = settings;
    FScroller->Apply(settings);
}

void TMMFileViewer::Layout() {
    const TRect r = ClientRect();
    const int arrow = Widget()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    FScroller->SetBounds(r.Width - arrow, 0, arrow, std::max(0, r.Height - arrow));
    FMemo->SetBounds(0, 0, std::max(0, r.Width - arrow), r.Height);
    FMemo->CountLines();
}

void TMMFileViewer::Resized() {
    TCXPanel::Resized();
    Layout();
    Refresh();
}

void TMMFileViewer::Scroll(TScrollCode code) {
    int pos = FScroller->Position();
    switch (code) {
    case scLineUp: pos -= FSettings.IncrementSmall; break;
    case scLineDown: pos += FSettings.IncrementSmall; break;
    case scPageUp: pos -= FSettings.IncrementLarge; break;
    case scPageDown: pos += FSettings.IncrementLarge; break;
    case scTop: pos = 0; break;
    case scBottom: pos = FSettings.Range; break;
    }
    pos = std::clamp(pos, 0, FSettings.Range);
    if (pos == FScroller->Position()) Refresh();
    else FScroller->SetPosition(pos);
}

void TMMFileViewer::Refresh() {
    if (!FFile) {
        FMemo->SetText(Caption());
        return;
    }
    std::string text;
    const double fraction = FSettings.Range > 0 ? static_cast<double>(FScroller->Position()) / FSettings.Range : 1.0;
    FFile->ReadLines(fraction, FMemo->LinesThatFit(), text);
    FMemo->SetText(text);
}

void TMMFileViewer::MMFileChanged() {
    if (!FFile || !Visible()) return;
    std::string text;
    FFile->ReadLastLines(FMemo->LinesThatFit(), text);
    const QSignalBlocker block(FScroller->Widget());
    FScroller->SetPosition(FScroller->Max());
    FMemo->SetText(text);
}

void TMMFileViewer::MMFileDetached(TMMFile* file) {
    if (file != FFile) return;
    FFile = nullptr;
    // A log that failed to open on a worker lets go here; the memo is redrawn on the main thread only.
    if (Core::isMainThread()) Refresh();
}

} // namespace CXControls
