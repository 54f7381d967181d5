// The holder graph built from the layout and specification fixture files.

#include "service/workbench/positions/HolderGraph.h"
#include "service/workbench/positions/tests/HolderFixture.h"

#include <gtest/gtest.h>

using namespace CommandWorkbench;
using HolderTesting::THolderFiles;

namespace {

// The suite's executable links the framework's own service, whose class registers itself under the facade's
// name; every page and part of the workbench is tested against facades of the tests' own (alarms to the test
// facade, traces dropped), so that class steps aside while the whole executable runs. One environment for all.
struct TFrameworkAside : ::testing::Environment {
    // The class found is kept in Previous, because the teardown has to register the same one
    // again. When no class goes by that name, Previous stays null and nothing is unregistered.
    void SetUp() override {
        Previous = Rtl::GetClass("TApplicationFrameworkService");
        if (Previous) Rtl::UnRegisterClass(*Previous);
    }
    // Puts the class back after the last test of the executable, and only when the setup took one
    // away.
    void TearDown() override {
        if (Previous) Rtl::RegisterClass(*Previous);
    }
    // Null means that no class was registered under the name when the tests began.
    Rtl::TClass Previous = nullptr;
};
// googletest takes ownership of the environment and deletes it, so nothing here frees it. The call
// stands in the initialiser of a namespace-scope constant because an environment has to be added
// before the tests are started.
const auto* const FrameworkAside = ::testing::AddGlobalTestEnvironment(new TFrameworkAside);

// The list starts with an entry that no holder has. A result without "stale" therefore shows that
// AssignSubPosNamesTo replaces the old content, and does so even when the holder has no
// sub-positions.
std::vector<std::string> SubPosNames(const THolder& h) {
    std::vector<std::string> names{"stale"};
    h.AssignSubPosNamesTo(names);
    return names;
}
// The same check for the carried holders: an old entry left in the list would make every
// comparison fail.
std::vector<std::string> HolderNames(const THolder& h) {
    std::vector<std::string> names{"stale"};
    h.AssignHolderNamesTo(names);
    return names;
}

} // namespace

