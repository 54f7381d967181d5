// Older sample data, samples and sample lists: the current form written and read back, each older record version
// written key by key, and the values a stored record cannot hold refused.

#include "RelQuantTransferKit.h"

#include "foundation/framework/system/QblIntfStringlist.h"
#include "model/impCompressable.h"
#include "model/samples/intCalculator.h"
#include "platform/testsupport/FuzzSeeds.h"

namespace RelQuantTransferTests {

namespace {

// An output record of a calculation for a position, with an error text.
class TOutput : public TEMRoot, public IBaseOutputData {
    TN_CLASS(TOutput, TEMRoot, IBaseOutputData)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    // A record that is not filled in reports position 0 and no error text. Tests set both fields
    // directly before handing the record to TRQSample::Assign, which compares the position first
    // and then takes the text.
    std::int32_t Position = 0;
    std::string Error;
    std::string GetError() override { return Error; }
    bool GetHasData() override { return true; }
    std::int32_t GetPosition() override { return Position; }
};

// A sample that is a calibrator, as the single-colour samples are.
class TCalibratorSample : public TRQSample {
    TN_CLASS(TCalibratorSample, TRQSample)
public:
    // GetCalibratorCount asks the sample itself, so this override is what makes a list count it. A
    // plain TRQSample answers false here, and a list of those counts 0 calibrators.
    bool GetIsCalibrator() override { return true; }
};

// One older sample-data record as an object stream holds it.
std::string DataStream(int version, const std::string& body) {
    // The version attribute decides which reading path the load takes, so the same body can mean
    // different things under different numbers. The body goes in unescaped and must already be
    // well-formed markup, as Prop and List produce it. The name is fixed to A1, so a body must not
    // bring its own.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<objectstream signature=\"KXOS\" version=\"1\">\n"
           "<obj name=\"root\" class=\"RelQuantSampleData\" version=\"" +
           std::to_string(version) + "\">\n<prop name=\"name\">A1</prop>\n" + body + "</obj>\n</objectstream>\n";
}

// The count attribute is derived from the items, so the two agree: {"5", "0"} gives count="2"
// followed by two item elements. Items are written as they come, without escaping and without a
// name attribute, which is why the named acquisition columns are built by hand elsewhere.
std::string List(const std::string& name, const std::vector<std::string>& items) {
    std::string text = "<list name=\"" + name + "\" count=\"" + std::to_string(items.size()) + "\">";
    for (const std::string& item : items) text += "<item>" + item + "</item>";
    return text + "</list>\n";
}

// The spelling of the opening tag matters beyond this helper: two tests search written streams for
// exactly this text to find a stored value.
std::string Prop(const std::string& name, const std::string& value) {
    return "<prop name=\"" + name + "\">" + value + "</prop>\n";
}

} // namespace

// Builds the records, samples and lists the tests work on. Every object made here is also pushed
// into Keep, so it lives until TearDown clears Keep before dropping the service, even when a test
// holds no more than a raw pointer or a temporary to it.
class RelQuantSamplesTest : public RelQuantTransferTest {
protected:
    // The channel count is set through the class and comes before any per-channel value, because a
    // setter called for a channel beyond the count is ignored.
    Intf<IRQSampleData> NewData(std::int32_t channels, std::int32_t position = 1) {
        Intf<IEMRoot> root = Make("RelQuantSampleData");
        ObjectOf<TRQSampleData>(root)->SetChannelCount(channels);
        Intf<IRQSampleData> data = Rtl::As<IRQSampleData>(root);
        data->SetPosition(position);
        return data;
    }
    // The class is taken from the stream, not from the caller, and a load that throws passes its
    // exception straight through, which the refusal tests rely on.
    Intf<IRQSampleData> ReadData(const std::string& xml) { return Rtl::As<IRQSampleData>(Read(xml)); }
    // Fills a one-channel data record first and lets Initialize carry its values into the sample,
    // the way the samples get them in use. replicateOf is stored as the base position plus one, so
    // 3 means a replicate of position 2, and 0 means the sample is its own base. cls lets a test
    // put a derived sample class in place of TRQSample.
    Intf<IRQSample> NewSample(std::int32_t position, const TRQSampleTypeSet& types = {}, std::int32_t replicateOf = 0,
                              const std::string& match = "", Rtl::TClass cls = &TRQSample::StaticClass()) {
        Intf<IRQSampleData> data = NewData(1, position);
        data->SetName("S" + std::to_string(position));
        data->SetReplicateOf(replicateOf);
        data->SetMatchingValue(match);
        Intf<IEMRoot> root = Service->CreateObject(cls, nullptr, "");
        Keep.push_back(root);
        Intf<IRQSample> sample = Rtl::As<IRQSample>(root);
        sample->Initialize(data.get(), types);
        return sample;
    }
    Intf<IRQSampleList> NewList() {
        Intf<IEMRoot> root = Service->CreateObject(&TRQSampleList::StaticClass(), nullptr, "");
        Keep.push_back(root);
        return Rtl::As<IRQSampleList>(root);
    }
    // Returns the positions in list order, so a comparison checks sorting as well as membership.
    // Inside the fixture this name hides the kit's free function Positions, which builds an
    // integer list instead.
    static std::vector<std::int32_t> Positions(IRQSampleList* list) {
        std::vector<std::int32_t> positions;
        for (std::int32_t i = 0; i < list->GetSampleCount(); ++i) positions.push_back(list->GetSample(i)->GetPosition());
        return positions;
    }
};

// ---- Sample data

TEST_F(RelQuantSamplesTest, SampleDataWritesTheCurrentFormAndReadsItBack) {
    Intf<IRQSampleData> d = NewData(2, 7);
    d->SetName("A7");
    d->SetReplicateOf(3);
    // Setters count channels from 1 and getters from 0: the type set here for channel 1 is read
    // back below as GetSampleType(0). Mixing the two shifts every value by one channel.
    d->SetSampleType(1, rtTargetStandard);
    d->SetSampleType(2, rtReferenceStandard);
    d->SetConcentration(1, 12.5);
    d->SetConcentration(2, 0.125);
    d->SetCpRangeHigh(2, 35);
    d->SetCpRangeLow(1, 12);
    // Zero means no error and is not counted. Of 0, 4 and 9 two remain, so the count read back is
    // 2 and the first error is 4.
    d->AddRunError(0);
    d->AddRunError(4);
    d->AddRunError(9);
    d->SetMissingAcquisitionCount({0, 3});
    d->SetMatchingValue("Liver");
    ObjectOf<TRQSampleData>(Rtl::As<IEMRoot>(d))->SetPosAsStr("A7");
    const std::string xml = Xml(d.get());
    EXPECT_NE(xml.find("version=\"5\""), std::string::npos);
    Intf<IRQSampleData> back = ReadData(xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetName(), "A7");
    EXPECT_EQ(back->GetReplicateOf(), 3);
    EXPECT_EQ(back->GetChannelCount(), 2);
    EXPECT_EQ(back->GetSampleType(0), rtTargetStandard);
    EXPECT_EQ(back->GetSampleType(1), rtReferenceStandard);
    EXPECT_DOUBLE_EQ(back->GetConcentration(0), 12.5);
    EXPECT_DOUBLE_EQ(back->GetConcentration(1), 0.125);
    EXPECT_EQ(back->GetCPRangeHigh(1), 35);
    EXPECT_EQ(back->GetCPRangeLow(0), 12);
    EXPECT_EQ(back->GetRunErrorCount(), 2);
    EXPECT_EQ(back->GetFirstRunError(), 4);
    EXPECT_EQ(back->GetMissingAcquisitionCount(), (std::vector<std::int32_t>{0, 3}));
    EXPECT_EQ(back->GetPosAsStr(), "A7");
    EXPECT_EQ(back->GetMatchingValue(), "Liver");
    // The position is not stored: the experiment copy numbers its records after loading.
    EXPECT_EQ(back->GetPosition(), -1);
    // For sample data the number is the position less one, 7 giving 6. It is checked on the
    // original because the record read back has no position to derive it from.
    EXPECT_EQ(d->GetSampleNo(), 6);
    EXPECT_EQ(back->GetOldAcquisitions()->GetCount(), 0);
}

TEST_F(RelQuantSamplesTest, SampleDataOfVersionOneCarriesOneTypeAndOldAcquisitions) {
    // The acquisitions of a version below 3 are a column table.
    Intf<TEMAcquisitionList> acquisitions(Rtl::New<TEMAcquisitionList>());
    // The two rows differ in fluorescence (1000 and 1001) and temperature (60 and 61), so the
    // check on the second item at the end shows that the rows come back in order and not merely in
    // the right number.
    for (int i = 0; i < 2; ++i) {
        Intf<TEMAcquisition> a(Rtl::New<TEMAcquisition>());
        a->UpdateChannelCount(1);
        a->SetRawFluorescence(0, 1000 + i);
        a->Temperature = 60 + i;
        acquisitions->Add(a->AsEMRoot());
    }
    TStringArray names, texts;
    // The names and the texts are parallel arrays: column i of the table is names[i] with its
    // compressed text in texts[i], and they must be written as a pair.
    acquisitions->ExtractCompressedTable(names, texts);
    std::string columns = "<list name=\"RQSampleDataAcquisitions_Columns\" count=\"" + std::to_string(names.size()) + "\">";
    for (std::size_t i = 0; i < names.size(); ++i) columns += "<item name=\"" + names[i] + "\">" + texts[i] + "</item>";
    columns += "</list>\n";
    // Version 1 stores one concentration, one Cp range and one sample type for the whole record.
    // The load has to spread them over all three channels, so each channel is expected to hold
    // 4.5, 30, 10 and type 1, the target calibrator.
    const std::string body = columns + Prop("RQSampleDataReplicateOf", "2") + Prop("RQSampleDataChannelCount", "3") +
                             Prop("RQSampleDataConcentration", "4.5") + Prop("RQSampleDataCpRangeHigh", "30") +
                             Prop("RQSampleDataRangeLow", "10") + Prop("RQSampleDataSampleType", "1") +
                             Prop("RQSampleDataErrorCount", "1") + Prop("RQSampleDataFirstError", "7");
    Intf<IRQSampleData> d = ReadData(DataStream(1, body));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetChannelCount(), 3);
    for (std::int32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(d->GetSampleType(c), rtTargetCalibrator) << c;
        EXPECT_DOUBLE_EQ(d->GetConcentration(c), 4.5) << c;
        EXPECT_EQ(d->GetCPRangeHigh(c), 30) << c;
        EXPECT_EQ(d->GetCPRangeLow(c), 10) << c;
    }
    EXPECT_EQ(d->GetReplicateOf(), 2);
    EXPECT_EQ(d->GetRunErrorCount(), 1);
    EXPECT_EQ(d->GetFirstRunError(), 7);
    // Nothing in this body gives missing acquisitions, and the load leaves the list empty instead
    // of deriving one from the old acquisitions.
    EXPECT_TRUE(d->GetMissingAcquisitionCount().empty());
    ASSERT_EQ(d->GetOldAcquisitions()->GetCount(), 2);
    auto* second = dynamic_cast<TEMAcquisition*>(d->GetOldAcquisitions()->GetItems(1)->GetObject());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetRawFluorescence(0), 1001);
}

