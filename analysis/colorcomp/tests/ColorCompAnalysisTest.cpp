// The colour compensation package on the analysis tests' family: the service's registrations and sample-editor
// column, the dominant-channel property, the calculator's input, the calculation through the pre-compensation
// calculator and the calibration libraries run by the matrix bridge package (and through a calculator of the
// tests that adds warnings, errors or takes channels away), the filter controller, the plate-view entries and the
// analysis's streams.

#include "analysis/colorcomp/impColorCompAnalysis.h"
#include "analysis/colorcomp/impZDColorCompensationService.h"
#include "analysis/framework/testsupport/AnalysisKit.h"

#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impCCCalculators.h"
#include "model/samples/intColumnExporter.h"
#include "model/samples/intColumnImporter.h"
#include "model/samples/intMatLabService.h"
#include "persistence/intSummaries.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace ColorCompTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace ColorCompModel;

// The pre-compensation calculator of the tests: the real one, whose output then carries a warning or an error at
// a chosen position, or only one channel with calibration data.
class TTnPreCompCalculator : public TSmoothedDataCalculator {
    TN_CLASS(TTnPreCompCalculator, TSmoothedDataCalculator)
public:
    // These are static because the calculator manager makes the calculator by class name, so a
    // test holds no instance to configure. They outlive a single test. The value -1 switches a
    // text off, since sample positions count from 0.
    inline static std::int32_t WarningAt = -1, ErrorAt = -1;
    inline static bool OneChannelOnly = false;
    // SetUp calls this before each test. Without it a warning position chosen in one test would
    // still act on the calculations of the next.
    static void Reset() {
        WarningAt = ErrorAt = -1;
        OneChannelOnly = false;
    }

protected:
    // Lets the inherited calculator do the real work, then copies its smoothed data and its sample
    // items into a fresh output, swapping in the chosen texts on the way. The compensation steps
    // that follow therefore run on genuine numbers even when a warning or an error has been
    // planted.
    Intf<ICalcOutput> CreateOutput(ICalcResults* results) override {
        Intf<ICalcOutput> real = TSmoothedDataCalculator::CreateOutput(results);
        TCCSmoothedDataRec data = Rtl::As<ICCSmoothedDataOutput>(real)->GetSmoothedData();
        // The loop starts at 1, so channel 0 keeps whatever flag the real calculation gave it.
        // With three channels, flags 1 and 2 become false, which leaves too few channels for a
        // compensation and leads to failure 7216.
        if (OneChannelOnly)
            for (std::int32_t c = 1; c < data.CanCompensate.Length(); ++c) data.CanCompensate[c] = false;
        auto* output = Rtl::New<TCCSmoothedDataOutput>();
        // The interface reference is taken at once and keeps the object alive while it is filled
        // through the raw pointer. The cast goes through TCalcOutput to name the base whose
        // ICalcOutput is meant.
        Intf<ICalcOutput> made(static_cast<ICalcOutput*>(static_cast<TCalcOutput*>(output)));
        output->SetData(data);
        Intf<ICCOutput> items = Rtl::As<ICCOutput>(real);
        for (std::int32_t i = 0; i < items->GetCount(); ++i) {
            Intf<ICCSampleData> item = items->GetData(i);
            const std::int32_t p = item->GetPosition();
            // The comparison uses the item's sample position and not the loop index i. The two
            // differ as soon as a sample is excluded: with sample 3 of five left out, the item at
            // index 3 has position 4.
            output->AddWarnErrorData(p, item->GetHasData(), p == WarningAt ? "Sample too dim" : item->GetWarning(),
                                     p == ErrorAt ? "Sample saturated" : item->GetError());
        }
        return made;
    }
};
// UseTestCalculator asks for this class by its name as a string, so it has to be registered
// although no code here creates it directly.
const Rtl::TClassRegistrar RegisterTnPreComp(TTnPreCompCalculator::StaticClass());

// The plate of the calibration runs: 96 wells.
class TTnPlate96 : public TEMContainer {
    TN_CLASS(TTnPlate96, TEMContainer)
public:
    std::int32_t GetSampleCount() override { return 96; }
};
const Rtl::TClassRegistrar RegisterTnPlate(TTnPlate96::StaticClass());

// The analysis with its calculation reachable, so a test sees the numbered failures themselves.
class TTnColorCompAnalysis : public TColorCompAnalysis {
    TN_CLASS(TTnColorCompAnalysis, TColorCompAnalysis)
public:
    // Runs the calculation step alone, so an exception reaches the caller with its number and
    // severity. Going through Calculate instead turns the same failure into the state csError and
    // a text in the error list.
    void Calc() { DoCalculate(); }
};
const Rtl::TClassRegistrar RegisterTnAnalysis(TTnColorCompAnalysis::StaticClass());

// What the subscriber of the warnings answers.
struct TWarningAnswer {
    // The defaults accept the data. Both flags have to be true for the calculation to go on;
    // either one being false ends it as csAborted.
    bool Handled = true, UseData = true;
    // One entry per warning article received, holding that article's texts in their order.
    std::vector<std::vector<std::string>> Seen;
    void OnArticle(BaseRuntime::IPubArticle* article) {
        Intf<ICCWarningArticle> warning = Rtl::Supports<ICCWarningArticle>(Intf<BaseRuntime::IPubArticle>(article));
        if (!warning) return;
        std::vector<std::string> texts;
        for (int i = 0; i < warning->GetWarnings()->Count(); ++i) texts.push_back(warning->GetWarnings()->Get(i));
        Seen.push_back(texts);
        // The answer travels back on the article itself, so it has to be set before this handler
        // returns to the publisher.
        warning->SetHandled(Handled);
        warning->SetUseData(UseData);
    }
};

