// The melt analysis base: the melt vocabulary, the analysis's settings, invalidation rules, sorting and
// calculation through a Tm calculator of the test's own, and the melt samples with their stream format.

#include "analysis/framework/impAnlsCalculator.h"
#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/melting/melt/impZDMeltAnalysis.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impCalculator.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

namespace MeltAnalysisTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace MeltModel;

// ---- The melt vocabulary

TEST(MeltVocabulary, ChemistryDescriptionsCallTextsAndOneByteValues) {
    EXPECT_EQ(sizeof(TMeltChemistryType), 1u);
    EXPECT_EQ(sizeof(TMeltDetectorCall), 1u);
    const std::pair<TMeltChemistryType, const char*> chemistries[] = {
        {mcNormal, "Twinmark"}, {mcSyberGreen, "SYBR Green"}, {mcSolomark, "Solomark"}};
    for (const auto& [c, text] : chemistries) EXPECT_EQ(ChemistryDescription(c), text);
    EXPECT_EQ(ChemistryDescription(static_cast<TMeltChemistryType>(3)), "");
    const std::pair<TMeltDetectorCall, const char*> calls[] = {
        {mdcPositive, "Positive"}, {mdcNegative, "Negative"}, {mdcWeaklyPositive, "Weakly Positive"}, {mdcNone, "No Call"}};
    for (const auto& [c, text] : calls) {
        EXPECT_EQ(MeltCallText(c), text);
        std::int64_t back = -1;
        ASSERT_TRUE(Rtl::FindIdentToInt(Rtl::TypeInfo<TMeltDetectorCall>())(text, back)) << text;
        EXPECT_EQ(back, static_cast<std::int64_t>(c));
    }
    TMeltDetectorCallArray grown(2);
    grown.resize(4);
    for (TMeltDetectorCall c : grown) EXPECT_EQ(c, mdcPositive);
}

TEST(MeltVocabulary, ValidMeltProgramWantsAMeltOrCompensationModeAndAcquisitions) {
    struct TCase {
        const char* Mode;
        bool Acquires;
        bool Valid;
    };
    const TCase cases[] = {{"Melting Curves", true, true},     {"Color Compensation", true, true},
                           {"Melting Curves", false, false},   {"Color Compensation", false, false},
                           {"melting curves", true, false},    {"Quantification", true, false},
                           {"Melting Curves ", true, false},   {"", true, false}};
    for (const TCase& c : cases) {
        Intf<TKitProgram> p(Rtl::New<TKitProgram>());
        p->Mode = c.Mode;
        p->Acquires = c.Acquires;
        EXPECT_EQ(ValidMeltProgram(p.get()), c.Valid) << "'" << c.Mode << "' " << c.Acquires;
    }
    EXPECT_FALSE(ValidMeltProgram(nullptr));
}

// ---- A Tm calculator of the test: per position of the subset, what the test set for it

class TTestTMInput : public TMeltInput, public ITMInput {
    TN_CLASS(TTestTMInput, TMeltInput, ITMInput)
    TN_FORWARD_IINTERFACE(TMeltInput)
public:
    TMeltChemistryType GetChemistry() override { return Chemistry; }
    std::int32_t GetMaxPeaks() override { return MaxPeaks; }
    std::int32_t GetNumPoints() override { return NumPoints; }
    std::int32_t GetSensitivity() override { return Sensitivity; }
    void SetChemistry(TMeltChemistryType v) override { Chemistry = v; }
    void SetMaxPeaks(std::int32_t v) override { MaxPeaks = v; }
    void SetNumPoints(std::int32_t v) override { NumPoints = v; }
    void SetSensitivity(std::int32_t v) override { Sensitivity = v; }
    TMeltChemistryType Chemistry = mcNormal;
    std::int32_t MaxPeaks = 0, NumPoints = 0, Sensitivity = 0;
};

class TTestTMData : public BaseModel::TBaseOutputData, public ITMData {
    TN_CLASS(TTestTMData, BaseModel::TBaseOutputData, ITMData, IBaseTMData)
    TN_FORWARD_IINTERFACE(BaseModel::TBaseOutputData)
public:
    TTestTMData() = default;
    TTestTMData(std::int32_t position, std::vector<double> tms, std::vector<bool> shoulders, std::int32_t count,
                TMeltDetectorCall call)
        : TBaseOutputData(position, true, std::string()), Tms(std::move(tms)), Shoulders(std::move(shoulders)),
          Count(count), Call(call) {}
    std::string GetError() override { return TBaseOutputData::GetError(); }
    bool GetHasData() override { return TBaseOutputData::GetHasData(); }
    std::int32_t GetPosition() override { return TBaseOutputData::GetPosition(); }
    std::vector<double> GetAreas() override { return {}; }
    std::vector<double> GetHeights() override { return {}; }
    std::vector<bool> GetShoulders() override { return Shoulders; }
    std::int32_t GetTMCount() override { return Count; }
    std::vector<double> GetWidths() override { return {}; }
    TMeltDetectorCall GetCall() override { return Call; }
    std::vector<double> GetDiffMeltingCurve() override { return {3, 5, 4}; }
    std::vector<double> GetDiffMeltingTemps() override { return {70, 71, 72}; }
    std::vector<double> GetTMs() override { return Tms; }
    std::vector<double> Tms;
    std::vector<bool> Shoulders;
    std::int32_t Count = 0;
    TMeltDetectorCall Call = mdcNone;
};

