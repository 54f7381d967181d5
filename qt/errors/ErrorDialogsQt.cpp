/*
 * Shows the error handler's message box as a modal QMessageBox and turns the button that ended it
 * into idOk, idYes or idNo. The call blocks in exec() until the person answers, so everything
 * about the box, the beep included, is done before it.
 */
#include "qt/errors/ErrorDialogsQt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace ErrorDialogsQt {

using namespace BaseRuntime::ErrorDialogs;

int TQtErrorDialogHost::ShowErrorDialog(const std::string& caption, const std::string& text, TErrorDialogIcon icon,
                                        TErrorDialogButtons buttons, bool beep) {
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(DialogName);
    box.setWindowTitle(QString::fromStdString(caption));
    // The framework's texts break lines with CR LF.
    box.setText(QString::fromStdString(text).replace("\r\n", "\n"));
    // Plain text keeps characters such as < and & in an error message from being read as markup.
    box.setTextFormat(Qt::PlainText);
    switch (icon) {
    case TErrorDialogIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case TErrorDialogIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TErrorDialogIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    // A button that is not added stays null. The checks after exec() rely on this: a non-null ok
    // means that the box was no question.
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    QPushButton* ok = nullptr;
    if (buttons == TErrorDialogButtons::YesNo) {
        yes = box.addButton(QMessageBox::Yes);
        yes->setObjectName(YesButtonName);
        no = box.addButton(QMessageBox::No);
        no->setObjectName(NoButtonName);
        box.setDefaultButton(yes);
    } else {
        ok = box.addButton(QMessageBox::Ok);
        ok->setObjectName(OkButtonName);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
    }
    if (beep) QApplication::beep();
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked && clicked == no) return idNo;
    if (clicked && clicked == yes) return idYes;
    if (ok) return idOk;
    // A question closed without an answer: its default.
    return idYes;
}

} // namespace ErrorDialogsQt