// The defaults stand for "nothing was raised": number 0, empty texts and unknown severity. A test
// that expects a failure therefore fails on the number when the call returns normally.
struct TRaised {
    std::int32_t Number = 0;
    std::string Message;
    std::string Class;
    BaseRuntime::TNelkoExceptionSeverity Severity = BaseRuntime::NelkoES_Unknown;
};
// Runs f and turns an ENelkoException into plain values to compare. Exceptions of other types are
// not caught and end the test as failures.
TRaised Raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const BaseRuntime::ENelkoException& x) {
        return {x.ErrorNo(), x.Message(), x.ClassName(), x.Severity()};
    }
    return {};
}

// Readings of a calibration: the water level of each channel and each dye's light, mostly in its own channel.
double Reading(std::int32_t channel, std::int32_t dye, double t) {
    // The water level rises by 5 per channel, giving 100, 105 and 110, and does not depend on the
    // temperature.
    const double water = 100 + 5 * channel;
    if (dye < 0) return water;
    // A dye gives 1000 in its own channel and a small crosstalk elsewhere that shrinks with
    // distance: 150 / 2 = 75 one channel away and 150 / 3 = 50 two channels away.
    const double share = channel == dye ? 1000 : 150.0 / (1 + std::abs(channel - dye));
    // The dye's light drops by 0.2 percent of its 40 degree value per degree. At the last step, 58
    // degrees, the factor is 0.964, so dye 0 reads 100 + 964 = 1064 in channel 0.
    return water + share * (1 - 0.002 * (t - 40));
}

// Loads the services, the matrix bridge and the tests' analysis class anew for each test, and
// offers helpers that build a run, its dominant channels and its analysis. The helpers return raw
// pointers, and the fixture keeps the owning references.
class ColorCompTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        TTnPreCompCalculator::Reset();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Load("SummaryGenerator");
        ASSERT_TRUE(Framework.Load("KORAL_ColourCompensationService"));
        Framework.Manager->AfterLoad();
        // The bridge is dropped here and again in TearDown, so that the MathBridge call below
        // builds one against this test's service manager and not one left from an earlier test.
        ResetMathBridgeForTests();
        // Packages are switched on just for registering the bridge's service and asking for it the
        // first time. They are off again before the test body runs.
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
        // Set before any experiment is made. NewExperiment then relies on program 0 existing in
        // the run.
        TKitRun::ProgramCount = 2;
        // Registers the subclass with the public Calc under a name of its own, beside the real
        // analysis class. AddAnalysis creates its objects from this entry, and TearDown has to
        // take it out again.
        TestClass = SchemaRegistry()->RegisterObjectClass("TnColorCompAnalysis", "Color Compensation of the tests",
                                                          &TTnColorCompAnalysis::StaticClass(), "Analysis", false, "");
    }
    void TearDown() override {
        // The handler points at the member Answer, so it must leave the publisher before the
        // fixture is destroyed.
        if (Subscribed) Framework.N.GetPublisher()->Unsubscribe("ColorComp", "Warning", Handler());
        // The experiments own analyses of the class that is unregistered next, so they are
        // released first, while the class and the services still exist.
        Experiments.clear();
        SchemaRegistry()->UnregisterObjectClass("TnColorCompAnalysis");
        TestClass = nullptr;
        Bridge = nullptr;
        ResetMathBridgeForTests();
        Service = nullptr;
    }
    // Builds the handler anew on each call. Binding the same method to the same object is what
    // lets TearDown name the subscription made in Subscribe.
    BaseRuntime::TArticleHandler Handler() {
        return BaseRuntime::TArticleHandler::Bind<&TWarningAnswer::OnArticle>(&Answer);
    }
    void Subscribe() {
        Framework.N.GetPublisher()->Subscribe("ColorComp", "Warning", Handler());
        Subscribed = true;
    }
    // A calibration run of program 0 ("Color Compensation", ten steps from 40 degrees): per sample its dye (-1
    // water, k the dye of channel k), one reading per channel and step.
    TKitExperiment* NewExperiment(const std::vector<std::int32_t>& dyes) {
        // The returned pointer does not own the experiment. It stays valid because the root is
        // stored in Experiments at the end, and it dangles once that list is cleared.
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Calibration run");
        auto* e = ObjectOf<TKitExperiment>(root);
        const auto samples = static_cast<std::int32_t>(dyes.size());
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        e->Run()->Programs[0]->Mode = "Color Compensation";
        // All three channels start active, so a test that needs an inactive one switches it off
        // afterwards.
        for (std::int32_t c = 0; c < 3; ++c) Channels(e)->GetChannelItems(c)->SetActive(true);
        Intf<IAcquisitionStore> store =
            Rtl::As<IAcquisitionStore>(Service->CreateObject("FloatingPointAcquisitionStore", nullptr, ""));
        store->Initialize(samples, 3);
        // One cycle per temperature step, from 40 to 58 degrees in steps of 2. Cycle numbers count
        // from 1 while the times count from 0.
        for (std::int32_t a = 0; a < 10; ++a) {
            TCycle* cycle = Rtl::New<TCycle>();
            cycle->ProgramNo = 0;
            cycle->CycleNo = static_cast<std::uint32_t>(a + 1);
            const double t = 40 + 2.0 * a;
            for (std::int32_t s = 0; s < samples; ++s)
                for (std::int32_t c = 0; c < 3; ++c) {
                    auto* r = Rtl::New<TFloatFloAcquisition>();
                    r->SampleNo = static_cast<std::uint32_t>(s);
                    r->Channel = static_cast<std::uint32_t>(c);
                    r->Temperature = t;
                    r->Time = static_cast<std::uint32_t>(a);
                    // The dye is looked up by sample: -1 yields the bare water level and k the
                    // light of the dye belonging to channel k.
                    r->Fluor = Reading(c, dyes[static_cast<std::size_t>(s)], t);
                    cycle->AddAcquisition(r);
                }
            store->AddCycle(cycle, false);
        }
        e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
        e->Run()->CompletedProgramNo = 0;
        e->Run()->Container = Rtl::As<IEMContainer>(Service->CreateObject(&TTnPlate96::StaticClass(), nullptr, ""));
        Experiments.push_back(root);
        return e;
    }
    // Two water samples, then two of each of the three dyes.
    TKitExperiment* Calibration() { return NewExperiment({-1, -1, 0, 0, 1, 1, 2, 2}); }
    static Intf<IChannelList> Channels(TKitExperiment* e) { return Rtl::As<IChannelList>(e->Run()->Format); }
    TTnColorCompAnalysis* AddAnalysis(TKitExperiment* e) {
        // The setup carries the real analysis type, found by AnalysisName, the default subset and
        // program 0. The object itself is created from TestClass, so it behaves as the package's
        // analysis but exposes Calc.
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        // The experiment has several interface bases, so the cast first picks IEMExperiment and
        // then its IInterface.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType(AnalysisName).get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> a = e->AddAnalysis(TestClass.get(), setup.get());
        return ObjectOf<TTnColorCompAnalysis>(a);
    }
    static Intf<ICCDominantChannelProperty> Dominant(TKitExperiment* e, std::int32_t sample) {
        return Rtl::As<ICCDominantChannelProperty>(
            e->GetAnlsAndSampleInfo()->GetSampleInfo(sample)->PropertyByType("Dominant Channel", -1));
    }
    // Every sample's dominant channel: 0 water, else the dye's channel number (from 1).
    static void SetDominants(TKitExperiment* e, const std::vector<std::int32_t>& dyes) {
        // The shift by one turns dye indices into dominant channel numbers: -1 becomes 0 for water
        // and dye 2 becomes channel 3. The list must not be longer than the experiment's samples.
        for (std::size_t s = 0; s < dyes.size(); ++s)
            Dominant(e, static_cast<std::int32_t>(s))->SetDominantChannel(static_cast<std::uint16_t>(dyes[s] + 1));
    }
    // Takes the tests' pre-compensation calculator for the experiment.
    static void UseTestCalculator(TKitExperiment* e) {
        // The returned calculator is not kept; asking the experiment's manager for this name is
        // what makes the choice. It has to happen before the calculation that should use it.
        Rtl::As<ICalculatorMgrAware>(Intf<IInterface>(static_cast<IEMExperiment*>(e)))
            ->GetCalculatorMgr()
            ->GetCalculator("TTnPreCompCalculator");
    }
    // An analysis without an error list gives an empty text, so this can be streamed into any
    // assertion message.
    static std::string Errors(TColorCompAnalysis* a) { return a->GetErrorList() ? a->GetErrorList()->Text() : ""; }

    // Declared first and so destroyed last, after the interface references below that point into
    // its services.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<IMatLabService> Bridge;
    Intf<IObjectClass> TestClass;
    TWarningAnswer Answer;
    bool Subscribed = false;
    // The owning references of the experiments made by NewExperiment.
    std::vector<Intf<IEMRoot>> Experiments;
};

