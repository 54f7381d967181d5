// The visitors of the genes, driven by a relative quantification analysis over real gene data: the pairing
// visitor's groupings (replicates under their base, "Calibrator", negatives and standards left out, 7178), the
// result visitor's replicates, and the sample-type array of one channel.

#include "analysis/relquant/model/impRelQuant.h"
#include "analysis/relquant/model/impZDRelQuantAnalysis.h"
#include "analysis/relquant/model/tests/RelQuantDataKit.h"

namespace RelQuantTests {

// Adds to the data fixture what a visitor needs: samples with roles, and one analysis with genes.
// NewAnalysis has to run before Add, which works on the analysis it stored.
class RelQuantVisitorTest : public RelQuantDataTest {
protected:
    // Target type, sample type and target name of a sample in channel 0.
    void Role(TKitExperiment* e, std::int32_t p, TRelQuantDataType type, TQuantSampleType kind, const std::string& target,
              std::int32_t channel = 0) {
        Rtl::As<IRelQuantTargetTypeProperty>(Property(e, p, "Target Type", channel))->SetTargetType(type);
        Rtl::As<IQuantSampleTypeProperty>(Property(e, p, "Quantification Sample Type", channel))->SetSampleType(kind);
        Property(e, p, "Target Name", channel)->SetAsString(target);
    }
    // An analysis of the experiment whose genes the test adds itself.
    TRelQuantAnalysis* NewAnalysis(TKitExperiment* e) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("Rel. Quant. Analysis", nullptr, "RQ");
        // Keep owns the analysis; the Analysis member is a plain pointer into it.
        Keep.push_back(root);
        Analysis = dynamic_cast<TRelQuantAnalysis*>(root->GetObject());
        Analysis->SetExpData(e);
        return Analysis;
    }
    void Add(TRelQuantData* data) {
        // The order of the Add calls gives the data index that visitors report: the first gene is
        // 0, the second 1.
        Rtl::As<IEMList>(Analysis->GetData())->Add(Rtl::As<IEMRoot>(Intf<IRelQuantData>(data)).get(), true);
    }
    TRelQuantAnalysis* Analysis = nullptr;
};

TEST_F(RelQuantVisitorTest, ThePairingVisitorFilesUnknownsUnderTheirBaseAndCalibratorsUnderCalibrator) {
    TKitExperiment* e = NewExperiment();
    NewAnalysis(e);
    for (std::int32_t p : {1, 2}) Rtl::As<IGeneralReplicateProperty>(Property(e, p, "Replicate of", -1))->SetReplOf(0);
    // Sample 0 names itself as its base, so samples 0, 1 and 2 form one replicate group with base
    // position 0.
    Rtl::As<IGeneralReplicateProperty>(Property(e, 0, "Replicate of", -1))->SetReplOf(0);
    Property(e, 0, "Sample Name", -1)->SetAsString("Liver");
    for (std::int32_t p : {0, 1, 2}) Role(e, p, dtTarget, qsUnknown, "adk");
    Role(e, 3, dtTarget, qsPosCalibrator, "adk");
    Role(e, 4, dtTarget, qsNegative, "adk");
    Role(e, 5, dtTarget, qsStandard, "adk");
    Role(e, 6, dtReference, qsPosCalibrator, "gyrB");
    Role(e, 7, dtNone, qsUnknown, "other");
    // The gene adk below lists 0, 3, 4 and 5 but not 1 and 2, which belong to it as replicates of
    // 0.
    Add(NewData(e, GeneOf(e, "adk", dtTarget, {0, 3, 4, 5}).get()));
    Add(NewData(e, GeneOf(e, "gyrB", dtReference, {6, 7}).get()));
    Intf<TPairingVisitor> visitor(Rtl::New<TPairingVisitor>());
    // No sample list is passed: this visitor finds the samples in the genes themselves.
    Analysis->VisitData(visitor.get(), nullptr);
    // Three replicates of one unknown: one location under the base's position and name.
    Intf<ITargetGrouping> adk = visitor->GetTarget()->FindTargetGrouping("adk");
    ASSERT_TRUE(adk);
    // One grouping for the whole target also shows that the negative at 4 and the standard at 5
    // were not filed as unknowns.
    ASSERT_EQ(Rtl::As<IEMList>(adk->GetSampleGroupings())->GetCount(), 1);
    Intf<ISampleGrouping> liver = adk->GetSampleGroupings()->GetSampleGrouping(0);
    EXPECT_EQ(liver->GetSampleName(), "Liver");
    ASSERT_EQ(Rtl::As<IEMList>(liver->GetSampleLocations())->GetCount(), 1);
    EXPECT_EQ(liver->GetSampleLocations()->GetPairingSampleInfo(0)->GetBasePosition(), 0);
    EXPECT_EQ(liver->GetSampleLocations()->GetPairingSampleInfo(0)->GetDataIndex(), 0);
    // The calibrators; the negative and the standard nowhere; a sample of no data type not filed.
    Intf<ITargetGrouping> calibrator = visitor->GetTargetCalib()->FindTargetGrouping("adk");
    ASSERT_TRUE(calibrator);
    // Calibrators are grouped under this fixed text and not under their sample name, unlike the
    // unknown filed as "Liver".
    Intf<ISampleGrouping> group = calibrator->GetSampleGroupings()->FindSampleGrouping("Calibrator");
    ASSERT_TRUE(group);
    ASSERT_EQ(Rtl::As<IEMList>(group->GetSampleLocations())->GetCount(), 1);
    EXPECT_EQ(group->GetSampleLocations()->GetPairingSampleInfo(0)->GetBasePosition(), 3);
    Intf<ITargetGrouping> reference = visitor->GetRefCalib()->FindTargetGrouping("gyrB");
    ASSERT_TRUE(reference);
    Intf<ISampleGrouping> refGroup = reference->GetSampleGroupings()->FindSampleGrouping("Calibrator");
    ASSERT_TRUE(refGroup);
    // gyrB was added second, so its calibrator carries data index 1.
    EXPECT_EQ(refGroup->GetSampleLocations()->GetPairingSampleInfo(0)->GetDataIndex(), 1);
    // Of gyrB's two samples, 6 is a calibrator and goes to the calibrator list, and 7 has no data
    // type, so no reference unknown remains.
    EXPECT_EQ(Rtl::As<IEMList>(visitor->GetRef())->GetCount(), 0);
    EXPECT_FALSE(visitor->GetTarget()->FindTargetGrouping("other"));
}

