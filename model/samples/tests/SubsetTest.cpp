// Sample subsets on the running model service: the default subset follows the master list, chosen subsets
// follow its inserts, deletions, clears and templates; identifiers, names, the 255 limit, streams with
// pending positions and the numbered errors.

#include "model/impDUDuvModel.h"
#include "model/impDUDuvModelSvc.h"
#include "model/samples/impZDSample.h"
#include "persistence/uZDXML.h"

#include "foundation/framework/schema/impSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <functional>

namespace SubsetTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

// Plays the owner that a full subset stream asks for its master list during loading. Tests pass it
// as the third argument of XMLStringToObject, where a null leads to error 1064.
class TMasterSource : public Rtl::TInterfacedObject, public IMasterListSource {
    TN_CLASS(TMasterSource, Rtl::TInterfacedObject, IMasterListSource)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Null until a test fills it in, so it has to be assigned before the object is handed to a
    // load.
    Intf<ISampleList> Master;
    Intf<ISampleList> GetMasterList() override { return Master; }
};

// Runs the action and turns its outcome into a number that can be compared: the ErrorNo of an
// ENelkoException, or 0 when nothing is thrown. An exception of another type is not caught here
// and fails the test itself, so a wrong kind of error cannot pass as a wrong number.
std::int32_t ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ENelkoException& e) {
        return e.ErrorNo();
    }
    return 0;
}

// Gives each test a loaded model service, a master list of eight samples at positions 0 to 7, and
// a subset list whose one entry is the default subset over that master. Subsets and List are two
// interfaces of the same object: Subsets for counting and deleting, List for the subset
// operations.
class SubsetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        // The service is taken from the loaded module by interface query. The assertion below
        // leaves SetUp at once when that yields nothing, since the lines after it would call
        // through a null Service.
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        Master = Rtl::Supports<IEMList>(Service->CreateObject("SampleList", nullptr, ""));
        // The samples go in before the default subset exists, so its count of 8 comes from reading
        // the master at creation. Samples added later in a test reach it by following the list's
        // changes.
        for (int p = 0; p < 8; ++p) AddMasterSample(p);
        Subsets = Rtl::Supports<IEMList>(Service->CreateObject("SampleSubsetList", nullptr, ""));
        List = Rtl::Supports<ISampleSubsetList>(Subsets);
        List->CreateDefaultSubset(MasterList().get(), "");
    }
    // Lets go of the lists first and the service after them, while Framework is still alive.
    // Framework is also declared first among the members, so it is destroyed last; keep that order
    // when adding fields that hold model objects.
    void TearDown() override {
        Subsets = nullptr;
        List = nullptr;
        Master = nullptr;
        Service = nullptr;
    }
    Intf<ISampleList> MasterList() { return Rtl::Supports<ISampleList>(Master); }
    // Adds a sample named after its position, for example S3 at position 3. The position is set
    // before Add, so that the subsets that follow the list already see the final one when they
    // hear of the insert.
    void AddMasterSample(int p) {
        Intf<IEMRoot> s = Service->CreateObject("EMSample", nullptr, "S" + std::to_string(p));
        Rtl::Supports<IEMSample>(s)->SetPosition(p);
        Master->Add(s.get(), true);
    }
    // Counts the samples the subset holds now, through the list interface of its sample list.
    // Positions still waiting for a master list are not included; GetMasterCount reports those.
    static std::int32_t Count(const Intf<ISampleSubset>& s) { return Rtl::Supports<IEMList>(s->GetSampleList())->GetCount(); }
    static std::string Name(const Intf<ISampleSubset>& s) { return Rtl::Supports<IEMNamedObject>(s)->GetName(); }

    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<IEMList> Master;
    Intf<IEMList> Subsets;
    Intf<ISampleSubsetList> List;
};

