#pragma once
// The version window: the server's module table as a list with the facility, identifier and version of each
// module. The server window opens it modally.

#include "objectserver/server/haldVersions.h"

#include <QDialog>

class QTreeWidget;
class QPushButton;

namespace Vantor4 {

class TfrmVersionInformation : public QDialog {
public:
    explicit TfrmVersionInformation(QWidget* owner = nullptr);

    QTreeWidget* lvVersions() const { return FVersions; }
    QPushButton* bbClose() const { return FClose; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Refills the list on every show, so it never holds a row twice.
    void FormShow();
    void Place();

    QTreeWidget* FVersions;
    QPushButton* FClose;
};

} // namespace Vantor4
