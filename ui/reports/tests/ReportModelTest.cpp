// The report model: sections and subsections (order, selection, summaries, streams), master and detail sources,
// extended sources with their sorting, the report object interface, and the report itself (initialisation, tool
// requests and their reservation, out-of-date tracking, names, templates).

#include "ui/reports/testsupport/ReportModelKit.h"

#include "persistence/uZDXML.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/TestData.h"
#include "ui/reports/impZDRootObjectSourceExt.h"
#include "ui/reports/intZDReportObject.h"
#include "ui/reports/testsupport/ReportFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

namespace ReportModelTests {

using namespace BaseViews;
using namespace ReportsTestSupport;
using BaseModel::IEMList;
using BaseModel::IEMRoot;
using Rtl::Intf;

// Checks the report classes from the outside: sections, summaries, object sources, whole reports
// and chart designers are built by small factory functions and then observed through their
// interfaces. Report tests pass in a recording tool whose calls land in the ToolCalls list, while
// small classes derived from TEMReportObjectIntf supply the sections through AddSections. Some of
// these classes keep settings or counters in static members, which outlive a single test, so a
// test sets them before it builds its report. Stream tests write an object to XML, read it into an
// empty one and compare the text.
Intf<IEMRoot> Root(Rtl::IInterface* o) { return Rtl::Supports<IEMRoot>(o); }

// The round-trip tests write both sides with these same options, so the two strings can be
// compared for plain equality.
std::string Xml(Rtl::IInterface* o) { return BaseStore::uZDXML::ObjectToXMLString(o, false, true, true, 0); }

std::vector<std::string> Names(IEMSubSectionList* list) {
    std::vector<std::string> n;
    for (int i = 0; i < list->GetCount(); ++i) n.push_back(list->GetSubSection(i)->GetName());
    return n;
}

class ReportModelTest : public ::testing::Test {
protected:
    // A member of the fixture, so googletest builds a new one for each test and it is in place
    // before the body asks the model service for objects.
    TModelFramework Framework;
};

// ---- Sections and subsections

TEST_F(ReportModelTest, FixedSubSectionGoesAheadOfTheUserSelectableOnes) {
    Intf<IEMSection> section = NewSection("Run", "Run");
    Intf<IEMSubSectionList> list = section->GetSubSectionList();
    Intf<IEMSubSection> u1 = NewSubSection("U1", "Run", "A.rtm", true);
    Intf<IEMSubSection> u2 = NewSubSection("U2", "Run", "B.rtm", true);
    EXPECT_EQ(list->AddSubSection(u1.get()), 0);
    EXPECT_EQ(list->AddSubSection(u2.get()), 1);
    Intf<IEMSubSection> fixed = NewSubSection("F", "Run", "F.rtm", false);
    // Added last but placed at index 0: fixed subsections form the head of the list, which now
    // reads F, U1, U2.
    EXPECT_EQ(list->AddSubSection(fixed.get()), 0);
    EXPECT_EQ(list->GetFixedCount(), 1);
    EXPECT_EQ(list->GetUserSelectableCount(), 2);
    // User-selectable indexes start after the fixed head, so 0 here is position 1 of the whole
    // list.
    EXPECT_EQ(list->GetUserSelectable(0)->GetName(), "U1");
    EXPECT_EQ(fixed->GetParent(), list.get());
    // Both arguments count user-selectable entries only. Moving 0 to 1 swaps U1 and U2 and cannot
    // push either ahead of F.
    list->MoveUserSelectable(0, 1);
    EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"F", "U2", "U1"}));
    // Unlike the move above, this index counts the whole list, so 0 is F and the fixed count has
    // to drop with it.
    Rtl::Supports<IEMSubSectionListExt>(list)->DeleteSubSection(0);
    EXPECT_EQ(list->GetFixedCount(), 0);
}

TEST_F(ReportModelTest, SelectingAUserSelectableSubSectionSelectsItsSectionAndTheFixedOnesOnly) {
    Intf<IEMSection> section = NewSection("Run", "Run");
    Intf<IEMSubSectionList> list = section->GetSubSectionList();
    Intf<IEMSubSection> fixed = NewSubSection("F", "Run", "F.rtm", false);
    Intf<IEMSubSection> u1 = NewSubSection("U1", "Run", "A.rtm", true);
    Intf<IEMSubSection> u2 = NewSubSection("U2", "Run", "B.rtm", true);
    for (auto& s : {fixed, u1, u2}) list->AddSubSection(s.get());
    // Starts from a section where nothing is selected, so whatever is selected later comes from
    // the single call on U1.
    section->SetSelected(false);
    ASSERT_FALSE(fixed->GetSelected());
    ASSERT_FALSE(u2->GetSelected());
    // The selection travels up from U1 to the section and from there down to the fixed subsection.
    // It must stop short of U2, which the user has not chosen.
    u1->SetSelected(true);
    EXPECT_TRUE(section->GetSelected());
    EXPECT_TRUE(fixed->GetSelected());
    EXPECT_TRUE(u1->GetSelected());
    EXPECT_FALSE(u2->GetSelected());
    // Unselecting a section unselects everything below it.
    section->SetSelected(false);
    EXPECT_FALSE(u1->GetSelected());
}

// A section list with sections of the given (name, class, description), each with one user-selectable "Samples"
// subsection (class "EMSample") and one fixed header.
Intf<IEMSectionListExt> SectionsOf(const std::vector<std::array<std::string, 3>>& rows) {
    Intf<IEMSectionListExt> list =
        Rtl::Supports<IEMSectionListExt>(impZDReport::CreateReportObject("TSectionList", nullptr, ""));
    for (const auto& r : rows) {
        // Each row is read as name, class, description; an empty description is what sends the
        // summary to the class for its name.
        Intf<IEMSection> s = NewSection(r[0], r[1], r[2]);
        s->GetSubSectionList()->AddSubSection(NewSubSection("Header", "Analysis", "AnalysisHeader.rtm", false).get());
        s->GetSubSectionList()->AddSubSection(NewSubSection("Samples", "EMSample", "SampleList.rtm", true).get());
        list->AddSection(s.get());
    }
    return list;
}

