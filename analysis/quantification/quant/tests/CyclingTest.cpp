// The cycling calculator base over a floating-point store of the analysis tests' family: the cycle and
// fluorescence matrices of a program's channel (shifted cycles, the subset or its master list, no readings), the
// invalid input; the cycling record, output and results through the object stream; the calculation modes' texts;
// the quantification filter controllers over a channel analysis of quantification samples; the base
// quantification analysis over a scripted cycling calculator and the real standard-curve calculator.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/quantification/quant/impBaseQuantCalculators.h"
#include "analysis/quantification/quant/impBaseQuantAnalysis.h"
#include "analysis/quantification/quant/impCycling.h"
#include "analysis/quantification/quant/impQuantFilterControllers.h"
#include "analysis/quantification/quant/impQuantStatistics.h"
#include "analysis/quantification/quant/DLLStdCurveAlgorithm.h"
#include "analysis/quantification/quant/impStdCurve.h"
#include "analysis/quantification/quant/impStdCurveCalc.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/samples/intMatLabService.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace CyclingTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace QuantModel;

// A cycling calculator of the tests: its results are the first cycle number of every sample, and it keeps the
// matrices it was given.
class TProbeCyclingCalculator : public TBaseCyclingCalculator {
    TN_CLASS(TProbeCyclingCalculator, TBaseCyclingCalculator)
public:
    std::string RegistrationName() override { return "ProbeCyclingCalc"; }
    std::string GetDataVersion() override { return "1"; }
    // Read by UseSubset. A test clears it before Calculate to get matrices for the whole list the
    // subset was drawn from, for instance four rows instead of the two chosen.
    bool SubsetOnly = true;

protected:
    bool UseSubset() override { return SubsetOnly; }
    // Makes one positive, normal record from each Cp that DoCalculate stored. The position written
    // is the index into the Cps, which equals the sample's position when the matrix covers a list
    // counted from 0. For a subset of samples 1 and 3 the records would carry 0 and 1.
    Intf<ICalcOutput> CreateOutput(ICalcResults* results) override {
        Intf<TCyclingOutput> output(Rtl::New<TCyclingOutput>());
        Intf<ICyclingResults> r = Rtl::Supports<ICyclingResults>(results);
        const std::vector<double> cps = r->GetCps();
        for (std::size_t i = 0; i < cps.size(); ++i)
            output->AddData(pdcPositive, cps[i], cpsNormal, false, static_cast<std::int32_t>(i), true, "");
        return Intf<ICalcOutput>(static_cast<ICalcOutput*>(output.get()));
    }
    void DoCalculate(Intf<ICalcResults>& results) override {
        Intf<TCyclingResults> made(Rtl::New<TCyclingResults>());
        std::vector<double> firsts;
        // An empty row gives 0, so row[0] is read only where it exists, and the Cps keep one entry
        // per matrix row.
        for (const auto& row : FCycles) firsts.push_back(row.Empty() ? 0 : row[0]);
        made->SetCps(firsts);
        // The cast goes by way of TCalcResults, which settles which base supplies the ICalcResults
        // pointer. Assigning to the reference parameter keeps the object alive after made has gone
        // out of scope.
        results = Intf<ICalcResults>(static_cast<ICalcResults*>(static_cast<TCalcResults*>(made.get())));
    }
};

// The store's readings with one acquisition more for the second sample.
class TLongerSecondSample : public TAcquisitionProvider {
    TN_CLASS(TLongerSecondSample, TAcquisitionProvider)
public:
    using TAcquisitionProvider::GetFluorCycles;
    // Lets the real provider fill both cubes, then repeats the last row of entry 1 in each. With
    // three acquisitions stored, the second sample ends up with four and the first keeps three.
    // Fluorescence and cycles grow together, so they still agree with each other and only the
    // samples differ in length.
    void GetFluorCycles(std::int32_t program, ISampleList* samples, TFloatCube& fluor, TFloatCube& cycles,
                        TSampleNoArray& sampleNos) override {
        TAcquisitionProvider::GetFluorCycles(program, samples, fluor, cycles, sampleNos);
        for (TFloatCube* cube : {&fluor, &cycles}) {
            // With fewer than two samples there is no entry 1 to lengthen. The rows.back() below
            // also needs that entry to hold at least one row, so this provider is meant for
            // programs with readings.
            if (cube->size() < 2) continue;
            std::vector<std::vector<double>> rows = (*cube)[1];
            rows.push_back(rows.back());
            (*cube)[1] = rows;
        }
    }
};

// Works on its own copy of text and resumes the search behind the inserted piece, so a replacement
// that contains from is not replaced again. from must not be empty, because an empty string is
// found at every position. When from does not occur, the text comes back unchanged and a test
// built on the change would be checking the original.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class CyclingTest : public ::testing::Test {
protected:
    // Loads the schema ahead of the experiment model and calls AfterLoad once both are in. Derived
    // fixtures call this first and then add their own registrations.
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        // Leaves SetUp before AfterLoad when the service does not offer the interface. Google Test
        // then skips the test body but still runs TearDown, which therefore has to cope with an
        // empty Service.
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
    }
    // Lets go of the experiments before the service that created them. Framework is a member and
    // is destroyed later, with the fixture itself, so both are released while it still exists.
    void TearDown() override {
        Experiments.clear();
        Service = nullptr;
    }
    // An experiment of samples samples whose program 0 has cycles cycles numbered from firstCycle; sample s
    // reads 100 * s + cycle index in channel 1 of three (0 in the others).
    TKitExperiment* NewExperiment(std::int32_t samples, std::int32_t cycles, std::uint32_t firstCycle) {
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Cycling run");
        auto* e = dynamic_cast<TKitExperiment*>(root->GetObject());
        // The reading names its own origin: sample 2 at cycle index 3 gives 203. A wrong row or
        // column in a matrix therefore shows up as a wrong number, as long as there are no more
        // than 100 cycles.
        WriteKitAmplification(e, samples, cycles, 1, [](std::int32_t s, std::int32_t a) { return 100.0 * s + a; },
                              firstCycle);
        // The function returns a bare pointer and root ends with it, so this entry is what keeps
        // the experiment alive until TearDown. Callers must not use the pointer after that.
        Experiments.push_back(root);
        return e;
    }
    // Runs calculator over program 0 of e and returns its output; the matrices stay in the
    // calculator for the test to read. A null given means a new standard provider. The default
    // channel 1 is the one NewExperiment writes its readings to; the other channels hold 0.
    Intf<ICalcOutput> Calculate(TKitExperiment* e, TProbeCyclingCalculator* calculator, ISampleSubset* subset,
                                std::int32_t channel = 1, IAcquisitionProvider* given = nullptr) {
        Intf<IAcquisitionProvider> provider =
            given ? Intf<IAcquisitionProvider>(given)
                  : Intf<IAcquisitionProvider>(static_cast<IAcquisitionProvider*>(Rtl::New<TAcquisitionProvider>()));
        // The provider is tied to this experiment's store before the input receives it. A provider
        // passed in by a test is therefore pointed at e's readings, whatever store it had before.
        provider->SetAcquisitionStore(e->Run()->Store.get());
        Intf<IChannelCalcInput> input = Rtl::As<IChannelCalcInput>(calculator->CreateInput());
        input->Initialize(provider.get(), subset);
        input->SetProgramNo(0);
        input->SetMaxPossibleSamples(96);
        Intf<IDetectionFormat> format = e->Run()->Format;
        input->SetDetectionFormat(format.get());
        input->SetNumerator(Rtl::As<IChannelList>(format)->GetChannelItems(channel).get());
        return calculator->Calculate(input.get());
    }
    // Declared first and so destroyed last, after the references to the service and the
    // experiments declared below it.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    std::vector<Intf<IEMRoot>> Experiments;
};

