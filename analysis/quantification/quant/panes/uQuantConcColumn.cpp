/*
 * Fixes a float column's display options at construction and registers its class during static
 * initialisation, without a call from other code.
 */
#include "analysis/quantification/quant/panes/uQuantConcColumn.h"

namespace QuantPanes {

TQuantConcColumn::TQuantConcColumn(Rtl::TComponent* owner) : BaseViews::TZDTreeListFloatColumn(owner) {
    FloatInfo.AllowNegativeValue = false;
    FloatInfo.BlankIfZero = true;
    FloatInfo.FloatFormat = BaseModel::zdfConcentration;
}

namespace {
const Rtl::TClassRegistrar RegisterConcColumn(TQuantConcColumn::StaticClass());
}

} // namespace QuantPanes
