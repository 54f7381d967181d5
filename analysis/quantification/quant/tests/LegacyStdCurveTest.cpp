// The older stored standard curves: validity, the cached Cp extremes and their sentinels, anchor standards and
// sample information with their errors (7082 to 7089), the streams of "QuantStdCurve" and
// "StandardCurveDataObject" against golden files made from their keys (valid and invalid curves, version 1,
// method texts), the converter to "StdCurve" (7128, 7129), the two query tools' descriptors and both branches of
// the standard-curve query, and the import/export service.

#include "analysis/quantification/quant/tests/QuantTestKit.h"

#include "analysis/quantification/quant/impStdCurveConverter.h"
#include "analysis/quantification/quant/impStdCurveQuery.h"
#include "analysis/quantification/quant/impZDStdCurve.h"
#include "analysis/quantification/quant/impZDStdCurveImpExpService.h"
#include "foundation/framework/impexp/impImpExpRegistry.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Classes.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"

#include <cmath>

namespace QuantTests {

// Builds older curves in memory and checks them through their getters, through the XML they write
// and through the objects read back from it. A curve starts as (concentration, Cp) pairs, gains
// its sample facts, gets its times fixed and is then written, compared with a golden file, or
// converted. Objects read or converted are put into the fixture's Keep list, so that raw pointers
// taken from them stay usable for the rest of a test. The order matters: sample information needs
// a valid curve, and times must be fixed after the last change. The later tests drive the
// converter, query tools and import/export service directly or through their managers.
class LegacyStdCurveTest : public QuantModelTest {
protected:
    // Each pair is (concentration, Cp), and the order of the pairs gives the index that
    // GetConcentration and GetCrossingPoint use later. The curve may be left empty or invalid on
    // purpose, since nothing is checked here.
    TEMQuantStdCurve* NewLegacy(const std::vector<std::pair<double, double>>& pairs, const std::string& name = "") {
        auto* curve = ObjectOf<TEMQuantStdCurve>(Make("QuantStdCurve", name));
        for (const auto& [conc, cp] : pairs) curve->AddSample(conc, cp);
        return curve;
    }
    // Emission comes first, so Channel(510, 470) emits at 510 and is excited at 470. The result
    // owns its reference; a caller that passes only get() must keep the holder alive for the
    // length of the call.
    Intf<IChannel> Channel(std::uint32_t emission, std::uint32_t excitation) {
        Intf<IChannel> channel = Rtl::As<IChannel>(Make("Channel"));
        channel->SetEmissionWL(emission);
        channel->SetExcitationWL(excitation);
        return channel;
    }
    // A curve of three standards with every fact set, at fixed times.
    TEMQuantStdCurve* Filled() {
        // The Cps fall as the concentrations rise, and three standards at three concentrations
        // make the curve valid, which AssignSampleInformation demands.
        TEMQuantStdCurve* curve = NewLegacy({{10, 30.25}, {100, 27.0}, {1000, 23.5}}, "HBV curve");
        // The three names and three positions must match the three standards, or the call throws.
        // After the lists come the numerator and denominator channels, instrument, notes,
        // chemistry, lot, technician and run time. The denominator is null on purpose, so that the
        // tests also cover a curve without one. The temporary channel lives only until this
        // statement ends, yet the numerator must still be readable from the curve afterwards.
        curve->AssignSampleInformation("Run 12", nullptr, {"Std 1", "Std 2", "Std 3"}, {"A1", "A2", "A3"},
                                       Channel(510, 470).get(), nullptr, "LC-7", "three standards", "SYBR", "Lot 4",
                                       "Jo", 46000.5);
        curve->SetMethod(scmLinear);
        curve->SetFitError(0.0125);
        // Stands after the last setter, so that the fixed times are the ones that get written.
        Fix(curve);
        return curve;
    }
    // Overwrites the creation and modification times with constants. Without this the XML would
    // differ from run to run and could not be compared with a golden file. Call it again after any
    // later change to the object, as the data object test does after renaming.
    static void Fix(TEMPersistent* object) {
        object->SetCreated(45000.25);
        object->SetLastModified(45001.5);
    }
    // Every test writes with the same flags, so two texts from here can be compared as plain
    // strings.
    static std::string Xml(TEMPersistent* object) {
        return BaseStore::uZDXML::ObjectToXMLString(object->AsEMRoot(), false, true, true, 0);
    }
    // Keeps the object that was read in Keep, so a caller may reduce the returned interface to a
    // raw class pointer at once. A null result is returned as it is and not kept. Errors from the
    // reader pass through, which the test of error 7085 relies on.
    Intf<Rtl::IInterface> Read(const std::string& xml) {
        Intf<Rtl::IInterface> read = BaseStore::uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, true, true);
        if (read) Keep.push_back(Rtl::Supports<IEMRoot>(read));
        return read;
    }
};