// ---- The service and its column

TEST_F(ColorCompTest, TheServiceRegistersTheAnalysisItsPropertyAndColumnAndTakesThemBack) {
    Intf<IService> service = Framework.Manager->GetServiceByName("KORAL_ColourCompensationService");
    ASSERT_TRUE(service);
    EXPECT_TRUE(Rtl::Supports<IColorCompAnalysisService>(service));
    EXPECT_EQ(service->GetVersionDescription(), "KORAL Color Compensation Analysis Module");
    auto* object = dynamic_cast<TColorCompAnalysisService*>(service.get());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetAnalysisNames(), std::vector<std::string>{"Color Compensation Analysis"});
    Intf<IObjectClass> analysis = Schema()->FindObjectClass("Color Compensation Analysis");
    ASSERT_TRUE(analysis);
    EXPECT_EQ(analysis->GetDescription(), "Color Compensation");
    EXPECT_EQ(analysis->GetShortName(), "Color Comp");
    EXPECT_EQ(analysis->GetCategory(), "Analysis");
    for (const char* id : {"CCSample", "DominantChannelProp"}) EXPECT_TRUE(Schema()->FindObjectClass(id)) << id;
    EXPECT_EQ(Schema()->FindObjectClass("CCSample")->GetDescription(), "Color Compensation Sample");

    TKitExperiment* e = Calibration();
    Intf<IAnalysisType> type = e->GetAnalysisTypes()->FindAnalysisType("Color Compensation Analysis");
    ASSERT_TRUE(type);
    // The experiment's analysis type must lead to the very class object the schema holds, not
    // merely to one of the same name.
    EXPECT_EQ(type->GetAnalysisClass().get(), analysis.get());
    // The property "Dominant Channel" (and its alias) is every sample's, of the package's class.
    Intf<IProperty> property = e->GetAnlsAndSampleInfo()->GetSampleInfo(0)->PropertyByType("Dominant Channel", -1);
    ASSERT_TRUE(property);
    EXPECT_NE(ObjectOf<TCCDominantChannelProperty>(Rtl::As<IEMRoot>(property)), nullptr);
    EXPECT_TRUE(e->GetAnlsAndSampleInfo()->GetSampleInfo(0)->PropertyByType("DominantChannel", -1));

    // Looks the column up in the sample editor's exporters or importers. Exporters are searched
    // one by one, importers by name. An absent list counts as "no column", which matters after the
    // service is unloaded.
    auto hasColumn = [](bool exporter) {
        if (exporter) {
            Intf<BaseModel::IColumnExporters> list = ColumnExporterRegistry()->GetExporters(SampleEditorExporterType);
            for (std::int32_t i = 0; list && i < list->GetCount(); ++i)
                if (list->GetItems(i)->GetColumnName() == "Color Comp:Dominant Channel") return true;
            return false;
        }
        Intf<BaseModel::IColumnImporters> list = ColumnImporterRegistry()->GetImporters(SampleEditorImporterType);
        return list && list->FindImporter("Color Comp:Dominant Channel");
    };
    EXPECT_TRUE(hasColumn(true));
    EXPECT_TRUE(hasColumn(false));
    // Releases the experiment before the service that provides its classes is unloaded. The
    // pointer e must not be used from here on.
    Experiments.clear();

    ASSERT_TRUE(Framework.Unload("KORAL_ColourCompensationService"));
    EXPECT_FALSE(Schema()->FindObjectClass("Color Compensation Analysis"));
    EXPECT_FALSE(hasColumn(true));
    EXPECT_FALSE(hasColumn(false));
}

