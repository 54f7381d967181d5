// Samples and the sample list on the running model service: positions, the sorted state and position
// look-ups, empty positions, names, comparers, streaming (template mode, older class versions) and class ids.

#include "model/impCompressable.h"
#include "model/impDUDuvModelSvc.h"
#include "model/intPropertyTypes.h"
#include "model/samples/impATCExpModel.h"
#include "model/samples/impZDSample.h"
#include "persistence/uZDXML.h"

#include "foundation/framework/schema/impSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

namespace SampleTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

// Neither property-aware nor a model root.
class TSampleSortPlain : public Rtl::TInterfacedObject {
    // Offers no interface beyond its base class. PositionListsDefaultsAndComparersOfOtherItems
    // passes one to a name comparer to reach the exception that Compare raises for such an item.
    TN_CLASS(TSampleSortPlain, Rtl::TInterfacedObject)
};

// googletest builds a new fixture for each test, so no test sees another's services or samples.
// The tests make their objects through Service by class id or class, hold them in Intf references
// and cast to the implementing class only where they need a member that the interface lacks.
class SampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The schema is loaded before the model, and AfterLoad runs once both are in. Keep this
        // order when adding another service to the fixture.
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        // A fatal failure here ends SetUp and googletest skips the test body, so the tests can use
        // Service without checking it. TearDown still runs in that case.
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
    }
    // The test's own references went when its body ended, so this drops the fixture's hold on the
    // service while the harness still exists.
    void TearDown() override { Service = nullptr; }

    // Position -1 means that SetPosition is not called, which leaves the sample unplaced until a
    // list gives it a position. Any other value is set here, before the sample joins a list.
    Intf<IEMSample> NewSample(const std::string& name, std::int32_t position) {
        Intf<IEMSample> s = Rtl::Supports<IEMSample>(Service->CreateObject("EMSample", nullptr, name));
        if (position != -1) s->SetPosition(position);
        return s;
    }
    Intf<IEMList> NewList() { return Rtl::Supports<IEMList>(Service->CreateObject("SampleList", nullptr, "")); }
    // IsSorted and Assign are called on the class and not through the list interface, hence the
    // cast. The result is a plain pointer that lives only as long as the caller's reference to the
    // list.
    static TSampleList* ListObject(const Intf<IEMList>& l) { return dynamic_cast<TSampleList*>(l->GetObject()); }
    // The reference made here is gone on return, so the pointer keeps nothing alive. In
    // list->Add(Root(NewSample(...)), true) the temporary sample lasts until the end of the full
    // expression, and by then the list holds it.
    static IEMRoot* Root(const Intf<IEMSample>& s) { return Rtl::Supports<IEMRoot>(s).get(); }

    // Declared before Service so that it is destroyed after it: members go in reverse order of
    // declaration.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
};

TEST_F(SampleTest, TheUnitsClassIdsAreRegistered) {
    for (const char* id : {"EMSample", "SamplePosList", "SampleList"}) EXPECT_TRUE(Schema()->FindObjectClass(id)) << id;
    EXPECT_EQ(Schema()->FindObjectClass("SampleList")->GetCategory(), "Sample List");
    EXPECT_EQ(Schema()->FindObjectClass("SampleList")->GetDescription(), "Samplelist");
    // A sample nobody has placed reads back -1. Its targets and its acquisition list exist from
    // the start, so callers need not create them first.
    Intf<IEMSample> s = NewSample("A1", -1);
    EXPECT_EQ(s->GetPosition(), -1);
    EXPECT_TRUE(s->GetSampleTargets());
    EXPECT_TRUE(s->_Acquisitions());
    EXPECT_EQ(s->GetMatchingValue(), "");
}

// The position given depends on whether the sample already has one: -1 is replaced by the next
// free number, while a set position is kept even when it leaves a gap.
TEST_F(SampleTest, AddingGivesUnplacedSamplesTheNextPosition) {
    Intf<IEMList> list = NewList();
    // These three arrive unplaced and take 0, 1 and 2, so the next unplaced sample must get 3.
    for (int i = 0; i < 3; ++i) list->Add(Root(NewSample("S" + std::to_string(i), -1)), true);
    Intf<IEMSample> unplaced = NewSample("New", -1);
    list->Add(Root(unplaced), true);
    EXPECT_EQ(unplaced->GetPosition(), 3);
    Intf<IEMSample> placed = NewSample("Placed", 7);
    list->Add(Root(placed), true);
    EXPECT_EQ(placed->GetPosition(), 7);
    // The five samples stand at 0, 1, 2, 3 and 7, yet the result is 0 to 4. The list therefore
    // reports one running number for each sample and does not read the samples' own positions.
    EXPECT_EQ(Rtl::Supports<ISampleList>(list)->GetSamplePositions(), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(Rtl::Supports<ISampleList>(NewList())->GetSamplePositions().empty());
    // The sample's owner is the list.
    EXPECT_EQ(Rtl::Supports<IEMRoot>(unplaced)->GetOwner(), Rtl::Supports<IEMRoot>(list));
}

// Walks one list through the events that can change its sorted state: adding, assigning from
// another list and moving a sample that is already in it. After each one the look-ups must still
// give the right index, whether or not the positions are in order.
TEST_F(SampleTest, SortedStateAndLookUps) {
    Intf<IEMList> list = NewList();
    Intf<ISampleList> samples = Rtl::Supports<ISampleList>(list);
    for (int p : {0, 1, 1, 2}) list->Add(Root(NewSample("P" + std::to_string(p), p)), true);
    EXPECT_TRUE(ListObject(list)->IsSorted()); // equal neighbours keep it sorted
    // With positions 0, 1, 1, 2 the sample at position 2 has index 3. The repeated 1 makes index
    // and position differ, so returning the position itself would fail here.
    EXPECT_EQ(samples->IndexOfPosition(2), 3);
    EXPECT_EQ(samples->IndexOfPosition(9), -1);

    Intf<IEMList> unsorted = NewList();
    // Position 3 comes after 5, which breaks the order. The look-ups for 3 and 5 must then find
    // their samples without relying on sorted positions.
    for (int p : {0, 1, 5, 3}) unsorted->Add(Root(NewSample("U" + std::to_string(p), p)), true);
    EXPECT_FALSE(ListObject(unsorted)->IsSorted());
    EXPECT_EQ(Rtl::Supports<ISampleList>(unsorted)->IndexOfPosition(3), 3);
    EXPECT_EQ(Rtl::Supports<ISampleList>(unsorted)->GetByPosition(5)->GetPosition(), 5);

    // Assigned from a list in position order, the list is sorted again.
    Intf<IEMList> ordered = NewList();
    for (int p : {0, 1, 3, 5}) ordered->Add(Root(NewSample("O" + std::to_string(p), p)), true);
    // The target was unsorted before this call, so its sorted state has to be worked out from the
    // new contents. Position 5 moves from index 2 in the old contents to index 3 in the new ones.
    ListObject(unsorted)->Assign(ListObject(ordered));
    EXPECT_TRUE(ListObject(unsorted)->IsSorted());
    EXPECT_EQ(Rtl::Supports<ISampleList>(unsorted)->IndexOfPosition(5), 3);

    // A position changed out of order is noticed.
    samples->GetSampleItems(0)->SetPosition(8);
    EXPECT_FALSE(ListObject(list)->IsSorted());
    EXPECT_EQ(samples->IndexOfPosition(8), 0);

    samples->GetSampleItems(1)->SetPosAsStr("A2");
    EXPECT_EQ(samples->GetByPositionAsStr("A2"), samples->GetSampleItems(1));
    // Position texts are compared with regard to case, and a text that is not found gives null.
    // The look-up by number does the same for 42, so callers must test the result before using it.
    EXPECT_EQ(samples->GetByPositionAsStr("a2"), nullptr);
    EXPECT_EQ(samples->GetByPosition(42), nullptr);
}

// Marking a sample empty puts "Empty Position " in front of its name, and clearing the mark takes
// it off again. The name therefore carries part of the state, and a user's own name must come
// through both steps unchanged.
TEST_F(SampleTest, EmptyPositionsRenameTheSample) {
    Intf<IEMSample> s = NewSample("A1", 0);
    Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(s);
    s->SetEmptyPosition(true);
    EXPECT_EQ(named->GetName(), "Empty Position A1");
    s->SetEmptyPosition(false);
    EXPECT_EQ(named->GetName(), "A1");
    // This name starts with the same words but has no blank after them. Setting and clearing the
    // mark must give it back whole, so whatever is taken off has to be exactly what was put on.
    // The name between the two calls is not checked.
    named->SetName("Empty PositionX");
    s->SetEmptyPosition(true);
    s->SetEmptyPosition(false);
    EXPECT_EQ(named->GetName(), "Empty PositionX");
}

// Covers the sample's guards: setters that stay silent when nothing changes, a name check in a
// reporting and a raising form, the match of sample counts, and the summary arrays with their
// range check.
TEST_F(SampleTest, SettersReportOnlyRealChangesAndNamesMustNotBeBlank) {
    Intf<IEMSample> s = NewSample("A1", 4);
    EXPECT_EQ(s->Order(ssoRowCol), 4);
    // Column-by-row order is the negated position, 4 giving -4, while row-by-column order is the
    // position itself.
    EXPECT_EQ(s->Order(ssoColRow), -4);
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(s);
    // Creating and placing the sample may already have marked it as modified. Clearing the flag
    // first makes the next check speak only for the two setters that follow, each of which writes
    // the value already there.
    root->ClearModified();
    s->SetNotes("");
    s->SetPosition(4);
    EXPECT_FALSE(root->GetIsModified());
    s->SetNotes("n");
    EXPECT_TRUE(root->GetIsModified());
    std::string message;
    // NameOK answers false and fills in the message without raising. SetName raises EInvalidName
    // with the same text, so a dialog can ask first and show what the setter would have said.
    EXPECT_FALSE(s->NameOK("", message));
    EXPECT_EQ(message, "Sample name cannot be blank.");
    try {
        Rtl::Supports<IEMNamedObject>(s)->SetName("");
        // Reached only when SetName returns normally. Without it a setter that accepted the blank
        // name would let the test pass, because the checks sit in the catch block.
        ADD_FAILURE();
    } catch (const EInvalidName& e) {
        EXPECT_EQ(e.ErrorNo(), 1056);
        EXPECT_EQ(std::string(e.Message()), "Sample name cannot be blank.");
    }
    try {
        // The first count is the template's and the second the experiment's, as the message shows.
        // Only a difference raises; 96 against 96 goes through.
        impZDSample::ValidateSampleCounts(96, 384);
        ADD_FAILURE();
    } catch (const EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 1055);
        EXPECT_EQ(std::string(e.Message()), "Cannot apply a template with 96 samples to an experiment with 384 samples.");
    }
    EXPECT_NO_THROW(impZDSample::ValidateSampleCounts(96, 96));
    auto* sample = dynamic_cast<TEMSample*>(root->GetObject());
    // No summary has been set yet, so even index 0 lies outside the array and raises instead of
    // answering false.
    EXPECT_THROW(sample->GetHasAcquisitions(0), Rtl::ERangeError);
    // The first argument is the run error count, and the lists hold one entry per index. Counts of
    // 0 and 3 mean that index 0 has no acquisitions and index 1 has some. ClearSummaryInfo then
    // takes the error count from 2 to 0 and empties the counts.
    sample->SetSummaryInfo(2, 7, {0, 3}, {0.5, 1.5});
    EXPECT_FALSE(sample->GetHasAcquisitions(0));
    EXPECT_TRUE(sample->GetHasAcquisitions(1));
    s->ClearSummaryInfo();
    EXPECT_EQ(s->GetRunErrorCount(), 0);
    EXPECT_TRUE(sample->AcquisitionCounts().empty());
}

