// The setup frame of a new endpoint genotyping analysis, the filter dialog and the threshold dialog offscreen: the
// default channel pair, the refusals, the external-experiment step on a Vantor4 store in the test's process and the
// colour compensation made for the external experiment from a stored calibration.

#include "analysis/endpointgeno/impEndptGenoAnalysis.h"
#include "analysis/endpointgeno/panes/fEndptGenoSetup.h"
#include "analysis/endpointgeno/panes/tests/EndptGenoPanesKit.h"

#include "app/basepanes/bpControls.h"
#include "app/basepanes/fCCDialogs.h"
#include "foundation/util/arrays/tcUtil.h"
#include "model/samples/impZDColorComp.h"
#include "platform/rtl/Lists.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/viewkit/CUIControls.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace EndptGenoSetupTests {

using namespace EndpointGenoPanes;
using namespace EndptGenoPanesKit;
using Rtl::Intf;

template <class D>
D* ShownDialog() {
    // Modal calls block the test, so the timers use this to reach the dialog from inside its event
    // loop. It returns the first visible window whose control is a D, or null if there is none,
    // which the callers check before they act.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<D*>(UiKit::TControl::FromWidget(w)); d && w->isVisible()) return d;
    return nullptr;
}

// A missing channel becomes "none", so a comparison fails with a readable text where a null
// pointer would crash. A channel gives its filter, such as "483-533".
std::string Filters(BaseModel::IChannel* channel) { return channel ? channel->GetWaveLengthsDescription() : "none"; }

class EndptGenoSetupFrame : public ::testing::Test {
protected:
    void SetUp() override { Kit.Start({"KORAL_EndptGenoService"}); }
    // Only the form is freed here, because the frame was created with the form as its owner. Pump
    // then runs what is still queued before the store stops.
    void TearDown() override {
        if (Form) Form->Free();
        Pump();
        Kit.Stop();
    }
    // The frame comes back without channels; each test supplies them through SetChannels, or
    // through SetEMRoot with a setup object.
    TEndptGenoSetup* NewFrame() {
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(0, 0, 480, 320);
        auto* frame = Rtl::New<TEndptGenoSetup>(Form);
        frame->SetParent(Form);
        frame->UiKit::TControl::SetAlign(UiKit::alClient);
        return frame;
    }
    // The setup object of an endpoint analysis of the experiment.
    Intf<EndpointGenoModel::IEndptGenoSetup> NewSetup(BaseStore::IEMRoot* experiment) {
        Intf<EndpointGenoModel::IEndptGenoSetup> setup = Rtl::As<EndpointGenoModel::IEndptGenoSetup>(
            BaseRuntime::Schema()->CreateObject("EndptGenoSetup", nullptr, ""));
        Intf<BaseModel::IEMExperiment> e = Rtl::As<BaseModel::IEMExperiment>(Intf<BaseStore::IEMRoot>(experiment));
        // This binds the setup to the experiment. A frame that is given the setup later finds its
        // channels this way, without a call of SetChannels.
        setup->Initialize(static_cast<Rtl::IInterface*>(e.get()), nullptr);
        return setup;
    }
    TPanesStore Kit;
    UiKit::TForm* Form = nullptr;
};

