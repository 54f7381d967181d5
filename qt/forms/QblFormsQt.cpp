/*
 * Carries out the form routines with Qt widgets. Callers hold opaque TUiControl pointers, which
 * each method turns back into widgets. The memo form and the message dialog are QDialogs that end
 * through done() with a modal result; the host creates them, runs an event loop, reads back text
 * or check box and deletes them. Since other code runs during such a loop and may destroy a dialog
 * along with its owner, QPointers guard what is read afterwards. Between calls the host keeps only
 * the shut-down flag and the state of the screen cursor.
 */
#include "qt/forms/QblFormsQt.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <vector>

namespace QblFormsQt {

using namespace BaseRuntime::QblForms;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }
// Both rectangle conversions pass on left, top, width and height, not the edges, because
// QRect::right() is left + width - 1 and not the edge itself.
QRect R(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
TRect T(const QRect& r) { return TRect::Bounds(r.x(), r.y(), r.width(), r.height()); }

// The window a new dialog belongs to: the one the person is working in.
QWidget* ActiveOwner() {
    // An open modal window comes before the active one, so that a dialog opened from it belongs to
    // it. Without either the result is null and the new dialog has no owner.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

// Falls back to the primary screen for a null widget. The result can still be null when there is
// no screen at all, which the callers check.
QScreen* ScreenOf(QWidget* widget) {
    QScreen* screen = widget ? widget->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

void CentreOn(QWidget* window, const QRect& area) {
    // The frame is known once the native window exists: make it now, so that the whole window is centred.
    window->winId();
    const QSize size = window->frameGeometry().size();
    // An area at x = 40 that is 700 wide and a window 400 wide give 40 + 300 / 2 = 190. A window
    // larger than the area gets a negative offset and sticks out on both sides.
    window->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

void CentreOnScreen(QWidget* window) {
    // Centres in the full screen geometry, unlike WorkArea, which leaves out task bars and the
    // like.
    if (QScreen* screen = ScreenOf(window->parentWidget())) CentreOn(window, screen->geometry());
}

// Centred on its owner form, or on the screen when it has none.
void CentreOnOwner(QWidget* window) {
    // The parent may be a control inside a form, so window() fetches the top-level window whose
    // frame counts.
    if (QWidget* owner = window->parentWidget())
        CentreOn(window, owner->window()->frameGeometry());
    else
        CentreOnScreen(window);
}

// Shows any window modally: dialogs by their own loop, other widgets until they are hidden.
class THideWatcher : public QObject {
public:
    // Keeps only a reference, so the loop must outlive the watcher. ExecModal declares the loop
    // first and thereby destroys it last.
    explicit THideWatcher(QEventLoop& loop) : FLoop(loop) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close) FLoop.quit();
        // The base filter returns false: the event is only observed and still reaches the window.
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& FLoop;
};

// For a QDialog the result is the code passed to done(). Any other widget has no result of its own
// and gives mrNone once it is hidden or closed.
TModalResult ExecModal(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window)) return dialog->exec();
    QEventLoop loop;
    THideWatcher watcher(loop);
    window->installEventFilter(&watcher);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    // A window that hides itself while being shown has already called quit(), which has no effect
    // on a loop not yet running. Entering the loop then would wait for ever.
    if (window->isVisible()) loop.exec();
    window->removeEventFilter(&watcher);
    return mrNone;
}

// ---- The memo form

class TMemoForm : public QDialog {
public:
    // Creates the memo first, then the buttons asked for, and only then sizes, arranges and
    // centres the form, since each of these steps uses the outcome of the one before.
    TMemoForm(QWidget* owner, const QString& caption, const TMemoDialogProperties& props)
        : QDialog(owner, Qt::Tool), FProps(props) {
        setObjectName("MemoForm");
        setWindowTitle(caption);
        FMemo = new QPlainTextEdit(this);
        FMemo->setObjectName(MemoName);
        FMemo->setReadOnly(props.ReadOnly);
        if (props.WordWrap) {
            FMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        } else {
            FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
            FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        }
        FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        if (!props.Bordered) {
            // Flat: no border, the form's colour, passed by the tab key.
            FMemo->setFrameShape(QFrame::NoFrame);
            QPalette palette = FMemo->palette();
            // this-> is needed here, because the local variable palette hides the method of the
            // same name.
            palette.setColor(QPalette::Base, this->palette().color(QPalette::Window));
            FMemo->setPalette(palette);
            FMemo->setFocusPolicy(Qt::NoFocus);
        }
        if (props.Buttons) {
            FOk = new QPushButton(OkCaption, this);
            FOk->setObjectName(OkButtonName);
            FOk->setDefault(true);
            connect(FOk, &QPushButton::clicked, this, [this] { done(mrOk); });
            // Cancel counts only together with Buttons; without a button row both pointers stay
            // null.
            if (props.Cancel) {
                FCancel = new QPushButton(CancelCaption, this);
                FCancel->setObjectName(CancelButtonName);
                connect(FCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
            }
        }
        resize(props.Width, props.Height);
        // A hidden widget gets its resize event only when it is shown. Arranging here makes the
        // geometry right straight after construction.
        Arrange();
        CentreOnOwner(this);
    }

    QPlainTextEdit* Memo() const { return FMemo; }

    // Closing the window or pressing Escape is a Cancel: a window without modal state that nobody could close
    // otherwise would keep its caller waiting for ever.
    void reject() override { done(mrCancel); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QDialog::resizeEvent(event);
        Arrange();
    }

private:
    // Places the parts for the present client size; used by the constructor and on every resize. A
    // form of 400 by 300 with OK alone gets a memo of 380 by 255 at (10, 10) and the button at
    // (162, 270).
    void Arrange() {
        const TMemoFormLayout layout = CalcMemoFormLayout(width(), height(), FProps.Buttons, FProps.Cancel);
        FMemo->setGeometry(R(layout.Memo));
        if (FOk) FOk->setGeometry(R(layout.Ok));
        if (FCancel) FCancel->setGeometry(R(layout.Cancel));
    }

    TMemoDialogProperties FProps;
    QPlainTextEdit* FMemo = nullptr;
    QPushButton* FOk = nullptr;
    QPushButton* FCancel = nullptr;
};

// Accepts the memo itself or the form around it, and returns null for anything else, a null
// control included. TMemoForm has no Q_OBJECT macro, so dynamic_cast has to recognise it.
QPlainTextEdit* MemoOf(TUiControl* control) {
    QWidget* widget = Widget(control);
    if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) return memo;
    if (auto* form = dynamic_cast<TMemoForm*>(widget)) return form->Memo();
    return nullptr;
}

// ---- The message dialog

constexpr int Margin = 8;
constexpr int Spacing = 10;
constexpr int ButtonSpacing = 6;
constexpr int IconSize = 32;

// A message box of fixed size, laid out by hand in its constructor: icon and text at the top, a
// centred row of buttons below, and between them the check box when the caller passes a flag for
// it.
class TMessageDialog : public QDialog {
public:
    TMessageDialog(QWidget* owner, const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
                   const bool* dontAskAgain)
        : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
        setObjectName("MessageDialog");
        setWindowTitle(Caption(type));

        int textLeft = Margin;
        const QStyle::StandardPixmap icon = IconOf(type);
        const bool hasIcon = type != TMsgDlgType::Custom;
        if (hasIcon) {
            auto* image = new QLabel(this);
            image->setObjectName("Icon");
            image->setPixmap(style()->standardIcon(icon).pixmap(IconSize, IconSize));
            image->setGeometry(Margin, Margin, IconSize, IconSize);
            textLeft += IconSize + Spacing;
        }
        auto* text = new QLabel(this);
        text->setObjectName(MessageName);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setText(message);
        const QScreen* screen = ScreenOf(owner);
        // Text wraps at half the screen's width, or at 400 pixels when no screen is known.
        const int maxTextWidth = screen ? screen->geometry().width() / 2 : 400;
        const QRect textRect =
            text->fontMetrics().boundingRect(QRect(0, 0, maxTextWidth, 0), Qt::TextWordWrap | Qt::AlignLeft, message);
        text->setGeometry(textLeft, Margin, textRect.width() + 2, textRect.height());

        struct Kind {
            TMsgDlgButtons Flag;
            const char* Caption;
            const char* Name;
            TModalResult Result;
        };
        // The order of this table is the order of the buttons from left to right, and the first
        // one present becomes the default. Yes with No therefore defaults to Yes.
        static constexpr Kind Kinds[] = {{mbYes, "&Yes", YesButtonName, mrYes},
                                         {mbNo, "&No", NoButtonName, mrNo},
                                         {mbOK, "OK", OkButtonName, mrOk},
                                         {mbCancel, "Cancel", CancelButtonName, mrCancel}};
        for (const Kind& kind : Kinds) {
            if (!(buttons & kind.Flag)) continue;
            auto* button = new QPushButton(kind.Caption, this);
            button->setObjectName(kind.Name);
            const TModalResult result = kind.Result;
            connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
            FButtons.push_back(button);
        }
        if (!FButtons.empty()) FButtons.front()->setDefault(true);
        // What Escape or the close button answers, the most cautious button first: Yes with No
        // gives mrNo, OK alone gives mrOk. Yes alone gives mrCancel although no such button is
        // shown.
        FEscapeResult = (buttons & mbCancel) ? mrCancel : (buttons & mbNo) ? mrNo : (buttons & mbOK) ? mrOk : mrCancel;

        // Has to repeat the label's position and width from above, the two extra pixels included.
        // With an icon and a text 200 wide, textLeft is 8 + 32 + 10 = 50, textRight is 252 and the
        // dialog is 260 wide, unless the button row needs more.
        const int textRight = textLeft + textRect.width() + 2;
        // A text lower than the icon still leaves room for the icon: one short line gives 8 + 32 =
        // 40, and the buttons start at 50.
        const int textBottom = Margin + std::max(hasIcon ? IconSize : 0, textRect.height());
        const int count = static_cast<int>(FButtons.size());
        const int groupWidth = count > 0 ? count * ButtonWidth + (count - 1) * ButtonSpacing : 0;
        const int width = std::max(textRight, groupWidth + Margin) + Margin;
        int height = textBottom + Margin;
        const int buttonTop = textBottom + Spacing;
        if (count > 0) height = buttonTop + ButtonHeight + Margin;
        int left = (width - groupWidth) / 2;
        for (QPushButton* button : FButtons) {
            button->setGeometry(left, buttonTop, ButtonWidth, ButtonHeight);
            left += ButtonWidth + ButtonSpacing;
        }

        // The check box is fitted into the finished layout: CalcDontAskAgainLayout gets the size
        // so far and the top of the buttons, or -1 when there are none, and returns the box, the
        // downward shift of the buttons and the new dialog size.
        if (dontAskAgain) {
            FDontAskAgain = new QCheckBox(DontAskAgainCaption, this);
            FDontAskAgain->setObjectName(DontAskAgainName);
            FDontAskAgain->setChecked(*dontAskAgain);
            const int captionWidth = FDontAskAgain->fontMetrics().horizontalAdvance(DontAskAgainCaption);
            const TDontAskAgainLayout layout = CalcDontAskAgainLayout(
                width, height, count > 0 ? buttonTop : -1, captionWidth, FDontAskAgain->sizeHint().height());
            FDontAskAgain->setGeometry(R(layout.CheckBox));
            for (QPushButton* button : FButtons) button->move(button->x(), button->y() + layout.ButtonShift);
            setFixedSize(layout.DialogWidth, layout.DialogHeight);
        } else {
            setFixedSize(width, height);
        }
    }

    bool DontAskAgain() const { return FDontAskAgain && FDontAskAgain->isChecked(); }
    // QDialog sends both Escape and the closing of the window here, so either one ends with an
    // answer that fits the buttons.
    void reject() override { done(FEscapeResult); }

private:
    static QString Caption(TMsgDlgType type) {
        switch (type) {
        case TMsgDlgType::Warning: return "Warning";
        case TMsgDlgType::Error: return "Error";
        case TMsgDlgType::Information: return "Information";
        case TMsgDlgType::Confirmation: return "Confirm";
        case TMsgDlgType::Custom: break;
        }
        return QApplication::applicationName();
    }
    static QStyle::StandardPixmap IconOf(TMsgDlgType type) {
        switch (type) {
        case TMsgDlgType::Warning: return QStyle::SP_MessageBoxWarning;
        case TMsgDlgType::Error: return QStyle::SP_MessageBoxCritical;
        case TMsgDlgType::Information: return QStyle::SP_MessageBoxInformation;
        // Confirmation gets the question mark. Custom lands here too, but the constructor draws no
        // icon for it.
        default: return QStyle::SP_MessageBoxQuestion;
        }
    }

    std::vector<QPushButton*> FButtons;
    QCheckBox* FDontAskAgain = nullptr;
    TModalResult FEscapeResult = mrCancel;
};