TEST_F(RelQuantSamplesTest, SampleDataOfVersionsThreeToFiveByKey) {
    // One stored form and what it must load as. Concentrations and Types hold one entry for each
    // of the two channels, in getter order from 0.
    struct Row {
        int Version;
        std::string Body;
        std::vector<double> Concentrations;
        std::vector<TRQSampleType> Types;
        std::vector<std::int32_t> Missing;
    };
    // The arrays of versions 4 and 5 are written by the array writer, as the current form writes them.
    Intf<IRQSampleData> arrays = NewData(2);
    arrays->SetConcentration(1, 2.0);
    arrays->SetConcentration(2, 8.0);
    const std::string current = Xml(arrays.get());
    // Cuts the text between the key's opening tag and the next closing tag out of the current
    // stream. The key must be one that the stream holds as a prop, since the search result is used
    // without a check.
    auto value = [&](const std::string& key) {
        const std::string open = "<prop name=\"" + key + "\">";
        const auto at = current.find(open) + open.size();
        return current.substr(at, current.find("</prop>", at) - at);
    };
    const std::string arrayKeys = Prop("RQSampleDataConcentration", value("RQSampleDataConcentration")) +
                                  Prop("RQSampleDataCpRangeHigh", value("RQSampleDataCpRangeHigh")) +
                                  Prop("RQSampleDataRangeLow", value("RQSampleDataRangeLow"));
    // The rows differ in what each version understands. Version 3 has a single concentration, so
    // 6.25 appears on both channels, but already a list of types. Version 4 brings the arrays. All
    // three bodies store missing acquisitions, yet versions 3 and 4 must ignore them, and version
    // 5 alone returns {5, 0}.
    const std::vector<Row> rows = {
        {3,
         Prop("RQSampleDataChannelCount", "2") + Prop("RQSampleDataConcentration", "6.25") +
             List("RQSampleDataSampleType", {"4", "7"}) + List("RQSampleDataMissingAcq", {"5"}),
         {6.25, 6.25}, {rtReferenceUnknown, rtReferenceNegative}, {}},
        {4, Prop("RQSampleDataChannelCount", "2") + arrayKeys + List("RQSampleDataSampleType", {"3", "0"}) +
                List("RQSampleDataMissingAcq", {"5"}),
         {2.0, 8.0}, {rtTargetNegative, rtTargetUnknown}, {}},
        {5, Prop("RQSampleDataChannelCount", "2") + arrayKeys + List("RQSampleDataSampleType", {"8", "1"}) +
                List("RQSampleDataMissingAcq", {"5", "0"}),
         {2.0, 8.0}, {rtInvalid, rtTargetCalibrator}, {5, 0}},
    };
    for (const Row& row : rows) {
        Intf<IRQSampleData> d = ReadData(DataStream(row.Version, row.Body));
        ASSERT_TRUE(d) << row.Version;
        EXPECT_EQ(d->GetChannelCount(), 2) << row.Version;
        for (std::int32_t c = 0; c < 2; ++c) {
            EXPECT_DOUBLE_EQ(d->GetConcentration(c), row.Concentrations[static_cast<std::size_t>(c)]) << row.Version;
            EXPECT_EQ(d->GetSampleType(c), row.Types[static_cast<std::size_t>(c)]) << row.Version;
        }
        EXPECT_EQ(d->GetMissingAcquisitionCount(), row.Missing) << row.Version;
        EXPECT_EQ(d->GetOldAcquisitions()->GetCount(), 0) << row.Version;
    }
}

