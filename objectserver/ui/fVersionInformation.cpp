#include "objectserver/ui/fVersionInformation.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Vantor4 {

TfrmVersionInformation::TfrmVersionInformation(QWidget* owner) : QDialog(owner)
{
    setObjectName(ThaldVersionList::Name);
    setWindowTitle(ThaldVersionList::Caption);
    resize(ThaldVersionList::Width, ThaldVersionList::Height);

    FVersions = new QTreeWidget(this);
    FVersions->setObjectName("lvVersions");
    FVersions->setRootIsDecorated(false);
    QStringList columns;
    for (const auto& column : ThaldVersionList::Columns())
        columns << QString::fromStdString(column);
    FVersions->setHeaderLabels(columns);
    FVersions->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    FClose = new QPushButton(ThaldVersionList::CloseCaption, this);
    FClose->setObjectName("bbClose");
    FClose->setDefault(true);
    connect(FClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FVersions, 1);
    layout->addWidget(FClose, 0, Qt::AlignRight);
}

void TfrmVersionInformation::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
    // Centred on the owner form.
    if (parentWidget())
        move(parentWidget()->frameGeometry().center() - rect().center());
}

void TfrmVersionInformation::FormShow()
{
    ThaldVersionList list;
    list.FormShow();
    FVersions->clear();
    for (const auto& item : list.Items()) {
        QStringList texts{QString::fromStdString(item.Caption)};
        for (const auto& sub : item.SubItems)
            texts << QString::fromStdString(sub);
        FVersions->addTopLevelItem(new QTreeWidgetItem(texts));
    }
}

} // namespace Vantor4