// Works on an importer created directly, without the registry. It accepts "Water" and the
// channels' wavelength texts, and one cell outside that list is enough to make the whole column
// bad.
TEST_F(ColorCompTest, TheImporterScoresItsColumnAndChecksReplicatesByIndex) {
    TKitExperiment* e = Calibration();
    Intf<TColorCompSEDominantChannelImporter> importer(Rtl::New<TColorCompSEDominantChannelImporter>());
    importer->SetInfo(e->GetAnlsAndSampleInfo().get());
    EXPECT_EQ(importer->GetColumnName(), "Color Comp:Dominant Channel");
    // Water comes first, then one text per channel of the format, so a text's index equals the
    // dominant channel number it stands for.
    EXPECT_EQ(importer->ValidTexts(), (std::vector<std::string>{"Water", "470-520", "510-560", "550-600"}));
    struct TCase {
        TColumnTexts Column;
        TColumnImportScore Score;
    };
    const std::vector<TCase> cases = {
        {{"", "", ""}, cisPerfect},
        {{"Water", "", "510-560"}, cisPerfect},
        {{"Water", "Dye 1"}, cisBad}, // a channel's name is no wavelengths description
        {{"550-600", "water"}, cisBad},
    };
    // Empty cells do no harm. In the last case "550-600" is valid, but "water" in lower case is
    // not, so the score is bad.
    for (const TCase& c : cases) EXPECT_EQ(importer->DataValidityScore(c.Column), c.Score) << c.Column.size();
    EXPECT_EQ(static_cast<int>(cisPerfect), 2);
    EXPECT_EQ(static_cast<int>(cisBad), 0);
    // A replicate conflict stands only when the text means another channel than the replicate has.
    Intf<IProperty> property = e->GetAnlsAndSampleInfo()->GetSampleInfo(0)->PropertyByType("Dominant Channel", -1);
    // The property fetched above is the same sample's, so a change made through Dominant is what
    // ShowReplicateError compares with.
    Dominant(e, 0)->SetDominantChannel(0);
    EXPECT_FALSE(importer->ShowReplicateError("Water", property.get()));
    EXPECT_TRUE(importer->ShowReplicateError("510-560", property.get()));
    // Number 2 is the format's second channel, 510-560. The answers for "Water" and "510-560" now
    // swap.
    Dominant(e, 0)->SetDominantChannel(2);
    EXPECT_FALSE(importer->ShowReplicateError("510-560", property.get()));
    EXPECT_TRUE(importer->ShowReplicateError("Water", property.get()));
    EXPECT_TRUE(importer->ShowReplicateError("no channel", property.get()));
    EXPECT_FALSE(importer->ShowReplicateError("", property.get()));
}

// ---- The dominant channel

TEST_F(ColorCompTest, TheDominantChannelPropertyNamesChannelsOfTheRunsFormat) {
    TKitExperiment* e = Calibration();
    Intf<ICCDominantChannelProperty> d = Dominant(e, 3);
    Intf<IProperty> p = Rtl::As<IProperty>(d);
    auto* object = ObjectOf<TCCDominantChannelProperty>(Rtl::As<IEMRoot>(d));
    int changes = 0;
    // Counts updates of the dominant channel alone, so that other notifications of the property do
    // not disturb the numbers expected below.
    struct TCounter {
        int* Count;
        void Handle(Rtl::TObject*, IEMRoot*, const std::string& name, TModificationType type) {
            if (name == "DominantChannel" && type == mtUpdate) ++*Count;
        }
    } counter{&changes};
    // The handler refers to a local object, so it is removed again at the end of the test, before
    // the counter goes out of scope.
    object->AddModifiedHandler(TModificationEvent::Bind<&TCounter::Handle>(&counter));

    EXPECT_EQ(p->GetAsString(), "Water");
    d->SetDominantChannel(2);
    EXPECT_EQ(changes, 1);
    d->SetDominantChannel(2); // the same value again: no change to announce
    EXPECT_EQ(changes, 1);
    // Channel numbers count from 1 and the dyes' names from 0, so number 2 is "Dye 1".
    EXPECT_EQ(p->GetAsString(), "Dye 1");
    d->SetDominantChannel(4); // beyond the format's channels
    EXPECT_EQ(p->GetAsString(), "Water");
    p->SetAsString("Dye 2");
    EXPECT_EQ(d->GetDominantChannel(), 3);
    // An unknown name does not raise an error and does not keep the old value 3: it sets water.
    p->SetAsString("No such channel");
    EXPECT_EQ(d->GetDominantChannel(), 0);
    // Sets channel 1 first, so that the following "Water" has a value to change and the 0 below is
    // not simply left over.
    p->SetAsString("Dye 0");
    p->SetAsString("Water");
    EXPECT_EQ(d->GetDominantChannel(), 0);
    std::string message;
    EXPECT_TRUE(p->IsValidString("Water", message));
    EXPECT_TRUE(p->IsValidString("Dye 2", message));
    EXPECT_FALSE(p->IsValidString("Dye 9", message));
    EXPECT_EQ(message, "Dye 9 is not a valid dominant channel.");
    d->SetDominantChannel(3);
    object->ApplyDefault();
    EXPECT_EQ(d->GetDominantChannel(), 0);
    // The property does not report itself as default even right after ApplyDefault has set it to
    // water.
    EXPECT_FALSE(object->GetIsDefault());
    // Streamed as a word and read back.
    d->SetDominantChannel(3);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(Rtl::As<IEMRoot>(d).get(), false, true, false, 0);
    EXPECT_NE(xml.find("\"DominantChannel\">3<"), std::string::npos) << xml;
    // Reads the text into the property of another sample, which still has water, so the 3 can come
    // only from the stream.
    Intf<ICCDominantChannelProperty> other = Dominant(e, 5);
    BaseStore::uZDXML::XMLStringToObject(xml, Rtl::As<IEMRoot>(other).get(), nullptr, true, false, true);
    EXPECT_EQ(other->GetDominantChannel(), 3);
    object->RemoveModifiedHandler(TModificationEvent::Bind<&TCounter::Handle>(&counter));
}

