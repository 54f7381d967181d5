// The older model's enumerations, exceptions and shared routines.

#include "RelQuantTransferKit.h"

#include "foundation/util/numerics/tcData.h"
#include "instrument/impZDRun.h"
#include "platform/testsupport/TestData.h"

#include <fstream>
#include <sstream>

namespace RelQuantTransferTests {

namespace {

// Fills a fresh vector object with the values in the order given, without sorting, and an empty
// list gives an empty vector. Callers hand the result on with get(); the temporary lives until the
// end of the full expression, so the raw pointer stays valid for that one call and must not be
// kept.
Intf<ItcVecFloat> Vector(const std::vector<double>& values) {
    Intf<ItcVecFloat> v = CotcVecFloat::CreateInstance();
    v->AppendArray(values);
    return v;
}

// The experiment copy's program operations over a list of programs; everything else answers nothing.
class TProgramsExp : public Rtl::TInterfacedObject, public IRQExp {
    TN_CLASS(TProgramsExp, Rtl::TInterfacedObject, IRQExp)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The position in this list is the program number that GetProgram takes, counted from 0.
    // GetProgramCount reads the same list, so count and content cannot drift apart.
    std::vector<Intf<IEMRunProgram>> Programs;
    Intf<IBaseAcquisitionStore> GetAcquisitionStore() override { return nullptr; }
    std::string GetChemistryTag() override { return {}; }
    Intf<IColorCompensationList> GetColorCompensations() override { return nullptr; }
    std::int32_t GetDefaultCCIndex() override { return -1; }
    Intf<IDetectionFormat> GetDetectionFormat() override { return nullptr; }
    double GetExperimentRunEndTime() override { return 0; }
    std::int32_t GetIndex() override { return 0; }
    double GetInstrumentCalibrationDate() override { return 0; }
    std::string GetInstrumentID() override { return {}; }
    std::string GetName() override { return {}; }
    // Minus one, because 0 would be the number of the first entry in Programs.
    std::int32_t GetLastQuantificationProgram() override { return -1; }
    std::string GetLotNo() override { return {}; }
    std::int32_t GetMaxPossibleSamples() override { return 0; }
    std::string GetOriginalUID() override { return {}; }
    std::int32_t GetProgramCount() override { return static_cast<std::int32_t>(Programs.size()); }
    // The checked at() throws std::out_of_range for a bad index, and -1 becomes a huge value
    // through the cast. A routine that asks for a program without testing the range first
    // therefore fails visibly instead of reading past the list.
    Intf<IEMRunProgram> GetProgram(std::int32_t index) override { return Programs.at(static_cast<std::size_t>(index)); }
    std::int32_t GetSampleDataCount() override { return 0; }
    Intf<IRQSampleData> GetSampleData(std::int32_t) override { return nullptr; }
    Intf<Rtl::IInterface> GetSelectorInfo() override { return nullptr; }
    Intf<ISampleSubsetList> GetSubsetList() override { return nullptr; }
    std::string GetTechnician() override { return {}; }
    Intf<ICalculator> GetCalculator(const std::string&) override { return nullptr; }
    void ReleaseExperiment() override {}
    void UseExperiment() override {}
    double GetLastModified() override { return 0; }
    std::string GetReferencedUID() override { return {}; }
};

} // namespace

// Each enumerator is pinned to a literal number, so adding or removing one ahead of it shifts the
// value and fails here. One appended after the checked enumerator goes unnoticed.
TEST(RelQuantTransferTypes, EnumerationsKeepTheirStoredOrdinals) {
    EXPECT_EQ(static_cast<int>(sisStandardCurve), 1);
    EXPECT_EQ(static_cast<int>(gtNone), 2);
    EXPECT_EQ(static_cast<int>(spMatchingValue), 7);
    EXPECT_EQ(static_cast<int>(rstNone), 3);
    EXPECT_EQ(static_cast<int>(rctNone), 2);
    EXPECT_EQ(static_cast<int>(ssValid), 3);
    EXPECT_EQ(static_cast<int>(psNegativePositive), 9);
    EXPECT_EQ(static_cast<int>(rdCrossingPoints), 2);
    EXPECT_EQ(static_cast<int>(gsNone), 6);
    EXPECT_EQ(static_cast<int>(csMultiple), 2);
    EXPECT_EQ(static_cast<int>(rlStandard), 2);
    // Going from number to name pins both the position and the registered spelling.
    EXPECT_EQ(Rtl::GetEnumName(Rtl::TypeInfo<TRQPairingState>(), 5), "psCalibratorIndeterminate");
    EXPECT_EQ(Rtl::GetEnumName(Rtl::TypeInfo<TGroupStatus>(), 3), "gsInvalidStandard");
    // Interfaces keep the identities stored analyses and peers ask by.
    EXPECT_TRUE(IRQExp::IID == Rtl::MakeGUID("{E2711B6B-7C43-4546-847F-68CCCAF8892E}"));
}

TEST(RelQuantTransferTypes, ExceptionsCarryTheirNumbersAndDescendFromTheAnalysisFailure) {
    ERQInvalidProgram program("p is not a Quantification Program.", 7200, NelkoES_Warning);
    // Binding to the base reference already requires the derivation at compile time; the number is
    // then read as a handler for the base class would read it.
    const AnalysisModel::EBaseAnalysis& base = program;
    EXPECT_EQ(base.ErrorNo(), 7200);
    EXPECT_NE(dynamic_cast<const ERelQuantException*>(&base), nullptr);
    ERQInvalidExperiment experiment("x", 7195, NelkoES_Warning);
    // The pointer is first widened to the base, so the dynamic_cast has to find ERelQuantException
    // from the run-time type of the object.
    EXPECT_NE(dynamic_cast<const ERelQuantException*>(static_cast<const AnalysisModel::EBaseAnalysis*>(&experiment)),
              nullptr);
    ERQCalculation calculation("c", 7000, NelkoES_Warning);
    EXPECT_NE(dynamic_cast<const AnalysisModel::ECalculation*>(&calculation), nullptr);
    EXPECT_STREQ(ERQSampleError("s", 7000, NelkoES_Warning).ClassName(), "ERQSampleError");
}

TEST(RelQuantTransferTypes, SplitSampleTypesTakesOneTypeOfEachSide) {
    // Target and Reference are the outputs expected even when the call raises. With
    // {rtTargetUnknown, rtTargetNegative} the target is already rtTargetUnknown when 7185 comes.
    // The last row has two types on both sides and expects 7185 with the reference still
    // rtInvalid: the target conflict ends the call before a reference type is stored.
    struct Row {
        TRQSampleTypeSet Types;
        TRQSampleType Target, Reference;
        // 0 stands for a call that raises nothing; 7185 is two target types, 7186 two reference
        // types.
        int Error;
    } rows[] = {
        {SetOf({}), rtInvalid, rtInvalid, 0},
        {SetOf({rtTargetStandard, rtReferenceNegative, rtInvalid}), rtTargetStandard, rtReferenceNegative, 0},
        {SetOf({rtReferenceCalibrator}), rtInvalid, rtReferenceCalibrator, 0},
        {SetOf({rtTargetNegative}), rtTargetNegative, rtInvalid, 0},
        {SetOf({rtTargetUnknown, rtTargetNegative}), rtTargetUnknown, rtInvalid, 7185},
        {SetOf({rtTargetUnknown, rtReferenceUnknown, rtReferenceNegative}), rtTargetUnknown, rtReferenceUnknown, 7186},
        {SetOf({rtTargetUnknown, rtTargetCalibrator, rtReferenceUnknown, rtReferenceNegative}), rtTargetUnknown,
         rtInvalid, 7185},
    };
    for (const Row& row : rows) {
        // Each output starts with a type of the wrong side, which no row expects, so an output the
        // routine leaves unwritten is caught.
        TRQSampleType target = rtReferenceStandard, reference = rtTargetStandard;
        // This call must come before the two checks below, as it fills the outputs they read. The
        // set's bits are printed to tell which row failed.
        EXPECT_EQ(ErrorNoOf([&] { SplitSampleTypes(row.Types, target, reference); }), row.Error) << row.Types.Bits();
        EXPECT_EQ(target, row.Target) << row.Types.Bits();
        EXPECT_EQ(reference, row.Reference) << row.Types.Bits();
    }
    // Left without values because only the exception is examined here.
    TRQSampleType target, reference;
    try {
        SplitSampleTypes(SetOf({rtReferenceUnknown, rtReferenceStandard}), target, reference);
        ADD_FAILURE();
    } catch (const AnalysisModel::EBaseAnalysis& e) {
        // The error is outside the ERelQuantException branch, so a handler for that class alone
        // would let it pass. Catching by reference keeps the run-time type that this cast
        // inspects.
        EXPECT_EQ(dynamic_cast<const ERelQuantException*>(&e), nullptr);
        EXPECT_EQ(e.Severity(), NelkoES_Warning);
        EXPECT_STREQ(e.what(), "Cannot pass a TRQSampleTypeSet containing more than one Reference sample type to "
                               "SplitSampleTypes.");
    }
}

// Membership is not enough: one further type, even rtInvalid, makes the answer false, and so does
// the empty set.
TEST(RelQuantTransferTypes, CalibratorAndNegativeSetsAreExactlyTheirThreeForms) {
    struct Row {
        TRQSampleTypeSet Types;
        bool Calibrator, Negative;
    } rows[] = {
        {SetOf({rtTargetCalibrator, rtReferenceCalibrator}), true, false},
        {SetOf({rtTargetCalibrator}), true, false},
        {SetOf({rtReferenceCalibrator}), true, false},
        {SetOf({rtTargetCalibrator, rtTargetUnknown}), false, false},
        {SetOf({rtTargetNegative, rtReferenceNegative}), false, true},
        {SetOf({rtTargetNegative}), false, true},
        {SetOf({rtReferenceNegative}), false, true},
        {SetOf({rtReferenceNegative, rtInvalid}), false, false},
        {SetOf({}), false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IsCalibratorSample(row.Types), row.Calibrator) << row.Types.Bits();
        EXPECT_EQ(IsNegativeSample(row.Types), row.Negative) << row.Types.Bits();
    }
    // 34 is 2 + 32, bits 1 and 5. The negatives below give 136, which is 8 + 128, bits 3 and 7.
    EXPECT_EQ(SetOf({rtTargetCalibrator, rtReferenceCalibrator}).Bits(), 34u);
    EXPECT_EQ(SetOf({rtTargetNegative, rtReferenceNegative}).Bits(), 136u);
}

// An odd count gives the middle element and an even count the mean of the two middle ones, as (20
// + 22) / 2 = 21. An empty vector gives 0 instead of an error, so the caller cannot tell it from a
// real 0 by the result.
TEST(RelQuantTransferTypes, MedianCrossingPointOfTheSortedVector) {
    EXPECT_DOUBLE_EQ(FindMedianCrossingPoint(Vector({20.0}).get()), 20.0);
    EXPECT_DOUBLE_EQ(FindMedianCrossingPoint(Vector({20.0, 22.0}).get()), 21.0);
    EXPECT_DOUBLE_EQ(FindMedianCrossingPoint(Vector({20.0, 22.0, 30.0}).get()), 22.0);
    EXPECT_DOUBLE_EQ(FindMedianCrossingPoint(Vector({}).get()), 0.0);
    // Nothing is sorted: the middle element of an unsorted vector is taken as it stands.
    EXPECT_DOUBLE_EQ(FindMedianCrossingPoint(Vector({30.0, 20.0, 22.0}).get()), 20.0);
    std::ifstream in(TnTest::DataPath(__FILE__, "RelQuantTransferCases.txt"));
    ASSERT_TRUE(in);
    int cases = 0;
    // A row reads as the kind, the count n, n values and the expected median, separated by blanks.
    // Rows of another kind are skipped.
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        std::string kind;
        row >> kind;
        if (kind != "median") continue;
        int n = 0;
        row >> n;
        // Sized to n beforehand so that the loop takes exactly n numbers and leaves the next one
        // as the expected result.
        std::vector<double> values(static_cast<std::size_t>(n));
        for (double& v : values) row >> v;
        double expected = 0;
        row >> expected;
        EXPECT_NEAR(FindMedianCrossingPoint(Vector(values).get()), expected, 1e-12) << line;
        ++cases;
    }
    // Without the count, a file with no median rows would pass unnoticed. Adding such a row means
    // raising this number.
    EXPECT_EQ(cases, 9);
}

