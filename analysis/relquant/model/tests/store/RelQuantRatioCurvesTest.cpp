// Ratios from real curve shapes: a plate experiment whose target reads a public plate's curves (calibrator wells
// as they are, unknown wells moved k cycles later) and whose reference reads another public plate's curves, both
// in the unknown and the calibrator wells; either target and reference in wells of their own in one channel, or in
// the same wells in two channels. Genes with the real second-derivative quantification on the real libraries find
// the Cps; with efficiency curves of 2 the normalised ratio of the unknowns is 2^-k. The experiment is filed on a
// Vantor4 daemon in the test's process and loaded back by another session; the genes and the pairing read over it
// are equal to the originals and give the same results.

#include "analysis/quantification/absquant/DLLPCRDetector.h"
#include "analysis/quantification/absquant/impTN3AbsQuantService.h"
#include "analysis/quantification/quant/DLLStdCurveAlgorithm.h"
#include "analysis/relquant/model/impRelQuant.h"
#include "analysis/relquant/model/impRelQuantAnalysis.h"
#include "analysis/relquant/model/impRelQuantProperties.h"
#include "analysis/relquant/model/impZDRelQuantAnalysis.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/samples/intMatLabService.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/uZDXML.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace RelQuantRatioCurvesTests {

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseStore;
using namespace QuantModel;
using namespace RelQuantModel;
using BaseRuntime::IIntfPersistent;
using BaseRuntime::Schema;
using Rtl::Intf;

// Where the genes are: in one channel, the target in wells 0-7 and the reference in wells 8-15; in two channels,
// both in wells 0-7, the target in the first channel and the reference in the second. Wells 0-3 of each gene are
// its calibrators, 4-7 its unknowns.
struct TLayout {
    const char* Name;
    int Channels;
};

void PrintTo(const TLayout& layout, std::ostream* os) { *os << layout.Name; }

class RelQuantRatioCurves : public ::testing::TestWithParam<TLayout> {
protected:
    void SetUp() override {
        try {
            Target = TnTest::ReadPlateCurves(TnTest::PublicDataPath(__FILE__, "public-curves/C317.amp.tsv"));
            Reference = TnTest::ReadPlateCurves(TnTest::PublicDataPath(__FILE__, "public-curves/VIMCFX96_60.tsv"));
        } catch (const std::exception& e) {
            GTEST_SKIP() << e.what();
        }
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"),
                                    Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        Store.Start({"VKT_Experiment_Model", "KORAL_TN3AbsQuantService"});
        Store.LoginAs("admin");
        ResetMathBridgeForTests();
        Store.Framework.Manager->SetUsePackages(true);
        Store.Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Store.Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
        RegisterRelQuantProperties();
    }
    void TearDown() override {
        Kept.clear();
        UnregisterRelQuantProperties();
        AbsQuantModel::TPCRDetectorDLL::Library().Release();
        TStdCurveDLL::Release();
        Bridge = nullptr;
        ResetMathBridgeForTests();
        if (!Target.Curves.empty()) Store.Stop();
    }
    TnTest::TPlateCurves Target, Reference;
    ModelTest::TStoreHarness Store;
    Intf<IMatLabService> Bridge;
    // A relative quantification analysis over the experiment, its genes added by the test: all-to-all pairing by
    // hand, means.
    TRelQuantAnalysis* NewAnalysis(IEMRoot* experiment) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("Rel. Quant. Analysis", nullptr, "RQ");
        Kept.push_back(root);
        auto* analysis = dynamic_cast<TRelQuantAnalysis*>(root->GetObject());
        analysis->SetExpData(Rtl::As<IExperimentDataSource>(Intf<IEMRoot>(experiment)).get());
        analysis->SetPairingRule(prAllToAll);
        analysis->SetManualPairing(true);
        analysis->SetStatMethod(qsMean);
        return analysis;
    }
    std::vector<Intf<Rtl::IInterface>> Kept;
};

