// The sample table on the running model service: sample informations made on demand with their general
// properties, defaults, validation, type binding on load, replicate groups (masters, copied values, clearing)
// and the object stream of a 96-sample experiment. The experiment here brings a small run of its own (protocol,
// program list, the plain container, a detection format) until the instrument model supplies runs.

#include "model/impDUDuvModelSvc.h"
#include "model/samples/impReplicateVisitors.h"
#include "model/samples/impSampleEditorImpExp.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/samples/testsupport/SampleTable.h"
#include "persistence/uZDXML.h"

#include "foundation/framework/schema/impSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "foundation/base/objects/QblExceptions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <vector>

namespace SampleInformationTests {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

using SampleTableSupport::TInfoExperiment;

// Every test gets its own framework, model service and experiment with 96 positions and six
// channels. Positions are 0-based in the helpers and in the code under test, while the texts a
// user sees count from 1: position 7 reads "8".
class SampleInformationTest : public ::testing::Test {
protected:
    // The schema is loaded before the model service, and AfterLoad runs before any object is asked
    // of the service. The format gets its channels before the table is made, and the tests count
    // on six channels per sample.
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        // Ends SetUp at once when the service is not there, since the steps below call through it.
        // Experiment is then still null, which is why TearDown tests it.
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        Experiment = Intf<TInfoExperiment>(Rtl::New<TInfoExperiment>());
        Experiment->Format = Rtl::As<IDetectionFormat>(Service->CreateObject("DetectionFormat", nullptr, ""));
        for (int c = 0; c < 6; ++c) Rtl::As<IChannelList>(Experiment->Format)->AddNewChannel("Channel " + std::to_string(c));
        Experiment->Table = MakeTable(Experiment.get(), 96);
        Experiment->Container = Rtl::As<IEMContainer>(Service->CreateObject("EMContainer", nullptr, ""));
        Experiment->Subsets = Rtl::Supports<IEMList>(Service->CreateObject("SampleSubsetList", nullptr, ""));
    }
    // The table was made over the experiment's data interface, so it is released while the
    // experiment still lives; the format follows, then the experiment, and the service that made
    // the objects goes last.
    void TearDown() override {
        if (Experiment) Experiment->Table = nullptr;
        if (Experiment) Experiment->Format = nullptr;
        Experiment = nullptr;
        Service = nullptr;
    }
    Intf<ISampleInfoList> MakeTable(IExperimentDataSource* data, std::int32_t count) {
        return SampleTableSupport::MakeTable(Service.get(), data, count);
    }
    IExperimentDataSource* Data() { return static_cast<IExperimentDataSource*>(Experiment.get()); }
    // Not a plain read: asking for a position whose slot is empty makes the sample there. A test
    // that looks at empty slots must go through the list's GetItems instead.
    Intf<ISampleInfo> Info(std::int32_t i) { return Experiment->Table->GetSampleInfo(i); }
    // Channel -1 asks for a property of the sample as a whole, such as its name or notes; 0 to 5
    // ask for one of a channel. Null comes back for an unknown type.
    Intf<IProperty> Prop(std::int32_t i, const std::string& type, std::int32_t channel = -1) {
        return Info(i)->PropertyByType(type, channel);
    }
    std::string Text(std::int32_t i, const std::string& type, std::int32_t channel = -1) {
        return Prop(i, type, channel)->GetAsString();
    }
    // Gives the 0-based position of the master, or -1 for a sample in no group. A master names
    // itself: after the text "1" is set on position 3, both position 3 and position 0 answer 0.
    std::int32_t ReplOf(std::int32_t i) {
        return Rtl::As<IGeneralReplicateProperty>(Prop(i, "Replicate of"))->GetReplOf();
    }
    // Gives the reason a text would be refused, or an empty string when it is valid. It only
    // validates, so the sample's group stays as it was.
    std::string Reason(std::int32_t i, const std::string& text) {
        std::string message;
        Prop(i, "Replicate of")->IsValidString(text, message);
        return message;
    }

    // Declared first and therefore destroyed last: the interfaces below it are released before the
    // framework goes, also when SetUp stopped halfway.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<TInfoExperiment> Experiment;
};

TEST_F(SampleInformationTest, InformationIsMadeOnDemandAtItsPosition) {
    Intf<IEMList> items = Rtl::As<IEMList>(Experiment->Table);
    Intf<ISampleInfo> info = Info(40);
    // Asking for position 40 alone stretches the list to 41 slots, 0 to 40, and leaves the first
    // forty empty.
    EXPECT_EQ(items->GetCount(), 41);
    EXPECT_EQ(items->GetCapacity(), 96);
    for (std::int32_t i = 0; i < 40; ++i) EXPECT_FALSE(items->GetItems(i)) << i;
    EXPECT_EQ(info->GetContainerPosition(), 40);
    EXPECT_EQ(info->GetChannelPropertiesCount(), 6);
    EXPECT_EQ(Rtl::As<IEMSamplePosition>(info)->GetPosition(), 40);
    EXPECT_EQ(Rtl::As<IEMSamplePosition>(info)->GetPosAsStr(), "41");
    EXPECT_EQ(Rtl::As<IEMSamplePosition>(info)->GetName(), "Sample 41");
    // A sample outside any group is its own base; a replicate gives its master's position here.
    EXPECT_EQ(info->GetBasePosition(), 40);
    // A second request must give the same object. A new one would lose what was set on the first.
    EXPECT_EQ(Info(40).get(), info.get());

    // Written out with try and catch because the error number is checked besides the text. 96 is
    // the first index past the valid 0 to 95, and ADD_FAILURE reports the case that nothing was
    // thrown.
    try {
        Info(96);
        ADD_FAILURE() << "index 96 accepted";
    } catch (const EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 1074);
        EXPECT_NE(std::string(e.what()).find("96"), std::string::npos);
    }
    EXPECT_EQ(TnTest::MessageOf<Rtl::EListError>([&] { info->GetChannelProperties(6); }), "Index 6 out of bounds.");
    // Made straight from the service and not by a table, this sample was never given default
    // property types, so asking for its properties must raise an error and not give an empty list.
    Intf<ISampleInfo> bare = Rtl::As<ISampleInfo>(Service->CreateObject("SamplePropInfo", nullptr, ""));
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { bare->GetSampleProperties(); }),
              "Cannot get SampleProperties without assigning DefaultSamplePropertyTypes.");
    EXPECT_FALSE(info->PropertyByType("No such type", -1));
}

// A plate that names its positions "P" and the 0-based number.
class TLetterContainer : public Rtl::TInterfacedObject, public IEMContainer {
    TN_CLASS(TLetterContainer, Rtl::TInterfacedObject, IEMContainer)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Uses the 0-based number, unlike the plain container: position 4 is "P4" here and "5" there.
    // The two layouts thus share no text, and an answer kept from the wrong one cannot pass by
    // chance.
    std::string CalcPosAsStr(std::int32_t position) override { return "P" + std::to_string(position); }
    // Drops the first character and parses the rest, "P20" to 20. It expects a text that
    // ValidPosFromStr has accepted: for "5" nothing would be left to parse and std::stoi would
    // throw.
    std::int32_t CalcPosFromStr(const std::string& text) override { return std::stoi(text.substr(1)); }
    bool ValidPosFromStr(const std::string& text, std::string&) override { return text.size() > 1 && text[0] == 'P'; }
    std::int32_t Order(std::int32_t position, std::int32_t) override { return position; }
    std::int32_t GetSampleCount() override { return 96; }
};

TEST_F(SampleInformationTest, PositionTextsFindTheirSampleAsTheLayoutOfTheMoment) {
    Intf<IEMList> items = Rtl::As<IEMList>(Experiment->Table);
    // Positions 0 to 9 and 20 exist and 10 to 19 are a gap, so the lookup of "21" has to pass over
    // empty slots.
    for (std::int32_t i = 0; i < 10; ++i) Info(i);
    Info(20);
    struct Case {
        const char* Text;
        std::int32_t Expected; // container position, -1 for none
    };
    // Asks both ways for each text, since finding the sample and saying that it exists must agree.
    // The cases of one call run in order on the same table, so each lookup follows the one before
    // it.
    auto check = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            Intf<ISampleInfo> found = Experiment->Table->GetByPosAsStr(c.Text);
            EXPECT_EQ(found ? found->GetContainerPosition() : -1, c.Expected) << c.Text;
            EXPECT_EQ(Experiment->Table->HasPosAsStr(c.Text), c.Expected >= 0) << c.Text;
        }
    };
    // The repeated "5" and the steps back to "1" and "3" would show a lookup that only searches
    // onward from its last answer.
    check({{"5", 4}, {"1", 0}, {"5", 4}, {"3", 2}});
    // Slots between the made samples stay empty when the answer lies before them.
    EXPECT_FALSE(items->GetItems(15));
    // "P4" belongs to the other layout and finds nothing yet; the same text must find position 4
    // once the container is exchanged below.
    check({{"21", 20}, {"5", 4}, {"P4", -1}});
    // Another layout: the same texts now name other samples, or none.
    Experiment->Container = Intf<IEMContainer>(static_cast<IEMContainer*>(Rtl::New<TLetterContainer>()));
    check({{"5", -1}, {"P4", 4}, {"P20", 20}, {"P0", 0}, {"P4", 4}});
}

