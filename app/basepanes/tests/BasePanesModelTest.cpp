// The dialogs and bases that work on the experiment model, over the analysis tests' own instrument family: the
// filter-combination and colour-compensation choices in their modal loops, the common sample-editor workflow on
// the experiment's sample information, the chart editor's axis panes and the fluorescence-history chart bar.

#include "app/basepanes/bpControls.h"
#include "app/basepanes/fCCDialogs.h"
#include "app/basepanes/fBasePane.h"
#include "app/basepanes/fChartBases.h"
#include "app/basepanes/fSampleEditorWorkflowCommon.h"
#include "app/basepanes/fSingleChannelSelectionToolbar.h"

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/impCompressable.h"
#include "model/samples/impZDSample.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/Raises.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/charts/impZDChartBaseProperties.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/ZDdxFloatEdit.h"
#include "ui/shell/samples/uEMTableBroker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <filesystem>

namespace BasePanesModelTests {

using namespace AnalysisKit;
using namespace BasePanes;
using BaseStore::IEMList;
using BaseStore::IEMRoot;
using Rtl::Intf;

// A picture of the widget for people to look at (build folder, screenshots/basepanes).
void Shoot(QWidget* widget, const std::string& name) {
    // The pictures land under the directory the test run starts in. create_directories accepts
    // folders that exist, so repeated calls need no check.
    const std::filesystem::path shots = std::filesystem::current_path() / "screenshots" / "basepanes";
    std::filesystem::create_directories(shots);
    widget->grab().save(QString::fromStdString((shots / (name + ".png")).string()));
}

// Gets from Qt's active modal widget to the UiKit control behind it and from there to T by a
// checked cast, so a dialog of another class gives null. It has meaning while a modal loop runs,
// which is why the tests call it from a timer set before the dialog opens.
template <class T>
T* ActiveDialog() {
    return dynamic_cast<T*>(UiKit::TControl::FromWidget(QApplication::activeModalWidget()));
}

// Builds a model world for each test: two loaded modules, one experiment with eight sample infos
// and a frame that owns the panes. Experiment is a plain pointer taken from Root and does not keep
// the object alive, so it must not be used longer than Root is held.
class BasePanesModel : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        Framework.Load("KORAL_Experiment_Model");
        Framework.Manager->AfterLoad();
        Root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run 3");
        Experiment = ObjectOf<TKitExperiment>(Root);
        ASSERT_NE(Experiment, nullptr);
        Info = Experiment->GetAnalysisAndSampleInfo();
        Info->SetSampleInfoCount(8);
        Owner = Rtl::New<UiKit::TFrame>(nullptr);
    }
    void TearDown() override {
        // The frame goes first, so the panes it owns are destroyed while the model objects they
        // refer to still exist. The event rounds then let deferred work run before the fixture
        // drops its interfaces, and Root is finalized last.
        Owner->Free();
        for (int i = 0; i < 5; ++i) Core::processPending();
        Info = nullptr;
        Experiment = nullptr;
        if (Root) Root->Finalize();
        Root = nullptr;
    }
    Intf<BaseModel::IDetectionFormat> Format() { return Experiment->Run()->Format; }
    Intf<BaseModel::IChannel> Channel(int i) {
        return Rtl::As<BaseModel::IChannelList>(Format())->GetActiveItems(i);
    }
    Intf<IEMList> CCList() { return Experiment->GetColorCompensations(); }
    Intf<BaseModel::IProperty> Prop(int position, const std::string& type) {
        return Info->FindSampleInfoAt(position)->PropertyByType(type, -1);
    }
    // Collects samples by position. IndexOfPosition turns a position into an index of the sample
    // list, since the two need not agree. The new list does not own its items, so dropping it
    // leaves the experiment's samples as they are.
    Intf<IEMList> SamplesAt(const std::vector<int>& positions) {
        Intf<IEMList> samples = Experiment->GetSamples();
        Intf<IEMList> list = Rtl::Supports<IEMList>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("EMList", nullptr, ""));
        list->SetOwnsItems(false);
        auto pos = Rtl::Supports<BaseModel::ISamplePosList>(samples);
        for (int p : positions) list->Add(samples->GetItems(pos->IndexOfPosition(p)).get(), false);
        return list;
    }
    TnTest::TServiceHarness Framework;
    Intf<IEMRoot> Root;
    TKitExperiment* Experiment = nullptr;
    Intf<BaseModel::IAnlsAndSampleInfo> Info;
    UiKit::TFrame* Owner = nullptr;
};

