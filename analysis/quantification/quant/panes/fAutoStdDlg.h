#pragma once
// The automatic dilution series of the quantification sample editor: the dialog that asks for replicates per
// concentration, the initial concentration and the dilution factor, and the series it gives the selected wells.

#include "app/basepanes/fBaseModalDlg.h"

#include <cstdint>
#include <string>
#include <vector>

namespace UiKit {
class TEdit;
class TLabel;
} // namespace UiKit

namespace QuantPanes {

// What one well of a dilution series gets.
struct TAutoStdEntry {
    std::int32_t Position = 0;
    std::int32_t ReplicateOf = 0;
    double Concentration = 0;
};

// The series over the wells in plate order, whatever the order they were selected in: each group of `replicates`
// consecutive wells refers to its first well and group k has initial / dilution^k. EAssertionFailed for
// replicates <= 0.
std::vector<TAutoStdEntry> AutoStdSeries(std::vector<std::int32_t> positions, std::int32_t replicates, double initial,
                                         double dilution);

class TAutoStdDlg : public BasePanes::TBaseModalDlg {
    TN_CLASS(TAutoStdDlg, BasePanes::TBaseModalDlg)
public:
    static constexpr const char* NotAMultipleMessage = "Number of wells is not a multiple of replicates.";
    static constexpr const char* BadConcentrationMessage = "Concentration is not a valid value.";
    static constexpr const char* BadDilutionMessage = "Dilution factor is not a valid value.";

    explicit TAutoStdDlg(Rtl::TComponent* owner = nullptr);
    void SetWells(const std::vector<std::string>& wells);
    bool CanClickOK(std::string& reason) override;
    // The three entries as numbers; false when one is not.
    bool Values(std::int32_t& replicates, double& initial, double& dilution);

    UiKit::TLabel* lblWells = nullptr;
    UiKit::TLabel* lblWellList = nullptr;
    UiKit::TEdit* edtReplicates = nullptr;
    UiKit::TEdit* edtConc = nullptr;
    UiKit::TEdit* edtDilution = nullptr;

private:
    std::size_t FWellCount = 0;
};

// Shows the dialog for the wells (joined by ", "); true with the three values when it ends with OK.
// EAssertionFailed for an empty list.
bool GetAutoStd(const std::vector<std::string>& wells, std::int32_t& replicates, double& initial, double& dilution);

} // namespace QuantPanes