TEST_F(SubsetTest, TheDefaultSubsetAndNewSubsets) {
    Intf<ISampleSubset> def = List->GetDefaultSubset();
    EXPECT_EQ(Name(def), "All Samples");
    EXPECT_EQ(def->GetID(), 0);
    EXPECT_TRUE(def->GetUseAllSamples());
    EXPECT_TRUE(def->GetForAnalysis());
    EXPECT_EQ(Count(def), 8);
    Intf<ISampleSubset> first = List->AddNewItem("", true, false, true);
    // A blank name asks for a generated one. The number moves on past names already taken, so the
    // second blank request below gives New Subset 2.
    EXPECT_EQ(Name(first), "New Subset 1");
    EXPECT_EQ(first->GetID(), 1);
    EXPECT_EQ(Count(first), 0);
    EXPECT_EQ(first->GetMasterList(), MasterList());
    EXPECT_EQ(Name(List->AddNewItem("", false, false, true)), "New Subset 2");
    // EnsureUniqueSubsetName leaves a free name alone and adds a number only on a clash, so New
    // Subset 1 becomes New Subset 1 1. MakeUniqueSubsetName adds a number even though Mine is
    // free.
    EXPECT_EQ(List->EnsureUniqueSubsetName("Mine"), "Mine");
    EXPECT_EQ(List->EnsureUniqueSubsetName("New Subset 1"), "New Subset 1 1");
    EXPECT_EQ(List->MakeUniqueSubsetName("Mine"), "Mine 1");
    EXPECT_EQ(Schema()->FindObjectClass("SampleSubsetList")->GetCategory(), "Subset list");
}

TEST_F(SubsetTest, SubsetsFollowTheMasterList) {
    Intf<ISampleSubset> def = List->GetDefaultSubset();
    Intf<ISampleSubset> chosen = List->AddNewItem("Chosen", true, true, true);
    for (int p : {1, 5, 6}) EXPECT_TRUE(chosen->AddSample(p, true));
    // A position unknown to the master is no error: AddSample returns null and the count stays at
    // 3.
    EXPECT_EQ(chosen->AddSample(42, true), nullptr); // not in the master list
    EXPECT_EQ(Count(chosen), 3);
    // The numbers reported are not the identifiers. The default has identifier 0 and appears as 1,
    // and the chosen subset has identifier 1 and appears as 2.
    EXPECT_EQ(List->SubsetsContaining(5), "1, 2");
    EXPECT_EQ(List->SubsetsContaining(0), "1");

    // Delete takes an index, so the position has to be translated first. The two agree only while
    // the master has no gaps. Both subsets drop the sample: the default goes from 8 to 7, the
    // chosen one from 3 to 2.
    Master->Delete(MasterList()->IndexOfPosition(5), true);
    EXPECT_EQ(Count(def), 7);
    EXPECT_EQ(Count(chosen), 2);
    EXPECT_FALSE(chosen->HasPosition(5));
    // A new sample enters the default subset because it uses all samples. The chosen subset keeps
    // positions 1 and 6 and ignores the insert.
    AddMasterSample(9);
    EXPECT_EQ(Count(def), 8);
    EXPECT_EQ(Count(chosen), 2);

    // Removing a sample from a subset that used all of them ends that.
    Intf<ISampleSubset> all = List->AddNewItem("All again", true, true, true);
    all->SetUseAllSamples(true);
    EXPECT_EQ(Count(all), 8);
    // RemoveSample returns the sample it took out, so the second call for the same position
    // returns null.
    EXPECT_TRUE(all->RemoveSample(9));
    EXPECT_FALSE(all->GetUseAllSamples());
    EXPECT_EQ(all->RemoveSample(9), nullptr);

    // A template applied to the master list re-selects the same positions from it.
    Master->Modified(Master.get(), "", mtTemplateApplied);
    EXPECT_EQ(Count(chosen), 2);
    // Emptying the master empties a chosen subset too, because a subset holds no sample that its
    // master has lost.
    Master->Clear(true, false);
    EXPECT_EQ(Count(chosen), 0);
}

