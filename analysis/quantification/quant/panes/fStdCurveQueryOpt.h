#pragma once
// The options of the navigator's search for stored standard curves: the instrument they were made on.

#include "analysis/quantification/quant/views/impStdCurveUserQuery.h"
#include "app/basepanes/bpControls.h"
#include "app/basepanes/fBaseExportPane.h"

namespace ViewKit {
class TCUIGroupBox;
}

namespace QuantPanes {

class TStdCurveQueryOpt : public BasePanes::TQueryOptionsFrame {
    TN_CLASS(TStdCurveQueryOpt, BasePanes::TQueryOptionsFrame)
public:
    static constexpr const char* Key = QuantViews::StdCurveUserQueryClass;
    static constexpr const char* Caption = "Standard Curve Query Options";

    explicit TStdCurveQueryOpt(Rtl::TComponent* owner = nullptr);
    // A standard-curve tool fills the instruments, another empties them.
    void QueryToolChanged() override;
    Rtl::Intf<BaseStore::IBaseQuery> GetQuery() override;
    Rtl::Intf<QuantViews::IStdCurveUserQueryTool> GetStdCurveQueryTool() const { return FStdCurveTool; }

    ViewKit::TCUIGroupBox* gbStdCurve = nullptr;
    UiKit::TLabel* lblInstrument = nullptr;
    BasePanes::TComboBox* cbxSTDInstrument = nullptr;

private:
    Rtl::Intf<QuantViews::IStdCurveUserQueryTool> FStdCurveTool;
};

} // namespace QuantPanes