// Three samples with four acquisitions numbered 5 to 8. If the raw numbers were passed on, the
// first cycle and the Cp derived from it would be 5 instead of 1.
TEST_F(CyclingTest, TheMatricesStartAtCycleOneAndHoldTheChannelsFluorescence) {
    // The first acquisition is numbered 5: every sample's cycles read 1, 2, 3 ...
    TKitExperiment* e = NewExperiment(3, 4, 5);
    Intf<TProbeCyclingCalculator> calculator(Rtl::New<TProbeCyclingCalculator>());
    EXPECT_EQ(calculator->GetSaveState(), cssCache);
    // Checked before the run, so the lengths below are known to come from Calculate.
    EXPECT_TRUE(calculator->Cycles().Empty());
    Intf<ICyclingOutput> output = Rtl::As<ICyclingOutput>(
        Calculate(e, calculator.get(), e->SampleSubsets()->GetDefaultSubset().get()));
    // The lengths are asserted, not just expected, because the loops index into the matrices and
    // must not run when a row is missing.
    ASSERT_EQ(calculator->Cycles().Length(), 3);
    ASSERT_EQ(calculator->Fluors().Length(), 3);
    for (std::int32_t s = 0; s < 3; ++s) {
        ASSERT_EQ(calculator->Cycles()[s].Length(), 4) << s;
        for (std::int32_t c = 0; c < 4; ++c) {
            EXPECT_DOUBLE_EQ(calculator->Cycles()[s][c], c + 1.0) << s << "," << c;
            EXPECT_DOUBLE_EQ(calculator->Fluors()[s][c], 100.0 * s + c) << s << "," << c;
        }
    }
    EXPECT_EQ(calculator->SamplesWithData(), (TPositions{0, 1, 2}));
    ASSERT_EQ(output->GetCount(), 3);
    // The Cp is the first cycle number of row 2, so this value has passed from the matrix through
    // DoCalculate and CreateOutput into the record.
    EXPECT_DOUBLE_EQ(output->GetData(2)->GetCp(), 1.0);
    EXPECT_EQ(output->GetData(2)->GetPosition(), 2);
}

TEST_F(CyclingTest, TheSubsetsSamplesOrItsMasterList) {
    TKitExperiment* e = NewExperiment(4, 3, 1);
    Intf<ISampleSubset> chosen = e->SampleSubsets()->AddNewItem("Chosen", true, true, false);
    chosen->AddSample(1, false);
    chosen->AddSample(3, false);
    Intf<TProbeCyclingCalculator> calculator(Rtl::New<TProbeCyclingCalculator>());
    Calculate(e, calculator.get(), chosen.get());
    // The rows close up over the samples left out: row 0 is sample 1, reading 100 at index 0, and
    // row 1 is sample 3, reading 300 + 2 = 302 at index 2. A row index is thus not a sample
    // position here.
    ASSERT_EQ(calculator->Fluors().Length(), 2);
    EXPECT_DOUBLE_EQ(calculator->Fluors()[0][0], 100.0);
    EXPECT_DOUBLE_EQ(calculator->Fluors()[1][2], 302.0);
    // Without the subset: the whole list it was drawn from.
    Intf<TProbeCyclingCalculator> whole(Rtl::New<TProbeCyclingCalculator>());
    // The call below passes the same subset, so this flag makes the whole difference. Row 2 then
    // belongs to sample 2, which was not chosen, and reads 200 + 1 = 201 at index 1.
    whole->SubsetOnly = false;
    Calculate(e, whole.get(), chosen.get());
    ASSERT_EQ(whole->Fluors().Length(), 4);
    EXPECT_DOUBLE_EQ(whole->Fluors()[2][1], 201.0);
    EXPECT_EQ(whole->SamplesWithData(), (TPositions{0, 1, 2, 3}));
}

TEST_F(CyclingTest, NoReadingsLeaveBothMatricesEmptyAndAnotherInputIsRefused) {
    // Two samples without a single acquisition. The calculation has to return normally, and the
    // matrices are to have no rows at all.
    TKitExperiment* e = NewExperiment(2, 0, 1);
    Intf<TProbeCyclingCalculator> calculator(Rtl::New<TProbeCyclingCalculator>());
    Calculate(e, calculator.get(), e->SampleSubsets()->GetDefaultSubset().get());
    EXPECT_TRUE(calculator->Cycles().Empty());
    EXPECT_TRUE(calculator->Fluors().Empty());
    TKitExperiment* full = NewExperiment(2, 3, 1);

    // A provider whose second sample has one acquisition more than the first: a range error, not a read past
    // the first sample's rows.
    Intf<TProbeCyclingCalculator> ragged(Rtl::New<TProbeCyclingCalculator>());
    // Kept in a reference of its own for the whole check, since Calculate receives just the bare
    // pointer. The argument list must also name the channel, as the provider comes after it.
    Intf<IAcquisitionProvider> longer(static_cast<IAcquisitionProvider*>(Rtl::New<TLongerSecondSample>()));
    longer->SetAcquisitionStore(full->Run()->Store.get());
    EXPECT_THROW(Calculate(full, ragged.get(), full->SampleSubsets()->GetDefaultSubset().get(), 1, longer.get()),
                 Rtl::ERangeError);

    // A program input that is no channel input.
    Intf<TProbeCyclingCalculator> other(Rtl::New<TProbeCyclingCalculator>());
    // This input gets a subset, a program and a sample limit like a usable one, so that the
    // refusal is down to the missing channel interface and not to an unset value.
    Intf<ICalcInput> input(static_cast<ICalcInput*>(static_cast<TCalcInput*>(Rtl::New<TProgramCalcInput>())));
    Rtl::As<IProgramCalcInput>(input)->Initialize(full->SampleSubsets()->GetDefaultSubset().get());
    Rtl::As<IProgramCalcInput>(input)->SetProgramNo(0);
    Rtl::As<IProgramCalcInput>(input)->SetMaxPossibleSamples(96);
    // A plain try block instead of EXPECT_THROW, because the error number and the interface named
    // in the text are checked too. ADD_FAILURE reports the case where Calculate returns without
    // throwing.
    try {
        other->Calculate(input.get());
        ADD_FAILURE() << "calculated";
    } catch (const ECalcException& x) {
        EXPECT_EQ(x.ErrorNo(), 1122);
        EXPECT_NE(std::string(x.what()).find("IChannelCalcInput"), std::string::npos) << x.what();
    }
}