TEST_F(RelQuantVisitorTest, ATargetUsedAsTargetAndAsReferenceRaises7178) {
    TKitExperiment* e = NewExperiment();
    NewAnalysis(e);
    // (In one channel a target name has one target type: the sample table carries it to the target's samples.)
    Role(e, 0, dtTarget, qsUnknown, "adk");
    Role(e, 1, dtReference, qsUnknown, "adk", 1);
    // The target gene is added first, so "adk" is already filed as a target when the visit reaches
    // the reference gene and raises the exception.
    Add(NewData(e, GeneOf(e, "adk", dtTarget, {0}).get()));
    Add(NewData(e, GeneOf(e, "adk", dtReference, {1}, 1).get()));
    Intf<TPairingVisitor> visitor(Rtl::New<TPairingVisitor>());
    try {
        Analysis->VisitData(visitor.get(), nullptr);
        FAIL() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7178);
        EXPECT_EQ(x.Severity(), NelkoES_Warning);
        EXPECT_EQ(std::string(x.Message()), "Target \"adk\" is used in both target and reference samples.");
    }
    // What was collected before stays.
    EXPECT_TRUE(visitor->GetTarget()->FindTargetGrouping("adk"));
}

TEST_F(RelQuantVisitorTest, TheResultVisitorListsTheIncludedReplicatesOfItsGenesSamples) {
    TKitExperiment* e = NewExperiment();
    NewAnalysis(e);
    for (std::int32_t p : {1, 2}) Rtl::As<IGeneralReplicateProperty>(Property(e, p, "Replicate of", -1))->SetReplOf(0);
    for (std::int32_t p : {0, 1, 2, 5}) Role(e, p, dtTarget, qsUnknown, "adk");
    TRelQuantData* data = NewData(e, GeneOf(e, "adk", dtTarget, {0, 5}).get());
    // gyrB goes in before adk, so that adk gets data index 1. With index 0 a visitor that ignored
    // the index could not be told from a correct one.
    Add(NewData(e, GeneOf(e, "gyrB", dtReference, {6}).get()));
    Add(data);
    const double cps[] = {20.5, 21.0, 21.5};
    for (std::int32_t p : {0, 1, 2}) {
        // A position on the plate is not the sample's index in the gene's list, so it is
        // translated first; p also picks the value from cps.
        auto quant = data->GetQuant()->GetQuantSample(data->GetQuant()->GetSampleList()->IndexOfPosition(p));
        Rtl::As<IQuantAnalysisSampleConvert>(quant)->SetCp(cps[p]);
        Rtl::As<IQuantAnalysisSampleConvert>(quant)->SetCall(p == 2 ? pdcUncertain : pdcPositive);
    }
    // Excluding position 1 leaves 0 and 2 of the three replicates, which accounts for the two
    // results expected below.
    data->GetQuant()->GetQuantSample(data->GetQuant()->GetSampleList()->IndexOfPosition(1))->SetIsIncluded(false);
    Intf<IPairingSampleInfoList> samples = Rtl::As<IPairingSampleInfoList>(
        intDUDuvModelSvc::ExpModel()->CreateObject("PairSampleInfoList", nullptr, ""));
    // The entry names base position 0 of data index 1. The visitor expands it to the replicates 0,
    // 1 and 2, then leaves out the excluded one.
    samples->AddSampleInfo(0, 1, 0);
    samples->AddSampleInfo(5, 0, 0); // another gene's index: not this gene's
    Intf<TResultVisitor> visitor(Rtl::New<TResultVisitor>());
    Analysis->VisitData(visitor.get(), samples.get());
    Intf<IQblInterfaceList> results = Rtl::As<IQblInterfaceList>(visitor->GetResults());
    ASSERT_EQ(results->GetCount(), 2);
    Intf<IResultsInfo> first = visitor->GetResults()->GetItems(0), second = visitor->GetResults()->GetItems(1);
    EXPECT_EQ(first->GetPosition(), 0);
    EXPECT_EQ(first->GetDataIndex(), 1);
    EXPECT_EQ(first->GetCp(), 20.5);
    EXPECT_EQ(first->GetTarget(), "adk");
    EXPECT_EQ(second->GetPosition(), 2);
    EXPECT_EQ(second->GetCall(), pdcUncertain);
    // A second visit adds to the same list.
    Analysis->VisitData(visitor.get(), samples.get());
    // Two results from each visit make 4. Whoever wants the results of one visit alone needs a
    // fresh visitor.
    EXPECT_EQ(Rtl::As<IQblInterfaceList>(visitor->GetResults())->GetCount(), 4);
}