TEST_F(ReportModelTest, SummariesShareDescriptionsAndNameUndescribedSectionsByTheirClass) {
    Intf<IEMSectionListExt> sections = SectionsOf({{{"A1", "Abs Quant", "Analyses"}},
                                                   {{"A2", "Abs Quant", "Analyses"}},
                                                   {{"A3", "Abs Quant", ""}},
                                                   {{"S", "SampleSubset", ""}},
                                                   {{"X", "Unknown Class", ""}}});
    Intf<ISummarySectionList> summary =
        Rtl::Supports<ISummarySectionList>(impZDReport::CreateReportObject("SummarySectionList", nullptr, ""));
    summary->BuildFromSections(sections.get());
    // Five sections give four entries: A1 and A2 share the description "Analyses", while A3, S and
    // X each get their own.
    ASSERT_EQ(summary->GetCount(), 4);
    std::vector<std::string> names;
    for (int i = 0; i < summary->GetCount(); ++i)
        names.push_back(Rtl::Supports<BaseModel::IEMNamedObject>(summary->GetSummary(i))->GetName());
    // The schema's description of a known class, the class name of an unknown one.
    EXPECT_EQ(names, (std::vector<std::string>{"Analyses", "Abs Quant", "Sample Subset", "Unknown Class"}));
    // The described summary stands for every section of its class, and its "Samples" for all their samples.
    Intf<ISummarySection> analyses = summary->GetSummary(0);
    // A3 is counted here as well, although it also has the separate entry "Abs Quant", because it
    // has the same class as A1 and A2.
    EXPECT_EQ(analyses->GetSections()->GetCount(), 3);
    // Each section has a Header too, but being fixed it gets no entry; only the user-selectable
    // Samples does.
    ASSERT_EQ(analyses->GetSubSummaries()->GetCount(), 1);
    Intf<ISummarySubSection> samples = analyses->GetSubSummaries()->GetSummary(0);
    EXPECT_EQ(samples->GetSummaryClassName(), "EMSample");
    EXPECT_EQ(samples->GetSubSections()->GetCount(), 3);
    // Selecting the summary entry selects what it stands for.
    samples->SetSelected(false);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(sections->GetSection(i)->GetSubSectionList()->GetUserSelectable(0)->GetSelected()) << i;
    EXPECT_TRUE(sections->GetSection(3)->GetSubSectionList()->GetUserSelectable(0)->GetSelected());
    analyses->SetSelected(false);
    EXPECT_FALSE(sections->GetSection(1)->GetSelected());
    EXPECT_TRUE(sections->GetSection(3)->GetSelected());
    // The summary was unselected just above, so this shows that selecting a sub-entry also selects
    // the entry over it.
    samples->SetSelected(true);
    EXPECT_TRUE(analyses->GetSelected());
}

// Builds a small tree with something to lose in each place: descriptions, a tag of 2, a nested
// subsection, one fixed and one user-selectable entry, and a selection that is switched off. The
// golden file holds its exact text, so a change here calls for a change there.
Intf<IEMSection> StoredSection() {
    Intf<IEMSection> section = NewSection("Run 1", "Run", "Run data");
    Intf<IEMSubSection> protocol = NewSubSection("Protocol", "Protocol", "Protocol.rtm", true, 2, "The protocol");
    protocol->GetSubSectionList()->AddSubSection(NewSubSection("Programs", "Run Program", "Program.rtm", false).get());
    section->GetSubSectionList()->AddSubSection(NewSubSection("Run", "Run", "ExperimentData.rtm", false).get());
    section->GetSubSectionList()->AddSubSection(protocol.get());
    protocol->SetSelected(false);
    return section;
}

TEST_F(ReportModelTest, SectionStreamsKeepTheirKeysAndReadBack) {
    Intf<IEMSection> section = StoredSection();
    const std::string xml = Xml(section.get());
    // Pins the stored keys and their order. The read-back below could not notice a renamed key,
    // since writer and reader would change together.
    EXPECT_TRUE(TnTest::MatchesGolden(xml, TnTest::DataPath(__FILE__, "report-section.golden.xml")));
    // Starts with empty name and class, so the values found after loading must have come from the
    // stream.
    Intf<IEMSection> loaded = NewSection("", "");
    BaseStore::uZDXML::XMLStringToObject(xml, loaded.get(), nullptr, true, true, true);
    EXPECT_EQ(Xml(loaded.get()), xml);
    Intf<IEMSubSectionList> list = loaded->GetSubSectionList();
    ASSERT_EQ(list->GetCount(), 2);
    // The split between fixed and user-selectable entries has to be restored as well as the
    // entries themselves.
    EXPECT_EQ(list->GetFixedCount(), 1);
    Intf<IEMSubSection> protocol = list->GetSubSection(1);
    EXPECT_EQ(protocol->GetDescription(), "The protocol");
    EXPECT_EQ(protocol->GetTag(), 2);
    EXPECT_FALSE(protocol->GetSelected());
    // The parent must be the list of the loaded section, so the link is set up again while
    // reading.
    EXPECT_EQ(protocol->GetParent(), list.get());
    EXPECT_EQ(protocol->GetSubSectionList()->GetSubSection(0)->GetReportName(), "Program.rtm");
    EXPECT_EQ(loaded->GetSectionClassName(), "Run");
    EXPECT_EQ(loaded->GetDescription(), "Run data");
}

