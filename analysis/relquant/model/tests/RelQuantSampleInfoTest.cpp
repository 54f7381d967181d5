// Pairing sample infos (duplicates refused with 7181 whatever the channel, streams, equivalence), the sorted
// sample-info list, the groupings' exact names and the negative-control infos.

#include "analysis/relquant/model/impRelQuantSampleInfo.h"
#include "analysis/relquant/model/tests/RelQuantTestKit.h"
#include "persistence/uZDXML.h"

namespace RelQuantTests {

// The tests build their own lists and infos, drive them through their interfaces and read the
// outcome back. Objects asked for by class name come from Make, while the last test constructs
// value objects directly and therefore runs without the fixture. One object is often reached
// through several interfaces: a typed one for its own calls, IEMList for counting and adding,
// IIntfPersistent for comparing and assigning. In the pairing list and the negative list an index
// follows from the order of the add calls; the sample-info list places entries by its own sort
// order instead.
class RelQuantSampleInfoTest : public RelQuantModelTest {};

TEST_F(RelQuantSampleInfoTest, ADuplicateBasePositionAndDataIndexIsRefusedWhateverTheChannel) {
    Intf<IPairingSampleInfoList> list = Rtl::As<IPairingSampleInfoList>(Make("PairSampleInfoList"));
    // The return value is the index of the new entry. The later adds return 1 and 2, which also
    // shows that the refused call in between used up no slot.
    EXPECT_EQ(list->AddSampleInfo(5, 0, 0), 0);
    try {
        // Only the channel differs from the first entry, 1 instead of 0, so the key must be
        // position and data index alone.
        list->AddSampleInfo(5, 0, 1);
        // Reached only when the add did not throw. Without it an accepted duplicate would slip
        // past the catch block unnoticed.
        FAIL() << "no exception";
    } catch (const EBaseAnalysis& e) {
        EXPECT_EQ(e.ErrorNo(), 7181);
        EXPECT_EQ(e.Severity(), NelkoES_Warning);
        EXPECT_EQ(std::string(e.Message()), "Sample Info for position 5 DataIndex 0 already exists.");
        EXPECT_EQ(e.UserMessage(), "Unable to add duplicate Pairing Sample Info.");
    }
    // Changing one half of the key is enough for a new entry: first the data index, then the
    // position.
    EXPECT_EQ(list->AddSampleInfo(5, 1, 0), 1);
    EXPECT_EQ(list->AddSampleInfo(6, 0, 0), 2);
    EXPECT_EQ(Rtl::As<IEMList>(list)->GetCount(), 3);
    EXPECT_EQ(list->IndexOfSampleInfo(5, 1), 1);
    // Position 6 and data index 1 both occur in the list, but in different entries, (6, 0) and (5,
    // 1). A lookup has to match the pair.
    EXPECT_EQ(list->IndexOfSampleInfo(6, 1), -1);
    // Still channel 0: the refused add with channel 1 did not overwrite the entry it collided
    // with.
    EXPECT_EQ(list->GetPairingSampleInfo(0)->GetChannelIndex(), 0);
}

TEST_F(RelQuantSampleInfoTest, APairingSampleInfoStreamsItsThreeKeysAndComparesWithoutTheChannel) {
    Intf<IPairingSampleInfo> info = Rtl::As<IPairingSampleInfo>(Make("PairSampleInfo"));
    // Three different values, so that two keys swapped in streaming or copying would show.
    info->Initialize(12, 3, 2);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(Rtl::As<IEMRoot>(info).get(), false, true, false, 0);
    // The closing "<" is part of the search text, so 12 cannot be matched by a longer number such
    // as 120.
    const auto base = xml.find("\"BasePosition\">12<"), data = xml.find("\"RQDataIndex\">3<"),
               channel = xml.find("\"RQChannelIndex\">2<");
    // These must stop the test, because npos is the largest size value and would make the order
    // checks below meaningless.
    ASSERT_NE(base, std::string::npos) << xml;
    ASSERT_NE(data, std::string::npos) << xml;
    ASSERT_NE(channel, std::string::npos) << xml;
    EXPECT_LT(base, data);
    EXPECT_LT(data, channel);
    Intf<IPairingSampleInfo> back = Rtl::As<IPairingSampleInfo>(Make("PairSampleInfo"));
    // Read into a new object, so the values checked next can only come from the XML.
    BaseStore::uZDXML::XMLStringToObject(xml, Rtl::As<IEMRoot>(back).get(), nullptr, true, false, true);
    EXPECT_EQ(back->GetBasePosition(), 12);
    EXPECT_EQ(back->GetDataIndex(), 3);
    EXPECT_EQ(back->GetChannelIndex(), 2);
    // The channel goes from 2 to 0 and the two still count as equivalent; moving the data index
    // from 3 to 4 then ends that.
    back->SetChannelIndex(0);
    EXPECT_TRUE(Rtl::As<IIntfPersistent>(back)->EquivalentTo(Rtl::As<IIntfPersistent>(info).get()));
    back->SetDataIndex(4);
    EXPECT_FALSE(Rtl::As<IIntfPersistent>(back)->EquivalentTo(Rtl::As<IIntfPersistent>(info).get()));
    // Assign copies all three.
    Intf<IPairingSampleInfo> copy = Rtl::As<IPairingSampleInfo>(Make("PairSampleInfo"));
    Rtl::As<IIntfPersistent>(copy)->AssignIntf(Rtl::As<IIntfPersistent>(info).get());
    // Read field by field, since EquivalentTo would not notice a channel that was left behind.
    EXPECT_EQ(copy->GetBasePosition(), 12);
    EXPECT_EQ(copy->GetDataIndex(), 3);
    EXPECT_EQ(copy->GetChannelIndex(), 2);
}

TEST_F(RelQuantSampleInfoTest, SampleInfosAreListedByChannelWithoutCaseThenByPosition) {
    Intf<IRelQuantData> lower(static_cast<IRelQuantData*>(Rtl::New<TStandInData>("b")));
    Intf<IRelQuantData> upper(static_cast<IRelQuantData*>(Rtl::New<TStandInData>("A")));
    auto sample = [&](std::int32_t index) {
        return Intf<IRelQuantSample>(static_cast<IRelQuantSample*>(Rtl::New<TStandInSample>(QuantSample(index).get(), rtTargetUnknown)));
    };
    Intf<IRelQuantSampleInfoList> list = Rtl::As<IRelQuantSampleInfoList>(Make("RQSampleInfoList"));
    // The handles are kept because the same sample objects are needed again for the lookups, and
    // s3 is added under both channels.
    Intf<IRelQuantSample> s3 = sample(3), s1 = sample(1), s2 = sample(2), s0 = sample(0);
    // Added out of order as b3, A3, A1, b0, A2, numbered by sample index; the list has to give A1,
    // A2, A3, b0, b3.
    list->AddSample(s3.get(), lower.get(), 1);
    list->AddSample(s3.get(), upper.get(), 0);
    list->AddSample(s1.get(), upper.get(), 0);
    list->AddSample(s0.get(), lower.get(), 1);
    list->AddSample(s2.get(), upper.get(), 0);
    std::vector<std::string> order;
    for (std::int32_t i = 0; i < Rtl::As<IEMList>(list)->GetCount(); ++i) {
        Intf<IRelQuantSampleInfo> info = list->GetSampleInfo(i);
        order.push_back(info->GetChannelRatio() + std::to_string(info->GetSample()->GetQuantSample()->GetPosition()));
    }
    const std::int32_t p0 = s0->GetQuantSample()->GetPosition(), p1 = s1->GetQuantSample()->GetPosition(),
                       p2 = s2->GetQuantSample()->GetPosition(), p3 = s3->GetQuantSample()->GetPosition();
    // The expected texts use the positions the samples report, so this confirms that a lower
    // sample index really means a lower position. b0 then comes after A3 although its position is
    // lower: the channel decides first.
    ASSERT_LT(p0, p1);
    EXPECT_EQ(order, (std::vector<std::string>{"A" + std::to_string(p1), "A" + std::to_string(p2), "A" + std::to_string(p3),
                                               "b" + std::to_string(p0), "b" + std::to_string(p3)}));
    auto* typed = dynamic_cast<TRelQuantSampleInfoList*>(Rtl::As<IEMRoot>(list)->GetObject());
    // s3 is listed twice and the channel tells the entries apart: index 2 under "A", index 4 under
    // "b".
    EXPECT_EQ(typed->IndexOfInfo(s3.get(), upper.get()), 2);
    // s1 and "b" are both in the list, but never together.
    EXPECT_EQ(typed->IndexOfInfo(s1.get(), lower.get()), -1);
    // Only sample infos are looked for.
    EXPECT_EQ(typed->IndexOf(Make("PairSampleInfo").get()), -1);
    EXPECT_EQ(typed->IndexOf(Rtl::As<IEMRoot>(list->GetSampleInfo(4)).get()), 4);
    // The combined role and target type come from the sample.
    Intf<IRelQuantSampleInfo> first = list->GetSampleInfo(0);
    EXPECT_EQ(first->GetTargetType(), dtTarget);
    EXPECT_EQ(first->GetCombinedType(), rtTargetUnknown);
    // The first entry is s1 under "A", which was added with data index 0.
    EXPECT_EQ(first->GetDataIndex(), 0);
}

TEST_F(RelQuantSampleInfoTest, GroupingsFindExactNamesOnly) {
    Intf<ITargetGroupingList> targets = Rtl::As<ITargetGroupingList>(Make("TargetGroupingList"));
    Intf<ITargetGrouping> target = Rtl::As<ITargetGrouping>(Make("TargetGrouping"));
    target->Initialize("HBV");
    Rtl::As<IEMList>(targets)->Add(Rtl::As<IEMRoot>(target).get(), true);
    EXPECT_EQ(targets->IndexOfTargetName("HBV"), 0);
    EXPECT_EQ(targets->IndexOfTargetName("hbv"), -1);
    EXPECT_FALSE(targets->FindTargetGrouping("hbv"));
    // Pointers are compared: the search returns the very object that was added, not a copy.
    EXPECT_EQ(targets->FindTargetGrouping("HBV").get(), target.get());

    Intf<ISampleGroupingList> samples = target->GetSampleGroupings();
    ASSERT_TRUE(samples);
    // The list exists without having been set, and a second call returns the same one, so entries
    // added through it stay with the target.
    EXPECT_EQ(target->GetSampleGroupings().get(), samples.get());
    Intf<ISampleGrouping> grouping = Rtl::As<ISampleGrouping>(Make("SampleGrouping"));
    grouping->Initialize("Calibrator");
    Rtl::As<IEMList>(samples)->Add(Rtl::As<IEMRoot>(grouping).get(), true);
    EXPECT_FALSE(samples->FindSampleGrouping("calibrator"));
    EXPECT_EQ(samples->FindSampleGrouping("Calibrator").get(), grouping.get());
    Intf<IPairingSampleInfoList> locations = grouping->GetSampleLocations();
    ASSERT_TRUE(locations);
    EXPECT_EQ(grouping->GetSampleLocations().get(), locations.get());
    locations->AddSampleInfo(1, 0, 0);
    // Counted through a new getter call, which proves that the location went into the grouping's
    // own list.
    EXPECT_EQ(Rtl::As<IEMList>(grouping->GetSampleLocations())->GetCount(), 1);
}

TEST(RelQuantValueObjects, NegativeInfosKeepTheirOrderAndTheSmallObjectsTheirValues) {
    Intf<INegativeSampleInfoList> list(static_cast<INegativeSampleInfoList*>(Rtl::New<TNegativeSampleInfoList>()));
    EXPECT_EQ(list->AddSample(2, 40), 0);
    // Data index 2 is added before 0 and stays first: this list does not sort.
    EXPECT_EQ(list->AddSample(0, 7), 1);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetItems(0)->GetDataIndex(), 2);
    EXPECT_EQ(list->GetItems(0)->GetSamplePosition(), 40);
    EXPECT_EQ(list->GetItems(1)->GetSamplePosition(), 7);
    Intf<ITargetInfo> target(static_cast<ITargetInfo*>(Rtl::New<TTargetInfo>(3, "HBV")));
    EXPECT_EQ(target->GetDataIndex(), 3);
    EXPECT_EQ(target->GetTarget(), "HBV");
    // A new target info has an empty Cp list rather than null, so it can be counted at once.
    ASSERT_TRUE(target->GetCps());
    EXPECT_EQ(target->GetCps()->GetCount(), 0);
    Intf<IResultsInfo> result(static_cast<IResultsInfo*>(Rtl::New<TResultsInfo>(9, 1, 24.5, pdcUncertain, csRelative, "A")));
    EXPECT_EQ(result->GetPosition(), 9);
    EXPECT_EQ(result->GetDataIndex(), 1);
    // 24.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(result->GetCp(), 24.5);
    EXPECT_EQ(result->GetCall(), pdcUncertain);
    EXPECT_EQ(result->GetConcentrationState(), csRelative);
    EXPECT_EQ(result->GetTarget(), "A");
    Intf<IResultsInfoList> results(static_cast<IResultsInfoList*>(Rtl::New<TResultsInfoList>()));
    Rtl::As<IQblInterfaceList>(results)->AddInterface(result.get());
    // Added through the general list interface, read through the typed one, and still the same
    // object.
    EXPECT_EQ(results->GetItems(0).get(), result.get());
}

} // namespace RelQuantTests