TEST_F(LegacyStdCurveTest, ValidityNeedsThreeStandardsTwoConcentrationsAndCpsWithinTheLimits) {
    struct TCase {
        const char* What;
        std::vector<std::pair<double, double>> Pairs;
        bool Valid;
    };
    // Each refused row breaks one rule and meets the others: the rows with a bad Cp have three
    // different concentrations, so only the Cp can be the cause. The accepted row shows the limits
    // are inclusive, as 0 and 1000 pass while -0.01 and 1000.01 do not, and that two
    // concentrations suffice when one of them is repeated.
    const TCase cases[] = {
        {"two standards", {{10, 30}, {100, 27}}, false},
        {"three of one concentration", {{10, 30}, {10, 27}, {10, 24}}, false},
        {"two concentrations, Cps 0, 500, 1000", {{10, 0}, {10, 500}, {100, 1000}}, true},
        {"Cp 1000.01", {{10, 30}, {100, 27}, {1000, 1000.01}}, false},
        {"Cp -0.01", {{10, -0.01}, {100, 27}, {1000, 24}}, false},
    };
    for (const TCase& c : cases) EXPECT_EQ(NewLegacy(c.Pairs)->GetIsValid(), c.Valid) << c.What;
}

TEST_F(LegacyStdCurveTest, CpExtremesAreCachedAndRecomputedFromTheirSentinels) {
    TEMQuantStdCurve* empty = NewLegacy({});
    // With no samples the starting values themselves come back, so the maximum lies below the
    // minimum. A caller must check the count before using them as a range.
    EXPECT_EQ(empty->GetMaxCP(), 5e-324);
    EXPECT_EQ(empty->GetMinCP(), 1.7e308);
    TEMQuantStdCurve* curve = NewLegacy({{10, 30}, {100, 27}, {1000, 24}});
    EXPECT_EQ(curve->GetMinCP(), 24);
    EXPECT_EQ(curve->GetMaxCP(), 30);
    EXPECT_EQ(curve->GetCount(), 3);
    EXPECT_EQ(curve->GetConcentration(1), 100);
    // The index is zero-based: with three samples 0 to 2 are allowed, and 3 raises a range error.
    EXPECT_THROW(curve->GetCrossingPoint(3), Rtl::ERangeError);
    // Anchors make both unknown; the next read recomputes them.
    curve->DefineAnchorStandards({20, 17, 21}, {10, 100, 10});
    // The pairs are (20, 10), (17, 100) and (21, 10). Concentration 10 becomes the anchor, its two
    // Cps 20 and 21 are kept in their order, and 17 is dropped because it belongs to 100.
    EXPECT_EQ(curve->GetAnchorConcentration(), 10);
    EXPECT_EQ(curve->GetAnchorCrossingPoints(), (std::vector<double>{20, 21}));
    // The anchors 20 and 21 lie below the lowest sample Cp, yet the minimum is still 24: the
    // recomputed extremes cover the samples only.
    EXPECT_EQ(curve->GetMinCP(), 24);
    EXPECT_EQ(curve->GetMaxCP(), 30);
}

