/*
 * Checks how service classes are created by class name, how the shared facade comes and goes with
 * its registration, and how instrument replies become filter wheels and counters. The factory
 * tests work on a class registry shared by the whole process: a registrar in an inner block, or a
 * loaded package, decides which names resolve at that moment. The reply tests build text with one
 * value per line, pass it to TDetection or TCounters and read the fields back, with empty,
 * shortened and non-numeric replies among them.
 */
#include "service/framework/definitions/InstrumentCountersBO.h"
#include "service/framework/definitions/InstrumentFiltersBO.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"

#include "platform/rtl/Packages.h"
#include "platform/rtl/Variant.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ServiceDefinitions;

namespace {

// Not registered by itself: a test makes the name known for the length of a block. As a component
// it also has a name of its own, which the sender text of BaseException shows.
class TPanelProbe : public Rtl::TComponent {
    TN_CLASS(TPanelProbe, Rtl::TComponent)
public:
    TPanelProbe() = default;
};

// A facade of the framework as a loaded package would register it.
class TApplicationFrameworkService : public TApplicationFrameworkServiceInterface {
    TN_CLASS(TApplicationFrameworkService, TApplicationFrameworkServiceInterface)
public:
    TApplicationFrameworkService() = default;
    void AddApplicationTraceEntry(Rtl::TDateTime, const std::string&, const std::string&, int) override {}
    void AddInstrumentTraceEntry(Rtl::TDateTime, const std::string&, const std::string&, int) override {}
    void RaiseAlarm(int, TAlarmAction, const std::string&, const std::vector<std::string>&, const std::string&) override {}
    void RaiseError(int, TAlarmAction, const std::string&, const std::vector<std::string>&, const std::string&) override {}
    void SetConfigurationSettings(const std::string&, Rtl::TStrings*) override {}
    Rtl::TStringList* GetConfigurationSettings(const std::string&) override { return nullptr; }
    std::string TranslateString(const std::string& text) override { return text; }
    void FindTab(const std::string&, Rtl::TObject*) override {}
};

// Puts a line feed after each number, the last one included: Lines({1, 0}) gives "1\n0\n".
std::string Lines(std::initializer_list<int> numbers) {
    std::string text;
    for (int n : numbers) text += std::to_string(n) + "\n";
    return text;
}

} // namespace

TEST(ServiceFactoryTest, CreateInstanceTexts) {
    // A name of blanks counts as no name and gets its own message, not the one for an unknown
    // class.
    EXPECT_EQ(TnTest::MessageOf<ENoInstanceFound>([] { TFactory::CreateInstance("   "); }), "No Instance Name defined");
    EXPECT_EQ(TnTest::MessageOf<ENoInstanceFound>([] { TFactory::CreateInstance("TNoSuchPackageClass"); }),
              "Instance with Class Name: TNoSuchPackageClassnot Found");
}

TEST(ServiceFactoryTest, FindsARegisteredClassInAnyCaseAndLosesItWithItsPackage) {
    // Declared outside the block, so the instance outlives the registration of its class and is
    // freed at the end of the test.
    std::unique_ptr<Rtl::TObject> made;
    {
        const Rtl::TClassRegistrar loaded(TPanelProbe::StaticClass());
        made.reset(TFactory::CreateInstance("tpanelPROBE"));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->ClassName(), "TPanelProbe");
        // The factory itself is registered by name.
        std::unique_ptr<Rtl::TObject> factory(TFactory::CreateInstance("TFactory"));
        EXPECT_TRUE(factory->Is<TFactory>());
    }
    // The registrar went out of scope with the block and took the name with it.
    EXPECT_THROW(TFactory::CreateInstance("TPanelProbe"), ENoInstanceFound);
}

TEST(ServiceFactoryTest, AClassOfAPackageGoesWithThePackage) {
    EXPECT_THROW(TFactory::CreateInstance("TServiceProbe"), ENoInstanceFound);
    // Loading runs the package's static registrar, which is what makes TServiceProbe known; no
    // call into the package is needed.
    const Rtl::HMODULE package = Rtl::LoadPackage(Rtl::FindPackageFile("libServiceProbePackage.so"));
    {
        // The block frees the probe before UnloadPackage. Its destructor lives in the library, so
        // it must not run after the library is gone.
        std::unique_ptr<Rtl::TObject> probe(TFactory::CreateInstance("TSERVICEPROBE"));
        EXPECT_TRUE(probe->Is<TPackageBaseInterface>());
    }
    Rtl::UnloadPackage(package);
    EXPECT_EQ(TnTest::MessageOf<ENoInstanceFound>([] { TFactory::CreateInstance("TServiceProbe"); }),
              "Instance with Class Name: TServiceProbenot Found");
}