TEST_F(CyclingTest, TheRecordOutputAndResultsThroughTheStream) {
    Intf<TCyclingOutput> output(Rtl::New<TCyclingOutput>());
    // The values are all telling ones: an uncertain call, a large state, a set flag, position 7
    // and a text. A field stored in the wrong place or left unset would be noticed in the checks
    // that follow.
    output->AddData(pdcUncertain, 23.5, cpsLarge, true, 7, true, "late");
    ASSERT_EQ(output->GetCount(), 1);
    Intf<ICyclingData> data = output->GetData(0);
    EXPECT_EQ(data->GetCall(), pdcUncertain);
    EXPECT_DOUBLE_EQ(data->GetCp(), 23.5);
    EXPECT_EQ(data->GetCpState(), cpsLarge);
    EXPECT_TRUE(data->GetCpUncertain());
    EXPECT_EQ(data->GetPosition(), 7);
    EXPECT_EQ(data->GetError(), "late");
    // An item of another kind is an invalid cast.
    output->Add(Rtl::New<TBaseOutputData>(1, true, ""));
    // The exception comes from GetData, since Add has already taken the record. The kind of an
    // item is checked on reading it as cycling data, so a list may hold mixed records until then.
    EXPECT_THROW(output->GetData(1), Rtl::EIntfCastError);

    // Checks the names in the text as well as the round trip. A property renamed in both the
    // writer and the reader would still survive the round trip, but would no longer match streams
    // written under the old name.
    const std::string dataXml = BaseStore::uZDXML::ObjectToXMLString(data.get(), false, true, false, 0);
    for (const char* key : {"Call", "Cp", "CpState", "CallUncertain"})
        EXPECT_NE(dataXml.find(std::string("name=\"") + key + "\""), std::string::npos) << key;
    // Reading goes into a new record, so the values compared below can only match if they came out
    // of the text.
    Intf<TCyclingData> dataBack(Rtl::New<TCyclingData>());
    BaseStore::uZDXML::XMLStringToObject(dataXml, static_cast<ICyclingData*>(dataBack.get()), nullptr, true, false, true);
    EXPECT_EQ(dataBack->GetCall(), pdcUncertain);
    EXPECT_EQ(dataBack->GetCpState(), cpsLarge);
    EXPECT_DOUBLE_EQ(dataBack->GetCp(), 23.5);
    EXPECT_TRUE(dataBack->GetCpUncertain());

    Intf<TCyclingResults> results(Rtl::New<TCyclingResults>());
    // The five vectors describe the same four samples index by index and so have the same length.
    // Index 1, for example, is a negative sample with Cp 0 and no Cp state.
    results->SetPositions({0, 1, 2, 3});
    results->SetCps({12.25, 0, 30.5, 41});
    results->SetCalls({pdcPositive, pdcNegative, pdcUncertain, pdcNotCalculated});
    results->SetCpState({cpsNormal, cpsNone, cpsSmall, cpsLarge});
    // Flags at 0 and 3 make the stream list two indices where the vector has four entries. Reading
    // has to put the two unset flags between them back in.
    results->SetCpUncertain({true, false, false, true});
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<ICyclingResults*>(results.get()), false,
                                                                 true, false, 0);
    for (const char* key : {"Cps", "CallLength", "Calls", "StateLength", "CpState", "CallUncertain"})
        EXPECT_NE(xml.find(std::string("name=\"") + key + "\""), std::string::npos) << key;
    // The uncertain positions are their decimal indices.
    EXPECT_NE(xml.find(">0<"), std::string::npos) << xml;
    EXPECT_NE(xml.find(">3<"), std::string::npos) << xml;
    // The second object starts empty and must end up equal in each vector, including the false
    // flags, which the stream does not list.
    Intf<TCyclingResults> back(Rtl::New<TCyclingResults>());
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<ICyclingResults*>(back.get()), nullptr, true, false, true);
    EXPECT_EQ(back->GetPositions(), results->GetPositions());
    EXPECT_EQ(back->GetCps(), results->GetCps());
    EXPECT_EQ(back->GetCalls(), results->GetCalls());
    EXPECT_EQ(back->GetCpState(), results->GetCpState());
    EXPECT_EQ(back->GetCpUncertain(), (std::vector<bool>{true, false, false, true}));

    // Turning version 2 into version 1 makes the reader refuse the text with an assertion whose
    // whole message is compared. If the written version ever moves on from 2, Replaced finds
    // nothing, no exception is raised and this check fails until its text is adapted.
    Intf<TCyclingResults> old(Rtl::New<TCyclingResults>());
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] {
                  BaseStore::uZDXML::XMLStringToObject(Replaced(xml, "version=\"2\"", "version=\"1\""),
                                                       static_cast<ICyclingResults*>(old.get()), nullptr, true, false,
                                                       true);
              }),
              "Cannot read old version. (impBaseQuantCalculators)");
    // An uncertain index past the Cps is a range error.
    Intf<TCyclingResults> shortened(Rtl::New<TCyclingResults>());
    // Two Cps with the flag at index 1. The replacement below makes that index 5, which lies
    // outside the two entries, so the reader must check an index against the Cps before it sets a
    // flag.
    shortened->SetCps({1, 2});
    shortened->SetCpUncertain({false, true});
    const std::string two = BaseStore::uZDXML::ObjectToXMLString(static_cast<ICyclingResults*>(shortened.get()),
                                                                 false, true, false, 0);
    Intf<TCyclingResults> refused(Rtl::New<TCyclingResults>());
    EXPECT_THROW(BaseStore::uZDXML::XMLStringToObject(Replaced(two, ">1<", ">5<"),
                                                      static_cast<ICyclingResults*>(refused.get()), nullptr, true,
                                                      false, true),
                 Rtl::ERangeError);
}

TEST_F(CyclingTest, TheClassIdsAndTheModeTexts) {
    for (const char* id : {"CyclingData", "CyclingOutput", "CyclingResults"})
        EXPECT_TRUE(Schema()->FindObjectClass(id)) << id;
    EXPECT_EQ(Schema()->FindObjectClass("CyclingResults")->GetDescription(), "Cycling Results");
    // Both directions are looked up by the type information of the mode, and both have to be
    // registered for it. They are asserted because the loop calls them, which an empty function
    // would not survive.
    Rtl::TIntToIdent toIdent = Rtl::FindIntToIdent(Rtl::TypeInfo<TCyclingCalcMode>());
    Rtl::TIdentToInt toInt = Rtl::FindIdentToInt(Rtl::TypeInfo<TCyclingCalcMode>());
    ASSERT_TRUE(toIdent);
    ASSERT_TRUE(toInt);
    const std::vector<std::pair<TCyclingCalcMode, std::string>> names = {
        {cmNotSet, "Not Set"}, {cmSensitivity, "High Sensitivity"}, {cmConfidence, "High Confidence"}};
    // Each mode is taken to its text and back, so the two tables cannot drift apart without a
    // failure here.
    for (const auto& [mode, name] : names) {
        std::string text;
        EXPECT_TRUE(toIdent(mode, text));
        EXPECT_EQ(text, name);
        std::int64_t value = -1;
        EXPECT_TRUE(toInt(name, value));
        EXPECT_EQ(value, mode);
    }
    std::string text;
    // A number past the three modes is answered with false, not with an exception or an invented
    // text.
    EXPECT_FALSE(toIdent(3, text));
}

// ---- Filter controllers

// The controllers with their checked values set by the test, as a pane sets them.
class TOpenResultFilter : public TQuantFilterController {
    TN_CLASS(TOpenResultFilter, TQuantFilterController)
public:
    using TQuantFilterController::SetCheckedValues;
};
class TOpenTypeFilter : public TQuantSampleTypeFilterController {
    TN_CLASS(TOpenTypeFilter, TQuantSampleTypeFilterController)
public:
    using TQuantSampleTypeFilterController::SetCheckedValues;
};

// Adds the quantification classes, properties and the kit's analysis types to the base fixture for
// the length of one test, and builds calculated analyses for the filter controllers to look at.
class QuantFilterTest : public CyclingTest {
protected:
    void SetUp() override {
        CyclingTest::SetUp();
        QuantModel::RegisterCommonClasses();
        QuantModel::RegisterCommonProperties();
        RegisterKitSampleAnalysisTypes();
    }
    // SampleClass is static and would otherwise stay on the quantification kind for tests that run
    // later. The base TearDown drops the experiments before the types of their objects are
    // unregistered, and the registrations are then undone in the reverse order of SetUp.
    void TearDown() override {
        TKitChannelAnalysis::SampleClass = "AnlsKitChannelSample";
        CyclingTest::TearDown();
        UnregisterKitSampleAnalysisTypes();
        QuantModel::UnregisterCommonProperties();
        QuantModel::UnregisterCommonClasses();
    }
    // What one sample is to look like; its index in the vector is the sample's position.
    struct TWell {
        TQuantSampleType Type;
        TPCRDetectorCall Call;
    };
    // A calculated channel analysis of quantification samples, one per well.
    TKitChannelAnalysis* NewAnalysis(const std::vector<TWell>& wells) {
        Experiment = NewExperiment(static_cast<std::int32_t>(wells.size()), 2, 1);
        // Set before AddAnalysis, so that the new analysis gets samples of the quantification
        // kind. The loop below queries each sample for IQuantAnalysisSample and uses the answer
        // straight away.
        TKitChannelAnalysis::SampleClass = "QuantSampleB";
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(Experiment)),
                          Experiment->GetAnalysisTypes()->FindAnalysisType("AnlsKitChannelAnalysis").get());
        setup->SetSubset(Experiment->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        auto* a = dynamic_cast<TKitChannelAnalysis*>(
            Rtl::As<IEMRoot>(Experiment->AddAnalysis(Schema()->FindObjectClass("AnlsKitChannelAnalysis").get(),
                                                     setup.get()))
                ->GetObject());
        Intf<IEMList> samples = Rtl::As<IEMList>(a->GetSampleList());
        for (std::int32_t i = 0; i < samples->GetCount(); ++i) {
            Intf<IQuantAnalysisSample> s = Rtl::Supports<IQuantAnalysisSample>(samples->GetItems(i));
            s->SetCurrentChannelPrim(0, true);
            // Looks the well up by the sample's own position, not by the list index i, so the
            // order of the analysis's list does not matter. A position without a well ends in
            // std::out_of_range from at().
            const TWell& w = wells.at(static_cast<std::size_t>(s->GetPosition()));
            Rtl::As<IQuantSampleTypeProperty>(s->GetSampleChannelProperty("Quantification Sample Type"))->SetSampleType(w.Type);
            Rtl::Supports<IQuantAnalysisSampleConvert>(s)->SetCall(w.Call);
        }
        // Comes after the types and calls are set, so the analysis counts as calculated whatever
        // those changes did to the flag.
        a->SetCalculatedForTest();
        return a;
    }
    // Uses the position as an index into the default subset's list. This works because that subset
    // holds the experiment's samples from 0 on without gaps.
    Intf<IEMSample> SampleAt(std::int32_t position) {
        return Experiment->SampleSubsets()->GetDefaultSubset()->GetSampleList()->GetSampleItems(position);
    }
    template <class C>
    Intf<C> Controller(TKitChannelAnalysis* a) {
        Intf<C> c(Rtl::New<C>());
        c->SetAnalysis(Rtl::Supports<IDataAwareAnalysis>(a->AsEMRoot()).get());
        // Records the controller as a filter controller, so that TearDownControllers can detach it
        // from the analysis later without knowing its class C.
        Controllers.push_back(Intf<IAnalysisFilterController>(static_cast<IAnalysisFilterController*>(c.get())));
        return c;
    }
    // Detaches each controller from its analysis before giving up the reference. The tests call it
    // as their last step, while the experiment that holds the analysis still exists.
    void TearDownControllers() {
        for (auto& c : Controllers) c->SetAnalysis(nullptr);
        Controllers.clear();
    }
    std::vector<std::string> Captions(IAnalysisFilterController* c) {
        std::vector<std::string> out;
        for (int i = 0; i < c->GetCaptions()->Count(); ++i) out.push_back(c->GetCaptions()->Get(i));
        return out;
    }
    // Set anew by NewAnalysis and kept alive by the base's Experiments. SampleAt refers to the
    // latest one.
    TKitExperiment* Experiment = nullptr;
    std::vector<Intf<IAnalysisFilterController>> Controllers;
};

