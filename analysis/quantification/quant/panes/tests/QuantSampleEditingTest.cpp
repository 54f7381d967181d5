// The quantification sample editing offscreen: the automatic dilution series over the selected wells and its
// dialog, answered in its modal loop.

#include "analysis/quantification/quant/panes/fAutoStdDlg.h"
#include "analysis/quantification/quant/panes/uQuantConcColumn.h"

#include "model/uZDutils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/ModalWindows.h"
#include "platform/ui/uikit/Controls.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QValidator>
#include <QWidget>

namespace QuantSampleEditingTests {

using namespace QuantPanes;

std::vector<double> Concentrations(const std::vector<TAutoStdEntry>& series) {
    std::vector<double> c;
    for (const TAutoStdEntry& e : series) c.push_back(e.Concentration);
    return c;
}

TEST(QuantAutoStd, GroupsOfReplicatesReferToTheirFirstWellAndAreDilutedInTurn) {
    const std::vector<TAutoStdEntry> series = AutoStdSeries({0, 1, 2, 3, 4, 5}, 2, 1000, 10);
    ASSERT_EQ(series.size(), 6u);
    EXPECT_EQ(Concentrations(series), (std::vector<double>{1000, 1000, 100, 100, 10, 10}));
    const std::int32_t replicateOf[] = {0, 0, 2, 2, 4, 4};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(series[i].Position, static_cast<std::int32_t>(i));
        EXPECT_EQ(series[i].ReplicateOf, replicateOf[i]) << i;
    }
    // Wells selected out of plate order get the entries of their plate order.
    const std::vector<TAutoStdEntry> shuffled = AutoStdSeries({14, 2, 9}, 1, 8, 2);
    ASSERT_EQ(shuffled.size(), 3u);
    EXPECT_EQ(shuffled[0].Position, 2);
    EXPECT_EQ(shuffled[2].Position, 14);
    EXPECT_EQ(Concentrations(shuffled), (std::vector<double>{8, 4, 2}));
    EXPECT_EQ(shuffled[1].ReplicateOf, 9) << "one replicate: every well its own";
    EXPECT_THROW(AutoStdSeries({1, 2}, 0, 10, 10), Rtl::EAssertionFailed);
}

TEST(QuantAutoStd, TheDialogKeepsOkOffWithTheFirstReasonAndGivesTheValues) {
    Rtl::TOwned<TAutoStdDlg> dialog(Rtl::New<TAutoStdDlg>());
    EXPECT_EQ(dialog->Caption(), "Auto Std Curve");
    EXPECT_EQ(dialog->lblWells->Caption(), "Selected Wells:");
    dialog->SetWells({"A1", "A2", "A3", "A4", "A5"});
    EXPECT_EQ(dialog->lblWellList->Caption(), "A1, A2, A3, A4, A5");
    struct TCase {
        const char* Replicates;
        const char* Conc;
        const char* Dilution;
        const char* Reason;
    };
    const TCase cases[] = {
        {"2", "1000", "10", TAutoStdDlg::NotAMultipleMessage},
        {"0", "1000", "10", TAutoStdDlg::NotAMultipleMessage},
        {"2.5", "1000", "10", TAutoStdDlg::NotAMultipleMessage},
        {"", "1000", "10", TAutoStdDlg::NotAMultipleMessage},
        {"5", "0", "10", TAutoStdDlg::BadConcentrationMessage},
        {"5", "-3", "", TAutoStdDlg::BadConcentrationMessage},
        {"5", "1000", "", TAutoStdDlg::BadDilutionMessage},
        {"1", "1e3", "10", ""},
        {"5", "1000", "10", ""},
    };
    for (const TCase& c : cases) {
        dialog->edtReplicates->SetText(c.Replicates);
        dialog->edtConc->SetText(c.Conc);
        dialog->edtDilution->SetText(c.Dilution);
        std::string reason;
        EXPECT_EQ(dialog->CanClickOK(reason), std::string(c.Reason).empty()) << c.Replicates << " " << c.Conc;
        EXPECT_EQ(reason, c.Reason) << c.Replicates << " " << c.Conc << " " << c.Dilution;
        dialog->UpdateOKState();
        EXPECT_EQ(dialog->OKEnabled(), std::string(c.Reason).empty());
    }
    // Letters typed into the entries are swallowed.
    auto* line = qobject_cast<QLineEdit*>(dialog->edtConc->Widget());
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->validator(), nullptr);
    QString typed = "1x";
    int at = 2;
    EXPECT_EQ(line->validator()->validate(typed, at), QValidator::Invalid);
    typed = "1.5-";
    EXPECT_NE(line->validator()->validate(typed, at), QValidator::Invalid);
}

TEST(QuantAutoStd, AskingNeedsWellsAndGivesTheEntriesOnOkOnly) {
    std::int32_t replicates = -1;
    double initial = -1, dilution = -1;
    EXPECT_THROW(GetAutoStd({}, replicates, initial, dilution), Rtl::EAssertionFailed);
    for (const bool ok : {true, false}) {
        TnTest::WhenModal([ok](QWidget* window) {
            auto* dialog = dynamic_cast<TAutoStdDlg*>(UiKit::TControl::FromWidget(window));
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->lblWellList->Caption(), "B1, B2, B3, B4");
            dialog->edtReplicates->SetText("2");
            dialog->edtConc->SetText("500");
            dialog->edtDilution->SetText("4");
            if (ok) {
                EXPECT_TRUE(dialog->ClickOK());
            } else {
                dialog->ClickCancel();
            }
        });
        replicates = -1;
        const bool answered = GetAutoStd({"B1", "B2", "B3", "B4"}, replicates, initial, dilution);
        EXPECT_EQ(answered, ok);
        if (ok) {
            EXPECT_EQ(replicates, 2);
            EXPECT_DOUBLE_EQ(initial, 500);
            EXPECT_DOUBLE_EQ(dilution, 4);
        } else {
            EXPECT_EQ(replicates, -1);
        }
    }
}

TEST(QuantConcColumn, ShowsConcentrationsRefusesNegativesAndLeavesZeroBlank) {
    Rtl::TOwned<TQuantConcColumn> column(Rtl::New<TQuantConcColumn>());
    EXPECT_EQ(column->DisplayText(Rtl::Variant(0.0)), "");
    EXPECT_EQ(column->DisplayText(Rtl::Variant(1500.0)), BaseModel::uZDutils::ztFormatFloat(1500.0, BaseModel::zdfConcentration));
    EXPECT_EQ(column->DisplayText(Rtl::Variant(1500.0)), "1.50E3");
    bool accept = true;
    column->ValidateValue(Rtl::Variant(-2.0), accept);
    EXPECT_FALSE(accept);
    accept = true;
    column->ValidateValue(Rtl::Variant(2.0), accept);
    EXPECT_TRUE(accept);
}

} // namespace QuantSampleEditingTests
