#pragma once
// The points of a standard curve as rows: name, position text, Cp and concentration of each standard.

#include "analysis/quantification/quant/intStdCurve.h"
#include "ui/viewkit/QblObjectSource.h"

#include <array>
#include <string>

namespace QuantViews {

inline const std::array<std::string, 4> S_STD_CURVE_FIELD_NAMES = {"Name", "Position", "CrossingPoint",
                                                                   "Concentration"};

class TQuantStdCurveObjectSource : public ViewKit::TQblObjectSource {
    TN_CLASS(TQuantStdCurveObjectSource, ViewKit::TQblObjectSource)
public:
    explicit TQuantStdCurveObjectSource(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;
    Rtl::Intf<QuantModel::IStdCurve> GetStdCurve() const { return FCurve; }
    // Ready once a curve is set.
    void SetStdCurve(QuantModel::IStdCurve* curve);
    int GetRowCount() override;
    bool EvaluateReady() override { return FCurve != nullptr; }

protected:
    Rtl::Variant DoGetValue(int row, const std::string& property) override;
    Rtl::Intf<Rtl::IInterface> RowObject(int row) override;

private:
    Rtl::Intf<QuantModel::IStdCurve> FCurve;
};

} // namespace QuantViews