class TTestTMOutput : public BaseModel::TListOutput, public ITMOutput {
    TN_CLASS(TTestTMOutput, BaseModel::TListOutput, ITMOutput)
    TN_FORWARD_IINTERFACE(BaseModel::TListOutput)
public:
    std::string GetCalculationError() override { return Error; }
    std::int32_t GetCount() override { return TListOutput::GetCount(); }
    Intf<ITMData> GetData(std::int32_t index) override { return Rtl::As<ITMData>(GetItems(index)); }
    bool GetHasCalculationError() override { return !Error.empty(); }
    std::string Error;
};

class TTestTmCalculator : public TChannelCalculator {
    TN_CLASS(TTestTmCalculator, TChannelCalculator)
public:
    // Tm count of every position (its Tms: 60 + 10 i, shoulder flags alternating from the second).
    inline static std::int32_t Count = 1;
    inline static std::string Error;
    inline static std::atomic<int> Runs{0};
    inline static std::int32_t LastMaxPeaks = 0, LastNumPoints = 0, LastSensitivity = 0;
    inline static TMeltChemistryType LastChemistry = mcNormal;
    std::string RegistrationName() override { return "TmCalculator"; }
    std::string GetDataVersion() override { return "1"; }
    Intf<ICalcInput> CreateInput() override {
        return Intf<ICalcInput>(static_cast<ICalcInput*>(Rtl::New<TTestTMInput>()));
    }

protected:
    void BeforeCalculate(ICalcInput* input) override {
        TChannelCalculator::BeforeCalculate(input);
        Intf<ITMInput> tm = Rtl::Supports<ITMInput>(input);
        LastMaxPeaks = tm->GetMaxPeaks();
        LastChemistry = tm->GetChemistry();
        LastNumPoints = tm->GetNumPoints();
        LastSensitivity = tm->GetSensitivity();
    }
    void DoCalculate(Intf<ICalcResults>& results) override {
        ++Runs;
        results = Intf<ICalcResults>(static_cast<ICalcResults*>(Rtl::New<TSampleResults>()));
    }
    Intf<ICalcOutput> CreateOutput(ICalcResults*) override {
        auto* out = Rtl::New<TTestTMOutput>();
        Intf<ICalcOutput> result(static_cast<ICalcOutput*>(static_cast<TCalcOutput*>(out)));
        out->Error = Error;
        std::vector<double> tms;
        std::vector<bool> shoulders;
        for (std::int32_t i = 0; i < Count; ++i) {
            tms.push_back(60 + 10.0 * i);
            shoulders.push_back(i % 2 == 1);
        }
        for (std::int32_t p : SubsetPositions())
            out->Add(static_cast<TBaseOutputData*>(
                Rtl::New<TTestTMData>(p, tms, shoulders, Count, p % 2 ? mdcNegative : mdcPositive)));
        return result;
    }
};

class TKitMeltAnalysis : public TEMBaseMeltAnalysis {
    TN_CLASS(TKitMeltAnalysis, TEMBaseMeltAnalysis)
public:
    std::string GetSampleClass() override { return "MeltKitSample"; }
    std::uint16_t GetClassVersion() override { return ClassVersion; }
    inline static std::uint16_t ClassVersion = 2;
    void Calc() { DoCalculate(); }
    void UseCC(IColorCompensation* cc) { SetCCPrim(cc); }
    void PropertyChanged(BaseModel::ISampleProperty* property, const std::string& names) {
        DoSamplePropertyChanged(property, names, mtUpdate);
    }
};

class TKitMeltSample : public TMeltAnalysisSample {
    TN_CLASS(TKitMeltSample, TMeltAnalysisSample)
public:
    std::string GetSampleTypeDesc() override { return "Kit melt"; }
};

