/*
 * Builds the main window with its progress and log dialogs and keeps them in step with one
 * TDbCompactor, which holds the paths, the password and the run. Typed paths go from the fields to
 * the tool, chosen ones through the tool back into the fields; both end in EvaluateCompact, where
 * the tool judges the paths before the actions are updated. During a run the tool calls back into
 * the host methods here to ask, report and show progress. StartUp belongs after construction,
 * because it fills fields the constructor makes.
 */
#include "tools/dbcompactor/qt/fDbCompactorWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace DbCompactor {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The default action gives the button its text, its click and its enabled state, so disabling the
// action is enough to disable the button.
QToolButton* ButtonFor(QAction* action, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    return button;
}

// A QPushButton has no default action, so both directions are wired by hand: a click triggers the
// action, and a change of the action sets the button's enabled state. Only later changes are
// copied, which is why the actions get their first state after the buttons exist.
QPushButton* PushButtonFor(QAction* action, QWidget* parent) {
    auto* button = new QPushButton(action->text(), parent);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

} // namespace

TfrmMain::TfrmMain() : FTool(std::make_unique<TDbCompactor>(*this)) {
    setWindowTitle("Compact Firebird Database File");
    setMinimumSize(280, 260);

    // A tool button shows its action's icon text, which Qt derives from the text without a trailing "...": the
    // choosers' whole caption is "...", so it is given as the icon text too, or the buttons would be blank.
    auto chooser = [this] {
        auto* action = new QAction("...", this);
        action->setIconText("...");
        return action;
    };
    actChooseDBFile = chooser();
    actChooseBackupDirectory = chooser();
    actChooseTempDirectory = chooser();
    actShowLog = new QAction("Show Log", this);
    actShowLog->setShortcut(QKeySequence("Ctrl+L"));
    actCompact = new QAction("Compact", this);
    actApplicationTerminate = new QAction("Exit", this);
    // A shortcut works only for an action that belongs to a widget, and the push button made below
    // does not take the action in. Without this line Ctrl+L would do nothing.
    addAction(actShowLog);

    auto* central = new QWidget(this);
    auto* grid = new QGridLayout;
    // Each call fills two grid rows: the caption at the given row across both columns, the field
    // and its button one row below. Calls at 0, 2 and 4 thus use rows 0 to 5, and the password
    // takes 6 and 7. The field pointer is passed by reference so that the member itself is set.
    auto row = [&](int at, const char* caption, QLineEdit*& edit, QAction* chooser) {
        grid->addWidget(new QLabel(caption, central), at, 0, 1, 2);
        edit = new QLineEdit(central);
        grid->addWidget(edit, at + 1, 0);
        grid->addWidget(ButtonFor(chooser, central), at + 1, 1);
    };
    row(0, "Database File to Compact", ebDBFile, actChooseDBFile);
    row(2, "Backup File Directory", ebBackupDir, actChooseBackupDirectory);
    row(4, "Temporary Working Directory", ebTempDir, actChooseTempDirectory);
    labPassword = new QLabel("If you changed the Firebird SYSDBA password, enter the new password here.", central);
    labPassword->setWordWrap(true);
    ebPassword = new QLineEdit(central);
    ebPassword->setEchoMode(QLineEdit::Password);
    labPassword->setVisible(false);
    ebPassword->setVisible(false);
    grid->addWidget(labPassword, 6, 0, 1, 2);
    grid->addWidget(ebPassword, 7, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    // Row 8 stays empty and takes the spare height, which keeps the fields together at the top.
    grid->setRowStretch(8, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PushButtonFor(actShowLog, central));
    buttons->addStretch(1);
    QPushButton* compact = PushButtonFor(actCompact, central);
    compact->setDefault(true);
    buttons->addWidget(compact);
    buttons->addWidget(PushButtonFor(actApplicationTerminate, central));
    auto* outer = new QVBoxLayout(central);
    outer->addLayout(grid, 1);
    outer->addLayout(buttons);
    setCentralWidget(central);

    // Compact follows the fields as they read: a path typed, pasted or cleared counts at once, as a chosen one does.
    connect(ebDBFile, &QLineEdit::textChanged, this, [this](const QString& t) {
        // With false the tool only takes the path; EvaluateCompact then judges it once and also
        // updates the actions, which the tool cannot do itself.
        FTool->SetDatabaseFile(t.toStdString(), false);
        EvaluateCompact();
    });
    connect(ebBackupDir, &QLineEdit::textChanged, this, [this](const QString& t) {
        FTool->SetBackupDirectory(t.toStdString(), false);
        EvaluateCompact();
    });
    connect(ebTempDir, &QLineEdit::textChanged, this, [this](const QString& t) {
        FTool->SetTempDirectory(t.toStdString(), false);
        EvaluateCompact();
    });
    // textEdited reports the user's own edits only, unlike textChanged, which the path fields need
    // because code fills them too.
    connect(ebPassword, &QLineEdit::textEdited, this, [this](const QString& text) { FTool->SetPassword(text.toStdString()); });

    connect(actChooseDBFile, &QAction::triggered, this, [this] { ChooseDBFile(); });
    connect(actChooseBackupDirectory, &QAction::triggered, this, [this] { ChooseFolder(true); });
    connect(actChooseTempDirectory, &QAction::triggered, this, [this] { ChooseFolder(false); });
    connect(actShowLog, &QAction::triggered, this, [this] { ShowLog(); });
    connect(actCompact, &QAction::triggered, this, [this] { Compact(); });
    connect(actApplicationTerminate, &QAction::triggered, this, [] { QApplication::quit(); });

    // Progress window.
    frmEyeCandy = new QDialog(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    frmEyeCandy->setWindowTitle("Please Wait...");
    pnlMessage = new QLabel(frmEyeCandy);
    pnlMessage->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    animAmuseBoredUser = new QProgressBar(frmEyeCandy);
    animAmuseBoredUser->setTextVisible(false);
    auto* candy = new QVBoxLayout(frmEyeCandy);
    candy->addWidget(pnlMessage);
    candy->addWidget(animAmuseBoredUser, 1);
    // Needs the label and the bar made just above, and leaves the bar at rest until a run starts.
    SetStage(0);

    // Log window.
    frmShowLog = new QDialog(this);
    frmShowLog->setWindowTitle("Execution Log");
    memLog = new QPlainTextEdit(frmShowLog);
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* close = new QPushButton("Close", frmShowLog);
    connect(close, &QPushButton::clicked, frmShowLog, &QDialog::accept);
    auto* logLayout = new QVBoxLayout(frmShowLog);
    logLayout->addWidget(memLog, 1);
    logLayout->addWidget(close, 0, Qt::AlignRight);
    frmShowLog->resize(640, 400);

    // The first update comes once all buttons are connected, so they pick up its changes. Compact
    // starts disabled, since no path has been evaluated yet.
    UpdateActions();
    // Half the window's size is taken from the centre of the usable screen area: for 1000 by 800
    // at the origin and a window of 280 by 260, (499, 399) minus (139, 129) puts its corner at
    // (360, 270).
    if (QScreen* screen = QApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::StartUp() {
    const bool autoRun = FTool->StartUp();
    // Each text that differs fires textChanged, which hands the same path back to the tool and
    // evaluates it. Texts that stay the same fire nothing, so the actions are updated once more
    // below.
    SyncFields();
    UpdateActions();
    if (autoRun) {
        // Pending events are handled first, so the filled fields can be painted before the run
        // takes over.
        ProcessMessages();
        if (actCompact->isEnabled()) Compact();
    }
}

// A chosen path is evaluated even when it equals the field's text: the file or folder may have come into being
// since the text was typed.
void TfrmMain::SetDatabaseFile(const std::string& value) {
    // The tool takes the path first because the field is then filled from it. setText is silent
    // when the text is unchanged, so the closing EvaluateCompact covers a path chosen a second
    // time.
    FTool->SetDatabaseFile(value);
    ebDBFile->setText(Q(FTool->DatabaseFile()));
    EvaluateCompact();
}
void TfrmMain::SetBackupDirectory(const std::string& value) {
    FTool->SetBackupDirectory(value);
    ebBackupDir->setText(Q(FTool->BackupDirectory()));
    EvaluateCompact();
}
void TfrmMain::SetTempDirectory(const std::string& value) {
    FTool->SetTempDirectory(value);
    ebTempDir->setText(Q(FTool->TempDirectory()));
    EvaluateCompact();
}

// The order matters: UpdateActions only reads the state that UpdateCompactEnabled has just worked
// out.
void TfrmMain::EvaluateCompact() {
    FTool->UpdateCompactEnabled();
    UpdateActions();
}

void TfrmMain::SyncFields() {
    ebDBFile->setText(Q(FTool->DatabaseFile()));
    ebBackupDir->setText(Q(FTool->BackupDirectory()));
    ebTempDir->setText(Q(FTool->TempDirectory()));
}

// Compact needs both an idle tool and usable paths, while Exit and the choosers depend only on the
// run. Show Log is left alone and stays available during a run.
void TfrmMain::UpdateActions() {
    const bool running = FTool->Running();
    actCompact->setEnabled(!running && FTool->CompactEnabled());
    actApplicationTerminate->setEnabled(!running);
    actChooseDBFile->setEnabled(!running);
    actChooseBackupDirectory->setEnabled(!running);
    actChooseTempDirectory->setEnabled(!running);
}

bool TfrmMain::Confirm(const std::string& text) {
    // A handler, when set, answers in place of the modal box. Otherwise only Yes confirms; closing
    // the box counts as No.
    if (ConfirmHandler) return ConfirmHandler(text);
    return QMessageBox::question(this, windowTitle(), Q(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void TfrmMain::ShowBox(TBoxKind kind, const std::string& text) {
    if (BoxHandler) return BoxHandler(kind, text);
    if (kind == TBoxKind::Information) QMessageBox::information(this, windowTitle(), Q(text), QMessageBox::Ok);
    else QMessageBox::critical(this, windowTitle(), Q(text), QMessageBox::Cancel);
}

void TfrmMain::SetStage(int stage) {
    static const char* const messages[] = {"", "Examining data. Please be patient.",
                                           "Removing extra space. Please be patient.",
                                           "Preparing to clean up. Please be patient.", "Cleaning up. Please be patient."};
    // Keeps the index inside the five messages; any other stage leaves the display as it was.
    if (stage < 0 || stage > 4) return;
    pnlMessage->setText(messages[stage]);
    // A busy bar plays while a stage runs; stage 0 stops it.
    animAmuseBoredUser->setRange(0, stage == 0 ? 1 : 0);
    // A range of 0 to 0 is Qt's busy indicator, while 0 to 1 with value 0 shows an empty, still
    // bar.
    animAmuseBoredUser->setValue(0);
}

// This delivers clicks and keys as well as repaints, so the actions that must not run during a
// compaction have to be disabled before it is called.
void TfrmMain::ProcessMessages() { QApplication::processEvents(); }

void TfrmMain::SetRunning(bool running) {
    // The actions follow FTool->Running(), not the parameter, so the tool has to change its own
    // flag before it makes this call.
    UpdateActions();
    if (running) {
        // Clears the message left by the previous run before the dialog appears.
        SetStage(0);
        frmEyeCandy->show();
    } else {
        frmEyeCandy->hide();
    }
}

void TfrmMain::ShowPasswordField() {
    labPassword->setVisible(true);
    ebPassword->setVisible(true);
}

void TfrmMain::ShowLog() {
    if (FTool->RunLog().empty()) return ShowBox(TBoxKind::Information, LogIsEmpty);
    // The text is copied when the window opens; lines logged later appear at the next opening.
    memLog->setPlainText(Q(FTool->LogText()));
    if (BoxHandler) frmShowLog->show(); // tests look at the window without a modal loop
    else frmShowLog->exec();
}

void TfrmMain::Compact() {
    // A hidden field counts as no password. Reading the field here also catches text that was set
    // by code and so never raised textEdited.
    FTool->SetPassword(ebPassword->isVisible() ? ebPassword->text().toStdString() : std::string());
    FTool->RunCompaction();
    UpdateActions();
}

void TfrmMain::ChooseDBFile() {
    // Taken from the database's path at the first opening and kept for the later ones.
    if (FOpenFolder.isEmpty()) FOpenFolder = QFileInfo(Q(FTool->DatabaseFile())).absolutePath();
    QFileDialog dialog(this, "Choose Database to Compact", FOpenFolder,
                       "Vantor Database File (*.fdb *.ib);;Firebird File (*.gdb)");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (!FTool->DatabaseFile().empty()) dialog.selectFile(QFileInfo(Q(FTool->DatabaseFile())).fileName());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SetDatabaseFile(dialog.selectedFiles().front().toStdString());
}

void TfrmMain::ChooseFolder(bool backup) {
    const QString folder = QFileDialog::getExistingDirectory(
        this, backup ? "Select Directory for Backup File" : "Select Temporary Directory", QString());
    // An empty result means the dialog was cancelled; passing it on would clear the path.
    if (folder.isEmpty()) return;
    if (backup) SetBackupDirectory(folder.toStdString());
    else SetTempDirectory(folder.toStdString());
}

} // namespace DbCompactor