// Checks reading only: the text comes from a stored file and is not written back for comparison.
TEST_F(ReportModelTest, VersionOneStreamsReadTheirOwnKeysAndFixTheSelection) {
    // The stored form of the first versions: the selection and the list under the older keys.
    const std::string golden = TnTest::ReadFile(TnTest::DataPath(__FILE__, "report-section-v1.xml"));
    Intf<IEMSection> loaded = NewSection("", "");
    BaseStore::uZDXML::XMLStringToObject(golden, loaded.get(), nullptr, true, true, true);
    Intf<IEMSubSectionList> list = loaded->GetSubSectionList();
    ASSERT_EQ(list->GetCount(), 3);
    // Items fixed, user-selectable, fixed: all three count as fixed.
    EXPECT_EQ(list->GetFixedCount(), 3);
    // A selected subsection of a version-1 section selects it; its fixed subsections follow.
    EXPECT_TRUE(loaded->GetSelected());
    EXPECT_TRUE(list->GetSubSection(0)->GetSelected());
    EXPECT_TRUE(list->GetSubSection(2)->GetSelected());
    // The nested list must be read from the old form too, not just the top level.
    EXPECT_EQ(list->GetSubSection(1)->GetSubSectionList()->GetCount(), 1);
}

// ---- Master and detail sources, extended sources

// A named model object whose "Children" is a model list.
class THolder : public BaseModel::TEMNamedObject {
    TN_CLASS(THolder, BaseModel::TEMNamedObject)
public:
    // The table is built on the first call and then shared by all holders. The getter reads the
    // field at each request, so a list assigned after construction is seen.
    static const Rtl::TPropertyTable& PublishedProperties() {
        static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<THolder>()
                                                     .ReadOnly("Children", [](THolder& h) { return h.Children; })
                                                     .Build();
        return table;
    }
    // Published as read-only, therefore the test fills it directly.
    Intf<IEMList> Children;
};

// Goes through the model service, so it can be called only while the fixture's framework exists.
Intf<IEMList> NewList() {
    return Rtl::Supports<IEMList>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&BaseModel::TEMList::StaticClass(), nullptr, ""));
}

Intf<IEMRoot> NewNamed(const std::string& name) {
    return BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&BaseModel::TEMNamedObject::StaticClass(), nullptr,
                                                                 name);
}

// Hooks a detail source to a master through a property and a named cursor, moves the cursor, then
// unhooks the detail and moves it once more.
TEST_F(ReportModelTest, DetailSourcesFollowTheMastersCursorUntilUnhooked) {
    Intf<IEMList> holders = NewList();
    for (int h = 0; h < 2; ++h) {
        auto* holder = Rtl::New<THolder>();
        // Takes a reference at once, so the counted object stays alive while it is filled and
        // until the list has it.
        Intf<IEMRoot> root(holder->AsEMRoot());
        holder->SetName("H" + std::to_string(h));
        holder->Children = NewList();
        // Holder h gets h + 1 children, so H0 has one and H1 two, and the detail's row count alone
        // tells which holder it is on.
        for (int c = 0; c <= h; ++c) holder->Children->Add(NewNamed("C" + std::to_string(c)).get());
        holders->Add(root.get());
    }
    // Frees both sources at the end of the test; the pointers below are plain and own nothing.
    Rtl::TOwned<Rtl::TComponent> owner(Rtl::New<Rtl::TComponent>(nullptr));
    auto* master = Rtl::New<TEMListObjectSource>(owner.get());
    master->SetEMList(holders.get());
    auto* detail = Rtl::New<TEMListObjectSource>(owner.get());
    // The class reaches the interface by way of TQblObjectSource, hence the two casts before the
    // query for the master interface.
    Intf<ViewKit::IQblMasterSource> asMaster = Rtl::Supports<ViewKit::IQblMasterSource>(Intf<ViewKit::IQblObjectSource>(
        static_cast<ViewKit::IQblObjectSource*>(static_cast<ViewKit::TQblObjectSource*>(master))));
    ASSERT_TRUE(asMaster);
    // Pins the interface's identifier, by which interface queries are matched.
    EXPECT_TRUE(ViewKit::IQblMasterSource::IID == Rtl::MakeGUID("{B83F288D-765D-4D0B-BA90-4B3A2B57630D}"));
    detail->SetMasterSource(asMaster.get());
    detail->SetMasterPropertyName("Children");
    detail->SetMasterCursorName("Holders");
    EXPECT_EQ(detail->GetRowCount(), 0); // the cursor stands on no row yet
    // Row 1 is H1, so the detail shows two children; going back to row 0 below leaves the single
    // child of H0. Moving both ways proves that the rows are fetched anew.
    master->CursorByName("Holders")->SetCurrentRow(1);
    EXPECT_EQ(detail->GetRowCount(), 2);
    master->CursorByName("Holders")->SetCurrentRow(0);
    EXPECT_EQ(detail->GetRowCount(), 1);
    EXPECT_EQ(detail->GetValueByName(0, "Name").AsString(), "C0");
    // Another cursor of the master is not followed.
    master->CursorByName("Other")->SetCurrentRow(1);
    EXPECT_EQ(detail->GetRowCount(), 1);
    // Once unhooked, the detail keeps the rows it had: the count stays at 1, neither rising to the
    // 2 of H1 nor dropping to 0.
    detail->SetMasterSource(nullptr);
    master->CursorByName("Holders")->SetCurrentRow(1);
    EXPECT_EQ(detail->GetRowCount(), 1);
}

