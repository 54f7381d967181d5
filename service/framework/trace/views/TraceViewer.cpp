/*
 * Shows a trace file in a grid that holds just a window of it, and lets the user filter, search,
 * copy, export, hold and clear it. The scroll bar spans the counted items; a change of its value
 * runs UpdateCount and then Refill, which reads items through FBuff from that position and writes
 * the rows. FPending marks the count as out of date, and UpdateCount recounts when it is set. Bus
 * messages report new, closed or deleted traces. Holding switches the view to a private copy;
 * clearing closes the file and lets a timer reopen it.
 */
#include "service/framework/trace/views/TraceViewer.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Variant.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/trace/TraceExport.h"
#include "service/framework/trace/views/TraceFilterFra.h"
#include "service/framework/trace/views/TraceSetupDlg.h"
#include "service/framework/settings/IniFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <charconv>
#include <cstdlib>
#include <filesystem>

namespace TraceScreens {

using namespace TraceKit;
namespace fs = std::filesystem;

// Milliseconds between closing a file that is to be cleared and opening it again. It is one value
// for all viewers, and a change applies from the next start of the timer.
int TTraceViewer::ReopenDelayMs = 2000;

namespace {
constexpr int GridRows = 100; // row 0 is the header row
constexpr int MinRowHeight = 16;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Dates are kept as day numbers (days since 1899-12-30 with the time as fraction).
Rtl::TDateTime ReadDate(const SettingsStore::TIniFile& ini, const std::string& s, const char* key, Rtl::TDateTime def) {
    const std::string text = ini.ReadString(s, key, "");
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // A text that is not wholly a number gives the default: "46000.5" is noon of day 46000, but
    // "46000x" stops at the x and returns def.
    return text.empty() || *end ? def : v;
}

// Quoting twice changes nothing, because a text that starts with a quote is returned as it is. An
// empty text stays empty and does not become a pair of quotes.
std::string Quoted(const std::string& s) {
    if (s.empty() || s.front() == '"') return s;
    return "\"" + s + "\"";
}
} // namespace

// Numbers outside 1 to 4 give an empty text, so the array is not read past its end.
std::string MsgClassText(int c) {
    static const char* texts[] = {"", "Hint", "Info", "Warn", "Error"};
    return c >= 1 && c <= 4 ? texts[c] : "";
}

// Types 0 and 6 show nothing and type 1 shows "1". A number outside the table is shown as itself,
// for instance 20 as "20".
std::string MsgTypeText(int t) {
    static const char* texts[] = {"",         "1",        "SysEvt",      "ServEvt",  "SDiagEvt",
                                  "DiagEvt",  "",         "SysExc",      "SysSwErr", "SysSwHwErr",
                                  "SysSwRngErr", "SysHwErr", "SysDispErr", "SysHwModErr"};
    return t >= 0 && t <= 13 ? texts[t] : std::to_string(t);
}

// Line feeds stay, so a message can fill several lines of its cell: "a", CR, LF, "b" becomes "a ",
// LF, "b". Character 21 is dropped without a replacement.
std::string CleanTraceText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\t' || c == '\r') out += ' ';
        else if (c != 21) out += c;
    }
    return out;
}

// length is set only on success. Signs of trailing text, overflow, an empty text or a value below
// MinMaxRec return false, and the caller's value stays.
bool ParseTraceBuffLen(const std::string& text, int& length) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || v < MinMaxRec) return false;
    length = v;
    return true;
}

// The object owns FDialog, and the labels, edits and buttons are its children. OK is enabled just
// while the new length parses, so Execute returning true through OK implies a length of at least
// MinMaxRec.
TDlgTraceBuffLen::TDlgTraceBuffLen(QWidget* parent, const std::string& fileName, int currentLength)
    : FDialog(new QDialog(parent)), FCurrent(currentLength) {
    FDialog->setWindowTitle("Change trace buffer length");
    auto* lay = new QVBoxLayout(FDialog);
    auto field = [&](const char* caption, const QString& value, bool readOnly) {
        lay->addWidget(new QLabel(caption, FDialog));
        auto* e = new QLineEdit(value, FDialog);
        e->setReadOnly(readOnly);
        lay->addWidget(e);
        return e;
    };
    field("Trace file name", Q(fileName), true);
    field("Current length", QString::number(currentLength), true);
    FNew = field("New length", QString::number(currentLength), false);
    auto* warn = new QLabel("WARNING:", FDialog);
    warn->setStyleSheet("color: red;");
    lay->addWidget(warn);
    FWarning = new QLabel("Tracefile will be deleted when changing  buffer size!", FDialog);
    lay->addWidget(FWarning);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, FDialog);
    FOk = buttons->button(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, FDialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, FDialog, &QDialog::reject);
    lay->addWidget(buttons);
    QObject::connect(FNew, &QLineEdit::textChanged, FDialog, [this](const QString& text) {
        int length = 0;
        FOk->setEnabled(ParseTraceBuffLen(text.toStdString(), length));
    });
    // The edit got its text before the change handler was connected, so the first state of OK has
    // to be set by hand.
    int initial = 0;
    FOk->setEnabled(ParseTraceBuffLen(std::to_string(currentLength), initial));
}

// Deleting the dialog also deletes its child widgets, to which FNew, FWarning and FOk point.
TDlgTraceBuffLen::~TDlgTraceBuffLen() { delete FDialog; }
void TDlgTraceBuffLen::SetNewLengthText(const std::string& text) { FNew->setText(Q(text)); }
bool TDlgTraceBuffLen::OkEnabled() const { return FOk->isEnabled(); }
std::string TDlgTraceBuffLen::WarningText() const { return FWarning->text().toStdString(); }

