#include "objectserver/ui/fVersionInformation.h"

#include "platform/ui/uikit/WindowPlacement.h"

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
    Place();
}

void TfrmVersionInformation::Place()
{
    // Centred on the owner form while it is on show (else on the screen), and wholly inside the screen's
    // available area: an owner near the screen's edge, or smaller than the window, must not push it off.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner && !owner->isVisible())
        owner = nullptr;
    UiKit::FitWindowOnScreen(this, UiKit::FrameMargins(this), owner ? owner->screen() : screen(), true, owner);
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