// Drives the toolbar by each of its ways in and counts the events. With the kit's three channels
// the picks go 0 (first fill), 1 (set in code), 2 (by the user) and none (no format), which makes
// four events; the repeated channel and the repeated format add none.
TEST_F(BasePanesModel, TheChannelToolbarOffersTheFormatsChannelsAndTellsEachNewPick) {
    auto* bar = Rtl::New<TSingleChannelSelectionToolbar>(Owner);
    bar->SetParent(Owner);
    std::vector<Intf<BaseModel::IChannel>> heard;
    bar->OnChannelChanged = [&](TSingleChannelSelectionToolbar* sender, BaseModel::IChannel* channel) {
        EXPECT_EQ(sender, bar);
        heard.emplace_back(channel);
    };
    EXPECT_EQ(bar->GetSelectedChannel(), nullptr);
    bar->SetDetectionFormat(Format().get());
    const std::int32_t count = Rtl::As<BaseModel::IChannelList>(Format())->GetActiveCount();
    ASSERT_GE(count, 2);
    ASSERT_EQ(bar->cbChannels->ItemCount(), count);
    EXPECT_EQ(bar->cbChannels->Items(1), Channel(1)->GetWaveLengthsDescription());
    ASSERT_EQ(heard.size(), 1u) << "the first channel is picked";
    EXPECT_EQ(heard[0], Channel(0));
    bar->SetSelectedChannel(Channel(1).get());
    EXPECT_EQ(bar->cbChannels->ItemIndex(), 1);
    bar->SetSelectedChannel(Channel(1).get());
    EXPECT_EQ(heard.size(), 2u) << "the same channel again tells nothing";
    // SelectItem stands for the user here: it runs the combo's OnChange, which leads to Pick,
    // whereas SetSelectedChannel calls Pick directly.
    bar->cbChannels->SelectItem(count - 1);
    EXPECT_EQ(bar->GetSelectedChannel(), Channel(count - 1)) << "the user's pick";
    // The list is cleared and filled again, but the previous channel is found at its index, so
    // Pick sees the channel it already holds and stays silent.
    bar->SetDetectionFormat(Format().get());
    EXPECT_EQ(bar->GetSelectedChannel(), Channel(count - 1)) << "the same format keeps the pick";
    EXPECT_EQ(heard.size(), 3u);
    // Without a format there is no channel list: the combo stays empty after the clear, Pick gets
    // -1 and reports a null channel.
    bar->SetDetectionFormat(nullptr);
    EXPECT_EQ(bar->cbChannels->ItemCount(), 0);
    EXPECT_EQ(bar->GetSelectedChannel(), nullptr);
    EXPECT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard.back(), nullptr);
}