Qt::CursorShape ShapeOf(TCursor cursor) {
    switch (cursor) {
    case crHourGlass: return Qt::WaitCursor;
    case crSQLWait: return Qt::BusyCursor;
    // Every other cursor becomes an arrow. crDefault does not come this far, as SetScreenCursor
    // handles it first.
    default: return Qt::ArrowCursor;
    }
}

// True for the root itself and for what lies below it. The added slash stops at whole folder
// names: with the root /data/runs, /data/runs/a is inside but /data/runs2 is not. A root that
// already ends in a slash, such as /, gets no second one.
bool IsInside(const QString& folder, const QString& root) {
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString r = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    return f == r || f.startsWith(r.endsWith('/') ? r : r + '/');
}

} // namespace

// ---- TQtFormHost

TQtFormHost::TQtFormHost() : FContext(new QObject) {
    // The host is no QObject, so FContext stands in as the receiver. Deleting it cuts the
    // connection, without which the lambda could write to a destroyed host. An application made
    // after the host is not noticed.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, FContext, [this] { FTerminated = true; });
}

TQtFormHost::~TQtFormHost() {
    // Qt keeps override cursors on a stack; only an entry this host has put there may be taken
    // off.
    if (FCursorOverridden) QGuiApplication::restoreOverrideCursor();
    delete FContext;
}