// Each row stores one value just outside its range, or far outside it, and names the part of the
// message that must report it. The row with 40 types has valid types throughout: it fails because
// the length of the list counts as a channel count, and 40 is above 32.
TEST_F(RelQuantSamplesTest, StoredValuesThatCannotBeHeldFailTheLoad) {
    struct Row {
        int Version;
        std::string Body;
        std::string Text;
    } rows[] = {
        {5, Prop("RQSampleDataChannelCount", "-1"), "channel count -1 is outside 0 to 32"},
        {5, Prop("RQSampleDataChannelCount", "33"), "channel count 33 is outside 0 to 32"},
        {5, List("RQSampleDataSampleType", {"0", "9"}), "sample type 9 is outside 0 to 8"},
        {5, List("RQSampleDataSampleType", {"-1"}), "sample type -1 is outside 0 to 8"},
        {5, List("RQSampleDataSampleType", std::vector<std::string>(40, "0")), "channel count 40 is outside"},
        {1, Prop("RQSampleDataChannelCount", "2") + Prop("RQSampleDataSampleType", "9"),
         "sample type 9 is outside 0 to 8"},
    };
    for (const Row& row : rows) {
        // Stays empty when the load does not throw, so the search after the catch fails the row
        // and no separate failure call is needed. An exception of another class is not caught and
        // ends the test.
        std::string message;
        try {
            ReadData(DataStream(row.Version, row.Body));
        } catch (const ERelQuantException& e) {
            message = e.what();
            EXPECT_EQ(e.Severity(), NelkoES_Warning);
        }
        EXPECT_NE(message.find("TRQSampleData: the stored " + row.Text), std::string::npos) << message;
    }
    // A text that is not an integer fails with the conversion error.
    EXPECT_THROW(ReadData(DataStream(5, List("RQSampleDataSampleType", {"x"}))), Rtl::EConvertError);
    // Missing acquisitions are whole numbers too, so a fraction is refused and not rounded.
    EXPECT_THROW(ReadData(DataStream(5, List("RQSampleDataMissingAcq", {"1.5"}))), Rtl::EConvertError);
}