TEST(HolderGraph, StartingHoldersCarryWhatTheLayoutSaysWithRangesAllowedNamesAndLiquidPositions) {
    THolderFiles files;
    THolderGraphFactory factory;
    // The number 104 leads to FoLampSpecification.xml, as the error text for the parameter Other
    // further down shows.
    const auto root = factory.MakeHolderGraph(104, "LoadSegment", "Target");
    EXPECT_EQ(root->GetName(), "Positions");
    // The root is an anchor above the starting holders: it has the id -1 and no sub-positions of
    // its own, so just its holder list counts.
    EXPECT_EQ(root->GetId(), -1);
    EXPECT_FALSE(root->RequiresVolume());
    EXPECT_EQ(HolderNames(*root), (std::vector<std::string>{"Rack", "Single"}));
    EXPECT_TRUE(SubPosNames(*root).empty());

    THolder* rack = root->FirstHolder();
    ASSERT_TRUE(rack);
    EXPECT_EQ(rack->GetId(), 5);
    EXPECT_EQ(SubPosNames(*rack), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(HolderNames(*rack), (std::vector<std::string>{"Plate96", "Tubes"}));

    THolder* plate = rack->GetHolderForName("Plate96");
    ASSERT_TRUE(plate);
    EXPECT_EQ(plate->GetId(), 12);
    const auto wells = SubPosNames(*plate);
    // A range includes both of its ends: 1 to 96 gives 96 sub-positions, and each has its number
    // as id and as name.
    ASSERT_EQ(wells.size(), 96u);
    EXPECT_EQ(wells.front(), "1");
    EXPECT_EQ(wells.back(), "96");
    for (std::int32_t id : {1, 40, 96}) {
        THolder* well = plate->GetSubPosForId(id);
        ASSERT_TRUE(well) << id;
        EXPECT_EQ(well->GetName(), std::to_string(id));
        EXPECT_FALSE(well->RequiresVolume());
    }
    // 0 and 97 are the nearest ids outside the range, so an end that is off by one would show
    // here.
    EXPECT_FALSE(plate->GetSubPosForId(0));
    EXPECT_FALSE(plate->GetSubPosForId(97));

    // Only the allowed sub-positions, in the layout's order (B1 stands before A1 there).
    THolder* tubes = rack->GetHolderForId(13);
    ASSERT_TRUE(tubes);
    EXPECT_EQ(SubPosNames(*tubes), (std::vector<std::string>{"B1", "A1"}));
    THolder* a1 = tubes->GetSubPosForName("A1");
    ASSERT_TRUE(a1);
    EXPECT_EQ(a1->GetId(), 1);
    // A volume can be required and still not be open to entry: with the maximum 0 the only valid
    // value is 0, which the dialog writes into the text by itself.
    EXPECT_TRUE(a1->RequiresVolume());
    EXPECT_FALSE(a1->CanEditVolume());
    // Names are compared with regard to case, so "a1" does not find A1.
    EXPECT_FALSE(tubes->GetSubPosForName("a1"));

    // Without a restriction every sub-position; a plain element in a liquid container requires volume 0, a
    // liquid position has its own maximum, and a plain element elsewhere takes none.
    THolder* single = root->GetHolderForName("Single");
    ASSERT_TRUE(single);
    EXPECT_FALSE(single->GetSubPosForName("Only")->RequiresVolume());
    THolder* allTubes = single->FirstHolder();
    ASSERT_TRUE(allTubes);
    // The same container as under Rack, now with all its sub-positions. C1 and Big are missing
    // there because the allowed names belong to the way from Rack to the container, not to the
    // container itself.
    EXPECT_EQ(SubPosNames(*allTubes), (std::vector<std::string>{"C1", "B1", "A1", "Big"}));
    THolder* big = allTubes->GetSubPosForId(9);
    ASSERT_TRUE(big);
    // A maximum above 0 makes the volume editable: Big takes 0 to 20, while C1 with its maximum 0
    // has nothing to choose.
    EXPECT_EQ(big->MaxVolume(), 20);
    EXPECT_TRUE(big->CanEditVolume());
    EXPECT_EQ(allTubes->GetSubPosForName("C1")->MaxVolume(), 0);
    // Building this graph showed no message box, so each holder that was looked up was found.
    EXPECT_TRUE(files.Boxes.Shown.empty());
}

TEST(HolderGraph, ACycleIsCutAMissingHolderIsReportedAndARangeBelowItsMinimumIsEmpty) {
    THolderFiles files;
    THolderGraphFactory factory;
    // LoopA carries LoopB, and LoopB names LoopA again. If the builder followed that second LoopA,
    // the graph would never come to an end.
    const auto loop = factory.MakeHolderGraph(104, "LoadSegment", "Loop");
    THolder* a = loop->FirstHolder();
    ASSERT_TRUE(a);
    THolder* b = a->FirstHolder();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetName(), "LoopB");
    EXPECT_TRUE(SubPosNames(*b).empty()); // min 2, max 1
    EXPECT_FALSE(b->FirstHolder());       // LoopA again on its own path is not followed

    const auto lost = factory.MakeHolderGraph(104, "LoadSegment", "Lost");
    // A holder that the layout does not know is left out and the build goes on, so Tubes is still
    // offered.
    EXPECT_EQ(HolderNames(*lost), (std::vector<std::string>{"Tubes"}));
    // ASSERT and not EXPECT, because the next line reads the first entry and must not run on an
    // empty list.
    ASSERT_EQ(files.Boxes.Shown.size(), 1u);
    EXPECT_EQ(files.Boxes.Shown[0], "Could not find 'Nowhere' in RackAndDispoSpecification.xml !");

    EXPECT_THROW(factory.MakeHolderGraph(104, "LoadSegment", "Nameless"), Rtl::EAssertionFailed);
}