// The two samples are chosen so that name and position disagree: a is "B" at 2 and b is "A" at 5.
// A comparer that looked at the wrong property would give the opposite sign.
TEST_F(SampleTest, Comparers) {
    Intf<IEMSample> a = NewSample("B", 2), b = NewSample("A", 5);
    auto cmp = [&](const std::string& property, std::int16_t order) {
        return static_cast<TSampleItemComparer*>(Rtl::Supports<IEMComparable>(a)->GetComparisonMethod(property, order));
    };
    // Two ways to compare by this property, matching the order values 0 and 1 used below. Order 1
    // turns the result of order 0 round.
    EXPECT_EQ(Rtl::Supports<IEMComparable>(a)->GetComparableCounts("Notes"), 2);
    EXPECT_EQ(cmp("PosAsStr", 0)->Compare(a.get(), b.get()), -1);
    EXPECT_EQ(cmp("PosAsStr", 1)->Compare(a.get(), b.get()), 1);
    EXPECT_EQ(cmp("Name", 0)->Compare(a.get(), b.get()), 1);
    EXPECT_EQ(cmp("Name", 1)->Compare(a.get(), b.get()), -1);
    // Both calls return the same object, so a comparer is shared between its callers and the tests
    // leave it alone after use.
    EXPECT_EQ(cmp("Name", 0), cmp("Name", 0)); // cached
    // Equal texts fall back to the positions.
    EXPECT_EQ(cmp("Notes", 0)->Compare(a.get(), b.get()), -1);
    EXPECT_EQ(cmp("Notes", 1)->Compare(a.get(), b.get()), 1);
}

// Sends one sample through the XML stream in four ways: a full stream, a template, a stream with
// summary lists added by hand, and one relabelled as class version 1. The same target object is
// loaded each time, so every step starts from what the previous one left in it.
TEST_F(SampleTest, StreamsAndTemplates) {
    Intf<IEMSample> s = NewSample("A1", 3);
    s->SetNotes("note 1");
    s->SetPosAsStr("A4");
    s->SetEmptyPosition(true);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(s.get(), false, true, false, 0);
    EXPECT_NE(xml.find("EmptyPosition"), std::string::npos) << xml;
    // Starts with another name and no position, so that each value checked below must have come
    // from the stream.
    Intf<IEMSample> back = NewSample("X", -1);
    BaseStore::uZDXML::XMLStringToObject(xml, back.get(), nullptr, true, false, true);
    // The stored name already has the prefix, and the stream also holds the mark. Loading must not
    // add the prefix a second time.
    EXPECT_EQ(Rtl::Supports<IEMNamedObject>(back)->GetName(), "Empty Position A1");
    EXPECT_EQ(back->GetNotes(), "note 1");
    EXPECT_EQ(back->GetPosition(), 3);
    EXPECT_EQ(back->GetPosAsStr(), "A4");
    EXPECT_TRUE(back->GetEmptyPosition());

    // A template (a stream without identity) holds no empty-position mark; loading one leaves the summary alone.
    const std::string templ = BaseStore::uZDXML::ObjectToXMLString(s.get(), false, true, true, 0);
    EXPECT_EQ(templ.find("EmptyPosition"), std::string::npos) << templ;
    auto* target = dynamic_cast<TEMSample*>(Rtl::Supports<IEMRoot>(back)->GetObject());
    // Gives the target a summary of its own before the template is loaded. The one count of 4 and
    // the error count of 1 must both still be there afterwards.
    target->SetSummaryInfo(1, 2, {4}, {0.25});
    BaseStore::uZDXML::XMLStringToObject(templ, back.get(), nullptr, true, true, true);
    EXPECT_EQ(target->AcquisitionCounts(), (std::vector<std::int32_t>{4}));
    EXPECT_EQ(back->GetRunErrorCount(), 1);

    // Acquisition counts and temperature changes of a stored sample: "." decimals whatever the locale.
    std::string withSummary = xml;
    // The new entries go in just before the object's closing tag, so they are read as its last
    // properties. The search text has to match the writer's tab and line ends exactly: if it is
    // not found, insert gets npos and throws std::out_of_range.
    withSummary.insert(withSummary.find("\t</obj>\r\n</objectstream>"),
                       "\t\t<prop name=\"ErrorCount\">3</prop>\n"
                       "\t\t<list name=\"AcqCount\" count=\"2\">\n\t\t\t<item name=\"\">0</item>\n"
                       "\t\t\t<item name=\"\">45</item>\n\t\t</list>\n"
                       "\t\t<list name=\"TempChange\" count=\"2\">\n\t\t\t<item name=\"\">0.5</item>\n"
                       "\t\t\t<item name=\"\">1.25</item>\n\t\t</list>\n");
    // German number format uses a comma as the decimal sign, so a reader that followed the locale
    // would stop at the point in 0.5 and 1.25. The locale belongs to the whole process and is
    // therefore set back right after the load, before any check.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    BaseStore::uZDXML::XMLStringToObject(withSummary, back.get(), nullptr, true, false, true);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(target->AcquisitionCounts(), (std::vector<std::int32_t>{0, 45}));
    EXPECT_EQ(back->GetMaxTempChange(), (std::vector<double>{0.5, 1.25}));
    EXPECT_EQ(back->GetRunErrorCount(), 3);
    EXPECT_TRUE(target->GetHasAcquisitions(1));

    // Class version 1 outside template mode empties the summary arrays.
    std::string v1 = xml;
    // Checked first because replace throws std::out_of_range when it is given npos; here the
    // failure shows the XML instead.
    ASSERT_NE(v1.find("version=\"2\""), std::string::npos) << v1;
    // 11 is the length of the text version="2" with its quotes. The first match is replaced.
    v1.replace(v1.find("version=\"2\""), 11, "version=\"1\"");
    BaseStore::uZDXML::XMLStringToObject(v1, back.get(), nullptr, true, false, true);
    // The target still held two counts and two temperature changes from the previous load, so
    // empty arrays show that reading version 1 clears them and does not merely skip them.
    EXPECT_TRUE(target->AcquisitionCounts().empty());
    EXPECT_TRUE(back->GetMaxTempChange().empty());
}

// Builds a version 1 stream by hand: real acquisitions are turned into compressed columns, the
// columns are put into the XML of a sample without acquisitions, and the version is set back.
// Reading it must give back the acquisitions one by one.
TEST_F(SampleTest, OlderSamplesRebuildTheirAcquisitionsFromTheStoredColumns) {
    // The acquisitions as an older program stored them with the sample: a compressed column table.
    Intf<IEMList> stored = Rtl::Supports<IEMList>(Service->CreateObject(&TEMAcquisitionList::StaticClass(), nullptr, ""));
    for (int j = 0; j < 2; ++j) {
        Intf<IEMRoot> item = Service->CreateObject("TEMAcquisition", nullptr, "");
        auto* a = dynamic_cast<TEMAcquisition*>(item->GetObject());
        a->ProgramNo = 1;
        a->SegmentNo = 2;
        // The two records differ so that a mix-up of rows would show: cycles 5 and 6, times 0 and
        // 30, temperatures 60.25 and 61.25, and raw values 512.5 and 513.5 on channel 1.
        a->CycleNo = 5 + j;
        a->Time = 30.0 * j;
        a->Temperature = 60.25 + j;
        // Makes room for two channels before the writes by channel index that follow.
        a->UpdateChannelCount(2);
        a->SetRawFluorescence(1, 512.5 + j);
        a->SetGains(1, 2.0);
        a->SetGains(0, 1.0);
        stored->Add(item.get());
    }
    TStringArray names, texts;
    // The two arrays run in parallel: texts[i] is the packed content of the column called
    // names[i]. The loop below writes each pair as one list item, and the count attribute has to
    // equal the number of items.
    Rtl::As<IEMCompressableList>(stored)->ExtractCompressedTable(names, texts);
    std::string columns = "<list name=\"Acq_Columns\" count=\"" + std::to_string(names.size()) + "\">";
    for (std::size_t i = 0; i < names.size(); ++i) columns += "<item name=\"" + names[i] + "\">" + texts[i] + "</item>";
    columns += "</list>";

    Intf<IEMSample> s = NewSample("A1", 0);
    std::string xml = BaseStore::uZDXML::ObjectToXMLString(s.get(), true, true, false, 0);
    // Outside template mode a sample stores EmptyPosition even when it is not set, which gives a
    // fixed place to insert the columns. They stand ahead of that property in the stream.
    xml.insert(xml.find("<prop name=\"EmptyPosition\">"), columns);
    xml.replace(xml.find("version=\"2\""), 11, "version=\"1\"");
    Intf<IEMSample> back = NewSample("X", -1);
    BaseStore::uZDXML::XMLStringToObject(xml, back.get(), nullptr, true, false, true);
    Intf<IEMList> acquisitions = back->_Acquisitions();
    // Fatal, because the loop below fetches items 0 and 1 and would otherwise go past the end of a
    // shorter list.
    ASSERT_EQ(acquisitions->GetCount(), 2);
    for (int j = 0; j < 2; ++j) {
        auto* a = dynamic_cast<TEMAcquisition*>(acquisitions->GetItems(j)->GetObject());
        ASSERT_TRUE(a);
        EXPECT_EQ(a->CycleNo, 5 + j);
        EXPECT_EQ(a->SegmentNo, 2);
        EXPECT_DOUBLE_EQ(a->Time, 30.0 * j);
        // The columns are a packed text form, so temperature, fluorescence and gain are compared
        // within 1e-5. Whole numbers and the time have to match.
        EXPECT_NEAR(a->Temperature, 60.25 + j, 1e-5);
        ASSERT_EQ(a->GetChannelCount(), 2);
        EXPECT_NEAR(a->GetRawFluorescence(1), 512.5 + j, 1e-5);
        EXPECT_NEAR(a->GetGains(1), 2.0, 1e-5);
    }
    // A stream without the columns leaves the list empty.
    Intf<IEMSample> plain = NewSample("Y", -1);
    // The same sample at the current class version, without the columns. This shows that the two
    // acquisitions above came from the inserted list and not from the sample's ordinary stream.
    BaseStore::uZDXML::XMLStringToObject(BaseStore::uZDXML::ObjectToXMLString(s.get(), true, true, false, 0), plain.get(),
                                         nullptr, true, false, true);
    EXPECT_EQ(plain->_Acquisitions()->GetCount(), 0);
}

// Mixes samples with an object that has no position, to show how the position list and the
// comparers treat items they cannot place. It then checks that defaults and clearing reach the
// sample's fields.
TEST_F(SampleTest, PositionListsDefaultsAndComparersOfOtherItems) {
    Intf<IEMList> pos = Rtl::Supports<IEMList>(Service->CreateObject("SamplePosList", nullptr, ""));
    // The list only refers to its items here; the references a, b and plain keep them alive.
    pos->SetOwnsItems(false);
    Intf<IEMSample> a = NewSample("A", 4), b = NewSample("B", 2);
    // A plain model list can be added to the position list as a model root but has no position to
    // offer.
    Intf<IEMRoot> plain = Service->CreateObject(&TEMList::StaticClass(), nullptr, "");
    pos->Add(Root(a), true);
    pos->Add(plain.get(), true);
    pos->Add(Root(b), true);
    Intf<ISamplePosList> positions = Rtl::Supports<ISamplePosList>(pos);
    // The order is A at 4, the plain list, then B at 2. The search has to step over the item
    // without a position to find B at index 2.
    EXPECT_EQ(positions->IndexOfPosition(2), 2);
    EXPECT_EQ(positions->IndexOfPosition(3), -1);
    // An item that has no position gives null and does not raise, so code that walks the list must
    // check each result.
    EXPECT_EQ(positions->GetPosItem(1), nullptr);
    EXPECT_EQ(positions->GetPosItem(0)->GetName(), "A");

    // Items without a position sort last.
    auto* rowCol = static_cast<TSampleItemComparer*>(Rtl::Supports<IEMComparable>(a)->GetComparisonMethod("PosAsStr", 0));
    EXPECT_EQ(rowCol->Compare(a.get(), plain.get()), -1);
    // Two items without a position count as equal. A sort needs that, since placing either one
    // before the other would make the comparison contradict itself when the arguments are swapped.
    EXPECT_EQ(rowCol->Compare(plain.get(), plain.get()), 0);
    auto* byName = static_cast<TSampleItemComparer*>(Rtl::Supports<IEMComparable>(a)->GetComparisonMethod("Name", 0));
    Intf<TSampleSortPlain> neither(Rtl::New<TSampleSortPlain>());
    // Comparing by name needs one of two ways to get at the property. The object offers neither,
    // and Compare raises instead of treating it as equal or last, as the position comparer does
    // with an item it cannot place.
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { byName->Compare(neither.get(), a.get()); }),
              "Tried to sort something that wasn't PropertyAware or SelfAware.");

    // Defaults of a list reach every sample.
    Intf<IEMList> list = NewList();
    Intf<IEMSample> c = NewSample("C", -1);
    c->SetNotes("to be reset");
    list->Add(Root(c), true);
    // Called on the list only; the sample's notes show that the call is passed on to the items.
    list->ApplyDefault();
    EXPECT_EQ(c->GetNotes(), "");
    // A deep clear resets the sample.
    Rtl::Supports<IEMRoot>(c)->Clear(false, true);
    EXPECT_EQ(c->GetPosition(), -1);
    EXPECT_FALSE(c->GetEmptyPosition());
}

} // namespace SampleTests

