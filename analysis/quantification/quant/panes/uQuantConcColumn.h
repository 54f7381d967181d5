#pragma once
// The sample table's concentration column: no negative values, blank for zero, in the concentration format.

#include "ui/shell/samples/uSampleEditorFactory.h"

namespace QuantPanes {

class TQuantConcColumn : public BaseViews::TZDTreeListFloatColumn {
    TN_CLASS(TQuantConcColumn, BaseViews::TZDTreeListFloatColumn)
public:
    explicit TQuantConcColumn(Rtl::TComponent* owner = nullptr);
};

} // namespace QuantPanes