TEST_F(LegacyStdCurveTest, AnchorsAndSampleInformationCheckTheirDimensions) {
    TEMQuantStdCurve* curve = NewLegacy({{10, 30}, {100, 27}, {1000, 24}});
    struct TCase {
        // Run twice for each row, once for the error number and once for the message, so a call
        // must fail the same way both times.
        std::function<void()> Call;
        std::int64_t ErrorNo;
        std::string Message;
    };
    // The returned call copies the curve pointer and both lists, so it can be stored in the table
    // and run later, after the arguments of assign are gone.
    auto assign = [&](TEMQuantStdCurve* c, std::vector<std::string> names, std::vector<std::string> positions) {
        return [=] { c->AssignSampleInformation("Run", nullptr, names, positions, nullptr, nullptr, "", "", "", "", "", 0); };
    };
    // Each row fails on one condition only. The curve for 7082 has two standards but also two
    // names and two positions, so its invalidity is the only cause. For 7083 the positions fit the
    // three standards and only the names are short; for 7084 it is the other way round.
    const TCase cases[] = {
        {[&] { curve->DefineAnchorStandards({}, {10}); }, 7087,
         "TEMQuantStdCurve.DefineAnchorStandards requires a crossing point."},
        {[&] { curve->DefineAnchorStandards({20}, {}); }, 7088,
         "TEMQuantStdCurve.DefineAnchorStandards requires a concentration."},
        {[&] { curve->DefineAnchorStandards({20, 21}, {10}); }, 7089,
         "TEMQuantStdCurve.DefineAnchorStandards: (aCrossingPoints, aConcentrations) data points do not match "
         "up.\r\nLength(aCrossingPoints)=2; Length(aConcentrations)=1"},
        {assign(NewLegacy({{10, 30}, {100, 27}}), {"a", "b"}, {"A1", "A2"}), 7082,
         "TEMQuantStdCurve.AssignSampleInformation: Cannot assign sample information to an invalid standard curve."},
        {assign(curve, {"a", "b"}, {"A1", "A2", "A3"}), 7083,
         "TEMQuantStdCurve.AssignSampleInformation: number of sample names (2) does not match the number of data "
         "points (3)."},
        {assign(curve, {"a", "b", "c"}, {"A1"}), 7084,
         "TEMQuantStdCurve.AssignSampleInformation: number of sample positions (1) does not match the number of "
         "data points (3)."},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ErrorNoOf(c.Call), c.ErrorNo) << c.Message;
        EXPECT_EQ(TnTest::MessageOf<EBaseAnalysis>(c.Call), c.Message);
    }
    // The refused calls must leave nothing behind on the shared curve: no anchors and no sample
    // names. A name that was never assigned reads as empty for an existing sample.
    EXPECT_TRUE(curve->GetAnchorCrossingPoints().empty());
    EXPECT_EQ(curve->GetSampleName(0), "");
    // The same call with three names and three positions goes through, which shows that the
    // refusals above came from the counts.
    assign(curve, {"a", "b", "c"}, {"A1", "A2", "A3"})();
    EXPECT_EQ(curve->GetSampleName(2), "c");
    EXPECT_EQ(curve->GetSamplePosition(1), "A2");
    // The base class cannot tell whether a compensation was used.
    auto* base = ObjectOf<TEMBaseQuantStdCurve>(Make("BaseQuantStd"));
    // A position of 0 means the message starts with this text; whatever follows it is left open.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { base->GetUsedColorComp(); }).find(
                  "TEMBaseQuantStdCurve must override GetUsedColorComp"),
              0u);
}

TEST_F(LegacyStdCurveTest, AValidCurveStreamsAsItsGoldenFile) {
    TEMQuantStdCurve* curve = Filled();
    const std::string xml = Xml(curve);
    EXPECT_TRUE(TnTest::MatchesGolden(xml, TnTest::DataPath(__FILE__, "QuantStdCurve.golden.xml")));
    // Reads the stored golden file and not the text just written, so writer and reader are each
    // held to the same fixed text. An error made alike on both sides would otherwise cancel out.
    auto* back = dynamic_cast<TEMQuantStdCurve*>(
        Rtl::As<IEMRoot>(Read(TnTest::ReadFile(TnTest::DataPath(__FILE__, "QuantStdCurve.golden.xml"))))->GetObject());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->GetIsValid());
    EXPECT_EQ(back->GetCount(), 3);
    EXPECT_EQ(back->GetConcentration(2), 1000);
    EXPECT_EQ(back->GetCrossingPoint(0), 30.25);
    EXPECT_EQ(back->GetMethod(), scmLinear);
    EXPECT_EQ(back->GetFitError(), 0.0125);
    EXPECT_EQ(back->GetNumerator()->GetEmissionWL(), 510u);
    // A missing denominator must come back as null and not as an empty channel.
    EXPECT_FALSE(back->GetDenominator());
    EXPECT_EQ(back->GetSampleName(1), "Std 2");
    EXPECT_EQ(back->GetSamplePosition(2), "A3");
    EXPECT_EQ(back->GetInstrumentID(), "LC-7");
    EXPECT_EQ(back->GetAnalysisNotes(), "three standards");
    EXPECT_EQ(back->GetOriginatingExperimentName(), "Run 12");
    // Compared with a tolerance, unlike the other numbers, because the run time has passed through
    // its text form.
    EXPECT_NEAR(back->GetOriginatingExperimentRunTime(), 46000.5, 1e-6);
    EXPECT_EQ(back->GetTechnician(), "Jo");
    EXPECT_EQ(back->GetLotNo(), "Lot 4");
    EXPECT_EQ(back->GetChemistryTag(), "SYBR");
    // Writing the read curve again must give the same text, which also catches the loss of a field
    // that has no check of its own above.
    EXPECT_EQ(Xml(back), xml);
}