// For "12x" from_chars stores 12 in length but stops before the end, so the current length is
// returned. The minimum is not checked here; the OK button does that.
int TDlgTraceBuffLen::Result() const {
    int length = FCurrent;
    const std::string text = FNew->text().toStdString();
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    return ec == std::errc() && end == text.data() + text.size() ? length : FCurrent;
}

bool TDlgTraceBuffLen::Execute() { return FDialog->exec() == QDialog::Accepted; }

// The viewer's widgets; the grid's data row r is table row r - 1 (the table's own header is the header row).
struct TTraceViewer::TUi {
    // Parent of the other widgets and of the timer, directly or through a child, so deleting it
    // frees them together.
    QWidget* Frame = nullptr;
    QTableWidget* Grid = nullptr;
    QScrollBar* Scroll = nullptr;
    QWidget* Status = nullptr;
    QLabel *FileCaption = nullptr, *FileLabel = nullptr, *EntriesCaption = nullptr, *CountLabel = nullptr,
           *FilterLabel = nullptr;
    QCheckBox* Online = nullptr;
    QMenu* Menu = nullptr;
    QAction *StatusPanel = nullptr, *OnlineAction = nullptr;
    // Entries below tcUserName stay null, which is why loops over this array start at tcUserName.
    QAction* ColumnActions[TracerColCount] = {};
    QTimer* Reopen = nullptr;
};

namespace {
// Wraps a function as a Qt event filter: returning true swallows the event, returning false lets
// the watched widget handle it. The parent passed in owns the filter.
class TEventFilter : public QObject {
public:
    TEventFilter(QObject* parent, std::function<bool(QEvent*)> f) : QObject(parent), F(std::move(f)) {}
    bool eventFilter(QObject*, QEvent* e) override { return F(e); }
    std::function<bool(QEvent*)> F;
};
} // namespace