// Runs the dialog twice in its real modal loop. SelectFilter takes the two channels as variables,
// shows them as the preset choice and writes the new choice back when OK is accepted.
TEST_F(BasePanesModel, TheFilterCombinationIsChosenAmongTheRunsChannels) {
    Intf<BaseModel::IChannel> numerator = Channel(1), denominator;
    std::vector<std::string> offered;
    std::string sameReason;
    // SelectFilter does not return before the dialog closes, so what the user does is queued first
    // and runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dlg = ActiveDialog<TfrmSelectFilter>();
        ASSERT_NE(dlg, nullptr);
        offered = dlg->cbDenominator->ItemTexts();
        // The denominator list starts with None, so its indexes are one higher than the channel's:
        // Dye 1 is 2 and Dye 2 is 3. In the numerator list channel 1 stands at 1.
        EXPECT_EQ(dlg->cbNumerator->ItemIndex(), 1);
        EXPECT_EQ(dlg->cbDenominator->ItemIndex(), 0);
        // Entry 2 is Dye 1, which is the numerator already, so OK is refused and the dialog stays
        // open for the next choice.
        dlg->cbDenominator->SetItemIndex(2);
        sameReason = dlg->ReasonText();
        EXPECT_FALSE(dlg->ClickOK());
        dlg->cbDenominator->SetItemIndex(3);
        Shoot(dlg->Widget(), "select-filter");
        dlg->ClickOK();
    });
    ASSERT_TRUE(SelectFilter(Format().get(), numerator, denominator));
    EXPECT_EQ(offered, (std::vector<std::string>{"None", "Dye 0", "Dye 1", "Dye 2"}));
    EXPECT_EQ(sameReason, "The numerator and the denominator must be different channels.");
    EXPECT_EQ(numerator->GetDescription(), "Dye 1");
    ASSERT_TRUE(denominator);
    EXPECT_EQ(denominator->GetDescription(), "Dye 2");
    // Cancelled: the variables stay.
    QTimer::singleShot(0, [&] {
        auto* dlg = ActiveDialog<TfrmSelectFilter>();
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->cbDenominator->ItemIndex(), 3);
        dlg->cbNumerator->SetItemIndex(0);
        dlg->ClickCancel();
    });
    EXPECT_FALSE(SelectFilter(Format().get(), numerator, denominator));
    EXPECT_EQ(numerator->GetDescription(), "Dye 1");
    // Without channels nothing can be chosen.
    Rtl::TOwned<TfrmSelectFilter> empty = Rtl::NewOwned<TfrmSelectFilter>(nullptr);
    empty->Setup(nullptr, nullptr, nullptr);
    EXPECT_FALSE(empty->OKEnabled());
    EXPECT_EQ(empty->ReasonText(), "The run has no channels to choose from.");
}

// The compensation passed in is both the preset and the result: b, second in the list, comes up as
// index 1, and picking index 0 puts A in the variable. A cancelled second run leaves A there.
TEST_F(BasePanesModel, ACompensationInUseIsChosenFromTheExperimentsList) {
    Rtl::TOwned<TfrmCCSelected> none = Rtl::NewOwned<TfrmCCSelected>(nullptr);
    none->Setup(CCList().get(), Format().get(), nullptr);
    EXPECT_EQ(none->ReasonText(), "The experiment has no color compensation.");
    Intf<TKitCC> a = NewCC("A"), b = NewCC("B");
    CCList()->Add(a->AsEMRoot());
    CCList()->Add(b->AsEMRoot());
    Intf<BaseModel::IColorCompensation> cc(static_cast<BaseModel::IColorCompensation*>(b.get()));
    std::vector<std::string> names;
    int preset = -2;
    QTimer::singleShot(0, [&] {
        auto* dlg = ActiveDialog<TfrmCCSelected>();
        ASSERT_NE(dlg, nullptr);
        names = dlg->lbCompensations->Items();
        preset = dlg->lbCompensations->ItemIndex();
        dlg->lbCompensations->SetItemIndex(0);
        Shoot(dlg->Widget(), "cc-selected");
        dlg->ClickOK();
    });
    ASSERT_TRUE(CCSelected(CCList().get(), Format().get(), cc));
    EXPECT_EQ(names, (std::vector<std::string>{"Kit CC A", "Kit CC B"}));
    EXPECT_EQ(preset, 1);
    EXPECT_EQ(cc->GetId(), "A");
    QTimer::singleShot(0, [&] { ActiveDialog<TfrmCCSelected>()->ClickCancel(); });
    EXPECT_FALSE(CCSelected(CCList().get(), Format().get(), cc));
    EXPECT_EQ(cc->GetId(), "A");
}

