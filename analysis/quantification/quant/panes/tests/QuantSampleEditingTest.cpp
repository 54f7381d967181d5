// The quantification sample editing offscreen: the automatic dilution series over the selected wells and its
// dialog, answered in its modal loop; the "Abs Quant" workflow on the samples of a second-derivative analysis
// selected through the sample editor's source; the units editor; and the registrations with the sample-editor
// factory, the pane factory and the chart registry, with the service's "ShowUnits" setting.

#include "analysis/quantification/quant/panes/fAutoStdDlg.h"
#include "analysis/quantification/quant/panes/fChartStdCurveEditor.h"
#include "analysis/quantification/quant/panes/fChartStdCurvePrefEditor.h"
#include "analysis/quantification/quant/panes/fPropEditorQuantUnits.h"
#include "analysis/quantification/quant/panes/fSampleEditorWorkflowQuant.h"
#include "analysis/quantification/quant/panes/impQuantPanes.h"
#include "analysis/quantification/quant/panes/uQuantConcColumn.h"
#include "analysis/quantification/quant/testsupport/QuantViewsKit.h"
#include "analysis/quantification/quant/views/impQuantCharts.h"
#include "app/basepanes/bpControls.h"
#include "app/basepanes/fPropEditors.h"
#include "model/impCompressable.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impZDSampleInfo.h"
#include "ui/charts/intZDChart.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "ui/shell/samples/uSampleEditorFactory.h"
#include "ui/shell/uPaneFactory.h"

#include "model/uZDutils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/ModalWindows.h"
#include "platform/ui/uikit/Controls.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>
#include <QWidget>

#include <algorithm>
#include <filesystem>

namespace QuantSampleEditingTests {

using namespace QuantPanes;

// Drops everything but the dilution values and keeps the series order, so a test can compare a
// whole series with one expected vector.
std::vector<double> Concentrations(const std::vector<TAutoStdEntry>& series) {
    std::vector<double> c;
    for (const TAutoStdEntry& e : series) c.push_back(e.Concentration);
    return c;
}

// The arguments are the wells, the replicates per group, the first concentration and the dilution
// factor. Six wells in groups of two give three groups, and the concentration is divided by the
// factor from one group to the next: 1000, then 1000 / 10 = 100, then 100 / 10 = 10.
TEST(QuantAutoStd, GroupsOfReplicatesReferToTheirFirstWellAndAreDilutedInTurn) {
    const std::vector<TAutoStdEntry> series = AutoStdSeries({0, 1, 2, 3, 4, 5}, 2, 1000, 10);
    ASSERT_EQ(series.size(), 6u);
    EXPECT_EQ(Concentrations(series), (std::vector<double>{1000, 1000, 100, 100, 10, 10}));
    // The first well of a group refers to itself. Wells 2 and 3 form the second group, so both
    // carry 2.
    const std::int32_t replicateOf[] = {0, 0, 2, 2, 4, 4};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(series[i].Position, static_cast<std::int32_t>(i));
        EXPECT_EQ(series[i].ReplicateOf, replicateOf[i]) << i;
    }
    // Wells selected out of plate order get the entries of their plate order.
    const std::vector<TAutoStdEntry> shuffled = AutoStdSeries({14, 2, 9}, 1, 8, 2);
    // The positions 14, 2 and 9 are sorted to 2, 9 and 14 before the dilution runs, so well 14,
    // though given first, comes last with 8 / 2 / 2 = 2.
    ASSERT_EQ(shuffled.size(), 3u);
    EXPECT_EQ(shuffled[0].Position, 2);
    EXPECT_EQ(shuffled[2].Position, 14);
    EXPECT_EQ(Concentrations(shuffled), (std::vector<double>{8, 4, 2}));
    // ReplicateOf holds a plate position and not an index into the series: the entry at index 1
    // refers to well 9.
    EXPECT_EQ(shuffled[1].ReplicateOf, 9) << "one replicate: every well its own";
    // Groups of zero wells cannot be formed, so the replicate count is a precondition that is
    // asserted, not an input that yields an empty series.
    EXPECT_THROW(AutoStdSeries({1, 2}, 0, 10, 10), Rtl::EAssertionFailed);
}