TEST_F(SampleInformationTest, GeneralPropertyDefaultsAndTexts) {
    struct TCase {
        const char* Type;
        std::int32_t Channel;
        const char* Text;
        bool Replicated;
        bool ReadOnly;
    };
    // All cases look at position 7, hence the texts "8" and "Sample 8". Replicated is true for the
    // values a group shares, which are name, notes and target name; the position, the master entry
    // and the subsets belong to the single sample.
    for (const TCase& c : {TCase{"Position", -1, "8", false, true}, TCase{"Replicate of", -1, "", false, false},
                           TCase{"Sample Name", -1, "Sample 8", true, false}, TCase{"Notes", -1, "", true, false},
                           TCase{"Subsets", -1, "", false, false}, TCase{"Target Name", 2, "", true, false}}) {
        Intf<IProperty> p = Prop(7, c.Type, c.Channel);
        // Stops the test when a property is not there, as the checks below call through it.
        ASSERT_TRUE(p) << c.Type;
        EXPECT_EQ(p->GetAsString(), c.Text) << c.Type;
        EXPECT_EQ(p->GetReadOnly(), c.ReadOnly) << c.Type;
        EXPECT_TRUE(Rtl::As<ISampleProperty>(p)->GetIsDefault()) << c.Type;
        EXPECT_EQ(dynamic_cast<TSampleProperty*>(p.get())->GetIsReplicated(), c.Replicated) << c.Type;
        EXPECT_EQ(Rtl::As<ISampleProperty>(p)->GetPosition(), 7) << c.Type;
    }
    EXPECT_EQ(Rtl::As<IChannelProperty>(Prop(7, "Target Name", 2))->GetChannel(), 2);
    // Colours repeat every twelve positions.
    EXPECT_EQ(Rtl::As<IColorAwareProperty>(Prop(1, "Position"))->GetColor(), static_cast<std::int32_t>(DefaultColors[1]));
    // 13 is 12 + 1 and so takes the colour of position 1, while the neighbour at position 2 must
    // differ.
    EXPECT_EQ(Rtl::As<IColorAwareProperty>(Prop(13, "Position"))->GetColor(),
              Rtl::As<IColorAwareProperty>(Prop(1, "Position"))->GetColor());
    EXPECT_NE(Rtl::As<IColorAwareProperty>(Prop(2, "Position"))->GetColor(),
              Rtl::As<IColorAwareProperty>(Prop(1, "Position"))->GetColor());
    // The subset property follows the experiment's subsets and is not set from text.
    EXPECT_EQ(TnTest::MessageOf<BaseRuntime::ENotImplemented>([&] { Prop(7, "Subsets")->SetAsString("Odd"); }),
              "Cannot set the subset property directly at this time.");
    // Position texts without experiment data are 1-based numbers.
    Intf<IEMRoot> loose = Service->CreateObject("GenSampleEditPosition", nullptr, "");
    Rtl::As<ISamplePropertyEx>(loose)->SetPosition(4);
    EXPECT_EQ(Rtl::As<IProperty>(loose)->GetAsString(), "5");
}

TEST_F(SampleInformationTest, NamesAreValidatedTrimmedAndFollowTheirPosition) {
    Intf<IProperty> name = Prop(4, "Sample Name");
    std::string message;
    // An empty text and one of spaces only are both refused, each with its own message.
    EXPECT_FALSE(name->IsValidString("", message));
    EXPECT_EQ(message, "Sample name cannot be blank.");
    EXPECT_FALSE(name->IsValidString("   ", message));
    EXPECT_EQ(message, "Sample name cannot be all spaces.");
    // Setting runs the same validation as IsValidString but throws the message instead of handing
    // it back.
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { name->SetAsString(" "); }), "Sample name cannot be all spaces.");
    // A name that was never set is derived from the position: moved from 4 to 9, the sample reads
    // "Sample 10" through the property object fetched before the move.
    Info(4)->SetContainerPosition(9);
    EXPECT_EQ(name->GetAsString(), "Sample 10");
    // The spaces are trimmed before the text is cut to 25 characters. In the other order the two
    // leading spaces would use up part of the limit, and the final " o" would be missing.
    name->SetAsString("  A very long sample name over the limit ");
    EXPECT_EQ(name->GetAsString(), "A very long sample name o");
    // Once set, a name stays with the sample; only the default follows the position.
    Info(4)->SetContainerPosition(11);
    EXPECT_EQ(name->GetAsString(), "A very long sample name o");
}

// A property that hears every change of its table's samples, as an analysis's genotype entry does.
class TWalkListener : public TTextProperty {
    TN_CLASS(TWalkListener, TTextProperty)
public:
    bool GetWantPropertyChangedNotification() override { return true; }
    // Keeps the text after each change in the order of arrival and ignores which sample it came
    // from. A notice that is missing, doubled or out of order therefore shows when two recordings
    // are compared.
    void PropertyChanged(ISampleInfo*, IProperty* changed, bool) override { Heard.push_back(changed->GetAsString()); }
    std::string GetPropertyName() override { return "Listener"; }
    std::vector<std::string> Heard;
};