TEST_P(RelQuantRatioCurves, UnknownsKCyclesLaterGiveTwoToTheMinusKAlsoOverTheStoredExperiment) {
    constexpr std::int32_t N = 4; // wells of each kind
    const double k = 2.0;
    const int channels = GetParam().Channels;
    const std::size_t cycles = Target.Curves[0].size();
    auto fitted = [&](std::vector<double> c) {
        c.resize(cycles, c.empty() ? 0.0 : c.back());
        return c;
    };
    // Gene g (0 the target, 1 the reference): its channel and first well.
    auto channelOf = [&](std::int32_t g) { return channels == 2 ? g : 0; };
    auto firstOf = [&](std::int32_t g) { return channels == 2 ? 0 : 2 * N * g; };
    std::vector<std::vector<std::vector<double>>> readings(static_cast<std::size_t>(channels));
    for (std::int32_t g = 0; g < 2; ++g) {
        std::vector<std::vector<double>>& wells = readings[static_cast<std::size_t>(channelOf(g))];
        wells.resize(static_cast<std::size_t>(firstOf(g) + 2 * N));
        for (std::int32_t i = 0; i < 2 * N; ++i) {
            const std::vector<double>& curve = (g == 0 ? Target : Reference).Curves[static_cast<std::size_t>(i % N)];
            wells[static_cast<std::size_t>(firstOf(g) + i)] = g == 1 ? fitted(curve) : i < N ? curve : TnTest::ShiftedLater(curve, k);
        }
    }
    Intf<IEMRoot> root = PlateRunKit::NewAmplificationExperiment("Ratio run", "SYBR", static_cast<int>(cycles), channels);
    Kept.push_back(root);
    PlateRunKit::WriteAmplificationReadings(root.get(), readings);
    Intf<IEMExperiment> e = Rtl::As<IEMExperiment>(root);
    Intf<IAnlsAndSampleInfo> info = e->GetAnalysisAndSampleInfo();
    for (std::int32_t g = 0; g < 2; ++g) {
        for (std::int32_t i = 0; i < 2 * N; ++i) {
            Intf<ISampleInfo> sample = info->GetSampleInfo(firstOf(g) + i);
            const std::int32_t c = channelOf(g);
            sample->PropertyByType("Target Name", c)->SetAsString(g == 0 ? "adk" : "ref");
            Rtl::As<IRelQuantTargetTypeProperty>(sample->PropertyByType("Target Type", c))->SetTargetType(g == 0 ? dtTarget : dtReference);
            Rtl::As<IQuantSampleTypeProperty>(sample->PropertyByType("Quantification Sample Type", c))
                ->SetSampleType(i < N ? qsPosCalibrator : qsUnknown);
        }
    }
    Intf<IRelQuantSetup> setup = Rtl::As<IRelQuantSetup>(Schema()->CreateObject("RelQuantSetup", nullptr, ""));
    setup->Initialize(static_cast<Rtl::IInterface*>(e.get()),
                      e->GetAnalysisTypes()->FindAnalysisType(AbsQuantModel::TTN3AbsQuantService::AnalysisName).get());
    setup->SetSubset(Rtl::Supports<ISampleSubsetList>(Rtl::As<IExperimentDataSource>(root)->GetSubsets())->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    TRelQuantAnalysis* analysis = NewAnalysis(root.get());
    ASSERT_NE(analysis, nullptr);
    for (std::int32_t g = 0; g < 2; ++g) {
        Intf<IGeneInfo> gene = Rtl::As<IGeneInfo>(intDUDuvModelSvc::ExpModel()->CreateObject("GeneInfo", nullptr, ""));
        gene->GetChannelRatio()->Initialize(Rtl::As<IExperimentDataSource>(root)->GetRun()->GetProtocol()->GetPrograms()->GetDetectionFormat().get(), true, false);
        gene->GetChannelRatio()->SetNumeratorIndex(channelOf(g));
        gene->SetTargetName(g == 0 ? "adk" : "ref");
        gene->SetDataType(g == 0 ? dtTarget : dtReference);
        // Both genes have as many wells: in one channel two subsets of one size over other wells.
        const std::int32_t count = 2 * N;
        for (std::int32_t w = firstOf(g); w < firstOf(g) + count; ++w) gene->GetSamplePositions()->AddInteger(w);
        const std::int32_t at = analysis->GetData()->AddData(setup.get(), gene.get());
        Intf<IRelQuantData> data = analysis->GetData()->GetData(at);
        data->GetQuant()->GetStandardCurve()->SetCurveType(ctEfficiency);
        data->SetEfficiency(2.0);
        auto* quant = dynamic_cast<TBaseAnalysis*>(Rtl::As<IEMRoot>(data->GetQuant())->GetObject());
        ASSERT_NE(quant, nullptr);
        quant->Calculate(false);
        Rtl::TStrings* errors = quant->GetErrorList();
        ASSERT_EQ(quant->GetCalculationState(), csCalculated) << (errors && errors->Count() ? errors->Get(0) : std::string());
        ASSERT_EQ(data->GetSampleCount(), count);
        ASSERT_EQ(data->GetChannelIndex(), channelOf(g));
    }
    Intf<IRelQuantPairing> pairing = Rtl::As<IRelQuantPairing>(intDUDuvModelSvc::ExpModel()->CreateObject("Pairing", nullptr, ""));
    pairing->Initialize(analysis);
    for (std::int32_t d = 0; d < 2; ++d) {
        Intf<IRelQuantData> data = analysis->GetData()->GetData(d);
        for (std::int32_t i = 0; i < data->GetSampleCount(); ++i) pairing->AddSample(data->GetSample(i).get(), d);
    }
    std::string reason;
    ASSERT_TRUE(pairing->IsValid(reason)) << reason;
    Intf<IRelQuantResultContainer> container =
        Rtl::As<IRelQuantResultContainer>(intDUDuvModelSvc::ExpModel()->CreateObject("ResultContainer", nullptr, ""));
    container->AddPairing(pairing.get(), true);
    container->Calculate();
    ASSERT_EQ(container->GetList()->GetCount(), 2);
    Intf<IRelQuantResult> unknown = container->GetList()->GetResults(1);
    EXPECT_EQ(unknown->GetControlStatus(rstNormalized), rsValid);
    Intf<IRelQuantResult> calibrator = container->GetList()->GetResults(0);
    EXPECT_NEAR(unknown->GetNormalizedRatio() / std::pow(2.0, -k), 1, 0.1) << unknown->GetNormalizedRatio();
    EXPECT_GT(unknown->GetReferenceCp(), 0);
    // The Cps moved by k cycles: the target side's mean Cp.
    EXPECT_NEAR(unknown->GetTargetCp() - calibrator->GetTargetCp(), k, 0.15);

    // Filed on the store and loaded back by another session: the genes and the pairing read over the loaded
    // experiment are equal to the ones they were written from, and give the same results.
    Rtl::As<IEMExperiment>(root)->SetisInitialized(true);
    ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(root.get(), "made"));
    Intf<IEMRoot> loaded = Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(Rtl::As<IEMPersistent>(root)->GetUID()));
    ASSERT_TRUE(loaded);
    ASSERT_NE(loaded.get(), root.get());
    Kept.push_back(loaded);
    TRelQuantAnalysis* again = NewAnalysis(loaded.get());
    for (std::int32_t d = 0; d < 2; ++d) {
        Intf<IEMRoot> original = Rtl::As<IEMRoot>(analysis->GetData()->GetData(d));
        const std::string xml = BaseStore::uZDXML::ObjectToXMLString(original.get(), false, true, false, 0);
        Intf<IEMRoot> back = intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantData", nullptr, "");
        BaseStore::uZDXML::XMLStringToObject(xml, back.get(), loaded->GetObject(), true, false, true);
        EXPECT_TRUE(Rtl::As<IIntfPersistent>(back)->EquivalentTo(Rtl::As<IIntfPersistent>(original).get())) << d;
        EXPECT_EQ(Rtl::As<IRelQuantData>(back)->GetSampleCount(), Rtl::As<IRelQuantData>(original)->GetSampleCount());
        Rtl::As<IEMList>(again->GetData())->Add(back.get(), true);
        auto* quant = dynamic_cast<TBaseAnalysis*>(Rtl::As<IEMRoot>(Rtl::As<IRelQuantData>(back)->GetQuant())->GetObject());
        ASSERT_NE(quant, nullptr);
        quant->Calculate(false);
        ASSERT_EQ(quant->GetCalculationState(), csCalculated);
    }
    const std::string pairingXml = BaseStore::uZDXML::ObjectToXMLString(Rtl::As<IEMRoot>(pairing).get(), false, true, false, 0);
    Intf<IEMRoot> pairingBack = intDUDuvModelSvc::ExpModel()->CreateObject("Pairing", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(pairingXml, pairingBack.get(), dynamic_cast<Rtl::TObject*>(again), true, false, true);
    EXPECT_TRUE(Rtl::As<IIntfPersistent>(pairingBack)->EquivalentTo(Rtl::As<IIntfPersistent>(pairing).get()));
    Intf<IRelQuantResultContainer> results =
        Rtl::As<IRelQuantResultContainer>(intDUDuvModelSvc::ExpModel()->CreateObject("ResultContainer", nullptr, ""));
    results->AddPairing(Rtl::As<IRelQuantPairing>(pairingBack).get(), true);
    results->Calculate();
    ASSERT_EQ(results->GetList()->GetCount(), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
        Intf<IRelQuantResult> now = results->GetList()->GetResults(i), before = container->GetList()->GetResults(i);
        // The Cps found again over the loaded readings agree to rounding (not bit for bit).
        for (auto [a, b] : {std::pair{now->GetTargetCp(), before->GetTargetCp()},
                            std::pair{now->GetReferenceCp(), before->GetReferenceCp()},
                            std::pair{now->GetConcentrationRatio(), before->GetConcentrationRatio()},
                            std::pair{now->GetNormalizedRatio(), before->GetNormalizedRatio()}})
            EXPECT_NEAR(a / b, 1, 1e-12) << i;
        EXPECT_EQ(now->GetControlStatus(rstNormalized), before->GetControlStatus(rstNormalized)) << i;
        EXPECT_EQ(now->GetPairingName(), before->GetPairingName()) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RelQuantRatioCurves,
                         ::testing::Values(TLayout{"OneChannel", 1}, TLayout{"TwoChannels", 2}),
                         [](const ::testing::TestParamInfo<TLayout>& layout) { return std::string(layout.param.Name); });

} // namespace RelQuantRatioCurvesTests