// The dialog is not run modally here. The test sets the entries directly, asks CanClickOK for the
// verdict and its reason, and then checks that the button follows the same verdict.
TEST(QuantAutoStd, TheDialogKeepsOkOffWithTheFirstReasonAndGivesTheValues) {
    Rtl::TOwned<TAutoStdDlg> dialog(Rtl::New<TAutoStdDlg>());
    EXPECT_EQ(dialog->Caption(), "Auto Std Curve");
    EXPECT_EQ(dialog->lblWells->Caption(), "Selected Wells:");
    // Five wells are used because five is prime: of the whole numbers only 1 and 5 divide it into
    // equal groups, so 2 replicates are refused although the other entries are good.
    dialog->SetWells({"A1", "A2", "A3", "A4", "A5"});
    EXPECT_EQ(dialog->lblWellList->Caption(), "A1, A2, A3, A4, A5");
    // One row holds the three entries as they would be typed, together with the message that
    // CanClickOK has to hand back for them.
    struct TCase {
        const char* Replicates;
        const char* Conc;
        const char* Dilution;
        const char* Reason;
    };
    // Replicates must be a whole number above zero that divides the well count, so 0 and 2.5 get
    // the same message as 2. The concentration must be above zero. The entry 1e3 shows that
    // exponent notation counts as a number.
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
    // One dialog serves all rows, so each round sets all three entries. The accepted rows come
    // after the refused ones, which also shows that an earlier refusal does not stick.
    for (const TCase& c : cases) {
        dialog->edtReplicates->SetText(c.Replicates);
        dialog->edtConc->SetText(c.Conc);
        dialog->edtDilution->SetText(c.Dilution);
        std::string reason;
        EXPECT_EQ(dialog->CanClickOK(reason), std::string(c.Reason).empty()) << c.Replicates << " " << c.Conc;
        EXPECT_EQ(reason, c.Reason) << c.Replicates << " " << c.Conc << " " << c.Dilution;
        // CanClickOK reports a verdict, and UpdateOKState carries it over to the button. Calling
        // it here makes the check independent of when the dialog refreshes itself.
        dialog->UpdateOKState();
        EXPECT_EQ(dialog->OKEnabled(), std::string(c.Reason).empty());
    }
    // Letters typed into the entries are swallowed.
    auto* line = qobject_cast<QLineEdit*>(dialog->edtConc->Widget());
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->validator(), nullptr);
    // The validator takes the text and the cursor position by reference, so both need variables.
    // Invalid makes the line edit reject the keystroke.
    QString typed = "1x";
    int at = 2;
    EXPECT_EQ(line->validator()->validate(typed, at), QValidator::Invalid);
    // This text is not a finished number either, yet the validator lets it pass. It sorts out
    // impossible characters during typing, while the verdict on the value is left to the check
    // behind OK.
    typed = "1.5-";
    EXPECT_NE(line->validator()->validate(typed, at), QValidator::Invalid);
}

// GetAutoStd runs the dialog and fills its three output arguments when the answer is OK. They
// start at -1, a value the dialog would not accept, so that a write to them can be recognised.
TEST(QuantAutoStd, AskingNeedsWellsAndGivesTheEntriesOnOkOnly) {
    std::int32_t replicates = -1;
    double initial = -1, dilution = -1;
    // No answer is prepared for a dialog at this point, so the assertion about the missing wells
    // has to come before any modal loop is entered.
    EXPECT_THROW(GetAutoStd({}, replicates, initial, dilution), Rtl::EAssertionFailed);
    for (const bool ok : {true, false}) {
        // The handler must be in place before GetAutoStd is called, because that call does not
        // return until the dialog is closed. The handler runs inside the modal loop and plays the
        // user.
        TnTest::WhenModal([ok](QWidget* window) {
            auto* dialog = dynamic_cast<TAutoStdDlg*>(UiKit::TControl::FromWidget(window));
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->lblWellList->Caption(), "B1, B2, B3, B4");
            dialog->edtReplicates->SetText("2");
            dialog->edtConc->SetText("500");
            dialog->edtDilution->SetText("4");
            if (ok) {
                const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "quant";
                std::filesystem::create_directories(folder);
                // The entries were set by code, so the button state is brought up to date before
                // it is read and before the picture is taken. Four wells in groups of two are a
                // valid choice.
                dialog->UpdateOKState();
                EXPECT_TRUE(dialog->OKEnabled());
                EXPECT_TRUE(window->grab().save(QString::fromStdString((folder / "quant-auto-std.png").string())));
                EXPECT_TRUE(dialog->ClickOK());
            } else {
                dialog->ClickCancel();
            }
        });
        // The round with OK comes first and leaves 2 in the variable. Without this reset the
        // Cancel round could not show that the output stays untouched.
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
    // The first comparison ties the column to the shared concentration format, and the next one
    // pins the resulting text, so a change of the format itself is noticed as well.
    EXPECT_EQ(column->DisplayText(Rtl::Variant(1500.0)), BaseModel::uZDutils::ztFormatFloat(1500.0, BaseModel::zdfConcentration));
    EXPECT_EQ(column->DisplayText(Rtl::Variant(1500.0)), "1.50E3");
    // The flag is passed in as true and the column may clear it. Setting it to true before each
    // call makes sure that a false comes from the validation of that very value.
    bool accept = true;
    column->ValidateValue(Rtl::Variant(-2.0), accept);
    EXPECT_FALSE(accept);
    accept = true;
    column->ValidateValue(Rtl::Variant(2.0), accept);
    EXPECT_TRUE(accept);
}

// ---- The workflow on the samples of an analysis

using QuantModel::TQuantSampleType;
using Rtl::Intf;

// Saves a picture of the control below the current directory. The control is made visible and
// pending events are pumped before the grab, so that it is taken after layout and painting had
// their turn. A failed save marks the test as failed but lets it go on.
void Shot(UiKit::TControl* control, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "quant";
    std::filesystem::create_directories(folder);
    control->SetVisible(true);
    QuantViewsKit::Pump();
    EXPECT_TRUE(control->Widget()->grab().save(QString::fromStdString((folder / name).string())));
}

// The workflow with its messages recorded.
class TTestQuantWorkflow : public TSampleEditorWorkflowQuant {
    TN_CLASS(TTestQuantWorkflow, TSampleEditorWorkflowQuant)
public:
    using TSampleEditorWorkflowQuant::TSampleEditorWorkflowQuant;
    // Collects the text in place of the inherited handling, so a test can check the wording and
    // also how many messages came up.
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    std::vector<std::string> Messages;
};
// A namespace-scope object, so the class is registered during static initialisation, before the
// tests create the workflow through Rtl::New.
const Rtl::TClassRegistrar RegisterTestWorkflow(TTestQuantWorkflow::StaticClass());

