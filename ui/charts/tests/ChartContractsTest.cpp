// The chart registry and the selection lists: empty reads, registration and removal by name, notices on
// subscription, batches, dimension changes, range rules and the multi-selection layout.

#include "ui/charts/impDemoLegacyData.h"
#include "ui/charts/uDemoData.h"
#include "ui/charts/uSelectionList.h"

#include "model/intAppPropertyContracts.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace ChartContractsTests {

using namespace BaseViews;
using Rtl::Intf;

// The three empty classes serve as distinct class references. The tests compare their addresses,
// so a mix-up between editor, preference editor and property shows as a wrong class.
class TRegEditor : public Rtl::TObject {
    TN_CLASS(TRegEditor, Rtl::TObject)
};
class TRegPref : public Rtl::TObject {
    TN_CLASS(TRegPref, Rtl::TObject)
};
class TRegProp : public Rtl::TObject {
    TN_CLASS(TRegProp, Rtl::TObject)
};
// Any identifier other than zero and that of IInterface would do. The tests also put it in the
// output variable before a read, so that a zero result proves the registry wrote it.
constexpr Rtl::TGUID PropIID = Rtl::MakeGUID("{11111111-2222-3333-4444-555555555555}");

// The registry is process-wide; each test works on names of its own and removes them again.
class ChartRegistryTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so a broken test leaves no names behind for the next one.
    // Names that a test did not register are ignored by DeleteChart.
    void TearDown() override {
        for (const char* n : {"ZzChartA", "ZzChartB", "ZzChartC"}) ChartRegistry()->DeleteChart(n);
    }
    // The registry gives no names by index, hence the detour by class. A test must use an editor
    // class that no other entry holds, because the first match is returned.
    static std::int32_t Position(const std::string& name) {
        // Names are kept sorted: the position is found by the editor class registered under it.
        Intf<IChartRegistry> r = ChartRegistry();
        // The last condition keeps a name without an editor from matching the first entry that has
        // none either, as two null classes are equal. The result is then -1.
        for (std::int32_t i = 0; i < r->GetChartCount(); ++i)
            if (r->GetChartEditorClassAt(i) == r->GetChartEditorClass(name) && r->GetChartEditorClass(name)) return i;
        return -1;
    }
};

TEST_F(ChartRegistryTest, OutOfRangeReadsAreEmpty) {
    Intf<IChartRegistry> r = ChartRegistry();
    // The count itself is the first index past the end. Together with -1 and a far index it checks
    // both limits of the range.
    for (std::int32_t i : {-1, r->GetChartCount(), r->GetChartCount() + 5}) {
        EXPECT_EQ(r->GetChartEditorClassAt(i), nullptr) << i;
        EXPECT_EQ(r->GetPrefEditorClassAt(i), nullptr) << i;
        EXPECT_EQ(r->GetChartPropertyClassAt(i), nullptr) << i;
        Rtl::TGUID g = PropIID;
        r->GetChartPropertyGUIDAt(i, g);
        EXPECT_EQ(g, GUID_NULL) << i;
    }
    EXPECT_EQ(r->GetChartEditorClass("ZzNoSuchChart"), nullptr);
    // Unregistering an unknown name creates nothing.
    const std::int32_t count = r->GetChartCount();
    // The name is not registered here, so the four calls must find nothing and leave the count
    // alone; only the Register calls may make an entry.
    r->UnregisterChartEditor("ZzChartA");
    r->UnregisterPrefEditor("ZzChartA");
    r->UnregisterChartProperty("ZzChartA");
    r->DeleteChart("ZzChartA");
    EXPECT_EQ(r->GetChartCount(), count);
}

TEST_F(ChartRegistryTest, AFreshRegistryIsEmpty) {
    // A registry of its own (the process-wide one holds the base chart properties of the package).
    Intf<IChartRegistry> fresh = NewChartRegistry();
    EXPECT_NE(fresh.get(), ChartRegistry().get());
    EXPECT_EQ(fresh->GetChartCount(), 0);
    Rtl::TGUID g = PropIID;
    // Index 0 is already out of range in an empty registry.
    fresh->GetChartPropertyGUIDAt(0, g);
    EXPECT_EQ(g, GUID_NULL);
    EXPECT_EQ(fresh->GetChartEditorClassAt(0), nullptr);
    EXPECT_EQ(fresh->GetChartPropertyClassAt(0), nullptr);
    EXPECT_EQ(ChartRegistry().get(), ChartRegistry().get()) << "one process-wide registry";
}