bool TQtFormHost::Terminated() {
    return FTerminated || !QCoreApplication::instance() || QCoreApplication::closingDown();
}

TUiControl* TQtFormHost::CreateMemoForm(const std::string& caption, const TMemoDialogProperties& props,
                                        TUiControl*& memo) {
    // The caller owns the form and ends it with FreeForm. The memo is a child of the form and goes
    // with it, so its control must not be used after that.
    auto* form = new TMemoForm(ActiveOwner(), Q(caption), props);
    memo = Control(form->Memo());
    return Control(form);
}

void TQtFormHost::FreeForm(TUiControl* form) { delete Widget(form); }

TModalResult TQtFormHost::ShowModal(TUiControl* form) { return ExecModal(Widget(form)); }

std::string TQtFormHost::MemoText(TUiControl* memo) {
    QPlainTextEdit* edit = MemoOf(memo);
    return edit ? S(edit->toPlainText()) : std::string();
}

void TQtFormHost::SetMemoText(TUiControl* memo, const std::string& text) {
    if (QPlainTextEdit* edit = MemoOf(memo)) edit->setPlainText(Q(text));
}

TModalResult TQtFormHost::ShowMemo(const std::string& caption, std::string& text, const TMemoDialogProperties& props) {
    // If the form's owner is destroyed while exec() runs, the form goes too and the pointer turns
    // null. The text then stays as it was.
    QPointer<TMemoForm> form = new TMemoForm(ActiveOwner(), Q(caption), props);
    form->Memo()->setPlainText(Q(text));
    const TModalResult result = form->exec();
    if (form) {
        // The edited text is handed back whatever the answer was, Cancel included; the caller
        // decides by the result.
        text = S(form->Memo()->toPlainText());
        delete form.data();
    }
    return result;
}