TEST_F(SubsetTest, ATemplateOfASubsetListMustComeFromAsManySamples) {
    // A list over another master list of the given size, with one chosen subset, taken into a template.
    const auto templateOf = [&](int samples) {
        Intf<IEMList> master = Rtl::Supports<IEMList>(Service->CreateObject("SampleList", nullptr, ""));
        for (int p = 0; p < samples; ++p) {
            Intf<IEMRoot> s = Service->CreateObject("EMSample", nullptr, "T" + std::to_string(p));
            Rtl::Supports<IEMSample>(s)->SetPosition(p);
            master->Add(s.get(), true);
        }
        Intf<IEMList> subsets = Rtl::Supports<IEMList>(Service->CreateObject("SampleSubsetList", nullptr, ""));
        Intf<ISampleSubsetList> list = Rtl::Supports<ISampleSubsetList>(subsets);
        list->CreateDefaultSubset(Rtl::Supports<ISampleList>(master).get(), "");
        Intf<ISampleSubset> chosen = list->AddNewItem("Chosen", true, true, true);
        for (int p : {1, 3}) chosen->AddSample(p, true);
        Intf<TEMTemplate> tpl(Rtl::New<TEMTemplate>());
        tpl->ExtractFrom(Rtl::Supports<IEMRoot>(subsets).get(), "Layout");
        return tpl;
    };
    // Positions 1 and 3 exist in a master of four as well as in one of eight, so the refusal can
    // come only from the sample count, 4 against 8.
    Intf<TEMTemplate> smaller = templateOf(4);
    EXPECT_EQ(ErrorOf([&] { smaller->ApplyTo(Rtl::Supports<IEMRoot>(Subsets).get()); }), 1055);
    // The refused template leaves the target as it was, with just the default subset.
    EXPECT_EQ(Subsets->GetCount(), 1);

    Intf<TEMTemplate> same = templateOf(8);
    ASSERT_TRUE(same->ApplyTo(Rtl::Supports<IEMRoot>(Subsets).get()));
    // The result is the template's default and its chosen subset, not those two added to the
    // default already present, which would give three.
    ASSERT_EQ(Subsets->GetCount(), 2);
    Intf<ISampleSubset> chosen = List->GetSubsets(1);
    EXPECT_EQ(Name(chosen), "Chosen");
    // The subset is tied to the target's master and not to the one the template was made from, so
    // its samples come from this experiment.
    EXPECT_EQ(chosen->GetMasterList(), MasterList());
    EXPECT_TRUE(chosen->HasPosition(1) && chosen->HasPosition(3));
    EXPECT_EQ(Count(chosen), 2);
    // The template's own copy was pointed at this master list for the count check and the positions.
    Intf<ISampleSubsetList> copy = Rtl::Supports<ISampleSubsetList>(same->GetTplObject());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetSubsets(1)->GetMasterList(), MasterList());
}

TEST_F(SubsetTest, AssignmentRefreshAndSummary) {
    Intf<ISampleSubset> chosen = List->AddNewItem("Chosen", true, false, true);
    for (int p : {3, 4}) chosen->AddSample(p, true);
    Intf<ISampleSubset> copy = Rtl::Supports<ISampleSubset>(Service->CreateObject("SampleSubset", nullptr, "Copy"));
    // Assign belongs to TPersistent and is not reached through the interface, so both sides are
    // unwrapped to their objects first. The copy starts without a master list and receives it here
    // along with the samples and flags.
    dynamic_cast<Rtl::TPersistent*>(Rtl::Supports<IEMRoot>(copy)->GetObject())
        ->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::Supports<IEMRoot>(chosen)->GetObject()));
    EXPECT_EQ(copy->GetMasterList(), MasterList());
    EXPECT_EQ(Count(copy), 2);
    EXPECT_TRUE(copy->GetForAnalysis());
    EXPECT_EQ(copy->GetID(), 0); // the identifier is not copied
    // Equivalence leaves the identifier out: the copy has 0 and the chosen subset 1, yet they
    // compare as equal.
    EXPECT_TRUE(Rtl::Supports<IIntfPersistent>(copy)->EquivalentTo(Rtl::Supports<IIntfPersistent>(chosen).get()));

    // The default's list holds all eight samples of the master, and taking them over also switches
    // the copy to using all samples.
    copy->AssignSamples(List->GetDefaultSubset()->GetSampleList().get());
    EXPECT_EQ(Count(copy), 8);
    EXPECT_TRUE(copy->GetUseAllSamples());

    // A refresh of the master list re-reads every sample for subsets that use all.
    Intf<ISampleSubset> def = List->GetDefaultSubset();
    // Deletes straight from the sample list instead of calling RemoveSample, which would be the
    // way to take a sample out of the selection. The default subset stays one short until the
    // refresh fills it up again.
    Rtl::Supports<IEMList>(def->GetSampleList())->Delete(0, true);
    EXPECT_EQ(Count(def), 7);
    Master->Modified(Master.get(), "", mtRefresh);
    EXPECT_EQ(Count(def), 8);

    Rtl::TOwned<TIntegerSet> positions = Rtl::NewOwned<TIntegerSet>();
    // The caller owns the set, and the subset fills it with positions, not with list indexes.
    chosen->GetSamplePositions(positions.get());
    EXPECT_EQ(positions->GetAsString(), "3, 4");
    // This is the size of the master, 8, and not the two samples selected.
    EXPECT_EQ(chosen->GetMasterCount(), 8);
}

