// The relative-quantification sample properties on a sample table of the running model service: the combined
// column's reads, writes, texts and colours; per-target propagation of target type and efficiency by target name
// and channel (with and without the table's walk index); the efficiency's reset and range; the external
// reference's program and subset.

#include "analysis/relquant/model/impRelQuantProperties.h"
#include "analysis/relquant/model/tests/RelQuantTestKit.h"
#include "persistence/uZDXML.h"

namespace RelQuantTests {

// Each test gets its own eight-sample table. The helpers read and write through the properties a
// sample offers, so the tests go through the same propagation as a write from the program.
class RelQuantPropertiesTest : public RelQuantModelTest {
protected:
    // The base set-up has to come first, because the service and the experiment that the table is
    // made from belong to it.
    void SetUp() override {
        RelQuantModelTest::SetUp();
        RegisterRelQuantProperties();
        // A table made after the registration carries the properties.
        Experiment->Table = SampleTableSupport::MakeTable(Service.get(), Experiment.get(), 8);
    }
    // The order mirrors SetUp: the table goes while its properties are still registered, and the
    // base tears down last. The check on Experiment covers a set-up that ended before there was
    // one.
    void TearDown() override {
        if (Experiment) Experiment->Table = nullptr;
        UnregisterRelQuantProperties();
        RelQuantModelTest::TearDown();
    }
    // A missing property is reported with its type, sample and channel. The expectation does not
    // end the test, so the caller still receives the null pointer.
    Intf<IProperty> Property(std::int32_t sample, const std::string& type, std::int32_t channel) {
        Intf<IProperty> p = Experiment->Table->GetSampleInfo(sample)->PropertyByType(type, channel);
        EXPECT_TRUE(p) << type << " of " << sample << " in " << channel;
        return p;
    }
    void Name(std::int32_t sample, std::int32_t channel, const std::string& target) {
        Property(sample, "Target Name", channel)->SetAsString(target);
    }
    // Reads the number through the property's own interface, so no text format or rounding comes
    // between the stored value and the comparison.
    double Efficiency(std::int32_t sample, std::int32_t channel) {
        return Rtl::As<IRelQuantEfficiencyProperty>(Property(sample, "Efficiency", channel))->GetEfficiency();
    }
    TRelQuantDataType TargetType(std::int32_t sample, std::int32_t channel) {
        return Rtl::As<IRelQuantTargetTypeProperty>(Property(sample, "Target Type", channel))->GetTargetType();
    }
    Intf<IProperty> Combined(std::int32_t sample, std::int32_t channel) { return Property(sample, CombinedColumnName, channel); }
};

// The combined column keeps no value of its own in this test: a write is split over the sample
// type and the target type, and a read joins the two again.
TEST_F(RelQuantPropertiesTest, TheCombinedColumnWritesAndReadsThroughBothColumns) {
    Intf<IProperty> combined = Combined(2, 1);
    EXPECT_EQ(combined->GetAsString(), "Unassigned Unknown");
    // Even before the first write the combined property does not report itself as default, unlike
    // the efficiency property, which does.
    EXPECT_FALSE(Rtl::As<ISampleProperty>(combined)->GetIsDefault());
    combined->SetAsString("Ref Standard");
    EXPECT_EQ(Rtl::As<QuantModel::IQuantSampleTypeProperty>(Property(2, "Quantification Sample Type", 1))->GetSampleType(),
              QuantModel::qsStandard);
    EXPECT_EQ(TargetType(2, 1), dtReference);
    EXPECT_EQ(combined->GetAsString(), "Ref Standard");
    EXPECT_EQ(Rtl::As<IRelQuantSampleTargetTypeProperty>(combined)->GetSampleTargetType(), sttReferenceStandard);
    // Entry 7 is the ordinal of "Ref Standard" among the twelve combined texts, so the colour
    // follows the combined value and not one of its halves.
    EXPECT_EQ(Rtl::As<IColorAwareProperty>(combined)->GetColor(), static_cast<std::int32_t>(DefaultColors[7]));
    // Other channels and samples are left alone.
    EXPECT_EQ(Combined(2, 0)->GetAsString(), "Unassigned Unknown");
    EXPECT_EQ(Combined(3, 1)->GetAsString(), "Unassigned Unknown");
    EXPECT_EQ(Rtl::As<IChannelProperty>(combined)->GetChannel(), 1);
    // The source columns written directly show through.
    Rtl::As<IRelQuantTargetTypeProperty>(Property(2, "Target Type", 1))->SetTargetType(dtTarget);
    // Just the target half was rewritten. The sample type is still Standard from the combined
    // write above, so "Ref Standard" turns into "Target Standard".
    EXPECT_EQ(combined->GetAsString(), "Target Standard");
}

TEST_F(RelQuantPropertiesTest, AnUnknownTextRaisesAndChangesNothing) {
    Intf<IProperty> combined = Combined(0, 0);
    // Starts from a value other than the initial "Unassigned Unknown"; a refused write that reset
    // the column would otherwise go unnoticed.
    combined->SetAsString("Target PosCalibrator");
    // An unknown word, a known text in the wrong case and the empty text take the same path: the
    // match is exact, and empty does not mean "reset".
    for (const char* text : {"Foo", "ref standard", ""}) {
        try {
            combined->SetAsString(text);
            FAIL() << "no exception for " << text;
        } catch (const Rtl::Exception& e) {
            EXPECT_EQ(std::string(e.Message()),
                      "\"" + std::string(text) + "\" is not a valid value for TRelQuantSampleTargetTypeProperty.");
        }
        EXPECT_EQ(combined->GetAsString(), "Target PosCalibrator");
    }
    std::string message;
    // The validity check answers false where the write raises, so a caller can test a text first
    // without handling an exception.
    EXPECT_FALSE(combined->IsValidString("Foo", message));
    EXPECT_TRUE(combined->IsValidString("Unassigned Std", message));
}

// Ordinals run from 0 to 11. The lookups at both edges give neutral answers instead of raising: an
// empty text past the end and -1 for a text that is not found.
TEST_F(RelQuantPropertiesTest, TheCombinedTypeListsItsTwelveTextsExactly) {
    Intf<IEnumPropertyType> type = Rtl::As<IEnumPropertyType>(Combined(0, 0)->GetPropertyType());
    EXPECT_EQ(type->GetCount(), 12);
    EXPECT_EQ(type->GetDescriptions(11), "Unassigned Std");
    EXPECT_EQ(type->GetDescriptions(12), "");
    EXPECT_EQ(type->DescriptionToOrd("Ref Standard"), 7);
    EXPECT_EQ(type->DescriptionToOrd("ref standard"), -1);
    // One half of a combined text is no match, although several texts begin with "Unassigned".
    EXPECT_FALSE(type->HasDescription("Unassigned"));
    // Ordinal 13 has no text but still gets a colour: entry 1, which is what counting round after
    // twelve gives (13 - 12 = 1).
    EXPECT_EQ(type->OrdToColor(13), static_cast<std::int32_t>(DefaultColors[1]));
    Rtl::TStringList list;
    // The old entry proves that the list is replaced. Appending would leave 13 strings and move
    // "Ref Unknown" from index 4 to 5.
    list.Add("old");
    type->DescriptionsToStrings(&list);
    ASSERT_EQ(list.Count(), 12);
    EXPECT_EQ(list.Strings(4), "Ref Unknown");
    Intf<IIntfPersistent> asPersistent = Rtl::As<IIntfPersistent>(type);
    // Equivalence here is wider than identity: the combined type accepts the types of both its
    // source columns, but refuses the efficiency's type and null.
    EXPECT_TRUE(asPersistent->EquivalentTo(Rtl::As<IIntfPersistent>(Property(0, "Quantification Sample Type", 0)->GetPropertyType()).get()));
    EXPECT_TRUE(asPersistent->EquivalentTo(Rtl::As<IIntfPersistent>(Property(0, "Target Type", 0)->GetPropertyType()).get()));
    EXPECT_FALSE(asPersistent->EquivalentTo(Rtl::As<IIntfPersistent>(Property(0, "Efficiency", 0)->GetPropertyType()).get()));
    EXPECT_FALSE(asPersistent->EquivalentTo(nullptr));
    // The target type's texts are the registered ones.
    EXPECT_EQ(Property(0, "Target Type", 0)->GetAsString(), "Unassigned");
}

namespace {
// The walk index switch is static and so outlives the test. Restoring it in a destructor also
// covers a test that is left early by an exception or a fatal assertion.
struct TIndexBackOn {
    ~TIndexBackOn() { TSampleInfoList::SetWalkIndexUsed(true); }
};
} // namespace

// Runs the same writes twice, first with the index and then without, and requires identical
// results, so the faster walk cannot drift away from the plain one.
TEST_F(RelQuantPropertiesTest, AnEfficiencyGoesToTheSamplesOfItsTargetAndChannelOnly) {
    TIndexBackOn back;
    std::vector<std::vector<double>> seen;
    for (bool indexed : {true, false}) {
        TSampleInfoList::SetWalkIndexUsed(indexed);
        // A new table for each pass keeps the first pass's names and values out of the second. It
        // is made after the switch is set, so its whole life falls under one setting.
        Experiment->Table = SampleTableSupport::MakeTable(Service.get(), Experiment.get(), 8);
        Name(0, 1, "A");
        Name(1, 1, "A");
        Name(2, 1, "B");
        Name(4, 1, "A");
        Name(5, 2, "A");
        Name(6, 1, "A");
        // Sample 6 carries "A" in two channels. Its channel 1 must follow the write and its
        // channel 2 must not, which separates matching by channel from matching by sample.
        Name(6, 2, "A");
        Rtl::As<IRelQuantEfficiencyProperty>(Property(1, "Efficiency", 1))->SetEfficiency(1.9);
        std::vector<double> values;
        for (std::int32_t s = 0; s < 8; ++s)
            for (std::int32_t c = 0; c < 3; ++c) values.push_back(Efficiency(s, c));
        // The values lie sample by sample with three channels each, so sample 5 in channel 2 is
        // entry 3 * 5 + 2 = 17.
        const auto at = [&](std::int32_t s, std::int32_t c) { return values[static_cast<std::size_t>(3 * s + c)]; };
        for (std::int32_t s : {0, 1, 4, 6}) EXPECT_DOUBLE_EQ(at(s, 1), 1.9) << s << " indexed " << indexed;
        EXPECT_DOUBLE_EQ(at(2, 1), 2.0);
        EXPECT_DOUBLE_EQ(at(3, 1), 2.0); // no target name: never changed by propagation
        EXPECT_DOUBLE_EQ(at(5, 2), 2.0);
        EXPECT_DOUBLE_EQ(at(6, 2), 2.0);
        EXPECT_DOUBLE_EQ(at(0, 0), 2.0);
        // The target type follows the same way.
        Rtl::As<IRelQuantTargetTypeProperty>(Property(4, "Target Type", 1))->SetTargetType(dtReference);
        // Appends the eight target types as numbers behind the 24 efficiencies, so the final
        // comparison of the two passes covers 32 values.
        for (std::int32_t s = 0; s < 8; ++s) values.push_back(TargetType(s, 1));
        EXPECT_EQ(TargetType(0, 1), dtReference);
        EXPECT_EQ(TargetType(6, 1), dtReference);
        EXPECT_EQ(TargetType(2, 1), dtNone);
        EXPECT_EQ(TargetType(6, 2), dtNone);
        seen.push_back(values);
    }
    EXPECT_EQ(seen[0], seen[1]);
}

TEST_F(RelQuantPropertiesTest, ANewTargetNameTakesTheTargetsValuesAndAnEmptyOneResetsTheEfficiency) {
    Name(1, 0, "A");
    Name(3, 0, "A");
    Rtl::As<IRelQuantEfficiencyProperty>(Property(3, "Efficiency", 0))->SetEfficiency(1.8);
    Rtl::As<IRelQuantTargetTypeProperty>(Property(3, "Target Type", 0))->SetTargetType(dtTarget);
    // Fatal on purpose: the later steps mean nothing unless the write at sample 3 has already
    // reached sample 1.
    ASSERT_DOUBLE_EQ(Efficiency(1, 0), 1.8);
    // A sample of another channel's target "A" gives nothing to channel 0.
    Name(5, 1, "A");
    Rtl::As<IRelQuantEfficiencyProperty>(Property(5, "Efficiency", 1))->SetEfficiency(2.5);
    // Sample 6 joins after the values were set. It must pick up 1.8 from channel 0, although the
    // latest efficiency written for an "A" is 2.5 in channel 1.
    Name(6, 0, "A");
    EXPECT_DOUBLE_EQ(Efficiency(6, 0), 1.8);
    EXPECT_EQ(TargetType(6, 0), dtTarget);
    // A name given in another channel does not take this channel's values.
    Name(7, 1, "A");
    EXPECT_DOUBLE_EQ(Efficiency(7, 0), 2.0);
    EXPECT_DOUBLE_EQ(Efficiency(7, 1), 2.5);
    // Clearing the name: efficiency back to 2.0, the target type stays.
    Name(6, 0, "");
    EXPECT_DOUBLE_EQ(Efficiency(6, 0), 2.0);
    EXPECT_EQ(TargetType(6, 0), dtTarget);
    // The reset stays with the sample that lost its name and does not spread to the others of its
    // former target.
    EXPECT_DOUBLE_EQ(Efficiency(1, 0), 1.8);
    // Only an emptied name of the property's own channel resets it.
    Name(1, 1, "X");
    Name(1, 1, "");
    EXPECT_DOUBLE_EQ(Efficiency(1, 0), 1.8);
}

// The range is open at both ends: 3.0 and 1 themselves are refused, while 1.01 and 2.5 pass.
TEST_F(RelQuantPropertiesTest, AnEfficiencyOutsideTheRangeIsRefused) {
    Intf<IRelQuantEfficiencyProperty> e = Rtl::As<IRelQuantEfficiencyProperty>(Property(0, "Efficiency", 0));
    EXPECT_DOUBLE_EQ(e->GetEfficiency(), 2.0);
    EXPECT_TRUE(Rtl::As<ISampleProperty>(e)->GetIsDefault());
    try {
        e->SetEfficiency(3.0);
        FAIL() << "no exception";
    } catch (const ENelkoException& ex) {
        EXPECT_EQ(std::string(ex.Message()), "Efficiency must be greater than 1 and less than 3.");
    }
    EXPECT_DOUBLE_EQ(e->GetEfficiency(), 2.0);
    std::string message;
    EXPECT_FALSE(Rtl::As<IProperty>(e)->IsValidString("1", message));
    // Searched for and not compared whole, so the validity message may hold more text around the
    // setter's sentence.
    EXPECT_NE(message.find("Efficiency must be greater than 1 and less than 3."), std::string::npos);
    EXPECT_TRUE(Rtl::As<IProperty>(e)->IsValidString("2.5", message)) << message;
    EXPECT_EQ(ErrorNoOf([&] { e->SetEfficiency(1.01); }), 0);
}

TEST_F(RelQuantPropertiesTest, TheExternalReferenceBroadcastsOnlyChanges) {
    Intf<IEMRoot> root = Make("RelQuantExtRefProperty");
    Intf<IRelQuantExtRefProperty> ref = Rtl::As<IRelQuantExtRefProperty>(root);
    EXPECT_EQ(ref->GetExtExpProgNo(), -1);
    EXPECT_EQ(ref->GetExtExpSubset(), "");
    std::vector<std::string> names;
    // Keeps the names of update notifications and ignores other kinds of modification.
    struct TRecorder {
        std::vector<std::string>* Names;
        void Handle(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType type) {
            if (type == mtUpdate) Names->push_back(name);
        }
    } recorder{&names};
    root->AddModifiedHandler(TModificationEvent::Bind<&TRecorder::Handle>(&recorder));
    ref->SetExtExpProgNo(2);
    ref->SetExtExpProgNo(2);
    ref->SetExtExpSubset("Refs");
    ref->SetExtExpSubset("Refs");
    ref->SetExtExpProgNo(-1);
    // Five writes give three names, because setting 2 again and "Refs" again are no changes. Going
    // back to -1 is one, although -1 is the initial value.
    EXPECT_EQ(names, (std::vector<std::string>{"RefExpProg", "RefExpSubset", "RefExpProg"}));
    // The handler points at a local object, so it has to be removed before that object goes.
    // Binding the same method and object again identifies it.
    root->RemoveModifiedHandler(TModificationEvent::Bind<&TRecorder::Handle>(&recorder));
    // 3 differs from the initial -1, so the value read back below can only have come from the
    // stream.
    ref->SetExtExpProgNo(3);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(root.get(), false, true, false, 0);
    const auto subset = xml.find("\"RefExpSubset\">Refs<"), program = xml.find("\"RefExpProg\">3<");
    ASSERT_NE(subset, std::string::npos) << xml;
    ASSERT_NE(program, std::string::npos) << xml;
    // The subset is written before the program; the order of the stream is part of what is kept
    // stable.
    EXPECT_LT(subset, program);
    Intf<IEMRoot> back = Make("RelQuantExtRefProperty");
    BaseStore::uZDXML::XMLStringToObject(xml, back.get(), nullptr, true, false, true);
    EXPECT_EQ(Rtl::As<IRelQuantExtRefProperty>(back)->GetExtExpProgNo(), 3);
    EXPECT_EQ(Rtl::As<IRelQuantExtRefProperty>(back)->GetExtExpSubset(), "Refs");
    root->Clear(false, true);
    EXPECT_EQ(ref->GetExtExpProgNo(), -1);
    EXPECT_EQ(ref->GetExtExpSubset(), "");
}

} // namespace RelQuantTests
