// Detection channels and formats: wavelength texts, active-channel indexes, the default channel and denominator
// following activation and deletion, the older channel table and legacy formats, format lists with their default
// format and older stream version, the format container; and channel ratios: values, errors, following their
// format, streaming with template channels.

#include "model/impDUDuvModelSvc.h"
#include "model/samples/impChannel.h"
#include "persistence/uZDXML.h"

#include "foundation/base/objects/QblExceptions.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <functional>

namespace ChannelTests {

using namespace BaseModel;
using Rtl::Intf;

// Gives the error number of a thrown ENelkoException, or 0 when nothing is thrown, so an expected
// nonzero number also fails the test if the call succeeds. Other exception types pass through. The
// message is written on a catch alone; after a call that does not throw it still holds the text of
// the one before.
std::int32_t ErrorNoOf(const std::function<void()>& f, std::string* message = nullptr) {
    try {
        f();
    } catch (const BaseRuntime::ENelkoException& e) {
        if (message) *message = e.what();
        return e.ErrorNo();
    }
    return 0;
}

// Replaces the first occurrence and leaves later ones alone. When the text to find is absent the
// input comes back unchanged and without an error, so a caller whose check could pass on unedited
// XML has to verify that the edit took place.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class ChannelTest : public ::testing::Test {
protected:
    // The order matters to the fixture: the schema module is loaded first, the model service
    // second, and AfterLoad runs once both are present. The fatal assertion keeps a test body from
    // running with a null Service.
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
    }
    // Runs before the fixture's members are destroyed, so the service reference is dropped while
    // the framework that loaded it still exists.
    void TearDown() override { Service = nullptr; }

    // The channel text needs its brackets, as in "[470-530,470-640]"; an empty text gives a format
    // without channels. The name is set through the setter because the object is created with an
    // empty one.
    Intf<IDetectionFormat> NewFormat(const std::string& name, const std::string& channels) {
        Intf<IDetectionFormat> f = Rtl::As<IDetectionFormat>(Service->CreateObject("DetectionFormat", nullptr, ""));
        f->SetName(name);
        Rtl::As<IChannelList>(f)->SetActiveChannelsAsString(channels);
        return f;
    }
    // The format and its channel list are two interfaces of one object, so a change made through
    // the list shows at once in the format's default and denominator indexes.
    static Intf<IChannelList> Channels(const Intf<IDetectionFormat>& f) { return Rtl::As<IChannelList>(f); }
    static Intf<IEMList> Items(const Rtl::Intf<Rtl::IInterface>& x) { return Rtl::As<IEMList>(x); }
    // A null channel becomes "nil", so a wrong lookup fails as a readable text comparison and not
    // as a null access.
    static std::string NameOf(const Intf<IChannel>& c) { return c ? Rtl::As<IEMNamedObject>(c)->GetName() : "nil"; }
    // Every dump uses the same flags, which lets tests compare two XML texts directly.
    std::string Xml(Rtl::IInterface* obj) { return BaseStore::uZDXML::ObjectToXMLString(obj, false, true, false, 0); }

    // Declared before Service so that it is destroyed after it: C++ destroys members in reverse
    // order of declaration.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
};

// ---- Channels

TEST_F(ChannelTest, WavelengthTextsNameBothFilters) {
    Intf<IChannel> c = Rtl::As<IChannel>(Service->CreateObject("Channel", nullptr, "FAM"));
    // A new channel starts active, and before any wavelengths are set its description is the name
    // it was created with.
    EXPECT_TRUE(c->GetActive());
    EXPECT_EQ(c->GetDescription(), "FAM");
    struct Case {
        const char* Text;
        std::uint32_t Excitation, Emission;
        const char* Description;
    };
    // A part that is not a whole number counts as 0, and a text without a dash sets both
    // wavelengths to 0. "470-530-9" keeps 470 but loses the emission, because what follows the
    // first dash, "530-9", is not a number. The description is rebuilt from the stored numbers, so
    // "470-abc" reads back as "470-0".
    const Case cases[] = {{"470-640", 470, 640, "470-640"}, {"470-abc", 470, 0, "470-0"}, {"530", 0, 0, "0-0"},
                          {"x-530", 0, 530, "0-530"},       {"470-530-9", 470, 0, "470-0"}};
    // One channel object serves all cases, so each text must overwrite both values. After
    // "470-abc" the text "530" has to bring the excitation from 470 back to 0.
    for (const Case& k : cases) {
        c->SetWaveLengthsDescription(k.Text);
        EXPECT_EQ(c->GetExcitationWL(), k.Excitation) << k.Text;
        EXPECT_EQ(c->GetEmissionWL(), k.Emission) << k.Text;
        EXPECT_EQ(c->GetWaveLengthsDescription(), k.Description) << k.Text;
    }
    // Equal by filters only.
    Intf<IChannel> d = Rtl::As<IChannel>(Service->CreateObject("Channel", nullptr, "other"));
    d->SetWaveLengthsDescription("470-530");
    c->SetWaveLengthsDescription("470-530");
    // By now the two channels differ in name and in active state, and Equals must ignore both.
    // Changing the emission from 530 to 531 is then enough to break the match.
    d->SetActive(false);
    EXPECT_TRUE(Rtl::As<BaseRuntime::IIntfPersistent>(c)->Equals(Rtl::As<BaseRuntime::IIntfPersistent>(d).get()));
    d->SetEmissionWL(531);
    EXPECT_FALSE(Rtl::As<BaseRuntime::IIntfPersistent>(c)->EquivalentTo(Rtl::As<BaseRuntime::IIntfPersistent>(d).get()));
}