TEST_F(EndptGenoSetupFrame, TheDefaultPairIsThePreferredFiltersElseTheFirstTwoChannels) {
    struct TCase {
        const char* Name;
        std::vector<TFilter> Channels;
        std::string X, Y;
    };
    // The pair 483-533 with 523-568 comes first, then 465-510 with 533-580, wherever they stand in
    // the list. In the third case 483-533 and 533-580 are both present but belong to different
    // pairs, so the first two channels, 450-500 and 483-533, are taken.
    const TCase cases[] = {
        {"all four", {{465, 510}, {533, 580}, {523, 568}, {483, 533}}, "483-533", "523-568"},
        {"second pair", {{450, 500}, {533, 580}, {483, 533}, {465, 510}}, "465-510", "533-580"},
        {"no pair complete", {{450, 500}, {483, 533}, {533, 580}}, "450-500", "483-533"},
        // Inactive channels are not offered.
        {"inactive first", {{450, 500, false}, {483, 533}, {523, 568}, {600, 650}}, "483-533", "523-568"},
    };
    TEndptGenoSetup* frame = NewFrame();
    for (const TCase& c : cases) {
        Intf<BaseModel::IChannelList> channels = TPanesStore::Channels(c.Channels);
        frame->SetChannels(channels.get());
        std::string reason;
        // A successful close check is also what turns the list picks into the frame's numerators,
        // so it must come before they are read.
        ASSERT_TRUE(frame->OkToCloseDetails(reason)) << c.Name << ": " << reason;
        EXPECT_EQ(Filters(frame->GetWTNumerator().get()), c.X) << c.Name;
        EXPECT_EQ(Filters(frame->GetVarNumerator().get()), c.Y) << c.Name;
        EXPECT_EQ(frame->lbWTChannels->Items(), frame->lbVarChannels->Items()) << c.Name;
        EXPECT_EQ(static_cast<std::int32_t>(frame->lbWTChannels->Items().size()), channels->GetActiveCount()) << c.Name;
        // One frame serves all the cases, and SetChannels chooses held numerators again by their
        // filters. Without clearing them, the picks of one case would carry over and the default
        // pair would not be tested.
        frame->SetWtNumerator(nullptr);
        frame->SetVarNumerator(nullptr);
    }
    // Numerators the frame holds are chosen again by their filters; one the list lacks leaves no choice.
    frame->SetWtNumerator(TPanesStore::Channels({{533, 580}})->GetActiveItems(0).get());
    // These channels come from lists of their own, so they can be matched only by their
    // wavelengths. 533-580 is third in the new list and gives index 2; 700-750 is not in it and
    // gives -1, with no fall back to a default pair.
    frame->SetVarNumerator(TPanesStore::Channels({{700, 750}})->GetActiveItems(0).get());
    frame->SetChannels(TPanesStore::Channels({{483, 533}, {523, 568}, {533, 580}}).get());
    EXPECT_EQ(frame->lbWTChannels->ItemIndex(), 2);
    EXPECT_EQ(frame->lbVarChannels->ItemIndex(), -1);
}

TEST_F(EndptGenoSetupFrame, TooFewChannelsAndBadPicksAreRefused) {
    TEndptGenoSetup* frame = NewFrame();
    // There are two ways to have too few channels: a single one, and two of which one is inactive.
    // The second shows that active channels are counted, not entries.
    for (const std::vector<TFilter>& filters : {std::vector<TFilter>{{483, 533}}, std::vector<TFilter>{{483, 533}, {523, 568, false}}}) {
        // The error is caught by hand because its message, number and severity are checked too.
        // ADD_FAILURE reports a call that raises nothing.
        try {
            frame->SetChannels(TPanesStore::Channels(filters).get());
            ADD_FAILURE() << "no error";
        } catch (const AnalysisModel::EBaseAnalysis& e) {
            EXPECT_EQ(e.Message(), "At least two active channels are necessary for an Endpoint Genotyping analysis.");
            EXPECT_EQ(e.ErrorNo(), 7020);
            EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Warning);
        }
    }
    // The same frame is used again after the refusals and must accept a proper list. Its default
    // picks are index 0 for allele X and index 1 for allele Y, from which the steps below start.
    frame->SetChannels(TPanesStore::Channels({{483, 533}, {523, 568}}).get());
    Intf<BaseModel::IChannel> denominator = TPanesStore::Channels({{400, 450}})->GetActiveItems(0);
    frame->SetWtDenominator(denominator.get());
    std::string reason;
    frame->lbVarChannels->SetItemIndex(-1);
    EXPECT_FALSE(frame->OkToCloseDetails(reason));
    EXPECT_EQ(reason, "Have to choose both a Wild Type and Variant channel.");
    // Allele X still has index 0, so both lists now point to 483-533.
    frame->lbVarChannels->SetItemIndex(0);
    EXPECT_FALSE(frame->CanClose(reason));
    EXPECT_EQ(reason, "Cannot have same filter for Wild Type and Variant.");
    EXPECT_FALSE(frame->OkToClose());
    // A refused close hands nothing over: the numerator is still unset although the list has a
    // pick.
    EXPECT_FALSE(frame->GetWTNumerator());
    // The picks are now the default pair the other way round, X on 523-568 and Y on 483-533. The
    // user's order is kept and not turned back.
    frame->lbWTChannels->SetItemIndex(1);
    reason.clear();
    EXPECT_TRUE(frame->OkToCloseDetails(reason));
    EXPECT_EQ(reason, "");
    EXPECT_EQ(Filters(frame->GetWTNumerator().get()), "523-568");
    EXPECT_EQ(Filters(frame->GetVarNumerator().get()), "483-533");
    // The denominators are the frame's own business.
    EXPECT_EQ(frame->GetWTDenominator().get(), denominator.get());
    EXPECT_FALSE(frame->GetVarDenominator());
}