TEST_F(RelQuantVisitorTest, TheSampleTypeArrayOfOneChannel) {
    TKitExperiment* e = NewExperiment();
    NewAnalysis(e);
    Role(e, 1, dtTarget, qsStandard, "adk");
    Role(e, 2, dtTarget, qsPosCalibrator, "adk");
    Role(e, 3, dtTarget, qsUnknown, "adk");
    Add(NewData(e, GeneOf(e, "adk", dtTarget, {1, 2, 3}).get()));
    Add(NewData(e, GeneOf(e, "gyrB", dtReference, {5, 6}, 1).get()));
    Intf<TSampleTypeVisitor> visitor(Rtl::New<TSampleTypeVisitor>());
    // No channel has been set yet, and the result is that of channel 0, where adk lies.
    Analysis->VisitData(visitor.get(), nullptr);
    const TQuantSampleTypeArray types = visitor->GetSampleTypes();
    ASSERT_EQ(types.size(), 8u);
    // The array has one entry per position. Positions that no gene of the channel covers, such as
    // 0 and 4, hold qsNegative, so this value alone does not prove that a sample is a negative
    // control.
    const TQuantSampleType expected[] = {qsNegative, qsStandard, qsPosCalibrator, qsUnknown,
                                         qsNegative, qsNegative, qsNegative, qsNegative};
    for (std::size_t p = 0; p < 8; ++p) EXPECT_EQ(types[p], expected[p]) << p;
    // Channel 1: only the reference gene's samples.
    visitor->SetChannelIndex(1);
    Analysis->VisitData(visitor.get(), nullptr);
    EXPECT_EQ(visitor->GetSampleTypes()[3], qsNegative);
    // The test gives sample 5 no role; it reads as qsUnknown because gyrB covers it in this
    // channel.
    EXPECT_EQ(visitor->GetSampleTypes()[5], qsUnknown);
}

} // namespace RelQuantTests