TTraceViewer::TTraceViewer(QWidget* parent) : FUi(std::make_unique<TUi>()) {
    // FBuff gets the address of FFilter, so later changes to FFilter take effect without setting
    // it again.
    FBuff.SetFilter(&FFilter); // the display filter starts inactive
    auto& u = *FUi;
    u.Frame = new QWidget(parent);
    auto* outer = new QVBoxLayout(u.Frame);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* top = new QHBoxLayout;
    outer->addLayout(top, 1);
    // 99 table rows: GridRows also counts the header, which the table draws itself. A row number
    // used in this class is therefore one more than the table's.
    u.Grid = new QTableWidget(GridRows - 1, TracerColCount, u.Frame);
    for (int c = 0; c < TracerColCount; ++c)
        u.Grid->setHorizontalHeaderItem(c, new QTableWidgetItem(TracerColHeaders[c]));
    u.Grid->verticalHeader()->hide();
    u.Grid->verticalHeader()->setDefaultSectionSize(MinRowHeight);
    // Qt raises section sizes to the style's minimum, so that minimum is lowered to let the
    // computed row heights stand.
    u.Grid->verticalHeader()->setMinimumSectionSize(1);
    u.Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The table holds only a window of the trace, so its own bar would scroll the wrong range; the
    // separate bar beside it moves through the counted items.
    u.Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    u.Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    u.Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    u.Grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    u.Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    u.Grid->setWordWrap(true);
    u.Grid->setShowGrid(true);
    u.Grid->setStyleSheet("QTableWidget { background: white; }");
    for (int c = 0; c < TracerColCount; ++c) u.Grid->setColumnWidth(c, DEFAULT_COL_WIDTHS[c]);
    top->addWidget(u.Grid, 1);
    u.Scroll = new QScrollBar(Qt::Vertical, u.Frame);
    u.Scroll->setRange(0, 0);
    top->addWidget(u.Scroll);

    u.Status = new QWidget(u.Frame);
    auto* status = new QHBoxLayout(u.Status);
    status->setContentsMargins(4, 2, 4, 2);
    u.FileCaption = new QLabel("File:", u.Status);
    u.FileLabel = new QLabel("Closed", u.Status);
    u.EntriesCaption = new QLabel("Entries:", u.Status);
    u.CountLabel = new QLabel("0", u.Status);
    u.FilterLabel = new QLabel("No Filter", u.Status);
    u.Online = new QCheckBox("Online", u.Status);
    u.Online->setChecked(true);
    status->addWidget(u.FileCaption);
    status->addWidget(u.FileLabel, 1);
    status->addWidget(u.EntriesCaption);
    status->addWidget(u.CountLabel);
    status->addSpacing(20);
    status->addWidget(u.FilterLabel);
    status->addSpacing(20);
    status->addWidget(u.Online);
    outer->addWidget(u.Status);

    u.Reopen = new QTimer(u.Frame);
    u.Reopen->setSingleShot(true);
    QObject::connect(u.Reopen, &QTimer::timeout, u.Frame, [this] { Reopen(); });

    // the popup menu
    u.Menu = new QMenu(u.Frame);
    u.Menu->addAction("Find ...", u.Frame, [this] {
        // a find dialog: match case offered, no whole word or direction; it stays open for further searches
        auto* dlg = new QDialog(FUi->Frame);
        // The dialog is not modal and outlives this handler, so it deletes itself when closed.
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->setWindowTitle("Find");
        auto* lay = new QHBoxLayout(dlg);
        auto* what = new QLineEdit(dlg);
        auto* matchCase = new QCheckBox("Match case", dlg);
        auto* next = new QPushButton("Find Next", dlg);
        lay->addWidget(new QLabel("Find what:", dlg));
        lay->addWidget(what);
        lay->addWidget(matchCase);
        lay->addWidget(next);
        // Shared by the clicks of one dialog. After a hit it is false and the next click searches
        // on; after a miss it is true again and the next click starts afresh.
        auto first = std::make_shared<bool>(true);
        QObject::connect(next, &QPushButton::clicked, dlg, [this, what, matchCase, first] {
            if (what->text().isEmpty()) return;
            *first = !Find(what->text().toStdString(), matchCase->isChecked(), *first);
        });
        dlg->show();
    });
    // Cancel leaves both the INI section and the active filter as they were. The properties are
    // loaded first, so fields the dialog does not set keep their stored values.
    u.Menu->addAction("Set Filter ...", u.Frame, [this] {
        TTraceFilterProperties p;
        GetTraceFilterProperties("", "TraceDisplayFilter", p);
        TDlgTraceViewSetup dlg;
        dlg.fraFilter->SetTraceProperties(p);
        if (dlg.ShowModal() != ServiceDefinitions::mrOk) return;
        dlg.fraFilter->GetTraceProperties(p);
        SetTraceFilterProperties("", "TraceDisplayFilter", p);
        // Read back because loading puts quotes round the trace, user and computer IDs; the filter
        // then works on the same texts as after a later load.
        GetTraceFilterProperties("", "TraceDisplayFilter", p);
        ApplyDisplayFilter(p);
    });
    u.Menu->addSeparator();
    QMenu* exportMenu = u.Menu->addMenu("Export");
    const char* exports[] = {"Export All ...", "Export filtered ...", "Export selected ..."};
    // The index is the kind that ExportTo expects: 0 for all items, 1 for filtered, 2 for selected
    // rows.
    for (int kind = 0; kind < 3; ++kind) {
        exportMenu->addAction(exports[kind], u.Frame, [this, kind] {
            if (!fs::exists(FFileName)) {
                Error("Trace Export failed: Tracefile not found " + FFileName);
                return;
            }
            // Drops the extension and appends a suffix: "logs/App.log" proposes "logs/App_Export".
            const fs::path proposal = fs::path(FFileName).replace_extension().string() + "_Export";
            const QString target = QFileDialog::getSaveFileName(
                FUi->Frame, {}, Q(proposal.string()), "Csv file (*.CSV);;Text file (*.TXT);;All Files (*.*)");
            if (!target.isEmpty()) ExportTo(kind, target.toStdString());
        });
    }
    u.Menu->addSeparator();
    QMenu* columns = u.Menu->addMenu("Select Columns");
    for (int c = tcUserName; c < TracerColCount; ++c) {
        u.ColumnActions[c] = columns->addAction(TracerColHeaders[c]);
        u.ColumnActions[c]->setCheckable(true);
        u.ColumnActions[c]->setChecked(true);
        // Sets or clears this column's bit. SetDisplayedCols blocks the actions' signals while it
        // updates the ticks, so this handler is not entered again.
        QObject::connect(u.ColumnActions[c], &QAction::toggled, u.Frame, [this, c](bool on) {
            SetDisplayedCols(on ? FDisplayedCols | (1u << c) : FDisplayedCols & ~(1u << c));
        });
    }
    u.StatusPanel = u.Menu->addAction("Status Panel");
    u.StatusPanel->setCheckable(true);
    u.StatusPanel->setChecked(true);
    // The tick alone drives the panel, so SetStatusPanel needs only to change the tick.
    QObject::connect(u.StatusPanel, &QAction::toggled, u.Status, &QWidget::setVisible);
    u.Menu->addSeparator();
    u.OnlineAction = u.Menu->addAction("Online");
    u.OnlineAction->setCheckable(true);
    u.OnlineAction->setChecked(true);
    QObject::connect(u.OnlineAction, &QAction::triggered, u.Frame,
                     [this](bool on) { FUi->Online->setChecked(on); });
    u.Menu->addSeparator();
    u.Menu->addAction("Clear Tracefile", u.Frame, [this] { ClearTrace(0); });
    u.Menu->addAction("Change TraceBuffLen", u.Frame, [this] {
        // The current length comes from FHeader, which OpenFile fills, so there must be an open
        // file.
        if (!FileOpen()) return;
        TDlgTraceBuffLen dlg(FUi->Frame, FFileName, FHeader.MaxRec);
        if (dlg.Execute()) ClearTrace(dlg.Result());
    });
    u.Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid reports the point in viewport coordinates, so the viewport has to map it to the
    // screen.
    QObject::connect(u.Grid, &QWidget::customContextMenuRequested, u.Frame,
                     [this](const QPoint& p) { FUi->Menu->popup(FUi->Grid->viewport()->mapToGlobal(p)); });
    auto* selectAll = new QAction("Select All", u.Frame);
    selectAll->setShortcut(QKeySequence("Ctrl+A"));
    // The shortcut works while the focus is in this viewer's frame or a child, so viewers side by
    // side do not compete for the same keys.
    selectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(selectAll, &QAction::triggered, u.Frame, [this] { SelectAll(); });
    auto* copy = new QAction("Copy", u.Frame);
    copy->setShortcut(QKeySequence("Ctrl+C"));
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(copy, &QAction::triggered, u.Frame, [this] { Copy(); });
    // Qt reacts to a shortcut only when its action has been added to a widget.
    u.Frame->addAction(selectAll);
    u.Frame->addAction(copy);

    // The central path for a move. UpdateCount does nothing here unless a recount is pending;
    // Refill then reads from the new position.
    QObject::connect(u.Scroll, &QScrollBar::valueChanged, u.Frame, [this](int) {
        UpdateCount(false);
        Refill();
    });
    QObject::connect(u.Online, &QCheckBox::clicked, u.Frame, [this](bool on) { SetHoldOnTrace(!on); });
    QObject::connect(u.Grid, &QTableWidget::cellPressed, u.Frame, [this](int, int) { ClickGrid(); });
    QObject::connect(u.Grid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, u.Frame, [this](int) {
        QDialog dlg(FUi->Frame);
        dlg.setWindowTitle("Select Columns");
        auto* lay = new QVBoxLayout(&dlg);
        QCheckBox* boxes[TracerColCount];
        for (int c = 0; c < TracerColCount; ++c) {
            boxes[c] = new QCheckBox(TracerColHeaders[c], &dlg);
            boxes[c]->setChecked(!FUi->Grid->isColumnHidden(c));
            // The date and text columns cannot be switched off; SetDisplayedCols forces them on as
            // well.
            boxes[c]->setEnabled(c > tcText);
            lay->addWidget(boxes[c]);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dlg);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        lay->addWidget(buttons);
        // The result is not read, so the ticks apply however the dialog is closed.
        dlg.exec();
        TTracerColSet cols = 0;
        for (int c = 0; c < TracerColCount; ++c)
            if (boxes[c]->isChecked()) cols |= 1u << c;
        SetDisplayedCols(cols);
    });

    auto* filter = new TEventFilter(u.Frame, [this](QEvent* e) {
        // A new size changes the width left for the text column. Returning false lets the widget
        // process the resize too.
        if (e->type() == QEvent::Resize) {
            Layout();
            return false;
        }
        // Keys and wheel are not turned into moves while WriteRow is filling cells, since a move
        // would start another Refill in the middle of the row.
        if (FWriting) return false;
        // Undoes the 2 that Refill subtracts for the page step: a step of 23 stands for 25 visible
        // rows, and a page key then moves 25 - 25 / 6 = 21 items.
        const int visible = std::max(1, FUi->Scroll->pageStep() + 2);
        if (e->type() == QEvent::Wheel) {
            // Qt reports 120 per wheel notch, so 240 moves two items up and a delta under 120
            // divides to 0. Turning away from the user is positive and lowers the position.
            const int notches = static_cast<QWheelEvent*>(e)->angleDelta().y() / 120;
            NewPosition(std::max(0, Position() - notches));
            return true;
        }
        if (e->type() != QEvent::KeyPress) return false;
        switch (static_cast<QKeyEvent*>(e)->key()) {
        case Qt::Key_PageUp: NewPosition(std::max(0, Position() - (visible - visible / 6))); return true;
        case Qt::Key_PageDown: NewPosition(Position() + (visible - visible / 6)); return true;
        case Qt::Key_Home: NewPosition(0); return true;
        // Counts again first, so that the end is the end of the file as it is now.
        case Qt::Key_End: FPending = true; UpdateCount(true); return true;
        case Qt::Key_Up: NewPosition(std::max(0, Position() - 1)); return true;
        case Qt::Key_Down: NewPosition(Position() + 1); return true;
        default: return false;
        }
    });
    u.Grid->installEventFilter(filter);
    u.Grid->viewport()->installEventFilter(filter);
    u.Frame->installEventFilter(filter);
    u.FilterLabel->installEventFilter(new TEventFilter(u.FilterLabel, [this](QEvent* e) {
        // Index 1 depends on the order in which the menu was built, separators included. An entry
        // inserted before "Set Filter ..." would be triggered instead.
        if (e->type() == QEvent::MouseButtonRelease) FUi->Menu->actions().at(1)->trigger(); // "Set Filter ..."
        return false;
    }));
    // A click on the entry count or its caption forces a recount and returns the view to position
    // 0.
    auto* recount = new TEventFilter(u.Status, [this](QEvent* e) {
        if (e->type() == QEvent::MouseButtonRelease) {
            FPending = true;
            UpdateCount(false);
        }
        return false;
    });
    u.CountLabel->installEventFilter(recount);
    u.EntriesCaption->installEventFilter(recount);
    Layout();
}