// The instrument families' experiment: positions to seek and sample information kept in step with the samples;
// the gain-carrying acquisition records.
namespace FamilyExperimentTests {

using namespace BaseModel;
using Rtl::Intf;

// A small run of the test's own: run, protocol and program list in one model object that seeks positions.
class TSeekRun : public TEMRoot,
                 public IBaseRun,
                 public IBaseRunProtocol,
                 public IBaseRunProgramList,
                 public IATRunSeekInfo {
    TN_CLASS(TSeekRun, TEMRoot, IBaseRun, IBaseRunProtocol, IBaseRunProgramList, IATRunSeekInfo)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    std::int32_t Positions = 0;
    std::int32_t Changes = 0;
    // Hands out a new reference to this same object on every call and stores none. A reference
    // kept in a member would make the object hold itself and never be freed.
    Intf<IBaseRunProtocol> GetProtocol() override { return Intf<IBaseRunProtocol>(static_cast<IBaseRunProtocol*>(this)); }
    Intf<IBaseRunProgramList> GetPrograms() override {
        return Intf<IBaseRunProgramList>(static_cast<IBaseRunProgramList*>(this));
    }
    std::int32_t GetCount() override { return 1; }
    // This run has no detection format and no container, so the experiment under test has to work
    // with null for both.
    Intf<IDetectionFormat> GetDetectionFormat() override { return nullptr; }
    Intf<IEMContainer> GetContainer() override { return nullptr; }
    std::int32_t GetMaxPositionsToSeek() override { return Positions; }
    // An equal value returns before Modified is called, so only a real change is announced. The
    // announcement is how the experiment hears of new positions; tests that write the Positions
    // field directly change the number without telling it.
    void SetMaxPositionsToSeek(std::int32_t value) override {
        if (value == Positions) return;
        Positions = value;
        ++Changes;
        Modified(AsEMRoot(), "MaxPositionsToSeek", mtUpdate);
    }
};

class TSeekInfo : public Rtl::TInterfacedObject, public IAnlsAndSampleInfo {
    TN_CLASS(TSeekInfo, Rtl::TInterfacedObject, IAnlsAndSampleInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Keeps the size that was last asked for and nothing else. The tests read it to see whether
    // the experiment resized the sample information; 0 means it was not touched.
    std::int32_t Count = 0;
    std::int32_t GetSampleInfoCount() override { return Count; }
    void SetSampleInfoCount(std::int32_t count) override { Count = count; }
    // The experiment only adjusts the size in these tests, so no entries exist and every look-up
    // answers null.
    Intf<ISampleInfo> GetSampleInfo(std::int32_t) override { return nullptr; }
    Intf<IPropertyTypeList> GetAvailableAnalysisPropertyTypes() override { return nullptr; }
    Intf<IPropertyTypeList> GetAvailableSamplePropertyTypes() override { return nullptr; }
    Intf<ISampleInfo> FindSampleInfo(const std::string&) override { return nullptr; }
    Intf<IEMIntegerSet> GetSelectedChannels() override { return nullptr; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
};

// The same service set-up as SampleTest, with helpers that put a TATExperiment together from the
// small run and information classes above, so that the synchronising can be watched from both
// sides.
class FamilyExperimentTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
    }
    void TearDown() override { Service = nullptr; }

    // Holds a reference to each part, so the run and the information can still be read directly
    // while the experiment works with them.
    struct TSetup {
        Intf<TATExperiment> Experiment;
        Intf<TSeekRun> Run;
        Intf<TSeekInfo> Info;
    };
    TSetup Make(std::int32_t positions) {
        TSetup s;
        s.Experiment = Intf<TATExperiment>(Rtl::New<TATExperiment>());
        s.Run = Intf<TSeekRun>(Rtl::New<TSeekRun>());
        // Written to the field before the run is attached, so the starting value is in place
        // without any notification reaching the experiment.
        s.Run->Positions = positions;
        s.Info = Intf<TSeekInfo>(Rtl::New<TSeekInfo>());
        s.Experiment->SetRun(static_cast<IBaseRun*>(s.Run.get()));
        s.Experiment->SetAnlsAndSampleInfo(static_cast<IAnlsAndSampleInfo*>(s.Info.get()));
        return s;
    }
    // Each sample gets its position before it is added, so the list has none to give out. Every
    // Add also makes the experiment adjust the run's positions, which is why 32 samples take a run
    // from 0 to 32.
    void AddSamples(TATExperiment* e, std::int32_t n) {
        for (std::int32_t p = 0; p < n; ++p) {
            Intf<IEMRoot> s = Service->CreateObject(&TATSample::StaticClass(), nullptr, "S" + std::to_string(p));
            Rtl::As<IEMSample>(s)->SetPosition(p);
            e->GetSamples()->Add(s.get(), true);
        }
    }

    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
};

// After loading, the larger number wins. If the run seeks fewer positions than there are samples,
// the positions are raised; otherwise they stay and the sample information is sized to them.
TEST_F(FamilyExperimentTest, LoadingSetsThePositionsOrTheSampleInformation) {
    TSetup source = Make(0);
    AddSamples(source.Experiment.get(), 32);
    EXPECT_EQ(source.Run->Positions, 32);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<IExperimentDataSource*>(source.Experiment.get()),
                                                                 false, true, false, 0);
    struct Case {
        std::int32_t Seek, Positions, Infos;
    };
    // With 32 stored samples, a run seeking 16 goes up to 32 and the information keeps its 0
    // entries. A run seeking 96 keeps 96 and the information gets 96. Equal numbers count as the
    // second case: 32 stays and the information gets 32.
    for (const Case c : {Case{16, 32, 0}, Case{96, 96, 96}, Case{32, 32, 32}}) {
        TSetup loaded = Make(c.Seek);
        BaseStore::uZDXML::XMLStringToObject(xml, static_cast<IExperimentDataSource*>(loaded.Experiment.get()), nullptr,
                                             true, false, true);
        EXPECT_EQ(loaded.Experiment->GetSamples()->GetCount(), 32);
        EXPECT_EQ(loaded.Run->Positions, c.Positions) << c.Seek;
        EXPECT_EQ(loaded.Info->Count, c.Infos) << c.Seek;
        // The mark that keeps one adjustment from starting another must be off again after
        // loading, or later changes would no longer be followed.
        EXPECT_FALSE(loaded.Experiment->GetSynchronising());
    }
}

// Follows the two directions of the synchronising in turn: sample changes set the run's positions,
// and changes that come from the run set the size of the sample information. Neither may set off
// the other.
TEST_F(FamilyExperimentTest, SamplesAndPositionsStayInStep) {
    TSetup s = Make(96);
    AddSamples(s.Experiment.get(), 3);
    // The count replaces the positions and is no lower limit to them: the run started at 96 and
    // goes down to 3.
    EXPECT_EQ(s.Run->Positions, 3);
    // Deleting a sample sets the positions to the new count, even below what was sought before.
    s.Experiment->GetSamples()->Delete(0, true);
    EXPECT_EQ(s.Run->Positions, 2);
    // The adjustment's own change of the positions does not start a second one.
    EXPECT_EQ(s.Info->Count, 0);
    // A change of the positions from the run resizes the sample information.
    s.Run->SetMaxPositionsToSeek(48);
    EXPECT_EQ(s.Info->Count, 48);
    // A template applied to the sample list grows the positions; to anything else, the information follows.
    s.Run->Positions = 10;
    Intf<IEMRoot> list = s.Experiment->GetSamples();
    s.Experiment->OnModifiedHandler(list->GetObject(), list.get(), "", mtTemplateApplied);
    EXPECT_EQ(s.Run->Positions, 2);
    s.Run->Positions = 10;
    // The same event with the run as its target. Now the positions stay at 10 and the information
    // goes from 48 to 10, so the handler tells the two cases apart by the object that was
    // modified.
    s.Experiment->OnModifiedHandler(s.Run.get(), static_cast<IEMRoot*>(s.Run.get()), "", mtTemplateApplied);
    EXPECT_EQ(s.Info->Count, 10);
    EXPECT_EQ(s.Run->Positions, 10);
}

// A record keeps the raw value and the gain for each channel and works out the fluorescence as raw
// divided by gain. The test covers the limits of that division, which gains Assign takes along,
// and how a calculated value is stored.
TEST_F(FamilyExperimentTest, GainCarryingRecords) {
    // Records live in acquisition tables: one of plain gain records, one of read/write rows.
    Intf<IRWAcquisitionTable> plainTable(Rtl::New<TRWAcquisitionTable>());
    // The items fetched below are cast with static_cast, which checks nothing, so the table's item
    // class has to be the one named in the cast.
    plainTable->SetItemClass(&intATCExpModel::TATAcquisition::StaticClass());
    plainTable->SetChannelCount(3);
    plainTable->SetCount(2);
    auto& a = *static_cast<intATCExpModel::TATAcquisition*>(plainTable->GetItems(0));
    a.SetRawFluor(0, 10.0);
    a.SetRawFluor(1, 10.0);
    a.SetGain(0, 0.0);
    a.SetGain(1, 2.0);
    EXPECT_EQ(a.GetFluor(0), 10.0); // gain 0 keeps the raw value
    EXPECT_EQ(a.GetFluor(1), 5.0);
    // Reading a value for channel 7 of a record with three channels gives 0, while asking for the
    // gain of channel 3 raises. Code that loops over channels can rely on the exception only for
    // the gains.
    EXPECT_EQ(a.GetFluor(7), 0.0);
    EXPECT_THROW(a.GetGain(3), Rtl::ERangeError);
    // Assigning from a plain record keeps the target's gains; from a read/write record they are copied.
    auto& plain = *static_cast<intATCExpModel::TATAcquisition*>(plainTable->GetItems(1));
    plain.SetGain(1, 8.0);
    // Before this, a has gain 2 and raw value 10 while the source has gain 8 and raw value 0.
    // Afterwards the raw value is the source's and the gain is still 2.
    a.Assign(&plain);
    EXPECT_EQ(a.GetGain(1), 2.0);
    EXPECT_EQ(a.GetRawFluor(0), 0.0);
    Intf<IRWAcquisitionTable> rwTable(Rtl::New<TRWAcquisitionTable>());
    rwTable->SetItemClass(&intATCExpModel::TATRWAcquisition::StaticClass());
    rwTable->SetChannelCount(3);
    rwTable->SetCount(1);
    auto& rw = *static_cast<intATCExpModel::TATRWAcquisition*>(rwTable->GetItems(0));
    rw.SetGain(1, 4.0);
    rw.SetRawFluor(1, 8.0);
    // The source is now a read/write record with gain 4 and raw value 8 on channel 1. Both are
    // taken over, so the fluorescence is 8 / 4 = 2.
    a.Assign(&rw);
    EXPECT_EQ(a.GetGain(1), 4.0);
    EXPECT_EQ(a.GetFluor(1), 2.0);
    // A calculated value is kept exactly.
    rw.OverrideCalculatedFluor(1, 3.3);
    EXPECT_EQ(rw.GetGain(1), 1.0);
    EXPECT_EQ(rw.GetFluor(1), 3.3);
    plainTable->SetChannelCount(5);
    // A new channel count on the table also resizes the gains of records that already exist. The
    // reference a is still used here, so the resize has to leave the records where they are.
    EXPECT_EQ(a.Gains().size(), 5u);
}