TEST_F(EndptGenoSetupFrame, TheFormShowsTheAllelePageAndTheFrameIsRegistered) {
    TEndptGenoSetup* frame = NewFrame();
    EXPECT_EQ(frame->pcOptions->ActivePageIndex(), 0);
    EXPECT_FALSE(frame->pcOptions->TabsVisible());
    EXPECT_EQ(frame->WTLabel->Caption(), "Allele X");
    EXPECT_EQ(frame->VarLabel->Caption(), "Allele Y");
    EXPECT_EQ(frame->cbUseExternal->Caption(), "Use external experiment for background correction");
    EXPECT_FALSE(frame->cbUseExternal->Checked());
    frame->SetChannels(TPanesStore::Channels({{465, 510}, {483, 533}, {523, 568}, {533, 580}}).get());
    Form->Show();
    // The width goes from 480 to 481 once the form is shown, so a real resize has to lay the
    // panels out. The half is a whole-number division: a client width of 481 would give 240.
    Form->SetBounds(0, 0, 481, 320);
    Pump();
    EXPECT_EQ(frame->pnlAlleleX->Width(), frame->tsAlleles->ClientWidth() / 2);
    Shot(Form->Widget(), "setup-frame.png");
    BaseViews::TPaneClassRec* rec = BaseViews::PaneFactory().PaneClasses().Find("EndptGenoSetup");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->Caption, "Endpt Geno");
    // The check goes through the setup pane interface and not the frame's class, so it also covers
    // the frame's side of that interface. The default pair is already picked, so closing is
    // allowed without further input.
    Intf<AnalysisPanes::IAnlsSetupPane> setupPane(static_cast<AnalysisPanes::IAnlsSetupPane*>(frame));
    std::string reason;
    EXPECT_TRUE(setupPane->CanClose(reason)) << reason;
}

TEST_F(EndptGenoSetupFrame, TheFirstOkWithAnExternalExperimentLeadsToTheExperimentPage) {
    Intf<BaseStore::IEMRoot> stored = Kit.File("Data/Work", "Baseline", {{483, 533}, {523, 568}});
    // This experiment is created but not filed in a folder, so it cannot turn up in the tree among
    // the baselines.
    Intf<BaseStore::IEMRoot> experiment = Kit.NewExperiment("Genotypes", {{483, 533}, {523, 568}, {450, 500}});
    Intf<EndpointGenoModel::IEndptGenoSetup> setup = NewSetup(experiment.get());
    TEndptGenoSetup* frame = NewFrame();
    frame->SetEMRoot(Rtl::As<BaseStore::IEMRoot>(setup).get());
    ASSERT_TRUE(frame->GetChannels());
    EXPECT_EQ(frame->GetChannels()->GetActiveCount(), 3);
    frame->cbUseExternal->SetChecked(true);
    // The picks themselves are valid; the answer is false because an external experiment is still
    // to be chosen. The frame turns to page 1 and hands its own channel list to that page.
    EXPECT_FALSE(frame->OkToClose());
    EXPECT_EQ(frame->pcOptions->ActivePageIndex(), 1);
    EXPECT_EQ(frame->pnlExtExpPane->GetChannels().get(), frame->GetChannels().get());
    // The analysis measures 450-500 too, which the baseline lacks; a wider baseline is shown.
    Intf<BaseStore::IEMRoot> wide = Kit.File("Data/Work", "Wide baseline", {{450, 500}, {483, 533}, {523, 568}});
    // The wide baseline was filed after the page had been set up, so the tree is built again
    // before it is looked for.
    frame->pnlExtExpPane->Initialize();
    ASSERT_TRUE(OpenFolders(Kit, frame->pnlExtExpPane, "Data/Work"));
    EXPECT_FALSE(frame->pnlExtExpPane->ItemOf(Kit.Node("Data/Work/Baseline").get()));
    ASSERT_TRUE(frame->pnlExtExpPane->ItemOf(Kit.Node("Data/Work/Wide baseline").get()));
    // Nothing chosen: the page stays.
    frame->pnlExtExpPane->Navigator()->Clear();
    // On the experiment page, OK without a selection is refused again, and the frame still has no
    // experiment.
    EXPECT_FALSE(frame->OkToClose());
    EXPECT_FALSE(frame->GetExperiment());
    frame->pnlExtExpPane->SelectNode(Kit.Node("Data/Work/Wide baseline").get());
    Form->Show();
    Pump();
    Shot(Form->Widget(), "setup-external-page.png");
    EXPECT_TRUE(frame->OkToClose());
    ASSERT_TRUE(frame->GetExperiment());
    // The colour compensation box was left unchecked, so the external experiment is accepted
    // without one.
    EXPECT_FALSE(frame->GetColorComp());
    frame->TransferToObject();
    // The numerators come from the first page's default pair, picked out of the three channels. No
    // denominator was set, so the ratio's stays empty.
    EXPECT_EQ(Filters(setup->GetWtChannelRatio()->GetNumerator().get()), "483-533");
    EXPECT_EQ(Filters(setup->GetMutChannelRatio()->GetNumerator().get()), "523-568");
    EXPECT_FALSE(setup->GetWtChannelRatio()->GetDenominator());
    EXPECT_TRUE(setup->GetUseExtExperiment());
    ASSERT_TRUE(setup->GetExtExperiment());
    EXPECT_EQ(Rtl::As<BaseStore::IEMPersistent>(setup->GetExtExperiment())->GetUID(),
              Rtl::As<BaseStore::IEMPersistent>(wide)->GetUID());
}