TEST(HolderGraph, NoPositionsInEitherFileAFileThatDoesNotLoadAndTheBaseFileOfAController) {
    THolderFiles files;
    THolderGraphFactory factory;
    // The exception is caught by hand, since its text is compared too. Without ADD_FAILURE the
    // test would pass when nothing is thrown.
    try {
        factory.MakeHolderGraph(104, "LoadSegment", "Other");
        ADD_FAILURE() << "no error";
    } catch (const EHolderGraph& e) {
        // Two blanks stand before the exclamation mark because the place of the second file name
        // is empty for 104. For controller 2 below, the base file's name fills it.
        EXPECT_STREQ(e.what(), "No position found for cmd: LoadSegment, pos para: Other in file(s) "
                               "FoLampSpecification.xml  !");
    }
    // A quote in a name is a text to compare, never part of the query.
    EXPECT_FALSE(factory.GetAllPositionsFor("FoLampSpecification.xml", "x' or '1'='1", "Target"));
    // The counterpart to the quoted name: same file and same parameter, so the command name alone
    // decides between found and not found.
    EXPECT_TRUE(factory.GetAllPositionsFor("FoLampSpecification.xml", "LoadSegment", "Target"));

    // The DC-motor controller's own file is missing: reported, and its base file is searched.
    files.Write("CtrlCommonSpecification.xml", HolderTesting::LampSpecification);
    // The base file was given the lamp's specification text, so controller 2 must offer the same
    // starting holders as 104 does.
    const auto root = factory.MakeHolderGraph(2, "LoadSegment", "Target");
    EXPECT_EQ(HolderNames(*root), (std::vector<std::string>{"Rack", "Single"}));
    // Checked before the next build, which searches the same files. The missing file is reported
    // once, and the base file adds no message.
    EXPECT_EQ(files.Boxes.Shown, (std::vector<std::string>{"Loading CtrlDcMotorsSpecification.xml failed!"}));
    try {
        factory.MakeHolderGraph(2, "LoadSegment", "Other");
        ADD_FAILURE() << "no error";
    } catch (const EHolderGraph& e) {
        EXPECT_STREQ(e.what(), "No position found for cmd: LoadSegment, pos para: Other in file(s) "
                               "CtrlDcMotorsSpecification.xml CtrlCommonSpecification.xml !");
    }
    // Each of the three arguments is left empty in turn. An empty one counts as a mistake of the
    // caller and raises an assertion, where a name that is merely unknown gives a null result.
    EXPECT_THROW(factory.GetAllPositionsFor("", "LoadSegment", "Target"), Rtl::EAssertionFailed);
    EXPECT_THROW(factory.GetAllPositionsFor("FoLampSpecification.xml", "", "Target"), Rtl::EAssertionFailed);
    EXPECT_THROW(factory.GetAllPositionsFor("FoLampSpecification.xml", "LoadSegment", ""), Rtl::EAssertionFailed);
}