// The same arithmetic on the acquisition as a model object: 900 / 3 = 300. The rotor position is
// an addition of this class and must be reachable through its interface and survive the XML
// stream.
TEST_F(FamilyExperimentTest, AcquisitionModelObjectKeepsItsRotorPosition) {
    Intf<TATAcquisition> acq(Rtl::New<TATAcquisition>());
    acq->UpdateChannelCount(2);
    acq->SetRawFluorescence(1, 900);
    acq->SetGains(1, 3);
    acq->SetRotorPos(17);
    Intf<IATAcquisition> intf = Rtl::Supports<IATAcquisition>(static_cast<IEMRoot*>(acq->AsEMRoot()));
    ASSERT_TRUE(intf);
    EXPECT_EQ(intf->GetFluorescence(1), 300);
    EXPECT_EQ(intf->GetRotorPos(), 17);
    const std::string xml =
        BaseStore::uZDXML::ObjectToXMLString(static_cast<BaseRuntime::IQblStreamable*>(acq.get()), true, true, false, 1);
    EXPECT_NE(xml.find("RotorPos"), std::string::npos);
    Intf<TATAcquisition> back(Rtl::New<TATAcquisition>());
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<BaseRuntime::IQblStreamable*>(back.get()), nullptr, true, false, true);
    EXPECT_EQ(back->GetRotorPos(), 17);
    EXPECT_EQ(back->GetGains(1), 3);
    Intf<TATAcquisitionLogItem> item(Rtl::New<TATAcquisitionLogItem>());
    Intf<IATAcquisitionLogItem> itemIntf =
        Rtl::Supports<IATAcquisitionLogItem>(static_cast<IEMRoot*>(item->AsEMRoot()));
    ASSERT_TRUE(itemIntf);
    // Written through the interface and read from the object, which shows that both reach the same
    // value.
    itemIntf->SetTemperature(72.5);
    EXPECT_EQ(item->GetTemperature(), 72.5);
}

// Sends three read/write records through both storage forms, the compressed text columns and the
// binary file, and checks that the gains come back with the readings.
TEST_F(FamilyExperimentTest, GainRecordColumnsAndRecordStream) {
    Intf<IRWAcquisitionTable> t(Rtl::New<TRWAcquisitionTable>());
    t->SetItemClass(&intATCExpModel::TATRWAcquisition::StaticClass());
    t->SetChannelCount(2);
    t->SetCount(3);
    for (std::int32_t i = 0; i < 3; ++i) {
        auto* r = static_cast<intATCExpModel::TATAcquisition*>(t->GetItems(i));
        r->SampleNo = i;
        r->Temperature = 50 + i;
        for (std::int32_t c = 0; c < 2; ++c) {
            // Raw values and gains differ for every record and channel. Record 2, channel 1 has
            // 201 and 4.5; record 1, channel 0 has 100 and 2.5. These are the values looked for
            // after each round trip.
            r->SetRawFluor(c, 100.0 * i + c);
            r->SetGain(c, 1.5 + c + i);
        }
    }
    const TAcqColInfoDynArray info = t->GetItems(0)->GetColumnInfoArray();
    ASSERT_EQ(info.size(), 11u);
    // The gain columns come last, one for each channel, and their names count from 1: Gain1
    // belongs to channel 0. With two channels they take places 9 and 10 of the 11 columns.
    EXPECT_EQ(info[9].Name, "Gain1");
    EXPECT_EQ(info[10].Name, "Gain2");
    EXPECT_EQ(info[10].Width, 8);
    // 32 bytes that do not depend on the channels, plus two sets of 8 bytes for each channel: 32 +
    // 16 + 16 = 64 with two channels.
    EXPECT_EQ(t->GetItems(0)->RecordSize(), 32 + 2 * 8 + 2 * 8);

    // Through the compressed columns and through the binary table file, gains included.
    TStringDynArray names, texts;
    t->CreateCompressedTable(names, texts);
    Intf<IRWAcquisitionTable> back(Rtl::New<TRWAcquisitionTable>());
    back->SetItemClass(&intATCExpModel::TATRWAcquisition::StaticClass());
    // The columns do not carry the table's shape, so the caller passes 3 records and 2 channels
    // along with them.
    back->ApplyCompressedTable(names, texts, 3, 2, 1);
    EXPECT_EQ(static_cast<intATCExpModel::TATAcquisition*>(back->GetItems(2))->GetGain(1), 4.5);
    EXPECT_EQ(back->GetItems(2)->GetRawFluor(1), 201);

    TnTest::TempFolder folder;
    t->SaveToFile(folder.File("gains.raw"));
    // 64 bytes stand ahead of the records, and each of the three records takes the 64 bytes worked
    // out above, 256 in all. A change to the record layout changes this number.
    EXPECT_EQ(std::filesystem::file_size(folder.File("gains.raw")), 64u + 3u * 64u);
    Intf<IRWAcquisitionTable> file(Rtl::New<TRWAcquisitionTable>());
    file->SetItemClass(&intATCExpModel::TATRWAcquisition::StaticClass());
    // Only the item class is set beforehand. The number of records comes from the file, unlike
    // with the compressed columns.
    file->LoadFromFile(folder.File("gains.raw"));
    ASSERT_EQ(file->GetCount(), 3);
    EXPECT_EQ(static_cast<intATCExpModel::TATAcquisition*>(file->GetItems(1))->GetGain(0), 2.5);
    EXPECT_EQ(file->GetItems(1)->GetFluor(0), 100 / 2.5);
}

} // namespace FamilyExperimentTests

// ---- The experiment, with an instrument family of the tests

#include "model/samples/tests/ExperimentKit.h"
#include "model/samples/impZDColorComp.h"
#include "model/samples/impExternalData.h"
#include "model/uXMLSummaryGenerator.h"
#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "platform/rtl/Owned.h"

namespace ExperimentTests {

using namespace ExperimentKit;

// The error number of the exception of class E a call raises; 0 when it raises none, -1 for another class.
template <class E, class F>
std::int32_t ErrorNumberOf(F&& f) {
    // E cannot be deduced from the argument, so the caller has to name it. The handler for E
    // stands first because the catch-all below would take every exception.
    try {
        f();
    } catch (const E& e) {
        return static_cast<std::int32_t>(e.ErrorNo());
    } catch (...) {
        return -1;
    }
    return 0;
}

// The tests run against an experiment, run and analysis of their own from ExperimentKit.h, so that
// they can read fields and counters that real instrument classes would not show. The kit's
// analysis type is registered for one test at a time.
class ExperimentTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        // Comes after AfterLoad, when the services are up. TearDown takes the type out again
        // first, while the service is still held.
        RegisterKitAnalysisType();
    }
    void TearDown() override {
        UnregisterKitAnalysisType();
        Service = nullptr;
    }
    Intf<IEMRoot> NewExperiment(std::int32_t samples = 96, std::int32_t channels = 3, const char* classId = "KitExperiment") {
        // Channels is a static member that the new run reads as it is built, so it has to be set
        // before CreateObject. It keeps its value until the next call, and setting it later would
        // not change a run that exists.
        TKitRun::Channels = channels;
        Intf<IEMRoot> root = Service->CreateObject(classId, nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        // Sizing the information is what gives the experiment its samples: the sample list shows
        // one facade for each entry.
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        return root;
    }
    static TKitExperiment* Exp(const Intf<IEMRoot>& root) { return ObjectOf<TKitExperiment>(root); }
    // AddAnalysis raises unless the run has completed, so callers set the run's state to
    // rsCompleted first. The returned reference keeps the analysis alive even after the experiment
    // has removed it.
    Intf<TKitAnalysis> AddKitAnalysis(TKitExperiment* e, const std::string& name) {
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("KitAnalysis").get(), nullptr);
        Rtl::As<IEMNamedObject>(a)->SetName(name);
        return Intf<TKitAnalysis>(dynamic_cast<TKitAnalysis*>(Rtl::As<IVodRoot>(a)->GetObject()));
    }
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
};

// An instrument's activity can hold the run after its experiment has gone: the experiment lets go of it, so
// that the run's later changes reach nothing that is gone.
TEST_F(ExperimentTest, ARunThatOutlivesItsExperimentIsLetGoOf) {
    Intf<IEMRoot> root = NewExperiment();
    // This reference keeps the run alive past the experiment, and the plain pointer kit stays
    // valid because of it.
    Intf<IBaseRun> run = Exp(root)->GetRun();
    TKitRun* kit = Exp(root)->Run();
    Intf<IEMRoot> runRoot = Rtl::As<IEMRoot>(run);
    runRoot->Modified(runRoot.get(), "Name", mtUpdate);
    EXPECT_FALSE(kit->ParentLetGo);
    // Drops the last reference to the experiment, which destroys it. Any further reference to the
    // experiment taken in this test would keep it alive and defeat the check that follows.
    root = nullptr;
    EXPECT_TRUE(kit->ParentLetGo);
    // Has no check of its own: the call must simply return without going through to the experiment
    // that is gone.
    runRoot->Modified(runRoot.get(), "Name", mtUpdate);
}

TEST_F(ExperimentTest, ConstructionWiresTheParts) {
    Intf<IEMRoot> root = NewExperiment();
    TKitExperiment* e = Exp(root);
    ASSERT_NE(e, nullptr);
    // The object inherits IInterface along several paths, and each has its own address. The cast
    // goes through IEMExperiment so that both sides of the comparison use the same path.
    EXPECT_EQ(e->Run()->Experiment, static_cast<IInterface*>(static_cast<IEMExperiment*>(e)));
    EXPECT_FALSE(e->GetisInitialized());
    // The information follows the run's detection format.
    Intf<IAnlsAndSampleInfo> info = e->GetAnalysisAndSampleInfo();
    EXPECT_EQ(info->GetDetectionFormat(), e->Run()->Format);
    EXPECT_EQ(info->GetActiveChannelCount(), 3);
    EXPECT_EQ(info->GetActiveChannelName(1), "Dye 1");
    EXPECT_EQ(info->GetSelectedChannels()->GetCount(), 3);
    // Deactivating a channel leaves the selection within the active channels.
    Rtl::As<IChannelList>(e->Run()->Format)->GetChannelItems(2)->SetActive(false);
    EXPECT_EQ(info->GetActiveChannelCount(), 2);
    EXPECT_EQ(info->GetSelectedChannels()->GetCount(), 2);
    // The samples are the information's facades.
    Intf<ISampleList> samples = e->GetMasterList();
    ASSERT_TRUE(samples);
    EXPECT_EQ(e->GetSamples()->GetCount(), 96);
    // Samples in this experiment come from the information's entries, so the list refuses to add
    // one. To change their number, set the sample info count.
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { e->GetSamples()->Add(nullptr); }),
              "Cannot call Add on TSampleListFacade.");
    EXPECT_EQ(Rtl::As<ISampleSubsetList>(e->GetSubsets())->GetDefaultSubset()->GetMasterList(), samples);
    EXPECT_TRUE(e->HistoricalInfo());
    EXPECT_EQ(Rtl::Supports<IHistoricalInfo>(root), e->HistoricalInfo());
    EXPECT_EQ(Rtl::As<IEMList>(e->GetAnalysisTypes())->GetCount(), 1);
    EXPECT_TRUE(e->CanCreate(Schema()->FindObjectClass("KitAnalysis").get()));
    EXPECT_TRUE(e->CanCreateObjects());
    EXPECT_EQ(e->GetObjectClassesToCreate()->GetCount(), 1);
    EXPECT_TRUE(e->GetAllowRun());
    EXPECT_EQ(e->GetSelectorInfo(), nullptr);
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { e->IsOwnerOf(nullptr); }),
              "Passed a nil object to TKitExperiment.IsOwnerOf");
    // The experiment counts as the owner of itself as well as of its run. Null is a caller's error
    // and raises an assertion.
    EXPECT_TRUE(e->IsOwnerOf(root.get()));
    EXPECT_TRUE(e->IsOwnerOf(Rtl::As<IEMRoot>(e->GetRun()).get()));
    e->InitializeNew(nullptr);
    EXPECT_TRUE(e->GetisInitialized());
    EXPECT_EQ(e->Run()->InstrumentID, "new");
    // The function is called by name and ends up at the run, whose counter shows that it was
    // executed once.
    e->CallFunction("Run", {});
    EXPECT_EQ(e->Run()->Executed, 1);
    e->SetInitialRunState(rsActive);
    EXPECT_EQ(e->Run()->State, rsActive);
}