// FDestroying turns Refill off during the teardown. CloseFile writes to the labels and reads the
// check box, so the frame goes last, and the viewer must be destroyed before its parent widget.
// While on hold CloseFile keeps the copy, hence the explicit removal.
TTraceViewer::~TTraceViewer() {
    FDestroying = true;
    CloseFile();
    RemoveHeldCopy();
    delete FUi->Frame;
}

QWidget* TTraceViewer::Widget() const { return FUi->Frame; }

// A handler in OnError replaces the message box, so no dialog then waits for the user.
void TTraceViewer::Error(const std::string& text) {
    if (OnError) OnError(text);
    else QMessageBox::critical(FUi->Frame, {}, Q(text), QMessageBox::Ok);
}

// The file behind what is on screen: the copy while one is held, otherwise the live file.
std::string TTraceViewer::ViewedFile() const {
    return !FHeldCopy.empty() && fs::exists(FHeldCopy) ? FHeldCopy : FFileName;
}

void TTraceViewer::SetActive(bool value) {
    // The first call goes through even if value equals the initial FActive; later calls without a
    // change return at once.
    const bool first = !FActiveSet;
    FActiveSet = true;
    if (!first && value == FActive) return;
    if (FUi->Frame->parentWidget() && !FUi->Online->isChecked()) {
        // setChecked does not emit clicked, so the click handler does not run and SetHoldOnTrace
        // has to be called here. A viewer with a parent thus leaves hold on activation as well as
        // deactivation.
        FUi->Online->setChecked(true);
        SetHoldOnTrace(false);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FActive = value;
    if (value && !FFileName.empty()) {
        OpenFile();
        FPending = true;
        UpdateCount(false);
    } else {
        CloseFile();
    }
    QApplication::restoreOverrideCursor();
}

// Does nothing but reset the label when the viewer is inactive or the file does not exist. A
// failed open and a bad header end in the same handler, which closes the file and reports one
// text.
void TTraceViewer::OpenFile() {
    FUi->FileLabel->setText("Closed");
    if (!FActive || !fs::exists(FFileName)) return;
    // On hold the copy is opened, though the label goes on showing the name of the live file.
    const std::string path = GetHoldOnTrace() && !FHeldCopy.empty() && fs::exists(FHeldCopy) ? FHeldCopy : FFileName;
    try {
        if (!FFile.Open(path)) throw ETraceFileError(InvalidTraceText);
        FUi->FileLabel->setText(Q(FFileName));
        std::string errorText;
        if (!IsValidTrace(FFile, FHeader, errorText) || FHeader.MagicID != TraceMagic)
            throw ETraceFileError(InvalidTraceText);
        // Taken from the live file's name even when the copy is open, because close and delete
        // messages are matched against this ID.
        FFileID = GetUniqueFileID(FFileName);
        // Comes after the header check, so a file that is not a trace gets no handle entered.
        RegisterHandleInTraceFile(FFile, BusHandle(), 0);
    } catch (const std::exception&) {
        FFile.Close();
        FUi->FileLabel->setText("Closed");
        Error(InvalidTraceText);
    }
}

void TTraceViewer::CloseFile() {
    FUi->FileLabel->setText("Closed");
    FUi->CountLabel->setText("0");
    if (FFile.IsOpen()) {
        try {
            // A failure to unregister is swallowed so that the file is still closed and the ID
            // reset.
            UnregisterHandleInTraceFile(FFile, BusHandle());
        } catch (const std::exception&) {
        }
        FFile.Close();
        FFileID = 0;
    }
    // On hold the copy stays, so a later OpenFile can show it again.
    if (!GetHoldOnTrace()) RemoveHeldCopy();
}

bool TTraceViewer::FileOpen() const { return FFile.IsOpen(); }

void TTraceViewer::HandleMessage(const Core::TMessage& m) {
    if (m.Msg == WM_NEWTRACE) {
        // New traces are ignored on hold, after a search has switched following off, and while a
        // clear is running.
        if (FFile.IsOpen() && FOnline && !GetHoldOnTrace() && !FClearing) {
            // If the view is already at position 0, NewPosition only refills and no count runs for
            // the message. The count stays marked as pending until the scroll value changes or a
            // recount is asked for.
            FPending = true;
            NewPosition(0);
        }
    } else if (m.Msg == WM_OPENTRACE) {
        if (!FFile.IsOpen()) OpenFile();
        FPending = false;
        Refill();
    } else if (m.Msg == WM_CLOSETRACE && m.LParam == FFileID) {
        CloseFile();
        FPending = false;
    } else if (m.Msg == WM_DELETE_TRACE_FILE && m.LParam == FFileID && FFile.IsOpen()) {
        // Another viewer is about to clear this file. FClearing stops row writing and reactions to
        // new traces until Reopen; closing resets FFileID.
        FClearing = true;
        CloseFile();
        FUi->Reopen->start(ReopenDelayMs);
    }
}

int TTraceViewer::Position() const { return FUi->Scroll->value(); }
int TTraceViewer::Maximum() const { return FUi->Scroll->maximum(); }
int TTraceViewer::PageStep() const { return FUi->Scroll->pageStep(); }

// Qt emits no change signal when the value stays the same, so that case must refill directly.
// Values above the maximum are clamped by the scroll bar.
void TTraceViewer::NewPosition(int p) {
    if (p == FUi->Scroll->value()) Refill();
    else FUi->Scroll->setValue(p); // the change handler recounts and refills
}

void TTraceViewer::UpdateCount(bool toEnd) {
    if (FPending) {
        // Cleared before the scroll bar is touched: setMaximum and setValue can fire the change
        // handler, which calls UpdateCount again and would otherwise recount without end.
        FPending = false;
        const int count = FFile.IsOpen() ? FBuff.CountItems(FFile) : 0;
        // A closed file counts as 0. With 250 items the bar runs from 0 to 250, and toEnd goes to
        // 250.
        FUi->Scroll->setMaximum(count);
        NewPosition(toEnd ? count : 0);
    } else if (toEnd) {
        NewPosition(FUi->Scroll->maximum());
    }
}

// Measures the wrapped text in the current width of the text column, less 4 pixels. Three lines of
// 15 pixels give 45 + 4 = 49; a short single line is raised to 16.
int TTraceViewer::ComputeRowHeight(const std::string& text) const {
    if (text.empty()) return MinRowHeight;
    const int width = std::max(1, FUi->Grid->columnWidth(tcText) - 4);
    const QRect r = FUi->Grid->fontMetrics().boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, Q(text));
    return std::max(MinRowHeight, r.height() + 4);
}