TEST_F(ChannelTest, ActiveChannelTextsAndIndexes) {
    // The blank after the comma is accepted on input but not written back. Each channel made from
    // the text also takes its wavelength text as its name.
    Intf<IDetectionFormat> f = NewFormat("F", "[470-530, 470-640]");
    Intf<IChannelList> list = Channels(f);
    ASSERT_EQ(Items(f)->GetCount(), 2);
    EXPECT_EQ(NameOf(list->GetChannelItems(0)), "470-530");
    EXPECT_EQ(NameOf(list->GetChannelItems(1)), "470-640");
    EXPECT_EQ(list->GetActiveChannelsAsString(), "[470-530,470-640]");
    list->AddNewChannel("Cy5")->SetWaveLengthsDescription("640-705");
    // From here full and active positions differ: 470-530 is at 0 but inactive, 470-640 is at 1
    // and active 0, Cy5 is at 2 and active 1. The active text lists wavelengths, so Cy5 appears
    // there as 640-705.
    list->GetChannelItems(0)->SetActive(false);
    EXPECT_EQ(list->GetActiveCount(), 2);
    EXPECT_EQ(list->GetActiveChannelsAsString(), "[470-640,640-705]");
    EXPECT_EQ(list->ActiveIndexOf(list->GetChannelItems(2).get()), 1);
    EXPECT_EQ(list->ActiveIndexOf(list->GetChannelItems(0).get()), -1);
    // The numeric lookups take emission first and excitation second, the reverse of the text form
    // "640-705". Swapping the arguments would still compile and would find nothing here.
    EXPECT_EQ(list->ActiveIndexOfFilter(705, 640), 1);
    EXPECT_EQ(list->ActiveIndexOfFilter(530, 470), -1);
    EXPECT_EQ(list->ActiveIndexOfFilter("470-640"), 0);
    // The full lookup still finds the inactive channel at 0, where the active lookup above gives
    // -1.
    EXPECT_EQ(list->IndexOfFilter(530, 470), 0);
    EXPECT_EQ(list->IndexOfFilter("640-705"), 2);
    EXPECT_EQ(list->IndexOfFilter("1-2"), -1);
    EXPECT_EQ(NameOf(list->GetActiveItems(1)), "Cy5");
    std::string message;
    // Index 2 exists in the full list of three channels but is past the two active ones, so the
    // bound checked is the active count.
    EXPECT_EQ(ErrorNoOf([&] { list->GetActiveItems(2); }, &message), 1080);
    EXPECT_EQ(message, "List index out of bounds (2)");
    // The flags go by active position, one for each active channel. A single flag for two active
    // channels gives an empty text, which differs from "[]", the answer when the flags fit but
    // select nothing. With {false, true} the second active channel, 640-705, is chosen.
    EXPECT_EQ(list->FilteredChannelsAsString({true}), "");
    EXPECT_EQ(list->FilteredChannelsAsString({false, true}), "[640-705]");
    EXPECT_EQ(list->FilteredChannelsAsString({false, false}), "[]");
    Rtl::TStringList names;
    // Unlike the active text, this collects channel names, hence "Cy5" and not its wavelengths.
    list->AddActiveNames(&names);
    EXPECT_EQ(names.CommaText(), "470-640,Cy5");
    // A subset: every active channel of the other has an active channel with the same filters here.
    Intf<IDetectionFormat> small = NewFormat("S", "[640-705]");
    // The match is by filters: the channel called "640-705" in the small format is covered by the
    // one called "Cy5" here. Adding 470-530 breaks it, since this list has that filter pair on an
    // inactive channel.
    EXPECT_TRUE(list->IsSubset(Channels(small).get()));
    Channels(small)->AddNewChannel("x")->SetWaveLengthsDescription("470-530");
    EXPECT_FALSE(list->IsSubset(Channels(small).get()));
    // Texts without brackets leave the list empty.
    list->SetActiveChannelsAsString("470-530");
    EXPECT_EQ(Items(f)->GetCount(), 0);
    EXPECT_EQ(list->GetActiveChannelsAsString(), "[]");
}