inline const Rtl::TClassRegistrar RegisterTestTmCalculator(TTestTmCalculator::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitMeltAnalysis(TKitMeltAnalysis::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitMeltSample(TKitMeltSample::StaticClass());
inline const TModelClassIdsRegistrar KitMeltClassIds({
    {"MeltKitAnalysis", "Kit Melt", "Other", &TKitMeltAnalysis::StaticClass()},
    {"MeltKitSample", "Melt sample of the tests", "Other", &TKitMeltSample::StaticClass()},
});

// Melt readings of program 0 (in melting-curve mode): reading j of sample p at 60 + j degrees.
class MeltAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        TKitRun::ProgramCount = 2;
        Rtl::RegisterClassAlias(TTestTmCalculator::StaticClass(), "TmCalculator");
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("MeltKitAnalysis").get(),
                                                                "Kit Melt", "AnlsKitExperiment", {});
        TTestTmCalculator::Count = 1;
        TTestTmCalculator::Error.clear();
        TKitMeltAnalysis::ClassVersion = 2;
    }
    void TearDown() override {
        Experiments.clear();
        intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("MeltKitAnalysis", "Kit Melt");
        Rtl::UnRegisterClassAlias(TTestTmCalculator::StaticClass(), "TmCalculator");
        Service = nullptr;
    }
    TKitExperiment* NewMeltExperiment(std::int32_t samples, const char* mode = "Melting Curves") {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        Experiments.push_back(root);
        for (auto& p : e->Run()->Programs) p->Mode = mode;
        Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
        Intf<IAcquisitionStore> acquisitions = Rtl::As<IAcquisitionStore>(store);
        acquisitions->Initialize(samples, 3);
        for (std::uint32_t j = 0; j < 5; ++j) {
            TCycle* cycle = Rtl::New<TCycle>();
            cycle->ProgramNo = 0;
            cycle->CycleNo = j + 1;
            for (std::int32_t p = 0; p < samples; ++p)
                for (std::uint32_t c = 0; c < 3; ++c) {
                    auto* reading = Rtl::New<TFloatFloAcquisition>();
                    reading->SampleNo = static_cast<std::uint32_t>(p);
                    reading->Channel = c;
                    reading->Temperature = 64.0 - j; // taken while heating backwards: sorting turns it round
                    reading->Fluor = 100.0 * p + j;
                    cycle->AddAcquisition(reading);
                }
            acquisitions->AddCycle(cycle, false);
        }
        e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
        e->Run()->CompletedProgramNo = 1;
        return e;
    }
    TKitMeltAnalysis* AddMelt(TKitExperiment* e, std::int32_t program = 0) {
        Intf<IProgramSetupInfo> setup =
            Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("MeltKitAnalysis").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(program);
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("MeltKitAnalysis").get(), setup.get());
        return ObjectOf<TKitMeltAnalysis>(a);
    }
    static std::string ErrorOf(TKitMeltAnalysis* a) {
        return a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : std::string("no error");
    }
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    std::vector<Intf<IEMRoot>> Experiments;
};

// Counts the changes the analysis announces, by name.
struct TChangeCounter {
    explicit TChangeCounter(TKitMeltAnalysis* a) : Root(a->AsEMRoot()) {
        Handler = TModificationEvent::Bind<&TChangeCounter::Seen>(this);
        Root->AddModifiedHandler(Handler);
    }
    ~TChangeCounter() { Root->RemoveModifiedHandler(Handler); }
    void Seen(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType type) {
        if (type == mtUpdate) Names.push_back(name);
    }
    int Count(const std::string& name) const { return static_cast<int>(std::count(Names.begin(), Names.end(), name)); }
    IEMRoot* Root;
    TModificationEvent Handler;
    std::vector<std::string> Names;
};

TEST_F(MeltAnalysisTest, ANewAnalysisHasItsDefaultsAndSortsTheRawCurvesWithoutCalculating) {
    TKitExperiment* e = NewMeltExperiment(3);
    TKitMeltAnalysis* a = AddMelt(e);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetMaxPeaks(), 2);
    EXPECT_EQ(a->GetCalcPeaks(), 0);
    EXPECT_EQ(a->GetChemistryType(), mcNormal);
    EXPECT_EQ(a->GetChemistryDesc(), "Twinmark");
    a->Prepare();
    const int runs = TTestTmCalculator::Runs;
    Intf<IMeltAnalysisSample> s = a->GetMeltSample(2);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetTemperatures(), (std::vector<double>{60, 61, 62, 63, 64}));
    EXPECT_EQ(s->GetMeltingCurve(), (std::vector<double>{204, 203, 202, 201, 200}));
    EXPECT_EQ(TTestTmCalculator::Runs, runs);
    EXPECT_TRUE(a->ValidProgram(e->Run()->Programs[0].get()));
    e->Run()->Programs[1]->Mode = "Quantification";
    EXPECT_FALSE(a->ValidProgram(e->Run()->Programs[1].get()));
}