// Sorts on the additional column "Score" whose values are given per item name.
class TScoredSource : public TEMListObjectSourceExt {
    TN_CLASS(TScoredSource, TEMListObjectSourceExt)
public:
    using TEMListObjectSourceExt::TEMListObjectSourceExt;
    // Keyed by item name and kept as text, so numeric order must come from the sort and not from
    // the type of the value.
    std::map<std::string, std::string> Scores;

protected:
    // The order matters: Score gets index 0 and Rank index 1 in DoGetPropertyValue.
    void DoGetAdditionalProperties(std::vector<std::string>& names) override { names = {"Score", "Rank"}; }
    Rtl::Variant DoGetPropertyValue(BaseModel::IEMRoot* item, int index) override {
        auto named = Rtl::Supports<BaseModel::IEMNamedObject>(item);
        // Rank has no value by design, which lets the test see that a null passes through to the
        // reader.
        if (!named || index != 0) return Rtl::Variant::Null();
        return Rtl::Variant(Scores[named->GetName()]);
    }
};

// Checks where the additional columns stand among the others, and that sorting on one of them
// compares by number where it can.
TEST_F(ReportModelTest, AdditionalColumnsFollowTheBaseCountAndSortAsNumbers) {
    struct TCase {
        std::vector<std::string> Scores;
        std::vector<std::string> Sorted;
    };
    // Sorted as text, "10" and "10.5" would come before "9". The second case puts text that is no
    // number after the numbers, and the third covers a negative value and the largest signed
    // 32-bit integer.
    for (const TCase& c : {TCase{{"10", "9", "10.5"}, {"9", "10", "10.5"}},
                           TCase{{"10", "abc", "9"}, {"9", "10", "abc"}},
                           TCase{{"-2", "2147483647", "0"}, {"-2", "0", "2147483647"}}}) {
        Intf<IEMList> items = NewList();
        Rtl::TOwned<Rtl::TComponent> owner(Rtl::New<Rtl::TComponent>(nullptr));
        auto* source = Rtl::New<TScoredSource>(owner.get());
        // Item i is named "I" plus its index and its score is stored under the same name, which
        // ties a row to its value whatever the order.
        for (std::size_t i = 0; i < c.Scores.size(); ++i) {
            items->Add(impZDReport::CreateReportObject("Report SubSection", nullptr, "I" + std::to_string(i)).get());
            source->Scores["I" + std::to_string(i)] = c.Scores[i];
        }
        source->SetEMList(items.get());
        source->SetMetaClassName("Report SubSection");
        // With a base count of n, Score stands at column n and Rank at n + 1, while the index
        // passed to DoGetPropertyValue starts again from 0.
        const int base = source->GetBaseCount();
        EXPECT_GT(base, 0);
        EXPECT_EQ(source->PropertyCount(), base + 2);
        EXPECT_EQ(source->PropertyNames()[static_cast<std::size_t>(base)], "Score");
        EXPECT_EQ(source->IndexOfPropertyName("Rank"), base + 1);
        EXPECT_TRUE(source->GetValueByName(0, "Rank").IsNull());
        // The rows are read only after this call, so row r below is a position in the sorted order
        // and not in the item list.
        ASSERT_TRUE(source->ChangeSortOrder("Score"));
        std::vector<std::string> sorted;
        for (int r = 0; r < source->GetRowCount(); ++r) sorted.push_back(source->GetValueByName(r, "Score").AsString());
        EXPECT_EQ(sorted, c.Sorted);
    }
}

// Covers the search in this order: a subsection of another class to descend through, a match whose
// source is no master, and a match with no source at all.
TEST_F(ReportModelTest, FindMasterSourceMakesTheMissingSourceAndSkipsOnesThatAreNoMasters) {
    // Declared first and so destroyed last, after the sections that refer to the source it owns.
    Rtl::TOwned<Rtl::TComponent> owner(Rtl::New<Rtl::TComponent>(nullptr));
    Intf<IEMSection> section = NewSection("Protocol", "Experiment");
    Intf<IEMSubSection> protocol = NewSubSection("Protocol", "Protocol", "Protocol.rtm", true);
    Intf<IEMSubSection> first = NewSubSection("P1", "Run Program", "Program.rtm", false);
    Intf<IEMSubSection> second = NewSubSection("P2", "Run Program", "Program.rtm", false);
    protocol->GetSubSectionList()->AddSubSection(first.get());
    protocol->GetSubSectionList()->AddSubSection(second.get());
    section->GetSubSectionList()->AddSubSection(protocol.get());
    // A plain row source offers no master interface, so P1 matches by class but cannot answer the
    // search.
    TRowSource* plain = MakeSource(owner.get(), {"A"}, {{"1"}});
    first->SetObjectSource(plain);
    Intf<IEMList> programs = NewList();
    programs->Add(NewNamed("Amplify").get());
    // FindMasterSource is not part of the interface, hence the raw pointer. The interface
    // reference on the next line is what keeps the object alive.
    auto* raw = Rtl::New<TEMReportObjectIntf>();
    Intf<IEMReportObjectIntf> objectIntf(static_cast<IEMReportObjectIntf*>(raw));
    objectIntf->Initialize(programs.get(), nullptr);
    // Protocol does not match and is searched below; P1 matches but its source is no master; P2
    // has none, and as the report object is a list it gets a list source, which is returned.
    Intf<ViewKit::IQblMasterSource> master = raw->FindMasterSource(section.get(), programs.get(), "Run Program", nullptr);
    ASSERT_TRUE(master);
    // A source already set must not be replaced, even when it was of no use to the search.
    EXPECT_EQ(first->GetObjectSource()->GetSourceObject(), plain);
    ASSERT_TRUE(second->GetObjectSource());
    EXPECT_EQ(master->GetMasterObjectSource(), second->GetObjectSource()->GetSourceObject());
    EXPECT_EQ(master->GetMasterObjectSource()->GetRowCount(), 1);
    // With a callback the callback makes it; a class no subsection has gives nil.
    int called = 0;
    // Clears P2 only. P1 still has its source, so the callback must run exactly once, and for P2.
    // It sets no source here, which is why the result of the call is not looked at.
    second->SetObjectSource(nullptr);
    raw->FindMasterSource(section.get(), programs.get(), "Run Program",
                          [&](IEMSection*, IEMSubSection* sub, Rtl::IInterface*) {
                              ++called;
                              EXPECT_EQ(sub, second.get());
                          });
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(raw->FindMasterSource(section.get(), programs.get(), "RunSegment", nullptr));
    // Nil objects and empty lists make no sources.
    EXPECT_FALSE(raw->CreateRootObjectSource(nullptr, "x"));
    EXPECT_FALSE(raw->CreateListObjectSource(NewList().get(), "x"));
}