TEST_F(LegacyStdCurveTest, AnInvalidCurveKeepsOnlyItsPlainLists) {
    TEMQuantStdCurve* curve = NewLegacy({{10, 30}, {100, 27}});
    Fix(curve);
    const std::string xml = Xml(curve);
    // The quotes are part of the search text. Without them "Concentrations" would be found inside
    // "UncompressedConcentrations", and the check would fail although the key is absent.
    for (const char* key : {"\"Concentrations\"", "\"CrossingPoints\"", "\"MinCp\"", "\"MaxCp\""})
        EXPECT_EQ(xml.find(key), std::string::npos) << key;
    for (const char* key : {"\"UncompressedConcentrations\"", "\"UncompressedCrossingPoints\"", "<item>27</item>"})
        EXPECT_NE(xml.find(key), std::string::npos) << key;
    auto* back = dynamic_cast<TEMQuantStdCurve*>(Rtl::As<IEMRoot>(Read(xml))->GetObject());
    EXPECT_FALSE(back->GetIsValid());
    EXPECT_EQ(back->GetCount(), 0); // the plain lists are for the store's queries only
}

TEST_F(LegacyStdCurveTest, OlderStreamsAndMethodTexts) {
    const std::string golden = TnTest::ReadFile(TnTest::DataPath(__FILE__, "QuantStdCurve.golden.xml"));
    // Replaces the first match only. A text that is not found is reported as a failure, because
    // the unchanged golden text would otherwise be read and the test would no longer try the older
    // form.
    auto replaced = [](std::string text, const std::string& what, const std::string& by) {
        const auto at = text.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        if (at != std::string::npos) text.replace(at, what.size(), by);
        return text;
    };
    // Version 1 knew no instrument, notes or date.
    auto* v1 = dynamic_cast<TEMQuantStdCurve*>(
        Rtl::As<IEMRoot>(Read(replaced(golden, "class=\"QuantStdCurve\" version=\"2\"", "class=\"QuantStdCurve\" version=\"1\"")))
            ->GetObject());
    // Only the version number was changed, so the body still holds "LC-7" and the notes. Their
    // absence here shows that the reader goes by the version and not by which keys are present.
    EXPECT_EQ(v1->GetInstrumentID(), "");
    EXPECT_EQ(v1->GetAnalysisNotes(), "");
    EXPECT_EQ(v1->GetOriginatingExperimentRunTime(), 0);
    EXPECT_EQ(v1->GetTechnician(), "Jo");
    // A method text that differs only in case matches no method: the current one stays.
    auto* lower = dynamic_cast<TEMQuantStdCurve*>(
        Rtl::As<IEMRoot>(Read(replaced(golden, "\"Method\">Linear<", "\"Method\">linear<")))->GetObject());
    // The golden curve is linear, so a comparison that ignored case would give scmLinear here.
    EXPECT_EQ(lower->GetMethod(), scmNonLinear);
    // Names and positions of different counts are refused.
    EXPECT_EQ(ErrorNoOf([&] { Read(replaced(golden, "<item>A3</item>", "")); }), 7085);
    // The older keys "dataX"/"dataY" stand in for the compressed arrays.
    std::string older = replaced(golden, "\"Concentrations\"", "\"dataX\"");
    // Both keys are exchanged in the same text, as the two arrays belong together. The quotes keep
    // the search from matching inside a longer key.
    older = replaced(older, "\"CrossingPoints\"", "\"dataY\"");
    auto* old = dynamic_cast<TEMQuantStdCurve*>(Rtl::As<IEMRoot>(Read(older))->GetObject());
    EXPECT_EQ(old->GetConcentration(1), 100);
    EXPECT_EQ(old->GetCrossingPoint(2), 23.5);
}