TEST_F(RelQuantSamplesTest, PerChannelValuesBeyondTheArraysReadAsNothing) {
    // A stored channel count may exceed the arrays stored beside it.
    Intf<IRQSampleData> d = ReadData(DataStream(5, Prop("RQSampleDataChannelCount", "4") +
                                                       List("RQSampleDataSampleType", {"2"})));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetChannelCount(), 4);
    EXPECT_EQ(d->GetSampleType(0), rtTargetStandard);
    // The channels probe each edge: below zero, the first one past the single stored type, the
    // last one within the count of 4, and the count itself. All must give the neutral value, not
    // read past an array.
    for (std::int32_t c : {-1, 1, 3, 4}) {
        EXPECT_EQ(d->GetSampleType(c), rtInvalid) << c;
        EXPECT_EQ(d->GetConcentration(c), 0.0) << c;
        EXPECT_EQ(d->GetCPRangeHigh(c), 0) << c;
        EXPECT_EQ(d->GetCPRangeLow(c), 0) << c;
    }
    // Channel 3 is within the count, but no concentration was stored at index 2, so the write is
    // dropped and does not grow the array. The same holds for the type at index 1 on the next
    // line.
    d->SetConcentration(3, 1.0);
    d->SetSampleType(2, rtTargetUnknown);
    EXPECT_EQ(d->GetConcentration(2), 0.0);
    EXPECT_EQ(d->GetSampleType(1), rtInvalid);
}