// The table's walk index tells exactly the samples the full walk tells: the same values and the same notices,
// through groups formed, changed and dropped, listeners that come and go on channel and sample lists, new
// channels and the table's defaults.
TEST_F(SampleInformationTest, ChangesReachTheSameSamplesWithAndWithoutTheWalkIndex) {
    // The switch is static and so shared by all tests of the program. The destructor turns the
    // index on again however this test is left, also after an exception.
    struct TIndexBackOn {
        ~TIndexBackOn() { TSampleInfoList::SetWalkIndexUsed(true); }
    } backOn;
    // Plays the whole scenario with the index on or off and returns it as text. The switch is set
    // before the new table is made, and both runs start from a fresh table, so any difference
    // between the logs comes from the index.
    const auto run = [&](bool indexed) {
        TSampleInfoList::SetWalkIndexUsed(indexed);
        Experiment->Table = MakeTable(Data(), 24);
        std::vector<std::string> log;
        std::vector<Intf<TWalkListener>> listeners;
        // Logs one row per sample, as name, notes, master and the target names of channels 0 to 2,
        // and then all that every listener has heard since it was attached. The target set on
        // channel 5 later is outside these rows.
        const auto snapshot = [&](const std::string& step) {
            log.push_back("-- " + step);
            for (std::int32_t i = 0; i < 24; ++i) {
                std::string row = Text(i, "Sample Name") + "|" + Text(i, "Notes") + "|" + Text(i, "Replicate of");
                for (std::int32_t c = 0; c < 3; ++c) row += "|" + Text(i, "Target Name", c);
                log.push_back(row);
            }
            for (const auto& l : listeners) {
                std::string heard;
                for (const std::string& h : l->Heard) heard += h + ",";
                log.push_back("heard " + heard);
            }
        };
        // The vector holds its own reference to the listener, so the recording can still be read
        // after the listener has been removed from its list.
        const auto listen = [&](IPropertyList* list) {
            Intf<IEMRoot> root = Service->CreateObject(&TWalkListener::StaticClass(), nullptr, "");
            listeners.emplace_back(dynamic_cast<TWalkListener*>(root->GetObject()));
            list->AddProperty(static_cast<IProperty*>(listeners.back().get()));
        };
        for (std::int32_t i = 0; i < 24; ++i) Prop(i, "Sample Name")->SetAsString("S" + std::to_string(i));
        // Every third sample gets a target name, in channel 0 for an even position and channel 1
        // for an odd one: 0, 6, 12 and 18 against 3, 9, 15 and 21.
        for (std::int32_t i = 0; i < 24; i += 3) Prop(i, "Target Name", i % 2)->SetAsString("T" + std::to_string(i));
        snapshot("names");
        // The texts are 1-based, so 3 and 5 join position 0 and 8 joins position 6.
        Prop(3, "Replicate of")->SetAsString("1");
        Prop(5, "Replicate of")->SetAsString("1");
        Prop(8, "Replicate of")->SetAsString("7");
        // Edits made on replicates, which have to travel up to the master and across to the other
        // members: the name from 5 to 0 and 3, the target from 8 to 6.
        Prop(5, "Sample Name")->SetAsString("group one");
        Prop(8, "Target Name", 2)->SetAsString("group two");
        Prop(0, "Notes")->SetAsString("master note");
        snapshot("groups");
        // Position 10 is in no group at this point, so what the listener hears comes from other
        // samples' changes and not from a shared group.
        listen(Info(10)->GetChannelProperties(1).get());
        for (std::int32_t i = 0; i < 24; i += 4) Prop(i, "Target Name", 1)->SetAsString("C1 " + std::to_string(i));
        for (std::int32_t i = 1; i < 24; i += 4) Prop(i, "Target Name", 2)->SetAsString("C2 " + std::to_string(i));
        snapshot("a channel listener");
        listen(Info(12)->GetSampleProperties().get());
        for (std::int32_t i = 0; i < 24; i += 5) Prop(i, "Sample Name")->SetAsString("N" + std::to_string(i));
        // With 8 gone, position 6 has no replicate left. On the next step position 10, whose
        // channel list holds the first listener, joins the group of position 0, so the listener's
        // own sample changes its group.
        Prop(8, "Replicate of")->SetAsString("");
        Prop(10, "Replicate of")->SetAsString("1");
        Prop(3, "Target Name", 1)->SetAsString("joined");
        Prop(16, "Notes")->SetAsString("late");
        snapshot("a sample listener, groups changed");
        // The removed listener still appears in the snapshots that follow; its recording must not
        // grow any more.
        Info(10)->GetChannelProperties(1)->RemoveProperty(static_cast<IProperty*>(listeners[0].get()));
        for (std::int32_t i = 2; i < 24; i += 4) Prop(i, "Target Name", 1)->SetAsString("after " + std::to_string(i));
        Prop(23, "Target Name", 5)->SetAsString("new channel");
        snapshot("a listener gone");
        // Resets the names and drops all groups at one stroke. The group and the edits made
        // afterwards show whether the index still fits the table after such a reset.
        Experiment->Table->ApplyDefault();
        Prop(6, "Replicate of")->SetAsString("2");
        Prop(1, "Sample Name")->SetAsString("after defaults");
        Prop(20, "Target Name", 0)->SetAsString("last");
        snapshot("defaults");
        return log;
    };
    // The full walk is the reference that the indexed run has to match, entry for entry.
    const std::vector<std::string> full = run(false);
    const std::vector<std::string> indexed = run(true);
    EXPECT_EQ(indexed, full);
    // The scenario reaches what it means to: a group's edit, a listener outside the group.
    const auto has = [&](const std::string& text) {
        return std::any_of(full.begin(), full.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    // Two equal logs would also come from a scenario in which nothing happens. This row proves the
    // sharing: the name was set on position 5 and the note on position 0, so they meet in one row
    // only if the group passed a value on.
    EXPECT_TRUE(has("group one|master note"));
    // "C1 0" was set on position 0 while the listener sat on position 10, outside that group.
    EXPECT_TRUE(has("heard C1 0,"));
}

// A listener of its own group only hears its own sample's and its group members' changes, walked with or without
// the index; the rest of the table goes by it.
class TOwnGroupListener : public TWalkListener {
    TN_CLASS(TOwnGroupListener, TWalkListener)
public:
    // Narrows the wish for notices inherited from TWalkListener, which remains true, to changes
    // within the listener's own group.
    bool GetWantsOnlyOwnGroupChanges() override { return true; }
};

TEST_F(SampleInformationTest, AnOwnGroupListenerHearsItsGroupOnly) {
    struct TIndexBackOn {
        ~TIndexBackOn() { TSampleInfoList::SetWalkIndexUsed(true); }
    } backOn;
    for (bool indexed : {true, false}) {
        // Set before the table is made, so that the table works in the chosen way from its first
        // change on.
        TSampleInfoList::SetWalkIndexUsed(indexed);
        Experiment->Table = MakeTable(Data(), 12);
        Intf<IEMRoot> root = Service->CreateObject(&TOwnGroupListener::StaticClass(), nullptr, "");
        Intf<TOwnGroupListener> listener(dynamic_cast<TOwnGroupListener*>(root->GetObject()));
        Info(4)->GetChannelProperties(1)->AddProperty(static_cast<IProperty*>(listener.get()));
        // The sample's own change comes first, then one of position 5, which is in no group; this
        // tells the two apart before any group exists.
        Prop(4, "Target Name", 1)->SetAsString("own");
        Prop(5, "Target Name", 1)->SetAsString("other");
        Prop(6, "Replicate of")->SetAsString("5"); // joins the listener's sample (the fifth) as a replicate
        // Position 6 has just joined the listener's group, so the same kind of edit that would
        // pass unheard from a stranger has to be heard now.
        Prop(6, "Target Name", 1)->SetAsString("member");
        Prop(7, "Target Name", 1)->SetAsString("outside");
        // Looks for the exact text anywhere in the recording. Further notices that the joining
        // itself may bring do not disturb the checks.
        const auto heard = [&](const std::string& text) {
            return std::count(listener->Heard.begin(), listener->Heard.end(), text) > 0;
        };
        EXPECT_TRUE(heard("own")) << "indexed " << indexed;
        EXPECT_TRUE(heard("member")) << "indexed " << indexed;
        EXPECT_FALSE(heard("other")) << "indexed " << indexed;
        EXPECT_FALSE(heard("outside")) << "indexed " << indexed;
    }
}

// Replicate entries changed one by one, through the visitors and into states the editor would refuse: the walk
// index leaves out only samples that would not have acted, so masters that lose their last replicate, lone
// masters, samples named as masters while in another group and listeners of every kind end as the full walk
// leaves them.
TEST_F(SampleInformationTest, ReplicateChangesReachTheSameSamplesWithAndWithoutTheWalkIndex) {
    struct TIndexBackOn {
        ~TIndexBackOn() { TSampleInfoList::SetWalkIndexUsed(true); }
    } backOn;
    constexpr std::int32_t Count = 24;
    // Writes the 0-based master straight into the entry, without the checks that a text goes
    // through. That is how the steps below reach states such as a master without replicates.
    const auto setReplOf = [&](std::int32_t i, std::int32_t master) {
        Rtl::As<IGeneralReplicateProperty>(Prop(i, "Replicate of"))->SetReplOf(master);
    };
    // Drives a visitor as it has to be driven: first the sample information, then the entries in
    // order of selection, then ApplyChanges once. The order matters, since the first entry can
    // decide the master.
    const auto visit = [&](TReplicateVisitor& visitor, std::initializer_list<std::int32_t> positions) {
        visitor.AnlsAndSampleInfo = Experiment->GetAnlsAndSampleInfo();
        for (std::int32_t p : positions) visitor.Visitor(Prop(p, "Replicate of").get());
        visitor.ApplyChanges();
    };
    struct TStep {
        const char* Name;
        std::function<void()> Change;
    };
    // The steps build on one another: each starts from the groups the earlier ones left, so moving
    // or dropping one changes what the later ones test.
    const std::vector<TStep> steps = {
        {"groups by text", [&] {
             // Forms the groups 0, 3, 5 and 6, 8. The next step takes 8 out again, which leaves
             // position 6 as a master without replicates.
             Prop(3, "Replicate of")->SetAsString("1");
             Prop(5, "Replicate of")->SetAsString("1");
             Prop(8, "Replicate of")->SetAsString("7");
         }},
        {"a master loses its last replicate", [&] { Prop(8, "Replicate of")->SetAsString(""); }},
        {"a lone master, then a change elsewhere", [&] {
             // Position 12 names itself although nobody follows it. The change on 15 concerns
             // other samples, yet position 12 is expected to be in no group afterwards.
             setReplOf(12, 12);
             setReplOf(15, 14);
         }},
        {"a replicate named as master by another", [&] { setReplOf(18, 3); }},
        {"the changed sample's group moves", [&] {
             // Position 5 leaves the group of position 0 by becoming its own master, and 4 then
             // joins it there.
             setReplOf(5, 5);
             setReplOf(4, 5);
         }},
        {"made under the first selected", [&] {
             // All four positions are free, and the first one visited, 20, becomes the master of
             // the rest.
             TMakeReplicatesVisitor make;
             visit(make, {20, 21, 22, 23});
         }},
        {"a whole group moved", [&] {
             // 14 and 15 became a group in the step with the lone master. Both are selected,
             // because a group can only be moved under a new master as a whole.
             TMakeReplicatesVisitor make;
             visit(make, {9, 14, 15});
         }},
        {"automatic groups", [&] {
             // Gives five names in turn, so that 0, 5 and 10 are written with "Mix 0". Groups
             // still stand from earlier steps, so a name written to one member reaches its whole
             // group and the last write in a group wins.
             for (std::int32_t i = 0; i < Count; ++i) Prop(i, "Sample Name")->SetAsString("Mix " + std::to_string(i % 5));
             TAutoReplicatesVisitor autoGroups;
             visit(autoGroups, {0, 1, 2, 5, 6, 7, 10, 11, 12});
         }},
        {"cleared", [&] {
             TClearReplicatesVisitor clear;
             visit(clear, {0, 5, 10});
         }},
    };
    const auto run = [&](bool indexed, bool channelListener) {
        TSampleInfoList::SetWalkIndexUsed(indexed);
        Experiment->Table = MakeTable(Data(), Count);
        std::vector<Intf<TWalkListener>> listeners;
        const auto listen = [&](IPropertyList* list) {
            Intf<IEMRoot> root = Service->CreateObject(&TWalkListener::StaticClass(), nullptr, "");
            listeners.emplace_back(dynamic_cast<TWalkListener*>(root->GetObject()));
            list->AddProperty(static_cast<IProperty*>(listeners.back().get()));
        };
        // Each sample has its target name in channel i % 3, and the log below reads that same
        // channel back.
        for (std::int32_t i = 0; i < Count; ++i) {
            Prop(i, "Sample Name")->SetAsString("S" + std::to_string(i));
            Prop(i, "Target Name", i % 3)->SetAsString("T" + std::to_string(i));
        }
        // The listener is attached after the names are set, so it hears only what the steps cause.
        // Sample 17 has its target name in channel 2, as 17 % 3 is 2, and that is the channel list
        // used here.
        if (channelListener)
            listen(Info(17)->GetChannelProperties(2).get());
        else
            listen(Info(17)->GetSampleProperties().get());
        std::vector<std::string> log;
        for (const TStep& step : steps) {
            step.Change();
            log.push_back(std::string("-- ") + step.Name);
            // A row holds master, name and target name, divided by "|"; the prefixes compared
            // further down rely on this order.
            for (std::int32_t i = 0; i < Count; ++i)
                log.push_back(std::to_string(ReplOf(i)) + "|" + Text(i, "Sample Name") + "|" + Text(i, "Target Name", i % 3));
            std::string heard;
            for (const std::string& h : listeners.back()->Heard) heard += h + ",";
            log.push_back("heard " + heard);
        }
        return log;
    };
    // Channel lists and sample lists are walked separately, so the comparison of the two runs is
    // made once for each kind.
    for (const bool channelListener : {false, true}) {
        SCOPED_TRACE(channelListener ? "listener on a channel list" : "listener on a sample list");
        const std::vector<std::string> full = run(false, channelListener);
        const std::vector<std::string> indexed = run(true, channelListener);
        EXPECT_EQ(indexed, full);
        // The full walk does what the steps are for: an emptied master and a lone one cleared, a replicate
        // named as master made one, replicates taking their master's name.
        const auto rowAfter = [&](const std::string& step, std::int32_t i) {
            // The rows of a step follow its heading in order of position, so sample 6 stands seven
            // entries after the heading. An unknown step gives an empty string, and the comparison
            // then fails without reading past the end.
            const auto at = std::find(full.begin(), full.end(), "-- " + step);
            return at == full.end() ? std::string() : *(at + 1 + i);
        };
        // Position 6 lost its only replicate, 8, and must be back at -1 without having been
        // changed itself.
        EXPECT_EQ(rowAfter("a master loses its last replicate", 6).substr(0, 3), "-1|");
        EXPECT_EQ(rowAfter("a lone master, then a change elsewhere", 12).substr(0, 3), "-1|");
        // Position 3 was a replicate of 0 until 18 named it as master; it now names itself.
        EXPECT_EQ(rowAfter("a replicate named as master by another", 3).substr(0, 2), "3|");
        // Position 23 began as "S23"; "S20" shows that it took over the name of its new master
        // along with the entry.
        EXPECT_EQ(rowAfter("made under the first selected", 23).substr(0, 7), "20|S20|");
    }
}

TEST_F(SampleInformationTest, ReplicatesShareTheirMastersValues) {
    // The values are set on position 0 before the group exists, so the checks after joining show
    // that they are copied at that moment and not only on later edits.
    Prop(0, "Sample Name")->SetAsString("Standard");
    Prop(0, "Target Name", 1)->SetAsString("FAM target");
    Prop(3, "Replicate of")->SetAsString("1");
    EXPECT_EQ(ReplOf(3), 0);
    EXPECT_EQ(ReplOf(0), 0);
    EXPECT_EQ(Info(3)->GetBasePosition(), 0);
    EXPECT_EQ(Text(3, "Sample Name"), "Standard");
    EXPECT_EQ(Text(3, "Target Name", 1), "FAM target");
    EXPECT_EQ(Text(3, "Replicate of"), "1");
    // While it has replicates, a master cannot be made a replicate itself. A replicate can still
    // be moved or cleared.
    EXPECT_TRUE(Prop(0, "Replicate of")->GetReadOnly());
    EXPECT_FALSE(Prop(3, "Replicate of")->GetReadOnly());
    // An edit of any member reaches the whole group, and only it.
    Prop(3, "Sample Name")->SetAsString("Renamed");
    EXPECT_EQ(Text(0, "Sample Name"), "Renamed");
    EXPECT_EQ(Text(1, "Sample Name"), "Sample 2");
    Prop(3, "Notes")->SetAsString("diluted");
    EXPECT_EQ(Text(0, "Notes"), "diluted");
    // Clearing the last replicate frees the master.
    Prop(5, "Replicate of")->SetAsString("1");
    Prop(3, "Replicate of")->SetAsString("");
    EXPECT_EQ(ReplOf(0), 0);
    Prop(5, "Replicate of")->SetAsString("");
    EXPECT_EQ(ReplOf(5), -1);
    EXPECT_EQ(ReplOf(0), -1);
    EXPECT_FALSE(Prop(0, "Replicate of")->GetReadOnly());
    // Defaults of the whole table drop every group.
    Prop(7, "Replicate of")->SetAsString("3");
    // Both ends of the new group are checked afterwards, the replicate 7 and its master 2, and the
    // name has to be the default one again.
    Experiment->Table->ApplyDefault();
    EXPECT_EQ(ReplOf(7), -1);
    EXPECT_EQ(ReplOf(2), -1);
    EXPECT_EQ(Text(7, "Sample Name"), "Sample 8");
}

TEST_F(SampleInformationTest, ReplicateTextsAreValidated) {
    // Makes position 0 a master and position 3 a replicate; several of the cases below depend on
    // these two roles.
    Prop(3, "Replicate of")->SetAsString("1");
    struct TCase {
        std::int32_t Sample;
        const char* Text;
        const char* Message;
    };
    // Texts are 1-based: for position 6 the text "7" means the sample itself, "4" means position
    // 3, which is already a replicate, and "200" lies beyond the 96 samples. The last two cases
    // are valid: joining the free position 1, and clearing a replicate.
    for (const TCase& c :
         {TCase{6, "7", "A sample cannot be a replicate of itself."}, TCase{6, "4", "Cannot be a replicate of a replicate."},
          TCase{6, "200", "200 is out of range for the current sample info."}, TCase{0, "9", "Sample already has replicates."},
          TCase{0, "", "Cannot set ReplOf for master positions."}, TCase{6, "x", "Could not convert \"X\" to an integer."},
          TCase{6, "2", ""}, TCase{3, "", ""}}) {
        // The text is put into upper case first, which is why the expected message quotes "X" for
        // the case "x".
        const std::string reason = Reason(c.Sample, Rtl::UpperCase(c.Text));
        // A search for an empty text would succeed in any message, so the valid cases compare the
        // whole reason with an empty string.
        if (*c.Message)
            EXPECT_NE(reason.find(c.Message), std::string::npos) << c.Text << ": " << reason;
        else
            EXPECT_EQ(reason, "") << c.Text;
    }
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { Prop(6, "Replicate of")->SetAsString("7"); }),
              "A sample cannot be a replicate of itself.");
    EXPECT_EQ(ReplOf(6), -1);
    // Without experiment data the property cannot tell which samples exist, so even a plain "1"
    // has to be refused.
    Intf<IEMRoot> loose = Service->CreateObject("GenSampleEditReplicate", nullptr, "");
    std::string message;
    EXPECT_FALSE(Rtl::As<IProperty>(loose)->IsValidString("1", message));
    EXPECT_EQ(message, "Cannot validate Replicate property without valid ExpData set.");
}