TEST_F(QuantFilterTest, TheResultFiltersWithAndWithoutControls) {
    // 0 unknown +, 1 unknown -, 2 unknown ?, 3 unknown not calculated, 4 standard -, 5 calibrator +, 6 negative -
    TKitChannelAnalysis* a = NewAnalysis({{qsUnknown, pdcPositive}, {qsUnknown, pdcNegative}, {qsUnknown, pdcUncertain},
                                          {qsUnknown, pdcNotCalculated}, {qsStandard, pdcNegative},
                                          {qsPosCalibrator, pdcPositive}, {qsNegative, pdcNegative}});
    Intf<TOpenResultFilter> c = Controller<TOpenResultFilter>(a);
    EXPECT_EQ(c->GetDescription(), "Abs Quant results");
    EXPECT_EQ(Captions(c.get()), (std::vector<std::string>{"Positive", "Negative", "Standard"}));
    EXPECT_EQ(c->GetColors(), (std::vector<std::int32_t>{255, 65280, 128}));
    EXPECT_EQ(c->GetCheckedValues(), (std::vector<bool>{true, true, true}));
    // Asks about the seven positions one by one, which also shows what a filter leaves out:
    // positions 2 and 3, uncertain and not calculated, turn up in none of the three lists below.
    auto members = [&](std::int32_t filter) {
        std::vector<std::int32_t> in;
        for (std::int32_t p = 0; p < 7; ++p)
            if (c->FilterIncludesSample(filter, p)) in.push_back(p);
        return in;
    };
    EXPECT_EQ(members(0), (std::vector<std::int32_t>{0, 5}));
    EXPECT_EQ(members(1), (std::vector<std::int32_t>{1, 6}));
    // The sample type goes before the call here: position 4 has a negative call but counts as a
    // standard, and is missing from the negative list above. Calibrator 5 and negative sample 6 go
    // by their call until the controls are enabled.
    EXPECT_EQ(members(2), (std::vector<std::int32_t>{4}));
    // A sample takes the colour of the filter it falls into, so position 0 shows the first entry
    // of GetColors and position 4 the third.
    EXPECT_EQ(c->GetSampleColorByPosition(0), 255);
    EXPECT_EQ(c->GetSampleColorByPosition(1), 65280);
    EXPECT_EQ(c->GetSampleColorByPosition(2), clNoColor); // uncertain: the inherited colour
    // Not calculated has a colour of its own that is not among the filter colours, since no filter
    // includes such a sample.
    EXPECT_EQ(c->GetSampleColorByPosition(3), 0xA4A0A0);
    EXPECT_EQ(c->GetSampleColorByPosition(4), 128);
    EXPECT_EQ(c->GetSampleColorByPosition(5), 255);

    // The text names the group of positive controls, while the caption of the negative ones is
    // fixed. Calibrator 5 leaves filter 0 for filter 3 and negative sample 6 leaves filter 1 for
    // filter 4, so no position is included by two filters.
    c->EnableControls("Positive Control");
    EXPECT_TRUE(c->GetShowControls());
    EXPECT_EQ(c->GetControlsCaption(), "Positive Control");
    EXPECT_EQ(Captions(c.get()),
              (std::vector<std::string>{"Positive", "Negative", "Standard", "Positive Control", "Negative Control"}));
    EXPECT_EQ(c->GetColors(), (std::vector<std::int32_t>{255, 65280, 128, 0x8000, 0x800080}));
    EXPECT_EQ(members(0), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(members(3), (std::vector<std::int32_t>{5}));
    EXPECT_EQ(members(4), (std::vector<std::int32_t>{6}));
    EXPECT_EQ(c->GetSampleColorByPosition(5), 0x8000);
    EXPECT_EQ(c->GetSampleColorByPosition(6), 0x800080);

    // Selection: unchecking "Standard" hides the standard; uncertain follows the inherited answer; not calculated
    // is always shown; the controls go by their call.
    c->SetCheckedValues({true, false, false, true, true});
    EXPECT_TRUE(c->IsSampleSelected(SampleAt(0).get()));
    EXPECT_FALSE(c->IsSampleSelected(SampleAt(1).get()));
    EXPECT_TRUE(c->IsSampleSelected(SampleAt(2).get()));
    EXPECT_TRUE(c->IsSampleSelected(SampleAt(3).get()));
    EXPECT_FALSE(c->IsSampleSelected(SampleAt(4).get()));
    EXPECT_TRUE(c->IsSampleSelected(SampleAt(5).get()));
    // Hidden although the box for negative controls is checked: the call of sample 6 is negative,
    // and the box for negative results is what decides. Sample 5 stays visible in the same way
    // through the box for positive results.
    EXPECT_FALSE(c->IsSampleSelected(SampleAt(6).get()));

    // Brings back the three filters and clears the caption, so a later EnableControls starts
    // afresh.
    c->DisableControls();
    EXPECT_FALSE(c->GetShowControls());
    EXPECT_EQ(c->GetControlsCaption(), "");
    EXPECT_EQ(Captions(c.get()).size(), 3u);
    TearDownControllers();
}

TEST_F(QuantFilterTest, TheSampleTypeFilters) {
    TKitChannelAnalysis* a = NewAnalysis({{qsUnknown, pdcPositive}, {qsPosCalibrator, pdcPositive},
                                          {qsNegative, pdcNegative}, {qsStandard, pdcPositive},
                                          {qsPosCalibrator, pdcNegative}});
    Intf<TOpenTypeFilter> c = Controller<TOpenTypeFilter>(a);
    EXPECT_EQ(c->GetDescription(), "Sample types");
    EXPECT_EQ(Captions(c.get()), (std::vector<std::string>{"Unknown", "Calibrator", "Negative", "Standard"}));
    const std::vector<std::int32_t> colors = c->GetColors();
    ASSERT_EQ(colors.size(), 4u);
    // The colours follow the filter index, so the order of the captions and the order of
    // DefaultColors belong together. Moving a sample type to another filter changes its colour
    // too.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(colors[i], DefaultColors[i]) << i;
    std::vector<std::int32_t> calibrators;
    for (std::int32_t p = 0; p < 5; ++p)
        if (c->FilterIncludesSample(1, p)) calibrators.push_back(p);
    // Positions 1 and 4 are both calibrators, one with a positive and one with a negative call, so
    // the call plays no part in this controller.
    EXPECT_EQ(calibrators, (std::vector<std::int32_t>{1, 4}));
    EXPECT_EQ(c->GetSampleColorByPosition(3), DefaultColors[3]);
    c->SetCheckedValues({true, false, true, true});
    EXPECT_FALSE(c->IsSampleSelected(SampleAt(1).get()));
    EXPECT_TRUE(c->IsSampleSelected(SampleAt(0).get()));
    // Not depending on the calculation.
    a->InvalidateCalculation();
    EXPECT_FALSE(a->GetCalculated());
    // Filter 3 is the standards and position 3 is the one standard. Its type is known without
    // results, so the answer must stay true after the invalidation.
    EXPECT_TRUE(c->FilterIncludesSample(3, 3));
    TearDownControllers();
}

// ---- Base quantification analysis

// Gives each position of the subset the call and Cp the test scripted for it.
class TScriptedCyclingCalculator : public TProbeCyclingCalculator {
    TN_CLASS(TScriptedCyclingCalculator, TProbeCyclingCalculator)
public:
    struct TResult {
        TPCRDetectorCall Call;
        double Cp;
    };
    // Static because the analysis creates its calculator by name and a test has no instance to
    // fill. NewAnalysis replaces it, so it fits the analysis made last. An earlier analysis that
    // is calculated again afterwards would get the newer wells' answers.
    inline static std::vector<TResult> Script;
    std::string RegistrationName() override { return "ProbeQuantCyclingCalc"; }

protected:
    // Ignores the results and walks the subset's positions, so each record carries the sample's
    // true position, unlike the index the parent class writes. A position beyond the script ends
    // in std::out_of_range.
    Intf<ICalcOutput> CreateOutput(ICalcResults*) override {
        Intf<TCyclingOutput> output(Rtl::New<TCyclingOutput>());
        for (std::int32_t p : SubsetPositions()) {
            const TResult& r = Script.at(static_cast<std::size_t>(p));
            output->AddData(r.Call, r.Cp, cpsNormal, false, p, true, "");
        }
        return Intf<ICalcOutput>(static_cast<ICalcOutput*>(output.get()));
    }
};

// The standard-curve calculator, counting its runs.
class TCountedStdCurveCalculator : public TSampleStdCurveCalculator {
    TN_CLASS(TCountedStdCurveCalculator, TSampleStdCurveCalculator)
public:
    // Counts across instances, as each calculation may create its calculator anew. SetUp puts it
    // back to 0, and a test with two analyses sees the sum of both.
    inline static int Runs = 0;

protected:
    // Counts and then hands over to the real calculator, so the concentrations are the real ones
    // and only the number of runs is added.
    void BeforeCalculate(ICalcInput* input) override {
        ++Runs;
        TSampleStdCurveCalculator::BeforeCalculate(input);
    }
};

// A small concrete analysis over the base class: a linear curve, the scripted cycling calculator,
// and counters in the three curve hooks. The counters tell a test which hook the base called and
// how often.
class TProbeQuantAnalysis : public TBaseQuantAnalysis {
    TN_CLASS(TProbeQuantAnalysis, TBaseQuantAnalysis)
public:
    TStdCurveMethod GetCurveMethod() override { return scmLinear; }
    // The base part is constructed first. Creating the internal curve here gives the analysis a
    // standard curve from the start, before any of the wells' settings are taken into account.
    void Constructed() override {
        TBaseQuantAnalysis::Constructed();
        CreateInternalCurve();
    }
    // Goes straight to the protected calculation, so that its exceptions reach the test unchanged.
    void Calc() { DoCalculate(); }
    using TBaseQuantAnalysis::DoSamplePropertyChanged;
    int Efficiencies = 0, Internals = 0, Externals = 0;

protected:
    std::string GetCalculatorName() override { return "ProbeQuantCyclingCalc"; }
    void DoSetEfficiency() override { ++Efficiencies; }
    void DoSetInternalCurve() override { ++Internals; }
    void DoApplyExternalStdCurve() override { ++Externals; }
};

const Rtl::TClassRegistrar RegisterScriptedCycling(TScriptedCyclingCalculator::StaticClass());
// Connects the name that GetCalculatorName returns with the scripted class. The two texts must
// stay the same, or the analysis asks for a calculator by a name this class is not found under.
const Rtl::TClassAliasRegistrar ScriptedCyclingAlias(TScriptedCyclingCalculator::StaticClass(), "ProbeQuantCyclingCalc");
// Registered without an alias, so analyses go on using the ordinary curve calculator until a test
// puts this class behind its name.
const Rtl::TClassRegistrar RegisterCountedStdCurve(TCountedStdCurveCalculator::StaticClass());
const Rtl::TClassRegistrar RegisterProbeQuant(TProbeQuantAnalysis::StaticClass());
const TModelClassIdsRegistrar ProbeQuantClassIds({
    {"ProbeQuantAnalysis", "Probe Quantification", "Other", &TProbeQuantAnalysis::StaticClass()},
});

class QuantAnalysisTest : public CyclingTest {
public:
    // One sample of an analysis, with its index in the vector as position. Type, concentration and
    // replicate link are written to the sample; Call and Cp are what the scripted calculator
    // answers. A concentration of 0 and a ReplicateOf of -1 mean that the property is left alone.
    struct TWell {
        TQuantSampleType Type;
        double Concentration = 0;
        TPCRDetectorCall Call = pdcPositive;
        double Cp = 20;
        bool Included = true;
        std::int32_t ReplicateOf = -1;
    };

protected:
    void SetUp() override {
        CyclingTest::SetUp();
        QuantModel::RegisterCommonClasses();
        QuantModel::RegisterCommonProperties();
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("ProbeQuantAnalysis").get(),
                                                                "Probe Quantification", "AnlsKitExperiment", {});
        TCountedStdCurveCalculator::Runs = 0;
        // Internal curves are fitted by the fit library through the matrix bridge.
        ResetMathBridgeForTests();
        // Packages are switched on just for registering and fetching the bridge. The reference
        // kept in Bridge holds the service for the rest of the test, after the switch is off
        // again.
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
        // Released here and once more in TearDown, so that no state of the curve library passes
        // from one test to the next.
        TStdCurveDLL::Release();
    }
    // Takes things down from the user to the used: the analyses, the curve library, the bridge,
    // and then the experiments with the service. The analysis type, the properties and the classes
    // are unregistered last, when this fixture no longer holds objects of them.
    void TearDown() override {
        Analyses.clear();
        TStdCurveDLL::Release();
        Bridge = nullptr;
        ResetMathBridgeForTests();
        CyclingTest::TearDown();
        intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("ProbeQuantAnalysis", "Probe Quantification");
        QuantModel::UnregisterCommonProperties();
        QuantModel::UnregisterCommonClasses();
    }
    static void SetProperties(ISampleInfo* info, const TWell& w) {
        Rtl::As<IQuantSampleTypeProperty>(info->PropertyByType("Quantification Sample Type", 0))->SetSampleType(w.Type);
        if (w.Concentration > 0)
            Rtl::As<IBaseQuantConcProperty>(info->PropertyByType("Concentration", 0))->SetConcentration(w.Concentration);
        // Tests against 0 inclusively because position 0 is a valid sample to be a replicate of,
        // whereas a concentration of 0 above stands for none.
        if (w.ReplicateOf >= 0)
            Rtl::As<IGeneralReplicateProperty>(info->PropertyByType("Replicate of", -1))->SetReplOf(w.ReplicateOf);
    }
    // An analysis of program 0 over one sample per well, the wells' settings made before it was created; the
    // cycling calculator answers the wells' calls and Cps.
    TProbeQuantAnalysis* NewAnalysis(const std::vector<TWell>& wells, std::int32_t cycles = 40) {
        Experiment = NewExperiment(static_cast<std::int32_t>(wells.size()), 3, 1);
        // Changes the program's cycle count and not the readings: three acquisitions are stored
        // whatever cycles says. A check that goes by the program's setting can so be tested
        // without writing longer runs, and the default of 40 is well above the limit of 11.
        Experiment->Run()->Programs[0]->Cycles = cycles;
        TScriptedCyclingCalculator::Script.clear();
        for (std::size_t p = 0; p < wells.size(); ++p) {
            // Has to happen before AddAnalysis, because the new analysis picks its default curve
            // from the standards it finds: an efficiency curve for a single concentration, an
            // internal curve for three.
            SetProperties(Experiment->GetAnlsAndSampleInfo()->GetSampleInfo(static_cast<std::int32_t>(p)).get(), wells[p]);
            TScriptedCyclingCalculator::Script.push_back({wells[p].Call, wells[p].Cp});
        }
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(Experiment)),
                          Experiment->GetAnalysisTypes()->FindAnalysisType("ProbeQuantAnalysis").get());
        setup->SetSubset(Experiment->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        auto* a = dynamic_cast<TProbeQuantAnalysis*>(
            Rtl::As<IEMRoot>(Experiment->AddAnalysis(Schema()->FindObjectClass("ProbeQuantAnalysis").get(), setup.get()))
                ->GetObject());
        Intf<IEMList> samples = Rtl::As<IEMList>(a->GetSampleList());
        for (std::int32_t i = 0; i < samples->GetCount(); ++i) {
            Intf<IQuantAnalysisSample> s = a->GetQuantSample(i);
            s->SetCurrentChannelPrim(0, true);
            // Inclusion belongs to the analysis's sample, so it is set after the analysis exists.
            // The default curve has been picked by then with the sample still counted, and a test
            // that wants it reconsidered must call Initialize again.
            if (!wells.at(static_cast<std::size_t>(s->GetPosition())).Included) s->SetIsIncluded(false);
        }
        // Holds the analysis through its interface until TearDown clears the list, ahead of the
        // experiment it belongs to.
        Analyses.emplace_back(static_cast<IBaseQuantAnalysis*>(a));
        return a;
    }
    TKitExperiment* Experiment = nullptr;
    std::vector<Intf<IBaseQuantAnalysis>> Analyses;
    Intf<IMatLabService> Bridge;
};