TEST_F(MeltAnalysisTest, WithoutASelectedProgramNothingIsSortedOrCalculatedAndNoErrorRaised) {
    TKitExperiment* e = NewMeltExperiment(3);
    TKitMeltAnalysis* a = AddMelt(e);
    ASSERT_NE(a, nullptr);
    a->GetProgramInfo()->SetSelectedProgram(-1);
    Rtl::As<IEMRoot>(a->GetMeltSample(0))->Clear(false, false);
    const int runs = TTestTmCalculator::Runs;
    a->SetIsDirty(true);
    EXPECT_NO_THROW(a->Calc());
    EXPECT_FALSE(a->SortData());
    EXPECT_EQ(TTestTmCalculator::Runs, runs);
    EXPECT_TRUE(a->GetMeltSample(0)->GetTemperatures().empty());
}

TEST_F(MeltAnalysisTest, CalculationAppliesTheTmOutputAndCountsPeaksUpToMaxPeaks) {
    struct TCase {
        std::int32_t Count, MaxPeaks, Expected;
    };
    const TCase cases[] = {{4, 2, 2}, {1, 6, 1}, {3, 6, 3}, {0, 2, 0}};
    for (const TCase& c : cases) {
        TKitExperiment* e = NewMeltExperiment(3);
        TKitMeltAnalysis* a = AddMelt(e);
        ASSERT_NE(a, nullptr);
        a->SetMaxPeaks(c.MaxPeaks);
        a->SetChemistryType(mcSolomark);
        TTestTmCalculator::Count = c.Count;
        a->Calculate(false);
        ASSERT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
        EXPECT_EQ(a->GetCalcPeaks(), c.Count);
        EXPECT_EQ(a->GetCalcPeakCount(), c.Expected) << c.Count << " " << c.MaxPeaks;
        // The input got the analysis's settings.
        EXPECT_EQ(TTestTmCalculator::LastMaxPeaks, c.MaxPeaks);
        EXPECT_EQ(TTestTmCalculator::LastChemistry, mcSolomark);
        EXPECT_EQ(TTestTmCalculator::LastNumPoints, 128);
        EXPECT_EQ(TTestTmCalculator::LastSensitivity, 2);
        Intf<IMeltAnalysisSample> s = a->GetMeltSample(1);
        EXPECT_EQ(s->GetTms().size(), static_cast<std::size_t>(c.Count));
        EXPECT_EQ(ObjectOf<TMeltAnalysisSample>(Intf<IEMRoot>(Rtl::As<IEMRoot>(s)))->GetCall(), mdcNegative);
        EXPECT_EQ(s->GetDiffMeltingCurves(), (std::vector<double>{3, 5, 4}));
        // Invalidation starts the count again.
        a->InvalidateCalculation();
        EXPECT_EQ(a->GetCalcPeaks(), 0);
    }
}

TEST_F(MeltAnalysisTest, ACalculationErrorRaises7024AfterTheOutputWasApplied) {
    TKitExperiment* e = NewMeltExperiment(2);
    TKitMeltAnalysis* a = AddMelt(e);
    ASSERT_NE(a, nullptr);
    a->Prepare();
    TTestTmCalculator::Count = 2;
    TTestTmCalculator::Error = "the detector failed";
    a->SetIsDirty(true);
    std::int32_t code = 0;
    std::string message;
    try {
        a->Calc();
    } catch (const ECalcException& x) {
        code = x.ErrorNo();
        message = x.Message();
    }
    EXPECT_EQ(code, 7024);
    EXPECT_EQ(message, "the detector failed");
    EXPECT_EQ(a->GetMeltSample(0)->GetTms(), (std::vector<double>{60, 70}));
    EXPECT_EQ(a->GetCalcPeaks(), 2);
}

TEST_F(MeltAnalysisTest, EqualSettingsSendNothingAndNewOnesAreAnnouncedAndInvalidate) {
    TKitExperiment* e = NewMeltExperiment(2);
    TKitMeltAnalysis* a = AddMelt(e);
    ASSERT_NE(a, nullptr);
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
    struct TCase {
        const char* Name;
        std::function<void()> Set;
        bool Invalidates;
    };
    const TCase cases[] = {
        {"MaxPeaks", [&] { a->SetMaxPeaks(2); }, false},
        {"Chemistry", [&] { a->SetChemistryType(mcNormal); }, false},
        {"MaxPeaks", [&] { a->SetMaxPeaks(6); }, true},
        {"Chemistry", [&] { a->SetChemistryType(mcSyberGreen); }, true},
        // No range check here: the calculator's input refuses such values.
        {"MaxPeaks", [&] { a->SetMaxPeaks(5); }, true},
    };
    for (const TCase& c : cases) {
        a->SetCalculatedForTest();
        TChangeCounter changes(a);
        c.Set();
        EXPECT_EQ(changes.Count(c.Name), c.Invalidates ? 1 : 0) << c.Name;
        EXPECT_EQ(a->GetCalculated(), !c.Invalidates) << c.Name;
    }
    EXPECT_EQ(a->GetMaxPeaks(), 5);
    EXPECT_EQ(a->GetChemistryDesc(), "SYBR Green");
    // Clearing brings MaxPeaks back to 2.
    a->Clear(false, false);
    EXPECT_EQ(a->GetMaxPeaks(), 2);
}