// Two numberings meet here: the property stores the channel's number in the format, while the
// calculator's input and the filter count the active channels. With channel 2 off, the stored 3
// becomes 2.
TEST_F(ColorCompTest, TheCalculatorsInputNumbersDominantChannelsAmongTheActiveOnes) {
    TKitExperiment* e = NewExperiment({-1, 0, 2, 2, -1});
    // Channels 1 and 3 of three are active.
    Channels(e)->GetChannelItems(1)->SetActive(false);
    SetDominants(e, {-1, 0, 2, 2, -1});
    TTnColorCompAnalysis* a = AddAnalysis(e);
    // Sample 3 stays in the experiment but is left out of the input, so the lists below have four
    // entries for five samples.
    a->GetSampleList()->GetSample(3)->SetIsIncluded(false);
    Intf<ICalculator> calculator = CreateCalculator("PreCompCalculator");
    Intf<ICCSmoothInput> input = Rtl::As<ICCSmoothInput>(calculator->CreateInput());
    a->SetCalcInputs(input.get());
    // The entries belong to samples 0, 1, 2 and 4. Sample 2 stores channel 3, the second active
    // one, and therefore appears as 2; water stays 0.
    EXPECT_EQ(input->GetDominantChannel(), (TPositions{0, 1, 2, 0}));
    EXPECT_EQ(input->GetIncludedSamplePos(), (TPositions{0, 1, 2, 4}));
    EXPECT_EQ(input->GetChannelList()->GetActiveCount(), 2);
    EXPECT_EQ(input->GetProgramNo(), 0);

    // The filter groups by item: water, then the active channels; channel 3 is item 2.
    Intf<IAnalysisFilterController> filter = a->GetItems(0);
    EXPECT_EQ(a->GetCount(), 1);
    // Asking again gives the same filter object, so checked items and handlers set on it are kept.
    EXPECT_EQ(a->GetItems(0).get(), filter.get());
    EXPECT_EQ(filter->GetDescription(), "Color compensation sample types");
    ASSERT_EQ(filter->GetCaptions()->Count(), 3);
    EXPECT_EQ(filter->GetCaptions()->Text(), "Water\r\nDye 0\r\nDye 2\r\n");
    EXPECT_EQ(filter->GetCheckedValues(), std::vector<bool>(3, true));
    auto* controller = dynamic_cast<TColorCompFilterController*>(filter.get());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->ItemOf(0), 0);
    EXPECT_EQ(controller->ItemOf(1), 1);
    // The argument is the stored channel number and the result the filter item: 3 maps to 2
    // because channel 2 is inactive and has no item.
    EXPECT_EQ(controller->ItemOf(3), 2);
    // Marks the analysis as calculated without running a calculation, so that the filter can be
    // asked about samples.
    Rtl::As<IBaseAnalysisTestAccess>(Intf<IInterface>(static_cast<IColorCompAnalysis*>(a)))->SetCalculatedForTest();
    // The first argument is the filter item and the second the sample: sample 2 belongs to item 2
    // and not to item 1.
    EXPECT_TRUE(filter->FilterIncludesSample(2, 2));
    EXPECT_FALSE(filter->FilterIncludesSample(1, 2));
    EXPECT_TRUE(filter->FilterIncludesSample(0, 4));
    EXPECT_TRUE(filter->FilterIncludesSample(1, 1));
    const std::vector<std::int32_t> colors = filter->GetColors();
    // A sample takes the colour of its item: sample 2 that of item 2, sample 0 that of water.
    EXPECT_EQ(Rtl::As<BaseModel::ISampleColorAware>(filter)->GetSampleColor(2), colors[2]);
    EXPECT_EQ(Rtl::As<BaseModel::ISampleColorAware>(filter)->GetSampleColor(0), colors[0]);
    EXPECT_TRUE(filter->RefreshWhenModified(nullptr, nullptr, "DominantChannel", mtUpdate));
    EXPECT_FALSE(filter->RefreshWhenModified(nullptr, nullptr, "Notes", mtUpdate));

    // The plate view's entry of a sample: its name and its dominant channel's description.
    Intf<ISocketInfo> info = a->GetSocketInfoList()->GetSocketInfoItems(2);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->GetCount(), 2);
    EXPECT_EQ(info->GetSocketItems(0)->GetName(), "Sample name");
    EXPECT_EQ(info->GetSocketItems(0)->GetValue(), a->GetSampleList()->GetSample(2)->GetName());
    EXPECT_EQ(info->GetSocketItems(1)->GetName(), "Dominant channel");
    EXPECT_EQ(info->GetSocketItems(1)->GetValue(), Channels(e)->GetChannelItems(2)->GetDescription());
    EXPECT_EQ(a->GetCCSample(0)->GetSampleTypeDesc(), "Water");
    // The sample keeps the format's number 3 here, unlike the filter item 2 for the same channel.
    EXPECT_EQ(a->GetCCSample(2)->GetSampleType(), 3);
    EXPECT_EQ(a->GetSocketInfoList().get(), a->GetSocketInfoList().get());
}