// Six samples of a second-derivative analysis, some of them selected through the sample editor's source, one
// channel selected; the workflow on that source with the right to edit.
class QuantWorkflow : public ::testing::Test {
protected:
    // The order matters: the analysis supplies Info, the source needs Info and the selection, and
    // the workflow needs Info and the source. Samples are selected last, once the workflow is
    // connected and has the right to edit.
    void SetUp() override {
        Framework.Start();
        ASSERT_TRUE(Framework.Ready());
        Analysis = Framework.NewAnalysis(6);
        ASSERT_NE(Analysis, nullptr);
        Info = Analysis->GetExpData()->GetAnlsAndSampleInfo();
        auto* e = dynamic_cast<AnalysisKit::TKitExperiment*>(Framework.Keep.back()->GetObject());
        ASSERT_NE(e, nullptr);
        // Channels 0 and 1 are both made active although just channel 0 is selected next. A later
        // test selects the two together to see the automatic series switched off.
        for (std::int32_t c = 0; c < 2; ++c)
            Rtl::As<BaseModel::IChannelList>(e->Run()->Format)->GetChannelItems(c)->SetActive(true);
        SelectChannels({0});
        Selection = Rtl::New<BaseViews::TSelectionList>(nullptr);
        Source = Rtl::New<BaseViews::TAnlsInfoObjectSource>(nullptr);
        Source->SetAnalysisAndSampleInfo(Info.get());
        Source->SetShowVisibleTableSamples(true);
        Source->SetSelection(Selection);
        Flow.reset(Rtl::New<TTestQuantWorkflow>());
        Flow->SetAnalysisAndSampleInfo(Info.get());
        Flow->SetAnalysisInfoObjectSource(Source);
        Flow->SetEditAll(true);
        // Samples 0 to 2 are the ones the workflow writes to. Samples 3 to 5 stay outside, so
        // tests can check that unselected samples keep their values.
        Select({0, 1, 2});
    }
    // Takes things down from the user to the used: the workflow lets go of the source and is
    // freed, then the source goes, then the selection the source points to. The check for Flow is
    // needed because TearDown also runs when an assertion ended SetUp early.
    void TearDown() override {
        if (Flow) Flow->SetAnalysisInfoObjectSource(nullptr);
        Flow.reset();
        delete Source;
        delete Selection;
        Info = nullptr;
        QuantViewsKit::Pump();
    }
    // Replaces the channel selection instead of adding to it. The numbers must be distinct, as the
    // resulting count is compared with the size of the vector, and within 0 to 15, the range that
    // is cleared first.
    void SelectChannels(const std::vector<std::int32_t>& channels) {
        auto* set = dynamic_cast<BaseModel::TEMIntegerSet*>(Rtl::As<BaseStore::IEMRoot>(Info->GetSelectedChannels())->GetObject());
        ASSERT_NE(set, nullptr);
        set->ExcludeRange(0, 15);
        for (std::int32_t c : channels) set->Include(c, true);
        ASSERT_EQ(Info->GetSelectedChannels()->GetCount(), static_cast<std::int32_t>(channels.size()));
    }
    // The samples at those positions, selected in that order.
    void Select(const std::vector<std::int32_t>& positions) {
        Intf<BaseStore::IEMList> list =
            Rtl::Supports<BaseStore::IEMList>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("EMList", nullptr, ""));
        // The samples belong to the experiment data. The list merely refers to them and must not
        // destroy them when it is released at the end of this helper.
        list->SetOwnsItems(false);
        Intf<BaseStore::IEMList> samples = Analysis->GetExpData()->GetSamples();
        for (std::int32_t p : positions) list->Add(samples->GetItems(p).get(), false);
        Source->SetSelectedSamples(list.get());
        Source->SetActive(true);
        // The selection is a grid with one row per sample and a single column. It gets its new
        // size before everything in it is selected, so rows of an earlier, longer selection do not
        // remain.
        Selection->UpdateDimensions(static_cast<int>(positions.size()), 1);
        Selection->SelectAll(BaseViews::sdAll);
    }
    // Channel 0 is the default because the sample type and the concentration are kept per channel.
    // Callers pass -1 for properties of the sample as a whole, such as "Position" and "Replicate
    // of".
    Intf<BaseModel::IProperty> Prop(std::int32_t position, const char* name, std::int32_t channel = 0) {
        return Info->GetSampleInfo(position)->PropertyByType(name, channel);
    }
    TQuantSampleType TypeAt(std::int32_t p) {
        return Rtl::As<QuantModel::IQuantSampleTypeProperty>(Prop(p, QuantSampleTypePropertyType))->GetSampleType();
    }
    void SetTypeAt(std::int32_t p, TQuantSampleType type) {
        Rtl::As<QuantModel::IQuantSampleTypeProperty>(Prop(p, QuantSampleTypePropertyType))->SetSampleType(type);
    }
    // Reads the value from the sample's property and not from the edit, so a test sees what was
    // really written to the model.
    double ConcAt(std::int32_t p) {
        return Rtl::As<QuantModel::IBaseQuantConcProperty>(Prop(p, ConcentrationPropertyType))->GetConcentration();
    }
    std::int32_t ReplOfAt(std::int32_t p) {
        return Rtl::As<BaseModel::IGeneralReplicateProperty>(Prop(p, "Replicate of", -1))->GetReplOf();
    }
    QLineEdit* ConcEdit() { return static_cast<QLineEdit*>(Flow->editConcentration->Widget()); }
    // In Qt setText does not emit textEdited, which is reserved for changes by the user. The
    // signal is emitted by hand so that the workflow takes the text as typed.
    void TypeConcentration(const std::string& text) {
        ConcEdit()->setText(QString::fromStdString(text));
        Q_EMIT ConcEdit()->textEdited(ConcEdit()->text());
    }
    // sendEvent delivers the press and the release before it returns, so a test can check the
    // samples directly afterwards.
    void PressEnter() {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, "\r");
            QCoreApplication::sendEvent(ConcEdit(), &key);
        }
    }
    // Goes through the native button, so the click takes the same path as one by the user. Qt
    // ignores click() on a disabled button, which the test of the missing edit right relies on.
    void Click(BasePanes::TRadioButton* radio) { static_cast<QAbstractButton*>(radio->Widget())->click(); }
    std::vector<std::string> Names(BaseModel::IPropertyTypeList* list) {
        std::vector<std::string> names;
        for (std::int32_t i = 0; list && i < list->GetCount(); ++i) names.push_back(list->GetItems(i)->GetName());
        return names;
    }

    // Declared first and therefore destroyed last, after the workflow and the interface references
    // below, which depend on objects of the framework.
    QuantViewsKit::TQuantFramework Framework;
    QuantModel::IBaseQuantAnalysis* Analysis = nullptr;
    Intf<BaseModel::IAnlsAndSampleInfo> Info;
    BaseViews::TSelectionList* Selection = nullptr;
    BaseViews::TAnlsInfoObjectSource* Source = nullptr;
    Rtl::TOwned<TTestQuantWorkflow> Flow;
};