TEST_F(ChannelTest, TheDefaultChannelAndDenominatorFollowActivationAndDeletion) {
    Intf<IDetectionFormat> f = NewFormat("F", "");
    Intf<IChannelList> list = Channels(f);
    // An index of -1 stands for no channel. The first channel added then becomes the default
    // without any call to set it.
    EXPECT_EQ(f->GetDefaultChannelIndex(), -1);
    list->AddNewChannel("a")->SetWaveLengthsDescription("470-530");
    EXPECT_EQ(f->GetDefaultChannelIndex(), 0);
    list->AddNewChannel("b")->SetWaveLengthsDescription("470-560");
    list->AddNewChannel("c")->SetWaveLengthsDescription("470-610");
    f->SetDenominatorIndex(2);
    EXPECT_EQ(NameOf(f->GetDenominator()), "c");
    std::string message;
    // With three channels the valid positions are 0 to 2, so 3 is the first one refused. Default
    // and denominator have separate error numbers, and a refused value leaves the old index in
    // place, as the denominator's 2 shows below.
    EXPECT_EQ(ErrorNoOf([&] { f->SetDefaultChannelIndex(3); }, &message), 1081);
    EXPECT_EQ(message, "Internal error: invalid channel index (3)!");
    EXPECT_EQ(ErrorNoOf([&] { f->SetDenominatorIndex(-2); }, &message), 1082);
    EXPECT_EQ(message, "Internal error: invalid denominator channel index (-2)!");
    EXPECT_EQ(f->GetDenominatorIndex(), 2);
    // Deactivating the default moves it to the first active channel; the denominator leaves when deactivated.
    list->GetChannelItems(0)->SetActive(false);
    EXPECT_EQ(f->GetDefaultChannelIndex(), 1);
    // With "a" inactive, "b" and "c" are at active positions 0 and 1, while their full indexes
    // stay 1 and 2.
    EXPECT_EQ(f->GetActiveDefaultChannelIndex(), 0);
    EXPECT_EQ(f->GetActiveDenominatorIndex(), 1);
    list->GetChannelItems(2)->SetActive(false);
    EXPECT_EQ(f->GetDenominatorIndex(), -1);
    EXPECT_FALSE(f->GetDenominator());
    list->GetChannelItems(1)->SetActive(false);
    EXPECT_EQ(f->GetDefaultChannelIndex(), -1);
    // The only channel becoming active is the default again.
    list->GetChannelItems(2)->SetActive(true);
    EXPECT_EQ(f->GetDefaultChannelIndex(), 2);
    // An inactive default: its active position is the last active channel's.
    f->SetDefaultChannelIndex(0);
    EXPECT_EQ(f->GetActiveDefaultChannelIndex(), 0);
    // Now "b" and "c" are active. The denominator is set to the inactive "a" at 0, which is
    // accepted, and its active position reads 1, that of "c", the last active channel.
    list->GetChannelItems(1)->SetActive(true);
    f->SetDenominatorIndex(0);
    EXPECT_EQ(f->GetActiveDenominatorIndex(), 1);
    // Deleting the default makes the first channel the default; deleting before the denominator moves its index.
    f->SetDefaultChannelIndex(1);
    f->SetDenominatorIndex(2);
    // Removes "a", which is neither default nor denominator. The default "b" moves from 1 to 0 and
    // the denominator "c" from 2 to 1, so both still mean the same channels.
    Items(f)->Delete(0, true);
    EXPECT_EQ(f->GetDefaultChannelIndex(), 0);
    EXPECT_EQ(NameOf(f->GetDefaultChannel()), "b");
    EXPECT_EQ(f->GetDenominatorIndex(), 1);
    // This time the default itself, "b", goes, and "c" takes its place at index 0. The next
    // deletion empties the list and both indexes return to -1.
    Items(f)->Delete(0, true);
    EXPECT_EQ(f->GetDefaultChannelIndex(), 0);
    EXPECT_EQ(NameOf(f->GetDefaultChannel()), "c");
    Items(f)->Delete(0, true);
    EXPECT_EQ(f->GetDefaultChannelIndex(), -1);
    EXPECT_EQ(f->GetDenominatorIndex(), -1);
    // Setting by active position.
    f->SetActiveDefaultChannelIndex(-1);
    list->SetActiveChannelsAsString("[470-530,470-560]");
    list->GetChannelItems(0)->SetActive(false);
    // Active position 0 is translated to full index 1, because the channel at 0 has just been made
    // inactive.
    f->SetActiveDenominatorIndex(0);
    EXPECT_EQ(f->GetDenominatorIndex(), 1);
}