// Leads the dialog through its refusals one by one: no run, nothing found, an instrument that does
// not fit and at last a compensation that fits but cannot be made. The dialog is not shown
// modally; each ClickOK is a complete attempt.
TEST_F(BasePanesModel, AStoredCompensationMustBeFoundAndFitTheRunsInstrument) {
    Rtl::TOwned<TfrmCCAvailable> dlg = Rtl::NewOwned<TfrmCCAvailable>(nullptr);
    dlg->Setup(CCList().get(), nullptr, nullptr);
    EXPECT_EQ(dlg->ReasonText(), "The experiment has no run to compensate.");
    Intf<BaseModel::IBaseRun> run = Experiment->GetRun();
    dlg->Setup(CCList().get(), run.get(), nullptr);
    EXPECT_TRUE(dlg->OKEnabled());
    Intf<TKitExternalCC> external(Rtl::New<TKitExternalCC>());
    std::vector<bool> browsed;
    bool answer = false;
    // Takes the place of the search. It records whether browsing was asked for, and answer
    // switches between failing with an error text and handing out the external compensation.
    dlg->Finder = [&](bool browse, Intf<BaseModel::IExternalCC>& found, std::string& error) {
        browsed.push_back(browse);
        if (!answer) {
            error = "No Color Compensations for Instrument \"Cycler 7\"";
            return false;
        }
        found = Intf<BaseModel::IExternalCC>(external.get());
        return true;
    };
    EXPECT_FALSE(dlg->ClickOK());
    EXPECT_EQ(dlg->lblError->Caption(), "No Color Compensations for Instrument \"Cycler 7\"");
    answer = true;
    // From here the finder is asked to browse and does find something, but the compensation is
    // still for another instrument: the finding and the fitting are separate checks.
    dlg->rbBrowse->Click();
    EXPECT_FALSE(dlg->ClickOK());
    EXPECT_EQ(dlg->lblError->Caption(), "Cannot apply a CC with a different instrument ID.");
    EXPECT_EQ(browsed, (std::vector<bool>{false, true}));
    // One that fits is made into a compensation of the run: this one can compensate none of its channels.
    external->Universal = true;
    // Universal lets the compensation pass the instrument check. The making then raises, and the
    // exception leaves ClickOK, so nothing is created and the modal result stays mrNone.
    EXPECT_EQ(TnTest::MessageOf<BaseModel::EColorCompensation>([&] { dlg->ClickOK(); }), "no overlap in the tests");
    EXPECT_EQ(external->Overlaps, 1);
    EXPECT_FALSE(dlg->Created());
    EXPECT_EQ(dlg->ModalResult(), mrNone);
}

// Follows a name from the edit to the samples. The edit shows the name the selected samples share,
// or nothing when they differ, and a typed text is written to them when the editing ends. Position
// 3 is outside the selection and serves as the control.
TEST_F(BasePanesModel, TheCommonWorkflowGivesOneTypedNameToTheSelectedSamples) {
    auto* selection = Rtl::New<BaseViews::TSelectionList>(Owner);
    auto* source = Rtl::New<BaseViews::TAnlsInfoObjectSource>(Owner);
    source->SetAnalysisAndSampleInfo(Info.get());
    source->SetSelectedSamples(SamplesAt({0, 1, 2}).get());
    source->SetSelection(selection);
    source->SetActive(true);
    selection->UpdateDimensions(3, 1);
    selection->SelectAll(BaseViews::sdAll);
    auto* flow = Rtl::New<TSampleEditorWorkflowCommon>(Owner);
    flow->SetAnalysisAndSampleInfo(Info.get());
    flow->SetAnalysisInfoObjectSource(source);
    EXPECT_NE(std::find(flow->WorkflowPropertyTypeNames().begin(), flow->WorkflowPropertyTypeNames().end(),
                        std::string("Sample Name")),
              flow->WorkflowPropertyTypeNames().end());
    for (int p : {0, 1, 2}) Prop(p, "Sample Name")->SetAsString("Std");
    flow->refreshDataValues();
    EXPECT_EQ(flow->editName->Text(), "Std");
    Prop(2, "Sample Name")->SetAsString("Other");
    flow->refreshDataValues();
    EXPECT_EQ(flow->editName->Text(), "");
    // Leaving the edit without typing changes nothing.
    flow->DoNameChanged();
    EXPECT_EQ(Prop(2, "Sample Name")->GetAsString(), "Other");
    const std::string unselected = Prop(3, "Sample Name")->GetAsString();
    auto* edit = static_cast<QLineEdit*>(flow->editName->Widget());
    // Qt's setText does not emit textEdited, which stands for typing, so the test emits it itself;
    // editingFinished likewise comes by hand, as no key or focus event occurs.
    edit->setText("Unknown 1");
    Q_EMIT edit->textEdited(edit->text());
    EXPECT_TRUE(flow->NameChanged());
    Q_EMIT edit->editingFinished();
    for (int p : {0, 1, 2}) EXPECT_EQ(Prop(p, "Sample Name")->GetAsString(), "Unknown 1") << p;
    EXPECT_EQ(Prop(3, "Sample Name")->GetAsString(), unselected);
    EXPECT_FALSE(flow->NameChanged());
    // Rights: read-only disables the edit; the replicate commands need edit-all.
    flow->SetReadOnly(true);
    EXPECT_FALSE(flow->editName->Enabled());
    EXPECT_FALSE(flow->btnReplicates->Enabled());
    flow->SetReadOnly(false);
    flow->SetEditAll(true);
    EXPECT_TRUE(flow->editName->Enabled());
    EXPECT_TRUE(flow->btnReplicates->Enabled());
    flow->pmReplicates->Prepare();
    EXPECT_EQ(flow->pmReplicates->VisibleCaptions(),
              (std::vector<std::string>{"Make Replicates", "Auto Replicate", "Clear Replicates"}));
    // The flow lets go of the source while both exist; the two are freed with Owner later.
    flow->SetAnalysisInfoObjectSource(nullptr);
}

