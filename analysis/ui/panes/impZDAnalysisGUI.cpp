#include "analysis/ui/panes/impZDAnalysisGUI.h"

#include "foundation/framework/services/intService.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/reports/intZDReport.h"
#include "ui/viewkit/ViewKitControls.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

namespace AnalysisPanes {

using Rtl::Intf;

namespace {

const Rtl::TClassAliasRegistrar RegisterService(TAnalysisGUIService::StaticClass(), "KORAL_Analysis_GUI");

Intf<BaseRuntime::IServiceManager> Manager() {
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    return BaseRuntime::Nelko()->GetServiceManager();
}

QTreeView* ViewOf(UiKit::TTreeList* treeList) { return treeList->Widget()->findChild<QTreeView*>(); }

} // namespace

void TAnalysisGUIService::AfterConstruction() {
    TService::AfterConstruction();
    FVersionDescription = VersionDescription;
}

void TAnalysisGUIService::DoAllServicesLoaded() {
    TService::DoAllServicesLoaded();
    Intf<BaseRuntime::IServiceManager> manager = Manager();
    if (!manager) return;
    if (Intf<BaseViews::IEMReportService> reports =
            Rtl::Supports<BaseViews::IEMReportService>(manager->GetService(BaseViews::IEMReportService::IID)))
        reports->RegisterClassFields(ReportClass, impZDAnalysisGUI::AnalysisReportFields());
    FApplication = Rtl::Supports<BaseViews::IEMApplication>(manager->GetService(BaseViews::IEMApplication::IID));
}

void TAnalysisGUIService::DoUnloading() {
    TService::DoUnloading();
    // The report fields stay registered: the report service keeps what packages told it.
    FApplication = nullptr;
}

namespace impZDAnalysisGUI {

const std::vector<std::string>& AnalysisReportFields() {
    static const std::vector<std::string> fields{"shortname", "Notes", "DisplayName"};
    return fields;
}

int DefaultRowHeight(UiKit::TTreeList* treeList) {
    QTreeView* view = ViewOf(treeList);
    // A row is one line of the grid's font with the item's frame above and below.
    return QFontMetrics(view ? view->font() : treeList->Widget()->font()).height() + 4;
}

void SizeSingleColumnTreeList(ViewKit::TCUIGroupBox* groupBox, UiKit::TTreeList* treeList, int column, int maxHeight) {
    if (QTreeView* view = ViewOf(treeList)) {
        view->resizeColumnToContents(column);
        treeList->SetColumnWidth(column, view->columnWidth(column));
    }
    auto* box = qobject_cast<QGroupBox*>(groupBox->Widget());
    const int minWidth = box ? box->minimumSizeHint().width() : 0;
    const int width = std::max(minWidth, treeList->ColumnWidth(column) + 12);
    const int margin = treeList->Top() + 8;
    const int height = std::min(DefaultRowHeight(treeList) * (treeList->NodeCount() + 1) + margin, maxHeight - margin);
    groupBox->SetWidth(width);
    groupBox->SetHeight(height);
    // The tree list's position counts from the group box's outer corner (its caption included), so its room is
    // measured from there too.
    treeList->SetWidth(groupBox->Width() - (treeList->Left() + 8));
    treeList->SetHeight(groupBox->Height() - margin);
}

} // namespace impZDAnalysisGUI

} // namespace AnalysisPanes
