/*
 * Asks for the three figures of a dilution series and works out the series itself. GetAutoStd
 * creates the dialog, hands it the wells, runs it modally and reads the entries back after OK;
 * AutoStdSeries is independent of the dialog and turns such figures into one entry per well.
 * SetWells has to come before CanClickOK, which tests the replicates against the stored number of
 * wells.
 */
#include "analysis/quantification/quant/panes/fAutoStdDlg.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/Controls.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace QuantPanes {

namespace {
// Accepts text that is a number from end to end, not only integers: "2.5" passes, "2x" and blank
// text fail. Spaces on either side are ignored, and a value too large for a double fails the
// finite test. The output may be overwritten even when the result is false.
bool WholeNumber(const std::string& text, double& value) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str() + first, &end);
    while (end && *end == ' ') ++end;
    return end && *end == '\0' && std::isfinite(value);
}

// The owner is also the parent and is cast without a check, so it must be a window control. The
// validator shuts out letters, which rules out exponent forms such as "1e5" as well.
UiKit::TEdit* NumberEdit(Rtl::TComponent* owner, const char* name, const char* caption, int top) {
    auto* form = static_cast<UiKit::TWinControl*>(owner);
    auto* label = Rtl::New<UiKit::TLabel>(owner);
    label->SetParent(form);
    label->SetBounds(12, top + 4, 170, 18);
    label->SetCaption(caption);
    auto* edit = Rtl::New<UiKit::TEdit>(owner);
    edit->SetName(name);
    edit->SetParent(form);
    edit->SetBounds(190, top, 120, 24);
    // Letters are swallowed as they are typed: the entries are numbers.
    if (auto* line = qobject_cast<QLineEdit*>(edit->Widget()))
        line->setValidator(new QRegularExpressionValidator(QRegularExpression("[^A-Za-z]*"), line));
    return edit;
}
} // namespace

// With positions 5, 3, 4, 2, two replicates, initial 1000 and dilution 10, the sorted wells 2 and
// 3 refer to 2 and get 1000, while 4 and 5 refer to 4 and get 100. A last group with too few wells
// is simply shorter.
std::vector<TAutoStdEntry> AutoStdSeries(std::vector<std::int32_t> positions, std::int32_t replicates, double initial,
                                         double dilution) {
    if (replicates <= 0) throw Rtl::EAssertionFailed("Cannot do automatic standards without replicates.");
    // Plate order for the wells and their entries alike, so a well's entry never depends on the selection order.
    std::sort(positions.begin(), positions.end());
    std::vector<TAutoStdEntry> series;
    series.reserve(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const std::size_t inGroup = i % static_cast<std::size_t>(replicates);
        const auto group = static_cast<double>(i / static_cast<std::size_t>(replicates));
        series.push_back({positions[i], positions[i - inGroup], initial / std::pow(dilution, group)});
    }
    return series;
}

TAutoStdDlg::TAutoStdDlg(Rtl::TComponent* owner) : BasePanes::TBaseModalDlg(owner) {
    SetName("AutoStdDlg");
    SetCaption("Auto Std Curve");
    SetClientSize(340, 200);
    lblWells = Rtl::New<UiKit::TLabel>(this);
    lblWells->SetName("lblWells");
    lblWells->SetParent(this);
    lblWells->SetBounds(12, 10, 100, 18);
    lblWells->SetCaption("Selected Wells:");
    lblWellList = Rtl::New<UiKit::TLabel>(this);
    lblWellList->SetName("lblWellList");
    lblWellList->SetParent(this);
    lblWellList->SetBounds(112, 10, 220, 36);
    edtReplicates = NumberEdit(this, "edtReplicates", "Replicates/Concentration", 52);
    edtConc = NumberEdit(this, "edtConc", "Initial Concentration", 82);
    edtDilution = NumberEdit(this, "edtDilution", "Dilution Factor", 112);
}

void TAutoStdDlg::SetWells(const std::vector<std::string>& wells) {
    FWellCount = wells.size();
    std::string joined;
    for (const std::string& w : wells) joined += (joined.empty() ? "" : ", ") + w;
    lblWellList->SetCaption(joined);
}

// The first failing entry gives the reason. The test for less than 1 stands before the remainder,
// so the divisor is never zero; 12 wells pass with 3 replicates but not with 5, which leaves 2
// over.
bool TAutoStdDlg::CanClickOK(std::string& reason) {
    reason.clear();
    double replicates = 0, initial = 0, dilution = 0;
    if (!WholeNumber(edtReplicates->Text(), replicates) || replicates < 1 || replicates != std::floor(replicates) ||
        FWellCount % static_cast<std::size_t>(replicates) != 0)
        reason = NotAMultipleMessage;
    else if (!WholeNumber(edtConc->Text(), initial) || initial <= 0)
        reason = BadConcentrationMessage;
    else if (!WholeNumber(edtDilution->Text(), dilution))
        reason = BadDilutionMessage;
    return reason.empty();
}

// Checks only that the entries are numbers; ranges and whole replicates are left to CanClickOK,
// and the cast drops a fraction. On false some of the outputs may already be changed.
bool TAutoStdDlg::Values(std::int32_t& replicates, double& initial, double& dilution) {
    double r = 0;
    if (!WholeNumber(edtReplicates->Text(), r) || !WholeNumber(edtConc->Text(), initial) ||
        !WholeNumber(edtDilution->Text(), dilution))
        return false;
    replicates = static_cast<std::int32_t>(r);
    return true;
}

bool GetAutoStd(const std::vector<std::string>& wells, std::int32_t& replicates, double& initial, double& dilution) {
    if (wells.empty()) throw Rtl::EAssertionFailed("Empty sample list passed to GetAutoStd");
    Rtl::TOwned<TAutoStdDlg> dialog(Rtl::New<TAutoStdDlg>());
    dialog->SetWells(wells);
    // A dialog that ends other than with OK leaves the caller's three values untouched.
    if (dialog->ShowModal() != BasePanes::mrOk) return false;
    return dialog->Values(replicates, initial, dilution);
}

namespace {
const Rtl::TClassRegistrar RegisterAutoStdDlg(TAutoStdDlg::StaticClass());
}

} // namespace QuantPanes