TModalResult TQtFormHost::ExitMessage(const std::string& caption, const std::string& text,
                                      const TMemoDialogProperties& props, unsigned timeoutMs) {
    QPointer<TMemoForm> form = new TMemoForm(ActiveOwner(), Q(caption), props);
    form->Memo()->setPlainText(Q(text));
    // Without modal state: the events go on (this is how it works while the application shuts down) until a
    // button closes the window or the time-out passes.
    QEventLoop loop;
    QObject::connect(form.data(), &QDialog::finished, &loop, &QEventLoop::quit);
    // Covers a form destroyed with its owner. Without a time-out the loop would otherwise never
    // end.
    QObject::connect(form.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    form->show();
    // QTimer takes an int, so longer times are cut to INT_MAX. Zero starts no timer and waits for
    // an answer without limit.
    if (timeoutMs > 0) timer.start(static_cast<int>(std::min<unsigned>(timeoutMs, INT_MAX)));
    // A form that was answered while being shown has already sent its quit(), and the loop must
    // not be entered. After a time-out the result is still mrNone, which tells it from an answer.
    if (form->result() == mrNone) loop.exec();
    const TModalResult result = form ? form->result() : mrNone;
    delete form.data();
    return result;
}

TModalResult TQtFormHost::MessageDialog(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int x,
                                        int y, bool* dontAskAgain) {
    QPointer<TMessageDialog> dialog = new TMessageDialog(ActiveOwner(), Q(message), type, buttons, dontAskAgain);
    // The place must be set before exec() shows the dialog. PlacementOf reads the coordinates as a
    // code or a position: -2, -2 centres on the owner, while 40, 60 is taken literally.
    switch (PlacementOf(x, y)) {
    case TDialogPlacement::ScreenCenter: CentreOnScreen(dialog); break;
    case TDialogPlacement::OwnerCenter: CentreOnOwner(dialog); break;
    case TDialogPlacement::At: dialog->move(x, y); break;
    }
    const TModalResult result = dialog->exec();
    if (dialog) {
        // The tick is reported back with every answer, No and Cancel too.
        if (dontAskAgain) *dontAskAgain = dialog->DontAskAgain();
        delete dialog.data();
    }
    return result;
}

bool TQtFormHost::SelectFolder(const std::string& title, const std::string& root, const std::string& start,
                               std::string& chosen) {
    QFileDialog dialog(ActiveOwner(), Q(title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    const QString rootFolder = Q(root);
    QString startFolder = Q(start);
    if (!rootFolder.isEmpty()) {
        // The browser stays inside the root.
        dialog.setSidebarUrls({QUrl::fromLocalFile(rootFolder)});
        // No start folder, or one outside the root, begins at the root.
        if (startFolder.isEmpty() || !IsInside(startFolder, rootFolder)) startFolder = rootFolder;
        QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog, rootFolder](const QString& dir) {
            // Leaving the root leads straight back to it. The root counts as inside itself, so
            // this cannot set itself off again.
            if (!IsInside(dir, rootFolder)) dialog.setDirectory(rootFolder);
        });
    }
    if (!startFolder.isEmpty()) dialog.setDirectory(startFolder);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList selected = dialog.selectedFiles();
    if (selected.isEmpty() || selected.front().isEmpty()) return false;
    // A path can be typed without entering its folder, so the selection is checked once more.
    // chosen is written only on success.
    if (!rootFolder.isEmpty() && !IsInside(selected.front(), rootFolder)) return false;
    chosen = S(QDir::toNativeSeparators(selected.front()));
    return true;
}

void TQtFormHost::ShowModalForm(TUiControl* owner, const TFormFactory& create) {
    QPointer<QWidget> form = Widget(create(owner));
    if (!form) return;
    ExecModal(form);
    // Deleting a null pointer does nothing, so a form that went away during its loop is no problem
    // here.
    delete form.data();
}

void TQtFormHost::EnableAllForms(bool enable) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
        window->setEnabled(enable);
    }
}