TEST_F(ChartRegistryTest, EntriesFromEditorThenPropertyThenUnregistered) {
    Intf<IChartRegistry> r = ChartRegistry();
    const std::int32_t before = r->GetChartCount();
    r->RegisterChartEditor("ZzChartB", &TRegEditor::StaticClass());
    ASSERT_EQ(r->GetChartCount(), before + 1);
    // Stays valid for the rest of the test, because the later calls concern the same name and add
    // or remove no entry.
    const std::int32_t at = Position("ZzChartB");
    ASSERT_GE(at, 0);
    EXPECT_EQ(r->GetPrefEditorClassAt(at), nullptr);
    EXPECT_EQ(r->GetChartPropertyClassAt(at), nullptr);
    Rtl::TGUID g = PropIID;
    r->GetChartPropertyGUIDAt(at, g);
    EXPECT_EQ(g, GUID_NULL) << "zero until a property is registered";

    // The odd spelling folds to ZZCHARTB like the first one. Were the names compared exactly, the
    // count below would rise by two more.
    r->RegisterChartProperty("zzcharTB", &TRegProp::StaticClass(), PropIID); // same entry, whatever the case
    r->RegisterPrefEditor("ZZCHARTB", &TRegPref::StaticClass());
    EXPECT_EQ(r->GetChartCount(), before + 1);
    EXPECT_EQ(r->GetChartPropertyClassAt(at), &TRegProp::StaticClass());
    EXPECT_EQ(r->GetPrefEditorClassAt(at), &TRegPref::StaticClass());
    r->GetChartPropertyGUIDAt(at, g);
    EXPECT_EQ(g, PropIID);

    r->UnregisterChartProperty("ZzChartB");
    r->GetChartPropertyGUIDAt(at, g);
    EXPECT_EQ(g, Rtl::IInterface::IID) << "IUnknown's identifier after unregistering";
    EXPECT_EQ(r->GetChartPropertyClassAt(at), nullptr);
    r->UnregisterChartEditor("ZzChartB");
    r->UnregisterPrefEditor("ZzChartB");
    EXPECT_EQ(r->GetChartCount(), before + 1) << "the entry stays";
    EXPECT_EQ(r->GetChartEditorClass("ZzChartB"), nullptr);
}

TEST_F(ChartRegistryTest, DeleteChartShiftsLaterNames) {
    Intf<IChartRegistry> r = ChartRegistry();
    // C is registered before A, so the order checked below cannot come from the order of
    // registration.
    r->RegisterChartEditor("ZzChartC", &TRegPref::StaticClass());
    r->RegisterChartEditor("ZzChartA", &TRegEditor::StaticClass());
    const std::int32_t a = Position("ZzChartA"), c = Position("ZzChartC");
    ASSERT_GE(a, 0);
    // Holds because no other name sorts between the two. A leftover ZzChartB would put C at a + 2,
    // which is one reason for the removal in TearDown.
    ASSERT_EQ(c, a + 1) << "sorted by name";
    const std::int32_t count = r->GetChartCount();
    r->DeleteChart("ZzNoSuchName");
    EXPECT_EQ(r->GetChartCount(), count);
    // Deletes by another spelling. C then takes the index that A had, which is why the read at a
    // below finds the class of C.
    r->DeleteChart("zzcharta");
    EXPECT_EQ(r->GetChartCount(), count - 1);
    EXPECT_EQ(r->GetChartEditorClassAt(a), &TRegPref::StaticClass()) << "ZzChartC moved up one place";
}

// Relies on the package having registered its chart properties before the test runs; nothing in
// the test registers them.
TEST_F(ChartRegistryTest, TheBasePropertiesOfThePackageAreRegistered) {
    Intf<IChartRegistry> r = ChartRegistry();
    int found = 0;
    for (std::int32_t i = 0; i < r->GetChartCount(); ++i) {
        Rtl::TGUID g{};
        r->GetChartPropertyGUIDAt(i, g);
        for (const Rtl::TGUID& iid : {BaseModel::IChartTitleProperty::IID, BaseModel::IChartAxisLabelProperty::IID,
                                      BaseModel::IChartAxisTitleProperty::IID, BaseModel::IChartAxisScaleProperty::IID})
            if (g == iid && r->GetChartPropertyClassAt(i)) ++found;
    }
    // An identifier registered under two names would be counted twice, so the test fails on
    // duplicates as well as on missing entries, unless one makes up for the other.
    EXPECT_EQ(found, 4);
}