TEST_F(QuantWorkflow, TheFormItsPropertyTypesTheDesiredWidthAndTheRights) {
    EXPECT_EQ(TSampleEditorWorkflowQuant::WorkflowName(), "Abs Quant");
    EXPECT_EQ(TSampleEditorWorkflowQuant::Priority(), 100);
    EXPECT_EQ(Flow->gbSampleType->Caption(), "Sample Type");
    const std::vector<std::pair<BasePanes::TRadioButton*, const char*>> radios{
        {Flow->rbSTunknown, "Unknown"},
        {Flow->rbSTcalibrator, "Positive Control/Calibrator"},
        {Flow->rbSTnegative, "Negative Control"},
        {Flow->rbSTstandard, "Standard"}};
    for (const auto& [radio, caption] : radios) EXPECT_EQ(radio->Caption(), caption);
    EXPECT_EQ(Flow->lblConcentration->Caption(), "Concentration");
    EXPECT_EQ(Flow->btnAutoStd->Caption(), "Auto Std Curve");
    EXPECT_NE(Flow->btnReplicates, nullptr);
    {
        // The fixture's workflow already has a source and samples, so the state right after
        // construction is checked on a separate instance, freed at the end of this block.
        Rtl::TOwned<TSampleEditorWorkflowQuant> fresh(Rtl::New<TSampleEditorWorkflowQuant>());
        EXPECT_FALSE(fresh->editConcentration->Enabled()) << "closed until standards are chosen";
        EXPECT_FALSE(fresh->btnAutoStd->Enabled());
    }
    // The property types: the workflow's own, the filter (also among the filter types), selector and table.
    std::vector<std::string> names;
    Flow->InitWorkflowPropertyTypes(names);
    // The size is checked first because end() - 2 is undefined on a shorter vector. Just the last
    // two names are compared, so other types may stand in front of them.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
              (std::vector<std::string>{"Quantification Sample Type", "Concentration"}));
    ASSERT_TRUE(Flow->GetFilterPropertyType());
    EXPECT_EQ(Flow->GetFilterPropertyType()->GetName(), "Quantification Sample Type");
    const std::vector<std::string> filter = Names(Flow->GetDesiredFilterPropertyTypes().get());
    ASSERT_FALSE(filter.empty());
    EXPECT_EQ(filter.back(), "Quantification Sample Type");
    for (Intf<BaseModel::IPropertyTypeList> list : {Flow->GetDesiredSelectorPropertyTypes(), Flow->GetDesiredTablePropertyTypes()}) {
        const std::vector<std::string> all = Names(list.get());
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()),
                  (std::vector<std::string>{"Quantification Sample Type", "Concentration"}));
    }
    // The width of five digits in the edit's font and the three controls, with 16 to spare.
    const int digits = QFontMetrics(Flow->editConcentration->Widget()->font()).horizontalAdvance("00000");
    EXPECT_GT(digits, 0);
    EXPECT_EQ(Flow->GetDesiredWidth(),
              digits + Flow->pnlConcHost->Width() + Flow->editConcentration->Width() + Flow->btnAutoStd->Width() + 16);
    // Standards open the concentration and the series while the user may edit.
    Click(Flow->rbSTstandard);
    // The round with the right comes first, so the second round shows that taking it away switches
    // off controls that were really on.
    for (const bool may : {true, false}) {
        Flow->SetEditAll(may);
        EXPECT_EQ(Flow->gbSampleType->Enabled(), may);
        EXPECT_EQ(Flow->rbSTunknown->Enabled(), may);
        EXPECT_EQ(Flow->editConcentration->ReadOnly(), !may);
        EXPECT_EQ(Flow->editConcentration->Enabled(), may);
        EXPECT_EQ(Flow->lblConcentration->Enabled(), may);
        EXPECT_EQ(Flow->btnAutoStd->Enabled(), may);
    }
    // The right is given back before the editor becomes read-only, so that the read-only state
    // alone accounts for the closed button below.
    Flow->SetEditAll(true);
    Shot(Flow.get(), "quant-workflow.png");
    Flow->SetReadOnly(true);
    EXPECT_FALSE(Flow->btnAutoStd->Enabled()) << "a read-only editor";
    EXPECT_TRUE(Flow->editConcentration->ReadOnly());
}