// Samples 3 and 4 both name the inactive Dye 1, yet the message mentions the channel once. The
// check looks at excluded samples too, so excluding them does not avoid the failure.
TEST_F(ColorCompTest, AnInactiveDominantChannelStopsTheCalculationOnceAChannel) {
    TKitExperiment* e = NewExperiment({-1, -1, 0, 1, 1, 2});
    Channels(e)->GetChannelItems(1)->SetActive(false);
    SetDominants(e, {-1, -1, 0, 1, 1, 2});
    TTnColorCompAnalysis* a = AddAnalysis(e);
    // Whether the samples of the inactive channel take part or not.
    for (bool included : {true, false}) {
        SCOPED_TRACE(included);
        a->GetSampleList()->GetSample(3)->SetIsIncluded(included);
        a->GetSampleList()->GetSample(4)->SetIsIncluded(included);
        const TRaised r = Raised([&] { a->Calc(); });
        EXPECT_EQ(r.Number, 7021);
        EXPECT_EQ(r.Class, "ECalculation");
        EXPECT_EQ(r.Severity, BaseRuntime::NelkoES_Warning);
        EXPECT_EQ(r.Message, "Sample(s) have dominant channel of Dye 1 - this filter combination is not active");
        EXPECT_TRUE(a->HasError());
    }
    // Through the framework: the analysis ends in error with the message.
    a->Calculate(true);
    EXPECT_EQ(a->GetCalculationState(), csError);
    EXPECT_NE(Errors(a).find("Dye 1 - this filter combination is not active"), std::string::npos) << Errors(a);

    // Water is no channel: it passes; a channel the format does not have is refused by the input (7023).
    SetDominants(e, {-1, -1, 0, -1, -1, 2});
    // The loop above left both samples excluded. They are included again because the calculator's
    // input takes included samples only, and its refusal of sample 4 is what is tested.
    a->GetSampleList()->GetSample(3)->SetIsIncluded(true);
    a->GetSampleList()->GetSample(4)->SetIsIncluded(true);
    // The format has three channels, so 7 names none of them. The inactive-channel check lets it
    // pass, and the failure arises later, while the input is filled.
    Dominant(e, 4)->SetDominantChannel(7);
    const TRaised missing = Raised([&] { a->Calc(); });
    EXPECT_EQ(missing.Number, 7023);
    EXPECT_EQ(missing.Severity, BaseRuntime::NelkoES_Warning);
    Intf<IAnalysisSample> s4 = a->GetSampleList()->GetSample(4);
    EXPECT_EQ(missing.Message, "Sample \"" + s4->GetName() + "\" in position " + s4->GetPosAsStr() +
                                   " has a dominant channel that is not active and has no data.");
}

// Runs the whole way from readings to compensated values with the real calculator, then checks
// what a later change of a dominant channel takes away and what it leaves.
TEST_F(ColorCompTest, ACalibrationRunBecomesAColourCompensation) {
    TKitExperiment* e = Calibration();
    SetDominants(e, {-1, -1, 0, 0, 1, 1, 2, 2});
    TTnColorCompAnalysis* a = AddAnalysis(e);
    EXPECT_TRUE(a->GetCompensatedFluor().empty());
    a->Calculate(true);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << Errors(a);
    EXPECT_FALSE(a->HasError());
    EXPECT_FALSE(a->HasWarnings());
    Intf<ICCAnalysisColorCompensation> cc = a->GetColorCompensation();
    ASSERT_TRUE(cc);
    EXPECT_EQ(cc->GetExperimentID(), e->GetUID());
    EXPECT_EQ(cc->GetDetectionFormat().get(), e->Run()->Format.get());
    const TFloatCube compensated = a->GetCompensatedFluor();
    // The cube is indexed by sample, then step, then channel.
    ASSERT_EQ(compensated.size(), 8u);
    ASSERT_EQ(compensated[2].size(), 10u);
    // A dye sample reads mainly its own channel after compensation: the crosstalk into the others is gone.
    const auto& dye0 = compensated[2][5];
    ASSERT_EQ(dye0.size(), 3u);
    // The factor 10 separates compensated from raw data. At step 5, 50 degrees, the raw readings
    // of dye 0 are 1080, 178.5 and 159, so channel 0 is only about six times channel 1.
    EXPECT_GT(dye0[0], 10 * std::abs(dye0[1]));
    EXPECT_GT(dye0[0], 10 * std::abs(dye0[2]));
    EXPECT_EQ(a->LastCCProgram(), 0);

    // Changing a dominant channel invalidates the calculation and clears the compensation.
    Dominant(e, 3)->SetDominantChannel(2);
    EXPECT_FALSE(a->GetCalculated());
    EXPECT_TRUE(a->GetCompensatedFluor().empty());
    // The compensation object itself survives the invalidation; the compensated readings are gone.
    EXPECT_EQ(a->GetColorCompensation().get(), cc.get());
}