// ---- Selection lists

struct TNotice {
    TZDSelDimension Dim;
    std::int32_t Index;
    bool Selected;
    // Lets EXPECT_EQ compare whole vectors of notices, so order, number and content are checked
    // together.
    friend bool operator==(const TNotice&, const TNotice&) = default;
};
std::ostream& operator<<(std::ostream& os, const TNotice& n) {
    // Without the cast the dimension would print as a character, because its underlying type is an
    // unsigned byte. GoogleTest uses this operator for the values in its failure messages.
    return os << "{" << int(n.Dim) << "," << n.Index << "," << n.Selected << "}";
}

// Records the SelectedChanged notices in the order they come. The calls before and after a change
// are ignored, so these tests say nothing about them.
class TSubscriber : public Rtl::TInterfacedObject, public IZDSelectionAware {
    TN_CLASS(TSubscriber, Rtl::TInterfacedObject, IZDSelectionAware)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void SelectedChanging(Rtl::TObject*) override {}
    void SelectedChanged(ISelectionList*, TZDSelDimension d, std::int32_t i, bool s) override { Seen.push_back({d, i, s}); }
    void SelectedDoneChanging(Rtl::TObject*) override {}
    std::vector<TNotice> Seen;
};

struct SelectionFixture {
    Rtl::TOwned<TSelectionList> List{Rtl::NewOwned<TSelectionList>()};
    Intf<TSubscriber> Sub{Rtl::New<TSubscriber>()};
    SelectionFixture(std::int32_t x, std::int32_t z) {
        List->UpdateDimensions(x, z);
        List->AddSubscriber(Sub.get());
        // Drops the notice that AddSubscriber sends at once, so Seen holds only what the test
        // itself causes. The items all start selected, as the default values are true.
        Sub->Seen.clear();
    }
};

TEST(SelectionListTest, ASubscriberIsToldAtOnceThatEverythingChanged) {
    Rtl::TOwned<TSelectionList> list = Rtl::NewOwned<TSelectionList>();
    Intf<TSubscriber> a(Rtl::New<TSubscriber>()), b(Rtl::New<TSubscriber>());
    EXPECT_EQ(list->AddSubscriber(nullptr), -1);
    EXPECT_EQ(list->AddSubscriber(a.get()), 0);
    EXPECT_EQ(list->AddSubscriber(b.get()), 1);
    EXPECT_EQ(a->Seen, (std::vector<TNotice>{{sdAll, -1, true}}));
    EXPECT_EQ(list->RemoveSubscriber(a.get()), 0);
    // A second removal finds nothing and says so with -1 instead of failing.
    EXPECT_EQ(list->RemoveSubscriber(a.get()), -1);
    list->UpdateDimensions(1, 0);
    EXPECT_EQ(a->Seen.size(), 1u) << "a removed subscriber hears nothing";
    EXPECT_EQ(b->Seen.back(), (TNotice{sdX, 0, true}));
    // The removal of the first subscriber moved this one from position 1 to 0.
    EXPECT_EQ(list->RemoveSubscriber(b.get()), 0);
}