// The texts are registered per type and shared by the whole process, so the test has to take off
// what it finds and put it back before it ends.
TEST(RelQuantTransferTypes, SampleTypeNamesComeFromTheRegisteredTextsElseTheEnumeration) {
    const Rtl::PTypeInfo info = Rtl::TypeInfo<TRQSampleType>();
    // The texts registered already (the current model's, when its library is loaded) are set aside.
    std::vector<std::pair<Rtl::TIdentToInt, Rtl::TIntToIdent>> held;
    while (Rtl::TIntToIdent top = Rtl::FindIntToIdent(info)) {
        // Both converters are fetched before the unregistering below, which would otherwise lose
        // them. The loop ends when no converter is left for the type.
        held.emplace_back(Rtl::FindIdentToInt(info), top);
        Rtl::UnregisterIntegerConsts(info);
    }
    Rtl::RegisterIntegerConsts(
        info, [](std::string_view, std::int64_t&) { return false; },
        [](std::int64_t value, std::string& ident) {
            // Refusing every other value makes GetTRQSampleTypeName fall back to the enumerator's
            // own name, as the rtTargetStandard check shows.
            if (value != rtReferenceNegative) return false;
            ident = "Reference Negative";
            return true;
        });
    EXPECT_EQ(GetTRQSampleTypeName(rtReferenceNegative), "Reference Negative");
    EXPECT_EQ(GetTRQSampleTypeName(rtTargetStandard), "rtTargetStandard") << "a value the texts do not convert";
    // Takes off the test's own registration, which leaves none and exposes the plain fallback; it
    // also must not remain beneath the restored ones.
    Rtl::UnregisterIntegerConsts(info);
    EXPECT_EQ(GetTRQSampleTypeName(rtTargetUnknown), "rtTargetUnknown");
    EXPECT_EQ(GetTRQSampleTypeName(rtInvalid), "rtInvalid");
    // Runs backwards because held has the latest registration first. If A was registered before B,
    // held is B, A, and registering A and then B restores the order. The checks above are EXPECTs,
    // which do not leave the test on failure, so this line is still reached.
    for (auto it = held.rbegin(); it != held.rend(); ++it) Rtl::RegisterIntegerConsts(info, it->first, it->second);
    EXPECT_EQ(GetTRQSampleTypeName(rtTargetUnknown), held.empty() ? "rtTargetUnknown" : "Target Unknown");
    EXPECT_EQ(NoFinderError("TRQGroupData"), "TRQGroupData.LoadFromStream needs a IRQExpFinder interface");
}