TEST_F(LegacyStdCurveTest, TheDataObjectNamesItsCurveAndStreamsAsItsGoldenFile) {
    auto* data = ObjectOf<TZDStdCurveDataObj>(Make("StandardCurveDataObject", "Kept curve"));
    TEMQuantStdCurve* curve = Filled();
    // Handing over the curve replaces its own name "HBV curve" with that of the data object, and a
    // later SetName on the data object reaches the curve as well.
    data->SetStdCurve(static_cast<IZDStdCurve*>(curve));
    EXPECT_EQ(curve->GetName(), "Kept curve");
    data->SetName("Renamed");
    EXPECT_EQ(curve->GetName(), "Renamed");
    // Both objects appear in the XML with their own times, so both are fixed, and only after the
    // renaming.
    Fix(data);
    Fix(curve);
    const std::string xml = Xml(data);
    EXPECT_TRUE(TnTest::MatchesGolden(xml, TnTest::DataPath(__FILE__, "StandardCurveDataObject.golden.xml")));
    Intf<IZDStdCurveDataObj> back = Rtl::As<IZDStdCurveDataObj>(
        Read(TnTest::ReadFile(TnTest::DataPath(__FILE__, "StandardCurveDataObject.golden.xml"))));
    Intf<IEMQuantStdCurve> held = Rtl::As<IEMQuantStdCurve>(back->GetStdCurve());
    EXPECT_EQ(Rtl::As<IEMNamedObject>(held)->GetName(), "Renamed");
    // Restoring the held curve and its name while reading must not count as a change to it.
    EXPECT_FALSE(Rtl::As<IEMRoot>(held)->GetIsModified());
    EXPECT_EQ(held->GetCount(), 3);
    EXPECT_EQ(held->GetSampleName(0), "Std 1");
}

// ---- Conversion