// The editor keeps each scale twice: in XScale and YScale, and in the panes casX and casY that the
// user sees. LoadScalePanes copies to the panes and StoreScalePanes copies back, so an edit in a
// pane reaches the scale through the store.
TEST_F(BasePanesModel, TheChartEditorsAxisPanesCarryTheScalesAndTheBarNamesTheRatio) {
    Rtl::TOwned<TZDBaseChartEditor> editor = Rtl::NewOwned<TZDBaseChartEditor>(nullptr);
    EXPECT_FALSE(editor->XScale.Automatic->Visible());
    // OK and Cancel stand below the axis panes, inside the window; the kind's placeholder waits hidden.
    for (int i = 0; i < editor->ControlCount(); ++i)
        if (auto* button = dynamic_cast<UiKit::TButton*>(editor->Controls(i))) {
            EXPECT_GE(button->Top(), editor->casY->Top() + editor->casY->Height()) << button->Caption();
            EXPECT_LE(button->Top() + button->Height(), editor->ClientHeight()) << button->Caption();
        }
    EXPECT_FALSE(editor->pnlChartTypePlaceholder->Visible());
    editor->XScale.Automatic->SetChecked(false);
    editor->XScale.Minimum->SetText("1.5");
    editor->XScale.Maximum->SetText("40");
    editor->YScale.Automatic->SetChecked(true);
    editor->LoadScalePanes();
    EXPECT_DOUBLE_EQ(editor->casX->editMin->Value(), 1.5);
    EXPECT_DOUBLE_EQ(editor->casX->editMax->Value(), 40);
    // Automatic decides whether the limits can be typed: it is off for X, so the limits are open,
    // and on for Y, so they are closed.
    EXPECT_TRUE(editor->casX->editMin->Enabled());
    EXPECT_FALSE(editor->casY->editMin->Enabled());
    editor->casX->editMax->SetValue(45);
    editor->casY->chkAutomatic->SetChecked(false);
    EXPECT_TRUE(editor->casY->editMax->Enabled());
    editor->StoreScalePanes();
    EXPECT_EQ(editor->XScale.Maximum->Text(), "45");
    EXPECT_FALSE(editor->YScale.Automatic->Checked());
    // Without a chart there are no preferences to edit.
    editor->SetChart(nullptr);
    EXPECT_FALSE(editor->Execute());
    // The float fields take the concentration format as the amplification editor asks.
    editor->casY->editMin->SetFloatFormat(BaseModel::zdfConcentration);
    EXPECT_EQ(editor->casY->editMin->FloatFormat(), BaseModel::zdfConcentration);

    // The chart bar: made by class name, it names the ratio's channel.
    UiKit::TComponentClass cls = UiKit::FindComponentClass("TFluorHistChartBar");
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(cls->Class->Supports(BaseViews::IZDChartBar::IID));
    auto* bar = dynamic_cast<TFluorHistChartBar*>(cls->Create(Owner));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->cbXAxis->ItemTexts()[0], "Cycles");
    Intf<BaseModel::IChannelRatio> ratio =
        Rtl::As<BaseModel::IChannelRatio>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("ChannelRatio", nullptr, ""));
    ratio->Initialize(Format().get(), true, false);
    ratio->SetNumerator(Channel(2).get());
    bar->ChannelRatioChanged(ratio.get(), false);
    EXPECT_EQ(bar->lblChannel->Caption(), "Channel: " + ratio->AsString());
    bar->AxisTypeChanged(BaseViews::fhxCycles, BaseViews::fhxTemperature);
    // Index 0 is Cycles, as the item texts showed, and the temperature axis is entry 2.
    EXPECT_EQ(bar->cbXAxis->ItemIndex(), 2);
    // Without a chart the choice goes nowhere and raises nothing.
    bar->cbXAxis->SetItemIndex(0);
    EXPECT_FALSE(bar->Settings());
}

