#pragma once
// The sample editor's table columns of relative quantification: the efficiency as a centred float of the
// efficiency format, and the combined sample and target type as a wide enumeration.

#include "ui/shell/samples/uSampleEditorFactory.h"

namespace RelQuantPanes {

class TRelQuantEfficiencyColumn : public BaseViews::TZDTreeListFloatColumn {
    TN_CLASS(TRelQuantEfficiencyColumn, BaseViews::TZDTreeListFloatColumn)
public:
    explicit TRelQuantEfficiencyColumn(Rtl::TComponent* owner = nullptr);
    void Setup(UiKit::TTreeListColumn& column) override;
};

class TRelQuantCombinedColumn : public BaseViews::TEnumColumn {
    TN_CLASS(TRelQuantCombinedColumn, BaseViews::TEnumColumn)
public:
    explicit TRelQuantCombinedColumn(Rtl::TComponent* owner = nullptr);
};

} // namespace RelQuantPanes