// A null item empties the row. FWriting guards against a nested call and makes the event filter
// ignore keys and wheel meanwhile.
void TTraceViewer::WriteRow(int row, const TDisplayTraceItem* item, int height) {
    if (FClearing || FWriting || row >= GridRows - 1) return;
    FWriting = true;
    std::string cells[TracerColCount];
    if (item) {
        cells[tcText] = CleanTraceText(item->DisplayText);
        // An item without a date fills just the text cell. SelectAll depends on this, as it takes
        // an empty date cell for the end of the rows.
        if (item->DateTime > 0) {
            cells[tcDateTime] = Rtl::DateTimeToStr(item->DateTime);
            cells[tcUserName] = item->UserID;
            cells[tcApplicationName] = item->ApplID;
            cells[tcComputerName] = item->ComputerID;
            cells[tcTraceID] = item->TraceID;
            cells[tcMsgClass] = MsgClassText(item->MsgClass);
            cells[tcMsgType] = MsgTypeText(item->MsgType);
            cells[tcTraceLevel] = std::to_string(item->Level);
        }
    }
    for (int c = 0; c < TracerColCount; ++c) {
        auto* cell = FUi->Grid->item(row - 1, c);
        // Cells are created on first use and then reused; the table owns them.
        if (!cell) FUi->Grid->setItem(row - 1, c, cell = new QTableWidgetItem);
        cell->setText(Q(cells[c]));
        cell->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    FUi->Grid->setRowHeight(row - 1, height);
    FWriting = false;
}

// Reads one item at the scroll position and then steps with GetPrevItem, so rows further down come
// from successive steps. It reads no more than the view needs and blanks the remaining rows.
void TTraceViewer::Refill() {
    if (!FFile.IsOpen() || FDestroying) return;
    auto& u = *FUi;
    // Shows the last count, held as the scroll bar's maximum; Refill itself does not count.
    u.CountLabel->setText(QString::number(u.Scroll->maximum()));
    TDisplayTraceItem item;
    bool have = FBuff.GetItem(FFile, item, u.Scroll->value());
    bool filtered = FBuff.Filtered();
    const int client = u.Grid->viewport()->height();
    int sum = 0, visible = 0;
    for (int row = 1; row < GridRows; ++row) {
        // Goes on until the rows pass the view by more than 50 pixels, so its lower edge is
        // covered. In a view of 400 pixels with rows of 16, 29 rows are filled and 25 fit
        // completely.
        if (have && sum <= client + 50) {
            // Measured on the cleaned text, the same text that WriteRow puts in the cell.
            const int h = ComputeRowHeight(CleanTraceText(item.DisplayText));
            WriteRow(row, &item, h);
            sum += h;
            if (sum <= client) ++visible;
            have = FBuff.GetPrevItem(FFile, item, 0);
            // One read that reports filtering is enough to mark the whole view as filtered.
            filtered = filtered || FBuff.Filtered();
        } else {
            WriteRow(row, nullptr, MinRowHeight);
        }
    }
    // A selection does not survive a refill; the first row is selected instead.
    u.Grid->clearSelection();
    u.Grid->selectRow(0);
    u.FilterLabel->setText(filtered ? "Filter active" : "No Filter");
    u.FilterLabel->setStyleSheet(filtered ? "color: red;" : "color: black;");
    // Two rows less than fit, so paging with the bar keeps some overlap: 25 visible rows give a
    // step of 23. The event filter adds the 2 back.
    u.Scroll->setPageStep(std::max(1, visible - 2));
}

void TTraceViewer::SetDisplayedCols(TTracerColSet cols) {
    // Date and text are added whatever the caller passes, so these two columns cannot be hidden.
    FDisplayedCols = cols | ColBit(tcDateTime) | ColBit(tcText);
    for (int c = tcUserName; c < TracerColCount; ++c) {
        // Without the block each changed tick would call this method again through its toggled
        // handler.
        const QSignalBlocker block(FUi->ColumnActions[c]);
        FUi->ColumnActions[c]->setChecked(FDisplayedCols & (1u << c));
    }
    Layout();
}

void TTraceViewer::Layout() {
    auto& g = *FUi->Grid;
    int others = 0;
    for (int c = 0; c < TracerColCount; ++c) {
        const bool shown = FDisplayedCols & (1u << c);
        // Must come before the width is read, because Qt reports 0 for a hidden column.
        g.setColumnHidden(c, !shown);
        if (shown && c != tcText) others += g.columnWidth(c) + 1;
    }
    // The text column takes what is left, but at least 20 pixels. With 800 pixels and two other
    // columns of 120 and 80, others is 202 and the text gets 597.
    if (AutoColSize) g.setColumnWidth(tcText, std::max(20, g.viewport()->width() - 1 - others));
    // The text wraps differently at another width, so the row heights have to be computed again.
    Refill();
}

int TTraceViewer::GetDefaultRowHeight() const { return FUi->Grid->verticalHeader()->defaultSectionSize(); }

// Once a file is open, Refill gives the rows it writes heights of their own, which replace this
// default.
void TTraceViewer::SetDefaulRowHeight(int pixels) {
    FUi->Grid->verticalHeader()->setDefaultSectionSize(pixels);
    Layout();
}

// The -1 for a hidden column is a value that SetColWiths understands as "hide", so a width read
// here can be passed back.
int TTraceViewer::GetColWidths(TTracerCols col) const {
    return FUi->Grid->isColumnHidden(col) ? -1 : FUi->Grid->columnWidth(col);
}

// A negative width hides the column, except for date and text. With AutoColSize on, a width set
// for the text column is replaced at once by Layout.
void TTraceViewer::SetColWiths(TTracerCols col, int pixels) {
    if (pixels < 0) {
        SetDisplayedCols(FDisplayedCols & ~ColBit(col));
    } else {
        FUi->Grid->setColumnWidth(col, pixels);
        Layout();
    }
}

// The check box is the one place where the hold state is kept; OpenFile and CloseFile both decide
// by it.
bool TTraceViewer::GetHoldOnTrace() const { return !FUi->Online->isChecked(); }

void TTraceViewer::SetHoldOnTrace(bool hold) {
    auto& u = *FUi;
    u.OnlineAction->setChecked(!hold);
    {
        const QSignalBlocker block(u.Online);
        // Has to be set before the file is closed or opened below: CloseFile drops the copy only
        // when the box is ticked, and OpenFile takes the copy only when it is not.
        u.Online->setChecked(!hold);
    }
    FOnline = !hold;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!hold) {
        // Without a copy the live file is already the open one, so it need not be reopened.
        if (FFile.IsOpen() && !FHeldCopy.empty()) {
            CloseFile(); // deletes the copy (online again)
            OpenFile();
        }
        u.Online->setStyleSheet("color: black;");
    } else {
        if (FFile.IsOpen()) {
            // Closed before the copy is made; OpenFile further down opens whichever file is then
            // to be shown.
            FFile.Close();
            // A folder of this viewer's own: two viewers holding at once, or another user, never share the copy.
            RemoveHeldCopy();
            std::string folder = (fs::path(QDir::tempPath().toStdString()) / "tn-trace-XXXXXX").string();
            // mkdtemp replaces the six X characters inside folder itself. If it fails, no copy is
            // held and OpenFile falls back to the live file.
            if (mkdtemp(folder.data())) {
                const std::string copy = (fs::path(folder) / "Trace.tmp").string();
                std::error_code ec;
                fs::copy_file(FFileName, copy, ec);
                // Set even when the copy failed, because RemoveHeldCopy finds the new folder
                // through this name and would otherwise leave it behind.
                FHeldCopy = copy;
                if (ec) RemoveHeldCopy();
            }
            OpenFile();
        }
        u.Online->setStyleSheet("color: red;");
    }
    FPending = true;
    UpdateCount(false);
    QApplication::restoreOverrideCursor();
}