TEST_F(MeltAnalysisTest, ColourCompensationAndReplicateChangesInvalidateByTheirRules) {
    TKitExperiment* e = NewMeltExperiment(2);
    TKitMeltAnalysis* a = AddMelt(e);
    ASSERT_NE(a, nullptr);
    struct TCase {
        const char* Name;
        bool CCOn;
        bool Invalidates;
    };
    const TCase cases[] = {
        {"IsCCCEnabled", false, true},      {"IsCCCEnabled", true, true},
        {"CCCExperimentUID", true, true},   {"CCCExperimentUID", false, false},
        {"iscccenabled", false, false},     {"CCCExperimentUid", true, false},
        {"Name of something", true, false},
    };
    // The kit's compensation has no readings to correct: no program, so invalidation sorts nothing.
    a->GetProgramInfo()->SetSelectedProgram(-1);
    for (const TCase& c : cases) {
        a->UseCC(c.CCOn ? NewCC("CC-1").get() : nullptr);
        ASSERT_EQ(a->GetIsCCCEnabled(), c.CCOn);
        a->SetCalculatedForTest();
        a->Modified(a->AsEMRoot(), c.Name, mtUpdate);
        EXPECT_EQ(a->GetCalculated(), !c.Invalidates) << c.Name << " " << c.CCOn;
        // Other kinds of change are not taken.
        a->SetCalculatedForTest();
        a->Modified(a->AsEMRoot(), c.Name, mtRefresh);
        EXPECT_TRUE(a->GetCalculated()) << c.Name;
    }
    // A change of "ReplicateOf" invalidates only a calculated analysis.
    Intf<ISampleProperty> property = Rtl::Supports<ISampleProperty>(
        Service->CreateObject("GroupingSample", nullptr, ""));
    struct TNames {
        const char* Names;
        bool Calculated;
        bool Invalidated;
    };
    const TNames names[] = {{"ReplicateOf", true, true},       {"Name,ReplicateOf", true, true},
                            {"ReplicateOf", false, false},     {"ReplicateOfX", true, false},
                            {"Name", true, false}};
    for (const TNames& n : names) {
        a->SetCalculatedForTest();
        if (!n.Calculated) a->InvalidateCalculation();
        a->SetIsDirty(false);
        a->PropertyChanged(property.get(), n.Names);
        EXPECT_EQ(a->GetIsDirty(), n.Invalidated) << n.Names << " " << n.Calculated;
    }
}

// ---- Melt samples

Intf<TKitMeltSample> NewSample() {
    Intf<TKitMeltSample> s(Rtl::New<TKitMeltSample>());
    return s;
}

TEST_F(MeltAnalysisTest, PeakCountsLeaveOutShouldersUnlessShownAndNeverPassTheTms) {
    TKitExperiment* e = NewMeltExperiment(2);
    TKitMeltAnalysis* a = AddMelt(e);
    ASSERT_NE(a, nullptr);
    auto* s = ObjectOf<TKitMeltSample>(Intf<IEMRoot>(Rtl::As<IEMRoot>(a->GetMeltSample(1))));
    ASSERT_NE(s, nullptr);
    struct TCase {
        std::vector<double> Tms;
        std::vector<bool> Shoulders;
        std::int32_t Count;
        bool Show;
        std::int32_t Peaks;
    };
    const TCase cases[] = {
        {{60, 70}, {false, true}, 2, false, 1}, {{60, 70}, {false, true}, 2, true, 2},
        {{60, 70}, {false, false}, 3, false, 2}, {{60, 70}, {true, true}, 1, false, 0},
        {{60, 70, 80}, {true, false, true}, 3, false, 1}, {{}, {}, 2, false, 0},
    };
    for (const TCase& c : cases) {
        Intf<TTestTMData> data(Rtl::New<TTestTMData>(1, c.Tms, c.Shoulders, c.Count, mdcWeaklyPositive));
        s->Assign(data.get());
        s->SetShowShoulders(c.Show);
        EXPECT_EQ(s->GetPeakCount(), c.Peaks) << c.Count << " " << c.Show;
        EXPECT_EQ(s->GetTms(), c.Tms);
        EXPECT_EQ(s->GetCall(), mdcWeaklyPositive);
    }
    // Clearing the calculations drops everything but the Tm count; the call shows as "No Call".
    s->ClearCalculations();
    EXPECT_EQ(s->GetCall(), mdcNone);
    EXPECT_EQ(MeltCallText(s->GetCall()), "No Call");
    EXPECT_TRUE(s->GetTms().empty() && s->GetDiffMeltingCurves().empty() && s->GetPeakIsShoulder().empty());
    EXPECT_EQ(s->GetTmCount(), 2);
}