TEST_F(SubsetTest, IdentifiersAndNames) {
    Intf<ISampleSubset> a = List->AddNewItem("A", true, true, true);
    Intf<ISampleSubset> b = List->AddNewItem("B", true, true, true);
    // With 65535 in use there is no next number to give, so the search falls back to the lowest
    // free one. The identifiers 0, 2 and 65535 are taken, and 1 was released when this subset was
    // renumbered.
    a->SetID(65535);
    EXPECT_EQ(List->AddNewItem("C", true, true, true)->GetID(), 1); // the smallest free after the largest
    // Setting an identifier the subset already has is accepted.
    b->SetID(2);
    EXPECT_EQ(List->SubsetsContaining(3), "1");

    struct TCase {
        const char* What;
        std::function<void()> Do;
        std::int32_t Error;
    };
    // The cases run in order on the same subsets. Each is refused without a change, so the next
    // still finds A, B, C and the default as set up above. A name clash gives 1072 on a rename but
    // 1067 when adding, and names are compared without regard to case.
    const TCase cases[] = {
        {"rename to another's name in other case", [&] { Rtl::Supports<IEMNamedObject>(b)->SetName("a"); }, 1072},
        {"name too long", [&] { Rtl::Supports<IEMNamedObject>(b)->SetName(std::string(26, 'x')); }, 1071},
        {"blank name", [&] { Rtl::Supports<IEMNamedObject>(b)->SetName("  "); }, 1065},
        {"change of the default", [&] { List->GetDefaultSubset()->SetForReport(false); }, 1070},
        {"delete the default", [&] { Subsets->Delete(0, true); }, 1069},
        {"name in use", [&] { List->AddNewItem("b", true, true, true); }, 1067},
        {"rename the default", [&] { Rtl::Supports<IEMNamedObject>(List->GetDefaultSubset())->SetName("Z"); }, 1070},
        {"default without master", [&] { List->CreateDefaultSubset(nullptr, ""); }, 1068},
    };
    for (const TCase& c : cases) EXPECT_EQ(ErrorOf(c.Do), c.Error) << c.What;
    // A refused name is never stored.
    EXPECT_EQ(Name(b), "B");
    EXPECT_EQ(Name(List->GetDefaultSubset()), "All Samples");
    // The longest name allowed: 25 characters pass, while 26 were refused with 1071 in the table.
    EXPECT_NO_THROW(Rtl::Supports<IEMNamedObject>(b)->SetName(std::string(25, 'y')));
}

TEST_F(SubsetTest, ErrorsWithoutAMasterList) {
    Intf<ISampleSubset> lone = Rtl::Supports<ISampleSubset>(Service->CreateObject("SampleSubset", nullptr, "Lone"));
    Rtl::TOwned<TIntegerSet> set = Rtl::NewOwned<TIntegerSet>();
    // Each operation that has to look up samples in a master reports its own number, so a caller
    // can tell which one was tried. Even an empty position set is refused.
    EXPECT_EQ(ErrorOf([&] { lone->AddSample(1, true); }), 1060);
    EXPECT_EQ(ErrorOf([&] { lone->AssignSamplePositionSet(set.get(), true); }), 1061);
    EXPECT_EQ(ErrorOf([&] { lone->SetUseAllSamples(true); }), 1062);
    // Asking for the count is not an error without a master; with no positions waiting either, it
    // is 0.
    EXPECT_EQ(lone->GetMasterCount(), 0);
    Intf<IEMList> empty = Rtl::Supports<IEMList>(Service->CreateObject("SampleSubsetList", nullptr, ""));
    std::string message;
    // The check gives its reason in the message and does not throw, while AddNewItem turns the
    // same refusal into error 1066.
    EXPECT_FALSE(Rtl::Supports<ISampleSubsetList>(empty)->CanAddNewItem(message));
    EXPECT_EQ(message, "Cannot add a subset without having a default subset.");
    EXPECT_EQ(ErrorOf([&] { Rtl::Supports<ISampleSubsetList>(empty)->AddNewItem("X", true, true, true); }), 1066);
}