// A designed chart without the zoom buttons of a descendant's own.
class TPlainChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TPlainChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

// A chart editor of one chart kind: it takes its line property of each new settings level.
class TLineChartEditor : public TZDBaseChartEditor {
    TN_CLASS(TLineChartEditor, TZDBaseChartEditor)
public:
    using TZDBaseChartEditor::TZDBaseChartEditor;
    // The old and new level of each change, in order. The pointers hold no reference and serve for
    // comparing addresses.
    std::vector<std::pair<BaseStore::IAppProperty*, BaseStore::IAppProperty*>> Levels;
    Intf<BaseStore::IAppProperty> Line;

protected:
    // Runs the base handling, notes the change and fetches the line property of the new level,
    // which needProperty finds or makes. With a null new level needProperty gives nothing, so Line
    // is cleared when the chart goes.
    void doSettingsLevelChanged(BaseStore::IAppProperty* oldLevel, BaseStore::IAppProperty* newLevel) override {
        TZDBaseChartEditor::doSettingsLevelChanged(oldLevel, newLevel);
        Levels.emplace_back(oldLevel, newLevel);
        Line = needProperty(newLevel, BaseModel::IChartLineProperty::IID, &BaseViews::TChartLineProperty::StaticClass());
    }
};

// Setting a chart makes the chart's own property the settings level and tells it once through
// doSettingsLevelChanged. needProperty is then checked as find-or-make: a second request returns
// the same object and the child count stays, a class that does not support the asked interface
// adds nothing, and a null level gives null.
TEST_F(BasePanesModel, TheChartEditorsSettingsLevelIsTheChartsPropertyWhoseKindsPropertyIsMadeWhenMissing) {
    auto* chart = Rtl::New<TPlainChart>(Owner);
    Rtl::TOwned<TLineChartEditor> editor = Rtl::NewOwned<TLineChartEditor>(nullptr);
    editor->SetChart(chart);
    Intf<BaseStore::IAppProperty> level = chart->GetAppProperty();
    ASSERT_TRUE(level);
    EXPECT_EQ(editor->GetSettingsLevel().get(), level.get());
    ASSERT_EQ(editor->Levels.size(), 1u);
    EXPECT_EQ(editor->Levels[0].first, nullptr);
    EXPECT_EQ(editor->Levels[0].second, level.get());
    // Made of the class and added to the level, then found there.
    ASSERT_TRUE(editor->Line);
    EXPECT_TRUE(Rtl::Supports<BaseModel::IChartLineProperty>(editor->Line));
    EXPECT_EQ(level->FindProperty("", BaseModel::IChartLineProperty::IID).get(), editor->Line.get());
    // Counted after the line property was made, so a second one made by mistake would raise the
    // number.
    const std::int32_t children = level->GetProperties()->GetCount();
    EXPECT_EQ(TZDBaseChartEditor::needProperty(level.get(), BaseModel::IChartLineProperty::IID,
                                               &BaseViews::TChartLineProperty::StaticClass())
                  .get(),
              editor->Line.get());
    EXPECT_EQ(level->GetProperties()->GetCount(), children);
    // The same chart again changes nothing.
    editor->SetChart(chart);
    EXPECT_EQ(editor->Levels.size(), 1u);
    // A class that makes no such property adds nothing; no level, no property.
    EXPECT_FALSE(TZDBaseChartEditor::needProperty(level.get(), BaseModel::IChartPointProperty::IID,
                                                  &BaseViews::TChartTitleProperty::StaticClass()));
    EXPECT_EQ(level->GetProperties()->GetCount(), children);
    EXPECT_FALSE(TZDBaseChartEditor::needProperty(nullptr, BaseModel::IChartLineProperty::IID,
                                                  &BaseViews::TChartLineProperty::StaticClass()));
    // Without a chart the editor edits no level.
    editor->SetChart(nullptr);
    ASSERT_EQ(editor->Levels.size(), 2u);
    EXPECT_EQ(editor->Levels[1].first, level.get());
    EXPECT_EQ(editor->Levels[1].second, nullptr);
    EXPECT_FALSE(editor->Line);
    EXPECT_FALSE(editor->GetSettingsLevel());
}