class RelQuantTransferRoutinesTest : public RelQuantTransferTest {
protected:
    // The format object itself also answers as IChannelList, so channels set through that
    // interface are the ones the returned format reports.
    Intf<IDetectionFormat> Format(const std::string& channels) {
        Intf<IDetectionFormat> f = Rtl::As<IDetectionFormat>(Make("DetectionFormat"));
        Rtl::As<IChannelList>(f)->SetActiveChannelsAsString(channels);
        return f;
    }
};

TEST_F(RelQuantTransferRoutinesTest, FiltersCompatibleAsksTheFormatForBothFilterPairs) {
    // The ratio names channels of its own format; the format asked holds other active channels.
    Intf<IDetectionFormat> own = Format("[470-530,640-705]");
    Intf<IDetectionFormat> format = Format("[470-530,540-580]");
    Intf<IChannelRatio> ratio = Rtl::As<IChannelRatio>(Make("ChannelRatio"));
    // Ties the indexes set below to the channels of own: 0 is 470-530, which the other format has
    // too, and 1 is 640-705, which it lacks.
    ratio->Initialize(own.get(), false, false);
    ratio->SetNumeratorIndex(1);
    ratio->SetNumeratorIndex(0);
    // Minus one means no denominator, so the numerator filters alone decide.
    ratio->SetDenominatorIndex(-1);
    EXPECT_TRUE(FiltersCompatible(format.get(), ratio.get())) << "no denominator, numerator filters active";
    ratio->SetDenominatorIndex(1);
    EXPECT_FALSE(FiltersCompatible(format.get(), ratio.get())) << "denominator filters not active";
    EXPECT_TRUE(FiltersCompatible(own.get(), ratio.get()));
    ratio->SetNumeratorIndex(1);
    ratio->SetDenominatorIndex(-1);
    EXPECT_FALSE(FiltersCompatible(format.get(), ratio.get())) << "numerator filters not active";
    // Back to the shared channel, so that switching it off on the next line is the sole reason for
    // the false answer.
    ratio->SetNumeratorIndex(0);
    Rtl::As<IChannelList>(format)->GetChannelItems(0)->SetActive(false);
    EXPECT_FALSE(FiltersCompatible(format.get(), ratio.get())) << "an inactive channel does not count";

    // Turns the assertion text into a return value, with "none" when nothing is raised. Other
    // exceptions pass through and fail the test.
    auto assertion = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const Rtl::EAssertionFailed& e) {
            return std::string(e.what());
        }
        return std::string("none");
    };
    // Searching for a part of the message ignores whatever the assertion adds around it, but the
    // spelling must match the routine's text letter for letter.
    EXPECT_NE(assertion([&] { FiltersCompatible(format.get(), nullptr); })
                  .find("Can't pass a nil aChannelRatio to FiltersCompatiable"),
              std::string::npos);
    EXPECT_NE(assertion([&] { FiltersCompatible(nullptr, ratio.get()); })
                  .find("Can't pass a nil detection format to FiltersCompatiable"),
              std::string::npos);
    // This ratio never gets Initialize or an index, and the format passed is valid, so only the
    // absent numerator can raise the assertion.
    Intf<IChannelRatio> empty = Rtl::As<IChannelRatio>(Make("ChannelRatio"));
    EXPECT_NE(assertion([&] { FiltersCompatible(format.get(), empty.get()); }).find("ChannelRatio has no numerator"),
              std::string::npos);
}

