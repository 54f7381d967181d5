// The error dialog's base.

#include "ui/shell/fBaseStdErrorDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QWidget>

namespace BaseViews {

// Sees every key meant for a widget of the dialog before the widget does.
struct TBaseStdErrorDlg::TKeyPreview : QObject {
    explicit TKeyPreview(TBaseStdErrorDlg* dlg) : Dialog(dlg) { qApp->installEventFilter(this); }
    ~TKeyPreview() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        QWidget* mine = Dialog->Widget();
        if (!w || !mine || w->window() != mine) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool control = key->modifiers() & Qt::ControlModifier;
        if (event->type() == QEvent::ShortcutOverride) {
            if (control && key->key() == Qt::Key_C) {
                event->accept();
                return true;
            }
            return false;
        }
        return Dialog->KeyDown(key->key(), control);
    }
    TBaseStdErrorDlg* Dialog;
};

TBaseStdErrorDlg::TBaseStdErrorDlg(Rtl::TComponent* owner) : UiKit::TForm(owner) {
    SetClientSize(432, 286);
    FClientHeight = ClientHeight();
    FClosedFlag = false;
    if (auto* form = dynamic_cast<UiKit::TForm*>(owner); form && form->Widget()) {
        QRect r = form->Widget()->geometry();
        Widget()->move(r.center() - QPoint(432 / 2, 286 / 2));
    }
    FPreview = new TKeyPreview(this);
}

TBaseStdErrorDlg::~TBaseStdErrorDlg() { delete FPreview; }

QWidget* TBaseStdErrorDlg::CreateWidget() {
    auto* w = new QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    w->setMinimumWidth(200);
    return w;
}

void TBaseStdErrorDlg::DoClose() {
    FClosedWidth = Width();
    FClosedFlag = true;
    UiKit::TForm::DoClose();
}

std::string TBaseStdErrorDlg::GetReportAsText() { return FReport ? FReport->AsText() : std::string(); }

void TBaseStdErrorDlg::CopyReportToClipboard() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(GetReportAsText()));
}

bool TBaseStdErrorDlg::KeyDown(int key, bool control) {
    if (!(control && key == Qt::Key_C)) return false;
    CopyReportToClipboard();
    ++FBeeps;
    QApplication::beep();
    return true;
}

} // namespace BaseViews