TEST_F(SubsetTest, TheLimitOf255) {
    while (Subsets->GetCount() < 255) List->AddNewItem("", true, true, false);
    std::string message;
    EXPECT_FALSE(List->CanAddNewItem(message));
    EXPECT_FALSE(List->CanAddNewItem());
    EXPECT_EQ(message, "Cannot add more than 255 subsets.");
    EXPECT_EQ(ErrorOf([&] { List->AddNewItem("", true, true, true); }), 1066);
}

TEST_F(SubsetTest, AddingSubsetsFromElsewhere) {
    Intf<ISampleSubset> existing = List->AddNewItem("Shared", true, false, true);
    for (int p : {1, 2}) existing->AddSample(p, true);
    // Builds a subset named Shared outside the list, so that AddSubset has to settle the name
    // clash. The master is set before the positions are added, because AddSample fails without
    // one.
    auto incoming = [&](std::vector<int> positions, bool analysis, bool report) {
        Intf<ISampleSubset> s = Rtl::Supports<ISampleSubset>(Service->CreateObject("SampleSubset", nullptr, "Shared"));
        s->SetMasterList(MasterList().get());
        for (int p : positions) s->AddSample(p, true);
        s->SetForAnalysis(analysis);
        s->SetForReport(report);
        return s;
    };
    struct TCase {
        std::vector<int> Positions;
        bool Analysis, Report;
        const char* Message;
    };
    // The subset already in the list has positions 1 and 2, is for analysis and is not for
    // reports. The first case differs in both count and positions and gets the count message, so
    // the count is checked before the positions. The last case matches in everything.
    const TCase cases[] = {
        {{1}, true, false, "A Subset with this name and a different number of samples already exists."},
        {{1, 2}, false, false, "A subset with this name that cannot be used for analyses already exists."},
        {{1, 2}, true, true, "A subset with this name that can be used for reports already exists."},
        {{1, 3}, true, false, "A subset with this name and different positions already exists"},
        {{1, 2}, true, false, ""},
    };
    for (const TCase& c : cases) {
        // The starting text shows that a successful call clears the message instead of leaving it
        // alone.
        std::string message = "(untouched)";
        Intf<ISampleSubset> result = List->AddSubset(incoming(c.Positions, c.Analysis, c.Report).get(), message);
        EXPECT_EQ(message, c.Message);
        // For a full match the list returns the subset it already has, not the incoming one. When
        // there is a message, the result is not that subset.
        EXPECT_EQ(result == existing, message.empty());
    }
    Intf<ISampleSubset> fresh = Rtl::Supports<ISampleSubset>(Service->CreateObject("SampleSubset", nullptr, "Fresh"));
    std::string message;
    // Without a name clash the object itself is taken into the list, and it receives the list's
    // master on the way in.
    EXPECT_EQ(List->AddSubset(fresh.get(), message), fresh);
    EXPECT_EQ(fresh->GetMasterList(), MasterList());
}

