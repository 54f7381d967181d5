#pragma once
// The configuration dialog of the development menu in Qt Widgets: command port, database location, "Use IBX" and
// log location, filled from a configuration text and giving the daemon's configuration on OK.

#include "objectserver/program/fConfigure.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace Vantor4 {

class TfrmConfigure : public QDialog {
public:
    explicit TfrmConfigure(QWidget* parent = nullptr);

    // The defaults, then the text's values; a text that does not parse shows "Error parsing configuration".
    void Fill(const std::string& configurationText);
    TConfigureFields Fields() const;
    // The configuration for OK: empty when the database location is not an existing file.
    std::string Result() const { return fConfigure::ConfigurationResult(Fields()); }

    QSpinBox* Port() const { return FPort; }
    QLineEdit* Database() const { return FDatabase; }
    QCheckBox* UseIBX() const { return FUseIBX; }
    QLineEdit* Log() const { return FLog; }
    // Whether Fill showed the parse error (tests look instead of a box).
    std::function<void(const QString&)> OnParseError;

private:
    void SetFields(const TConfigureFields& fields);
    QSpinBox* FPort;
    QLineEdit* FDatabase;
    QCheckBox* FUseIBX;
    QLineEdit* FLog;
    QString FDatabaseFolder;
    // The configuration's parts the dialog does not show, handed on to its result.
    TConfigureFields FKept;
};

namespace fConfigureDialog {
// Creates the dialog, fills it from the text, shows it modally: OK gives its result, Cancel an empty text.
std::string EditConfiguration(const std::string& configurationText, QWidget* parent);
} // namespace fConfigureDialog

} // namespace Vantor4