TEST_F(ChannelTest, TheOlderChannelTableGivesLegacyFormats) {
    struct Case {
        std::int32_t Count;
        std::vector<std::string> Names;
        TWavelengthArray Emission;
    };
    // The channel count selects the names and emissions. Counts 3 and 6 give real wavelengths, 2
    // gives F1 and F2 with their ordinal as emission, and 8 takes the six known wavelengths and
    // goes on with F7 and F8, emissions 7 and 8.
    const Case cases[] = {{6, {"530", "560", "610", "640", "670", "705"}, {530, 560, 610, 640, 670, 705}},
                          {3, {"530", "640", "705"}, {530, 640, 705}},
                          {2, {"F1", "F2"}, {1, 2}},
                          {8, {"530", "560", "610", "640", "670", "705", "F7", "F8"}, {530, 560, 610, 640, 670, 705, 7, 8}}};
    Intf<IDetectionFormatList> formats = Rtl::As<IDetectionFormatList>(Service->CreateObject("DetectionFormats", nullptr, ""));
    // Set before any format is added, so that the list knows which class to create.
    formats->SetDetectionFormatClassName("DetectionFormat");
    for (const Case& k : cases) {
        Intf<IDetectionFormat> f = formats->AddLegacyFormat("F", k.Count);
        Intf<IChannelList> list = Channels(f);
        ASSERT_EQ(Items(f)->GetCount(), k.Count);
        for (std::int32_t i = 0; i < k.Count; ++i) {
            EXPECT_EQ(NameOf(list->GetChannelItems(i)), k.Names[i]) << k.Count;
            EXPECT_EQ(list->GetChannelItems(i)->GetExcitationWL(), 470u);
            EXPECT_TRUE(list->GetChannelItems(i)->GetActive());
        }
        EXPECT_EQ(f->GetEmissionWLAvail(), k.Emission) << k.Count;
        EXPECT_EQ(f->GetExcitationWLAvail(), TWavelengthArray{470});
        EXPECT_EQ(NameOf(list->GetLegacyChannel(creF2, k.Count)), k.Names[1]);
        // A legacy format is made with its plain channels alone; asking for creOne or a background
        // channel gives null and no error.
        EXPECT_FALSE(list->GetLegacyChannel(creOne, k.Count));
        EXPECT_FALSE(list->GetLegacyChannel(creBackF1, k.Count));
    }
    // Background entries follow the same count rule: with 2 channels the name is built on F1, with
    // 3 on the wavelength 530.
    EXPECT_EQ(LegacyChannelEntry(creBackF1, 2).Name, "Back F1");
    EXPECT_EQ(LegacyChannelEntry(creBackF1, 3).Name, "Back 530");
    EXPECT_EQ(LegacyChannelEntry(creBackF1, 4).EmissionWL, 530u);
    EXPECT_EQ(LegacyChannelEntry(creOne, 4).Name, "None");
    EXPECT_EQ(LegacyChannelEntry(creF12, 6).Name, "F12");
    // All four legacy formats went into one list under the same name, so the one with six channels
    // is fetched by position. It has no seventh channel, entry number 14 is out of range, and a
    // background channel can still be added on request.
    Intf<IDetectionFormat> six = formats->GetFormatItems(0);
    EXPECT_FALSE(Channels(six)->GetLegacyChannel(creF7, 6));
    EXPECT_THROW(Channels(six)->AddLegacyChannel(14, 6), Rtl::ERangeError);
    EXPECT_EQ(NameOf(Channels(six)->AddLegacyChannel(static_cast<std::int32_t>(creBackF1), 6)), "Back 530");
}

TEST_F(ChannelTest, AFormatStreamsAndFillsMissingWavelengthsFromItsChannels) {
    // The third channel repeats the filters of the first, so wavelengths collected from the
    // channels must be free of duplicates: three channels yield emissions 530 and 640.
    Intf<IDetectionFormat> f = NewFormat("Three", "[470-530,470-640,470-530]");
    f->SetDenominatorIndex(1);
    f->SetReadOnly(true);
    f->AssignAvailableWavelengths({470}, {530, 640});
    const std::string xml = Xml(f.get());
    EXPECT_TRUE(TnTest::MatchesGolden(xml, TnTest::DataPath(__FILE__, "detection_format.golden.xml")));
    Intf<IDetectionFormat> back = Rtl::As<IDetectionFormat>(Service->CreateObject("DetectionFormat", nullptr, ""));
    BaseStore::uZDXML::XMLStringToObject(xml, back.get(), nullptr, true, false, true);
    EXPECT_TRUE(Rtl::As<BaseRuntime::IIntfPersistent>(back)->Equals(Rtl::As<BaseRuntime::IIntfPersistent>(f).get()));
    EXPECT_TRUE(back->GetReadOnly());
    EXPECT_EQ(NameOf(back->GetDenominator()), "470-640");
    // Writing the loaded format again and comparing texts covers every property in the stream,
    // whatever Equals looks at.
    EXPECT_EQ(Xml(back.get()), xml);
    // Without the arrays they come from the channels; a default index of -1 with channels becomes 0.
    std::string bare = Replaced(Replaced(xml, "<prop name=\"DefChannelNdx\">0</prop>", "<prop name=\"DefChannelNdx\">-1</prop>"),
                                "name=\"EmissionWLAvail\"", "name=\"IgnoredA\"");
    bare = Replaced(bare, "name=\"ExcitationWLAvail\"", "name=\"IgnoredB\"");
    Intf<IDetectionFormat> filled = Rtl::As<IDetectionFormat>(Service->CreateObject("DetectionFormat", nullptr, ""));
    BaseStore::uZDXML::XMLStringToObject(bare, filled.get(), nullptr, true, false, true);
    EXPECT_EQ(filled->GetEmissionWLAvail(), (TWavelengthArray{530, 640}));
    EXPECT_EQ(filled->GetExcitationWLAvail(), (TWavelengthArray{470}));
    EXPECT_EQ(filled->GetDefaultChannelIndex(), 0);
    // A stored index outside the channels stops the load.
    const std::string bad = Replaced(xml, "<prop name=\"DenominatorNdx\">1</prop>", "<prop name=\"DenominatorNdx\">7</prop>");
    Intf<IDetectionFormat> refused = Rtl::As<IDetectionFormat>(Service->CreateObject("DetectionFormat", nullptr, ""));
    // The load reports the same error number as SetDenominatorIndex does for a bad index. An edit
    // that found nothing would load normally, give 0 and fail here.
    EXPECT_EQ(ErrorNoOf([&] { BaseStore::uZDXML::XMLStringToObject(bad, refused.get(), nullptr, true, false, true); }), 1082);
}