TEST_F(SubsetTest, PendingPositionsAndStreams) {
    Intf<ISampleSubset> chosen = List->AddNewItem("Chosen", true, true, true);
    for (int p : {2, 4}) chosen->AddSample(p, true);
    // Both streams are written before position 4 leaves the master, because the chosen subset
    // would lose it as well and the streams would then hold position 2 alone.
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(chosen.get(), false, true, false, 0);

    // Loaded without the experiment's samples (a template stream): the positions wait, and are saved unchanged.
    Intf<ISampleSubset> loaded = Rtl::Supports<ISampleSubset>(Service->CreateObject("SampleSubset", nullptr, "X"));
    const std::string templ = BaseStore::uZDXML::ObjectToXMLString(chosen.get(), false, true, true, 0);
    BaseStore::uZDXML::XMLStringToObject(templ, loaded.get(), nullptr, true, true, true);
    EXPECT_EQ(Count(loaded), 0);
    // While no master is set, the count comes from the waiting positions, here 2 and 4.
    EXPECT_EQ(loaded->GetMasterCount(), 2);
    EXPECT_EQ(BaseStore::uZDXML::ObjectToXMLString(loaded.get(), false, true, true, 0), templ);
    Master->Delete(MasterList()->IndexOfPosition(4), true); // a stored position the master list lacks is skipped
    // Giving a master resolves the waiting positions against it. Position 2 is found and 4 is not,
    // which leaves one sample.
    loaded->SetMasterList(MasterList().get());
    EXPECT_EQ(Count(loaded), 1);
    EXPECT_TRUE(loaded->HasPosition(2));

    // A full stream needs the experiment to give the master list.
    Intf<ISampleSubset> other = Rtl::Supports<ISampleSubset>(Service->CreateObject("SampleSubset", nullptr, "Y"));
    EXPECT_EQ(ErrorOf([&] { BaseStore::uZDXML::XMLStringToObject(xml, other.get(), nullptr, true, false, true); }), 1064);
    Intf<TMasterSource> source(Rtl::New<TMasterSource>());
    source->Master = MasterList();
    // The same object that just failed to load can be loaded again once a source is given.
    BaseStore::uZDXML::XMLStringToObject(xml, other.get(), source.get(), true, false, true);
    EXPECT_EQ(Name(other), "Chosen");
    EXPECT_EQ(Count(other), 1);
    EXPECT_TRUE(other->GetForReport());
    // Both routes end in the same state: waiting positions resolved later, and positions resolved
    // during the load.
    EXPECT_TRUE(Rtl::Supports<IIntfPersistent>(other)->EquivalentTo(Rtl::Supports<IIntfPersistent>(loaded).get()));
}

TEST_F(SubsetTest, ASubsetGivenAnotherMasterListSelectsItsPositionsThere) {
    Intf<ISampleSubset> chosen = List->AddNewItem("Chosen", true, true, true);
    for (int p : {1, 2, 6}) chosen->AddSample(p, true);
    // Another list of the same experiment's positions, lacking position 6.
    Intf<IEMList> other = Rtl::Supports<IEMList>(Service->CreateObject("SampleList", nullptr, ""));
    // Five samples against the eight of the first master: SetMasterList accepts a list of another
    // size, unlike a template of a subset list.
    for (int p = 0; p < 5; ++p) {
        Intf<IEMRoot> s = Service->CreateObject("EMSample", nullptr, "T" + std::to_string(p));
        Rtl::Supports<IEMSample>(s)->SetPosition(p);
        other->Add(s.get(), true);
    }
    Intf<ISampleList> otherList = Rtl::Supports<ISampleList>(other);
    chosen->SetMasterList(otherList.get());
    EXPECT_EQ(chosen->GetMasterList(), otherList);
    ASSERT_EQ(Count(chosen), 2);
    // Compares the objects and not just the positions, since a subset that kept samples of its old
    // master would show the same count.
    for (int p : {1, 2}) EXPECT_EQ(chosen->GetSampleList()->GetByPosition(p), otherList->GetByPosition(p)) << p;
    EXPECT_FALSE(chosen->HasPosition(6));
    // Given the same list again, it keeps what it holds.
    chosen->SetMasterList(otherList.get());
    EXPECT_EQ(Count(chosen), 2);
}

TEST_F(SubsetTest, LoadingTwoSubsetsWithIdentifierZero) {
    Intf<ISampleSubset> a = List->AddNewItem("A", true, true, true);
    // Gives the second subset the identifier of the default, so the stream is written from a list
    // with a duplicate.
    a->SetID(0);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(Subsets.get(), false, true, false, 0);
    Intf<IEMList> loaded = Rtl::Supports<IEMList>(Service->CreateObject("SampleSubsetList", nullptr, ""));
    Intf<TMasterSource> source(Rtl::New<TMasterSource>());
    source->Master = MasterList();
    BaseStore::uZDXML::XMLStringToObject(xml, loaded.get(), source.get(), true, false, true);
    Intf<ISampleSubsetList> list = Rtl::Supports<ISampleSubsetList>(loaded);
    ASSERT_EQ(loaded->GetCount(), 2);
    // The first subset keeps 0 and the second is moved to 1, so identifiers are distinct again
    // after loading and the default is still found.
    EXPECT_EQ(list->GetSubsets(0)->GetID(), 0);
    EXPECT_EQ(list->GetSubsets(1)->GetID(), 1);
    EXPECT_EQ(Count(list->GetDefaultSubset()), 8);
}