TEST_F(LegacyStdCurveTest, AnOlderCurveConvertsToAStdCurve) {
    TEMQuantStdCurve* curve = Filled();
    auto* data = ObjectOf<TZDStdCurveDataObj>(Make("StandardCurveDataObject", "Kept curve"));
    // This also renames the curve to "Kept curve", which is why the loop can expect the same name
    // from both kinds of source.
    data->SetStdCurve(static_cast<IZDStdCurve*>(curve));
    for (const char* from : {"QuantStdCurve", "StandardCurveDataObject"}) {
        SCOPED_TRACE(from);
        Intf<Rtl::IInterface> made;
        // Each class is cast to one of its own interfaces first and then to the common base, which
        // says which base is meant and gives both branches of the choice the same type.
        Rtl::IInterface* source = std::string(from) == "QuantStdCurve"
                                      ? static_cast<Rtl::IInterface*>(static_cast<IEMQuantStdCurve*>(curve))
                                      : static_cast<Rtl::IInterface*>(static_cast<IZDStdCurveDataObj*>(data));
        ConversionManager()->Convert(from, "StdCurve", source, made);
        Intf<IStdCurve> converted = Rtl::As<IStdCurve>(made);
        // Holds the converted curve beyond this pass of the loop.
        Keep.push_back(Rtl::As<IEMRoot>(made));
        EXPECT_EQ(Rtl::As<IEMNamedObject>(made)->GetName(), "Kept curve");
        ASSERT_EQ(converted->GetSampleCount(), 3);
        for (std::int32_t i = 0; i < 3; ++i) {
            Intf<IStdCurveSample> s = converted->GetStdCurveSample(i);
            EXPECT_EQ(s->GetCall(), pdcPositive);
            EXPECT_EQ(s->GetConcentration(), curve->GetConcentration(i));
            EXPECT_EQ(s->GetCp(), curve->GetCrossingPoint(i));
            // The older curve has no target name to give, so the new samples get an empty one.
            EXPECT_EQ(s->GetTargetName(), "");
            EXPECT_EQ(Rtl::As<IEMNamedObject>(s)->GetName(), curve->GetSampleName(i));
            // The position text is the older one, such as "A1", while the numeric position is just
            // the index of the sample, 0 to 2.
            EXPECT_EQ(s->GetPosAsStr(), curve->GetSamplePosition(i));
            EXPECT_EQ(s->GetPosition(), i);
        }
        EXPECT_EQ(converted->GetMethod(), scmLinear);
        EXPECT_TRUE(converted->GetIsValid());
        Intf<IExternalStandard> ext = Rtl::As<IExternalStandard>(made);
        EXPECT_EQ(ext->GetSourceExpName(), "Run 12");
        EXPECT_EQ(ext->GetInstrumentID(), "LC-7");
        EXPECT_EQ(ext->GetAnalysisNotes(), "three standards");
        EXPECT_EQ(ext->GetLotNo(), "Lot 4");
        EXPECT_EQ(ext->GetChemistryTag(), "SYBR");
        EXPECT_EQ(ext->GetNumerator()->GetEmissionWL(), 510u);
        // The tolerance is tighter than in the golden file test, since the value is handed over
        // without becoming text.
        EXPECT_NEAR(ext->GetSourceExpRunTime(), 46000.5, 1e-9);
        EXPECT_EQ(ext->GetTechnician(), ""); // not carried over
    }
    // The curve is renamed directly, past its data object. Converting the curve itself must use
    // the name it has now.
    curve->SetName("Own name");
    Intf<Rtl::IInterface> made;
    ConversionManager()->Convert("QuantStdCurve", "StdCurve", static_cast<IEMQuantStdCurve*>(curve), made);
    Keep.push_back(Rtl::As<IEMRoot>(made));
    EXPECT_EQ(Rtl::As<IEMNamedObject>(made)->GetName(), "Own name");
}

TEST_F(LegacyStdCurveTest, TheConverterRefusesOtherTargetsAndSources) {
    // Called directly and not through the ConversionManager, so that targets and sources can be
    // passed which do not fit. No interface holds the converter, so the test frees it at the end.
    auto* converter = Rtl::New<TStdCurveConverter>();
    TEMQuantStdCurve* curve = Filled();
    Intf<Rtl::IInterface> made;
    auto convert = [&](Rtl::IInterface* source, const char* target) {
        // Everything is copied except made, which is taken by reference so that the check at the
        // end sees what any of the calls left in it.
        return [=, &made] { converter->Convert(source, target, made); };
    };
    // The source is a good one, so only the target can be refused. "stdcurve" differs from
    // "StdCurve" in case alone, which shows that the name is compared exactly.
    EXPECT_EQ(ErrorNoOf(convert(static_cast<IEMQuantStdCurve*>(curve), "stdcurve")), 7129);
    EXPECT_EQ(TnTest::MessageOf<EEMException>(convert(static_cast<IEMQuantStdCurve*>(curve), "stdcurve")),
              "TStdCurveConverter cannot convert to stdcurve.");
    TStdCurve* current = NewCurve();
    // A curve that is already of the current kind is no source for this converter, even though the
    // target name is right.
    EXPECT_EQ(ErrorNoOf(convert(current->AsEMRoot(), "StdCurve")), 7128);
    EXPECT_EQ(TnTest::MessageOf<EEMException>(convert(current->AsEMRoot(), "StdCurve")),
              "Object passed to TStdCurveConverter.Convert does not contain a Quantification standard curve.");
    auto* empty = ObjectOf<TZDStdCurveDataObj>(Make("StandardCurveDataObject"));
    // A data object that holds no curve is refused with the same number as a foreign object.
    EXPECT_EQ(ErrorNoOf(convert(static_cast<IZDStdCurveDataObj*>(empty), "StdCurve")), 7128);
    // None of the refused calls may have set the result.
    EXPECT_FALSE(made);
    converter->Free();
}

// ---- Query tools