// A stored calibration of the instrument "SN-CAL" over the filters of the experiment's default format.
Intf<BaseModel::IExternalCC> StoredCalibration(TPanesStore& kit, BaseStore::IEMRoot* experiment) {
    Intf<BaseModel::IExternalCC> ext = Rtl::As<BaseModel::IExternalCC>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("ExtColorCompensation", nullptr, ""));
    Rtl::As<BaseStore::IEMPersistent>(ext)->SetName("Calibration");
    Intf<BaseRuntime::IIntegerList> positions(static_cast<BaseRuntime::IIntegerList*>(Rtl::New<BaseRuntime::TIntegerList>()));
    for (int p : {0, 1}) positions->AddInteger(p);
    Intf<BaseModel::IExperimentDataSource> data = Rtl::As<BaseModel::IExperimentDataSource>(Intf<BaseStore::IEMRoot>(experiment));
    Intf<BaseModel::ISampleSubset> all = Rtl::As<BaseModel::ISampleSubsetList>(data->GetSubsets())->GetDefaultSubset();
    // The calibration takes its data from the experiment's default subset at positions 0 and 1.
    // The smoothed data is then set by hand below, so the compensation can be calculated without a
    // measured run.
    Rtl::As<BaseModel::IExternalCCMutable>(ext)->InitFromExperiment(data.get(), all.get(), positions.get());
    Rtl::As<BaseModel::IExternalCCMutable>(ext)->SetInstrumentId("SN-CAL");
    Intf<BaseModel::IChannelList> channels =
        Rtl::As<BaseModel::IChannelList>(PlateRunKit::ProgramsOf(experiment)->GetDetectionFormat());
    BaseModel::TCCSmoothedDataRec rec;
    // There are two temperature nodes: node 0 is made with 1.0 and 40.0, node 1 with 2.0 and 41.0.
    // The arrays are sized first because the loop assigns by index.
    rec.Fluorescence.SetLength(2);
    rec.Temperature.SetLength(2);
    for (int node = 0; node < 2; ++node) {
        rec.Fluorescence[node] = BaseRuntime::tcUtil::CreateTtcFloatMatrix(2, 2, 1.0 + node);
        rec.Temperature[node] = BaseRuntime::tcUtil::CreateTtcFloatMatrix(1, 1, 40.0 + node);
    }
    rec.CanCompensate = BaseRuntime::TtcBooleanArray{true, true};
    rec.DyeNames.SetLength(2);
    // Each dye is named after the filter of the active channel at the same index, so the
    // experiment's default format needs at least two active channels.
    for (int c = 0; c < 2; ++c) rec.DyeNames[c] = channels->GetActiveItems(c)->GetWaveLengthsDescription();
    ext->GetSmoothedData()->SetData(rec);
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one.
    EXPECT_TRUE(kit.Store.Folder("Data/Work")->AddEntry(Rtl::As<BaseStore::IEMRoot>(ext).get(), ""));
    return ext;
}