TEST_F(RelQuantTransferRoutinesTest, ProgramNamesOfTheExperimentCopy) {
    Intf<TProgramsExp> exp(Rtl::New<TProgramsExp>());
    for (const char* name : {"Denature", "Amplification"}) {
        Intf<IEMRoot> program = Service->CreateObject(&DeviceModel::impZDRun::TEMRunProgram::StaticClass(), nullptr, name);
        // Holds a reference to the root object beyond the loop variable's scope.
        Keep.push_back(program);
        exp->Programs.push_back(Rtl::As<IEMRunProgram>(program));
    }
    // A null experiment gives an empty name, not the invalid number text, even though no program 0
    // exists there.
    EXPECT_EQ(impZDRelQuantAnalysis::GetRQExpProgramName(nullptr, 0), "");
    // With two programs the valid numbers are 0 and 1, so -1 and 2 lie just outside on either
    // side. The text comes back as an ordinary result, so the range is tested before GetProgram
    // could throw.
    EXPECT_EQ(impZDRelQuantAnalysis::GetRQExpProgramName(exp.get(), -1), "Invalid program number");
    EXPECT_EQ(impZDRelQuantAnalysis::GetRQExpProgramName(exp.get(), 2), "Invalid program number");
    EXPECT_EQ(impZDRelQuantAnalysis::GetRQExpProgramName(exp.get(), 0), "Denature");
    EXPECT_EQ(impZDRelQuantAnalysis::GetRQExpProgramName(exp.get(), 1), "Amplification");
}

} // namespace RelQuantTransferTests