void TTraceViewer::RemoveHeldCopy() {
    if (FHeldCopy.empty()) return;
    std::error_code ec;
    // Deletes the whole folder round the copy, so FHeldCopy must always name a file in a folder
    // made for it alone. Errors are ignored and the name is cleared regardless.
    fs::remove_all(fs::path(FHeldCopy).parent_path(), ec);
    FHeldCopy.clear();
}

// Switches only the following of new traces, not the hold; the menu tick shows when both allow it.
void TTraceViewer::SetJumpToNewMsg(bool value) {
    FOnline = value;
    FUi->OnlineAction->setChecked(value && !GetHoldOnTrace());
}

bool TTraceViewer::GetStatusPanel() const { return FUi->StatusPanel->isChecked(); }
void TTraceViewer::SetStatusPanel(bool value) { FUi->StatusPanel->setChecked(value); }

// With nothing stored the filter comes back active, with levels "0..255" and dates from 31 days
// ago to tomorrow: at 46000.5 that is 45969.5 to 46001.5. An empty file name or section selects
// the same defaults as in TDlgTraceSetup.
void TTraceViewer::GetTraceFilterProperties(const std::string& iniFile, const std::string& section,
                                            TTraceFilterProperties& p) {
    const SettingsStore::TIniFile ini(iniFile.empty() ? TDlgTraceSetup::ProgramIniFile() : iniFile);
    const std::string s = section.empty() ? "CORVEXTrace" : section;
    const Rtl::TDateTime now = Rtl::Now();
    p.TraceLevel = ini.ReadString(s, "TraceLevel", "0..255");
    p.TraceID = Quoted(ini.ReadString(s, "TraceIDFilter", ""));
    p.TraceUserID = Quoted(ini.ReadString(s, "TraceUserID", ""));
    p.TraceComputerID = Quoted(ini.ReadString(s, "TraceComputerID", ""));
    p.TraceType = ini.ReadString(s, "TraceType", "");
    p.TraceClass = ini.ReadString(s, "TraceClass", "");
    p.TraceFromDate = ReadDate(ini, s, "TraceFromDate", now - 31);
    p.TraceToDate = ReadDate(ini, s, "TraceToDate", now + 1);
    p.FilterActive = ini.ReadInteger(s, "FilterActive", 1) != 0;
    p.TraceDateFilterIndex = ini.ReadInteger(s, "TraceDateFilterIndex", 0);
    p.TracePrevDays = ini.ReadInteger(s, "TracePrevDays", 7);
}