TEST(SelectionListTest, ABatchEndsInOneNoticeOrNone) {
    struct TCase {
        const char* Name;
        // Runs inside two open batches, on a list of three X and two Z items that are all
        // selected.
        std::function<void(TSelectionList&)> Changes;
        // The flag is true even where the changes unselect items, because a notice with index -1
        // only says that the dimension must be read again.
        std::vector<TNotice> Expected;
    };
    const TCase cases[] = {
        {"X only", [](TSelectionList& l) { l.SetXItemSelected(0, false); l.SetXItemSelected(2, false); }, {{sdX, -1, true}}},
        {"Z only", [](TSelectionList& l) { l.SetZItemSelected(1, false); }, {{sdZ, -1, true}}},
        {"X and Z", [](TSelectionList& l) { l.SetXItemSelected(1, false); l.SetZItemSelected(0, false); }, {{sdAll, -1, true}}},
        {"select all", [](TSelectionList& l) { l.UnselectAll(sdAll); }, {{sdAll, -1, true}}},
        {"unchanged values", [](TSelectionList& l) { l.SetXItemSelected(0, true); l.SetZItemSelected(0, true); }, {}},
        {"nothing", [](TSelectionList&) {}, {}},
    };
    for (const TCase& c : cases) {
        // A new list for each case, so that changes from one case cannot turn the next one's
        // writes into unchanged values.
        SelectionFixture f(3, 2);
        // Two begins show that only the outer end sends. With a plain flag instead of a count, the
        // inner end would already send the notice.
        f.List->BeginUpdate();
        f.List->BeginUpdate();
        c.Changes(*f.List);
        f.List->EndUpdate();
        EXPECT_TRUE(f.Sub->Seen.empty()) << c.Name << ": the inner end sends nothing";
        f.List->EndUpdate();
        EXPECT_EQ(f.Sub->Seen, c.Expected) << c.Name;
        f.List->EndUpdate(); // unmatched: nothing
        EXPECT_EQ(f.Sub->Seen, c.Expected) << c.Name;
    }
}

TEST(SelectionListTest, UpdateDimensionsNotifiesEachItem) {
    SelectionFixture f(4, 1);
    f.List->SetXItemSelected(3, false);
    f.Sub->Seen.clear();
    f.List->UpdateDimensions(2, 3);
    // X shrinks from 4 to 2, so items 3 and 2 are reported from the end down; item 3 is reported
    // although it was unselected before. Z grows from 1 to 3, so items 1 and 2 follow in rising
    // order.
    EXPECT_EQ(f.Sub->Seen, (std::vector<TNotice>{{sdX, 3, false}, {sdX, 2, false}, {sdZ, 1, true}, {sdZ, 2, true}}));
    f.Sub->Seen.clear();
    f.List->SetDefaultXValue(false);
    f.List->UpdateDimensions(3, 3);
    // The flag is true although the new item is not selected, as the next check shows. In these
    // notices it tells an added item from a removed one, not the state of the item.
    EXPECT_EQ(f.Sub->Seen, (std::vector<TNotice>{{sdX, 2, true}}));
    EXPECT_FALSE(f.List->GetXItemSelected(2)) << "a new item takes the default value";
    // Items 0 and 1 keep their flags through the shrinking and the change of default; item 2 came
    // in unselected.
    EXPECT_EQ(f.List->GetXItemSelectedCount(), 2);
}

TEST(SelectionListTest, RangeRules) {
    SelectionFixture f(2, 2);
    // The list has two X items, so 2 is the first index past the end.
    EXPECT_FALSE(f.List->GetXItemSelected(2));
    EXPECT_FALSE(f.List->GetXItemSelected(-1));
    EXPECT_TRUE(f.List->GetZItemSelected(2)) << "Z items beyond the list count as selected";
    std::string message;
    // Needs no failure line of its own: if nothing is thrown, message stays empty and the
    // comparison after the block fails.
    try {
        f.List->SetXItemSelected(2, false);
    } catch (const EZDChart& e) {
        message = e.Message();
        EXPECT_EQ(e.ErrorNo(), 8025);
        EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Warning);
    }
    EXPECT_EQ(message, "Attempted to set X item outside the boundaries of the list!");
    try {
        f.List->SetZItemSelected(5, false);
        ADD_FAILURE() << "no exception";
    } catch (const EZDChart& e) {
        EXPECT_EQ(e.Message(), "Attempted to set Z item outside the boundaries of the list!");
        EXPECT_EQ(e.ErrorNo(), 8026);
    }
    // The refused writes must happen before anything changes, so neither the flags nor the notices
    // show a trace of them.
    EXPECT_EQ(f.List->GetXItems(), (std::vector<bool>{true, true})) << "the list is unchanged";
    EXPECT_TRUE(f.Sub->Seen.empty());
    Intf<ISelectionList> copy = f.List->Duplicate();
    EXPECT_EQ(copy->GetXItems(), f.List->GetXItems());
    EXPECT_EQ(copy->GetZItemCount(), 2);
    // The object must be fetched while the reference still leads to it, because afterwards nothing
    // else points at the copy.
    auto* copyObject = dynamic_cast<TSelectionList*>(copy.get());
    copy = nullptr; // an unowned component: its reference counts nothing, the caller frees it
    copyObject->Free();
}