TEST_F(QuantWorkflow, TheTypeButtonsWriteTheSelectionAndMixedTypesCheckNone) {
    for (std::int32_t p = 0; p < 6; ++p) ASSERT_TRUE(Prop(p, QuantSampleTypePropertyType)) << p;
    // Sample 4 lies outside the selection, so its type must not influence the buttons: Unknown,
    // the common type of samples 0 to 2, stays the one checked.
    SetTypeAt(4, QuantModel::qsNegative);
    Flow->refreshDataValues();
    for (BasePanes::TRadioButton* radio : {Flow->rbSTunknown, Flow->rbSTcalibrator, Flow->rbSTnegative, Flow->rbSTstandard})
        EXPECT_EQ(radio->Checked(), radio == Flow->rbSTunknown) << radio->Caption();
    EXPECT_EQ(Flow->editConcentration->Text(), "");

    Click(Flow->rbSTcalibrator);
    EXPECT_EQ(Flow->SampleType(), QuantModel::qsPosCalibrator);
    for (std::int32_t p : {0, 1, 2}) EXPECT_EQ(TypeAt(p), QuantModel::qsPosCalibrator) << p;
    EXPECT_EQ(TypeAt(3), QuantModel::qsUnknown) << "not selected";
    EXPECT_EQ(TypeAt(4), QuantModel::qsNegative) << "not selected";
    EXPECT_FALSE(Flow->editConcentration->Enabled()) << "calibrators have no concentration here";
    EXPECT_FALSE(Flow->btnAutoStd->Enabled());

    // Standards show their common concentration; the series needs exactly one channel.
    Click(Flow->rbSTstandard);
    for (std::int32_t p : {0, 1, 2}) EXPECT_EQ(TypeAt(p), QuantModel::qsStandard) << p;
    // The concentrations are written straight to the model, past the workflow, so the edit can
    // show them after the refresh that follows.
    for (std::int32_t p : {0, 1, 2})
        Rtl::As<QuantModel::IBaseQuantConcProperty>(Prop(p, ConcentrationPropertyType))->SetConcentration(40);
    Flow->refreshDataValues();
    EXPECT_TRUE(Flow->rbSTstandard->Checked());
    EXPECT_EQ(Flow->editConcentration->Text(), Prop(0, ConcentrationPropertyType)->GetAsString());
    EXPECT_FALSE(Flow->editConcentration->Text().empty());
    EXPECT_TRUE(Flow->editConcentration->Enabled());
    EXPECT_TRUE(Flow->btnAutoStd->Enabled());
    // The samples remain standards with the right to edit, so the number of channels is the one
    // condition that changes here. One channel is restored afterwards for the checks that follow.
    SelectChannels({0, 1});
    ASSERT_EQ(Info->GetSelectedChannels()->GetCount(), 2);
    Flow->refreshDataValues();
    EXPECT_FALSE(Flow->btnAutoStd->Enabled()) << "two channels";
    SelectChannels({0});

    // A selection of mixed types checks no button and keeps the type chosen last.
    Select({2, 3, 4});
    Flow->refreshDataValues();
    for (BasePanes::TRadioButton* radio : {Flow->rbSTunknown, Flow->rbSTcalibrator, Flow->rbSTnegative, Flow->rbSTstandard})
        EXPECT_FALSE(radio->Checked()) << radio->Caption();
    EXPECT_EQ(Flow->SampleType(), QuantModel::qsStandard);
    // One type in common checks its button and becomes the type to write.
    Select({4});
    Flow->refreshDataValues();
    EXPECT_TRUE(Flow->rbSTnegative->Checked());
    EXPECT_EQ(Flow->SampleType(), QuantModel::qsNegative);
    EXPECT_FALSE(Flow->editConcentration->Enabled());

    // Without the right to edit the buttons are off.
    Flow->SetEditAll(false);
    // SetEditAll(false) has disabled the button, so the click has no effect and sample 4 stays
    // negative.
    Click(Flow->rbSTunknown);
    EXPECT_EQ(TypeAt(4), QuantModel::qsNegative);
}

