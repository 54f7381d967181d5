/*
 * Lets the user edit a daemon configuration as a form and turns the form back into configuration
 * text. EditConfiguration hands the text to Fill, which parses it into a TConfigureFields record
 * and puts that into the controls through SetFields. After OK, Result reads the controls back
 * through Fields and builds the new text. The record loaded last stays in FKept, so values without
 * a control survive the round trip.
 */
#include "objectserver/program/qt/fConfigureDialog.h"

#include "foundation/util/system/tcSystem.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Vantor4 {

namespace {
// The layout installed on the row makes the row the parent of both widgets. The edit takes the
// spare width, and the zero margins keep it in line with the form's plain rows.
QWidget* WithButton(QLineEdit* edit, QPushButton* button, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    return row;
}
} // namespace

TfrmConfigure::TfrmConfigure(QWidget* parent) : QDialog(parent) {
    setWindowTitle(fConfigure::Caption);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    FPort = new QSpinBox(this);
    FPort->setRange(TConfigureFields::MinPort, TConfigureFields::MaxPort);
    FPort->setWrapping(false);
    FDatabase = new QLineEdit(this);
    auto* chooseDatabase = new QPushButton("...", this);
    FUseIBX = new QCheckBox("Use IBX", this);
    FLog = new QLineEdit(this);
    auto* chooseLog = new QPushButton("...", this);
    form->addRow("Command Port", FPort);
    form->addRow("Database Location", WithButton(FDatabase, chooseDatabase, this));
    form->addRow(QString(), FUseIBX);
    form->addRow("Log Location", WithButton(FLog, chooseLog, this));
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(chooseDatabase, &QPushButton::clicked, this, [this] {
        // The program path routine gives no folder: the dialog opens where the toolkit chooses.
        if (FDatabaseFolder.isNull()) FDatabaseFolder = QString::fromStdString(BaseRuntime::tcSystem::GetProgramPath());
        QFileDialog dialog(this, fConfigure::DatabaseDialogTitle, FDatabaseFolder, "Interbase Database (*.gdb)");
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(fConfigure::DatabaseDefaultExtension);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            FDatabase->setText(dialog.selectedFiles().first());
    });
    // A cancelled choice comes back as an empty string, so the old location stays.
    connect(chooseLog, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, "Log Location", FLog->text());
        if (!folder.isEmpty()) FLog->setText(folder);
    });
    // Gives the controls and FKept the default values, so Fields is usable before Fill has run.
    // The port range must be set by then.
    SetFields(TConfigureFields());
}

void TfrmConfigure::SetFields(const TConfigureFields& fields) {
    // The spin box moves a port outside its range to the nearer limit, and Fields then returns
    // that limit.
    FPort->setValue(fields.CommandPort);
    FDatabase->setText(QString::fromStdString(fields.DatabaseLocation));
    FUseIBX->setChecked(fields.UseIBX);
    FLog->setText(QString::fromStdString(fields.LogLocation));
    FKept = fields;
}

void TfrmConfigure::Fill(const std::string& configurationText) {
    bool failed = false;
    // The fields are loaded even when parsing failed; the error is reported afterwards and the
    // dialog stays open for editing.
    SetFields(fConfigure::FieldsOfConfiguration(configurationText, failed));
    if (!failed) return;
    if (OnParseError)
        OnParseError(fConfigure::ParseErrorText);
    else
        QMessageBox::critical(this, fConfigure::Caption, fConfigure::ParseErrorText);
}

TConfigureFields TfrmConfigure::Fields() const {
    TConfigureFields fields = FKept;
    fields.CommandPort = FPort->value();
    fields.DatabaseLocation = FDatabase->text().toStdString();
    fields.UseIBX = FUseIBX->isChecked();
    fields.LogLocation = FLog->text().toStdString();
    return fields;
}

namespace fConfigureDialog {
std::string EditConfiguration(const std::string& configurationText, QWidget* parent) {
    TfrmConfigure dialog(parent);
    dialog.Fill(configurationText);
    // The caller can't tell Cancel from a refused database location: both give an empty text.
    if (dialog.exec() != QDialog::Accepted) return "";
    return dialog.Result();
}
} // namespace fConfigureDialog

} // namespace Vantor4