TEST(SelectionListTest, MultiSelectionPlacesItemsInBlocks) {
    Rtl::TOwned<TMultiSelectionList> list = Rtl::NewOwned<TMultiSelectionList>();
    try {
        // Zero is refused and the value of 1 stays, which the check after the block confirms.
        list->SetSeriesPerItem(0);
        ADD_FAILURE() << "no exception";
    } catch (const BaseModel::EEMException& e) {
        EXPECT_EQ(e.Message(), "TMultiSelectionList.SeriesPerItem must be > 0");
        EXPECT_EQ(e.ErrorNo(), 8040);
    }
    EXPECT_EQ(list->GetSeriesPerItem(), 1);
    list->SetSeriesPerItem(3);
    list->SetDefaultXValue(false);
    list->UpdateDimensions(12, 1);
    list->SetXItemSelected(1, true);
    std::vector<bool> expected(12, false);
    // Twelve flags at three series per item make three blocks of four. Item 1 sits at place 1 of
    // each block, so the positions are 1, 1 + 4 = 5 and 1 + 8 = 9.
    expected[1] = expected[5] = expected[9] = true;
    EXPECT_EQ(list->GetXItems(), expected);
    list->SetXItemSelected(4, true);
    // Item 4 does not fit blocks of four, so the blocks grow to five and the list to 3 * 5 = 15.
    // The item then lies at 4, 9 and 14.
    ASSERT_EQ(list->GetXItemCount(), 15) << "selecting item 4 grows the list first";
    EXPECT_TRUE(list->GetXItemSelected(4));
    EXPECT_TRUE(list->GetXItemSelected(9));
    EXPECT_TRUE(list->GetXItemSelected(14));
    // Flags stay at their positions when the blocks grow. Set are 1, 5 and 9 from before plus 4
    // and 14, which makes five; item 1 is not moved to the places 1, 6 and 11 of the new layout.
    EXPECT_EQ(list->GetXItemSelectedCount(), 5) << "positions 1 and 5 keep their flags; 9 was already set";
}

TEST(SelectionListTest, FollowersTurnXChangesIntoEvents) {
    Rtl::TOwned<TSelectionList> list = Rtl::NewOwned<TSelectionList>();
    list->UpdateDimensions(3, 2);
    std::vector<std::pair<std::int32_t, bool>> seen;
    {
        Rtl::TOwned<TSelectedChanged> follower = Rtl::NewOwned<TSelectedChanged>();
        // The handler keeps a reference to seen, which is declared outside the block so that it
        // outlives the follower.
        follower->OnXSelectedChanged = [&](std::int32_t i, bool s) { seen.emplace_back(i, s); };
        follower->SetSelectionList(list.get());
        // Joining the list brings the notice with index -1, and the follower turns it into one
        // event for each of the three X items with its present state.
        EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, bool>>{{0, true}, {1, true}, {2, true}})) << "index -1: all";
        seen.clear();
        list->SetZItemSelected(0, false);
        list->SetXItemSelected(1, false);
        EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, bool>>{{1, false}})) << "Z changes are ignored";
        EXPECT_EQ(list->SubscriberCount(), 1);
    }
    EXPECT_EQ(list->SubscriberCount(), 0) << "a follower leaves its list when it goes";
    Rtl::TOwned<TSelectedChanged> follower = Rtl::NewOwned<TSelectedChanged>();
    follower->SetSelectionList(list.get());
    // The list goes first this time, while the follower is still attached. The follower must drop
    // its pointer, or the read below would return a destroyed list.
    list.reset();
    EXPECT_EQ(follower->GetSelectionList(), nullptr) << "the list's end is noticed";
}

// ---- Demonstration data

// Sample 1-based, acquisition 1-based, column 1-based.
double DemoCell(int sample, int acquisition, int column) {
    // The table is one flat array ordered by sample, then acquisition, then column. Sample 3,
    // acquisition 38 is row 2 * 200 + 37 = 437, and the column less one is added to the start of
    // that row. None of the arguments may be 0.
    return demoAcqInfo[((sample - 1) * demoAcqCount + (acquisition - 1)) * demoColumnCount + (column - 1)];
}