TEST_F(QuantWorkflow, ATypedNumberMakesTheSelectionStandardsOfThatConcentration) {
    Flow->refreshDataValues();
    // Sample 5 is not selected. Its value of 7 differs from the numbers typed below, so a write
    // that reaches too far would show.
    SetTypeAt(5, QuantModel::qsStandard);
    Rtl::As<QuantModel::IBaseQuantConcProperty>(Prop(5, ConcentrationPropertyType))->SetConcentration(7);
    // Not a number: nothing changes.
    TypeConcentration("abc");
    // The text counts as typed until it has been taken over. This flag is what separates an entry
    // by the user from a text set by code when the edit is left.
    EXPECT_TRUE(Flow->ConcentrationTyped());
    PressEnter();
    for (std::int32_t p : {0, 1, 2}) EXPECT_EQ(TypeAt(p), QuantModel::qsUnknown) << p;
    // A number typed and Enter: standards of that concentration.
    TypeConcentration("250");
    for (std::int32_t p : {0, 1, 2}) EXPECT_EQ(TypeAt(p), QuantModel::qsUnknown) << "typing alone changes nothing";
    PressEnter();
    EXPECT_FALSE(Flow->ConcentrationTyped());
    for (std::int32_t p : {0, 1, 2}) {
        EXPECT_EQ(TypeAt(p), QuantModel::qsStandard) << p;
        EXPECT_DOUBLE_EQ(ConcAt(p), 250) << p;
    }
    EXPECT_EQ(TypeAt(3), QuantModel::qsUnknown);
    EXPECT_DOUBLE_EQ(ConcAt(5), 7) << "not selected";
    EXPECT_TRUE(Flow->rbSTstandard->Checked());
    EXPECT_EQ(Flow->editConcentration->Text(), Prop(0, ConcentrationPropertyType)->GetAsString());
    // A text set without typing is not written on leaving the edit; a typed one is.
    ConcEdit()->setText("12");
    Q_EMIT ConcEdit()->editingFinished();
    EXPECT_DOUBLE_EQ(ConcAt(0), 250);
    TypeConcentration("1.5e3");
    Q_EMIT ConcEdit()->editingFinished();
    for (std::int32_t p : {0, 1, 2}) EXPECT_DOUBLE_EQ(ConcAt(p), 1500) << p;
    // A negative number is refused before any sample changes.
    Select({3, 4});
    Flow->refreshDataValues();
    TypeConcentration("-5");
    PressEnter();
    // On Return a QLineEdit can emit editingFinished besides returnPressed, so one entry may reach
    // the workflow twice and still must be reported once. Messages gathers over the whole test, so
    // the single entry also shows that "abc" was passed over without a message.
    EXPECT_EQ(Flow->Messages, std::vector<std::string>{"\"-5\" is not a valid Concentration."}) << "once for Enter";
    for (std::int32_t p : {3, 4}) EXPECT_EQ(TypeAt(p), QuantModel::qsUnknown) << p;
}

TEST_F(QuantWorkflow, AutomaticStandardsWriteTheSeriesInPlateOrderForAnySelectionOrder) {
    // The scrambled order tells two rules apart: the dialog lists the wells as they were selected,
    // while the series is written by plate position.
    Select({4, 0, 5, 2, 1, 3});
    Click(Flow->rbSTstandard);
    ASSERT_TRUE(Flow->btnAutoStd->Enabled());
    // Sets a value the series does not write. Well 0 is expected to refer to itself with 0, so its
    // former value has to be something else for the check to mean anything.
    for (std::int32_t p = 0; p < 6; ++p)
        Rtl::As<BaseModel::IGeneralReplicateProperty>(Prop(p, "Replicate of", -1))->SetReplOf(-1);
    std::string wells;
    // Cancel has to come first, because after OK the samples would no longer be in the state that
    // Cancel must preserve.
    for (const bool ok : {false, true}) {
        TnTest::WhenModal([ok, &wells](QWidget* window) {
            auto* dialog = dynamic_cast<TAutoStdDlg*>(UiKit::TControl::FromWidget(window));
            if (!dialog) {
                ADD_FAILURE() << "not the dialog: " << window->metaObject()->className() << " "
                              << window->windowTitle().toStdString();
                // A window that is not the expected dialog is closed after the failure is noted,
                // so that its modal loop ends and the click below can return.
                window->close();
                return;
            }
            wells = dialog->lblWellList->Caption();
            dialog->edtReplicates->SetText("2");
            dialog->edtConc->SetText("1000");
            dialog->edtDilution->SetText("10");
            if (ok) {
                EXPECT_TRUE(dialog->ClickOK());
            } else {
                dialog->ClickCancel();
            }
        });
        // The click returns after the dialog has been closed, so the samples can be checked
        // immediately.
        Flow->btnAutoStd->Click();
        if (!ok) {
            for (std::int32_t p = 0; p < 6; ++p) EXPECT_EQ(ReplOfAt(p), -1) << "Cancel changes nothing";
        }
    }
    // The wells in the order they were visited.
    std::string expected;
    for (std::int32_t p : {4, 0, 5, 2, 1, 3}) expected += (expected.empty() ? "" : ", ") + Prop(p, "Position", -1)->GetAsString();
    EXPECT_EQ(wells, expected);
    // Indexed by plate position. Sample 4 was selected first but belongs to the third pair, so it
    // gets 1000 / 10 / 10 = 10 and refers to itself.
    const double conc[] = {1000, 1000, 100, 100, 10, 10};
    const std::int32_t replicateOf[] = {0, 0, 2, 2, 4, 4};
    for (std::int32_t p = 0; p < 6; ++p) {
        EXPECT_EQ(TypeAt(p), QuantModel::qsStandard) << p;
        EXPECT_DOUBLE_EQ(ConcAt(p), conc[p]) << p;
        EXPECT_EQ(ReplOfAt(p), replicateOf[p]) << p;
    }
}

// ---- The units editor