// Three standards of 1, 10, 100 and two unknowns.
const std::vector<QuantAnalysisTest::TWell> ThreeStandards = {
    {qsStandard, 100, pdcPositive, 20}, {qsStandard, 10, pdcPositive, 23.3}, {qsStandard, 1, pdcPositive, 26.6},
    {qsUnknown, 0, pdcPositive, 25}, {qsUnknown, 0, pdcNegative, 0}};

TEST_F(QuantAnalysisTest, TheProgramNeedsElevenCyclesAndTheCyclingResultsReachTheSamples) {
    // 10 and 11 lie on either side of the limit, and an error of 0 stands for no exception. Each
    // pass has an analysis of its own, so nothing calculated in one can show in the other.
    for (const auto& [cycles, error] : std::vector<std::pair<std::int32_t, std::int64_t>>{{10, 7077}, {11, 0}}) {
        TProbeQuantAnalysis* a = NewAnalysis(ThreeStandards, cycles);
        try {
            a->Calc();
            // Reached when Calc returns. With 10 cycles the expected error is 7077, so a
            // calculation that wrongly goes through fails at this line.
            EXPECT_EQ(error, 0) << cycles;
        } catch (const ENelkoException& e) {
            EXPECT_EQ(e.ErrorNo(), error) << cycles;
            EXPECT_EQ(e.Severity(), NelkoES_Warning);
            EXPECT_STREQ(e.what(), "Must have at least 11 cycles to calculate");
        }
        // A refused calculation leaves sample 3 not calculated with a Cp of 0. With 11 cycles it
        // shows the scripted positive call at 25, so the limit is checked before results are
        // handed to the samples.
        EXPECT_EQ(a->GetQuantSample(3)->GetCall(), error ? pdcNotCalculated : pdcPositive) << cycles;
        EXPECT_DOUBLE_EQ(a->GetQuantSample(3)->GetCp(), error ? 0 : 25) << cycles;
    }
}