TEST(MeltSampleStream, Version1RestoresDerivativeCurvesAndVersion2NeverReadsThem) {
    auto xml = [](int version) {
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<objectstream signature=\"KXOS\" "
                           "version=\"1\">\n<obj name=\"root\" class=\"TKitMeltSample\" version=\"") +
               std::to_string(version) +
               "\">\n<prop name=\"IsIncluded\">1</prop>\n<prop name=\"Pos\">-1</prop>\n"
               "<list name=\"Shoulder\" count=\"2\">\n<item>0</item>\n<item>1</item>\n</list>\n"
               "<list name=\"Tms\" count=\"2\">\n<item>71.5</item>\n<item>80.25</item>\n</list>\n"
               "<list name=\"DiffCurves\" count=\"2\">\n<item>1.5</item>\n<item>2.5</item>\n</list>\n"
               "<list name=\"DiffTemps\" count=\"2\">\n<item>70</item>\n<item>71</item>\n</list>\n"
               "<prop name=\"Call\">2</prop>\n<prop name=\"TmCount\">2</prop>\n"
               "<prop name=\"ShowShoulder\">1</prop>\n</obj>\n</objectstream>\n";
    };
    struct TCase {
        int Version;
        std::vector<double> Diff, DiffTemps;
    };
    const TCase cases[] = {{1, {1.5, 2.5}, {70, 71}}, {2, {}, {}}};
    for (const TCase& c : cases) {
        Intf<TKitMeltSample> s(Rtl::New<TKitMeltSample>());
        BaseStore::uZDXML::XMLStringToObject(xml(c.Version), static_cast<IMeltAnalysisSample*>(s.get()), nullptr,
                                             true, false, true);
        EXPECT_EQ(s->GetTms(), (std::vector<double>{71.5, 80.25})) << c.Version;
        EXPECT_EQ(s->GetPeakIsShoulder(), (std::vector<bool>{false, true})) << c.Version;
        EXPECT_EQ(s->GetCall(), mdcWeaklyPositive) << c.Version;
        EXPECT_EQ(s->GetTmCount(), 2) << c.Version;
        EXPECT_TRUE(s->GetShowShoulders()) << c.Version;
        EXPECT_EQ(s->GetPeakCount(), 2) << c.Version;
        EXPECT_EQ(s->GetDiffMeltingCurves(), c.Diff) << c.Version;
        EXPECT_EQ(s->GetDiffMeltingTemps(), c.DiffTemps) << c.Version;
        // Written back as version 2, without the derivative curves.
        const std::string back = BaseStore::uZDXML::ObjectToXMLString(static_cast<IMeltAnalysisSample*>(s.get()),
                                                                      false, true, false, 0);
        EXPECT_NE(back.find("version=\"2\""), std::string::npos);
        EXPECT_EQ(back.find("DiffCurves"), std::string::npos);
        EXPECT_NE(back.find("<prop name=\"Call\">2</prop>"), std::string::npos) << back;
    }
}

TEST(MeltSampleAssign, DataOfAnotherPositionFailsAnAssertionNamingItsKind) {
    Intf<TKitMeltSample> s(Rtl::New<TKitMeltSample>());
    ASSERT_EQ(s->GetPosition(), -1);
    BaseRuntime::TtcDoubleArray curve, temps;
    curve.SetLength(1);
    temps.SetLength(1);
    Intf<TTestTMData> tm(Rtl::New<TTestTMData>(4, std::vector<double>{60}, std::vector<bool>{false}, 1, mdcPositive));
    Intf<TSortMeltData> sorted(Rtl::New<TSortMeltData>(curve, temps, 4, true));
    Intf<TSmoothedData> smoothed(Rtl::New<TSmoothedData>(std::vector<double>{1}, std::vector<double>{2},
                                                         std::vector<double>{3}, 4, true));
    const std::pair<Rtl::TPersistent*, const char*> cases[] = {
        {tm.get(), "IBaseTMData"}, {sorted.get(), "ISortMeltData"}, {smoothed.get(), "ISmoothData"}};
    for (const auto& [data, kind] : cases) {
        const std::string message = TnTest::MessageOf<Rtl::EAssertionFailed>([&] { s->Assign(data); });
        EXPECT_EQ(message, std::string("TKitMeltSample.Assign was passed an ") + kind +
                               " with a different position (impZDMeltAnalysis)");
    }
    EXPECT_TRUE(s->GetTms().empty());
}

// ---- Smoothing in advance