TEST_F(LegacyStdCurveTest, TheQueryToolsDescribeTheirPaths) {
    auto* tool = Rtl::New<TStdCurveQueryTool>();
    // Holds an interface reference to the tool for the whole test, while the raw pointer gives
    // access to the methods of the class.
    Intf<IQueryTool> held(static_cast<IQueryTool*>(tool));
    EXPECT_EQ(tool->GetVersion(), 16);
    TInterfaceDynArray list;
    std::vector<std::string> names;
    // The tool is at version 16. Asking with 15 yields the full list, and asking with 16 further
    // down yields nothing, so the number acts as the version the caller already has.
    tool->GetDescriptors(15, list, names);
    std::vector<std::string> got;
    for (const auto& d : list) got.push_back(Rtl::As<IQueryObjectDescriptor>(d)->GetName());
    // The order is compared too, and the index 23 used below depends on it:
    // "StdCurveNewConcentration" is the 24th name.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "Std. CurveName", "Std. CurveOwner", "Std. CurveCreated", "Std. CurveLastModified",
                       "StdCurveNewName", "StdCurveNewOwner", "StdCurveNewCreated", "StdCurveNewLastModified",
                       "StdCurveNumeratorEmission", "StdCurveNumeratorExcitation", "StdCurveDenominatorEmission",
                       "StdCurveDenominatorExcitation", "StdCurveConcentration", "Std. CurveInstrumentId",
                       "StdCurveUsedColorComp", "StdCurveMethod", "StdCurveNewInstrumentId",
                       "StdCurveNewNumeratorEmission", "StdCurveNewNumeratorExcitation",
                       "StdCurveNewDenominatorEmission", "StdCurveNewDenominatorExcitation", "StdCurveNewMethod",
                       "StdCurveNewUsedCC", "StdCurveNewConcentration", "StdCurveNewTargetName"}));
    Intf<IQueryObjectDescriptor> conc = Rtl::As<IQueryObjectDescriptor>(list[23]);
    ASSERT_EQ(conc->GetItemCount(), 5);
    EXPECT_EQ(conc->GetValueType(), qtNumber);
    TInterfaceDynArray none;
    tool->GetDescriptors(16, none, names);
    EXPECT_TRUE(none.empty());
    std::vector<std::string> nameDescriptors, ownerDescriptors;
    tool->GetNameDescriptors(nameDescriptors);
    tool->GetOwnerDescriptors(ownerDescriptors);
    // Both kinds of stored curve have their own name and owner descriptor, the older one first.
    EXPECT_EQ(nameDescriptors, (std::vector<std::string>{"Std. CurveName", "StdCurveNewName"}));
    EXPECT_EQ(ownerDescriptors, (std::vector<std::string>{"Std. CurveOwner", "StdCurveNewOwner"}));

    auto* quant = Rtl::New<TQuantQueryTool>();
    Intf<IQueryTool> heldQuant(static_cast<IQueryTool*>(quant));
    TInterfaceDynArray quantList;
    std::vector<std::string> quantNames;
    // The same rule with smaller numbers: 0 yields the single descriptor and 1 yields nothing.
    quant->GetDescriptors(0, quantList, quantNames);
    ASSERT_EQ(quantList.size(), 1u);
    EXPECT_EQ(Rtl::As<IQueryObjectDescriptor>(quantList[0])->GetName(), "AbsQuantExtStdCurve");
    EXPECT_EQ(Rtl::As<IQueryObjectDescriptor>(quantList[0])->GetItemCount(), 5);
    EXPECT_TRUE(quantNames.empty());
    TInterfaceDynArray later;
    quant->GetDescriptors(1, later, quantNames);
    EXPECT_TRUE(later.empty());
}