// ---- The report

// Adds one section "Run" (fixed "Run", user-selectable "Samples") and counts its calls.
class TTestReportIntf : public TEMReportObjectIntf {
    TN_CLASS(TTestReportIntf, TEMReportObjectIntf)
public:
    // Counts over all instances, because each call of NewTestIntf makes a new object; a test that
    // reads it must set it to 0 first.
    static inline int AddCount = 0;
    // Does not call the base method: no named sources are made here, so no names need to be given
    // up before a rebuild.
    void AddSections(IEMReport*, IEMSectionListExt* sections) override {
        ++AddCount;
        Intf<IEMSection> s = NewSection("Run 1", "Run");
        s->GetSubSectionList()->AddSubSection(NewSubSection("Run", "Run", "ExperimentData.rtm", false).get());
        s->GetSubSectionList()->AddSubSection(NewSubSection("Samples", "EMSample", "SampleList.rtm", true).get());
        sections->AddSection(s.get());
    }
};

Intf<IEMReportObjectIntf> NewTestIntf() {
    auto* raw = Rtl::New<TTestReportIntf>();
    return Intf<IEMReportObjectIntf>(static_cast<IEMReportObjectIntf*>(raw));
}

Intf<IEMReport> NewReport() {
    return Rtl::Supports<IEMReport>(impZDReport::CreateReportObject("Report", nullptr, ""));
}

// Compares the whole recorded text including arguments, so "GotoPage 2" does not count a request
// for another page.
int CountOf(const std::string& call) {
    return static_cast<int>(std::count(ToolCalls().begin(), ToolCalls().end(), call));
}

// Follows one report through initialisation, going out of date, generating, tool requests and a
// rebuild of its sections, then uses it as the template of a second report.
TEST_F(ReportModelTest, AReportIsInitialisedOnceAndGeneratesUnlessOutOfDate) {
    TToolAlias alias;
    TTestReportIntf::AddCount = 0;
    Intf<IEMRoot> experiment = NewNamed("Exp 1");
    Intf<IEMReport> report = NewReport();
    Intf<IEMReportExt> ext = Rtl::Supports<IEMReportExt>(report);
    // The text "ignored" must not turn up in the report's name, which is checked below to be
    // "Report [Exp 1]", after the experiment.
    ext->Initialize(NewTestIntf().get(), experiment.get(), NewRecordingTool().get(), "ignored", nullptr);
    // The repeated call brings a new interface and a new tool, yet must change nothing: the counts
    // below stay at 1.
    ext->Initialize(NewTestIntf().get(), experiment.get(), NewRecordingTool().get(), "ignored", nullptr);
    EXPECT_TRUE(ext->GetIsInitialized());
    EXPECT_EQ(TTestReportIntf::AddCount, 1);
    EXPECT_EQ(CountOf("SetReport"), 1);
    EXPECT_EQ(CountOf("GenerateReport"), 1);
    EXPECT_FALSE(report->GetOutOfDate());
    ASSERT_EQ(report->GetSections().size(), 1u);
    ASSERT_TRUE(report->GetSummary());
    EXPECT_EQ(report->GetSummary()->GetCount(), 1);
    EXPECT_EQ(Rtl::Supports<BaseModel::IEMNamedObject>(report)->GetName(), "Report [Exp 1]");
    // A change of the reported object puts the pages out of date; generating brings them up to date.
    experiment->Modified(experiment.get(), "Name", BaseStore::mtUpdate);
    EXPECT_TRUE(report->GetOutOfDate());
    report->GenerateReport();
    EXPECT_FALSE(report->GetOutOfDate());
    // Requests reach the tool.
    report->GoToPage(2);
    // The 3 is the recording tool's answer. As the last recorded call is the page count, the
    // number was asked for and not remembered.
    EXPECT_EQ(report->GetPageCount(), 3);
    EXPECT_EQ(ToolCalls().back(), "GetPageCount");
    EXPECT_EQ(CountOf("GotoPage 2"), 1);
    // The sections are built again on request.
    report->UpdateSections();
    // AddSections ran a second time but there is still one section, so a rebuild replaces the old
    // sections and does not append to them.
    EXPECT_EQ(TTestReportIntf::AddCount, 2);
    EXPECT_EQ(report->GetSections().size(), 1u);

    // A template that is out of date leaves the new report out of date, and no pages are made.
    report->SetOutOfDate(true);
    // Drops the calls of the first report; the zero expected below then speaks for the second one
    // only.
    ToolCalls().clear();
    Intf<IEMReport> second = NewReport();
    Rtl::Supports<IEMReportExt>(second)->Initialize(NewTestIntf().get(), experiment.get(), NewRecordingTool().get(),
                                                   "", report.get());
    EXPECT_TRUE(second->GetOutOfDate());
    EXPECT_EQ(CountOf("GenerateReport"), 0);
}