TEST_F(EndptGenoSetupFrame, AColourCompensationIsMadeForTheExternalExperimentFromAStoredCalibration) {
    Intf<BaseStore::IEMRoot> baseline = Kit.File("Data/Work", "Baseline", {{483, 533}, {523, 568}});
    Intf<BaseModel::IExperimentDataSource> data = Rtl::As<BaseModel::IExperimentDataSource>(baseline);
    // The run carries the same instrument id as the stored calibration, so the two belong to one
    // instrument.
    data->GetRun()->SetInstrumentID("SN-CAL");
    Intf<BaseModel::IExternalCC> calibration = StoredCalibration(Kit, baseline.get());
    Intf<BaseStore::IEMRoot> experiment = Kit.NewExperiment("Genotypes", {{483, 533}, {523, 568}});
    Intf<EndpointGenoModel::IEndptGenoSetup> setup = NewSetup(experiment.get());
    TEndptGenoSetup* frame = NewFrame();
    frame->SetEMRoot(Rtl::As<BaseStore::IEMRoot>(setup).get());
    frame->cbUseExternal->SetChecked(true);
    EXPECT_FALSE(frame->OkToClose());
    // The node can be selected without opening its folders in the tree first. The box is checked
    // before the second OK, since that call is the one that asks for the calibration.
    frame->pnlExtExpPane->SelectNode(Kit.Node("Data/Work/Baseline").get());
    frame->pnlExtExpPane->cbUseColorComp->SetChecked(true);
    // The chooser is asked while the frame is hidden; a stored calibration of the instrument is picked.
    bool frameHidden = false;
    // The chooser opens inside OkToClose and holds it up, so the timer answers it from there. The
    // frame's visibility has to be read now, because the frame is shown again before the call
    // returns.
    QTimer::singleShot(0, [&] {
        auto* d = ShownDialog<BasePanes::TfrmCCAvailable>();
        if (!d) return;
        frameHidden = !frame->Visible();
        // The finder is replaced so that it hands over the calibration made above; true tells the
        // chooser that one was found. The captured reference stays valid because ClickOK follows
        // while the test's locals are alive.
        d->Finder = [&](bool, Intf<BaseModel::IExternalCC>& found, std::string&) {
            found = calibration;
            return true;
        };
        d->ClickOK();
    });
    EXPECT_TRUE(frame->OkToClose());
    EXPECT_TRUE(frameHidden);
    EXPECT_TRUE(frame->Visible());
    Intf<BaseModel::IColorCompensation> cc = frame->GetColorComp();
    ASSERT_TRUE(cc);
    Intf<BaseModel::IExperimentDataSource> chosen = Rtl::As<BaseModel::IExperimentDataSource>(frame->GetExperiment());
    Intf<BaseStore::IEMList> list = chosen->GetColorCompensations();
    // The new compensation must also be in the chosen experiment's own list, not just held by the
    // frame.
    EXPECT_GE(list->IndexOf(Rtl::As<BaseStore::IEMRoot>(cc).get()), 0);
    // It calculated: the run uses it, and the external experiment has nothing to save for it.
    EXPECT_TRUE(cc->GetIsValid());
    EXPECT_EQ(chosen->GetRun()->GetColorCompObj().get(), cc.get());
    EXPECT_FALSE(Rtl::As<BaseStore::IEMPersistent>(frame->GetExperiment())->GetIsModified());
}