// Only a completed run lets analyses be added. The rest of the test follows an analysis through
// its life: set-up, blocking a save while it calculates, removal, and holding on to the subset it
// uses.
TEST_F(ExperimentTest, AnalysesFollowTheRunState) {
    Intf<IEMRoot> root = NewExperiment(8);
    TKitExperiment* e = Exp(root);
    struct TCase {
        TEMRunState State;
        bool Allowed;
        const char* Reason;
    } cases[] = {{rsNotStarted, false, "Can't add an analysis to an experiment that has not completed."},
                 {rsActive, false, "Can't add an analysis to an experiment that has not completed."},
                 {rsAborted, false, "Can't add an analysis to an experiment that was aborted."},
                 {rsError, false, "Can't add an analysis to an experiment with an error."},
                 {rsCompleted, true, ""}};
    for (const TCase& c : cases) {
        e->Run()->State = c.State;
        std::string reason;
        EXPECT_EQ(e->CanAddAnalysis(reason), c.Allowed) << c.State;
        EXPECT_EQ(reason, c.Reason);
    }
    e->Run()->State = rsActive;
    // CanAddAnalysis reports the reason; AddAnalysis raises with the same text. Callers that want
    // no exception ask first.
    const std::string message = TnTest::MessageOf<EEMException>(
        [&] { e->AddAnalysis(Schema()->FindObjectClass("KitAnalysis").get(), nullptr); });
    EXPECT_EQ(message, "Can't add an analysis to an experiment that has not completed.");
    e->Run()->State = rsCompleted;
    Intf<TKitAnalysis> first = AddKitAnalysis(e, "Abs Quant");
    ASSERT_TRUE(first);
    auto* setup = dynamic_cast<TKitSetup*>(Rtl::As<IVodRoot>(first->Setup)->GetObject());
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->Experiment, static_cast<IInterface*>(static_cast<IEMExperiment*>(e)));
    ASSERT_TRUE(setup->Type);
    Intf<TKitAnalysis> second = AddKitAnalysis(e, "Tm");
    EXPECT_EQ(e->GetAnalyses()->GetAnalyses(1).get(), static_cast<ICoreAnalysis*>(second.get()));
    // Saving waits for calculating analyses.
    second->Calculating = true;
    std::string reason;
    EXPECT_FALSE(e->IsReadyToSave(reason));
    EXPECT_EQ(reason, "Can't save experiment. One or more analysis modules are in the process of calculating their "
                      "results.");
    // Gives the analysis a data source so that the removal has something to take away. Removing it
    // must stop the calculation, cut the link to the experiment and take it off the list, after
    // which saving is allowed again.
    second->Data = e;
    e->RemoveAnalysis(static_cast<ICoreAnalysis*>(second.get()), true);
    EXPECT_EQ(second->Aborted, 1);
    EXPECT_EQ(second->Data, nullptr);
    EXPECT_TRUE(e->IsReadyToSave(reason));
    EXPECT_EQ(Rtl::As<IEMList>(e->GetAnalyses())->GetCount(), 1);
    // Subsets used by an analysis may not change.
    Intf<ISampleSubset> subset = e->SampleSubsets()->AddNewItem("Standards", true, false, false);
    // The analysis only names the subset it uses. The experiment has to ask its analyses, and the
    // reason it gives names the one that objects.
    first->UsedSubset = "Standards";
    EXPECT_FALSE(e->CanModifySubset(subset.get(), reason));
    EXPECT_EQ(reason, "Subset used in analysis \"Abs Quant\".");
    // After a run completes, the calculators pre-calculate (nothing to do here; the state decides).
    e->RunFinished();
    EXPECT_TRUE(e->IsOwnerOf(first->AsEMRoot()));
}

TEST_F(ExperimentTest, InformationCachesFacadesAndLookUps) {
    Intf<IEMRoot> root = NewExperiment(8);
    TKitExperiment* e = Exp(root);
    Intf<IAnlsAndSampleInfo> info = e->GetAnalysisAndSampleInfo();
    auto* own = dynamic_cast<TAnlsAndSampleInfo*>(Rtl::As<IVodRoot>(info)->GetObject());
    ASSERT_NE(own, nullptr);
    // Every sample gets a name of its own, so the search for "S3" has a single answer at position
    // 3 and "S9" has none.
    for (int i = 0; i < 8; ++i)
        dynamic_cast<TSampleFacade*>(e->GetSamples()->GetItems(i)->GetObject())->SetName("S" + std::to_string(i));
    Intf<ISampleInfo> third = info->FindSampleInfoByProperty("Sample Name", "S3", -1);
    ASSERT_TRUE(third);
    EXPECT_EQ(Rtl::As<IEMSamplePosition>(third)->GetPosition(), 3);
    EXPECT_FALSE(info->FindSampleInfoByProperty("Sample Name", "S9", -1));
    EXPECT_EQ(info->FindSampleInfoAt(5), info->GetSampleInfo(5));
    // Valid indexes run from 0 to 7 with eight entries. The look-up by property gives an empty
    // result when nothing is found, but an index past the end raises.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EListError>([&] { info->GetSampleInfo(8); }), "Index 8 out of bounds.");

    // The visible types follow the display settings; a change drops only the list it concerns.
    Intf<IPropertyTypeList> table = info->VisibleTableSamplePropertyTypes();
    Intf<IPropertyTypeList> selector = info->VisibleSelectorSamplePropertyTypes();
    ASSERT_GT(table->GetCount(), 0);
    // The second call returns the same list object, so the list is kept between calls. Code that
    // holds on to it will not see later display changes, because a change leads to a new list.
    EXPECT_EQ(info->VisibleTableSamplePropertyTypes(), table);
    for (std::int32_t i = 1; i < table->GetCount(); ++i)
        EXPECT_LE(Rtl::As<ISamplePropertyType>(table->GetItems(i - 1))->GetTableOrder(),
                  Rtl::As<ISamplePropertyType>(table->GetItems(i))->GetTableOrder());
    Intf<ISamplePropertyType> first = Rtl::As<ISamplePropertyType>(table->GetItems(0));
    const std::string firstName = first->GetName();
    // Hiding a type in the table concerns the table list alone. HasVisibleTypes(1) stands for the
    // table and 0 for the selector; both are read before the getters are called again, since a
    // getter would fill a dropped list.
    first->SetShowInTable(false);
    EXPECT_FALSE(own->HasVisibleTypes(1));
    EXPECT_TRUE(own->HasVisibleTypes(0));
    EXPECT_EQ(info->VisibleSelectorSamplePropertyTypes(), selector);
    EXPECT_EQ(info->VisibleTableSamplePropertyTypes()->IndexOfName(firstName), -1);

    // A rename through a facade reaches the property and is signalled by the facade list.
    std::vector<std::string> changes;
    struct TLog {
        std::vector<std::string>* Names;
        void On(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType) { Names->push_back(name); }
    } log{&changes};
    // The handler points to the local log object, so it has to be removed before that goes out of
    // scope. Removal takes an equal binding of the same method and object.
    e->GetSamples()->AddModifiedHandler(TModificationEvent::Bind<&TLog::On>(&log));
    // The facade keeps no name of its own. The new name lands in the "Sample Name" property of the
    // information's entry 2, where it is read back below.
    dynamic_cast<TSampleFacade*>(e->GetSamples()->GetItems(2)->GetObject())->SetName("Calibrator");
    e->GetSamples()->RemoveModifiedHandler(TModificationEvent::Bind<&TLog::On>(&log));
    EXPECT_EQ(info->GetSampleInfo(2)->PropertyByType("Sample Name", -1)->GetAsString(), "Calibrator");
    EXPECT_FALSE(changes.empty());
    EXPECT_EQ(e->GetMasterList()->IndexOfPosition(2), 2);
    EXPECT_EQ(Rtl::As<IEMSamplePosition>(e->GetMasterList()->GetByPosition(2))->GetName(), "Calibrator");
    // Lists and reports read a facade row by the names a classic sample publishes.
    auto* facade = dynamic_cast<TSampleFacade*>(e->GetSamples()->GetItems(2)->GetObject());
    for (const char* name : {"Name", "Notes", "Position", "PosAsStr", "EmptyPosition"})
        EXPECT_NE(Rtl::GetPropInfo(facade, name), nullptr) << name;
    EXPECT_EQ(Rtl::GetStrProp(facade, Rtl::GetPropInfo(facade, "Name")), "Calibrator");
    EXPECT_EQ(Rtl::GetOrdProp(facade, Rtl::GetPropInfo(facade, "Position")), 2);
    EXPECT_EQ(Rtl::GetStrProp(facade, Rtl::GetPropInfo(facade, "PosAsStr")), facade->GetPosAsStr());

    // While inhibited, changes of the information do not reach the experiment.
    root->ClearModified();
    info->InhibitParentNotification();
    info->SetVisibleSelectorFilter("Standards");
    EXPECT_FALSE(root->GetIsModified());
    info->EnableParentNotification();
    // Another value than the one before, so that it is a real change which can be passed on.
    info->SetVisibleSelectorFilter("All");
    EXPECT_TRUE(root->GetIsModified());
}

// The sample list here consists of facades, so the mark has to be kept by the sample information
// behind them. The test checks both views of it, then how it is stored.
TEST_F(ExperimentTest, AnEmptyPositionSetThroughTheSampleListIsKeptOnItsInformationAndStored) {
    Intf<IEMRoot> root = NewExperiment(4);
    TKitExperiment* e = Exp(root);
    Intf<IAnlsAndSampleInfo> info = e->GetAnalysisAndSampleInfo();
    auto sample = [&](int i) { return Rtl::As<IEMSample>(e->GetSamples()->GetItems(i)); };
    const std::string name = Rtl::As<IEMSamplePosition>(sample(2))->GetName();
    root->ClearModified();
    sample(2)->SetEmptyPosition(true);
    EXPECT_TRUE(root->GetIsModified());
    EXPECT_TRUE(sample(2)->GetEmptyPosition());
    EXPECT_FALSE(sample(1)->GetEmptyPosition());
    EXPECT_EQ(Rtl::As<IEMSamplePosition>(sample(2))->GetName(), name); // the sample name property stays the user's
    auto* third = dynamic_cast<TSampleInfo*>(Rtl::As<IEMRoot>(info->GetSampleInfo(2))->GetObject());
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->GetEmptyPosition());

    // Stored only while set and not in a template; read back into a fresh information.
    auto* first = dynamic_cast<TSampleInfo*>(Rtl::As<IEMRoot>(info->GetSampleInfo(0))->GetObject());
    const std::string plain = BaseStore::uZDXML::ObjectToXMLString(static_cast<ISampleInfo*>(first), false, true, false, 0);
    EXPECT_EQ(plain.find("EmptyPosition"), std::string::npos) << plain;
    const std::string flagged = BaseStore::uZDXML::ObjectToXMLString(static_cast<ISampleInfo*>(third), false, true, false, 0);
    EXPECT_NE(flagged.find("EmptyPosition"), std::string::npos) << flagged;
    const std::string templ = BaseStore::uZDXML::ObjectToXMLString(static_cast<ISampleInfo*>(third), false, true, true, 0);
    EXPECT_EQ(templ.find("EmptyPosition"), std::string::npos) << templ;
    // Both streams are read into the same entry, the marked one first. The second has no
    // EmptyPosition at all, and reading it must clear the mark, so a missing property means false
    // and not "leave as it is". The order of the two pairs matters for this.
    for (const auto& [xml, flag] : {std::pair{flagged, true}, std::pair{plain, false}}) {
        BaseStore::uZDXML::XMLStringToObject(xml, static_cast<ISampleInfo*>(first), nullptr, true, false, true);
        EXPECT_EQ(first->GetEmptyPosition(), flag);
        EXPECT_EQ(sample(0)->GetEmptyPosition(), flag);
    }
    sample(2)->SetEmptyPosition(false);
    EXPECT_FALSE(third->GetEmptyPosition());
}