// Shows that two states are kept apart: being modified depends on whether the report may be saved,
// being out of date does not.
TEST_F(ReportModelTest, AReportThatMayNotBeSavedStaysUnmodifiedAndOutOfDate) {
    TToolAlias alias;
    // A list has no name to show, so the report is called plain "Report" without brackets.
    Intf<IEMList> unnamed = NewList();
    Intf<IEMReport> report = NewReport();
    Rtl::Supports<IEMReportExt>(report)->Initialize(NewTestIntf().get(), unnamed.get(), NewRecordingTool().get(), "",
                                                   nullptr);
    EXPECT_EQ(Rtl::Supports<BaseModel::IEMNamedObject>(report)->GetName(), "Report");
    // Initialisation may have set the flag; clearing it makes the checks below depend on the
    // selection change alone.
    Root(report.get())->ClearModified();
    report->SetCanSave(false);
    // Entry 1 is Samples, the user-selectable one. The pages no longer fit the selection, so the
    // report is out of date although it is not marked as modified.
    report->GetSections()[0]->GetSubSections()[1]->SetSelected(false);
    EXPECT_FALSE(Root(report.get())->GetIsModified());
    EXPECT_TRUE(report->GetOutOfDate());
    // Brings the report up to date again; otherwise the last check would pass on the state left
    // from the first half.
    report->GenerateReport();
    report->SetCanSave(true);
    report->GetSections()[0]->GetSubSections()[1]->SetSelected(true);
    EXPECT_TRUE(Root(report.get())->GetIsModified());
    EXPECT_TRUE(report->GetOutOfDate());
}

// Two ways a request can fail: a report never initialised raises an assertion, while a busy one
// reports an error and returns a default.
TEST_F(ReportModelTest, RequestsWithoutAToolFailAndABusyToolTimesOut) {
    Intf<IEMReport> report = NewReport();
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { report->NextPage(); }),
              "Tried to use an uninitialized TEMReport");
    TToolAlias alias;
    // A null report object is accepted; the report only needs its interface and a tool to answer
    // requests.
    Rtl::Supports<IEMReportExt>(report)->Initialize(NewTestIntf().get(), nullptr, NewRecordingTool().get(), "", nullptr);
    Intf<IEMReportImpl> impl = Rtl::Supports<IEMReportImpl>(report);
    // The test holds the reservation itself, so the page request below cannot get one and has to
    // run into the timeout.
    ASSERT_TRUE(impl->ReserveReport());
    EXPECT_TRUE(report->GetIsBusy());
    ToolCalls().clear();
    // The caller gets 0 and no exception, and the empty call list shows that the tool was not
    // touched while reserved by someone else.
    EXPECT_EQ(report->GetPageCount(), 0);
    EXPECT_TRUE(ToolCalls().empty());
    // The timeout goes to the error service, where the harness collects it, so it is looked up
    // there and not caught.
    const auto& reports = Framework.Harness.Errors->Reports;
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().ErrorNo, 1331u);
    EXPECT_EQ(reports.back().Message, "Timeout trying to reserve report.");
    // With the reservation given back the same request succeeds, so the failure left nothing
    // locked.
    impl->ReleaseReservation();
    EXPECT_EQ(report->GetPageCount(), 3);
}

// A report whose sections are given: (name, class, subsections as (name, report name, tag, user-selectable)).
struct TSectionRow {
    std::string Name, Class;
    std::vector<std::tuple<std::string, std::string, int, bool>> Subs;
};

class TGivenReportIntf : public TEMReportObjectIntf {
    TN_CLASS(TGivenReportIntf, TEMReportObjectIntf)
public:
    // Static, because the interface is created without arguments. AddSections reads it when it
    // runs: set it before Initialize, and note that an older report rebuilding its sections would
    // pick up the rows of a newer one.
    static inline std::vector<TSectionRow> Rows;
    void AddSections(IEMReport*, IEMSectionListExt* sections) override {
        for (const TSectionRow& r : Rows) {
            Intf<IEMSection> s = NewSection(r.Name, r.Class);
            // Subsections take the class of their section, since the rows give none of their own.
            for (const auto& [name, file, tag, user] : r.Subs)
                s->GetSubSectionList()->AddSubSection(NewSubSection(name, r.Class, file, user, tag).get());
            sections->AddSection(s.get());
        }
    }
};

// The rows are stored first, as Initialize calls AddSections on the new interface. With a null
// template the report keeps the rows as given.
Intf<IEMReport> GivenReport(const std::vector<TSectionRow>& rows, IEMReport* templateReport) {
    TGivenReportIntf::Rows = rows;
    auto* raw = Rtl::New<TGivenReportIntf>();
    Intf<IEMReportObjectIntf> intf(static_cast<IEMReportObjectIntf*>(raw));
    Intf<IEMReport> report = NewReport();
    Rtl::Supports<IEMReportExt>(report)->Initialize(intf.get(), nullptr, NewRecordingTool().get(), "", templateReport);
    return report;
}

std::vector<std::string> SectionNames(IEMReport* report) {
    std::vector<std::string> n;
    for (const auto& s : report->GetSections()) n.push_back(s->GetName() + ":" + s->GetSectionClassName());
    return n;
}

