// The plate family's sample selector and sample container over a 96-well plate experiment: the plate's size from
// the block type or from the sample count, write-back of well changes only outside rebuilds, the subset
// drop-down through renames and deletions, the top bar's docking, printing without and with printers, the
// information lines in the wells, and the container's rows and columns.

#include "instrument/plate/impVKTExpModel.h"
#include "platform/ui/uikit/Dialogs.h"
#include "ui/instrument/plate/fVKTSampleSelector.h"
#include "ui/instrument/testsupport/InstrumentPaneHarness.h"
#include "ui/viewkit/CUIControls.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace VKTSampleSelectorTests {

using namespace VKTPanes;
using BaseStore::IEMList;
using BaseStore::IEMRoot;
using Rtl::Intf;
namespace BM = BaseModel;

// Five passes rather than one, because handling one pending event can queue another, as with a
// rename that reaches the drop-down or a form that is shown and then painted.
void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

// The information of an analysis: per position a few lines "name: value" in a colour.
class TInfoItem : public Rtl::TInterfacedObject, public BM::ISocketInfoItem {
    TN_CLASS(TInfoItem, Rtl::TInterfacedObject, BM::ISocketInfoItem)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TInfoItem(std::string name, std::string value, std::int32_t color)
        : Name(std::move(name)), Value(std::move(value)), Color(color) {}
    std::int32_t GetColor() override { return Color; }
    std::string GetName() override { return Name; }
    std::string GetValue() override { return Value; }
    void SetValue(const std::string& value) override { Value = value; }
    std::string Name, Value;
    std::int32_t Color;
};
class TInfo : public Rtl::TInterfacedObject, public BM::ISocketInfo {
    TN_CLASS(TInfo, Rtl::TInterfacedObject, BM::ISocketInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::int32_t GetCount() override { return static_cast<std::int32_t>(Items.size()); }
    // at() turns an index outside the list into an exception that fails the test, where operator[]
    // would read past the end.
    Intf<BM::ISocketInfoItem> GetSocketItems(std::int32_t i) override { return Items.at(static_cast<std::size_t>(i)); }
    std::vector<Intf<BM::ISocketInfoItem>> Items;
};
// Stands in for an analysis' results, so the tests know the exact text of each line in a well. The
// values depend on the position alone.
class TInfoList : public Rtl::TInterfacedObject, public BM::ISocketInfoList {
    TN_CLASS(TInfoList, Rtl::TInterfacedObject, BM::ISocketInfoList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Positions 0 .. count - 1 with the lines "Ct", "Call" and "Conc" (the last one of the value text).
    TInfoList(int count, const std::string& conc) {
        for (int p = 0; p < count; ++p) {
            Intf<TInfo> info(Rtl::New<TInfo>());
            // The value repeats every ten positions: position 3 gives 20 + 3 = "23.5", and so does
            // position 13, since 13 % 10 is 3.
            info->Items.emplace_back(Rtl::New<TInfoItem>("Ct", std::to_string(20 + p % 10) + ".5", 0x0000FF));
            // Odd positions read "Pos" and even ones "Neg", so position 3 has "Pos" and position 0
            // "Neg".
            info->Items.emplace_back(Rtl::New<TInfoItem>("Call", p % 2 ? "Pos" : "Neg", UiKit::clNone));
            info->Items.emplace_back(Rtl::New<TInfoItem>("", conc, 0x00FF00));
            // The vector stores the interface type, so a second reference is made from the object.
            // It keeps the info alive when the local one goes out of scope at the end of the pass.
            Items.push_back(Intf<BM::ISocketInfo>(info.get()));
        }
    }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(Items.size()); }
    Intf<BM::ISocketInfo> GetSocketInfoItems(std::int32_t p) override { return Items.at(static_cast<std::size_t>(p)); }
    // Listeners are dropped, so altering Items after the list has been handed over tells nobody.
    // The tests pass a whole new list to SetSocketInfoList instead.
    void AddChgListener(Rtl::IInterface*) override {}
    void RemoveChgListener(Rtl::IInterface*) override {}
    std::vector<Intf<BM::ISocketInfo>> Items;
};

// Gives each test a fresh experiment of 96 samples, its block type, and a form holding an empty
// selector. The tests hand over subsets, samples and container themselves, because the order and
// manner of doing so is part of what they check.
class VKTSampleSelector : public InstrumentPaneHarness::TInstrumentPaneTest {
protected:
    // A failed ASSERT leaves this method early and the test body is then skipped, but TearDown
    // still runs. That is why TearDown checks Form before freeing it.
    void SetUp() override {
        InstrumentPaneHarness::TInstrumentPaneTest::SetUp();
        // The hook reads Printers each time it is called, so a test can add a printer later
        // without setting the hook again. It captures this fixture and therefore has to be cleared
        // in TearDown.
        UiKit::SetPrinterListHook([this] { return Printers; });
        Experiment = PlateRunKit::NewAmplificationExperiment("Selector", "Green only", 2);
        ASSERT_TRUE(Experiment);
        Samples = Rtl::As<BM::IExperimentDataSource>(Experiment)->GetSamples();
        ASSERT_EQ(Samples->GetCount(), 96);
        Block = PlateRunKit::ProgramsOf(Experiment.get())->GetBlockType();
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(0, 0, 700, 460);
        // The form is the selector's owner as well as its parent, so TearDown frees the form and
        // has no separate step for the selector.
        Selector = Rtl::New<TfrmVKTSampleSelector>(Form);
        Selector->SetParent(Form);
        Selector->SetBounds(0, 0, 700, 460);
    }
    // The order matters: the hooks go first because they point into the fixture or a test's
    // locals. The form is freed while block, samples and experiment are still held, and Pump lets
    // events left over from that run before the data is released.
    void TearDown() override {
        UiKit::SetPrinterListHook(nullptr);
        UiKit::SetDialogShownHook(nullptr);
        if (Form) Form->Free();
        Pump();
        Block = nullptr;
        Samples = nullptr;
        Experiment = nullptr;
        InstrumentPaneHarness::TInstrumentPaneTest::TearDown();
    }
    // The default subset and named ones of those positions, over a sample list.
    static Intf<IEMList> NewSubsets(IEMList* samples, const std::vector<std::vector<int>>& named) {
        Intf<IEMList> list =
            Rtl::Supports<IEMList>(BM::intDUDuvModelSvc::ExpModel()->CreateObject("SampleSubsetList", nullptr, ""));
        auto* subsets = Rtl::As<BM::ISampleSubsetList>(list).get();
        // The default subset is made first and so takes index 0; the named ones follow from 1.
        // With {{1}, {2}} the list holds the default, "Set 1" at index 1 and "Set 2" at index 2,
        // which are the indices the tests select by.
        subsets->CreateDefaultSubset(Rtl::As<BM::ISampleList>(Intf<IEMList>(samples)).get(), "");
        int n = 0;
        for (const auto& positions : named) {
            Intf<BM::ISampleSubset> s = subsets->AddNewItem("Set " + std::to_string(++n), true, false, false);
            for (int p : positions) s->AddSample(p, false);
        }
        return list;
    }
    // Builds a sample list of any length, for plates the experiment does not offer. Names count
    // from one and positions from zero: with a count of 10 the last sample is "S10" at position 9.
    static Intf<IEMList> NewSamples(int count) {
        Intf<IEMList> list = Rtl::Supports<IEMList>(BM::intDUDuvModelSvc::ExpModel()->CreateObject("SampleList", nullptr, ""));
        for (int i = 0; i < count; ++i) {
            Intf<BM::IEMSample> s = Rtl::Supports<BM::IEMSample>(
                BM::intDUDuvModelSvc::ExpModel()->CreateObject("EMSample", nullptr, "S" + std::to_string(i + 1)));
            s->SetPosition(i);
            list->Add(Rtl::Supports<IEMRoot>(s).get(), true);
        }
        return list;
    }
    Intf<Rtl::IInterface> SelectorInfo() {
        Intf<IEMRoot> made = BM::intDUDuvModelSvc::ExpModel()->CreateObject("VKTSelectorInfo", nullptr, "");
        // The block type is set on the implementing class, so the object behind the interface is
        // needed. If the cast fails the info is returned without a block type, which the container
        // check in the 96-well test would show.
        auto* info = dynamic_cast<VKTModel::impVKTExpModel::TVKTSelectorInfo*>(made->GetObject());
        if (info) info->SetBlockType(Block.get());
        return Intf<Rtl::IInterface>(made);
    }
    // The working samples' positions, in order.
    std::vector<int> Working() {
        std::vector<int> p;
        for (int i = 0; i < Selector->WorkingSamples()->GetCount(); ++i)
            p.push_back(Rtl::As<BM::IEMSamplePosition>(Selector->WorkingSamples()->GetItems(i))->GetPosition());
        // Sorting makes the comparisons independent of the list's own order, which may change when
        // a sample is taken out and put back.
        std::sort(p.begin(), p.end());
        return p;
    }
    // Saves a picture for people to look at; the check is that the file could be written, not what
    // it shows. The form has to be shown and its events handled before the grab, or the layout
    // might not be finished. A file of the same name is overwritten.
    void Shot(UiKit::TControl* control, const std::string& name) {
        const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "vktpanes";
        std::filesystem::create_directories(folder);
        Form->Show();
        Pump();
        EXPECT_TRUE(control->Widget()->grab().toImage().save(QString::fromStdString((folder / name).string())));
    }
    Intf<IEMRoot> Experiment;
    Intf<IEMList> Samples;
    Intf<VKTModel::intVKTExpModel::IVKTBlockType> Block;
    UiKit::TForm* Form = nullptr;
    TfrmVKTSampleSelector* Selector = nullptr;
    // Empty at the start, which means a machine without printers.
    std::vector<std::string> Printers;
};

TEST_F(VKTSampleSelector, A96WellBlockGivesTwelveByEightAndTheWorkingSamplesAreChecked) {
    // Positions count from zero along the rows: 13 / 12 = 1 and 13 % 12 = 1, so the well lies in
    // the second row and second column.
    EXPECT_EQ(TfrmVKTSampleSelector::PosToRow(13, 12), 1);
    EXPECT_EQ(TfrmVKTSampleSelector::PosToCol(13, 12), 1);
    Intf<IEMList> subsets = NewSubsets(Samples.get(), {{1, 13, 95}});
    Selector->Initialize(subsets.get(), Samples.get(), SelectorInfo().get());
    EXPECT_FALSE(Selector->Initializing());
    EXPECT_EQ(Selector->ActiveSubsetIndex(), -1) << "Initialize picks no subset by itself";
    EXPECT_TRUE(Rtl::Supports<VKTModel::intVKTExpModel::IVKTBlockType>(Selector->Container()));
    // Initialize has already been given this list. Taking it away first makes the next call a
    // change of list that happens outside Initialize.
    Selector->SetSubsets(nullptr);
    Selector->SetSubsets(subsets.get());
    EXPECT_EQ(Selector->ActiveSubsetIndex(), 0) << "outside Initialize the first subset is picked";
    EXPECT_EQ(Selector->MTP->ColumnCount(), 12);
    EXPECT_EQ(Selector->MTP->RowCount(), 8);
    Selector->cbSubset->SelectItem(1);
    EXPECT_EQ(Selector->ActiveSubsetIndex(), 1);
    // The three wells include the plate's far corner: 95 = 7 * 12 + 11, the last row and last
    // column.
    EXPECT_EQ(Working(), (std::vector<int>{1, 13, 95}));
    for (int p : {1, 13, 95}) {
        EXPECT_TRUE(Selector->SampleSelected(p)) << p;
        EXPECT_TRUE(Selector->MTP->SocketEnabled(p)) << p;
    }
    // Position 0 has a sample in the experiment but not in the chosen subset, and it is the subset
    // that decides which wells are enabled.
    EXPECT_FALSE(Selector->MTP->SocketEnabled(0));
    // A position beyond the 96 wells is answered with false and is not an error.
    EXPECT_FALSE(Selector->SampleSelected(200));
    EXPECT_EQ(Selector->GetDesiredMinHeight(), Selector->MTP->DesiredMinHeight() + Selector->pnlTopHost->Height());
    Shot(Selector, "sample-selector-96.png");
}

TEST_F(VKTSampleSelector, WithoutBlockSizesThePlateIsDerivedFromTheSampleCount) {
    // One missing dimension is enough to make the block type's size unusable; its column count is
    // left as it was.
    Block->SetRowCount(0);
    struct TCase {
        int Samples, Columns, Rows;
    };
    for (const TCase& c : {TCase{384, 24, 16}, TCase{10, 3, 2}, TCase{96, 12, 8}}) {
        Intf<IEMList> samples = NewSamples(c.Samples);
        Intf<IEMList> subsets = NewSubsets(samples.get(), {});
        // The subsets are detached first and set last. Setting them picks the first subset and
        // sizes the plate, so the new samples and the block type must already be in place by then.
        Selector->SetSubsets(nullptr);
        Selector->SetSampleList(samples.get());
        Selector->SetContainer(Rtl::Supports<BM::IEMContainer>(Block).get());
        Selector->SetSubsets(subsets.get());
        ASSERT_EQ(Selector->ActiveSubsetIndex(), 0) << c.Samples;
        EXPECT_EQ(Selector->MTP->ColumnCount(), c.Columns) << c.Samples;
        EXPECT_EQ(Selector->MTP->RowCount(), c.Rows) << c.Samples;
    }
    // Without an active subset: 384 wells' plate.
    Selector->SetActiveSubsetIndex(-1);
    Selector->DoActiveSubsetChanged();
    EXPECT_EQ(Selector->MTP->ColumnCount(), 24);
    EXPECT_EQ(Selector->MTP->RowCount(), 16);
    // Without a block type nothing is sized and every socket stays disabled.
    Selector->SetContainer(nullptr);
    Selector->DoActiveSubsetChanged();
    // ASSERT stops at the first enabled socket, which keeps a failure from printing a line for
    // each well.
    for (int i = 0; i < Selector->MTP->SocketCount(); ++i) ASSERT_FALSE(Selector->MTP->SocketEnabled(i)) << i;
}

TEST_F(VKTSampleSelector, WellChangesAreWrittenBackOnlyOutsideRebuilds) {
    Intf<IEMList> subsets = NewSubsets(Samples.get(), {{2, 5, 7}});
    Selector->Initialize(subsets.get(), Samples.get(), SelectorInfo().get());
    Selector->SetActiveSubsetIndex(1);
    ASSERT_EQ(Working(), (std::vector<int>{2, 5, 7}));
    // A click toggles the well and reports whether it was accepted. The second click on 5 still
    // lands although its sample has left the working samples, so a well's enabled state is not
    // withdrawn by unchecking it.
    EXPECT_TRUE(Selector->MTP->ClickSocket(5));
    EXPECT_EQ(Working(), (std::vector<int>{2, 7}));
    EXPECT_TRUE(Selector->MTP->ClickSocket(5));
    EXPECT_EQ(Working(), (std::vector<int>{2, 5, 7}));
    EXPECT_FALSE(Selector->MTP->ClickSocket(6)) << "a well of no working sample is disabled";
    Selector->DeselectSample(7);
    EXPECT_EQ(Working(), (std::vector<int>{2, 5}));
    // During a rebuild a well taken out again is not written back.
    int seenInRebuild = 0;
    // This replaces the handler on the plate, so it has to pass the event on to MTPSocketModified
    // itself, or ordinary write-back would stop. Unchecking inside the handler can raise the event
    // again; the Checked(5) condition is false by then, which ends the recursion.
    Selector->MTP->OnSocketModified = [this, &seenInRebuild](ViewKit::TSampleTray*, int socket) {
        if (Selector->Updating() && socket == 5 && Selector->MTP->Checked(5)) {
            ++seenInRebuild;
            Selector->MTP->SetChecked(5, false);
        }
        Selector->MTPSocketModified(socket);
    };
    // Going to another subset and back forces a rebuild of {2, 5, 7}. It also brings back sample
    // 7, deselected above, so deselecting changes the working samples and not the subset itself.
    Selector->SetActiveSubsetIndex(0);
    Selector->SetActiveSubsetIndex(1);
    EXPECT_GE(seenInRebuild, 1);
    // Plate and working samples disagree here on purpose: well 5 is unchecked, yet its sample
    // stays, because the change came while Updating() was true.
    EXPECT_FALSE(Selector->MTP->Checked(5));
    EXPECT_EQ(Working(), (std::vector<int>{2, 5, 7}));
    // Read-only follows to the plate.
    Selector->SetReadOnly(true);
    EXPECT_TRUE(Selector->MTP->ReadOnly());
}

TEST_F(VKTSampleSelector, ARenamedSubsetIsRenamedInPlaceADeletedOneClearsTheChoice) {
    Intf<IEMList> subsets = NewSubsets(Samples.get(), {{1}, {2}});
    Selector->Initialize(subsets.get(), Samples.get(), SelectorInfo().get());
    Selector->SubsetsChanged();
    Selector->cbSubset->SelectItem(2);
    ASSERT_EQ(Selector->ActiveSubsetIndex(), 2);
    // The name is changed on the model object, not in the drop-down, and Pump lets the news
    // arrive. Unchanged index and count show that the entry was replaced where it stood, not
    // removed and added again.
    Rtl::As<BaseStore::IEMNamedObject>(subsets->GetItems(2))->SetName("Renamed");
    Pump();
    EXPECT_EQ(Selector->cbSubset->Items(2), "Renamed");
    EXPECT_EQ(Selector->cbSubset->ItemIndex(), 2);
    EXPECT_EQ(Selector->cbSubset->ItemCount(), 3);
    // Deleting the first subset while it is active leaves none chosen.
    Selector->cbSubset->SelectItem(0);
    // The test sends the deletion notice itself. Its effect is checked without a Pump, so the
    // selector has to react within the call.
    Rtl::As<IEMRoot>(subsets)->Modified(subsets->GetItems(0).get(), "Items", BaseStore::mtDelete);
    EXPECT_EQ(Selector->ActiveSubsetIndex(), -1);
    Selector->DoActiveSubsetChanged();
    EXPECT_EQ(Selector->cbSubset->ItemIndex(), -1);
    Selector->SetAllowSubsetChanges(false);
    EXPECT_FALSE(Selector->cbSubset->Enabled());
}

TEST_F(VKTSampleSelector, TheSubsetBarDocksLeftAbove740PixelsAndReturnsAt740) {
    Form->Show();
    // Without alignment the host keeps the bounds given by hand; otherwise the parent's layout
    // could set another width and miss the threshold.
    Selector->pnlTopHost->SetAlign(UiKit::alNone);
    Selector->pnlTopHost->SetBounds(0, 0, 741, 30);
    // The handler is called directly, so the test does not depend on a resize event arriving.
    Selector->pnlTopHostResize(Selector);
    EXPECT_EQ(Selector->pnlSubsetSelector->Align(), UiKit::alLeft);
    // Half of the host's width in whole pixels: 741 / 2 = 370.
    EXPECT_EQ(Selector->pnlSubsetSelector->Width(), 370);
    EXPECT_EQ(Selector->pnlTopHost->Height(), 30);
    Selector->pnlTopHost->SetBounds(0, 0, 740, 30);
    Selector->pnlTopHostResize(Selector);
    EXPECT_EQ(Selector->pnlSubsetSelector->Align(), UiKit::alTop);
    EXPECT_EQ(Selector->pnlSubsetSelector->Height(), 30);
    EXPECT_EQ(Selector->pnlTopHost->Height(), 30);
    // The top host's height: options (when shown) and subset bar (when shown).
    Selector->SetShowSubsetTitle(false);
    EXPECT_FALSE(Selector->pnlSubsetSelector->Visible());
    Selector->SetShowOptions(false);
    EXPECT_FALSE(Selector->pnlOptionsHost->Visible());
    EXPECT_EQ(Selector->pnlTopHost->Height(), 0);
}

TEST_F(VKTSampleSelector, PrintingNeedsAPrinterAndTheFitButtonsFollowThePlate) {
    int dialogs = 0;
    // Answers the dialog with false as soon as it appears, so the test neither waits for a user
    // nor prints anything.
    UiKit::SetDialogShownHook([&](UiKit::TCommonDialog* dialog) {
        ++dialogs;
        EXPECT_EQ(dialog->Name(), "PrintDialog");
        dialog->EndDialog(false);
    });
    Selector->btnPrintClick(Selector);
    EXPECT_EQ(dialogs, 0) << "no printer: nothing happens";
    Printers = {"Office"};
    Selector->btnPrintClick(Selector);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(Selector->ActionHints["actPrintMTP"], "Print the displayed wells.");
    EXPECT_EQ(Selector->ActionHints["actFitSelectionToScreen"], "Show only selected wells on the screen.");
    // The fit state and its button.
    EXPECT_TRUE(Selector->GetFitToScreen());
    // The click flips the fit state, but the action's Checked follows when ActionListUpdate runs,
    // so each check of the action comes after an update.
    Selector->btnFitPlateToScreenClick(Selector);
    EXPECT_FALSE(Selector->GetFitToScreen());
    Selector->ActionListUpdate();
    EXPECT_FALSE(Selector->actFitPlateToScreen->Checked);
    Selector->btnFitPlateToScreenMouseDown();
    // The state is now true while the action still shows false. The update during the press must
    // leave that difference alone, and the first update after the release makes them agree.
    Selector->SetFitToScreen(true);
    Selector->ActionListUpdate();
    EXPECT_FALSE(Selector->actFitPlateToScreen->Checked) << "left alone while the button is held";
    Selector->btnFitPlateToScreenMouseUp();
    Selector->ActionListUpdate();
    EXPECT_TRUE(Selector->actFitPlateToScreen->Checked);
    EXPECT_TRUE(Selector->actFitSelectionToScreen->Enabled);
    // The printed picture is the plate's.
    EXPECT_EQ(Selector->MTP->PrintedImage().width(), Selector->MTP->OptimalWidth());
}

TEST_F(VKTSampleSelector, InformationLinesSizeTheFontTheWellsAndTheHint) {
    Intf<IEMList> subsets = NewSubsets(Samples.get(), {});
    Selector->Initialize(subsets.get(), Samples.get(), SelectorInfo().get());
    Selector->SetSubsets(nullptr);
    Selector->SetSubsets(subsets.get());
    EXPECT_EQ(Selector->handleBeforeDrawSockets(), 10) << "without information";
    Intf<TInfoList> info(Rtl::New<TInfoList>(96, "1.2e3"));
    Selector->SetSocketInfoList(static_cast<BM::ISocketInfoList*>(info.get()));
    // Texts: names only where wanted and given.
    Intf<BM::ISocketInfoItem> ct = info->Items[0]->GetSocketItems(0), conc = info->Items[0]->GetSocketItems(2);
    EXPECT_EQ(Selector->CalcText(ct.get(), true), "Ct: 20.5");
    EXPECT_EQ(Selector->CalcText(ct.get(), false), "20.5");
    EXPECT_EQ(Selector->CalcText(conc.get(), true), "1.2e3");
    std::string hint = "kept";
    // The old text is replaced, not extended. Position 3 gives 20 + 3 = "23.5" and, being odd,
    // "Pos"; the lines are joined by CR and LF with none at the end.
    Selector->handleGetHelpText(3, hint);
    EXPECT_EQ(hint, "Ct: 23.5\r\nCall: Pos\r\n1.2e3");
    EXPECT_EQ(Selector->MTP->HelpText(3), hint);
    // Line rectangles: grown while there is room, empty when a line leaves the well.
    const UiKit::TRect well{0, 0, 100, 100};
    const UiKit::TRect line = TfrmVKTSampleSelector::CalcInfoRect(1, 3, 24, well);
    // free = 100 - (4 + 72) = 24: h = max(24, min(88, min(48, 8 + 24))) = 32.
    EXPECT_EQ(line.Left, 4);
    EXPECT_EQ(line.Top, 4 + 32);
    EXPECT_EQ(line.Left + line.Width, 92);
    EXPECT_EQ(line.Top + line.Height, 63);
    // There is no room to grow here, so the height stays at 24. The line would start at 4 + 3 * 24
    // = 76, below a well 40 high, and an empty rectangle comes back.
    EXPECT_EQ(TfrmVKTSampleSelector::CalcInfoRect(3, 3, 24, {0, 0, 40, 40}).Width, 0);
    // The rectangle is 63 - 36 = 27 high, so the text starts at 4 + 27 + 4 = 35.
    EXPECT_EQ(TfrmVKTSampleSelector::CalcInfoTextRect(line).Left, 4 + line.Height + 4);
    // The best size holds the widest text and the three lines.
    int width = 0, height = 0;
    Selector->handleGetBestSocketSize(width, height);
    EXPECT_GE(height, 3 * Selector->MTP->DefaultSocketSize);
    EXPECT_GT(width, Selector->MTP->DefaultSocketSize + 12);
    // Small wells: the font size goes down to 8 and no lower.
    Selector->MTP->SetSocketSize(30);
    EXPECT_EQ(Selector->handleBeforeDrawSockets(), 8);
    // Eighty wide letters cannot fit a well of 60 at any permitted size, which drives the search
    // to its lower limit.
    Intf<TInfoList> longText(Rtl::New<TInfoList>(96, std::string(80, 'W')));
    Selector->SetSocketInfoList(static_cast<BM::ISocketInfoList*>(longText.get()));
    Selector->MTP->SetSocketSize(60);
    EXPECT_EQ(Selector->handleBeforeDrawSockets(), 8) << "a text too long is drawn at 8 points and clipped";
    Selector->SetSocketInfoList(static_cast<BM::ISocketInfoList*>(info.get()));
    // The font size is derived from the current well size, so the wells are enlarged before asking
    // again. The short texts then get a size from 9 to 14.
    Selector->MTP->MaxWellSize();
    const int fitted = Selector->handleBeforeDrawSockets();
    EXPECT_GT(fitted, 8);
    EXPECT_LE(fitted, 14);
    Selector->SetBounds(0, 0, 1400, 900);
    Form->SetBounds(0, 0, 1400, 900);
    Shot(Selector, "sample-selector-info.png");
}

TEST_F(VKTSampleSelector, TheContainerTakesTheBlockTypesRowsAndColumns) {
    // Owned by the form like the selector, so TearDown frees it too.
    auto* container = Rtl::New<TVKTSampleContainer>(Form);
    container->SetContainer(Rtl::Supports<BM::IEMContainer>(Block).get());
    EXPECT_EQ(container->GetColCount(), 12);
    EXPECT_EQ(container->GetRowCount(), 8);
    EXPECT_EQ(container->MTP->ColumnCount(), 12);
    EXPECT_TRUE(container->GetInstrumentBlockType());
    // The block type changes after it was handed over, with no second SetContainer call. The
    // container must report the new 24 columns, not a number kept from the first call.
    Block->SetColCount(24);
    Block->SetRowCount(16);
    EXPECT_EQ(container->GetColCount(), 24);
    // Without a block type the column count is 0, so callers have to be ready for a plate with no
    // columns.
    container->SetContainer(nullptr);
    EXPECT_FALSE(container->GetInstrumentBlockType());
    EXPECT_EQ(container->GetColCount(), 0);
}

} // namespace VKTSampleSelectorTests