// A 96-sample experiment's samples and subsets in the keyed XML object stream, held by golden files, and read
// back equal.
TEST_F(SubsetTest, NinetySixSamplesAndTheirSubsetsInTheObjectStream) {
    // Removes the eight samples from SetUp. The default subset stays in its list and grows again
    // with each sample added below.
    Master->Clear(true, true);
    const char* rows = "ABCDEFGH";
    for (int p = 0; p < 96; ++p) {
        Intf<IEMRoot> s = Service->CreateObject("EMSample", nullptr, "Sample " + std::to_string(p + 1));
        Intf<IEMSample> sample = Rtl::Supports<IEMSample>(s);
        sample->SetPosition(p);
        // Turns the position into a row letter and a column from 1 to 12, row by row: 0 gives A1,
        // 13 gives B2 and 95 gives H12.
        sample->SetPosAsStr(std::string(1, rows[p / 12]) + std::to_string(p % 12 + 1));
        // Column 12 of each row gets notes, and the last sample is also marked empty, so the
        // stream carries optional values on some samples and not on others.
        if (p % 12 == 11) sample->SetNotes("edge column");
        if (p == 95) sample->SetEmptyPosition(true);
        Master->Add(s.get(), true);
    }
    Intf<ISampleSubset> odd = List->AddNewItem("Odd wells", true, false, true);
    Intf<ISampleSubset> rowA = List->AddNewItem("Row A", false, true, true);
    // Odd positions counted from 0, so 1, 3 and so on to 95: 48 samples, which lie in the
    // even-numbered columns.
    for (int p = 1; p < 96; p += 2) odd->AddSample(p, true);
    for (int p = 0; p < 12; ++p) rowA->AddSample(p, true);
    const std::string samples = BaseStore::uZDXML::ObjectToXMLString(Master.get(), false, true, false, 0);
    const std::string subsets = BaseStore::uZDXML::ObjectToXMLString(Subsets.get(), false, true, false, 0);
    EXPECT_TRUE(TnTest::MatchesGolden(samples, TnTest::DataPath(__FILE__, "samples96.golden.xml")));
    EXPECT_TRUE(TnTest::MatchesGolden(subsets, TnTest::DataPath(__FILE__, "subsets96.golden.xml")));

    Intf<IEMList> master2 = Rtl::Supports<IEMList>(Service->CreateObject("SampleList", nullptr, ""));
    // The samples are loaded first and need no source. The subsets store positions to be looked up
    // in a master, so the loaded list has to be ready before their stream is read.
    BaseStore::uZDXML::XMLStringToObject(samples, master2.get(), nullptr, true, false, true);
    ASSERT_EQ(master2->GetCount(), 96);
    EXPECT_TRUE(Rtl::Supports<IIntfPersistent>(master2)->EquivalentTo(Rtl::Supports<IIntfPersistent>(Master).get()));
    Intf<TMasterSource> source(Rtl::New<TMasterSource>());
    source->Master = Rtl::Supports<ISampleList>(master2);
    Intf<IEMList> subsets2 = Rtl::Supports<IEMList>(Service->CreateObject("SampleSubsetList", nullptr, ""));
    BaseStore::uZDXML::XMLStringToObject(subsets, subsets2.get(), source.get(), true, false, true);
    ASSERT_EQ(subsets2->GetCount(), 3);
    Intf<ISampleSubsetList> list2 = Rtl::Supports<ISampleSubsetList>(subsets2);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Rtl::Supports<IIntfPersistent>(list2->GetSubsets(i))
                        ->EquivalentTo(Rtl::Supports<IIntfPersistent>(List->GetSubsets(i)).get()))
            << i;
    EXPECT_EQ(Count(list2->GetDefaultSubset()), 96);
    EXPECT_EQ(Count(list2->GetSubsets(1)), 48);
    // Writing the loaded lists again must give the same text, which also catches a difference that
    // EquivalentTo overlooks, such as an identifier.
    EXPECT_EQ(BaseStore::uZDXML::ObjectToXMLString(subsets2.get(), false, true, false, 0), subsets);
    EXPECT_EQ(BaseStore::uZDXML::ObjectToXMLString(master2.get(), false, true, false, 0), samples);
}

} // namespace SubsetTests