// An analysis made from a template gets the template's settings but is bound to the experiment
// that makes it, and its name is changed when the experiment already has one of that name.
TEST_F(ExperimentTest, AnalysesFromTemplatesTakeUniqueNames) {
    Intf<IEMRoot> root = NewExperiment(4);
    TKitExperiment* e = Exp(root);
    e->Run()->State = rsCompleted;
    Intf<TKitAnalysis> first = AddKitAnalysis(e, "Abs Quant");
    first->Note = "settings";
    Intf<TEMTemplate> tpl(Rtl::New<TEMTemplate>());
    tpl->SetName("Quant settings");
    tpl->ExtractFrom(first->AsEMRoot(), "");
    Intf<ICoreAnalysis> made = e->CreateAnalysisFromTemplate(tpl.get(), true, true);
    auto* analysis = dynamic_cast<TKitAnalysis*>(Rtl::As<IVodRoot>(made)->GetObject());
    ASSERT_NE(analysis, nullptr);
    EXPECT_EQ(analysis->Note, "settings");
    EXPECT_FALSE(analysis->IgnoreCC);
    EXPECT_EQ(analysis->Data, static_cast<IExperimentDataSource*>(e));
    // "Abs Quant" is taken by the analysis the template came from, so the new one gets a number
    // after its name.
    EXPECT_EQ(analysis->GetName(), "Abs Quant (1)");
    EXPECT_EQ(Rtl::As<IEMList>(e->GetAnalyses())->GetCount(), 2);
    ASSERT_GE(e->GetAppliedTemplates()->Count(), 1);
    // The name of the template is recorded last in the list, which is why the index is the count
    // minus one.
    EXPECT_EQ(e->GetAppliedTemplates()->Get(e->GetAppliedTemplates()->Count() - 1), "Quant settings");
    // Not added when asked so.
    e->CreateAnalysisFromTemplate(tpl.get(), false, false);
    EXPECT_EQ(Rtl::As<IEMList>(e->GetAnalyses())->GetCount(), 2);
}

TEST_F(ExperimentTest, MacroDataAndItsStatus) {
    Intf<IEMRoot> root = NewExperiment(4);
    TKitExperiment* e = Exp(root);
    std::vector<std::string> changes;
    struct TLog {
        std::vector<std::string>* Names;
        void On(Rtl::TObject*, IEMRoot* target, const std::string& name, TModificationType) { Names->push_back(name); }
    } log{&changes};
    root->AddModifiedHandler(TModificationEvent::Bind<&TLog::On>(&log));
    e->SetMacroName("kit.kmc");
    // Repeats the value on purpose: four calls in all, but only three changes are reported.
    e->SetMacroName("kit.kmc");
    e->SetMacroOwner("lab");
    e->SetMacroOriginal(moOriginalMacro);
    root->RemoveModifiedHandler(TModificationEvent::Bind<&TLog::On>(&log));
    EXPECT_EQ(changes, (std::vector<std::string>{"MacroName", "MacroOwner", "MacroOriginal"}));
    // The status text is derived from the origin mark alone; moNoMacro gives no text even though a
    // macro name is still set.
    EXPECT_EQ(e->GetMacroStatus(), "This version of the experiment was saved by the macro and has not been edited.");
    e->SetMacroOriginal(moChangedMacro);
    EXPECT_EQ(e->GetMacroStatus(), "This version of the experiment has been edited by the user following the macro run.");
    e->SetMacroOriginal(moNoMacro);
    EXPECT_EQ(e->GetMacroStatus(), "");
    EXPECT_FALSE(e->IsValidPolicy());
    // Both sides are turned into IInterface first, because two interface pointers to one object
    // need not have the same address.
    EXPECT_EQ(Rtl::Supports<IInterface>(root->EvaluatePath("Samples")), Rtl::Supports<IInterface>(e->GetSamples()));
}

// Goes through the parts of an experiment that a template can be taken from, then applies
// templates that fit, that come too late and that have the wrong size. A refused template must
// leave the experiment as it was.
TEST_F(ExperimentTest, TemplatesAlternativesAndRunTemplates) {
    Intf<IEMRoot> root = NewExperiment(8);
    TKitExperiment* e = Exp(root);
    Rtl::TOwned<Rtl::TStringList> alternatives = Rtl::NewOwned<Rtl::TStringList>();
    root->GetTemplateAlternatives(alternatives.get());
    ASSERT_EQ(alternatives->Count(), 5);
    EXPECT_EQ(alternatives->Get(0), "Entire Experiment");
    EXPECT_EQ(alternatives->Get(1), "Entire Run Protocol (incl. programs and sample list)");
    EXPECT_EQ(alternatives->Get(4), "Analysis List");
    EXPECT_EQ(root->GetTemplateObject("Entire Experiment"), root);
    EXPECT_EQ(root->GetTemplateObject("Sample List"), e->GetSamples());
    EXPECT_EQ(root->GetTemplateObject("Run Programs"), Rtl::As<IEMRoot>(e->GetRun()));
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { root->GetTemplateObject("Whole thing"); }),
              "Invalid alternative (Whole thing) passed to TEMExperiment.GetTemplateObject!");

    // A run template: taken from another experiment's run, applied before the run starts, refused after.
    Intf<IEMRoot> sourceRoot = NewExperiment(8);
    Exp(sourceRoot)->Run()->InstrumentID = "Cycler 9";
    Intf<TEMTemplate> tpl(Rtl::New<TEMTemplate>());
    tpl->ExtractFrom(Rtl::As<IEMRoot>(Exp(sourceRoot)->GetRun()).get(), "");
    EXPECT_EQ(tpl->GetOriginalSource(), "Run");
    // ApplyTemplateTo finds the part that the template belongs to and returns it, here the run and
    // not the experiment.
    EXPECT_EQ(e->ApplyTemplateTo(tpl.get()), Rtl::As<IEMRoot>(e->GetRun()));
    EXPECT_EQ(e->Run()->InstrumentID, "Cycler 9");
    e->Run()->State = rsActive;
    Rtl::TOwned<Rtl::TStringList> reasons = Rtl::NewOwned<Rtl::TStringList>();
    // The same rule in two forms: CanApplyTemplate answers false and lists the reasons, while
    // ApplyTemplateTo raises with number 1287.
    EXPECT_FALSE(root->CanApplyTemplate(tpl.get(), reasons.get()));
    EXPECT_EQ(reasons->Get(0), "Can't apply Run templates to experiments whose Run has been started.");
    EXPECT_EQ(ErrorNumberOf<ETemplate>([&] { e->ApplyTemplateTo(tpl.get()); }), 1287);

    // A sample-information template of another size is refused (1254) and changes nothing.
    Intf<IEMRoot> smallRoot = NewExperiment(4);
    Intf<TEMTemplate> infoTpl(Rtl::New<TEMTemplate>());
    infoTpl->ExtractFrom(Rtl::As<IEMRoot>(Exp(smallRoot)->GetAnalysisAndSampleInfo()).get(), "small");
    Intf<IEMRoot> info = Rtl::As<IEMRoot>(e->GetAnalysisAndSampleInfo());
    EXPECT_EQ(TnTest::MessageOf<ETemplate>([&] { infoTpl->ApplyTo(info.get()); }),
              "The template's MaxSampleCount does not match the experiments.");
    EXPECT_EQ(ErrorNumberOf<ETemplate>([&] { infoTpl->ApplyTo(info.get()); }), 1254);
    EXPECT_EQ(e->GetAnalysisAndSampleInfo()->GetSampleInfoCount(), 8);
    // One of the same size is applied, and the experiment records it.
    Intf<IEMRoot> sameRoot = NewExperiment(8);
    Intf<IEMSample> named = Exp(sameRoot)->GetMasterList()->GetSampleItems(2);
    dynamic_cast<TSampleFacade*>(Rtl::As<IVodRoot>(named)->GetObject())->SetName("Standard 1");
    Intf<TEMTemplate> sameTpl(Rtl::New<TEMTemplate>());
    sameTpl->SetName("Plate layout");
    sameTpl->ExtractFrom(Rtl::As<IEMRoot>(Exp(sameRoot)->GetAnalysisAndSampleInfo()).get(), "");
    // Given to the experiment and not to the information, because it is the experiment that
    // records the names of applied templates.
    EXPECT_EQ(e->ApplyTemplateTo(sameTpl.get()), info);
    EXPECT_EQ(Rtl::As<IEMSamplePosition>(e->GetSamples()->GetItems(2))->GetName(), "Standard 1");
    // Both applied templates are recorded (the run template had no name).
    ASSERT_EQ(e->GetAppliedTemplates()->Count(), 2);
    EXPECT_EQ(e->GetAppliedTemplates()->Get(1), "Plate layout");
    // A template without an object applies nothing.
    Intf<TEMTemplate> empty(Rtl::New<TEMTemplate>());
    // Nothing to apply is no error and gives null on both routes. Extracting from a null object is
    // one, with number 1255.
    EXPECT_EQ(empty->ApplyTo(root.get()), nullptr);
    EXPECT_EQ(e->ApplyTemplateTo(empty.get()), nullptr);
    EXPECT_EQ(ErrorNumberOf<ETemplate>([&] { empty->ExtractFrom(nullptr, ""); }), 1255);
}

// A template must not pass on who an object is. Object id and owner are left out when it is
// extracted, stay out when it is stored and read again, and do not overwrite those of the object
// it is applied to. The search text shows that the settings do travel.
TEST_F(ExperimentTest, TemplatesCarryNoIdentity) {
    Intf<TEMQuery> query(Rtl::New<TEMQuery>());
    query->SetName("Last week");
    query->SetObjectId("0123456789ABCDEF0123456789ABCDEF");
    query->SetOwnerId("OWNER");
    query->SetSearchName("Run*");
    Intf<TEMTemplate> tpl(Rtl::New<TEMTemplate>());
    tpl->SetNotes("weekly");
    tpl->ExtractFrom(Rtl::As<IEMRoot>(Intf<IEMQuery>(query.get())).get(), "");
    EXPECT_EQ(tpl->GetOriginalSource(), "Last week");
    auto* copy = dynamic_cast<TEMQuery*>(tpl->GetTplObject()->GetObject());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetUID(), "");
    EXPECT_EQ(copy->GetOwnerUID(), "");
    EXPECT_EQ(copy->GetSearchName(), "Run*");
    // Searches the raw XML as well, since an id could be written somewhere that the getters do not
    // show.
    EXPECT_EQ(tpl->GetAsXML().find("0123456789ABCDEF"), std::string::npos);
    // Stored and read again: still without identity.
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<IEMTemplate*>(tpl.get()), true, true, false, 0);
    Intf<TEMTemplate> read(Rtl::New<TEMTemplate>());
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<IEMTemplate*>(read.get()), nullptr, true, false, true);
    EXPECT_EQ(read->GetNotes(), "weekly");
    auto* readCopy = dynamic_cast<TEMQuery*>(read->GetTplObject()->GetObject());
    ASSERT_NE(readCopy, nullptr);
    EXPECT_EQ(readCopy->GetUID(), "");
    EXPECT_EQ(readCopy->GetSearchName(), "Run*");
    // Applying keeps the target's identity.
    Intf<TEMQuery> target(Rtl::New<TEMQuery>());
    // The target has an id of its own before the template is applied. It must still have it
    // afterwards, together with the template's search text.
    target->SetObjectId("FEDCBA");
    tpl->ApplyTo(Rtl::As<IEMRoot>(Intf<IEMQuery>(target.get())).get());
    EXPECT_EQ(target->GetUID(), "FEDCBA");
    EXPECT_EQ(target->GetSearchName(), "Run*");
}

TEST_F(ExperimentTest, QueriesOfClassVersionOneReadAsTheCurrentOnes) {
    Intf<TEMQuery> query(Rtl::New<TEMQuery>());
    std::vector<std::string> changes;
    struct TLog {
        std::vector<std::string>* Names;
        void On(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType) { Names->push_back(name); }
    } log{&changes};
    query->AddModifiedHandler(TModificationEvent::Bind<&TLog::On>(&log));
    query->SetSearchObject(soStdCurve);
    query->SetStdCurveName("Curve A");
    query->SetKitMacroTmpName("Kit 1");
    query->SetDays(7);
    query->SetSaved(true);
    query->SetAdvanced(true);
    query->RemoveModifiedHandler(TModificationEvent::Bind<&TLog::On>(&log));
    // Six setters ran but five names are reported, as SetSaved announces nothing. The curve name
    // is announced as "StdCurve", which is the name listeners have to look for.
    EXPECT_EQ(changes, (std::vector<std::string>{"SearchObject", "StdCurve", "KitMacroTmpName", "Days", "Advanced"}));
    std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<IEMQuery*>(query.get()), true, true, false, 0);
    const std::string version = "version=\"2\"";
    ASSERT_NE(xml.find(version), std::string::npos) << xml;
    // Turns a current stream into one of class version 1: the version number goes back and the kit
    // macro's property gets the name that version used. The reader has to map "MacroName" to the
    // kit macro name.
    xml.replace(xml.find(version), version.size(), "version=\"1\"");
    const std::string kit = "\"KitMacroTmpName\"";
    ASSERT_NE(xml.find(kit), std::string::npos);
    xml.replace(xml.find(kit), kit.size(), "\"MacroName\"");
    Intf<TEMQuery> old(Rtl::New<TEMQuery>());
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<IEMQuery*>(old.get()), nullptr, true, false, true);
    EXPECT_EQ(old->GetSearchObject(), soStdCurve);
    EXPECT_EQ(old->GetStdCurveName(), "Curve A");
    EXPECT_EQ(old->GetKitMacroTmpName(), "Kit 1");
    EXPECT_EQ(old->GetDays(), 7);
    EXPECT_TRUE(old->GetSaved());
    EXPECT_TRUE(old->GetAdvanced());
}