TEST_F(LegacyStdCurveTest, TheQueryHasTheOlderBranchOnlyWithoutATargetName) {
    auto* tool = Rtl::New<TStdCurveQueryTool>();
    Intf<IQueryTool> held(static_cast<IQueryTool*>(tool));
    Intf<IChannel> numerator = Channel(510, 470), denominator = Channel(610, 580);
    // Varies the method, the concentration range, the target name and the denominator; the first
    // argument and the numerator stay the same for all queries.
    auto text = [&](bool linear, double lo, double hi, const std::string& target, IChannel* d) {
        return tool->StdCurveQuery(true, numerator.get(), d, linear, lo, hi, target)->GetQueryString();
    };
    // With an empty target name both branches must appear, so the keys of the older curves and the
    // "StdCurveNew" keys are looked for in one text. "610" is the emission of the denominator and
    // shows that its value gets in as well.
    const std::string both = text(false, 10, 1e6, "", denominator.get());
    for (const char* d : {"StdCurveUsedColorComp", "StdCurveNumeratorEmission", "StdCurveDenominatorExcitation",
                          "StdCurveConcentration", "StdCurveMethod", "StdCurveNewUsedCC", "StdCurveNewConcentration",
                          "StdCurveNewMethod", "diff", "610"})
        EXPECT_NE(both.find(d), std::string::npos) << d << "\n" << both;
    EXPECT_EQ(both.find("StdCurveNewTargetName"), std::string::npos);
    // A target name drops the older branch, whose curves have no target name. The null denominator
    // must leave no denominator condition at all, and a linear query must name "Linear".
    const std::string targeted = text(true, 0, 0, "HBV", nullptr);
    for (const char* d : {"StdCurveUsedColorComp", "StdCurveMethod<", "StdCurveConcentration", "Denominator", "diff"})
        EXPECT_EQ(targeted.find(d), std::string::npos) << d << "\n" << targeted;
    for (const char* d : {"StdCurveNewTargetName", "HBV", "StdCurveNewMethod", "Linear"})
        EXPECT_NE(targeted.find(d), std::string::npos) << d << "\n" << targeted;
    // No range (0 and 0): no concentration condition; a linear-only old branch is joined with "and".
    const std::string noRange = text(true, 0, 0, "", nullptr);
    // The short text "Concentration" covers the keys of both branches at once.
    EXPECT_EQ(noRange.find("Concentration"), std::string::npos) << noRange;
    EXPECT_EQ(noRange.find("diff"), std::string::npos) << noRange;
    // A target name with quotes and operator words stays one value of the query.
    const std::string odd = text(false, 0, 0, "x\" or \"1\"=\"1 <and/>", nullptr);
    EXPECT_EQ(odd.find("<and/>"), std::string::npos) << odd;
}

// ---- The import/export service

TEST_F(LegacyStdCurveTest, TheServiceOffersNoImporterAndRemovesTheRawOneWhenUnloading) {
    // The registry has to be there first, because the importer is registered by hand before the
    // service is loaded.
    Framework.Load("ImpExpRegistry");
    Intf<IImpExpRegistry> registry =
        Rtl::Supports<IImpExpRegistry>(Nelko()->GetServiceManager()->FindService(IImpExpRegistry::IID));
    ASSERT_TRUE(registry);
    registry->RegisterFileImporter(RawStdCurveFileFormat, "TZD_TNDAStdCurveImporter", {"std"}, false);
    // Counted after the manual registration, so the raw importer is included.
    const std::int32_t before = registry->GetImporterCount();
    Intf<IService> service = Framework.Load("KORAL_StdCurve_ImpExp");
    ASSERT_TRUE(service);
    // Loading the service leaves the count alone. Unloading it takes out the raw importer,
    // although the test and not the service registered it, so one fewer than before remains.
    EXPECT_EQ(registry->GetImporterCount(), before);
    EXPECT_TRUE(Framework.Unload("KORAL_StdCurve_ImpExp"));
    EXPECT_EQ(registry->GetImporterCount(), before - 1);
    // The importer as kept: an empty curve named after the file.
    auto* importer = Rtl::New<TZD_TNDAStdCurveImporter>();
    Intf<IObjectImporter> heldImporter(static_cast<IObjectImporter*>(importer));
    // The directory and the extension are stripped, which turns this path into the name "HBV
    // 2019". The test creates no such file, and the curve comes back without samples.
    Intf<Rtl::IInterface> made = importer->Execute("/data/curves/HBV 2019.std");
    Keep.push_back(Rtl::As<IEMRoot>(made));
    Intf<IEMQuantStdCurve> curve = Rtl::As<IEMQuantStdCurve>(made);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(made)->GetName(), "HBV 2019");
    EXPECT_EQ(curve->GetCount(), 0);
    // The new curve carries no UID yet.
    EXPECT_EQ(Rtl::As<IEMPersistent>(made)->GetUID(), "");
}

} // namespace QuantTests