TEST_F(QuantAnalysisTest, TheDefaultCurveGoesByTheNumberOfStandardConcentrations) {
    // Two concentrations, one of them in replicate, and an excluded third: an efficiency curve of 2.0.
    TProbeQuantAnalysis* two = NewAnalysis({{qsStandard, 100}, {qsStandard, 100.05}, {qsStandard, 10}, {qsStandard, 1}});
    two->GetQuantSample(3)->SetIsIncluded(false);
    // 100 and 100.05 are close enough to count as one concentration and the standard of 1 is
    // excluded, which leaves 100 and 10. Counting plain values would give 3 even without the
    // excluded one.
    EXPECT_EQ(two->StandardConcentrationCount(), 2);
    // Picks the default curve again. The first choice was made at creation, when the standard of 1
    // was still included and there were three concentrations.
    two->Initialize(nullptr);
    EXPECT_EQ(two->GetStandardCurve()->GetCurveType(), ctEfficiency);
    EXPECT_DOUBLE_EQ(two->GetStandardCurve()->GetEfficiency(), 2.0);
    EXPECT_TRUE(two->GetCurveIsEfficiency());
    double low = -1, high = -1;
    two->GetConcentrationRange(low, high);
    EXPECT_DOUBLE_EQ(low, 1); // the excluded standard counts for the range
    // The range keeps the exact value: 100.05 is the upper end, although it was merged with 100
    // for the count.
    EXPECT_DOUBLE_EQ(high, 100.05);

    TProbeQuantAnalysis* three = NewAnalysis(ThreeStandards);
    EXPECT_EQ(three->StandardConcentrationCount(), 3);
    EXPECT_EQ(three->GetStandardCurve()->GetCurveType(), ctInternal);
    EXPECT_EQ(three->GetStandardCurve()->GetMethod(), scmLinear);
    EXPECT_FALSE(three->GetCurveIsEfficiency());
    // Asks whether the hook ran at all, not how often, so setting up the analysis may call it more
    // than once.
    EXPECT_GE(three->Internals, 1);

    TProbeQuantAnalysis* none = NewAnalysis({{qsUnknown}, {qsNegative}});
    none->GetConcentrationRange(low, high);
    EXPECT_DOUBLE_EQ(low, 0);
    // Without standards the range is left practically open: from 0 to a value just below the
    // largest double.
    EXPECT_DOUBLE_EQ(high, 1.7e308);
    EXPECT_EQ(none->StandardConcentrationCount(), 0);
}