// ---- Format lists

TEST_F(ChannelTest, TheDefaultFormatFollowsItsListAndOlderStreams) {
    Intf<IDetectionFormatList> formats = Rtl::As<IDetectionFormatList>(Service->CreateObject("DetectionFormats", nullptr, ""));
    formats->SetDetectionFormatClassName("DetectionFormat");
    // The number added is the lowest one that is free: 1 on an empty list, 2 once "Format 1"
    // exists.
    EXPECT_EQ(formats->UniqueName("Format"), "Format 1");
    Intf<IDetectionFormat> a = formats->AddNewFormat("Format 1");
    EXPECT_EQ(formats->GetDefaultFormatName(), "Format 1");
    EXPECT_EQ(formats->UniqueName("Format"), "Format 2");
    Intf<IDetectionFormat> b = formats->AddNewFormat("Format 2");
    Intf<IDetectionFormat> c = formats->AddNewFormat("Other");
    Channels(c)->SetActiveChannelsAsString("[470-530]");
    EXPECT_EQ(formats->UniqueName("Format"), "Format 3");
    EXPECT_EQ(formats->GetActiveCount(), 3);
    // The default going inactive: the first active format becomes the default.
    a->SetActive(false);
    EXPECT_EQ(formats->GetDefaultFormatName(), "Format 2");
    EXPECT_EQ(formats->GetActiveCount(), 2);
    // Deleting the default falls back to the first format.
    Items(formats)->Delete(1, true);
    EXPECT_EQ(formats->GetDefaultFormatName(), "Format 1");
    formats->SetDefaultFormatName("Other");
    EXPECT_EQ(formats->GetDefaultFormat().get(), c.get());
    // An unknown name raises no error; the default falls from "Other" to the first format.
    formats->SetDefaultFormatName("no such");
    EXPECT_EQ(formats->GetDefaultFormatName(), "Format 1");
    // Equivalence to a list member takes the name as well as the channels, so the same channels
    // under the name "Else" no longer match.
    Intf<IDetectionFormat> copy = NewFormat("Other", "[470-530]");
    EXPECT_TRUE(formats->HasEquivalentFormat(copy.get()));
    copy->SetName("Else");
    EXPECT_FALSE(formats->HasEquivalentFormat(copy.get()));
    EXPECT_THROW(Items(formats)->Add(nullptr, true), Rtl::EAssertionFailed);
    // A list stream of class version 1 names the default by index.
    formats->SetDefaultFormatName("Format 1");
    const std::string xml = Xml(formats.get());
    EXPECT_NE(xml.find("<prop name=\"DefFormatName\">Format 1</prop>"), std::string::npos);
    // Turns the current stream into the older form with two edits, the class version and the
    // default property. Index 1 among the remaining formats "Format 1" and "Other" must load as
    // "Other", which differs from the stored name and so proves that the index was read.
    std::string older = Replaced(xml, "class=\"DetectionFormats\" version=\"2\"", "class=\"DetectionFormats\" version=\"1\"");
    older = Replaced(older, "<prop name=\"DefFormatName\">Format 1</prop>", "<prop name=\"DefFormatNdx\">1</prop>");
    // Guards against Replaced finding nothing, though it passes as soon as one of the two edits
    // has worked.
    ASSERT_NE(older, xml);
    Intf<IDetectionFormatList> back = Rtl::As<IDetectionFormatList>(Service->CreateObject("DetectionFormats", nullptr, ""));
    BaseStore::uZDXML::XMLStringToObject(older, back.get(), nullptr, true, false, true);
    ASSERT_EQ(Items(back)->GetCount(), 2);
    EXPECT_EQ(back->GetDefaultFormatName(), "Other");
    // Copies keep the default by name.
    Intf<IDetectionFormatList> assigned = Rtl::As<IDetectionFormatList>(Service->CreateObject("DetectionFormats", nullptr, ""));
    Rtl::As<IEMRoot>(assigned)->AssignIntf(Rtl::As<IEMRoot>(back).get());
    ASSERT_EQ(Items(assigned)->GetCount(), 2);
    EXPECT_EQ(assigned->GetDefaultFormatName(), "Other");
    EXPECT_EQ(Rtl::As<IChannelList>(assigned->GetFormatItems(1))->GetActiveChannelsAsString(), "[470-530]");
}