void TTraceViewer::SetTraceFilterProperties(const std::string& iniFile, const std::string& section,
                                            const TTraceFilterProperties& p) {
    SettingsStore::TIniFile ini(iniFile.empty() ? TDlgTraceSetup::ProgramIniFile() : iniFile);
    const std::string s = section.empty() ? "CORVEXTrace" : section;
    ini.WriteString(s, "TraceLevel", p.TraceLevel);
    ini.WriteString(s, "TraceIDFilter", p.TraceID);
    ini.WriteString(s, "TraceUserID", p.TraceUserID);
    ini.WriteString(s, "TraceComputerID", p.TraceComputerID);
    ini.WriteString(s, "TraceType", p.TraceType);
    ini.WriteString(s, "TraceClass", p.TraceClass);
    // Written with six decimals, 46000.5 as "46000.500000", which ReadDate parses back. The last
    // decimal is worth 0.0864 seconds.
    ini.WriteString(s, "TraceFromDate", std::to_string(p.TraceFromDate));
    ini.WriteString(s, "TraceToDate", std::to_string(p.TraceToDate));
    ini.WriteInteger(s, "FilterActive", p.FilterActive ? 1 : 0);
    ini.WriteInteger(s, "TraceDateFilterIndex", p.TraceDateFilterIndex);
    ini.WriteInteger(s, "TracePrevDays", p.TracePrevDays);
}

void TTraceViewer::ApplyDisplayFilter(const TTraceFilterProperties& p) {
    FFilter.SetFilters(p);
    // Another filter changes how many items count, so the old maximum of the scroll bar no longer
    // holds.
    FPending = true;
    UpdateCount(false);
    NewPosition(0);
}

// Appends to rows and does not clear it. A line starts with a running number over the selected
// rows, followed by the quoted cells, hidden columns included.
void TTraceViewer::GetSelectedRows(std::vector<std::string>& rows) const {
    auto& g = *FUi->Grid;
    int n = 0;
    for (int r = 0; r < g.rowCount(); ++r) {
        if (!g.selectionModel()->isRowSelected(r, {})) continue;
        std::string line = std::to_string(++n);
        for (int c = 0; c < TracerColCount; ++c) {
            line += ExportSeparator;
            line += '"';
            line += Cell(static_cast<TTracerCols>(c), r + 1);
            line += '"';
        }
        rows.push_back(line);
    }
}