// Merges a report with a template that has one section too many and lacks one the report has, with
// the shared classes in another order.
TEST_F(ReportModelTest, TemplateSectionsArePairedByClassInTheTemplatesOrder) {
    TToolAlias alias;
    Intf<IEMReport> templ = GivenReport({{"T-Exp-1", "Experiment", {{"Header", "H.rtm", 0, false}}},
                                         {"T-Run", "Run", {{"Run", "R.rtm", 0, false}}},
                                         {"T-Exp-2", "Experiment", {{"Header", "H.rtm", 0, false}}}},
                                        nullptr);
    // Switches off T-Run, so that its selection can be told apart from the default when it arrives
    // at the paired section.
    templ->GetSections()[1]->SetSelected(false);
    // T-Exp-1 pairs with Own-Exp and T-Run with Own-Run. T-Exp-2 finds no second Experiment
    // section, and Own-Instrument, without a partner, is put at the end.
    Intf<IEMReport> own = GivenReport({{"Own-Exp", "Experiment", {{"Header", "H.rtm", 0, false}}},
                                       {"Own-Instrument", "Instrument", {{"Instrument", "I.rtm", 0, true}}},
                                       {"Own-Run", "Run", {{"Run", "R.rtm", 0, false}}}},
                                      templ.get());
    // The second experiment section of the template has no partner and goes; the own instrument section has
    // none and comes last; the template's order and selection, the own names.
    EXPECT_EQ(SectionNames(own.get()),
              (std::vector<std::string>{"Own-Exp:Experiment", "Own-Run:Run", "Own-Instrument:Instrument"}));
    // Index 1 is Own-Run after the merge, and the selection switched off on T-Run has come with
    // it.
    EXPECT_FALSE(own->GetSections()[1]->GetSelected());
    // Merging alters the template itself: three sections went in and T-Exp-2 has been removed.
    EXPECT_EQ(templ->GetSections().size(), 2u);
    // One entry for each of the three classes, so the summary matches the merged sections and not
    // those from before.
    EXPECT_EQ(own->GetSummary()->GetCount(), 3);
}

// Runs the same merge twice, with and without a child below the report's own subsection, and looks
// at what is left on both sides.
TEST_F(ReportModelTest, ATemplateSubSectionWithAnotherReportNameSurvivesOnlyOverMatchingChildren) {
    TToolAlias alias;
    for (bool ownHasChildren : {false, true}) {
        Intf<IEMReport> templ = GivenReport({{"T", "Run", {{"Data", "New.rtm", 1, true}}}}, nullptr);
        // Replaces the rows only after the template has been built from its own; the two differ in
        // the subsection's report name, New.rtm against Old.rtm.
        TGivenReportIntf::Rows = {{"O", "Run", {{"Data", "Old.rtm", 1, true}}}};
        auto* raw = Rtl::New<TGivenReportIntf>();
        Intf<IEMReportObjectIntf> intf(static_cast<IEMReportObjectIntf*>(raw));
        Intf<IEMReport> own = NewReport();
        // Own subsections are made first so that children can be given before the template is merged.
        raw->AddSections(own.get(), own->GetSectionList().get());
        // The child carries New.rtm while its parent carries Old.rtm, so the template's report
        // name is matched one level down and nowhere else.
        if (ownHasChildren)
            own->GetSections()[0]->GetSubSections()[0]->GetSubSectionList()->AddSubSection(
                NewSubSection("Child", "Run", "New.rtm", false).get());
        Rtl::Supports<IEMReportExt>(own)->Initialize(intf.get(), nullptr, NewRecordingTool().get(), "", templ.get());
        // The template keeps its subsection only over children that all carry its report name.
        EXPECT_EQ(templ->GetSections()[0]->GetSubSections().size(), ownHasChildren ? 1u : 0u) << ownHasChildren;
        // One subsection remains in both runs: with no child the template's is dropped and the own
        // one takes its place, so nothing is doubled or lost.
        std::vector<Intf<IEMSubSection>> subs = own->GetSections()[0]->GetSubSections();
        ASSERT_EQ(subs.size(), 1u) << ownHasChildren;
        // Either way the merged section carries the own subsection's content.
        EXPECT_EQ(subs[0]->GetReportName(), "Old.rtm");
        EXPECT_EQ(subs[0]->GetSubSections().size(), ownHasChildren ? 1u : 0u);
        EXPECT_EQ(subs[0]->GetTag(), 1);
    }
}

// Refuses every template, for the refusal's error.
class TRefusingReport : public TEMReport {
    TN_CLASS(TRefusingReport, TEMReport)
public:
    // Ignores the template, so a null one can be passed. The false result is what makes
    // ApplyTemplate raise, and the added line is looked for in its message.
    bool CanApplyTemplate(BaseModel::IEMTemplate*, Rtl::TStrings* reasons) override {
        reasons->Add("Template's MaxSampleCount does not match the report's");
        return false;
    }
};

TEST_F(ReportModelTest, ARefusedTemplateRaisesTheTemplateErrorWithTheReasons) {
    auto* raw = Rtl::New<TRefusingReport>();
    // Holds the object for the length of the test, and ApplyTemplate is called through this
    // interface.
    Intf<IEMRoot> report(raw->AsEMRoot());
    try {
        report->ApplyTemplate(nullptr);
        // Reached only if nothing was raised; without it the test would pass silently.
        FAIL() << "no error";
    } catch (const BaseModel::ETemplate& e) {
        // Both number and text are checked, which is why the exception is caught here as an
        // object.
        EXPECT_EQ(e.ErrorNo(), 1205);
        EXPECT_NE(e.Message().find("Template's MaxSampleCount does not match the report's"), std::string::npos);
    }
}

// Writes an initialised report and loads it into a new one, which gets the sections but none of
// the bindings made by Initialize.
TEST_F(ReportModelTest, AReportStreamsItsSectionsAndStaysUnboundWithoutItsClass) {
    TToolAlias alias;
    Intf<IEMReport> report = GivenReport({{"Run 1", "Run", {{"Run", "R.rtm", 0, false}, {"Samples", "S.rtm", 0, true}}}},
                                         nullptr);
    // Unselects Samples before writing, so that a loaded report which merely fell back to the
    // default selection would be noticed.
    report->GetSections()[0]->GetSubSections()[1]->SetSelected(false);
    const std::string xml = Xml(report.get());
    Intf<IEMReport> loaded = NewReport();
    BaseStore::uZDXML::XMLStringToObject(xml, loaded.get(), nullptr, true, true, true);
    EXPECT_EQ(Xml(loaded.get()), xml);
    ASSERT_EQ(loaded->GetSections().size(), 1u);
    EXPECT_FALSE(loaded->GetSections()[0]->GetSubSections()[1]->GetSelected());
    // Reading restores data only. The loaded report still has to be initialised with an interface
    // and a tool before it can serve page requests.
    EXPECT_FALSE(Rtl::Supports<IEMReportExt>(loaded)->GetIsInitialized());
    EXPECT_FALSE(Rtl::Supports<IEMReportImpl>(loaded)->GetToolIntf());
}

} // namespace ReportModelTests

