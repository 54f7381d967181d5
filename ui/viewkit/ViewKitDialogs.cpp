/*
 * Puts message boxes and a one-line input box behind plain functions. The message routines turn
 * vertical bars into line breaks and pass the text to the form host. CUIYesNo goes through
 * CUIMessageDlg, which also records a help context in a variable shared by the whole process.
 * InputQuery does not use the host: it builds its own modal Qt dialog, runs it in a nested event
 * loop and writes the caller's value only after OK.
 */
#include "ui/viewkit/ViewKitDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ViewKit {

namespace {
int LastHelpContext = 0;
} // namespace

std::string CUIMessageText(const std::string& text) {
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '|', '\n');
    return shown;
}

void CUIShowMessage(const std::string& text, bool information) {
    using namespace BaseRuntime::QblForms;
    FormHost().MessageDialog(CUIMessageText(text),
                             information ? TMsgDlgType::Information : TMsgDlgType::Warning, mbOK, -1, -1,
                             nullptr);
}

void CUIShowMessageFmt(const std::string& format, std::initializer_list<Core::TFormatArg> args) {
    CUIShowMessage(Core::Format(format, args), true);
}

TModalResult CUIMessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                           int helpContext) {
    // Kept before the box runs, so it can already be read while the box is open. CUIYesNo sets it
    // to 0, while CUIShowMessage leaves it alone.
    LastHelpContext = helpContext;
    return BaseRuntime::QblForms::FormHost().MessageDialog(CUIMessageText(text), type, buttons, -1, -1,
                                                           nullptr);
}

int CUILastHelpContext() {
    return LastHelpContext;
}

bool CUIYesNo(const std::string& text) {
    using namespace BaseRuntime::QblForms;
    return CUIMessageDlg(text, TMsgDlgType::Confirmation, mbYes | mbNo, 0) == mrYes;
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    // The null becomes an empty check, so the longer form adds no message label.
    return InputQuery(caption, prompt, value, nullptr);
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value,
                const TInputQueryCheck& check) {
    // The cast also fails for a console-only QCoreApplication, which cannot show widgets; the
    // value stays untouched.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    // The active window owns the dialog and may be destroyed during the nested event loop. The
    // QPointer then turns null, where a plain pointer would dangle.
    QPointer<QDialog> dialog =
        new QDialog(QApplication::activeWindow(),
                    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    dialog->setObjectName(InputQueryName);
    dialog->setWindowTitle(QString::fromStdString(caption));
    dialog->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(dialog);
    auto* label = new QLabel(QString::fromStdString(CUIMessageText(prompt)), dialog);
    label->setObjectName(InputQueryPromptName);
    label->setTextFormat(Qt::PlainText);
    auto* edit = new QLineEdit(QString::fromStdString(value), dialog);
    edit->setObjectName(InputQueryEditName);
    edit->setMinimumWidth(240);
    edit->selectAll();
    label->setBuddy(edit);
    QLabel* message = nullptr;
    if (check) {
        message = new QLabel(dialog);
        message->setObjectName(InputQueryMessageName);
        message->setTextFormat(Qt::PlainText);
        // Captures a copy of the check, so the connection does not depend on the caller's
        // reference.
        const auto recheck = [check, message](const QString& text) {
            message->setText(QString::fromStdString(check(text.toStdString())));
        };
        // textChanged fires only on later changes, so the initial value is checked by hand.
        recheck(edit->text());
        QObject::connect(edit, &QLineEdit::textChanged, dialog, recheck);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton("OK", dialog);
    ok->setObjectName(InputQueryOkName);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", dialog);
    cancel->setObjectName(InputQueryCancelName);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addWidget(label);
    layout->addWidget(edit);
    if (message) layout->addWidget(message);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    edit->setFocus();
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The box may have gone with its owner while it ran.
    if (!dialog) return false;
    // The edit is a child of the dialog, so its text must be read before the dialog is deleted.
    if (accepted) value = edit->text().toStdString();
    delete dialog.data();
    return accepted;
}

} // namespace ViewKit