// Marks the filled rows on screen down to the first one without a date. FSelectAll then tells Copy
// to take the trace from the file and not just these rows, and it stays set through scrolling
// until a cell is pressed.
void TTraceViewer::SelectAll() {
    auto& g = *FUi->Grid;
    int last = 0;
    while (last < g.rowCount() - 1 && !Cell(tcDateTime, last + 1).empty()) ++last;
    g.clearSelection();
    if (last > 0) g.setRangeSelected(QTableWidgetSelectionRange(0, 0, last - 1, TracerColCount - 1), true);
    FSelectAll = true;
}

void TTraceViewer::ClickGrid() { FSelectAll = false; }

void TTraceViewer::Copy() {
    std::vector<std::string> lines;
    if (FSelectAll) {
        TTraceFileExport exporter;
        // Reads the viewed file, so on hold the text comes from the copy that is on screen.
        exporter.TraceToList(ViewedFile(), lines);
    } else {
        GetSelectedRows(lines);
    }
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    QApplication::clipboard()->setText(Q(text));
}

bool TTraceViewer::Find(const std::string& text, bool matchCase, bool firstSearch) {
    if (!fs::exists(ViewedFile()) || !FFile.IsOpen()) return false;
    if (firstSearch) NewPosition(0);
    // Stops following new traces, which would otherwise move the view away from the hit.
    // Activating the page or going online switches it back on.
    FOnline = false;
    FUi->OnlineAction->setChecked(false);
    const int position = FBuff.FindTraceEntry(FFile, text, matchCase, firstSearch);
    // A negative position means no hit: the view stays where it is, and the false result makes the
    // find dialog start afresh.
    if (position < 0) {
        QApplication::beep();
        return false;
    }
    NewPosition(position);
    return true;
}

// Asks the other viewers of the file to close it, closes it here, and then has it cleared. The
// timer starts before the clearing, so the file is opened again even if ClearTraceFile throws.
void TTraceViewer::ClearTrace(int newLength) {
    try {
        THandleList list;
        // The list is in the file, so it has to be read before CloseFile.
        if (FFile.IsOpen()) ReadHandleList(FFile, list);
        const std::uint16_t id = GetUniqueFileID(FFileName);
        const THwnd own = BusHandle();
        FClearing = true;
        CloseFile();
        FUi->Reopen->start(ReopenDelayMs);
        for (int i = 0; i < HandleSlots; ++i)
            if (list.Handles[i] && list.Handles[i] != own && IsWindow(list.Handles[i]))
                PostBusMessage(list.Handles[i], WM_DELETE_TRACE_FILE, DeleteTraceParam, id);
        // Lets posted messages be handled first, so that viewers in this program can close the
        // file before it is cleared.
        Core::processPending();
        ClearTraceFile(FFileName, newLength);
    } catch (const std::exception&) {
    }
}

void TTraceViewer::Reopen() {
    if (!FClearing) return;
    try {
        // Reset before the refill, because WriteRow drops its rows while FClearing is set. If the
        // viewer was deactivated in the meantime, OpenFile opens nothing and the count is 0.
        FClearing = false;
        OpenFile();
        FPending = true;
        UpdateCount(false);
        Refill();
    } catch (const std::exception&) {
    }
}

// Expects kind 0, 1 or 2 as in the export menu. Kinds 0 and 1 read the live file, also on hold;
// kind 2 takes the rows from the grid.
bool TTraceViewer::ExportTo(int kind, const std::string& target) {
    TTraceFileExport exporter;
    exporter.FileName = FFileName;
    if (!fs::exists(FFileName)) {
        Error("Trace Export failed: Tracefile not found " + FFileName);
        return false;
    }
    int result = 0;
    if (kind == 2) {
        const std::string ext = fs::path(target).extension().string();
        // Must be set before GetSelectedRows builds the lines with it. The comma stays in force
        // afterwards, also for copied rows.
        if (AsciiUpper(ext) == ".CSV") ExportSeparator = ',';
        std::vector<std::string> rows;
        GetSelectedRows(rows);
        exporter.Description = "Selected items only";
        exporter.Separator = ExportSeparator;
        result = exporter.ExportTraceFromList(rows, target, {});
    } else {
        TTraceFilterProperties p = FFilter.GetFilters();
        // Exporting everything uses default filter properties in place of the viewer's own;
        // FFilter itself is not changed.
        if (kind == 0) p = TTraceFilterProperties{};
        exporter.Description = kind == 0 ? "All items" : "Filtered items only";
        result = exporter.ExportTrace(target, p, {});
    }
    // A result of 0 is reported as a failure, just like a negative one.
    if (result <= 0) {
        Error("Trace file export failed");
        return false;
    }
    return true;
}

void TTraceViewer::Update() {
    FUi->Frame->update();
    Refill();
}

std::string TTraceViewer::FileLabel() const { return FUi->FileLabel->text().toStdString(); }
std::string TTraceViewer::CountLabel() const { return FUi->CountLabel->text().toStdString(); }
std::string TTraceViewer::FilterLabel() const { return FUi->FilterLabel->text().toStdString(); }
// Reads the colour from the style sheet that Refill sets, so the word "red" there must stay in
// step with this test.
bool TTraceViewer::FilterLabelRed() const { return FUi->FilterLabel->styleSheet().contains("red"); }
bool TTraceViewer::OnlineChecked() const { return FUi->Online->isChecked(); }
// Adds the header row, giving 100, in line with the row numbers that Cell and RowHeight take.
int TTraceViewer::RowCount() const { return FUi->Grid->rowCount() + 1; }

// Rows count from 1. A cell not yet written, or the header row 0, gives an empty string.
std::string TTraceViewer::Cell(TTracerCols col, int row) const {
    const auto* item = FUi->Grid->item(row - 1, col);
    return item ? item->text().toStdString() : std::string();
}

int TTraceViewer::RowHeight(int row) const { return FUi->Grid->rowHeight(row - 1); }

} // namespace TraceScreens
