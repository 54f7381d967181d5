// Gene infos and their list (search from the end, exact target names, the numerator by index or by channel
// name, duplicates refused with 7179), their streams, the calibrator and update-group infos, and the data source
// that wraps an external reference experiment with its own "RelQuant Samples" subset, streamed in both versions.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/relquant/model/impRelQuant.h"
#include "analysis/relquant/model/tests/RelQuantTestKit.h"
#include "persistence/uZDXML.h"

namespace RelQuantTests {

// Adds an experiment, its detection format and the XML text to the shared test base. Gene infos
// name their channel by an index into a detection format, so the tests of the gene list need an
// experiment although they use none of its samples.
class RelQuantGeneInfoTest : public RelQuantModelTest {
protected:
    AnalysisKit::TKitExperiment* NewExperiment() {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Reference run");
        // The raw pointer handed back is valid only while something owns the root, so the root
        // goes into Keep.
        Keep.push_back(root);
        return dynamic_cast<AnalysisKit::TKitExperiment*>(root->GetObject());
    }
    static Intf<IDetectionFormat> FormatOf(AnalysisKit::TKitExperiment* e) {
        return e->GetRun()->GetProtocol()->GetPrograms()->GetDetectionFormat();
    }
    static std::string Xml(IEMRoot* root) { return BaseStore::uZDXML::ObjectToXMLString(root, false, true, false, 0); }
};

TEST_F(RelQuantGeneInfoTest, DuplicatesAreRefusedAndDataTypesKeepGenesApart) {
    Intf<IDetectionFormat> format = FormatOf(NewExperiment());
    Intf<IGeneInfoList> list = Rtl::As<IGeneInfoList>(Make("GeneInfoList"));
    EXPECT_EQ(list->AddGeneInfo("HBV", format.get(), 0, dtTarget, false), 0);
    EXPECT_EQ(list->AddGeneInfo("HBV", format.get(), 0, dtReference, false), 1);
    // Name, numerator index, data type and external flag form the key together: this third entry
    // differs from the second by the flag alone and is accepted with the next index.
    EXPECT_EQ(list->AddGeneInfo("HBV", format.get(), 0, dtReference, true), 2);
    try {
        list->AddGeneInfo("HBV", format.get(), 0, dtReference, false);
        FAIL() << "no exception";
    } catch (const EBaseAnalysis& e) {
        EXPECT_EQ(e.ErrorNo(), 7179);
        EXPECT_EQ(e.Severity(), NelkoES_Warning);
        EXPECT_EQ(std::string(e.Message()),
                  "A Gene Info with Target Name HBV, NumeratorIndex 0 and DataType Reference already exists");
        EXPECT_EQ(e.UserMessage(), "Cannot add a duplicate GeneInfo.");
    }
    EXPECT_EQ(ErrorNoOf([&] { list->AddGeneInfo("x", format.get(), 1, dtNone, false); }), 0);
    // The first add of x went through and its repeat is refused; the text covers the wording Not
    // Set for dtNone. The count of four afterwards shows that a refused add leaves no entry
    // behind.
    try {
        list->AddGeneInfo("x", format.get(), 1, dtNone, false);
    } catch (const EBaseAnalysis& e) {
        EXPECT_EQ(std::string(e.Message()), "A Gene Info with Target Name x, NumeratorIndex 1 and DataType Not Set already exists");
    }
    EXPECT_EQ(Rtl::As<IEMList>(list)->GetCount(), 4);
    Intf<IGeneInfo> info = list->GetGeneInfo(3);
    EXPECT_EQ(info->GetTargetName(), "x");
    EXPECT_EQ(info->GetDataType(), dtNone);
    EXPECT_EQ(info->GetChannelRatio()->GetNumeratorIndex(), 1);
    EXPECT_EQ(info->GetChannelRatio()->GetDetectionFormat().get(), format.get());
}

TEST_F(RelQuantGeneInfoTest, TheSearchRunsFromTheEndWithExactNames) {
    Intf<IDetectionFormat> format = FormatOf(NewExperiment());
    Intf<IGeneInfoList> list = Rtl::As<IGeneInfoList>(Make("GeneInfoList"));
    list->AddGeneInfo("abc", format.get(), 1, dtTarget, false);
    list->AddGeneInfo("other", format.get(), 1, dtTarget, false);
    // Each of these four lookups misses the entry at index 0 by one key only: letter case,
    // numerator index or external flag. A miss is -1 from the index search and null from
    // FindGeneInfo.
    EXPECT_EQ(list->IndexOfGeneInfo("ABC", 1, dtTarget, false), -1);
    EXPECT_FALSE(list->FindGeneInfo("ABC", 1, dtTarget, false));
    EXPECT_EQ(list->IndexOfGeneInfo("abc", 0, dtTarget, false), -1);
    EXPECT_EQ(list->IndexOfGeneInfo("abc", 1, dtTarget, true), -1);
    // A second identical entry (as loading may bring): the one nearer the end answers.
    Intf<IEMRoot> twin = Make("GeneInfo");
    Intf<IGeneInfo> second = Rtl::As<IGeneInfo>(twin);
    second->GetChannelRatio()->Initialize(format.get(), true, false);
    second->GetChannelRatio()->SetNumeratorIndex(1);
    second->SetTargetName("abc");
    // Adding through the plain list interface goes round the duplicate check of AddGeneInfo. The
    // twin keeps its default data type and external flag, which must match dtTarget and false for
    // the search to find it. It lands at index 2, behind the equal entry at 0.
    Rtl::As<IEMList>(list)->Add(twin.get(), true);
    EXPECT_EQ(list->IndexOfGeneInfo("abc", 1, dtTarget, false), 2);
    EXPECT_EQ(list->FindGeneInfo("abc", 1, dtTarget, false).get(), second.get());
    // By the numerator channel's name.
    const std::string name = Rtl::As<IChannelList>(format)->GetChannelItems(1)->GetWaveLengthsDescription();
    ASSERT_FALSE(name.empty());
    // Numerator 1 is found by the description of channel 1. A text that fits no channel gives -1,
    // and so does the description of channel 0, since both entries named abc use channel 1.
    EXPECT_EQ(list->IndexOfGeneInfo("abc", name, dtTarget, false), 2);
    EXPECT_EQ(list->IndexOfGeneInfo("abc", name + "x", dtTarget, false), -1);
    EXPECT_EQ(list->IndexOfGeneInfo("abc", Rtl::As<IChannelList>(format)->GetChannelItems(0)->GetWaveLengthsDescription(), dtTarget, false), -1);
}

TEST_F(RelQuantGeneInfoTest, AGeneInfoStreamsItsKeysAndComparesWithoutChannelAndOrigin) {
    AnalysisKit::TKitExperiment* e = NewExperiment();
    Intf<IGeneInfoList> list = Rtl::As<IGeneInfoList>(Make("GeneInfoList"));
    list->AddGeneInfo("HBV", FormatOf(e).get(), 1, dtReference, true);
    Intf<IGeneInfo> info = list->GetGeneInfo(0);
    info->GetSamplePositions()->AddInteger(4);
    info->GetSamplePositions()->AddInteger(9);
    const std::string xml = Xml(Rtl::As<IEMRoot>(info).get());
    std::size_t last = 0;
    for (const char* key : {"\"ChannelRatio\"", "\"RQDataType\">dtReference<", "\"RQSamplePositions\"",
                            "\"RQTargetName\">HBV<", "\"ExternalData\">"}) {
        // The search starts at the front for each key, so a key written too early fails against
        // the position of the one before it.
        const std::size_t at = xml.find(key);
        ASSERT_NE(at, std::string::npos) << key << "\n" << xml;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    Intf<IGeneInfo> back = Rtl::As<IGeneInfo>(Make("GeneInfo"));
    // Loaded in its experiment, whose detection format the channel ratio resolves against.
    BaseStore::uZDXML::XMLStringToObject(xml, Rtl::As<IEMRoot>(back).get(), dynamic_cast<Rtl::TObject*>(e), true, false,
                                         true);
    EXPECT_EQ(back->GetTargetName(), "HBV");
    EXPECT_EQ(back->GetDataType(), dtReference);
    EXPECT_TRUE(back->GetExternalData());
    EXPECT_EQ(back->GetChannelRatio()->GetNumeratorIndex(), 1);
    ASSERT_EQ(back->GetSamplePositions()->GetCount(), 2);
    EXPECT_EQ(back->GetSamplePositions()->GetItems(1), 9);
    auto equivalent = [&] { return Rtl::As<IIntfPersistent>(back)->EquivalentTo(Rtl::As<IIntfPersistent>(info).get()); };
    EXPECT_TRUE(equivalent());
    back->SetExternalData(false);
    // External flag and numerator now both differ from the original and the comparison still
    // holds. The sample positions and the target name do count, as the next edits show.
    back->GetChannelRatio()->SetNumeratorIndex(0);
    EXPECT_TRUE(equivalent());
    back->GetSamplePositions()->AddInteger(11);
    EXPECT_FALSE(equivalent());
    // Index 2 is the 11 just added after 4 and 9. With it gone the lists agree again, so the name
    // in small letters is the one counted difference left.
    back->GetSamplePositions()->Delete(2);
    back->SetTargetName("hbv");
    EXPECT_FALSE(equivalent());
}

TEST_F(RelQuantGeneInfoTest, TheCalibratorInfoTakesHighBeforeLow) {
    Intf<IRelQuantCalibratorInfo> info = Rtl::As<IRelQuantCalibratorInfo>(Make("RelQuantCalibratorInfo"));
    // High 35 stands before low 12. Both are numbers, so swapped arguments would compile and only
    // show in the stored range.
    info->Initialize("A1", "Cal 1", "HBV", 35, 12, 2, true);
    EXPECT_EQ(info->GetSamplePosition(), "A1");
    EXPECT_EQ(info->GetSampleName(), "Cal 1");
    EXPECT_EQ(info->GetTargetName(), "HBV");
    EXPECT_EQ(info->GetCpHigh(), 35);
    EXPECT_EQ(info->GetCpLow(), 12);
    EXPECT_EQ(info->GetChannel(), 2);
    EXPECT_TRUE(info->GetIsExternal());
    Intf<IUpdateGroupInfo> group(static_cast<IUpdateGroupInfo*>(Rtl::New<TUpdateGroupInfo>(dtReference, "HBV", 1)));
    EXPECT_EQ(group->GetDataType(), dtReference);
    EXPECT_EQ(group->GetTargetName(), "HBV");
    EXPECT_EQ(group->GetChannel(), 1);
    // A new update group starts with an empty position list, not with null, so callers can append
    // at once.
    ASSERT_TRUE(group->GetSamplePositions());
    EXPECT_EQ(group->GetSamplePositions()->GetCount(), 0);
}

TEST_F(RelQuantGeneInfoTest, TheWrapperForwardsToTheReferenceAndKeepsItsOwnSubset) {
    AnalysisKit::TKitExperiment* e = NewExperiment();
    AnalysisKit::WriteKitAmplification(e, 4, 12, 0, [](std::int32_t s, std::int32_t a) { return 10.0 * s + a; });
    Intf<ISampleSubset> chosen = e->SampleSubsets()->AddNewItem("Refs", true, true, false);
    Intf<IEMList> samples = e->GetSamples();
    ASSERT_GE(samples->GetCount(), 3);
    // Samples 0 and 2 are chosen and 1 is left out, so a wrapper that took the experiment's whole
    // list would not match the chosen positions.
    chosen->AddSample(Rtl::As<IEMSample>(samples->GetItems(0))->GetPosition(), false);
    chosen->AddSample(Rtl::As<IEMSample>(samples->GetItems(2))->GetPosition(), false);
    Intf<IRelQuantExpDataSource> wrapper = Rtl::As<IRelQuantExpDataSource>(Make("RelQuantExpDataSource"));
    wrapper->Initialize(static_cast<IExperimentDataSource*>(e), chosen.get());
    Intf<IExperimentDataSource> data = Rtl::As<IExperimentDataSource>(wrapper);
    EXPECT_EQ(data->GetRun().get(), e->GetRun().get());
    // Run, samples and sample info are compared by address: the wrapper passes on the reference's
    // own objects. The subset list is the exception, a separate list of the same item class with
    // one subset filled from the chosen one.
    EXPECT_EQ(data->GetSamples().get(), samples.get());
    EXPECT_EQ(data->GetAnlsAndSampleInfo().get(), e->GetAnlsAndSampleInfo().get());
    EXPECT_EQ(Rtl::As<IExperimentDataSourceInfo>(wrapper)->GetName(), intExternalData::SourceName(e));
    Intf<IEMList> subsets = data->GetSubsets();
    ASSERT_TRUE(subsets);
    EXPECT_NE(subsets.get(), e->GetSubsets().get());
    EXPECT_EQ(subsets->GetObjectClass()->GetName(), e->GetSubsets()->GetObjectClass()->GetName());
    ASSERT_EQ(subsets->GetCount(), 1);
    Intf<ISampleSubset> mine = Rtl::As<ISampleSubsetList>(subsets)->GetDefaultSubset();
    EXPECT_EQ(Rtl::As<IEMNamedObject>(mine)->GetName(), "RelQuant Samples");
    EXPECT_EQ(mine->GetSampleList()->GetSamplePositions(), chosen->GetSampleList()->GetSamplePositions());

    // Both stream versions: the subset list under "SubsetList", in version 1 under "Samples".
    const std::string xml = Xml(Rtl::As<IEMRoot>(wrapper).get());
    ASSERT_NE(xml.find("\"SubsetList\""), std::string::npos) << xml;
    ASSERT_NE(xml.find("version=\"2\""), std::string::npos) << xml;
    std::string v1 = xml;
    // The version 1 text is made from the current one. The lengths 12 and 41 are those of the
    // searched strings with their quotes, so an edit to either string must adjust its number, or
    // the replacement cuts the XML in the wrong place.
    v1.replace(v1.find("\"SubsetList\""), 12, "\"Samples\"");
    v1.replace(v1.find("class=\"RelQuantExpDataSource\" version=\"2\""), 41, "class=\"RelQuantExpDataSource\" version=\"1\"");
    for (const std::string& text : {xml, v1}) {
        Intf<IEMRoot> back = Make("RelQuantExpDataSource");
        BaseStore::uZDXML::XMLStringToObject(text, back.get(), dynamic_cast<Rtl::TObject*>(e), true, false, true);
        Intf<IEMList> loaded = Rtl::As<IExperimentDataSource>(back)->GetSubsets();
        ASSERT_EQ(loaded->GetCount(), 1) << text;
        EXPECT_EQ(Rtl::As<IEMNamedObject>(loaded->GetItems(0))->GetName(), "RelQuant Samples");
        EXPECT_EQ(Rtl::As<ISampleSubset>(loaded->GetItems(0))->GetSampleList()->GetSamplePositions(),
                  chosen->GetSampleList()->GetSamplePositions());
        // The loading context became the wrapped source.
        EXPECT_EQ(Rtl::As<IExperimentDataSource>(back)->GetRun().get(), e->GetRun().get());
    }
}

} // namespace RelQuantTests