TEST(HolderGraph, ALayoutElementWithoutItsNumberIsALoadErrorNamingTheElement) {
    // One change to the fixture's layout and the error it must cause: "from" is the text to
    // replace, "to" its replacement. No replacement contains a line break, so the line numbers in
    // the messages are those of the unchanged layout.
    struct TCase {
        std::string from, to, message;
    };
    const std::vector<TCase> cases{
        {R"(<Carrier name="Rack" id="5">)", R"(<Carrier name="Rack">)",
         "RackAndDispoSpecification.xml: the element Carrier 'Rack' in line 4 has no id."},
        {R"(<PositionRange min="1" max="4"/>)", R"(<PositionRange max="4"/>)",
         "RackAndDispoSpecification.xml: the element PositionRange in line 5 has no min."},
        {R"(<PositionRange min="1" max="96"/>)", R"(<PositionRange min="1" max="9x"/>)",
         "RackAndDispoSpecification.xml: the element PositionRange in line 26 has no decimal max ('9x')."},
        {R"(<Well name="B1" id="2"/>)", R"(<Well name="B1"/>)",
         "RackAndDispoSpecification.xml: the element Well 'B1' in line 30 has no id."},
    };
    for (const TCase& c : cases) {
        std::string layout = HolderTesting::Layout;
        // Only the first occurrence is replaced. If the fixture no longer contains the text, find
        // gives npos and replace throws std::out_of_range, so a case cannot pass unnoticed on an
        // unchanged layout.
        layout.replace(layout.find(c.from), c.from.size(), c.to);
        // Each case writes its own set of files, so no change reaches the next case.
        THolderFiles files(layout.c_str());
        THolderGraphFactory factory;
        try {
            factory.MakeHolderGraph(104, "LoadSegment", "Target");
            ADD_FAILURE() << c.to;
        } catch (const EHolderGraph& e) {
            // One side is a std::string, so EXPECT_EQ compares the texts. Between two char
            // pointers it would compare addresses, which is why the check below uses EXPECT_STREQ.
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // With a null pointer there is no layout to load. That ends the build with an exception,
    // unlike a controller's missing specification file, which is reported and passed over.
    THolderFiles noLayout(nullptr);
    THolderGraphFactory factory;
    try {
        factory.MakeHolderGraph(104, "LoadSegment", "Target");
        ADD_FAILURE() << "no error";
    } catch (const EHolderGraph& e) {
        EXPECT_STREQ(e.what(), "Could not load file RackAndDispoSpecification.xml.");
    }
}

TEST(HolderGraph, TheHolderIdsOfAPositionTextStandWhereTheirContainersSayAndAnUnknownIdEndsTheList) {
    THolderFiles files;
    THolderGraphFactory factory;
    // The answers are indexes counted from 0. Holder 12 takes up three entries (12, 40, 20), so
    // the next holder, 5, stands at index 3.
    EXPECT_EQ(factory.MakeNoneSubpositionList({"12", "40", "20", "5", "3"}), (std::vector<std::string>{"0", "3"}));
    // Here holder 5 comes first and takes two entries (5, 3), which puts holder 13 at index 2.
    EXPECT_EQ(factory.MakeNoneSubpositionList({"5", "3", "13", "1", "0"}), (std::vector<std::string>{"0", "2"}));
    EXPECT_TRUE(factory.MakeNoneSubpositionList({}).empty());
    EXPECT_TRUE(files.Boxes.Shown.empty());
    // The entry 77 stands at index 2, where a holder id is due. Index 0, found before it, is kept,
    // and nothing after the unknown id is answered.
    EXPECT_EQ(factory.MakeNoneSubpositionList({"5", "3", "77", "1"}), (std::vector<std::string>{"0"}));
    EXPECT_EQ(files.Boxes.Shown,
              (std::vector<std::string>{"Could not find holder id '77' in RackAndDispoSpecification.xml !"}));
}

TEST(HolderGraph, AVolumeIsValidFromZeroToTheMaximumAndAnAlarmSaysWhyOtherwise) {
    HolderTesting::TAlarmRegistration facade;
    // Name, id and maximum volume, with the same values as Big in the fixture's layout.
    const THolder tube("Big", 9, 20);
    struct TCase {
        const char* text;
        bool valid;
        const char* alarm;
    };
    // Both ends of the range are valid, and 21 and -1 are the first values beyond them. A text
    // that is no number gets an alarm of its own instead of the one about the range.
    for (const TCase& c : {TCase{"20", true, nullptr}, TCase{"0", true, nullptr},
                           TCase{"25", false, "0|text|THolder|0|Volume must be between 0 and 20."},
                           TCase{"21", false, "0|text|THolder|0|Volume must be between 0 and 20."},
                           TCase{"-1", false, "0|text|THolder|0|Volume must be between 0 and 20."},
                           TCase{"lots", false, "0|text|THolder|0|'lots' is not a valid integer value"}}) {
        EXPECT_EQ(tube.IsVolumeValid(c.text), c.valid) << c.text;
        // Taking the alarms also empties the collection: each failing case expects exactly one,
        // even though others came before it.
        const auto alarms = HolderTesting::TakeAlarms();
        if (c.alarm) {
            EXPECT_EQ(alarms, std::vector<std::string>{c.alarm}) << c.text;
        } else {
            EXPECT_TRUE(alarms.empty()) << c.text;
        }
    }
    TCompositeHolder empty("Positions", -1, -1);
    // Null children are ignored, so the holder stays as empty as it was made.
    empty.AddHolder(nullptr);
    empty.AddSubPos(nullptr);
    EXPECT_FALSE(empty.FirstHolder());
    EXPECT_TRUE(HolderNames(empty).empty());
}