// The 96-sample experiment's sample information in the keyed XML object stream, held by a golden file, and
// read back with its types bound and its replicate groups intact.
TEST_F(SampleInformationTest, NinetySixSamplesInTheObjectStream) {
    for (std::int32_t p = 0; p < 96; ++p) {
        Prop(p, "Sample Name")->SetAsString("Well " + std::to_string(p + 1));
        // The result is dropped; the request itself is what counts here. The channel goes round
        // with the position, so position 13 asks for channel 1, which is looked up again after
        // loading.
        Prop(p, "Target Name", p % 6);
    }
    // Two groups in different parts of the plate: 1, 13 and 25 under position 0, and 61 and 73
    // under position 48.
    for (std::int32_t p : {1, 13, 25}) Prop(p, "Replicate of")->SetAsString("1");
    for (std::int32_t p : {61, 73}) Prop(p, "Replicate of")->SetAsString("49");
    // The comma and the quotation marks have to come through the writing and reading of the XML
    // unchanged.
    Prop(95, "Notes")->SetAsString("edge, \"last\"");
    const std::string text = BaseStore::uZDXML::ObjectToXMLString(Experiment->Table.get(), false, true, false, 0);
    // The expected text lies beside this source file. Any change to the stream layout, including
    // the order or names of its entries, shows up here.
    EXPECT_TRUE(TnTest::MatchesGolden(text, TnTest::DataPath(__FILE__, "sampleinfo96.golden.xml")));

    Intf<TInfoExperiment> other(Rtl::New<TInfoExperiment>());
    other->Container = Experiment->Container;
    other->Subsets = Experiment->Subsets;
    other->Table = Rtl::As<ISampleInfoList>(Service->CreateObject("SampleInfoList", nullptr, ""));
    // The empty list is tied to its experiment before the text is read into it, so the experiment
    // data is at hand while the samples are being loaded.
    Rtl::As<IExpDataAware>(other->Table)->SetExpData(static_cast<IExperimentDataSource*>(other.get()));
    BaseStore::uZDXML::XMLStringToObject(text, other->Table.get(), nullptr, true, false, true);
    EXPECT_EQ(other->Table->GetSampleCount(), 96);
    EXPECT_EQ(other->Table->GetActiveChannelCount(), 6);
    // Position 13 was written as a replicate of position 0, so after loading it must give base
    // position 0 and the shared "Well 1", not its first name "Well 14".
    Intf<ISampleInfo> back = other->Table->GetSampleInfo(13);
    EXPECT_EQ(back->GetContainerPosition(), 13);
    EXPECT_EQ(back->GetBasePosition(), 0);
    Intf<IProperty> name = back->PropertyByType("Sample Name", -1);
    ASSERT_TRUE(name);
    // The property must have found its type again on loading, not only its text.
    EXPECT_TRUE(name->GetPropertyType());
    EXPECT_EQ(name->GetAsString(), "Well 1");
    Intf<IProperty> target = back->PropertyByType("Target Name", 1);
    ASSERT_TRUE(target);
    EXPECT_EQ(Rtl::As<IChannelProperty>(target)->GetChannel(), 1);
    EXPECT_EQ(other->Table->GetSampleInfo(95)->PropertyByType("Notes", -1)->GetAsString(), "edge, \"last\"");
    // Writing the loaded table again has to give the same text, which would show a value lost,
    // added or reordered between reading and writing.
    EXPECT_EQ(BaseStore::uZDXML::ObjectToXMLString(other->Table.get(), false, true, false, 0), text);
    other->Table = nullptr;

    // Channel lists of the stored class versions give every channel property the channel of its entry, whatever
    // channel the property itself stored.
    std::string older = text;
    const std::string stored = "<prop name=\"ChannelIdx\">1</prop>";
    const std::size_t at = older.find(stored);
    // Without this stop a missing text would leave std::string::npos as the start, and replace
    // would throw std::out_of_range.
    ASSERT_NE(at, std::string::npos);
    // Changes only the first occurrence, so that the property and the entry it stands in disagree:
    // the property says 5. Sample 0 must still give 1 for the target name of channel 1.
    older.replace(at, stored.size(), "<prop name=\"ChannelIdx\">5</prop>");
    other->Table = Rtl::As<ISampleInfoList>(Service->CreateObject("SampleInfoList", nullptr, ""));
    Rtl::As<IExpDataAware>(other->Table)->SetExpData(static_cast<IExperimentDataSource*>(other.get()));
    BaseStore::uZDXML::XMLStringToObject(older, other->Table.get(), nullptr, true, false, true);
    EXPECT_EQ(Rtl::As<IChannelProperty>(other->Table->GetSampleInfo(0)->PropertyByType("Target Name", 1))->GetChannel(), 1);
    other->Table = nullptr;
}