// ---- Report chart designers

#include "ui/charts/uZDChartDesigners.h"
#include "model/impAppProperty.h"
#include "model/intAppPropertyMgr.h"
#include "ui/reports/impZDRptChartDsgnr.h"

#include <QImage>

#include <filesystem>

namespace ReportModelTests {

// Draws the charts of a sample-data designer; counts the objects it was set up for.
class TSampleChartIntf : public TEMReportChartDesignerIntf {
    TN_CLASS(TSampleChartIntf, TEMReportChartDesignerIntf)
public:
    // Read when CreateDesigner runs, so it has to be set before the chart interface needs its
    // designer.
    static inline bool WithDesigner = true;
    // Counted per instance, unlike the static switch above, and so starts from 0 in each new
    // object.
    int Setups = 0;
    TChartDesigner* CreateDesigner() override { return WithDesigner ? Rtl::New<TSampleDataDesigner>(nullptr) : nullptr; }
    void DoSetupChart(BaseModel::IEMRoot*) override { ++Setups; }
};

class TBareChartIntf : public TEMReportChartDesignerIntf {
    // Overrides nothing but the creation of the designer, which leaves the base class's own setup
    // step in force.
    TN_CLASS(TBareChartIntf, TEMReportChartDesignerIntf)
public:
    TChartDesigner* CreateDesigner() override { return nullptr; }
};

// Sets up a chart first for a plain object and then for a model object, and draws it into a
// picture without a window.
TEST_F(ReportModelTest, AReportChartIsDrawnOffScreenIntoThePicturesSize) {
    TSampleChartIntf::WithDesigner = true;
    auto* raw = Rtl::New<TSampleChartIntf>();
    Intf<IEMReportChartDesignerIntf> designer(static_cast<IEMReportChartDesignerIntf*>(raw));
    // The name is the class name of the designer made by CreateDesigner, not that of the interface
    // class.
    EXPECT_EQ(designer->GetName(), "TSampleDataDesigner");
    EXPECT_FALSE(raw->Chart()->ShowSelectZoomButtons);
    // The active user's preferences are the chart's container.
    Intf<BaseModel::TAppProperty> preferences(Rtl::New<BaseModel::TAppProperty>());
    // Registered before the first SetupChart, because the chart is expected to have these
    // preferences as its container afterwards.
    BaseModel::AppPropertyMgr()->Register("/System/ActiveUser", "Active user's property",
                                          static_cast<BaseModel::IAppProperty*>(preferences.get()));
    // An object that is no model object only binds the designer.
    Intf<Rtl::IInterface> plain(static_cast<Rtl::IInterface*>(static_cast<Rtl::TInterfacedObject*>(Rtl::New<Rtl::TInterfacedObject>())));
    designer->SetupChart(plain.get());
    // A plain object leaves the setup hook uncalled, yet the legend and the container checked next
    // are already in place.
    EXPECT_EQ(raw->Setups, 0);
    EXPECT_TRUE(raw->Chart()->Legend.Visible);
    EXPECT_EQ(raw->Chart()->GetContainerProperty().get(), static_cast<BaseModel::IAppProperty*>(preferences.get()));
    // Takes the local preferences out of the manager again, so that the path does not stay
    // registered beyond this test.
    BaseModel::AppPropertyMgr()->Unregister("/System/ActiveUser");
    Intf<IEMRoot> model = NewNamed("Exp");
    designer->SetupChart(model.get());
    EXPECT_EQ(raw->Setups, 1);
    // After a setup the chart's active designer is the very one this interface created.
    EXPECT_EQ(raw->Chart()->GetActiveDesigner().get(), static_cast<IChartDesigner*>(raw->Designer()));
    ReportKit::TPicture picture;
    // The size is given before drawing, because the chart takes its own from the picture: its
    // width is 240 afterwards.
    picture.SetSize(240, 160);
    designer->DrawChart(picture);
    ASSERT_EQ(picture.Width(), 240);
    // Counts the pixels that are not white. A single one is enough, so the test proves that
    // something was drawn without fixing what it looks like.
    int drawn = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) drawn += picture.Image()->pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(raw->Chart()->Width(), 240);
    // Leaves the picture under the working directory for viewing; no expectation depends on the
    // saved file.
    const std::filesystem::path shots = std::filesystem::current_path() / "screenshots" / "reports";
    std::filesystem::create_directories(shots);
    picture.Image()->save(QString::fromStdString((shots / "report-chart.png").string()));
}

// The counterpart without a designer: asking for the name is allowed and gives an empty text,
// while setting up a model object raises.
TEST_F(ReportModelTest, AChartWithoutDesignerHasNoNameAndTheBaseSetupFails) {
    auto* raw = Rtl::New<TBareChartIntf>();
    Intf<IEMReportChartDesignerIntf> designer(static_cast<IEMReportChartDesignerIntf*>(raw));
    EXPECT_EQ(designer->GetName(), "");
    Intf<IEMRoot> model = NewNamed("Exp");
    // The message begins with the derived class's name, so the base class finds it at run time and
    // the text points to the class that lacks the override.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { designer->SetupChart(model.get()); }),
              "TBareChartIntf must override DoSetupChartPrint");
}

} // namespace ReportModelTests