TEST_F(ChannelTest, TheFormatContainerStoresItsListOnItsOwn) {
    Intf<ZDTFormatContainer> box = Rtl::As<ZDTFormatContainer>(Service->CreateObject("DTFormatContainer", nullptr, "Formats"));
    Intf<IDetectionFormatList> formats = box->GetDetectionFormats();
    ASSERT_TRUE(formats);
    formats->SetDetectionFormatClassName("DetectionFormat");
    // Added first, so this format becomes the default that the reloaded container must report. Its
    // three channels are those of the count 3 table, each with excitation 470.
    formats->AddLegacyFormat("Legacy", 3);
    formats->AddNewFormat("Empty");
    const std::string xml = Xml(box.get());
    Intf<ZDTFormatContainer> back = Rtl::As<ZDTFormatContainer>(Service->CreateObject("DTFormatContainer", nullptr, ""));
    BaseStore::uZDXML::XMLStringToObject(xml, back.get(), nullptr, true, false, true);
    ASSERT_EQ(Items(back->GetDetectionFormats())->GetCount(), 2);
    EXPECT_EQ(back->GetDetectionFormats()->GetDefaultFormatName(), "Legacy");
    EXPECT_EQ(Channels(back->GetDetectionFormats()->GetFormatItems(0))->GetActiveChannelsAsString(),
              "[470-530,470-640,470-705]");
    // Clearing the flag on the container must reach the list it holds, which the additions above
    // have changed.
    Rtl::As<IEMRoot>(box)->ClearModified();
    EXPECT_FALSE(Rtl::As<IEMRoot>(formats)->GetIsModified());
}

// ---- Channel ratios

struct TRatioCase {
    const char* Name;
    std::int32_t Num, Den;
    bool Reciprocal, BackOne;
    TFloatMatrix Fluor;
    std::int32_t Index;
    double Value;
};

TEST_F(ChannelTest, RatioValues) {
    // Zero over zero is defined as 0 and is no error. The reciprocal ignores the numerator: 1 / 4
    // = 0.25. A missing numerator gives the denominator value itself, 4, not 1 / 4. In the
    // background case the divisor is the mean of the denominator column over rows 1 to 5, (1 + 2 +
    // 3 + 4 + 5) / 5 = 3, so row 6 gives 6 / 3 = 2; the 100 in row 0 must not count.
    const TRatioCase cases[] = {
        {"two channels", 0, 1, false, false, {{2.0, 4.0}}, 0, 0.5},
        {"zero over zero", 0, 1, false, false, {{0.0, 0.0}}, 0, 0.0},
        {"reciprocal", 0, 1, true, false, {{9.0, 4.0}}, 0, 0.25},
        {"reciprocal without denominator", 0, -1, true, false, {{9.0, 4.0}}, 0, 1.0},
        {"no numerator: the denominator", -1, 1, false, false, {{9.0, 4.0}}, 0, 4.0},
        {"nothing", -1, -1, false, false, {{9.0, 4.0}}, 0, 1.0},
        {"numerator alone", 0, -1, false, false, {{9.0, 4.0}}, 0, 9.0},
        {"background of acquisitions 1 to 5", 0, 1, false, true,
         {{0, 100}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {6, 0}}, 6, 2.0},
    };
    for (const TRatioCase& k : cases)
        EXPECT_DOUBLE_EQ(TChannelRatio::CalcFloRatio(k.Num, k.Den, k.Reciprocal, k.BackOne, k.Fluor, k.Index), k.Value)
            << k.Name;
}