TEST(QuantUnitsEditor, ShowsTheFirstTextWritesEveryChangeAndCentresItsControls) {
    QuantViewsKit::TQuantFramework framework;
    framework.Start();
    ASSERT_TRUE(framework.Ready());
    QuantModel::IBaseQuantAnalysis* first = framework.NewAnalysis(2);
    QuantModel::IBaseQuantAnalysis* second = framework.NewAnalysis(2);
    // Looks the property up anew on each call, so the comparisons read the model and not something
    // the editor holds.
    auto units = [](QuantModel::IBaseQuantAnalysis* a) {
        return a->GetExpData()->GetAnlsAndSampleInfo()->GetAnalysisProperties()->PropertyByTypeName("Units");
    };
    ASSERT_TRUE(units(first) && units(second));
    units(first)->SetAsString("ng");
    units(second)->SetAsString("copies");
    Rtl::TOwned<TPropEditorQuantUnits> editor(Rtl::New<TPropEditorQuantUnits>());
    // Taken before any resizing, as the desired width has to stay at this value when the editor is
    // made wider later on.
    const int made = editor->Width();
    EXPECT_EQ(editor->gbUnits->Caption(), "Abs Quant");
    EXPECT_EQ(editor->GetCaption(), "Units");
    editor->AddProperty(units(first).get());
    editor->AddProperty(units(second).get());
    EXPECT_EQ(editor->editUnits->Text(), "ng") << "the first property's text";
    editor->editUnits->SetText("pg");
    EXPECT_EQ(units(first)->GetAsString(), "pg");
    EXPECT_EQ(units(second)->GetAsString(), "pg");
    EXPECT_EQ(static_cast<QLineEdit*>(editor->editUnits->Widget())->maxLength(),
              Rtl::As<QuantModel::IQuantUnitsProperty>(units(first))->GetMaxUnitsLength());
    // Read-only: nothing is written and the controls are off.
    editor->SetReadOnly(true);
    EXPECT_TRUE(editor->editUnits->ReadOnly());
    EXPECT_FALSE(editor->editUnits->Enabled());
    EXPECT_FALSE(editor->lblUnits->Enabled());
    // The text in the edit is changed by code, but a read-only editor does not pass it on, so the
    // property keeps "pg".
    editor->editUnits->SetText("mg");
    EXPECT_EQ(units(first)->GetAsString(), "pg");
    editor->SetReadOnly(false);
    EXPECT_TRUE(editor->editUnits->Enabled());
    // A resized group centres label and edit, 4 pixels lower; the desired width stays the first one.
    editor->SetBounds(0, 0, made + 200, 90);
    // The handler is called directly, so the result does not depend on when a resize event
    // arrives. As an example, a client height of 70 and a label height of 20 give a top of (70 -
    // 20) / 2 + 4 = 29.
    editor->gbUnitsResize(editor->gbUnits);
    const int height = editor->gbUnits->ClientHeight();
    EXPECT_EQ(editor->lblUnits->Top(), (height - editor->lblUnits->Height()) / 2 + 4);
    EXPECT_EQ(editor->editUnits->Top(), (height - editor->editUnits->Height()) / 2 + 4);
    EXPECT_EQ(editor->GetDesiredWidth(), made);
    Shot(editor.get(), "quant-units-editor.png");
    // Releases the properties while the framework that holds the analyses still exists. The editor
    // is declared after the framework and so is destroyed before it.
    editor->ClearProperties();
}

// ---- Registration

class QuantRegisterUnits : public ::testing::Test {
protected:
    // The registrations look property types up in the schema by name, so their presence is checked
    // first. The units editor is then taken out, so that finding one later is due to the test's
    // own registration.
    void SetUp() override {
        Framework.Start();
        ASSERT_TRUE(Framework.Ready());
        for (const char* name : {"Quantification Sample Type", "Concentration", "Cp Low", "Cp High"})
            ASSERT_TRUE(Channel(name)) << name;
        ASSERT_TRUE(Units());
        Factory()->UnregisterPropertyType(Units().get());
    }
    // The factory and the chart registry are shared by the tests of the process. UnregisterUnits
    // leaves the units editor in place, so that one is removed separately.
    void TearDown() override {
        UnregisterUnits("");
        Factory()->UnregisterPropertyType(Units().get());
        // The chart editors of the package stay registered for the other tests.
        Intf<BaseViews::IChartRegistry> charts = BaseViews::ChartRegistry();
        charts->RegisterChartEditor(QuantViews::StdCurveChartName, &TZDStdCurveChartEditor::StaticClass());
        charts->RegisterPrefEditor(QuantViews::StdCurveChartName, &TChartStdCurvePrefEditor::StaticClass());
    }
    static BaseViews::ISampleEditorFactory* Factory() { return BaseViews::SampleEditorFactory(); }
    static Intf<BaseModel::IPropertyType> Channel(const char* name) {
        return BaseModel::intDUDuvModelSvc::ExpModelSchema()->GetSampleChannelProperties()->FindByName(name);
    }
    static Intf<BaseModel::IPropertyType> Units() {
        return BaseModel::intDUDuvModelSvc::ExpModelSchema()->GetAnalysisProperties()->FindByName("Units");
    }
    template <class T>
    static bool EditorIs(const char* name) {
        // The cast comes first because typeid on a null pointer's target throws. The typeid
        // comparison then demands exactly this class and would not accept a derived editor.
        Rtl::TOwned<BaseViews::TPropertyEditor> editor(Factory()->CreatePropertyEditor(nullptr, Channel(name).get(), 0));
        return dynamic_cast<T*>(editor.get()) != nullptr && typeid(*editor.get()) == typeid(T);
    }
    template <class T>
    static bool ColumnIs(const char* name) {
        // A missing column gives false here, as the pointer is tested before typeid looks at the
        // object behind it.
        Rtl::TOwned<UiKit::TUiComponent> column(Factory()->CreateTableColumn(nullptr, Channel(name).get()));
        return column && typeid(*column.get()) == typeid(T);
    }
    static bool HasWorkflow() {
        Intf<BaseViews::IWorkflowsList> flows = Factory()->GetWorkflows();
        for (int i = 0; i < flows->GetCount(); ++i)
            if (flows->GetItems(i)->Name() == "Abs Quant") return true;
        return false;
    }
    QuantViewsKit::TQuantFramework Framework;
};