TEST_F(RelQuantSamplesTest, SampleDataSettersTakeChannelsFromOneAndAnnounceRealChanges) {
    Intf<IRQSampleData> d = NewData(2);
    TAnnounced announced;
    // The handler is bound to the address of the local announced, while Keep holds the record
    // until TearDown. It must therefore be removed before the test ends, or the record would be
    // left pointing at a dead object.
    Rtl::As<IEMRoot>(d)->AddModifiedHandler(announced.Handler());
    // The first call changes the value and announces it, the second sets the same value and stays
    // silent. Channels 0 and 3 lie outside 1 to 2 and neither store nor announce.
    d->SetConcentration(1, 3.0);
    d->SetConcentration(1, 3.0);
    d->SetConcentration(0, 5.0);
    d->SetConcentration(3, 5.0);
    d->SetSampleType(2, rtReferenceCalibrator);
    d->SetSampleType(2, rtReferenceCalibrator);
    d->SetCpRangeHigh(1, 40);
    d->SetCpRangeLow(2, 15);
    // The two Cp range setters do store their values, as the checks below show, but announce
    // nothing, so a listener cannot count on hearing about them.
    EXPECT_EQ(announced.Names, (std::vector<std::string>{"Concentration", "SampleType"}));
    EXPECT_DOUBLE_EQ(d->GetConcentration(0), 3.0);
    EXPECT_EQ(d->GetSampleType(1), rtReferenceCalibrator);
    EXPECT_EQ(d->GetCPRangeHigh(0), 40);
    EXPECT_EQ(d->GetCPRangeLow(1), 15);
    // A data record cannot be initialized from another one: the call must end in an assertion
    // error, and ADD_FAILURE is reached when it returns normally.
    try {
        d->Initialize(nullptr, "x");
        ADD_FAILURE();
    } catch (const Rtl::EAssertionFailed& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot call TRQSampleData.Initialize"), std::string::npos);
    }
    Rtl::As<IEMRoot>(d)->RemoveModifiedHandler(announced.Handler());
}

// ---- Samples

TEST_F(RelQuantSamplesTest, SampleTakesItsValuesFromTheSampleData) {
    Intf<IRQSample> s = NewSample(5, SetOf({rtTargetUnknown, rtReferenceUnknown}), 3, "Heart");
    EXPECT_EQ(s->GetName(), "S5");
    EXPECT_EQ(s->GetPosition(), 5);
    // A sample's number equals its position, unlike sample data, where position 7 has number 6.
    EXPECT_EQ(s->GetSampleNo(), 5);
    EXPECT_EQ(s->GetReplicateOf(), 3);
    EXPECT_EQ(s->GetBasePosition(), 2);
    EXPECT_EQ(s->GetMatchingValue(), "Heart");
    EXPECT_TRUE(s->GetIsIncluded());
    EXPECT_FALSE(s->GetIsCalibrator());
    EXPECT_FALSE(s->GetIsNegativeControl());
    EXPECT_TRUE(s->GetIsValid());
    // The set is a bit mask by the ordinal of the type: target unknown is bit 0 and reference
    // unknown bit 4, so 1 + 16 = 17.
    EXPECT_EQ(s->GetSampleType().Bits(), 17u);
    // Without a replicate link the base is the sample's own position.
    EXPECT_EQ(NewSample(4)->GetBasePosition(), 4);
    auto* order = Rtl::Supports<IEMOrderedSamplePosition>(s).get();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->Order(ssoRowCol), 5);
    EXPECT_EQ(order->Order(ssoColRow), -5);
}

TEST_F(RelQuantSamplesTest, SampleSettersAnnounceTheirProperty) {
    Intf<IRQSample> s = NewSample(1);
    TAnnounced announced;
    Rtl::As<IEMRoot>(s)->AddModifiedHandler(announced.Handler());
    // A new sample is already included, so this call changes nothing and must not appear in the
    // list of names.
    s->SetIsIncluded(true);
    s->SetIsIncluded(false);
    s->SetMatchingValue("m");
    s->SetMatchingValue("m");
    s->SetReplicateOf(2);
    s->SetSampleType(SetOf({rtTargetNegative}));
    s->SetSampleType(SetOf({rtTargetNegative}));
    // The two calls together give a single CalcState.
    s->Invalidate(false);
    s->Invalidate(true);
    EXPECT_EQ(announced.Names,
              (std::vector<std::string>{"Included", "Match", "RQSampleReplicateOf", "RQSampleType", "CalcState"}));
    Rtl::As<IEMRoot>(s)->RemoveModifiedHandler(announced.Handler());
}