TEST_F(QuantAnalysisTest, TheStandardCountDecidesOnEfficienciesAndExternalCurves) {
    // The two settings and the answers expected for one set of wells. An empty message goes with
    // permission, and a refusal has its own text.
    struct TCase {
        std::vector<TWell> Wells;
        bool MultConc, ReqAnchor, Efficiency, External;
        std::string EfficiencyMessage, ExternalMessage;
    };
    // The set named one has two wells of the same concentration, so it shows that concentrations
    // are counted and not standards.
    const std::vector<TWell> none = {{qsUnknown}}, one = {{qsStandard, 10}, {qsStandard, 10}},
                             two = {{qsStandard, 10}, {qsStandard, 1}};
    // If an anchor is required, there must be exactly one concentration, or at least one when
    // several are allowed. Without an anchor the efficiency is allowed for 0, 1 and 2
    // concentrations, while an external curve still refuses 2 unless several are allowed. A new
    // rule needs a row for both answers.
    const std::vector<TCase> cases = {
        {one, false, true, true, true, "", ""},
        {none, false, true, false, false, "Must have one standard concentration defined to use an efficiency.",
         "Must have one standard concentration defined to apply an external std. curve."},
        {two, false, true, false, false,
         "Cannot have more than one standard concentration defined to use an efficiency.",
         "Cannot have more than one standard concentration defined to apply an external std. curve."},
        {none, false, false, true, true, "", ""},
        {one, false, false, true, true, "", ""},
        {two, false, false, true, false, "",
         "Cannot have more than one standard concentration defined to apply an external std. curve."},
        {two, true, true, true, true, "", ""},
        {none, true, true, false, false, "Must have at least one standard defined to use an efficiency.",
         "Must have at least one standard defined to apply an external std. curve."},
        {two, true, false, true, true, "", ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        TProbeQuantAnalysis* a = NewAnalysis(c.Wells);
        a->SetExtStdMultConc(c.MultConc);
        a->SetExtStdReqAnchor(c.ReqAnchor);
        EXPECT_EQ(a->GetStandardCurve()->GetExtStdReqAnchor(), c.ReqAnchor) << i;
        // Starts with a text no answer contains, so a permitted case must have cleared it, as the
        // expected message there is empty.
        std::string message = "stale";
        EXPECT_EQ(a->CanUseEfficiency(message), c.Efficiency) << i;
        EXPECT_EQ(message, c.EfficiencyMessage) << i;
        EXPECT_EQ(a->CanApplyExternalStdCurve(message), c.External) << i;
        EXPECT_EQ(message, c.ExternalMessage) << i;
        // The checked efficiency and the external curve are refused with the same texts.
        a->UseInRunCurve();
        // The curve is internal at this point. A refused efficiency must leave it that way, which
        // the catch block checks, so the refusal has to come before the curve is changed.
        try {
            a->UseStandardEfficiency(1.9, true);
            // Fails when a case that should be refused gets this far, and the catch block fails
            // for the opposite. Together they cover both outcomes without a separate list of
            // throwing cases.
            EXPECT_TRUE(c.Efficiency) << i;
            EXPECT_EQ(a->GetStandardCurve()->GetCurveType(), ctEfficiency) << i;
        } catch (const EBaseAnalysis& e) {
            EXPECT_FALSE(c.Efficiency) << i;
            // No number of its own: the class's.
            EXPECT_EQ(e.ErrorNo(), 7000);
            EXPECT_EQ(e.Severity(), NelkoES_Warning);
            EXPECT_EQ(std::string(e.what()), c.EfficiencyMessage);
            EXPECT_EQ(a->GetStandardCurve()->GetCurveType(), ctInternal) << i;
        }
        Intf<IStdCurve> keep = Rtl::As<IStdCurve>(Service->CreateObject("StdCurve", nullptr, "Stored"));
        try {
            a->ApplyExternalStdCurve(keep.get());
            EXPECT_TRUE(c.External) << i;
            EXPECT_EQ(a->GetStandardCurve()->GetCurveType(), ctExternal) << i;
            // Each case has a new analysis, so the counter starts at 0. One call belongs to an
            // accepted curve, and none to a refused one.
            EXPECT_EQ(a->Externals, 1) << i;
        } catch (const EBaseAnalysis& e) {
            EXPECT_FALSE(c.External) << i;
            // The external curve is refused with a number of its own and as information, where the
            // efficiency above gives the class's number as a warning. Code that sorts errors by
            // number or severity can tell the two apart.
            EXPECT_EQ(e.ErrorNo(), 7076);
            EXPECT_EQ(e.Severity(), NelkoES_Info);
            EXPECT_EQ(std::string(e.what()), c.ExternalMessage);
            EXPECT_EQ(a->Externals, 0) << i;
        }
    }
}

TEST_F(QuantAnalysisTest, TheConfigurationAllowsSeveralStandardConcentrations) {
    // The setting is written before the analysis is created, and each check creates a new
    // analysis, so the value is picked up afresh.
    Framework.ConfigFolder("KORAL_Experiment_Model")->AddValue("ExtStdMultConc", "YES");
    EXPECT_TRUE(NewAnalysis({{qsUnknown}})->GetExtStdMultConc());
    // A text that is no yes gives false, without an exception.
    Framework.ConfigFolder("KORAL_Experiment_Model")->SetValueByName("ExtStdMultConc", "no way");
    EXPECT_FALSE(NewAnalysis({{qsUnknown}})->GetExtStdMultConc());
}

TEST_F(QuantAnalysisTest, AnInvalidCurveSkipsTheConcentrationsAndAValidOneHandsThemOver) {
    // Puts the counting class behind the name StdCurveCalc before the first calculation, so Runs
    // tells whether concentrations were calculated at all.
    TAliasSwap counted(TCountedStdCurveCalculator::StaticClass(), "StdCurveCalc");
    // An internal curve of three standards with a negative one: not valid.
    std::vector<TWell> wells = ThreeStandards;
    wells[2].Call = pdcNegative;
    wells[4].ReplicateOf = 3;
    TProbeQuantAnalysis* a = NewAnalysis(wells);
    a->UseInRunCurve();
    a->Calc();
    EXPECT_EQ(TCountedStdCurveCalculator::Runs, 0);
    EXPECT_EQ(a->GetStandardCurve()->GetState(), scsNegativeStandards);
    // The Cp and call still reach the sample. With the curve not valid, just the concentration is
    // missing and stays 0.
    EXPECT_DOUBLE_EQ(a->GetQuantSample(3)->GetCp(), 25);
    EXPECT_EQ(a->GetQuantSample(3)->GetCall(), pdcPositive);
    EXPECT_DOUBLE_EQ(a->GetQuantSample(3)->GetCalculatedConcentration(), 0);
    // The statistics were regrouped all the same: the one pair of replicates.
    ASSERT_EQ(Rtl::As<IEMList>(a->GetStatistics())->GetCount(), 1);
    // Sample 4 replicates sample 3 but is negative with a Cp of 0. It does not enter the average,
    // which stays 25; counting it would give 12.5.
    EXPECT_DOUBLE_EQ(static_cast<double>(Rtl::As<IQuantStatistic>(Rtl::As<IEMList>(a->GetStatistics())->GetItems(0))
                                             ->GetCPAverage()),
                     25);

    // An efficiency of 2.0 anchored by one standard of 100 at Cp 20: one cycle later is half of it.
    TProbeQuantAnalysis* e = NewAnalysis({{qsStandard, 100, pdcPositive, 20}, {qsUnknown, 0, pdcPositive, 21},
                                          {qsUnknown, 0, pdcPositive, 23}});
    ASSERT_EQ(e->GetStandardCurve()->GetCurveType(), ctEfficiency);
    e->Calc();
    EXPECT_EQ(TCountedStdCurveCalculator::Runs, 1);
    EXPECT_NEAR(e->GetQuantSample(1)->GetCalculatedConcentration(), 50, 1e-9);
    // Each cycle halves the amount at an efficiency of 2.0, and this sample is three cycles behind
    // the standard: 100 / 2^3 = 12.5.
    EXPECT_NEAR(e->GetQuantSample(2)->GetCalculatedConcentration(), 12.5, 1e-9);
    EXPECT_NEAR(ObjectOf<TStdCurve>(Rtl::As<IEMRoot>(e->GetStandardCurve()))->GetFittedEfficiency(), 2.0, 1e-12);
    // The curve is valid now: extracting gives a copy with the analysis as its source.
    Intf<IStdCurve> extracted;
    e->ExtractExternalStdCurve(extracted);
    ASSERT_TRUE(extracted);
    EXPECT_NE(extracted.get(), e->GetStandardCurve().get());
    EXPECT_EQ(extracted->GetSourceType(), "ProbeQuantAnalysis");
    // The method is that of the analysis, whose GetCurveMethod answers linear, although the curve
    // was an efficiency curve.
    EXPECT_EQ(extracted->GetMethod(), scmLinear);

    // Extracting from a curve that is not valid.
    try {
        // This analysis still has its negative standard, so its curve has stayed in that state
        // since the calculation above.
        a->ExtractExternalStdCurve(extracted);
        ADD_FAILURE() << "extracted";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7078);
        EXPECT_EQ(x.Severity(), NelkoES_Warning);
        EXPECT_STREQ(x.what(), "Cannot call ExtractExternalStdCurve when standard curve is not valid");
    }
}

TEST_F(QuantAnalysisTest, ConcentrationsAndSampleTypesOfACalculatedAnalysisInvalidateIt) {
    TProbeQuantAnalysis* a = NewAnalysis(ThreeStandards);
    Intf<ISampleInfo> info = Experiment->GetAnlsAndSampleInfo()->GetSampleInfo(1);
    Intf<IProperty> concentration = info->PropertyByType("Concentration", 0);
    // A standard's concentration changed by the user.
    a->SetCalculatedForTest();
    // This goes the whole way from the property to the analysis by notification, while the loop
    // below calls the handler directly. 50 differs from the 10 the standard had, so there is a
    // real change to report.
    Rtl::As<IBaseQuantConcProperty>(concentration)->SetConcentration(50);
    EXPECT_FALSE(a->GetCalculated());
    // The changed names the analysis reacts to.
    for (const auto& [name, invalidates] : std::vector<std::pair<std::string, bool>>{
             {"Concentration", true}, {"SampleType", true}, {"Notes, ReplicateOf", true}, {"Notes", false}}) {
        // Set again in each pass, because the pass before may have cleared it and the next name
        // would then seem to invalidate as well.
        a->SetCalculatedForTest();
        // The property passed is the concentration each time, so the name alone makes the
        // difference. The entry with two names shows that one relevant name within a list is
        // enough.
        a->DoSamplePropertyChanged(Rtl::As<ISampleProperty>(concentration).get(), name, mtUpdate);
        EXPECT_EQ(a->GetCalculated(), !invalidates) << name;
    }
    // Not calculated: nothing to invalidate.
    a->InvalidateCalculation();
    a->DoSamplePropertyChanged(Rtl::As<ISampleProperty>(concentration).get(), "Concentration", mtUpdate);
    EXPECT_FALSE(a->GetCalculated());
    // The statistics method: stored, passed on, announced, and the calculation invalidated.
    a->SetCalculatedForTest();
    TChangeCounter changes(a->AsEMRoot());
    a->SetStatMethod(qsMedian);
    EXPECT_FALSE(a->GetCalculated());
    EXPECT_EQ(a->GetStatistics()->GetStatMethod(), qsMedian);
    EXPECT_EQ(changes.Count("StatMethod"), 1);
    // Setting the method it already has is no change: the count stays at 1, so listeners are not
    // told twice.
    a->SetStatMethod(qsMedian);
    EXPECT_EQ(changes.Count("StatMethod"), 1);
}