// Goes through the property information by name, as streaming and generic code do, and reads the
// result from the object's getters. A criterion that is not published, or is read-only, fails with
// its name.
TEST_F(ExperimentTest, AQueryPublishesEveryCriterion) {
    Intf<TEMQuery> query(Rtl::New<TEMQuery>());
    Rtl::TObject* object = query.get();
    auto prop = [&](const char* name) {
        const Rtl::TPropInfo* info = Rtl::GetPropInfo(object, name);
        EXPECT_NE(info, nullptr) << name;
        // A missing property gives null, and the test of info before the call keeps this line from
        // using it.
        EXPECT_FALSE(info && info->IsReadOnly()) << name;
        return info;
    };
    // Written through the published properties, read through the query's interface.
    Rtl::SetEnumProp(object, prop("SearchObject"), "soColorComp");
    // Fractions of a quarter are exact in binary, so the dates can be compared for equality
    // further down.
    Rtl::SetFloatProp(object, prop("DateFrom"), 46000.25);
    Rtl::SetFloatProp(object, prop("DateTo"), 46030.75);
    struct TIntCase {
        const char* Name;
        std::int32_t Value;
        // A pointer to the getter lets one loop check five properties. Each value is written by
        // property name, then read once through the getter and once by name, so a property wired
        // to the wrong field shows up.
        std::int32_t (TEMQuery::*Get)();
    };
    for (const TIntCase& c : {TIntCase{"DateOption", 2, &TEMQuery::GetDateOption}, TIntCase{"ModDate", 1, &TEMQuery::GetModDate},
                              TIntCase{"DateSelection", 3, &TEMQuery::GetDateSelection}, TIntCase{"Days", 14, &TEMQuery::GetDays},
                              TIntCase{"Months", 6, &TEMQuery::GetMonths}}) {
        Rtl::SetOrdProp(object, prop(c.Name), c.Value);
        EXPECT_EQ((query.get()->*c.Get)(), c.Value) << c.Name;
        EXPECT_EQ(Rtl::GetOrdProp(object, prop(c.Name)), c.Value) << c.Name;
    }
    Rtl::SetOrdProp(object, prop("Saved"), 1);
    Rtl::SetOrdProp(object, prop("Advanced"), 1);
    EXPECT_EQ(query->GetSearchObject(), soColorComp);
    EXPECT_EQ(Rtl::GetEnumProp(object, prop("SearchObject")), "soColorComp");
    EXPECT_EQ(query->GetDateFrom(), 46000.25);
    EXPECT_EQ(query->GetDateTo(), 46030.75);
    EXPECT_EQ(Rtl::GetFloatProp(object, prop("DateTo")), 46030.75);
    EXPECT_TRUE(query->GetSaved());
    EXPECT_TRUE(query->GetAdvanced());
    EXPECT_EQ(Rtl::GetPropInfo(object, "DateFrom")->PropType, Rtl::BuiltinTypeInfo(Rtl::btDateTime));
}