class TRecordedCalculations : public Rtl::TInterfacedObject, public IRequestedCalculations {
    TN_CLASS(TRecordedCalculations, Rtl::TInterfacedObject, IRequestedCalculations)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void RequestCalculation(ICalculator* calculator, ICalcInput* input) override {
        Calculators.emplace_back(calculator);
        Inputs.emplace_back(input);
    }
    std::vector<Intf<ICalculator>> Calculators;
    std::vector<Intf<ICalcInput>> Inputs;
};

TEST_F(MeltAnalysisTest, TheRequestorAsksForSmoothingOfMeltProgramsOnTheirChannels) {
    Intf<IObjectClass> cls = Schema()->FindObjectClass("MeltSmoothRequester");
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->GetCategory(), "Pre-Calc Requestor");
    EXPECT_EQ(cls->GetDescription(), "MeltSmoothRequester");
    EXPECT_EQ(cls->GetNativeClass(), &TMeltSmoothRequestor::StaticClass());
    TKitExperiment* e = NewMeltExperiment(3);
    e->Run()->Programs[1]->Mode = "Quantification";
    Intf<IPreCalculateRequestor> requestor =
        Rtl::As<IPreCalculateRequestor>(Schema()->CreateObject("MeltSmoothRequester", nullptr, ""));
    Intf<IBaseRunProgramList> programs = e->Run()->GetPrograms();
    EXPECT_TRUE(requestor->ValidProgram(programs.get(), 0));
    EXPECT_FALSE(requestor->ValidProgram(programs.get(), 1));
    Intf<TRecordedCalculations> requests(Rtl::New<TRecordedCalculations>());
    for (std::int32_t channel : {0, 2})
        requestor->CreateInput(static_cast<IExperimentDataSource*>(e), 0, channel, requests.get());
    ASSERT_EQ(requests->Inputs.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(Rtl::As<ICalculatorImpl>(requests->Calculators[k])->CalculatorName(), "MeltSmoothCalculator");
        Intf<ISmoothInput> smooth = Rtl::As<ISmoothInput>(requests->Inputs[k]);
        EXPECT_EQ(smooth->GetNumPoints(), 128);
        EXPECT_EQ(smooth->GetSensitivity(), 2);
        Intf<IChannelCalcInput> input = Rtl::As<IChannelCalcInput>(requests->Inputs[k]);
        EXPECT_EQ(input->GetProgramNo(), 0);
        EXPECT_EQ(input->GetMaxPossibleSamples(), 96);
        EXPECT_EQ(input->GetDetectionFormat().get(), e->Run()->Format.get());
        ASSERT_TRUE(input->GetNumerator());
        EXPECT_EQ(input->GetNumerator()->GetEmissionWL(), k == 0 ? 520u : 600u);
        EXPECT_EQ(input->GetSampleSubset().get(), e->SampleSubsets()->GetDefaultSubset().get());
        ASSERT_TRUE(input->GetAcquisitionProvider());
    }
    // The melt data a request smooths are this run's readings.
    std::string reason;
    EXPECT_TRUE(Rtl::As<ICalcInputImpl>(requests->Inputs[0])->ReadyToCalculate(reason)) << reason;
    // The package's registration functions take the class away and give it back.
    UnregisterMeltClasses();
    EXPECT_FALSE(Schema()->FindObjectClass("MeltSmoothRequester"));
    RegisterMeltClasses();
    EXPECT_TRUE(Schema()->FindObjectClass("MeltSmoothRequester"));
}

// ---- Streams and restoring after load

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST_F(MeltAnalysisTest, TheAnalysisStreamKeepsItsSettingsAndVersion1LeavesThePeakCounts) {
    TKitExperiment* e = NewMeltExperiment(2);
    TKitMeltAnalysis* a = AddMelt(e);
    ASSERT_NE(a, nullptr);
    a->SetMaxPeaks(6);
    a->SetChemistryType(mcSolomark);
    TTestTmCalculator::Count = 3;
    a->Calculate(false);
    ASSERT_EQ(a->GetCalcPeaks(), 3);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, false, 0);
    struct TCase {
        int Version;
        std::int32_t MaxPeaks, CalcPeaks;
    };
    for (const TCase& c : {TCase{2, 6, 3}, TCase{1, 2, 0}}) {
        const std::string text = Replaced(xml, "class=\"MeltKitAnalysis\" version=\"2\"",
                                          "class=\"MeltKitAnalysis\" version=\"" + std::to_string(c.Version) + "\"");
        Intf<IEMRoot> root = Service->CreateObject("MeltKitAnalysis", nullptr, "");
        auto* b = ObjectOf<TKitMeltAnalysis>(root);
        BaseStore::uZDXML::XMLStringToObject(text, b->AsEMRoot(), e, true, false, true);
        EXPECT_EQ(b->GetMaxPeaks(), c.MaxPeaks) << c.Version;
        EXPECT_EQ(b->GetCalcPeaks(), c.CalcPeaks) << c.Version;
        EXPECT_EQ(b->GetChemistryType(), mcSolomark) << c.Version;
        EXPECT_EQ(b->GetMeltSample(1)->GetTms(), (std::vector<double>{60, 70, 80})) << c.Version;
    }
}