TEST(ServiceFactoryTest, BaseExceptionSenders) {
    TPanelProbe panel;
    panel.SetName("pnlStatus");
    const BaseException fromComponent(&panel, 650000002, {"a", "b"}, "650000002 failed");
    EXPECT_EQ(fromComponent.Sender, "TPanelProbe (pnlStatus)");
    // The message is the error number as text, not the additional text passed as the last
    // argument.
    EXPECT_EQ(fromComponent.Message(), "650000002");
    ASSERT_EQ(fromComponent.Params.size(), 2u);
    EXPECT_EQ(fromComponent.Params[1], "b");
    // An object that is no component has no name to show, so the sender is the bare class name
    // without brackets.
    const TFactory plain;
    EXPECT_EQ(BaseException(&plain, 7, {}, "").Sender, "TFactory");
    EXPECT_EQ(BaseException(static_cast<Rtl::TObject*>(nullptr), 7, {}, "").Sender, "");
    EXPECT_EQ(BaseException(std::string("Loader"), 640000001, {}, "x").Sender, "Loader");
}

TEST(ServiceFactoryTest, OneSharedFacadeWhileTheFrameworkIsLoaded) {
    // The framework's own facade (linked into the tests) steps aside for the test's package.
    const Rtl::TClass framework = Rtl::GetClass("TApplicationFrameworkService");
    // With the linked facade still registered, the check for null below would fail. The pointer is
    // null when no such class is registered, hence the test here and at the end.
    if (framework) Rtl::UnRegisterClass(*framework);
    EXPECT_EQ(TApplicationFrameworkServiceInterface::GetInstance(), nullptr);
    {
        const Rtl::TClassRegistrar loaded(TApplicationFrameworkService::StaticClass());
        TApplicationFrameworkServiceInterface* first = TApplicationFrameworkServiceInterface::GetInstance();
        ASSERT_NE(first, nullptr);
        // A second call must return the same object, not a new one.
        EXPECT_EQ(TApplicationFrameworkServiceInterface::GetInstance(), first);
    }
    EXPECT_EQ(TApplicationFrameworkServiceInterface::GetInstance(), nullptr);
    EXPECT_EQ(TLocalizationServiceIF::GetInstance(), nullptr);
    // The registry outlives this test, so the facade goes back for the tests that run after it.
    if (framework) Rtl::RegisterClass(*framework);
}

TEST(ServiceFactoryTest, AlarmActionsAreOneByteOfBits) {
    EXPECT_EQ((TAlarmAction{actShowMsgBox}.Bits()), 1u);
    // Every action has its own bit: 1 for the message box plus 2 for the additional text gives 3,
    // and the lamp flash at bit 4 gives 16.
    EXPECT_EQ((TAlarmAction{actShowMsgBox, actShowAdditionalText}.Bits()), 3u);
    EXPECT_EQ(TAlarmAction{actAnalyzerLampFlash}.Bits(), 16u);
    EXPECT_EQ(static_cast<int>(istPrepareForRun), 10);
    EXPECT_EQ(static_cast<int>(dbcnLast), 2);
}

TEST(InstrumentRepliesTest, EmptyWheelsLeaveTheOutputs) {
    TDetection detection("0\n0\n", false);
    EXPECT_EQ(detection.ExcitationWheel().Count(), 0);
    EXPECT_EQ(detection.EmissionWheel().Count(), 0);
    // Start values the getters could not produce by accident: with no filter at the index they
    // must leave all of them untouched.
    int position = 11, value = 12;
    bool marker = true, lamp = true;
    detection.GetExitationFilter(0, position, value, marker, lamp);
    detection.GetEmissionFilter(3, position, value, marker);
    EXPECT_EQ(position, 11);
    EXPECT_EQ(value, 12);
    EXPECT_TRUE(marker);
    EXPECT_TRUE(lamp);
    // An empty reply is accepted even with references requested, and the factor stays 0.
    EXPECT_EQ(TDetection("", true).FluorescenceScalingFactor, 0);
}

