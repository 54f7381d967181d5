#pragma once
// The background-range dialog of the fit-points analysis: the first and last background cycle as offsets from the
// analysis's first cycle, each spin kept on its side of the other, with the cycles they stand for beside them; OK
// sets both offsets on the analysis.

#include "analysis/quantification/fitpoints/intFitPointsAnalysis.h"
#include "app/basepanes/fBaseModalDlg.h"

#include <cstdint>

namespace UiKit {
class TEdit;
class TLabel;
class TSpinEdit;
} // namespace UiKit

namespace FitPointsPanes {

class TBackgroundSettings : public BasePanes::TBaseModalDlg {
    TN_CLASS(TBackgroundSettings, BasePanes::TBaseModalDlg)
public:
    static constexpr const char* Title = "Background Settings";
    explicit TBackgroundSettings(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;

    // Shows the dialog on the analysis; true when it closed with OK.
    static bool Execute(FitPointsModel::IFitPointsAnalysis* analysis);

    Rtl::Intf<FitPointsModel::IFitPointsAnalysis> GetAnalysis() const { return FAnalysis; }
    void SetAnalysis(FitPointsModel::IFitPointsAnalysis* analysis);
    bool DoApplyChanges() override;
    void seMinOffsetChange(Rtl::TObject* sender);
    void seMaxOffsetChange(Rtl::TObject* sender);
    // A spin's range, mended as the dialog mends it: an upper bound below the lower lowers the lower (and failing
    // that raises the upper to the largest offset); a value outside goes to the middle.
    static void SetSpinRange(UiKit::TSpinEdit* spin, std::int32_t lower, std::int32_t upper, std::int32_t value,
                             std::int32_t largest);

    UiKit::TLabel* lblMinOffset = nullptr;
    UiKit::TLabel* lblMaxOffset = nullptr;
    UiKit::TLabel* lblMinPos = nullptr;
    UiKit::TLabel* lblMaxPos = nullptr;
    UiKit::TSpinEdit* seMinOffset = nullptr;
    UiKit::TSpinEdit* seMaxOffset = nullptr;
    UiKit::TEdit* edMinPos = nullptr;
    UiKit::TEdit* edMaxPos = nullptr;

private:
    void ShowPositions();
    Rtl::Intf<FitPointsModel::IFitPointsAnalysis> FAnalysis;
    bool FSetting = false;
};

} // namespace FitPointsPanes