// Stores an experiment with everything that hangs on it and reads it into an empty one, then does
// the same with an analysis class that nobody has registered.
TEST_F(ExperimentTest, StreamsWithSubsetsAnalysesAndDropsUnknownAnalyses) {
    Intf<IEMRoot> root = NewExperiment(96);
    TKitExperiment* e = Exp(root);
    e->Run()->State = rsCompleted;
    for (int i = 0; i < 96; ++i)
        dynamic_cast<TSampleFacade*>(e->GetSamples()->GetItems(i)->GetObject())->SetName("S" + std::to_string(i));
    Intf<ISampleSubset> standards = e->SampleSubsets()->AddNewItem("Standards", true, true, false);
    Rtl::TOwned<TIntegerSet> positions = Rtl::NewOwned<TIntegerSet>();
    positions->Include(0);
    positions->Include(5);
    standards->AssignSamplePositionSet(positions.get(), false);
    AddKitAnalysis(e, "Abs Quant")->Note = "kept";
    e->SetMacroName("kit.kmc");
    e->SetisInitialized(true);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(root.get(), true, true, false, 0);

    // Made without setting a sample count, so the 96 samples found below come from the stream.
    Intf<IEMRoot> readRoot = Service->CreateObject("KitExperiment", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(xml, readRoot.get(), nullptr, true, false, true);
    TKitExperiment* r = Exp(readRoot);
    EXPECT_EQ(r->GetName(), "Run 1");
    EXPECT_TRUE(r->GetisInitialized());
    EXPECT_EQ(r->GetMacroName(), "kit.kmc");
    EXPECT_EQ(r->Run()->State, rsCompleted);
    EXPECT_EQ(r->GetSamples()->GetCount(), 96);
    EXPECT_EQ(Rtl::As<IEMSamplePosition>(r->GetSamples()->GetItems(95))->GetName(), "S95");
    EXPECT_EQ(r->GetAnalysisAndSampleInfo()->GetActiveChannelCount(), 3);
    ASSERT_EQ(r->GetSubsets()->GetCount(), 2);
    // Index 0 is the default subset that every experiment here has, so the added one is at 1.
    // Positions 0 and 5 were included; 4 was not.
    Intf<ISampleSubset> readStandards = r->SampleSubsets()->GetSubsets(1);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(readStandards)->GetName(), "Standards");
    EXPECT_TRUE(readStandards->HasPosition(5));
    EXPECT_FALSE(readStandards->HasPosition(4));
    ASSERT_EQ(Rtl::As<IEMList>(r->GetAnalyses())->GetCount(), 1);
    auto* analysis = dynamic_cast<TKitAnalysis*>(Rtl::As<IVodRoot>(r->GetAnalyses()->GetAnalyses(0))->GetObject());
    EXPECT_EQ(analysis->Note, "kept");
    // The analysis must be bound to the experiment that was read and not to the one it was stored
    // from.
    EXPECT_EQ(analysis->Data, static_cast<IExperimentDataSource*>(r));

    // An analysis of a class that is not installed is dropped quietly.
    std::string unknown = xml;
    const std::string cls = "class=\"KitAnalysis\"";
    ASSERT_NE(unknown.find(cls), std::string::npos);
    unknown.replace(unknown.find(cls), cls.size(), "class=\"NoSuchAnalysis\"");
    Intf<IEMRoot> dropRoot = Service->CreateObject("KitExperiment", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(unknown, dropRoot.get(), nullptr, true, false, true);
    // Only the analysis is lost. The samples are read in full, so the unknown object is stepped
    // over without upsetting the rest of the stream.
    EXPECT_EQ(Rtl::As<IEMList>(Exp(dropRoot)->GetAnalyses())->GetCount(), 0);
    EXPECT_EQ(Exp(dropRoot)->GetSamples()->GetCount(), 96);

}

// Up to class version 2 the experiment itself kept a history of acquisition temperatures. Reading
// such a stream moves the entries into the run's temperature log and leaves the experiment's own
// log empty.
TEST_F(ExperimentTest, OlderAcquisitionHistoryMovesIntoTheRunsTemperatureLog) {
    Intf<IEMRoot> oldRoot = NewExperiment(4, 3, "KitOldExperiment");
    auto* old = ObjectOf<TKitOldExperiment>(oldRoot);
    // The stored columns keep whole seconds.
    old->History = {{10.4, 60.5}, {20.0, 72.25}, {31.2, 95.0}};
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(oldRoot.get(), true, true, false, 0);
    ASSERT_NE(xml.find("version=\"2\""), std::string::npos);
    Intf<IEMRoot> root = Service->CreateObject("KitExperiment", nullptr, "");
    // The stream was written by the older kit class and is read into the current one; the version
    // in the stream decides that the history is moved.
    BaseStore::uZDXML::XMLStringToObject(xml, root.get(), nullptr, true, false, true);
    TKitExperiment* e = Exp(root);
    EXPECT_EQ(e->AcquisitionLog()->GetCount(), 0);
    Intf<IEMTemperatureLog> log = e->Run()->Log;
    ASSERT_EQ(log->GetCount(), 3);
    // 10.4 seconds was stored as 10 and 31.2 as 31, while the temperatures keep their fractions.
    EXPECT_EQ(log->GetTimes(0), 10u);
    EXPECT_EQ(log->GetTimes(2), 31u);
    EXPECT_DOUBLE_EQ(log->GetTemperatures(1), 72.25);
    EXPECT_EQ(e->Run()->InstrumentID, "Cycler 7");
    EXPECT_EQ(e->GetMacroName(), "macro.kmc");
    // Version 3 and later leave both as they are.
    const std::string current = BaseStore::uZDXML::ObjectToXMLString(root.get(), true, true, false, 0);
    Intf<IEMRoot> again = Service->CreateObject("KitExperiment", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(current, again.get(), nullptr, true, false, true);
    // Three entries and not six or none: reading a current stream neither adds the history again
    // nor empties the log.
    EXPECT_EQ(Exp(again)->Run()->Log->GetCount(), 3);
}

// The conversion service of the tests: notes what it was asked to convert.
class TKitConverter : public TService, public ISampleEditorConversionSvc {
    TN_CLASS(TKitConverter, TService, ISampleEditorConversionSvc)
    TN_FORWARD_ISERVICE(TService)
public:
    // Static, because the framework creates the service and the test has no pointer to it. The
    // values outlive a test, so each test that uses them clears the list first.
    inline static std::vector<std::uint16_t> Versions;
    inline static IAnlsAndSampleInfo* Info = nullptr;
    void ConvertFromSream(IAnlsAndSampleInfo* info, IQblStreamReader*, Rtl::TObject*, std::uint16_t version) override {
        Info = info;
        Versions.push_back(version);
    }
    void ConvertFromSamples(IAnlsAndSampleInfo*, ISampleEditor*) override {}
};
// Runs when the program starts and ties the class to the name that Framework.Load uses to find it.
const Rtl::TClassAliasRegistrar RegisterKitConverter(TKitConverter::StaticClass(), "KitConverter");

TEST_F(ExperimentTest, StreamsOfVersionFourAndBeforeAreHandedToTheConversionServices) {
    Framework.Load("KitConverter");
    TKitConverter::Versions.clear();
    Intf<IEMRoot> root = NewExperiment(4);
    std::string xml = BaseStore::uZDXML::ObjectToXMLString(root.get(), true, true, false, 0);
    Intf<IEMRoot> current = Service->CreateObject("KitExperiment", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(xml, current.get(), nullptr, true, false, true);
    // A stream of version 5 is read without asking the converter. This also makes sure that the
    // single entry found later comes from the version 4 stream.
    EXPECT_TRUE(TKitConverter::Versions.empty());
    // The class name is part of the search text because other objects in the stream have version
    // attributes too.
    const std::string version = "class=\"KitExperiment\" version=\"5\"";
    ASSERT_NE(xml.find(version), std::string::npos) << xml.substr(0, 300);
    xml.replace(xml.find(version), version.size(), "class=\"KitExperiment\" version=\"4\"");
    Intf<IEMRoot> older = Service->CreateObject("KitExperiment", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(xml, older.get(), nullptr, true, false, true);
    EXPECT_EQ(TKitConverter::Versions, std::vector<std::uint16_t>{4});
    // The converter gets the information of the experiment being read, not that of the one which
    // was stored. The pointer holds no reference; the comparison is good because older is still
    // alive.
    EXPECT_EQ(TKitConverter::Info, Exp(older)->GetAnalysisAndSampleInfo().get());
}

// Like the query templates above, but for a whole experiment: sample names are taken over, while
// the object id and the macro name are not. The result is also used to compare summaries of two
// levels of detail.
TEST_F(ExperimentTest, AWholeExperimentTemplateKeepsTheTargetsIdentity) {
    Intf<IEMRoot> sourceRoot = NewExperiment(8);
    TKitExperiment* source = Exp(sourceRoot);
    source->SetObjectId("AAAA");
    source->SetMacroName("not in templates");
    dynamic_cast<TSampleFacade*>(source->GetSamples()->GetItems(1)->GetObject())->SetName("Blank");
    Intf<TEMTemplate> tpl(Rtl::New<TEMTemplate>());
    tpl->ExtractFrom(sourceRoot.get(), "");
    Intf<IEMRoot> root = NewExperiment(8);
    TKitExperiment* e = Exp(root);
    e->SetObjectId("BBBB");
    EXPECT_EQ(e->ApplyTemplateTo(tpl.get()), root);
    EXPECT_EQ(e->GetUID(), "BBBB");
    EXPECT_EQ(e->GetMacroName(), "");
    EXPECT_EQ(Rtl::As<IEMSamplePosition>(e->GetSamples()->GetItems(1))->GetName(), "Blank");

    // Summaries: the samples only above the lowest verbosity.
    Intf<TXMLSummaryGenerator> generator(Rtl::New<TXMLSummaryGenerator>());
    const std::string low = generator->GenerateSummary(svLow, static_cast<ISummarySource*>(e));
    const std::string high = generator->GenerateSummary(svHigh, static_cast<ISummarySource*>(e));
    EXPECT_NE(low.find("RevsComplete"), std::string::npos);
    EXPECT_LT(low.size(), high.size());
}

// The list is searched by id alone, or by source together with the channels. The entries are set
// up so that each way of searching has to choose between candidates.
TEST_F(ExperimentTest, ColourCompensationLookUps) {
    Intf<IEMRoot> root = NewExperiment(4);
    TKitExperiment* e = Exp(root);
    Intf<IColorCompensationList> list = Rtl::As<IColorCompensationList>(e->GetColorCompensations());
    // Its two channels have the names of the run's first two, so the formats differ only in that
    // the run has a third channel.
    Intf<IDetectionFormat> twoChannels = Rtl::As<IDetectionFormat>(Service->CreateObject("DetectionFormat", nullptr, ""));
    for (const char* name : {"Dye 0", "Dye 1"}) Rtl::As<IChannelList>(twoChannels)->AddNewChannel(name);
    auto add = [&](const char* source, IDetectionFormat* format) {
        Intf<IEMRoot> made = Service->CreateObject("ColorCompensation", nullptr, "");
        auto* cc = dynamic_cast<TColorCompensation*>(made->GetObject());
        cc->SetSource(source, source, "Cycler", false);
        cc->SetDetectionFormat(format);
        e->GetColorCompensations()->Add(made.get(), false);
        return Rtl::As<IColorCompensation>(made);
    };
    Intf<IColorCompensation> first = add("A", e->Run()->Format.get());
    add("B", twoChannels.get());
    add("A", e->Run()->Format.get());
    EXPECT_EQ(list->GetColorCompensation(0), first);
    // The entries are A, B, A. The search by id returns the last match, index 2, but the search by
    // source and channels returns the first, index 0. The two are not interchangeable when a
    // source occurs twice.
    EXPECT_EQ(list->IndexOfId(first->GetId()), 2); // the last of that id
    EXPECT_EQ(list->IndexOfId("nothing"), -1);
    Intf<IChannelList> runChannels = Rtl::As<IChannelList>(e->Run()->Format);
    EXPECT_EQ(list->IndexOfColorCompensation("A", runChannels.get()), 0);
    // Source "B" exists, but with other channels than the run's, so it does not count as a match.
    // The next line finds it with its own channels.
    EXPECT_EQ(list->IndexOfColorCompensation("B", runChannels.get()), -1);
    EXPECT_EQ(list->IndexOfColorCompensation("B", Rtl::As<IChannelList>(twoChannels).get()), 1);
    EXPECT_EQ(list->IndexOfColorCompensation("a", runChannels.get()), -1);
}

// Applying a compensation template adds a new compensation to the experiment instead of
// overwriting one. It is tied to the target's run, and one that is already there is not added
// again.
TEST_F(ExperimentTest, ColourCompensationTemplatesAddCompensationsMadeForTheExperiment) {
    Intf<IEMRoot> sourceRoot = NewExperiment(4);
    TKitExperiment* source = Exp(sourceRoot);
    Intf<IChannelList> channels = Rtl::As<IChannelList>(source->Run()->Format);
    TCCSmoothedDataRec data;
    data.Fluorescence.SetLength(2);
    data.Temperature.SetLength(2);
    for (int node = 0; node < 2; ++node) {
        // Two nodes of made-up data, each 4 by 3 to fit the four samples and three channels. The
        // first is filled with 1 at 40 degrees and the second with 2 at 41.
        data.Fluorescence[node] = tcUtil::CreateTtcFloatMatrix(4, 3, 1.0 + node);
        data.Temperature[node] = tcUtil::CreateTtcFloatMatrix(1, 1, 40.0 + node);
    }
    data.CanCompensate = TtcBooleanArray{true, true, true};
    data.DyeNames.SetLength(3);
    // The names are taken from the run's own active channels, so the data fits the channels of an
    // experiment made by the same helper.
    for (int c = 0; c < 3; ++c) data.DyeNames[c] = channels->GetActiveItems(c)->GetWaveLengthsDescription();
    Intf<IEMRoot> made = Service->CreateObject("ColorCompensation", nullptr, "");
    auto* cc = dynamic_cast<TColorCompensation*>(made->GetObject());
    cc->SetSource("Calibration A", "CC-1", "Cycler", false);
    Intf<IColorCompensation> ccIntf = Rtl::As<IColorCompensation>(made);
    ccIntf->Initialize(data, source->SampleSubsets()->GetDefaultSubset().get(), static_cast<std::uint32_t>(-1),
                       static_cast<IExperimentDataSource*>(source));
    Intf<TEMTemplate> tpl(Rtl::New<TEMTemplate>());
    tpl->ExtractFrom(made.get(), "");

    // A compensation template adds a compensation of the target, bound to its run and computed (no readings:
    // nothing to compute); the same one again adds nothing.
    Intf<IEMRoot> root = NewExperiment(4);
    TKitExperiment* e = Exp(root);
    Intf<IEMRoot> added = e->ApplyTemplateTo(tpl.get());
    ASSERT_TRUE(added);
    ASSERT_EQ(e->GetColorCompensations()->GetCount(), 1);
    EXPECT_EQ(e->GetColorCompensations()->GetItems(0), added);
    Intf<IColorCompensation> first = Rtl::As<IColorCompensation>(added);
    EXPECT_EQ(first->GetDetectionFormat().get(), e->Run()->Format.get());
    EXPECT_EQ(first->GetSourceName(), "Calibration A");
    EXPECT_EQ(first->GetId(), ccIntf->GetId());
    EXPECT_EQ(first->GetSmoothedData()->GetData().DyeNames[2], data.DyeNames[2]);
    EXPECT_FALSE(first->GetIsValid());
    // The same template a second time gives an empty result, which callers have to expect, and the
    // list stays at one entry.
    EXPECT_FALSE(e->ApplyTemplateTo(tpl.get()));
    EXPECT_EQ(e->GetColorCompensations()->GetCount(), 1);

    // A template of a whole compensation list adds each compensation the target lacks.
    Intf<IEMRoot> other = Service->CreateObject("ColorCompensation", nullptr, "");
    dynamic_cast<TColorCompensation*>(other->GetObject())->Assign(cc);
    // A copy of the first compensation under another source name and id, so that it counts as a
    // different one.
    dynamic_cast<TColorCompensation*>(other->GetObject())->SetSource("Calibration B", "CC-2", "Cycler", false);
    source->GetColorCompensations()->Add(made.get(), false);
    source->GetColorCompensations()->Add(other.get(), false);
    Intf<TEMTemplate> listTpl(Rtl::New<TEMTemplate>());
    listTpl->ExtractFrom(source->GetColorCompensations().get(), "");
    // The source list holds Calibration A and B, and the target already has A. Only B is added,
    // which makes two in all.
    EXPECT_TRUE(e->ApplyTemplateTo(listTpl.get()));
    ASSERT_EQ(e->GetColorCompensations()->GetCount(), 2);
    EXPECT_EQ(Rtl::As<IColorCompensation>(e->GetColorCompensations()->GetItems(1))->GetSourceName(), "Calibration B");
}

TEST_F(ExperimentTest, ASnapshotStoredByClassVersionOneTakesItsNameFromTheCompensationKey) {
    Intf<IEMRoot> root = Service->CreateObject("ExpData", nullptr, "");
    auto* snapshot = ObjectOf<TExpDataSource>(root);
    ASSERT_NE(snapshot, nullptr);
    snapshot->SetSourceUID("SRC-1");
    std::string xml = BaseStore::uZDXML::ObjectToXMLString(root.get(), false, true, false, 0);
    const std::string version = "class=\"ExpData\" version=\"2\"";
    ASSERT_NE(xml.find(version), std::string::npos) << xml.substr(0, 300);
    xml.replace(xml.find(version), version.size(), "class=\"ExpData\" version=\"1\"");
    const std::string uid = "<prop name=\"SourceID\">SRC-1</prop>";
    ASSERT_NE(xml.find(uid), std::string::npos) << xml;
    // A version 1 stream holds the name under "CCName". "SourceName" is added beside it with
    // another text, to show that it is not used for this version.
    xml.insert(xml.find(uid), "<prop name=\"CCName\">Reference run</prop><prop name=\"SourceName\">ignored</prop>");
    Intf<IEMRoot> backRoot = Service->CreateObject("ExpData", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(xml, backRoot.get(), nullptr, true, false, true);
    Intf<IExperimentDataSourceInfo> back = Rtl::As<IExperimentDataSourceInfo>(backRoot);
    EXPECT_EQ(back->GetName(), "Reference run");
    EXPECT_EQ(back->GetUID(), "SRC-1");
    // Reading a snapshot does not count as using it.
    EXPECT_EQ(Rtl::As<IExperimentDataSourceImpl>(backRoot)->GetUseCount(), 0);
}

// A deep clone is a second object with the same identity, revision and history; a shallow one
// takes the name but no object id. Code that stores a clone as a new object therefore has to start
// from the shallow form.
TEST_F(ExperimentTest, DeepCloneCarriesIdentityAndHistory) {
    Intf<IEMRoot> root = NewExperiment(8);
    TKitExperiment* e = Exp(root);
    e->SetObjectId("00112233445566778899AABBCCDDEEFF");
    e->SetOwnerId("OWNER1");
    e->SetRevision(4);
    e->HistoricalInfo()->AddRevision(45000.5, "U1", "first", 1);
    e->HistoricalInfo()->AddRevision(45001.5, "U2", "second", 2);
    Intf<IIntfPersistent> deep = e->Clone(true);
    auto* clone = dynamic_cast<TKitExperiment*>(deep->GetAsObject());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, e);
    EXPECT_EQ(clone->GetUID(), "00112233445566778899AABBCCDDEEFF");
    EXPECT_EQ(clone->GetOwnerUID(), "OWNER1");
    EXPECT_EQ(clone->GetRevision(), 4);
    Intf<IEMList> revisions = Rtl::As<IEMList>(clone->HistoricalInfo()->GetRevisions());
    ASSERT_EQ(revisions->GetCount(), 2);
    EXPECT_EQ(clone->HistoricalInfo()->GetRevisions()->GetRevisionItems(1)->GetReason(), "second");
    EXPECT_EQ(clone->GetSamples()->GetCount(), 8);
    Intf<IIntfPersistent> shallow = e->Clone(false);
    auto* plain = dynamic_cast<TKitExperiment*>(shallow->GetAsObject());
    EXPECT_EQ(plain->GetName(), "Run 1");
    EXPECT_EQ(plain->GetUID(), "");
    // Without an object class an experiment cannot be cloned.
    Intf<TKitExperiment> bare(Rtl::New<TKitExperiment>());
    bare->SetName("Loose");
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { bare->Clone(true); }),
              "Experiment \"Loose\" has no object class, unable to clone it");
}

} // namespace ExperimentTests