TUiControl* TQtFormHost::FindForm(const std::string& name) {
    // Windows without a name have an empty object name, and an empty search would match one of
    // them.
    if (name.empty()) return nullptr;
    const QString wanted = Q(name);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == wanted) return Control(window);
    return nullptr;
}

// Keeps at most one entry on Qt's cursor stack. Hourglass, SQL wait and then default make one
// push, one change in place and one pop, so calls need not be paired.
void TQtFormHost::SetScreenCursor(TCursor cursor) {
    FCursor = cursor;
    if (cursor == crDefault) {
        if (FCursorOverridden) QGuiApplication::restoreOverrideCursor();
        FCursorOverridden = false;
        return;
    }
    if (FCursorOverridden)
        QGuiApplication::changeOverrideCursor(QCursor(ShapeOf(cursor)));
    else
        QGuiApplication::setOverrideCursor(QCursor(ShapeOf(cursor)));
    FCursorOverridden = true;
}

void TQtFormHost::ToggleRedraw(TUiControl* control, bool redraw) {
    QWidget* widget = Widget(control);
    widget->setUpdatesEnabled(redraw);
    // Paints at once instead of waiting for the event loop, so that changes made while updates
    // were off appear immediately.
    if (redraw) widget->repaint();
}

void TQtFormHost::UpdateListBoxScrollbar(TUiControl* listBox) {
    auto* list = qobject_cast<QListWidget*>(Widget(listBox));
    if (!list) return;
    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (int i = 0; i < list->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(list->item(i)->text()));
    const int extent = ListBoxScrollExtent(widest);
    // A list scrolls sideways as far as its widest row: every row is made as wide as the extent.
    for (int i = 0; i < list->count(); ++i) list->item(i)->setSizeHint(QSize(extent, list->sizeHintForRow(i)));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

bool TQtFormHost::WorkArea(TUiControl* control, TRect& area) {
    QScreen* screen = ScreenOf(Widget(control));
    if (!screen) return false;
    area = T(screen->availableGeometry());
    return true;
}

TRect TQtFormHost::Bounds(TUiControl* control) {
    QWidget* widget = Widget(control);
    if (widget->isWindow()) return T(widget->frameGeometry());
    return T(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

void TQtFormHost::SetBounds(TUiControl* control, const TRect& bounds) {
    QWidget* widget = Widget(control);
    if (widget->isWindow()) {
        // For a window, move() places the frame but resize() sets the area inside it, so the
        // frame's share is taken off. With a frame that adds 2 by 30 pixels, bounds of 300 by 200
        // leave 298 by 170. Passing the result of Bounds back thus changes nothing.
        const QSize frame = widget->frameGeometry().size() - widget->geometry().size();
        widget->move(bounds.Left, bounds.Top);
        widget->resize(bounds.Width() - frame.width(), bounds.Height() - frame.height());
        return;
    }
    QPoint topLeft(bounds.Left, bounds.Top);
    // Child widgets are placed relative to their parent, while the bounds arrive in screen
    // coordinates.
    if (QWidget* parent = widget->parentWidget()) topLeft = parent->mapFromGlobal(topLeft);
    widget->setGeometry(topLeft.x(), topLeft.y(), bounds.Width(), bounds.Height());
}

} // namespace QblFormsQt