TEST(DemoDataTest, TheTellingRowsAreExact) {
    // Doubles are compared exactly on purpose: the table holds stored values and no arithmetic
    // comes between them and the test.
    const double first[] = {0, 2, 1, 42450, 60.0, 25.25, 4, 13.016, 19, 3.712, 19, 3.712, 19, 13.016, 19, 25.25, 4};
    for (int c = 1; c <= 17; ++c) EXPECT_EQ(DemoCell(1, 1, c), first[c - 1]) << "column " << c;
    // Acquisition 41 is the first one after the 40 cycles, where the program number goes from 0 to
    // 1 and the segment number from 2 to 4.
    const double melt[] = {1, 4, 1, 2313800, 50.281};
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(DemoCell(1, 41, c), melt[c - 1]) << "column " << c;
    EXPECT_EQ(DemoCell(1, 200, 4), 3121350);
    EXPECT_EQ(DemoCell(1, 200, 5), 80.094);
    // The array holds pairs, the first value at 2 * i and the second at 2 * i + 1. The last pair
    // therefore starts at 2 * demoTempCount - 2.
    EXPECT_EQ(demoTempInfo[0], 0);
    EXPECT_EQ(demoTempInfo[1], 29.469);
    EXPECT_EQ(demoTempInfo[2], 50);
    EXPECT_EQ(demoTempInfo[3], 29.469);
    EXPECT_EQ(demoTempInfo[2 * demoTempCount - 2], 2193450);
    EXPECT_EQ(demoTempInfo[2 * demoTempCount - 1], 50.156);
    const double concentrations[] = {1e7, 1e7, 1e7, 1e6, 1e6, 1e6, 1e5, 1e5, 1e5, 1e4, 1e4,
                                     1e4, 1e3, 1e3, 1e3, 100, 100, 100, 10, 10, 10};
    const double crossing[] = {15.47, 15.3, 15.49, 19.23, 19.18, 19.22, 23.43, 23.06, 22.67, 26.66, 26.46,
                               26.6, 30.23, 30.13, 30.31, 35.44, 34.47, 33.87, 36, 36, 36};
    for (int i = 0; i < demoStandardCount; ++i) {
        EXPECT_EQ(demoConcentrations[i], concentrations[i]) << i;
        EXPECT_EQ(demoCrossingPoints[i], crossing[i]) << i;
    }
}

TEST(DemoDataTest, EveryRowKeepsItsPhaseMirroredChannelsAndGains) {
    // One gain for each of the six channels. The list reads the same from both ends, in step with
    // the mirrored channels checked below.
    const double gains[] = {4, 19, 19, 19, 19, 4};
    double lastTime = -1;
    for (int s = 1; s <= demoSampleCount; ++s)
        for (int a = 1; a <= demoAcqCount; ++a) {
            const bool cycling = a <= 40;
            // ASSERT stops at the first wrong cell. With 32 * 200 rows, EXPECT could bury the
            // cause under thousands of failures.
            ASSERT_EQ(DemoCell(s, a, 1), cycling ? 0 : 1) << s << "/" << a;
            ASSERT_EQ(DemoCell(s, a, 2), cycling ? 2 : 4);
            // The cycle number follows the acquisition up to 40 and then stays at 1 for the rest
            // of the sample.
            ASSERT_EQ(DemoCell(s, a, 3), cycling ? a : 1);
            const double temp = DemoCell(s, a, 5);
            if (cycling) ASSERT_NEAR(temp, 60, 0.5);
            else ASSERT_TRUE(temp >= 50 && temp <= 80.1) << temp;
            // Channel values and gains alternate from column 6 on: channel c, counted from 0, has
            // its value in column 6 + 2 * c and its gain in 7 + 2 * c.
            for (int c = 0; c < 6; ++c) ASSERT_EQ(DemoCell(s, a, 7 + 2 * c), gains[c]);
            // The six channels mirror each other: channel 5 repeats channel 0, and the next two
            // lines check 4 against 1 and 3 against 2.
            ASSERT_EQ(DemoCell(s, a, 16), DemoCell(s, a, 6));
            ASSERT_EQ(DemoCell(s, a, 14), DemoCell(s, a, 8));
            ASSERT_EQ(DemoCell(s, a, 12), DemoCell(s, a, 10));
            // Only the times of the first sample are compared, because lastTime would have to
            // start again with each sample.
            if (s == 1) {
                ASSERT_GT(DemoCell(s, a, 4), lastTime) << "times rise";
                lastTime = DemoCell(s, a, 4);
            }
        }
    // Strictly rising first values also rule out duplicates. The loop starts at 1 because each
    // pair is compared with the one before it.
    for (int i = 1; i < demoTempCount; ++i) ASSERT_GT(demoTempInfo[2 * i], demoTempInfo[2 * i - 2]) << i;
}