// The display adaptor finds the preferences of the sample information by index and by position.
TEST_F(SampleInformationTest, DisplayPropertiesByPosition) {
    Prop(5, "Color")->SetAsString("clRed");
    Prop(5, "Width")->SetAsString("3");
    Intf<TSampleDecoratorAdaptor> adaptor(Rtl::New<TSampleDecoratorAdaptor>(Experiment->GetAnlsAndSampleInfo().get()));
    EXPECT_EQ(adaptor->GetCount(), 96);
    // Colour values hold red in the lowest byte, so clRed is 0x0000FF. The lookup by index gives
    // the same answer as the one by position.
    EXPECT_EQ(adaptor->GetSampleColorByPosition(5), 0x0000FF);
    EXPECT_EQ(adaptor->GetSampleColor(5), 0x0000FF);
    EXPECT_NE(adaptor->GetSampleColorByPosition(6), 0x0000FF);
    EXPECT_EQ(adaptor->GetLineWidth(5), 3);
    // A sample whose width was never set is drawn with a line width of 1.
    EXPECT_EQ(adaptor->GetLineWidth(6), 1);
    // A position outside the table gives the default colour and not an error.
    EXPECT_EQ(adaptor->GetSampleColorByPosition(500), clDefaultColor);
}

// ---- Comparing sample informations

using SampleTableSupport::TSelectedChannels;

// A property type that compares its properties in Counts ways and remembers what it was asked.
class TComparableInfoType : public Rtl::TInterfacedObject, public IPropertyType, public IEMComparable {
    TN_CLASS(TComparableInfoType, Rtl::TInterfacedObject, IPropertyType, IEMComparable)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string Name;
    std::int16_t Counts = 0;
    // These two show afterwards whether the type was asked and with what. The test resets them
    // before each case.
    std::string AskedName;
    std::int16_t AskedIndex = -1;
    std::string GetName() override { return Name; }
    void SetName(const std::string& value) override { Name = value; }
    std::string GetPropertyClass() override { return {}; }
    void SetPropertyClass(const std::string&) override {}
    bool GetReadOnly() override { return false; }
    std::int16_t GetComparableCounts(const std::string& name) override {
        AskedName = name;
        return Counts;
    }
    // Answers with its own address, so the caller can tell which type the answer came from. In
    // this test the pointer is only compared and never called.
    void* GetComparisonMethod(const std::string& name, std::int16_t index) override {
        AskedName = name;
        AskedIndex = index;
        return this;
    }
};