// A pane on a named object whose template commands the test drives.
class TTemplatePane : public TTemplateAwarePane {
    TN_CLASS(TTemplatePane, TTemplateAwarePane)
public:
    using TTemplateAwarePane::TTemplateAwarePane;
    int Applied = 0;
    void TemplateApplied() override {
        ++Applied;
        TTemplateAwarePane::TemplateApplied();
    }
};

// Takes a template from one experiment and applies it to another through two panes. The first
// checks the object's permission itself and refuses with a general text; the base pane leaves the
// check to the object, whose own disabler text then arrives as the exception.
TEST_F(BasePanesModel, ATemplateIsAppliedToThePanesObjectWhenBothAllowIt) {
    Intf<BaseStore::IEMTemplate> tpl =
        Rtl::As<BaseStore::IEMTemplate>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("Template", nullptr, ""));
    tpl->ExtractFrom(Root.get(), "");
    EXPECT_EQ(tpl->GetOriginalSource(), "Run 3");
    // A second experiment besides the fixture's Root; TearDown does not know it, so the test
    // finalizes it at its end.
    Intf<IEMRoot> targetRoot = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Target");
    auto* target = ObjectOf<TKitExperiment>(targetRoot);
    ASSERT_NE(target, nullptr);
    auto* pane = Rtl::New<TTemplatePane>(Owner);
    pane->SetEMRoot(targetRoot.get());
    pane->Initialize();
    // The object refuses while its templates are disabled: the pane does not offer it.
    target->SetTemplateDisabler("Templates are off for this object.");
    // The action's state is worked out in this call, so it follows each change of the disabler
    // before the state is read.
    pane->EvaluateAccessRights();
    EXPECT_FALSE(pane->actApplyTemplate->Enabled);
    EXPECT_EQ(TnTest::MessageOf<BaseModel::EEMException>([&] { pane->ApplyTemplate(tpl.get()); }),
              "Templates cannot be applied to this object here.");
    target->SetTemplateDisabler("");
    pane->EvaluateAccessRights();
    EXPECT_TRUE(pane->actApplyTemplate->Enabled);
    pane->ApplyTemplate(tpl.get());
    EXPECT_EQ(pane->Applied, 1);
    EXPECT_EQ(pane->GetTitle(), target->GetName());
    // The base template pane asks the object, whose refusal comes back with its reasons.
    auto* base = Rtl::New<TBaseTemplateAwarePane>(Owner);
    base->SetEMRoot(targetRoot.get());
    base->Initialize();
    target->SetTemplateDisabler("Templates are off for this object.");
    EXPECT_EQ(TnTest::MessageOf<BaseModel::EEMException>([&] { base->ApplyTemplate(tpl.get()); }),
              "Templates are off for this object.");
    // Without an application object nothing is chosen or saved.
    EXPECT_FALSE(base->ChooseAndApplyTemplate());
    EXPECT_FALSE(base->SaveAsTemplate());
    targetRoot->Finalize();
}

} // namespace BasePanesModelTests