// Position 4, the first sample of dye 1, carries a warning. The calculation finishes only if a
// subscriber marks the article as handled and also agrees to use the data.
TEST_F(ColorCompTest, WarningsMustBeAcceptedToBeUsed) {
    TKitExperiment* e = Calibration();
    SetDominants(e, {-1, -1, 0, 0, 1, 1, 2, 2});
    UseTestCalculator(e);
    TTnPreCompCalculator::WarningAt = 4;
    TTnColorCompAnalysis* a = AddAnalysis(e);
    // No subscriber: the calculation ends aborted, without a message.
    a->Calculate(true);
    EXPECT_EQ(a->GetCalculationState(), csAborted);
    EXPECT_TRUE(a->HasWarnings());
    EXPECT_TRUE(a->GetCCSample(4)->GetHasWarning());
    EXPECT_EQ(a->GetCCSample(4)->GetWarning(), "Sample too dim");
    EXPECT_TRUE(a->GetCompensatedFluor().empty());

    Subscribe();
    struct TAnswerCase {
        bool Handled, UseData;
        TEMCalculationState State;
    };
    for (const TAnswerCase c : {TAnswerCase{false, true, csAborted}, TAnswerCase{true, false, csAborted},
                                TAnswerCase{true, true, csCalculated}}) {
        SCOPED_TRACE(std::to_string(c.Handled) + std::to_string(c.UseData));
        Answer.Handled = c.Handled;
        Answer.UseData = c.UseData;
        // Emptied for each case, so that Seen[0] is the article of this run.
        Answer.Seen.clear();
        // The samples have not changed between the cases, so the previous result is dropped
        // explicitly before calculating again.
        a->InvalidateCalculation();
        a->Calculate(true);
        EXPECT_EQ(a->GetCalculationState(), c.State) << Errors(a);
        // Asks for at least one article and does not fix how many a calculation sends.
        ASSERT_GE(Answer.Seen.size(), 1u);
        // The published text ends with a full stop that the calculator's own text, kept by the
        // sample, does not have.
        EXPECT_EQ(Answer.Seen[0], std::vector<std::string>{"Sample too dim."});
        // Accepted warnings: the compensation is made from the data all the same.
        EXPECT_EQ(a->GetCompensatedFluor().empty(), c.State != csCalculated);
    }
}

TEST_F(ColorCompTest, SampleErrorsAndTooFewChannelsFailTheCalculation) {
    TKitExperiment* e = Calibration();
    SetDominants(e, {-1, -1, 0, 0, 1, 1, 2, 2});
    UseTestCalculator(e);
    TTnColorCompAnalysis* a = AddAnalysis(e);
    // Calc goes round Calculate, so the preparation is called by hand before the calculation step.
    a->Prepare();
    TTnPreCompCalculator::ErrorAt = 5;
    const TRaised error = Raised([&] { a->Calc(); });
    EXPECT_EQ(error.Number, 7022);
    EXPECT_EQ(error.Class, "ECalculation");
    // The sample's error text becomes the message as it is, without the full stop added to
    // published warnings.
    EXPECT_EQ(error.Message, "Sample saturated");
    EXPECT_TRUE(a->HasError());

    // The sample error is taken back first; otherwise it would stop the calculation before the
    // channels are looked at.
    TTnPreCompCalculator::ErrorAt = -1;
    TTnPreCompCalculator::OneChannelOnly = true;
    a->InvalidateCalculation();
    const TRaised few = Raised([&] { a->Calc(); });
    EXPECT_EQ(few.Number, 7216);
    EXPECT_EQ(few.Class, "ECCNoCalibrationData");
    EXPECT_EQ(few.Severity, BaseRuntime::NelkoES_Info);
    EXPECT_EQ(few.Message, "Insufficient data for color compensation in the filter channels included in the analysis.");
    EXPECT_TRUE(a->HasError());
    // OneChannelOnly is still set, so the same failure now ends in the state csError instead of an
    // exception.
    a->Calculate(true);
    EXPECT_EQ(a->GetCalculationState(), csError);
    EXPECT_TRUE(a->HasError());
}

// Calls CreateExternalCC directly and reaches its two refusals, first with a single included
// sample, then with a foreign class registered under the external object's name.
TEST_F(ColorCompTest, TheExternalObjectNeedsTwoSamplesAndItsOwnClass) {
    TKitExperiment* e = Calibration();
    SetDominants(e, {-1, -1, 0, 0, 1, 1, 2, 2});
    TTnColorCompAnalysis* a = AddAnalysis(e);
    // Leaves sample 0 as the only included one, one short of the required two.
    for (std::int32_t i = 1; i < 8; ++i) a->GetSampleList()->GetSample(i)->SetIsIncluded(false);
    const TRaised one = Raised([&] { a->CreateExternalCC(); });
    EXPECT_EQ(one.Number, 7253);
    EXPECT_EQ(one.Severity, BaseRuntime::NelkoES_Warning);
    EXPECT_EQ(one.Message, "Must have at least 2 samples selected.");

    // A class of that name that is not the external object's.
    Intf<IObjectClass> real = Schema()->FindObjectClass("ExtColorCompensation");
    ASSERT_TRUE(real);
    // Description, category and native class are copied before the entry is unregistered, because
    // the registration is rebuilt from them below.
    const std::string description = real->GetDescription(), category = real->GetCategory();
    Rtl::TClass cls = real->GetNativeClass();
    SchemaRegistry()->UnregisterObjectClass("ExtColorCompensation");
    SchemaRegistry()->RegisterObjectClass("ExtColorCompensation", "not one", &TKitSample::StaticClass(), "Other", false, "");
    // Still just one sample is included, but the failure is 7215 and not 7253, so the class is
    // checked before the samples are counted.
    const TRaised foreign = Raised([&] { a->CreateExternalCC(); });
    // The original class is put back before the expectations. Raised has already caught the
    // failure, so the restoration is reached and later tests find the right class.
    SchemaRegistry()->UnregisterObjectClass("ExtColorCompensation");
    SchemaRegistry()->RegisterObjectClass("ExtColorCompensation", description, cls, category, false, "");
    EXPECT_EQ(foreign.Number, 7215);
    EXPECT_EQ(foreign.Severity, BaseRuntime::NelkoES_Info);
    EXPECT_EQ(foreign.Message, "Internal Error in TTnColorCompAnalysis.CreateExternalCC.");
}