TEST_F(SampleInformationTest, ComparisonsComeFromThePropertyOfTheSelectedChannel) {
    auto makeType = [](const std::string& name, std::int16_t counts) {
        Intf<TComparableInfoType> type(Rtl::New<TComparableInfoType>());
        type->Name = name;
        type->Counts = counts;
        return type;
    };
    // The counts 2, 11 and 13 all differ, so the number alone tells which type answered, even
    // between the two that share the name "Target Name".
    Intf<TComparableInfoType> position = makeType("Position", 2);
    Intf<TComparableInfoType> target1 = makeType("Target Name", 11);
    Intf<TComparableInfoType> target3 = makeType("Target Name", 13);
    // Only sample 5 and its channels 1 and 3 get these types, so a wrong sample or channel would
    // give another answer.
    Prop(5, "Position")->SetPropertyType(position.get());
    Prop(5, "Target Name", 1)->SetPropertyType(target1.get());
    Prop(5, "Target Name", 3)->SetPropertyType(target3.get());
    Intf<IEMComparable> info = Rtl::Supports<IEMComparable>(Info(5));
    ASSERT_TRUE(info);
    Intf<TSelectedChannels> selected(Rtl::New<TSelectedChannels>());

    struct Case {
        const char* Label;
        bool HasSet;
        std::vector<std::int32_t> Channels;
        std::string Name;
        TComparableInfoType* Expected; // nil: nothing to delegate to
    };
    // The rules behind the rows: without a selected channel nothing answers; a channel property
    // answers only when exactly one channel is selected, since two would be ambiguous; a property
    // of the sample answers for one channel or several; and an empty name goes to the position.
    const Case cases[] = {
        {"no channel set", false, {}, "Position", nullptr},
        {"no channel selected", true, {}, "Position", nullptr},
        {"no channel selected, empty name", true, {}, "", nullptr},
        {"channel 1", true, {1}, "Target Name", target1.get()},
        {"channel 3", true, {3}, "Target Name", target3.get()},
        {"channel 1, sample-level name", true, {1}, "Position", position.get()},
        {"channel 1, empty name", true, {1}, "", position.get()},
        {"channels 1 and 3", true, {1, 3}, "Target Name", nullptr},
        {"channels 1 and 3, sample-level name", true, {1, 3}, "Position", position.get()},
        {"channels 1 and 3, empty name", true, {1, 3}, "", position.get()},
        {"unknown name", true, {1}, "No Such Property", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        selected->Items = c.Channels;
        // A missing set and an empty one are different cases: without HasSet the experiment has no
        // set at all, otherwise it has one that may hold no channels.
        Experiment->Selected = c.HasSet ? Intf<IEMIntegerSet>(static_cast<IEMIntegerSet*>(selected.get())) : nullptr;
        // "-" is not a name that any case uses, so finding it unchanged proves that the type was
        // not asked.
        for (TComparableInfoType* t : {position.get(), target1.get(), target3.get()}) {
            t->AskedName = "-";
            t->AskedIndex = -1;
        }
        // With nothing to delegate to, the count is -1 and the method null, and none of the three
        // types may have been asked on the way.
        if (!c.Expected) {
            EXPECT_EQ(info->GetComparableCounts(c.Name), -1);
            EXPECT_EQ(info->GetComparisonMethod(c.Name, 0), nullptr);
            for (TComparableInfoType* t : {position.get(), target1.get(), target3.get()}) EXPECT_EQ(t->AskedName, "-");
            continue;
        }
        // The name must arrive at the type as it was given, also when it is empty. Index 1 is used
        // because it differs from the reset value -1 and from a plain 0.
        EXPECT_EQ(info->GetComparableCounts(c.Name), c.Expected->Counts);
        EXPECT_EQ(c.Expected->AskedName, c.Name);
        EXPECT_EQ(info->GetComparisonMethod(c.Name, 1), static_cast<void*>(c.Expected));
        EXPECT_EQ(c.Expected->AskedIndex, 1);
    }
    Experiment->Selected = nullptr;
}

// ---- Replicate visitors

TEST_F(SampleInformationTest, MakeReplicatesUnderTheFirstSelectedSample) {
    Prop(2, "Sample Name")->SetAsString("Standard A");
    TMakeReplicatesVisitor make;
    // The visitor needs the sample information before the first entry is visited.
    make.AnlsAndSampleInfo = Experiment->GetAnlsAndSampleInfo();
    for (std::int32_t p : {2, 5, 7}) make.Visitor(Prop(p, "Replicate of").get());
    make.Visitor(Prop(9, "Sample Name").get()); // not a replicate property: ignored
    // The first entry visited sets the new master: position 2, shown as "3".
    EXPECT_EQ(make.GetNewPosition(), 2);
    EXPECT_EQ(make.GetNewPositionText(), "3");
    make.ApplyChanges();
    // The master itself is in the loop, since it has to name itself; the others must also have
    // taken over its name.
    for (std::int32_t p : {2, 5, 7}) {
        EXPECT_EQ(ReplOf(p), 2) << p;
        EXPECT_EQ(Text(p, "Sample Name"), "Standard A") << p;
    }
    EXPECT_EQ(ReplOf(9), -1);
    EXPECT_TRUE(Prop(2, "Replicate of")->GetReadOnly());
}

TEST_F(SampleInformationTest, MakeReplicatesMovesOnlyWholeGroups) {
    for (std::int32_t p : {3, 5}) Prop(p, "Replicate of")->SetAsString("1");
    Prop(8, "Sample Name")->SetAsString("New master");
    // Only collects the selection. Applying is left to the caller, so a refusal can be looked at
    // before and after.
    auto select = [&](TMakeReplicatesVisitor& make, std::initializer_list<std::int32_t> positions) {
        make.AnlsAndSampleInfo = Experiment->GetAnlsAndSampleInfo();
        for (std::int32_t p : positions) make.Visitor(Prop(p, "Replicate of").get());
    };
    TMakeReplicatesVisitor partial;
    // Position 0 is a master with the replicates 3 and 5, and 5 is not selected. Moving the group
    // would leave 5 behind, so the visitor refuses and names the master in its 1-based form, "1".
    select(partial, {8, 0, 3});
    std::string message;
    EXPECT_FALSE(partial.CanApply(partial.GetNewPositionText(), message));
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { partial.ApplyChanges(); }),
              "The following master samples did not have all their subordinate samples included in the selection: 1.");
    // The refusal must come before the first write: position 8 has not become a master, and the
    // old group stands as it was.
    EXPECT_EQ(ReplOf(8), -1);
    EXPECT_EQ(ReplOf(3), 0);
    EXPECT_EQ(ReplOf(0), 0);

    TMakeReplicatesVisitor whole;
    // With 5 included the group is complete. Position 8 was visited first and becomes the master,
    // and the former master 0 becomes one of its replicates.
    select(whole, {8, 0, 3, 5});
    whole.ApplyChanges();
    for (std::int32_t p : {8, 0, 3, 5}) {
        EXPECT_EQ(ReplOf(p), 8) << p;
        EXPECT_EQ(Text(p, "Sample Name"), "New master") << p;
    }

    TMakeReplicatesVisitor single;
    // A single selected sample is the new master and the only candidate at once, so there is
    // nothing to group.
    select(single, {4});
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { single.ApplyChanges(); }),
              "A sample cannot be a replicate of itself.");
    EXPECT_EQ(ReplOf(4), -1);

    TMakeReplicatesVisitor chosen;
    // Fixes the master before anything is visited. Both 11 and 12 then become replicates of
    // position 10, where otherwise 11, the first one visited, would have been the master.
    chosen.InitNewPosition(10, "11", true);
    select(chosen, {11, 12});
    chosen.ApplyChanges();
    EXPECT_EQ(ReplOf(11), 10);
    EXPECT_EQ(ReplOf(12), 10);
}

TEST_F(SampleInformationTest, AutoReplicatesJoinIdenticalEntries) {
    // The comparison minds upper and lower case, so "Mix" and "mix" form two groups.
    const char* names[] = {"Mix", "Mix", "mix", "Mix", "Other", "Mix", "mix"};
    for (std::int32_t p = 0; p < 7; ++p) Prop(p, "Sample Name")->SetAsString(names[p]);
    // Position 5 is named "Mix" like 0, 1 and 3, but its target name sets it apart, so it must
    // stay alone.
    Prop(5, "Target Name", 1)->SetAsString("HEX");
    TAutoReplicatesVisitor autoGroups;
    autoGroups.AnlsAndSampleInfo = Experiment->GetAnlsAndSampleInfo();
    for (std::int32_t p = 0; p < 7; ++p) autoGroups.Visitor(Prop(p, "Replicate of").get());
    // Each visited sample gives one candidate. The size is asserted first, as the checks below
    // index up to 6.
    ASSERT_EQ(autoGroups.GetCandidates().size(), 7u);
    EXPECT_NE(autoGroups.GetCandidates()[0].first.find("Mix"), std::string::npos);
    EXPECT_EQ(autoGroups.GetCandidates()[6].first.substr(autoGroups.GetCandidates()[6].first.size() - 5), ", 006");
    autoGroups.ApplyChanges();
    // 0, 1 and 3 join under 0, and 2 and 6 under 2, the lowest position being the master each
    // time. "Other" at 4 and the sample with its own target at 5 find no partner and stay at -1.
    const std::int32_t expected[] = {0, 0, 2, 0, -1, -1, 2};
    for (std::int32_t p = 0; p < 7; ++p) EXPECT_EQ(ReplOf(p), expected[p]) << p;
}

TEST_F(SampleInformationTest, ClearReplicatesEmptiesWholeGroups) {
    // Forms the group 0, 3, 5; the next step makes a second one of 7 and 9, which is not selected
    // and has to stay.
    for (std::int32_t p : {3, 5}) Prop(p, "Replicate of")->SetAsString("1");
    Prop(9, "Replicate of")->SetAsString("8");
    TClearReplicatesVisitor clear;
    clear.AnlsAndSampleInfo = Experiment->GetAnlsAndSampleInfo();
    // The master is visited along with its replicates. Its entry cannot be cleared by text while
    // it has replicates, but the visitor empties the group as a whole.
    for (std::int32_t p : {0, 3, 5}) clear.Visitor(Prop(p, "Replicate of").get());
    clear.ApplyChanges();
    for (std::int32_t p : {0, 3, 5}) EXPECT_EQ(ReplOf(p), -1) << p;
    EXPECT_EQ(ReplOf(9), 7);
    EXPECT_EQ(ReplOf(7), 7);
}

// ---- The sample table as a delimited text file