TEST_F(MeltAnalysisTest, LoadingSortsAgainAndRestoresStoredSmoothingWithoutCalculating) {
    TKitExperiment* e = NewMeltExperiment(2);
    TKitMeltAnalysis* a = AddMelt(e);
    ASSERT_NE(a, nullptr);
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, false, 0);
    const std::string templ = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, true, 0);
    // What a smoothing before the save left in the smoothing calculator's store.
    Intf<ICalculator> smoother = Rtl::As<ICalculatorMgrAware>(Intf<IInterface>(static_cast<IEMExperiment*>(e)))
                                     ->GetCalculatorMgr()
                                     ->GetCalculator("MeltSmoothCalculator");
    auto storeSmoothing = [&] {
        Intf<ICalcInput> input = smoother->CreateInput();
        a->SetCalcInputs(input.get());
        Rtl::As<ICalcInputImpl>(input)->SetCalculated("MeltSmoothCalculator");
        Rtl::As<ICalcInputImpl>(input)->GetCompareData();
        auto* results = Rtl::New<TMeltSmoothResults>();
        Intf<ICalcResults> held(static_cast<ICalcResults*>(static_cast<TSampleResults*>(results)));
        results->SetPositions({0, 1});
        results->SetMeltingCurves({{1, 2, 3}, {4, 5, 6}});
        results->SetDiffMeltingCurves({{-1, -2, -3}, {-4, -5, -6}});
        results->SetMeltingTemps({70, 71, 72});
        results->SetMeltNoise({0.1, 0.2});
        dynamic_cast<TCalculator*>(smoother.get())->Store().Append(input.get(), held.get());
    };
    struct TCase {
        const char* Name;
        bool Stored;
        bool NoChannel;
        bool Uncalculated;
        bool Template;
        std::uint32_t Error;
        std::vector<double> Diff;
    };
    const TCase cases[] = {
        {"no stored smoothing", false, false, false, false, 7217, {}},
        {"stored smoothing", true, false, false, false, 0, {4, 5, 6}},
        {"no channel", true, true, false, false, 7255, {}},
        {"not calculated", true, false, true, false, 0, {}},
        {"template", true, false, false, true, 0, {}},
    };
    const int runs = TTestTmCalculator::Runs;
    for (const TCase& c : cases) {
        if (c.Stored && dynamic_cast<TCalculator*>(smoother.get())->Store().GetDataCount() == 0) storeSmoothing();
        std::string text = c.Template ? templ : xml;
        if (c.NoChannel) text = Replaced(text, "<prop name=\"NumeratorEWL\">520<", "<prop name=\"NumeratorEWL\">999<");
        if (c.Uncalculated) text = Replaced(text, "<prop name=\"CalcState\">4<", "<prop name=\"CalcState\">0<");
        Framework.Errors->Reports.clear();
        Intf<IEMRoot> root = Service->CreateObject("MeltKitAnalysis", nullptr, "");
        auto* b = ObjectOf<TKitMeltAnalysis>(root);
        b->SetName("Melt A");
        BaseStore::uZDXML::XMLStringToObject(text, b->AsEMRoot(), e, true, c.Template, true);
        std::vector<std::uint32_t> errors;
        std::string message;
        for (const auto& r : Framework.Errors->Reports)
            if (r.ErrorNo == 7217 || r.ErrorNo == 7255) {
                errors.push_back(r.ErrorNo);
                message = r.Message;
                EXPECT_EQ(r.Severity, NelkoES_Warning) << c.Name;
            }
        EXPECT_EQ(errors, c.Error ? std::vector<std::uint32_t>{c.Error} : std::vector<std::uint32_t>{}) << c.Name;
        const std::string name = b->GetName();
        if (c.Error == 7217) {
            EXPECT_EQ(message, "Unable to stream melt smooth data for " + name);
        }
        if (c.Error == 7255) {
            EXPECT_EQ(message, "Analysis " + name + " of type Kit Melt does not have a selected channel, unable to "
                               "stream melt smooth data");
        }
        Intf<IMeltAnalysisSample> s = b->GetMeltSample(1);
        ASSERT_TRUE(s) << c.Name;
        EXPECT_EQ(s->GetDiffMeltingCurves(), c.Diff) << c.Name;
        // The raw curves are sorted again, unless there is no channel or the stream is a template.
        const bool sorted = !c.NoChannel && !c.Template;
        EXPECT_EQ(s->GetTemperatures().size(), sorted ? 5u : 0u) << c.Name;
    }
    EXPECT_EQ(TTestTmCalculator::Runs, runs);
}

} // namespace MeltAnalysisTests