TEST_F(RelQuantSamplesTest, SampleTypeTexts) {
    // An invalid type adds no text. A single role stands alone without a line break, whereas with
    // two roles each one is followed by a break, the last included.
    struct Row {
        TRQSampleTypeSet Types;
        std::string Text;
    } rows[] = {
        {SetOf({}), ""},
        {SetOf({rtInvalid}), ""},
        {SetOf({rtReferenceStandard}), "Reference Standard"},
        {SetOf({rtTargetCalibrator, rtReferenceNegative, rtInvalid}), "Target Calibrator\nReference Negative\n"},
    };
    for (const Row& row : rows) EXPECT_EQ(NewSample(1, row.Types)->SampleTypeSetToStr(), row.Text) << row.Types.Bits();
}

TEST_F(RelQuantSamplesTest, AssigningAnOutputRecordTakesItsErrorAndRefusesAnotherPosition) {
    Intf<IRQSample> s = NewSample(4);
    auto* sample = ObjectOf<TRQSample>(Rtl::As<IEMRoot>(s));
    Intf<TOutput> output(Rtl::New<TOutput>());
    output->Position = 5;
    output->Error = "No data";
    std::string message;
    // The positions 4 and 5 differ, so Assign must throw before it takes anything over: the sample
    // has no error afterwards even though the record carried one.
    try {
        sample->Assign(output.get());
    } catch (const AnalysisModel::EBaseAnalysis& e) {
        message = e.what();
        EXPECT_EQ(e.ErrorNo(), 7192);
    }
    EXPECT_EQ(message, "TRQSample.Assign with a position of \"4\" was passed a IBaseOutputData with position of \"5\".");
    EXPECT_FALSE(s->GetHasError());
    output->Position = 4;
    output->Error = "";
    sample->Assign(output.get());
    EXPECT_TRUE(s->GetIsIncluded()) << "no error, still included";
    // Attached just before the record with an error is assigned, to show that Assign excludes the
    // sample silently. Code that depends on inclusion gets no event from this path.
    TAnnounced announced;
    Rtl::As<IEMRoot>(s)->AddModifiedHandler(announced.Handler());
    output->Error = "No data";
    sample->Assign(output.get());
    EXPECT_EQ(s->GetErrorMsg(), "No data");
    EXPECT_TRUE(s->GetHasError());
    EXPECT_FALSE(s->GetIsIncluded());
    EXPECT_TRUE(announced.Names.empty());
    // The error outranks the flag: as long as it stands, setting the sample to included has no
    // visible effect.
    s->SetIsIncluded(true);
    EXPECT_FALSE(s->GetIsIncluded()) << "a sample with an error is not included";
    Rtl::As<IEMRoot>(s)->RemoveModifiedHandler(announced.Handler());
}

TEST_F(RelQuantSamplesTest, SampleStreamRoundTripAndItsTypeSetBounds) {
    Intf<IRQSample> s = NewSample(9, SetOf({rtTargetCalibrator, rtReferenceCalibrator}), 7, "Kidney");
    s->SetIsIncluded(false);
    const std::string xml = Xml(s.get());
    // Here the target is made first and the stream is read into it, unlike Read, which lets the
    // stream create its object.
    Intf<IEMRoot> back = Service->CreateObject(&TRQSample::StaticClass(), nullptr, "");
    Keep.push_back(back);
    TnTest::KeepFuzzSeed("relquant_transfer", std::string(1, char(1)) + xml);
    uZDXML::XMLStringToObject(xml, back.get(), nullptr, true, false, true);
    Intf<IRQSample> b = Rtl::As<IRQSample>(back);
    EXPECT_EQ(b->GetName(), "S9");
    EXPECT_EQ(b->GetPosition(), 9);
    EXPECT_EQ(b->GetReplicateOf(), 7);
    EXPECT_FALSE(b->GetIsIncluded());
    // Target calibrator is bit 1 and reference calibrator bit 5, so 2 + 32 = 34.
    EXPECT_EQ(b->GetSampleType().Bits(), 34u);
    EXPECT_EQ(b->GetMatchingValue(), "Kidney");
    // Bit 9 and above name no sample type.
    Intf<IRQSample> wide = NewSample(1, SetOf({rtTargetUnknown}));
    const std::string stored = Xml(wide.get());
    std::string bad = stored;
    const std::string key = "<prop name=\"RQSampleType\">";
    const auto at = bad.find(key);
    ASSERT_NE(at, std::string::npos) << stored;
    // Swaps the value between the tags for 512, which is bit 9 alone, one past the last type at
    // bit 8. The rest of the stream stays valid, so the type set is the reason for the refusal.
    bad.replace(at + key.size(), bad.find("</prop>", at) - at - key.size(), "512");
    Intf<IEMRoot> target = Service->CreateObject(&TRQSample::StaticClass(), nullptr, "");
    Keep.push_back(target);
    EXPECT_THROW(uZDXML::XMLStringToObject(bad, target.get(), nullptr, true, false, true), ERelQuantException);
}