TEST_F(QuantAnalysisTest, TheFilterControllersTheSocketListAndThePolicy) {
    TProbeQuantAnalysis* a = NewAnalysis(ThreeStandards);
    EXPECT_EQ(a->GetCount(), 2);
    Intf<IAnalysisFilterController> results = a->GetItems(0);
    EXPECT_TRUE(Rtl::Supports<IQuantFilterController>(results));
    EXPECT_EQ(results->GetDescription(), "Abs Quant results");
    EXPECT_EQ(a->GetItems(1)->GetDescription(), "Sample types");
    // The same object comes back for the same index, so a caller can keep settings in a controller
    // and find them again later.
    EXPECT_EQ(a->GetItems(0).get(), results.get());
    EXPECT_THROW(a->GetItems(2), Rtl::ERangeError);
    EXPECT_THROW(a->GetItems(-1), Rtl::ERangeError);
    Intf<IAnlsSocketInfoList> info = Rtl::Supports<IAnlsSocketInfoList>(a->AsEMRoot());
    ASSERT_TRUE(info);
    EXPECT_EQ(info.get(), a->GetSocketInfoList().get());
    EXPECT_EQ(info->GetSocketInfoItems(0)->GetCount(), 5);

    // The policy: another quantification analysis whose samples are included alike.
    TProbeQuantAnalysis* b = NewAnalysis(ThreeStandards);
    // Analyses with the same samples included are valid for each other. Excluding one sample below
    // is enough to end that, since it is the single thing changed.
    EXPECT_TRUE(a->IsValidPolicy(static_cast<IBaseQuantAnalysis*>(b)));
    b->GetQuantSample(4)->SetIsIncluded(false);
    EXPECT_FALSE(a->IsValidPolicy(static_cast<IBaseQuantAnalysis*>(b)));
    // A sample list is no quantification analysis and null is nothing at all. Both are answered
    // with false instead of an exception, so callers may ask about any object.
    EXPECT_FALSE(a->IsValidPolicy(a->GetSampleList().get()));
    EXPECT_FALSE(a->IsValidPolicy(nullptr));
}

TEST_F(QuantAnalysisTest, TheStreamHoldsTheCurveAndTheStatisticsButATemplateNoStatistics) {
    std::vector<TWell> wells = ThreeStandards;
    // Gives the statistics one group, so that the stream has an entry to carry.
    wells[4].ReplicateOf = 3;
    TProbeQuantAnalysis* a = NewAnalysis(wells);
    a->SetStatMethod(qsMedian);
    a->SetExtStdReqAnchor(false);
    a->Calc();
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<IBaseQuantAnalysis*>(a), false, true, false, 0);
    for (const char* key : {"HasStdCurve", "StdCurve", "Statistics", "StatMethod", "ExtStdRqAnchor"})
        EXPECT_NE(xml.find(std::string("name=\"") + key + "\""), std::string::npos) << key;
    // Built without the replicate link, so the one statistics group found after reading must have
    // come from the stream and not from this analysis's own samples.
    TProbeQuantAnalysis* back = NewAnalysis(ThreeStandards);
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<IBaseQuantAnalysis*>(back), nullptr, true, false, true);
    EXPECT_EQ(back->GetStatMethod(), qsMedian);
    EXPECT_EQ(back->GetStatistics()->GetStatMethod(), qsMedian);
    EXPECT_FALSE(back->GetExtStdReqAnchor());
    // The setting exists on the analysis and on its curve, and reading must leave both alike.
    EXPECT_FALSE(back->GetStandardCurve()->GetExtStdReqAnchor());
    EXPECT_EQ(back->GetStandardCurve()->GetSampleCount(), 3);
    EXPECT_EQ(Rtl::As<IEMList>(back->GetStatistics())->GetCount(), 1);
    EXPECT_TRUE(Rtl::As<IIntfPersistent>(back->GetStandardCurve())
                    ->EquivalentTo(Rtl::As<IIntfPersistent>(a->GetStandardCurve()).get()));
    // Equivalence: the same method, curve and statistics.
    TProbeQuantAnalysis* same = NewAnalysis(wells);
    same->SetStatMethod(qsMedian);
    same->SetExtStdReqAnchor(false);
    same->Calc();
    const Intf<IIntfPersistent> original = Rtl::As<IIntfPersistent>(Intf<IBaseQuantAnalysis>(a));
    EXPECT_TRUE(same->EquivalentTo(original.get()));
    // The method is what changes after the match, so the comparison must take it into account even
    // with the same curve and samples.
    same->SetStatMethod(qsMean);
    EXPECT_FALSE(same->EquivalentTo(original.get()));

    // The last argument of 16 instead of 0 asks for the template form, which leaves the statistics
    // out because they belong to the samples of one run.
    const std::string tpl = BaseStore::uZDXML::ObjectToXMLString(static_cast<IBaseQuantAnalysis*>(a), false, true, false, 16);
    EXPECT_EQ(tpl.find("name=\"Statistics\""), std::string::npos);
    TProbeQuantAnalysis* fresh = NewAnalysis(ThreeStandards);
    BaseStore::uZDXML::XMLStringToObject(tpl, static_cast<IBaseQuantAnalysis*>(fresh), nullptr, true, false, true);
    // Reading a template must work without the missing entry and leave the list empty instead of
    // failing.
    EXPECT_EQ(Rtl::As<IEMList>(fresh->GetStatistics())->GetCount(), 0);
}

TEST_F(QuantAnalysisTest, AnExternalCurveFallsBackToTheDefaultWhenTheChannelChanges) {
    // A single standard concentration, so the external curve is accepted and the default to fall
    // back to is an efficiency curve.
    TProbeQuantAnalysis* a = NewAnalysis({{qsStandard, 10, pdcPositive, 22}, {qsUnknown}});
    Intf<IStdCurve> stored = Rtl::As<IStdCurve>(Service->CreateObject("StdCurve", nullptr, "Stored curve"));
    a->ApplyExternalStdCurve(stored.get());
    ASSERT_TRUE(a->GetStandardCurve()->GetIsExternal());
    EXPECT_NE(a->GetInformation().find(", Standard Curve: "), std::string::npos) << a->GetInformation();
    // Selecting another numerator channel drops the external curve. The default is then chosen by
    // the standard count, which gives an efficiency curve here, and the curve also disappears from
    // the information text.
    a->GetChannelRatio()->SetNumeratorIndex(1);
    EXPECT_EQ(a->GetStandardCurve()->GetCurveType(), ctEfficiency);
    EXPECT_EQ(a->GetInformation().find(", Standard Curve: "), std::string::npos);
    // Back to the run's own standards.
    a->UseInRunCurve();
    // Asking for the run's own standards gives an internal curve even with one concentration,
    // where the default would be an efficiency. The explicit choice does not go by the count.
    EXPECT_EQ(a->GetStandardCurve()->GetCurveType(), ctInternal);
}

TEST_F(QuantAnalysisTest, TheStatisticsClassIdsAndTheAlias) {
    Intf<ISchemaRegistryImpl> registry = Rtl::Supports<ISchemaRegistryImpl>(SchemaRegistry());
    ASSERT_TRUE(registry);
    // Looks for the whole entry, alias and target together, so an alias that leads to another
    // class fails as well as a missing one.
    EXPECT_GE(registry->GetAliasList()->IndexOf("QuantStat=QuantStatList"), 0);
    // The class id itself still names the statistic.
    EXPECT_TRUE(ObjectOf<TQuantStatistic>(Service->CreateObject("QuantStat", nullptr, "")));
    EXPECT_TRUE(ObjectOf<TQuantStatList>(Service->CreateObject("QuantStatList", nullptr, "")));
}

} // namespace CyclingTests