TEST_F(ChannelTest, RatioErrors) {
    std::string message;
    // A zero denominator is an error once the numerator is not zero. The channel in the message is
    // the zero-based column, here 1.
    EXPECT_EQ(ErrorNoOf([&] { TChannelRatio::CalcFloRatio(0, 1, false, false, {{1.0, 0.0}}, 0); }, &message), 1003);
    EXPECT_EQ(message, "A fluorescence value in channel 1 was equal to 0, causing a divide by zero error!");
    EXPECT_THROW(TChannelRatio::CalcFloRatio(0, 3, true, false, {{1.0, 0, 0, 0.0}}, 0), EChannelDivideByZero);
    // Six rows are just enough, since rows 1 to 5 are averaged; their mean is 0 and the message
    // names "Back one" instead of a column. With five rows, as in the next call, row 5 is missing
    // and the error is 1084.
    EXPECT_EQ(ErrorNoOf([&] { TChannelRatio::CalcFloRatio(0, 1, false, true, TFloatMatrix(6, {1.0, 0.0}), 0); }, &message),
              1003);
    EXPECT_EQ(message, "A fluorescence value in channel Back one was equal to 0, causing a divide by zero error!");
    EXPECT_EQ(ErrorNoOf([&] { TChannelRatio::CalcFloRatio(0, 1, false, true, TFloatMatrix(5, {1.0, 1.0}), 0); }, &message),
              1084);
    EXPECT_EQ(message, "Attempted to calculate fluorescence data for back one, but data did not contain sufficient "
                       "number of acquisitions!");
    Intf<IChannelRatio> r = Rtl::As<IChannelRatio>(Service->CreateObject("ChannelRatio", nullptr, ""));
    // Without a format there are no channels to check an index against, so setting one throws.
    EXPECT_THROW(r->SetNumeratorIndex(0), BaseRuntime::ENullObject);
    r->SetNumeratorIndex(-1); // no format needed to clear
    Intf<IDetectionFormat> f = NewFormat("F", "[470-530,470-640]");
    r->Initialize(f.get(), true, true);
    EXPECT_EQ(ErrorNoOf([&] { r->SetNumeratorIndex(2); }, &message), 1086);
    EXPECT_EQ(message, "Internal error: invalid numerator index (2)!");
    EXPECT_EQ(ErrorNoOf([&] { r->SetDenominatorIndex(5); }, &message), 1085);
    EXPECT_EQ(message, "Internal error: invalid denominator channel index (5)!");
    // The refused calls changed nothing: the numerator is still the format's default channel and
    // the denominator is still unset.
    EXPECT_EQ(r->GetNumeratorIndex(), 0);
    EXPECT_EQ(r->GetDenominatorIndex(), -1);
}

TEST_F(ChannelTest, TheRatioFollowsItsFormat) {
    Intf<IDetectionFormat> f = NewFormat("F", "[470-530,470-640,470-705]");
    Intf<IChannelList> list = Channels(f);
    // Makes full and active positions differ before the ratio is bound. Ratio indexes count active
    // channels, so the format's 1 and 2 become 0 and 1 below.
    list->GetChannelItems(0)->SetActive(false);
    f->SetDenominatorIndex(2);
    Intf<IChannelRatio> r = Rtl::As<IChannelRatio>(Service->CreateObject("ChannelRatio", nullptr, ""));
    r->Initialize(f.get(), true, true);
    // The format's defaults: default channel 470-640 (active 0 after its first channel went), denominator 470-705.
    EXPECT_EQ(r->GetNumeratorIndex(), 0);
    EXPECT_EQ(r->GetDenominatorIndex(), 1);
    EXPECT_EQ(r->AsString(), "470-640/470-705");
    // The text stays the same because these channels carry their wavelengths as names.
    r->SetUseChannelNames(true);
    EXPECT_EQ(r->NumeratorAsString(), "470-640");
    r->SetDenominatorIsBackOne(true);
    EXPECT_EQ(r->AsString(), "470-640/Back 1");
    // A reciprocal has no numerator channel in use, so its text is "None"; the index is kept and
    // applies again once the option is off.
    r->SetUseReciprocal(true);
    EXPECT_EQ(r->NumeratorAsString(), "None");
    r->SetUseReciprocal(false);
    r->SetDenominatorIsBackOne(false);
    // Activating an earlier channel shifts the positions: the ratio keeps its channels.
    list->GetChannelItems(0)->SetActive(true);
    EXPECT_EQ(r->GetNumeratorIndex(), 1);
    EXPECT_EQ(r->GetDenominatorIndex(), 2);
    // Columns are active positions too: numerator column 1 holds 6, denominator column 2 holds 3,
    // and the result is 2.
    EXPECT_EQ(r->CalcFloRatio({{1.0, 6.0, 3.0}}, 0), 2.0);
    // The numerator channel going inactive leaves the ratio without numerator.
    list->GetChannelItems(1)->SetActive(false);
    EXPECT_EQ(r->GetNumeratorIndex(), -1);
    EXPECT_EQ(r->NumeratorAsString(), "");
    EXPECT_EQ(r->AsString(), "470-705");
    // The denominator stays 470-705, which moves from active position 2 to 1 as 470-640 drops out.
    EXPECT_EQ(r->GetDenominatorIndex(), 1);
    // Deleting the denominator's channel clears it; clearing the format clears both.
    r->SetNumeratorIndex(0);
    Items(f)->Delete(2, true);
    EXPECT_EQ(r->GetDenominatorIndex(), -1);
    EXPECT_EQ(r->GetNumeratorIndex(), 0);
    Rtl::As<IEMRoot>(f)->Clear(true, false);
    EXPECT_EQ(r->GetNumeratorIndex(), -1);
    // Copies name the same channels.
    Channels(f)->SetActiveChannelsAsString("[470-530,470-640]");
    // The ratio is still bound to the cleared and refilled format, so position 1 now means the new
    // 470-640 channel.
    r->SetNumeratorIndex(1);
    Intf<IChannelRatio> other = Rtl::As<IChannelRatio>(Service->CreateObject("ChannelRatio", nullptr, ""));
    // The copy had no format of its own before; it takes over the binding together with the
    // channels.
    Rtl::As<IEMRoot>(other)->AssignIntf(Rtl::As<IEMRoot>(r).get());
    EXPECT_EQ(other->AsString(), "470-640");
    EXPECT_TRUE(Rtl::As<IEMRoot>(other)->EquivalentTo(Rtl::As<BaseRuntime::IIntfPersistent>(r).get()));
    Intf<IChannelRatio> third = Rtl::As<IChannelRatio>(Service->CreateObject("ChannelRatio", nullptr, ""));
    // Bound without taking the format's defaults, so the numerator checked below comes from
    // AssignNumerator.
    third->Initialize(f.get(), false, false);
    third->AssignNumerator(r.get());
    third->AssignDenominator(r.get());
    EXPECT_EQ(third->GetNumeratorIndex(), 1);
    // Rebinding by filters: a format with the channels in another order.
    Intf<IDetectionFormat> g = NewFormat("G", "[470-640,470-530]");
    // Channel 470-640 was at position 1 in the old format and is at 0 in this one. The ratio looks
    // it up by its filters, so the index changes and the channel does not.
    r->Initialize(g.get(), false, true);
    EXPECT_EQ(r->GetNumeratorIndex(), 0);
    EXPECT_EQ(r->NumeratorAsString(), "470-640");
}