// ---- Sample lists

TEST_F(RelQuantSamplesTest, SampleListKeepsPositionsSortedAndRefusesDuplicates) {
    Intf<IRQSampleList> list = NewList();
    EXPECT_EQ(list->IndexOfPosition(3), -1);
    // Positions are added out of order on purpose: 5, 1, 3 must come out as 1, 3, 5.
    for (std::int32_t p : {5, 1, 3}) list->AddSample(NewSample(p).get(), true);
    EXPECT_EQ(Positions(list.get()), (std::vector<std::int32_t>{1, 3, 5}));
    // A refused duplicate must leave the list as it was, hence the count of 3 afterwards. The
    // class of the exception is not fixed by this test.
    EXPECT_ANY_THROW(list->AddSample(NewSample(3).get(), true));
    EXPECT_EQ(list->GetSampleCount(), 3);
    EXPECT_EQ(list->IndexOfPosition(5), 2);
    EXPECT_EQ(list->IndexOfPosition(4), -1);
}

TEST_F(RelQuantSamplesTest, ReplicateGroupsAndReplicateInfo) {
    Intf<IRQSampleList> list = NewList();
    // 2 is the base; 3 and 4 replicate it (stored as base + 1); 4 is excluded; 6 stands alone.
    list->AddSample(NewSample(2).get(), false);
    list->AddSample(NewSample(3, {}, 3).get(), false);
    Intf<IRQSample> excluded = NewSample(4, {}, 3);
    excluded->SetIsIncluded(false);
    list->AddSample(excluded.get(), false);
    list->AddSample(NewSample(6).get(), false);
    Intf<IRQSampleList> group;
    // The flag asks for included samples alone: false returns the excluded sample 4 as well, true
    // leaves it out. The same group variable is passed again each time and must hold just the
    // latest result.
    list->GetReplicateGroup(2, false, group);
    EXPECT_EQ(Positions(group.get()), (std::vector<std::int32_t>{2, 3, 4}));
    list->GetReplicateGroup(2, true, group);
    EXPECT_EQ(Positions(group.get()), (std::vector<std::int32_t>{2, 3}));
    // The group must not own its items, because they still belong to the list it was drawn from.
    EXPECT_FALSE(Rtl::As<IEMList>(group)->GetOwnsItems());
    EXPECT_EQ(list->GetSampleCount(), 4) << "the group shares the samples";
    // Position 3 is a replicate and not a base. No other sample links to it, so the group is the
    // sample itself.
    list->GetReplicateGroup(3, true, group);
    EXPECT_EQ(Positions(group.get()), (std::vector<std::int32_t>{3}));

    // Holds one entry for each base position: the text is the base and the attached integer list
    // has the members. Excluded samples are listed too, so base 2 has 2, 3 and 4.
    TQblIntfStringlist info;
    list->GetReplicateInfo(&info);
    ASSERT_EQ(info.Count(), 2);
    EXPECT_EQ(info.Get(0), "2");
    EXPECT_EQ(Rtl::As<IIntegerList>(info.GetInterfaces(0))->GetAsArray(), (TIntegerDynArray{2, 3, 4}));
    EXPECT_EQ(info.Get(1), "6");
    EXPECT_EQ(Rtl::As<IIntegerList>(info.GetInterfaces(1))->GetAsArray(), (TIntegerDynArray{6}));

    // The walks index the members by base position: a new replicate link, an inclusion and a new member after
    // a walk are seen by the next one.
    list->GetSample(3)->SetReplicateOf(3);
    // Index 3 above is the sample at position 6, now linked to base 2. With 4 included again, the
    // group of base 2 grows from {2, 3} to {2, 3, 4, 6}, which an index left over from the earlier
    // walk would miss.
    excluded->SetIsIncluded(true);
    list->GetReplicateGroup(2, true, group);
    EXPECT_EQ(Positions(group.get()), (std::vector<std::int32_t>{2, 3, 4, 6}));
    list->GetReplicateGroup(6, true, group);
    EXPECT_EQ(Positions(group.get()), (std::vector<std::int32_t>{6}));
    list->AddSample(NewSample(7, {}, 3).get(), false);
    list->GetReplicateGroup(2, true, group);
    EXPECT_EQ(Positions(group.get()), (std::vector<std::int32_t>{2, 3, 4, 6, 7}));
}