class SampleEditorFileTest : public SampleInformationTest {
protected:
    void SetUp() override {
        SampleInformationTest::SetUp();
        Intf<IChannelList> channels = Rtl::As<IChannelList>(Experiment->Format);
        // Gives each channel a text of its own, "450-500" for channel 0, "470-520" for channel 2
        // and "500-550" for channel 5. The filter column of the file identifies a channel by this
        // text.
        for (int c = 0; c < 6; ++c)
            channels->GetChannelItems(c)->SetWaveLengthsDescription(std::to_string(450 + 10 * c) + "-" +
                                                                    std::to_string(500 + 10 * c));
        // The editor's table: every position has its information.
        for (int i = 0; i < 96; ++i) Info(i);
        Selected = Intf<TSelectedChannels>(Rtl::New<TSelectedChannels>());
        // Two of the six channels are selected. With the three samples made below this gives 3 x 2
        // = 6 exported rows.
        Selected->Items = {0, 2};
        Experiment->Selected = Intf<IEMIntegerSet>(static_cast<IEMIntegerSet*>(Selected.get()));
        Master = Rtl::Supports<IEMList>(Service->CreateObject("SampleList", nullptr, ""));
        for (int p = 0; p < 3; ++p) {
            Intf<IEMRoot> sample = Service->CreateObject("EMSample", nullptr, "S" + std::to_string(p));
            Rtl::Supports<IEMSample>(sample)->SetPosition(p);
            Master->Add(sample.get(), true);
        }
        Subsets = Rtl::Supports<IEMList>(Service->CreateObject("SampleSubsetList", nullptr, ""));
        // The default subset is made from the three samples of Master, so Master has to be filled
        // first. Export writes this subset and not all 96 positions.
        Rtl::As<ISampleSubsetList>(Subsets)->CreateDefaultSubset(Rtl::As<ISampleList>(Master).get(), "");
    }
    // The objects added here are released before the inherited TearDown lets go of the experiment
    // and the service.
    void TearDown() override {
        Experiment->Selected = nullptr;
        Subsets = nullptr;
        Master = nullptr;
        SampleInformationTest::TearDown();
    }
    IAnlsAndSampleInfo* Table() { return static_cast<IAnlsAndSampleInfo*>(Experiment.get()); }
    // Writes the file and returns its bytes. A file name alone is not enough to export: the sample
    // information and the subset must be set as well, which the two checks of GetCanExport show.
    // Overwriting is allowed because a test may export twice to the same file.
    std::string Export(TDelimiterType delimiter = cidTab) {
        Intf<TSampleEditorExporter> exporter(Rtl::New<TSampleEditorExporter>());
        exporter->SetFilename(File);
        EXPECT_FALSE(exporter->GetCanExport());
        exporter->SetInfo(Table());
        exporter->SetSubset(Rtl::As<ISampleSubsetList>(Subsets)->GetDefaultSubset().get());
        exporter->SetAllowOverwrite(true);
        exporter->SetDelimiter(delimiter);
        EXPECT_TRUE(exporter->GetCanExport());
        EXPECT_EQ(exporter->GetRowCount(), 6);
        exporter->Export();
        // Opened in binary mode, so the line ends arrive as they were written and Lines can look
        // for them.
        std::ifstream in(File, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // With a text it writes that text to the file first; without one it reads what the last Export
    // or Import left there. The return value holds the messages about single cells, while problems
    // with the file as a whole are thrown.
    std::vector<std::string> Import(const std::string& text = {}, TDelimiterType delimiter = cidAutoDetect) {
        // The stream is a temporary that is closed at the end of this statement, so the text is
        // complete on disk before the importer opens the file.
        if (!text.empty()) std::ofstream(File, std::ios::binary) << text;
        Intf<TSampleEditorImporter> importer(Rtl::New<TSampleEditorImporter>());
        EXPECT_FALSE(importer->GetValidateTargetColumns());
        importer->SetInfo(Table());
        importer->SetFilename(File);
        importer->SetDelimiter(delimiter);
        importer->SetAssumeHeaderExists(true);
        // The file has to be scanned before CanImport is asked and Import is called, and the name,
        // delimiter and header setting have to be in place before the scan.
        importer->Scan();
        std::string message;
        EXPECT_TRUE(importer->CanImport(message)) << message;
        importer->Import();
        return importer->GetImportErrors();
    }
    // Splits at each CR LF pair and drops whatever follows the last one: a text with three ended
    // lines gives three entries and no empty fourth. A lone line feed does not split.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        for (std::size_t at = 0, next; at < text.size(); at = next + 2) {
            next = text.find("\r\n", at);
            if (next == std::string::npos) break;
            lines.push_back(text.substr(at, next - at));
        }
        return lines;
    }

    // Must stay declared before File, whose initial value is made from it; members are initialised
    // in the order of declaration.
    TnTest::TempFolder Temp;
    std::string File = Temp.File("samples.txt");
    Intf<TSelectedChannels> Selected;
    Intf<IEMList> Master;
    Intf<IEMList> Subsets;
};

TEST_F(SampleEditorFileTest, TheModelServiceRegistersTheGeneralColumnsWhileLoaded) {
    Intf<IColumnImporters> importers = ColumnImporterRegistry()->GetImporters(SampleEditorImporterType);
    Intf<IColumnExporters> exporters = ColumnExporterRegistry()->GetExporters(SampleEditorExporterType);
    ASSERT_TRUE(importers);
    ASSERT_TRUE(exporters);
    std::vector<std::string> in, out;
    for (int i = 0; i < importers->GetCount(); ++i) in.push_back(importers->GetItems(i)->GetColumnName());
    for (int i = 0; i < exporters->GetCount(); ++i) out.push_back(exporters->GetItems(i)->GetColumnName());
    // Compares the order too, so a column that is added or registered elsewhere in the sequence
    // changes this list.
    EXPECT_EQ(in, (std::vector<std::string>{"General:Pos", "General:Sample Name", "General:Repl. Of",
                                            "General:Sample Note", "General:Filt. Comb.", "General:Target Name",
                                            "Sample Preferences:Color", "Sample Preferences:Width",
                                            "Sample Preferences:Line Style", "Sample Preferences:Point Style"}));
    // The exporters give the point style before the line style, the reverse of the importers
    // above.
    EXPECT_EQ(out[8], "Sample Preferences:Point Style");
    EXPECT_EQ(out[9], "Sample Preferences:Line Style");
    // The columns must go with the service that registered them; afterwards the registries have no
    // entry for the sample editor at all.
    Framework.Manager->UnloadServices();
    EXPECT_FALSE(ColumnImporterRegistry()->GetImporters(SampleEditorImporterType));
    EXPECT_FALSE(ColumnExporterRegistry()->GetExporters(SampleEditorExporterType));
}

TEST_F(SampleEditorFileTest, ExportWritesARowPerSelectedChannelAndImportTakesItBack) {
    Prop(0, "Sample Name")->SetAsString("Standard A");
    // The line break in the note tests that a value of two lines still takes one line of the file.
    Prop(0, "Notes")->SetAsString("line one\r\nline two");
    Prop(1, "Replicate of")->SetAsString("1");
    Prop(2, "Target Name", 0)->SetAsString("FAM target");
    Prop(2, "Target Name", 2)->SetAsString("HEX, target");
    Prop(2, "Color")->SetAsString("clRed");
    const std::string text = Export();
    const std::vector<std::string> lines = Lines(text);
    // One header and 3 x 2 rows. The assertion stops the test here, as the cells below are reached
    // by line.
    ASSERT_EQ(lines.size(), 7u) << text;
    // The header has to start with the very first byte of the file.
    EXPECT_EQ(text.substr(0, 3), "Gen") << "no byte-order mark";
    const std::vector<std::string> header = impColumnImporter::SplitLine(lines[0], '\t');
    EXPECT_NE(lines[0].find("\"General:Sample Name\""), std::string::npos);
    // Finds a column by its heading, so the checks do not depend on the order of the columns. A
    // heading that is not found gives an index past the end, and the use of at() in cell then
    // throws.
    auto column = [&](const std::string& name) {
        const auto at = std::find(header.begin(), header.end(), name);
        EXPECT_NE(at, header.end()) << name;
        return static_cast<std::size_t>(at - header.begin());
    };
    // Row 0 is the header. Sample p has the rows 2p + 1 for channel 0 and 2p + 2 for channel 2, so
    // rows 5 and 6 belong to position 2.
    auto cell = [&](std::size_t row, const std::string& name) {
        return impColumnImporter::SplitLine(lines[row], '\t').at(column(name));
    };
    EXPECT_EQ(cell(1, "General:Pos"), "1");
    EXPECT_EQ(cell(2, "General:Pos"), "1");
    EXPECT_EQ(cell(1, "General:Filt. Comb."), "450-500");
    EXPECT_EQ(cell(2, "General:Filt. Comb."), "470-520");
    EXPECT_EQ(cell(1, "General:Sample Name"), "Standard A");
    // The break is stored as a backslash and an "n"; the import below has to turn it back into CR
    // LF.
    EXPECT_EQ(cell(1, "General:Sample Note"), "line one\\nline two");
    EXPECT_EQ(cell(5, "General:Target Name"), "FAM target");
    EXPECT_EQ(cell(6, "General:Target Name"), "HEX, target");
    // The value is put in quotation marks because of its comma, even though the delimiter here is
    // a tab.
    EXPECT_NE(lines[6].find("\"HEX, target\""), std::string::npos);
    EXPECT_EQ(cell(3, "General:Repl. Of"), "1");

    // Everything that was exported is changed first, so each value found after the import can only
    // have come from the file.
    Prop(0, "Sample Name")->SetAsString("Changed");
    Prop(0, "Notes")->SetAsString("");
    Prop(2, "Target Name", 0)->SetAsString("");
    Prop(2, "Target Name", 2)->SetAsString("");
    Prop(2, "Color")->SetAsString("clBlue");
    EXPECT_EQ(Import(), std::vector<std::string>{});
    EXPECT_EQ(Text(0, "Sample Name"), "Standard A");
    EXPECT_EQ(Text(0, "Notes"), "line one\r\nline two");
    EXPECT_EQ(Text(2, "Target Name", 0), "FAM target");
    EXPECT_EQ(Text(2, "Target Name", 2), "HEX, target");
    EXPECT_EQ(Text(2, "Color"), "clRed");
    // Position 1 has two rows in the file, both naming "1" as the master. Reading them over the
    // existing group has to leave it as it is.
    EXPECT_EQ(ReplOf(1), 0);

    // The comma form reads back alike; commas inside values vary the count per line, so the delimiter is given.
    Prop(0, "Sample Name")->SetAsString("Standard A, B");
    // Replaces the tab file with a comma file, which the two imports below read; the first fails
    // before it changes anything that matters to the second.
    Export(cidComma);
    Prop(0, "Sample Name")->SetAsString("x");
    EXPECT_EQ(TnTest::MessageOf<EColumnImporterReadDelimiterDetect>([&] { Import(); }),
              "Could not auto-detect the type of column delimiter.");
    EXPECT_EQ(Import({}, cidComma), std::vector<std::string>{});
    EXPECT_EQ(Text(0, "Sample Name"), "Standard A, B");
}