TEST_F(ChannelTest, RatiosStreamTheirChannelsByWavelengths) {
    Intf<IDetectionFormat> f = NewFormat("F", "[470-530,470-640]");
    Intf<IChannelRatio> r = Rtl::As<IChannelRatio>(Service->CreateObject("ChannelRatio", nullptr, ""));
    r->Initialize(f.get(), false, true);
    r->SetNumeratorIndex(1);
    r->SetDenominatorIndex(0);
    // The option does not clear the denominator index, so both are streamed and both are checked
    // after loading.
    r->SetDenominatorIsBackOne(true);
    const std::string xml = Xml(r.get());
    // The stream holds the channel's emission, not its position, which is what allows loading into
    // a format with another channel order.
    EXPECT_NE(xml.find("<prop name=\"NumeratorEWL\">640</prop>"), std::string::npos) << xml;
    // Loading with a format as owner binds to it; without one, outside template reading, it is refused.
    Intf<IDetectionFormat> g = NewFormat("G", "[470-640,470-530]");
    Intf<IChannelRatio> back = Rtl::As<IChannelRatio>(Service->CreateObject("ChannelRatio", nullptr, ""));
    // The owner format lists the same channels in reverse, so the saved positions 1 and 0 must
    // come back as 0 and 1.
    BaseStore::uZDXML::XMLStringToObject(xml, back.get(), Rtl::As<BaseRuntime::IVodRoot>(g)->GetObject(), true, false,
                                         true);
    EXPECT_EQ(back->GetDetectionFormat().get(), g.get());
    EXPECT_EQ(back->GetNumeratorIndex(), 0);
    EXPECT_EQ(back->GetDenominatorIndex(), 1);
    EXPECT_TRUE(back->GetDenominatorIsBackOne());
    Intf<IChannelRatio> lost = Rtl::As<IChannelRatio>(Service->CreateObject("ChannelRatio", nullptr, ""));
    EXPECT_THROW(BaseStore::uZDXML::XMLStringToObject(xml, lost.get(), nullptr, true, false, true),
                 BaseRuntime::ENullObject);
    // Template reading: a format of its own, with template channels for wavelengths it does not have.
    Intf<IChannelRatio> templ = Rtl::As<IChannelRatio>(Service->CreateObject("ChannelRatio", nullptr, ""));
    Intf<BaseRuntime::IQblObjectFiler> filer = BaseStore::uZDXML::CreateXMLFiler(false, true, false, true, 16);
    // The null owner that was refused above is accepted by this filer, and the ratio ends up with
    // a format it created itself.
    ASSERT_TRUE(filer->LoadFromString(xml, Rtl::As<BaseRuntime::IQblStreamable>(templ).get(), nullptr));
    ASSERT_TRUE(templ->GetDetectionFormat());
    Intf<IChannelList> made = Channels(templ->GetDetectionFormat());
    // Template channels are named by emission and then excitation, numerator first: 640 and 470
    // give "Template640470". The ratio's own text still shows excitation first.
    EXPECT_EQ(NameOf(made->GetChannelItems(0)), "Template640470");
    EXPECT_EQ(NameOf(made->GetChannelItems(1)), "Template530470");
    EXPECT_EQ(templ->GetNumeratorIndex(), 0);
    EXPECT_EQ(templ->GetDenominatorIndex(), 1);
    EXPECT_EQ(templ->AsString(), "470-640/Back 1");
}

} // namespace ChannelTests