TEST_F(QuantRegisterUnits, TheShowUnitsSettingDecidesTheUnitsEditorOnlyExactFalseHidesIt) {
    // Path goes to ShowUnits and RegisterUnits, while the entry itself is placed in the same
    // folder in each round. Shown is expected of the setting as well as of the registration.
    struct Case {
        const char* Path;
        const char* Value; // nullptr: no entry
        bool Shown;
    } cases[] = {{"", "false", true},          {"KORAL_AbsQuant_CUI", nullptr, true},
                 {"KORAL_AbsQuant_CUI", "false", false}, {"KORAL_AbsQuant_CUI", "False", true},
                 {"KORAL_AbsQuant_CUI", "true", true},   {"KORAL_AbsQuant_CUI", "no", true}};
    for (const Case& c : cases) {
        FrameworkFakes::TFakeFolder* folder = Framework.Harness.ConfigFolder("KORAL_AbsQuant_CUI");
        // Cleared in each round so that the case without an entry does not find the value of the
        // round before. The comparison is exact: "false" hides the editor, while "False" and "no"
        // leave it shown.
        folder->Clear();
        if (c.Value) folder->AddValue(ShowUnitsKey, c.Value);
        EXPECT_EQ(ShowUnits(c.Path), c.Shown) << c.Path << " " << (c.Value ? c.Value : "-");
        // A case that shows the editor leaves it registered. Without this step a following case
        // that hides it would still find the old registration.
        Factory()->UnregisterPropertyType(Units().get());
        RegisterUnits("Legacy Absolute Quantification Analysis", "Absolute Quantification Sample Editor", c.Path);
        EXPECT_EQ(Factory()->HasPropertyEditorClass(Units().get()), c.Shown) << c.Path << " " << (c.Value ? c.Value : "-");
    }
    // The last case shows the editor, so its registration is still in force and the factory can
    // create one. This checks the class, where the loop just asked whether there is any.
    Rtl::TOwned<BaseViews::TPropertyEditor> editor(Factory()->CreatePropertyEditor(nullptr, Units().get(), -1));
    EXPECT_NE(dynamic_cast<TPropEditorQuantUnits*>(editor.get()), nullptr);
}

TEST_F(QuantRegisterUnits, RegisteringInstallsEditorsColumnsWorkflowPanesAndChartEditorsAndUnregisteringTakesBackItsPart) {
    Intf<BaseViews::IChartRegistry> charts = BaseViews::ChartRegistry();
    // The chart editors may already be registered by the package. They are removed first, so that
    // finding the class below proves RegisterUnits installed it. TearDown puts them back for other
    // tests.
    charts->UnregisterPrefEditor(QuantViews::StdCurveChartName);
    charts->UnregisterChartEditor(QuantViews::StdCurveChartName);
    RegisterUnits("", "", "");
    EXPECT_EQ(charts->GetChartEditorClass(QuantViews::StdCurveChartName), &TZDStdCurveChartEditor::StaticClass());
    EXPECT_TRUE(BaseViews::PaneFactory().HasPaneForObjectType("StdCurve"));
    EXPECT_TRUE(BaseViews::PaneFactory().HasPaneForObjectType("StdCurveQueryQuery"));
    // A missing key gives a negative index, so the index is asserted before it is used to fetch
    // the pane entry.
    const int key = BaseViews::PaneFactory().PaneClasses().IndexOfKey("StdCurve");
    ASSERT_GE(key, 0);
    EXPECT_EQ(BaseViews::PaneFactory().PaneClasses().Items(key).Caption, "Standard Curve");
    const int query = BaseViews::PaneFactory().PaneClasses().IndexOfKey("StdCurveQueryQuery");
    ASSERT_GE(query, 0);
    EXPECT_EQ(BaseViews::PaneFactory().PaneClasses().Items(query).Caption, "Standard Curve Query Options");
    EXPECT_TRUE(EditorIs<BasePanes::TPropEditorEnum>("Quantification Sample Type"));
    EXPECT_TRUE(ColumnIs<BaseViews::TEnumColumn>("Quantification Sample Type"));
    EXPECT_TRUE(EditorIs<BasePanes::TPropEditorFloat>("Concentration"));
    EXPECT_TRUE(ColumnIs<TQuantConcColumn>("Concentration"));
    for (const char* name : {"Cp Low", "Cp High"}) {
        EXPECT_TRUE(EditorIs<BasePanes::TPropEditorInteger>(name)) << name;
        EXPECT_TRUE(ColumnIs<BaseViews::TIntegerPropertySpinColumn>(name)) << name;
    }
    EXPECT_TRUE(HasWorkflow());
    EXPECT_TRUE(Factory()->HasPropertyEditorClass(Units().get()));

    // Unregistering is partial: the chart editor and the editors and columns of the four channel
    // properties go, while the units editor and the workflow remain. Code that needs the units
    // editor gone has to remove it itself, as TearDown does.
    UnregisterUnits("Legacy Absolute Quantification Analysis");
    EXPECT_EQ(charts->GetChartEditorClass(QuantViews::StdCurveChartName), nullptr);
    for (const char* name : {"Quantification Sample Type", "Concentration", "Cp Low", "Cp High"}) {
        EXPECT_FALSE(Factory()->HasPropertyEditorClass(Channel(name).get())) << name << " found where it was registered";
        EXPECT_FALSE(Factory()->HasTableColumnClass(Channel(name).get())) << name;
    }
    EXPECT_TRUE(Factory()->HasPropertyEditorClass(Units().get())) << "the units editor stays";
    EXPECT_TRUE(HasWorkflow()) << "the workflow stays";
}

} // namespace QuantSampleEditingTests