TEST_F(SampleEditorFileTest, CellProblemsBecomeErrorLinesWithRowAndPosition) {
    // Makes position 3 a replicate of position 2, which the last row of the text, position "4",
    // runs into.
    Prop(3, "Replicate of")->SetAsString("3");
    const std::vector<std::string> errors = Import("General:Pos\tGeneral:Sample Name\tGeneral:Repl. Of\r\n"
                                                   "1\tA\t\r\n"
                                                   "1\tB\t\r\n"
                                                   "1\t\t\r\n"
                                                   "99\tC\t\r\n"
                                                   "5\tE\t5\r\n"
                                                   "6\tF\tX9\r\n"
                                                   "4\tD\t\r\n");
    // Each column reports a position it cannot find.
    const std::string missing = "Line   4: Sample position \"99\" not found.";
    // The numbers count data rows without the header: the row with "B" is the second. An empty
    // cell, as in the third row, is no contradiction to the earlier "A". The row for "99" is
    // reported three times, once for each of its columns.
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Line   2: Position 1: Expected nothing or \"A\" but got \"B\".",
                          missing, missing, missing,
                          "Line   6: Position 6: Cannot import sample replicates: " + Reason(5, "X9"),
                          "Line   7: Position 4: Cannot update name for replicates.",
                      }));
    // The first value given for a position holds; the contradicting "B" is reported and not taken.
    EXPECT_EQ(Text(0, "Sample Name"), "A");
    EXPECT_EQ(Text(4, "Sample Name"), "E");
    EXPECT_EQ(ReplOf(4), -1) << "a replicate-of naming the sample itself changes nothing";
    // A bad cell costs only itself: the replicate entry of this row was refused, but its name was
    // still imported.
    EXPECT_EQ(Text(5, "Sample Name"), "F");
}

TEST_F(SampleEditorFileTest, TargetNamesWithoutFilterColumnGoToEveryActiveChannel) {
    // "7" is position 6. Only channels 0 and 2 are selected, yet all six get the name, as there is
    // no filter column to narrow it down.
    EXPECT_EQ(Import("General:Pos\tGeneral:Target Name\r\n7\tT7\r\n"), std::vector<std::string>{});
    for (int c = 0; c < 6; ++c) EXPECT_EQ(Text(6, "Target Name", c), "T7") << c;
    // "460-510" is the text of channel 1, so "One" goes there alone. "9-9" matches no channel; its
    // row becomes an error without undoing the row before it.
    EXPECT_EQ(Import("General:Pos\tGeneral:Filt. Comb.\tGeneral:Target Name\r\n8\t460-510\tOne\r\n8\t9-9\tNine\r\n"),
              std::vector<std::string>{"Line   2: Position 8: Target \"9-9\" not found."});
    EXPECT_EQ(Text(7, "Target Name", 1), "One");
    EXPECT_EQ(Text(7, "Target Name", 0), "");
}

TEST_F(SampleEditorFileTest, ColumnScoresJudgeTheirTexts) {
    Intf<IColumnImporters> importers = ColumnImporterRegistry()->GetImporters(SampleEditorImporterType);
    // The scores are judged against the table, such as the highest position and the filter texts,
    // so every importer is given the sample information first.
    for (int i = 0; i < importers->GetCount(); ++i)
        Rtl::As<ISampleEditorColumnImporter>(importers->GetItems(i))->SetInfo(Table());
    auto score = [&](const std::string& name, const TColumnTexts& cells) {
        return importers->FindImporter(name)->DataValidityScore(cells);
    };
    EXPECT_EQ(score("General:Pos", {"1", "96"}), cisPerfect);
    // 97 is one past the last position, and one impossible cell is enough to make the whole column
    // bad.
    EXPECT_EQ(score("General:Pos", {"1", "97"}), cisBad);
    // Numbers that could be positions are merely good, since many other columns look like that. A
    // repeated number or a blank is typical of replicate entries and raises the score to perfect.
    EXPECT_EQ(score("General:Repl. Of", {"1", "2"}), cisGood);
    EXPECT_EQ(score("General:Repl. Of", {"1", "1"}), cisPerfect);
    EXPECT_EQ(score("General:Repl. Of", {"1", "", "3"}), cisPerfect);
    EXPECT_EQ(score("General:Repl. Of", {"1", "x"}), cisBad);
    EXPECT_EQ(score("General:Filt. Comb.", {"460-510", "500-550"}), cisPerfect);
    // "510-560" would continue the series made in SetUp, but a seventh channel does not exist.
    EXPECT_EQ(score("General:Filt. Comb.", {"510-560"}), cisBad);
    // Plain numbers may mean anything and score good. One known colour name makes the column
    // perfect, while a word that is no colour name, such as "red", makes it bad.
    EXPECT_EQ(score("Sample Preferences:Color", {"255", "0"}), cisGood);
    EXPECT_EQ(score("Sample Preferences:Color", {"255", "clRed"}), cisPerfect);
    EXPECT_EQ(score("Sample Preferences:Color", {"255", "red"}), cisBad);
    EXPECT_EQ(score("Sample Preferences:Width", {"1", "3"}), cisGood);
    // A width starts at 1, so zero spoils the column.
    EXPECT_EQ(score("Sample Preferences:Width", {"1", "0"}), cisBad);
    // Style names are accepted in any case, and blanks do not lower the score.
    EXPECT_EQ(score("Sample Preferences:Line Style", {"psdash", ""}), cisPerfect);
    // "psCircle" is a point style. The two style columns must not be mistaken for each other, so
    // the same cell is bad here and perfect in the next check.
    EXPECT_EQ(score("Sample Preferences:Line Style", {"psCircle"}), cisBad);
    EXPECT_EQ(score("Sample Preferences:Point Style", {"psCircle"}), cisPerfect);

    // The bases other packages derive their columns from.
    struct TDoubles : TChannelDoublePropertyImporter {};
    // Supplies the one thing the enumeration base needs from a derived column, the type whose
    // names are valid cells.
    struct TStyles : TChannelEnumPropertyImporter {
        Rtl::PTypeInfo GetEnumTypeInfo() override { return PenStyleTypeInfo(); }
    };
    Intf<TChannelDoublePropertyImporter> doubles(Rtl::New<TDoubles>());
    // Blanks are passed over, and the exponent form "2e3" counts as a number.
    EXPECT_EQ(doubles->DataValidityScore({"1.5", "", "2e3"}), cisGood);
    EXPECT_EQ(doubles->DataValidityScore({"1.5", "x"}), cisBad);
    Intf<TChannelEnumPropertyImporter> styles(Rtl::New<TStyles>());
    EXPECT_EQ(styles->DataValidityScore({"PSDOT", ""}), cisPerfect);
    EXPECT_EQ(styles->DataValidityScore({"dotted"}), cisBad);
    // Used without a derived class, the base has no enumeration to check against; the first
    // scoring must say so with an error and not judge the cells.
    Intf<TEnumPropertyImporter> bare(Rtl::New<TEnumPropertyImporter>());
    EXPECT_EQ(TnTest::MessageOf<ESampleEditorImporter>([&] { bare->DataValidityScore({"x"}); }),
              "TEnumPropertyImporter must override method GetEnumTypeInfo and not call inherited.");
}

} // namespace SampleInformationTests
