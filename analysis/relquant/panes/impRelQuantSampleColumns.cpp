/*
 * Sets the format, alignment and width of two sample-editor columns on top of their base classes
 * and registers both classes at static initialisation.
 */
#include "analysis/relquant/panes/impRelQuantSampleColumns.h"

#include "platform/ui/uikit/TreeList.h"

namespace RelQuantPanes {

namespace {
const Rtl::TClassRegistrar RegisterEfficiencyColumn(TRelQuantEfficiencyColumn::StaticClass());
const Rtl::TClassRegistrar RegisterCombinedColumn(TRelQuantCombinedColumn::StaticClass());
}

TRelQuantEfficiencyColumn::TRelQuantEfficiencyColumn(Rtl::TComponent* owner) : BaseViews::TZDTreeListFloatColumn(owner) {
    FloatInfo.FloatFormat = BaseModel::zdfEfficiency;
}

void TRelQuantEfficiencyColumn::Setup(UiKit::TTreeListColumn& column) {
    BaseViews::TZDTreeListFloatColumn::Setup(column);
    // Set after the base's Setup, so that nothing done there can replace it.
    column.Centered = true;
}

TRelQuantCombinedColumn::TRelQuantCombinedColumn(Rtl::TComponent* owner) : BaseViews::TEnumColumn(owner) {
    Width = 170;
}

} // namespace RelQuantPanes