TEST(DemoDataTest, TheLegacyViewAnswersEveryOperationAndRefusesWhatIsOutside) {
    Intf<BaseModel::ILegacyData> data(Rtl::New<TDemoLegacyData>());
    // 32 samples of 200 acquisitions each.
    EXPECT_EQ(data->GetCount(), 6400);
    EXPECT_EQ(data->GetSampleCount(), 32);
    EXPECT_EQ(data->GetTotalChannelCount(), 6);
    EXPECT_EQ(data->GetSource(), BaseModel::lsTable);
    struct TEntry {
        int Index, Sample, Acquisition;
    };
    // The entries pair an index from 0 with its sample and acquisition from 1. They take in the
    // first and last rows, both sides of a change of phase or sample, and 437 = 2 * 200 + 37 from
    // the middle.
    for (const TEntry& e : {TEntry{0, 1, 1}, TEntry{40, 1, 41}, TEntry{199, 1, 200}, TEntry{6399, 32, 200}, TEntry{437, 3, 38}}) {
        EXPECT_EQ(data->GetChannelCount(e.Index), 6);
        // The view counts samples from 0 while the table helper counts from 1, hence the
        // subtraction. Program, segment and cycle numbers pass through as stored.
        EXPECT_EQ(data->GetSampleNo(e.Index), e.Sample - 1);
        EXPECT_EQ(data->GetProgramNo(e.Index), int(DemoCell(e.Sample, e.Acquisition, 1)));
        EXPECT_EQ(data->GetSegmentNo(e.Index), int(DemoCell(e.Sample, e.Acquisition, 2)));
        EXPECT_EQ(data->GetCycleNo(e.Index), int(DemoCell(e.Sample, e.Acquisition, 3)));
        EXPECT_EQ(data->GetTime(e.Index), DemoCell(e.Sample, e.Acquisition, 4));
        EXPECT_EQ(data->GetTemp(e.Index), DemoCell(e.Sample, e.Acquisition, 5));
        EXPECT_EQ(data->GetErrorCode(e.Index), 0);
        for (int c = 0; c < 6; ++c) {
            EXPECT_EQ(data->GetRawFluor(e.Index, c), DemoCell(e.Sample, e.Acquisition, 6 + 2 * c));
            EXPECT_EQ(data->GetGains(e.Index, c), DemoCell(e.Sample, e.Acquisition, 7 + 2 * c));
        }
    }
    EXPECT_EQ(data->GetRawFluor(0, 0), 25.25);
    EXPECT_EQ(data->GetGains(0, 1), 19);
    // Rows run from 0 to 6399 and channels from 0 to 5, so 6400 and 6 are the first values
    // refused. The two channel calls use row 0, which is valid, so that the channel alone can
    // cause the exception.
    const std::function<void()> outside[] = {
        [&] { data->GetTime(6400); },        [&] { data->GetTemp(-1); },         [&] { data->GetCycleNo(7000); },
        [&] { data->GetSampleNo(6400); },    [&] { data->GetErrorCode(-5); },    [&] { data->GetRawFluor(0, 6); },
        [&] { data->GetGains(0, -1); },      [&] { data->GetRawFluor(6400, 0); }, [&] { data->GetProgramNo(6400); },
        [&] { data->GetSegmentNo(-1); },
    };
    for (const auto& call : outside) EXPECT_THROW(call(), Rtl::ERangeError);
    // The message must name the refused index, so that a failure can be traced to the call that
    // caused it.
    EXPECT_NE(TnTest::MessageOf<Rtl::ERangeError>([&] { data->GetTime(6400); }).find("6400"), std::string::npos);
}

} // namespace ChartContractsTests