TEST_F(EndptGenoSetupFrame, TheFilterDialogChangesTheRatiosOnlyWhenOkChangedAPick) {
    Intf<BaseStore::IEMRoot> experiment = Kit.NewExperiment("Genotypes", {{483, 533}, {523, 568}, {450, 500}});
    Intf<EndpointGenoModel::IEndptGenoSetup> setup = NewSetup(experiment.get());
    Intf<BaseModel::IChannelList> channels =
        Rtl::As<BaseModel::IChannelList>(PlateRunKit::ProgramsOf(experiment.get())->GetDetectionFormat());
    // These are the setup's own ratio objects, which the dialog changes directly. Channel indices
    // 0, 1 and 2 stand for 483-533, 523-568 and 450-500, and the ratios start on the first two.
    Intf<BaseModel::IChannelRatio> wt = setup->GetWtChannelRatio(), var = setup->GetMutChannelRatio();
    wt->SetNumerator(channels->GetActiveItems(0).get());
    var->SetNumerator(channels->GetActiveItems(1).get());
    // SelectFilterCombo blocks until the dialog closes, so the action is queued first and runs
    // within that call. This is also why capturing it by reference is sound: act lives until run
    // returns.
    auto run = [&](const std::function<void(TEndptGenoFilterDlg*)>& act) {
        QTimer::singleShot(0, [&] {
            if (auto* d = ShownDialog<TEndptGenoFilterDlg>()) act(d);
        });
        return TEndptGenoFilterDlg::SelectFilterCombo(channels.get(), wt.get(), var.get());
    };
    // Cancel, even after another pick.
    EXPECT_FALSE(run([](TEndptGenoFilterDlg* d) {
        d->pnlFilterSelection->lbVarChannels->SetItemIndex(2);
        d->ClickCancel();
    }));
    EXPECT_EQ(Filters(var->GetNumerator().get()), "523-568");
    // OK with the same picks.
    std::string caption;
    bool bottomHidden = false;
    // -2 is neither a list position nor the -1 of an empty choice, so the check below also fails
    // if the action did not run.
    int preselected = -2;
    // The answer means that a pick changed, not that OK was pressed: confirming the same two
    // filters gives false.
    EXPECT_FALSE(run([&](TEndptGenoFilterDlg* d) {
        caption = d->Caption();
        bottomHidden = !d->pnlFilterSelection->pnlAlleleBottom->Visible();
        preselected = d->pnlFilterSelection->lbVarChannels->ItemIndex();
        d->ClickOK();
    }));
    EXPECT_EQ(caption, "Filter Combination");
    EXPECT_TRUE(bottomHidden);
    EXPECT_EQ(preselected, 1);
    EXPECT_EQ(Filters(wt->GetNumerator().get()), "483-533");
    // The same channel twice keeps OK disabled with the reason.
    std::string reason;
    bool refused = false;
    EXPECT_TRUE(run([&](TEndptGenoFilterDlg* d) {
        // Allele X is on index 0, so this makes both alleles use 483-533. After the refusal, index
        // 2 gives allele Y 450-500, and the changed pick makes the call answer true although X
        // stays as it was.
        d->pnlFilterSelection->lbVarChannels->SetItemIndex(0);
        d->UpdateOKState();
        refused = !d->OKEnabled() && !d->ClickOK();
        reason = d->ReasonText();
        d->pnlFilterSelection->lbVarChannels->SetItemIndex(2);
        d->UpdateOKState();
        Pump();
        Shot(d->Widget(), "filter-dialog.png");
        d->ClickOK();
    }));
    EXPECT_TRUE(refused);
    EXPECT_EQ(reason, "Cannot have same filter for Wild Type and Variant.");
    EXPECT_EQ(Filters(wt->GetNumerator().get()), "483-533");
    EXPECT_EQ(Filters(var->GetNumerator().get()), "450-500");
}

// The dialog works on a plain number and needs no store, so this test does without the fixture.
TEST(EndptGenoThresholdDlg, TheValueShowsWithTwoDecimalsAndTextThatIsNoNumberIsRefused) {
    double threshold = 1.5;
    std::string shown, caption, label, reason;
    bool refused = false;
    QTimer::singleShot(0, [&] {
        auto* d = ShownDialog<TThresholdDlg>();
        if (!d) return;
        shown = d->edThreshold->Text();
        caption = d->Caption();
        label = d->lblThreshold->Caption();
        // The text starts with a number but must be refused as a whole; reading it as 1.5 would
        // hide the typing error.
        d->edThreshold->SetText("1.5x");
        d->UpdateOKState();
        refused = !d->OKEnabled() && !d->ClickOK();
        reason = d->ReasonText();
        // Blanks around the number are accepted. 2.25 has an exact binary form, so the later
        // comparison involves no rounding.
        d->edThreshold->SetText(" 2.25 ");
        d->UpdateOKState();
        Shot(d->Widget(), "threshold-dialog.png");
        d->ClickOK();
    });
    EXPECT_TRUE(TThresholdDlg::Execute(threshold));
    EXPECT_EQ(shown, "1.50");
    EXPECT_EQ(caption, "Set Threshold");
    EXPECT_EQ(label, "Threshold");
    EXPECT_TRUE(refused);
    EXPECT_EQ(reason, "Value is not a valid number.");
    EXPECT_DOUBLE_EQ(threshold, 2.25);
    // Cancelled: the value stays.
    QTimer::singleShot(0, [&] {
        // A single-shot timer fires once, so the second dialog needs its own. The threshold still
        // holds 2.25 from the first run, which the cancelled dialog must leave in place.
        if (auto* d = ShownDialog<TThresholdDlg>()) d->ClickCancel();
    });
    EXPECT_FALSE(TThresholdDlg::Execute(threshold));
    EXPECT_DOUBLE_EQ(threshold, 2.25);
}

} // namespace EndptGenoSetupTests