TEST_F(RelQuantSamplesTest, MatchingValuesStandardsAndCalibrators) {
    Intf<IRQSampleList> list = NewList();
    EXPECT_FALSE(list->HasMatchingValues());
    EXPECT_FALSE(list->HasStandardSamples());
    list->AddSample(NewSample(1, SetOf({rtTargetUnknown}), 0, "Liver").get(), false);
    // Differs from the first value in case alone, and the search for "Liver" must return sample 1
    // without this one.
    list->AddSample(NewSample(2, SetOf({rtTargetUnknown}), 0, "liver").get(), false);
    list->AddSample(NewSample(3, SetOf({rtTargetStandard, rtReferenceUnknown})).get(), false);
    EXPECT_TRUE(list->HasMatchingValues());
    Intf<IRQSampleList> matches;
    EXPECT_TRUE(list->GetSamplesWithMatchingValue("Liver", matches));
    EXPECT_EQ(Positions(matches.get()), (std::vector<std::int32_t>{1}));
    // A search without a hit returns false and also empties the list, so the match from the call
    // before does not remain.
    EXPECT_FALSE(list->GetSamplesWithMatchingValue("Lung", matches));
    EXPECT_EQ(matches->GetSampleCount(), 0);
    EXPECT_FALSE(list->HasStandardSamples()) << "a standard with another role is no standard sample";
    // Both roles are standards here, which makes this the first sample that qualifies.
    list->AddSample(NewSample(4, SetOf({rtTargetStandard, rtReferenceStandard})).get(), false);
    EXPECT_TRUE(list->HasStandardSamples());
    EXPECT_EQ(list->GetCalibratorCount(), 0);

    Intf<IRQSampleList> calibrators = NewList();
    const Rtl::TClass cls = &TCalibratorSample::StaticClass();
    calibrators->AddSample(NewSample(1, {}, 0, "", cls).get(), false);
    // The link 2 means base position 1, the same base as the first calibrator. The three samples
    // thus have bases 1, 1 and 5, which count as 2.
    calibrators->AddSample(NewSample(2, {}, 2, "", cls).get(), false);
    calibrators->AddSample(NewSample(5, {}, 0, "", cls).get(), false);
    EXPECT_EQ(calibrators->GetCalibratorCount(), 2) << "distinct base positions";
}

TEST_F(RelQuantSamplesTest, SampleInformationUpdatesOnlyNames) {
    Intf<IRQSampleList> list = NewList();
    list->AddSample(NewSample(1).get(), false);
    list->AddSample(NewSample(2).get(), false);
    Intf<IRQSampleData> data = NewData(1, 2);
    data->SetName("Renamed");
    // The second argument is a position, not an index: position 2 is the sample at index 1. A
    // property other than the name returns false and leaves the sample as it was, and so does a
    // position that is not in the list.
    EXPECT_FALSE(list->UpdateSampleInformation(data.get(), 2, 0, spConcentration));
    EXPECT_EQ(list->GetSample(1)->GetName(), "S2");
    EXPECT_FALSE(list->UpdateSampleInformation(data.get(), 7, 0, spName));
    EXPECT_TRUE(list->UpdateSampleInformation(data.get(), 2, 0, spName));
    EXPECT_EQ(list->GetSample(1)->GetName(), "Renamed");
    EXPECT_EQ(list->GetSample(0)->GetName(), "S1");
    // Applies one set to all samples of the list; reference negative is bit 7, so both masks read
    // 128.
    list->UpdateSampleTypes(SetOf({rtReferenceNegative}));
    EXPECT_EQ(list->GetSample(0)->GetSampleType().Bits(), 128u);
    EXPECT_EQ(list->GetSample(1)->GetSampleType().Bits(), 128u);
}

} // namespace RelQuantTransferTests