TEST(InstrumentRepliesTest, FiltersWithReferences) {
    // Two excitation filters, one emission filter, six numbers dropped, then the references and the factor.
    const std::string reply = Lines({2, 1, 100, 1, 2, 3, 4, 5, 6, 2, 200, 7, 8, 9, 10, 11, 12, 1, 5, 500, 0, 0, 0, 0,
                                     0, 0, 9, 9, 9, 9, 9, 9, 1, 0, 0, 42});
    TDetection detection(reply, true);
    ASSERT_EQ(detection.ExcitationWheel().Count(), 2);
    int position = 0, value = 0;
    bool marker = false, lamp = false;
    // The references 1, 0, 0 are zero-based indexes, not positions: 1 marks the second excitation
    // filter, whose position is 2, and the zeros select the first excitation filter for the lamp
    // and the first emission filter for the marker.
    detection.GetExitationFilter(1, position, value, marker, lamp);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(value, 200);
    EXPECT_TRUE(marker);
    EXPECT_FALSE(lamp);
    // Index 5 is the last of the six parameters 7 to 12 of the second filter.
    EXPECT_EQ(detection.ExcitationWheel().Items(1)->GetFlatFieldParameter(5), 12);
    EXPECT_TRUE(detection.ExcitationWheel().Items(0)->LampIntensityRef);
    detection.GetEmissionFilter(0, position, value, marker);
    EXPECT_EQ(value, 500);
    EXPECT_TRUE(marker);
    EXPECT_EQ(detection.FluorescenceScalingFactor, 42);
    // Without the last four lines: nothing marked and no factor.
    const std::string shortReply = Lines({1, 1, 100, 1, 2, 3, 4, 5, 6, 0, 9, 9, 9, 9, 9, 9});
    TDetection bare(shortReply, true);
    EXPECT_FALSE(bare.ExcitationWheel().Items(0)->MarkerRef);
    // A reply that ends before the factor gives -1, unlike the 0 left by an empty reply.
    EXPECT_EQ(bare.FluorescenceScalingFactor, -1);
}

TEST(InstrumentRepliesTest, FaultyFilterReplies) {
    const std::string prefix = "Invalid parameter on GetFilters command received: ";
    // The first reply ends before the filter's six parameters, the second is not a number, and the
    // third stops after one of the four closing lines. Those four may be absent together, but not
    // in part.
    for (const std::string& reply : {std::string("1\n1\n2\n"), std::string("x\n"),
                                     Lines({1, 1, 100, 1, 2, 3, 4, 5, 6, 0, 9, 9, 9, 9, 9, 9, 1})}) {
        const std::string message = TnTest::MessageOf<Rtl::Exception>([&] { TDetection d(reply, true); });
        EXPECT_EQ(message.compare(0, prefix.size(), prefix), 0) << message;
    }
}

TEST(InstrumentRepliesTest, CountersOfTwentyOneLines) {
    std::string reply;
    // Each line holds its own number, so a counter's value tells which line it was read from.
    for (int i = 0; i < 21; ++i) reply += std::to_string(i + 1) + "\n";
    const TCounters counters(reply);
    EXPECT_EQ(counters.TotalRuntime, 1);
    EXPECT_EQ(counters.NumberOfPowerBreaks, 21);
    // Lines 21 to 23 are missing: -1 each, the date one second before the epoch's hour.
    EXPECT_EQ(counters.BlockCalibrationDate,
              Rtl::DateTimeToStr(Rtl::EncodeDate(1970, 1, 1) + Rtl::EncodeTime(0, 59, 59, 0)));
    EXPECT_TRUE(std::isnan(counters.BlockMxValue)); // the pattern of -1 is no number
    EXPECT_TRUE(std::isnan(counters.BlockBValue));
}

TEST(InstrumentRepliesTest, CalibrationDateAndSlope) {
    std::string reply;
    for (int i = 0; i < 21; ++i) reply += "0\n";
    // The last two lines carry the bit patterns of 32-bit floats as signed integers: 1065353216 is
    // 0x3F800000, which is 1.0, and -1082130432 is 0xBF800000, which is -1.0.
    reply += "0\n1065353216\n-1082130432\n";
    const TCounters counters(reply);
    // Zero seconds comes out as one o'clock, an hour past the epoch; the same hour turns a missing
    // date of -1 into 00:59:59.
    EXPECT_EQ(counters.BlockCalibrationDate, Rtl::DateTimeToStr(Rtl::EncodeDate(1970, 1, 1) + Rtl::EncodeTime(1, 0, 0, 0)));
    EXPECT_EQ(counters.BlockMxValue, 1.0f);
    EXPECT_EQ(counters.BlockBValue, -1.0f);
    // An empty reply raises nothing and leaves zero counters and an empty date, not the -1 of a
    // missing line.
    const TCounters empty("");
    EXPECT_EQ(empty.NumberOfMeltings, 0);
    EXPECT_EQ(empty.BlockCalibrationDate, "");
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([] { TCounters c("1\nx\n"); })
                  .rfind("Invalid parameter on GetCounters command received: ", 0),
              0u);
}