// The calculation runs with an accepted warning at position 6, so the stream holds the
// compensation object and a sample warning, and reading it back can be checked for both.
TEST_F(ColorCompTest, TheAnalysisStreamsItsCompensationUnlessATemplateIsWritten) {
    TKitExperiment* e = Calibration();
    SetDominants(e, {-1, -1, 0, 0, 1, 1, 2, 2});
    UseTestCalculator(e);
    TTnPreCompCalculator::WarningAt = 6;
    Subscribe();
    TTnColorCompAnalysis* a = AddAnalysis(e);
    a->Calculate(true);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << Errors(a);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, false, 0);
    EXPECT_NE(xml.find("name=\"CC\""), std::string::npos);
    EXPECT_NE(xml.find("Sample too dim"), std::string::npos);
    // The same call as above but for the last argument, so the absence of the object is due to the
    // template option.
    const std::string tpl =
        BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, false, TColorCompAnalysis::TemplateOption);
    EXPECT_EQ(tpl.find("name=\"CC\""), std::string::npos);

    // Read back: the compensation object, the warnings and the flags after loading.
    Intf<IEMRoot> copyRoot = Service->CreateObject(TestClass.get(), nullptr, "");
    auto* copy = ObjectOf<TTnColorCompAnalysis>(copyRoot);
    // The new analysis is given its experiment before reading, as it was created without an owner.
    copy->SetExpData(e);
    BaseStore::uZDXML::XMLStringToObject(xml, copyRoot.get(), e, true, false, true);
    ASSERT_TRUE(copy->GetColorCompensation());
    EXPECT_EQ(copy->GetColorCompensation()->GetExperimentID(), e->GetUID());
    EXPECT_TRUE(copy->HasWarnings());
    EXPECT_FALSE(copy->HasError());
    EXPECT_EQ(copy->GetCCSample(6)->GetWarning(), "Sample too dim");
    EXPECT_TRUE(copy->GetCalculated());

    // A calculated analysis read without its compensation object is calculated no longer.
    Intf<IEMRoot> bareRoot = Service->CreateObject(TestClass.get(), nullptr, "");
    auto* bare = ObjectOf<TTnColorCompAnalysis>(bareRoot);
    bare->SetExpData(e);
    std::string withoutCC = xml;
    const std::size_t from = withoutCC.find("name=\"CC\"");
    ASSERT_NE(from, std::string::npos);
    // Steps back from the name attribute to the start of the tag that carries it.
    const std::size_t start = withoutCC.rfind('<', from);
    std::size_t depth = 0, at = start;
    // The element of the object with everything inside it.
    do {
        // Finds the next opening and closing tag behind the current one. When no opening tag is
        // left, find gives npos, the largest value, and the closing branch is taken.
        const std::size_t open = withoutCC.find("<obj", at + 1), close = withoutCC.find("</obj>", at + 1);
        if (open < close) {
            ++depth;
            at = open;
        } else {
            at = close;
            // A closing tag at depth 0 is the element's own. For an object with one nested object
            // inside, the nested opening raises depth to 1, its closing lowers it to 0, and the
            // second closing stops the loop.
            if (depth == 0) break;
            --depth;
        }
    } while (true);
    // The 6 is the length of "</obj>", so the closing tag is removed too and the rest stays well
    // formed.
    withoutCC.erase(start, at + 6 - start);
    BaseStore::uZDXML::XMLStringToObject(withoutCC, bareRoot.get(), e, true, false, true);
    EXPECT_FALSE(bare->GetColorCompensation());
    EXPECT_FALSE(bare->GetCalculated());
    // The invalidation clears the flags the samples gave.
    EXPECT_FALSE(bare->HasWarnings());
    // The sample still holds its warning from the stream, although the analysis's own flag is
    // cleared.
    EXPECT_TRUE(bare->GetCCSample(6)->GetHasWarning());
}

// The analysis is never calculated here and no dominant channel is set, so the rows show their
// plain form with empty status columns.
TEST_F(ColorCompTest, TheTextExportWritesAHeaderAndALinePerSample) {
    TKitExperiment* e = Calibration();
    TTnColorCompAnalysis* a = AddAnalysis(e);
    a->SetName("Calibration");
    Intf<BaseStore::ISummaryGenerator> generator =
        Rtl::Supports<BaseStore::ISummaryGenerator>(Framework.Manager->GetServiceByName("SummaryGenerator"));
    ASSERT_TRUE(generator);
    std::string sheet;
    EXPECT_EQ(generator->FormatSummary("<TColorCompAnalysisHeader/>", sheet),
              "\"AnalysisName\"\tIncluded\tPosition\tSampleName\t\"StatusCodes\"\t\"StatusDesc\"");
    std::string summary = generator->GenerateSummary(BaseStore::svHigh, Rtl::As<BaseStore::ISummarySource>(Intf<IEMRoot>(a->AsEMRoot())).get());
    // The summary is put inside another element below, and an XML declaration may stand only at
    // the very start of a document, so it is cut off.
    if (summary.rfind("<?xml", 0) == 0) summary = summary.substr(summary.find("?>") + 2);
    // The same string is passed to both formatting calls, so what the header's call left in it is
    // dropped.
    sheet.clear();
    const std::string rows = generator->FormatSummary("<TColorCompAnalysis>" + summary + "</TColorCompAnalysis>", sheet);
    std::vector<std::string> lines;
    // Collects the lines that end in a line feed; a rest without one is not counted. Eight lines
    // therefore mean that each of the eight samples has a finished row.
    for (std::size_t from = 0, at; (at = rows.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(rows.substr(from, at - from));
    ASSERT_EQ(lines.size(), 8u) << rows;
    Intf<IAnalysisSample> third = a->GetSampleList()->GetSample(2);
    EXPECT_EQ(lines[2].rfind("\"Calibration\"\t", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("\t" + third->GetName() + "\t"), std::string::npos) << lines[2];
    // The 1 says that the sample is included. The name of the analysis and the two status fields
    // are in quotes, while the position and the sample name are not.
    EXPECT_EQ(lines[2], "\"Calibration\"\t1\t" + third->GetPosAsStr() + "\t" + third->GetName() + "\t\"\"\t\"\"");
}

} // namespace ColorCompTests
