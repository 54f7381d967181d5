// The import of older ATF file sets as experiments and the raw acquisition text export: the FLO rows as legacy
// data, the service's registrations, the choice of experiment class and instrument sub-class, the import through
// the registry into an experiment of the tests' family (run header, detection format, programs, subset, sample
// information, acquisitions and temperature log), its errors, the text export against golden files, and an
// imported experiment filed on a Vantor4 daemon in the test's process and loaded back by another client.

#include "model/support/atfimport/impATCImpExpService.h"
#include "model/support/atfimport/impFloLegacyData.h"

#include "foundation/framework/impexp/impImpExpRegistry.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "instrument/impATRun.h"
#include "instrument/impZDInstrumentEntity.h"
#include "instrument/impZDRun.h"
#include "instrument/intATInstrument.h"
#include "instrument/intZDInstrument.h"
#include "model/impExpModelExtension.h"
#include "model/impTemperatureLog.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impZDSample.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/samples/impZDSampleProperty.h"
#include "model/samples/intATCExpModel.h"
#include "model/support/uatfData.h"
#include "model/testsupport/StoreHarness.h"
#include "model/uModelClassIds.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"
#include "platform/testsupport/FuzzSeeds.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace AtfImportTests {

using namespace BaseModel;
using namespace BaseModelSupport;
using BaseRuntime::IObjectClass;
using DeviceModel::intZDInstrument::IEMInstrumentSubClass;
using Rtl::IInterface;
using Rtl::Intf;

const std::string CRLF = "\r\n";

// The last line gets its CR LF too, so blocks built here can be joined with a plain + and still
// form whole lines.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& l : lines) text += l + CRLF;
    return text;
}

void WriteText(const std::string& path, const std::string& text) {
    // Binary mode keeps the CR LF pairs exactly as given; text mode on Windows would turn each LF
    // into another CR LF.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ReadText(const std::string& path) {
    // Binary again, so that the checks on the export see the line ends that really stand in the
    // file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One FLO row of the three-channel form.
struct TRow {
    // These are the numbers as the file holds them: sample, segment and cycle count from 1, the
    // program from 0.
    int Sample, Program, Segment, Cycle;
    double Time, Temperature;
    double F[3];
    double G[3] = {1, 1, 1};
};

std::string Num(double v) {
    char buffer[64];
    // Seventeen significant digits bring a double back unchanged through text, which is why the
    // tests can compare times, temperatures and fluorescence with exact equality.
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// Writes one line of twelve tab-separated columns per row: the four numbers, time, temperature,
// three fluorescence values and three gains. There is no header line.
std::string FloText(const std::vector<TRow>& rows) {
    std::string text;
    for (const TRow& r : rows)
        text += std::to_string(r.Sample) + "\t" + std::to_string(r.Program) + "\t" + std::to_string(r.Segment) + "\t" +
                std::to_string(r.Cycle) + "\t" + Num(r.Time) + "\t" + Num(r.Temperature) + "\t" + Num(r.F[0]) + "\t" +
                Num(r.F[1]) + "\t" + Num(r.F[2]) + "\t" + Num(r.G[0]) + "\t" + Num(r.G[1]) + "\t" + Num(r.G[2]) + CRLF;
    return text;
}

// Two programs: a quantification with numerator F2 (hold, then a single acquisition) and a regular one whose
// segments are a hold, a step and a continuous acquisition.
const std::string ProgramsText = Lines({"^Programs:", "PCR\t3", "C:\\old\\Melt.prg\t0", "^Programs2:", "[0,0,0]",
                                        "2\t0\t2\t2\t0", "95.7\t15.9\t20\t0\t0\t0\t0", "60\t30\t2.5\t0\t2.5\t1\t1", "",
                                        "[1,0,0]", "1\t0\t0\t1\t0", "95\t10\t20\t0\t0\t0\t0", "70\t0\t20\t0\t0.5\t3\t3",
                                        "96\t0\t0.1\t0\t0\t0\t2"});

// Samples S1..S3 at rotor positions 1..3: a standard, a negative and a positive that is a copy of the first.
const std::string SamplesText =
    Lines({"^Sample Data:", "S1\t1\tS\t0\t1000\tfirst", "NTC\t2\tN\t0\t0\tneg", "Pos\t3\tP\t1\t0.5\tnote"});

// The header block comes first and the extra blocks follow it. A test that wants other samples or
// programs passes its own text for both, because the argument replaces the default as a whole. The
// date 03/04/2005 is expected back as 4 March, month first.
std::string AbtText(const std::string& version, const std::string& extra = SamplesText + ProgramsText) {
    return Lines({"^Run Version: " + version, "^User: Ann Lee", "^Machine #: M-0042", "^Units: copies",
                  "^Date: 03/04/2005", "^Time: 10:20:30", "^Experimental Notes:", "imported run"}) +
           extra;
}

// Three samples over two cycles of program 0 (segment 2), times running backwards within each sample.
std::vector<TRow> BasicRows() {
    std::vector<TRow> rows;
    // Rows run through the samples within a cycle, so row 4 is sample 2 of cycle 2: time 100 - 20
    // - 2 = 78, temperature 61 and first fluorescence 202. Sample 1 has time 89 in cycle 1 and 79
    // in cycle 2, which lets the export test tell sorting by time from file order.
    for (int cycle = 1; cycle <= 2; ++cycle)
        for (int sample = 1; sample <= 3; ++sample)
            rows.push_back({sample, 0, 2, cycle, 100.0 - cycle * 10 - sample, 60.0 + cycle * 0.5,
                            {100.0 * sample + cycle, 50.25 + cycle, 25.0 * sample}});
    return rows;
}

// Each set owns its temporary folder. Calling Make again with the same name overwrites the earlier
// files, so a path returned before then leads to the new contents.
struct TSet {
    TnTest::TempFolder Folder;
    // Writes the files of one set and returns the path to import. The returned extension is in
    // lower case while the file is written as .FLO, so on a file system that tells cases apart the
    // set has to be found by a lookup that ignores case.
    std::string Make(const std::string& abt, const std::vector<TRow>& rows,
                     const std::string& tem = "0\t95.5\r\n30.75\t60.25\r\n", const std::string& name = "A12") {
        WriteText(Folder.File(name + ".ABT"), abt);
        WriteText(Folder.File(name + ".FLO"), FloText(rows));
        // An empty text leaves the temperature file out, but does not delete one written by an
        // earlier call. A test for the missing file therefore needs a folder of its own.
        if (!tem.empty()) WriteText(Folder.File(name + ".TEM"), tem);
        // The three texts are joined with NUL characters, which do not occur in them here, so the
        // seed can be split into its parts again.
        TnTest::KeepFuzzSeed("atf_import", abt + '\0' + FloText(rows) + '\0' + tem);
        return Folder.File(name + ".flo");
    }
};

// ---- The tests' family: an experiment of the carousel and plate families' shared kind, its run, and the
// extension service that owns the experiment classes registered under the names the import looks for.

class TAtfExperiment : public TEMExperiment, public IATExperiment {
    TN_CLASS(TAtfExperiment, TEMExperiment, IATExperiment)
public:
    // Both bases bring in the reference-counting interface. Sending the three calls to
    // TEMExperiment gives the object one count and one interface lookup, whichever base a caller
    // holds.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override { return TEMExperiment::QueryInterface(iid, obj); }
    std::int32_t _AddRef() override { return TEMExperiment::_AddRef(); }
    std::int32_t _Release() override { return TEMExperiment::_Release(); }
    // Number of sample positions of a new experiment. It is shared by the whole process and read
    // when an experiment is initialized, so a test sets it before importing; the fixture puts it
    // back to 32.
    static inline std::int32_t Positions = 32;

protected:
    Intf<IBaseRun> InstantiateRunObject() override {
        // The run is created by the experiment model with this experiment handed in as its root,
        // so both belong to one object tree.
        return Rtl::As<IBaseRun>(intDUDuvModelSvc::ExpModel()->CreateObject(
            &DeviceModel::impATRun::TATRun::StaticClass(), AsEMRoot(), "Run"));
    }
    void DoInitializeNew() override { GetAnalysisAndSampleInfo()->SetSampleInfoCount(Positions); }
};

class TAtfProgramList : public DeviceModel::impATRun::TATRunProgramList {
    TN_CLASS(TAtfProgramList, DeviceModel::impATRun::TATRunProgramList)
public:
    // Offers no sub-class of its own, so the name that the import test reads from a program list
    // cannot have come from here.
    Intf<DeviceModel::intZDInstrument::IEMInstrumentSubClass> GetDefInstrumentSubClass() override { return nullptr; }
    std::string GetDetectionFormatClassname() override { return "DetectionFormat"; }
};
// The registrars in this part are namespace-scope objects: they enter the classes under their
// names when the program starts, before a test runs.
const Rtl::TClassRegistrar RegisterTAtfProgramList(TAtfProgramList::StaticClass());

// A replicate reference that refuses the first master it is given (while armed).
class TRefusingReplicate : public TGeneralReplicateProperty {
    TN_CLASS(TRefusingReplicate, TGeneralReplicateProperty)
public:
    static inline bool Armed = false;
    void SetReplOf(std::int32_t value) override {
        // Only index 0 is refused; other values, such as -1 for no master or 2, go straight to the
        // base class. The flag is cleared before the throw, so the refusal happens once and a
        // later reference to sample 0 would be accepted.
        if (Armed && value == 0) {
            Armed = false;
            throw EInvalidReplicate("The sample cannot be a replicate of that sample.");
        }
        TGeneralReplicateProperty::SetReplOf(value);
    }
};
const Rtl::TClassRegistrar RegisterRefusingReplicate(TRefusingReplicate::StaticClass());

// The concentration of a sample per channel, as a quantification package registers it.
class TAtfConcentration : public TDoubleSampleChannelProperty {
    TN_CLASS(TAtfConcentration, TDoubleSampleChannelProperty)
public:
    // The import test finds the property under this name, so it has to match the name used when
    // the type is registered with the schema.
    std::string GetPropertyName() override { return "Concentration"; }
};
const Rtl::TClassRegistrar RegisterConcentration(TAtfConcentration::StaticClass());

// An experiment class outside the family (no IATExperiment).
class TAtfPlainExperiment : public TEMExperiment {
    TN_CLASS(TAtfPlainExperiment, TEMExperiment)
protected:
    // Makes the same kind of run as the family's experiment. The two classes differ in the missing
    // IATExperiment, which is what the choice of experiment class is tested on.
    Intf<IBaseRun> InstantiateRunObject() override {
        return Rtl::As<IBaseRun>(intDUDuvModelSvc::ExpModel()->CreateObject(
            &DeviceModel::impATRun::TATRun::StaticClass(), AsEMRoot(), "Run"));
    }
};

class TAtfFamilyExtension : public TExpModelExtension {
    TN_CLASS(TAtfFamilyExtension, TExpModelExtension)
public:
    // What the last import asked for. The value -1 means not asked yet, which no real count can be
    // confused with; the fixture resets both before each test.
    static inline std::int32_t AskedSamples = -1, AskedChannels = -1;
    Intf<IInterface> AcquireImportInstrument(BaseStore::IPersistenceMgr*, std::int32_t samples,
                                             std::int32_t channels) override {
        // The counts are only recorded. Returning null means the import is given no instrument and
        // has to finish without one.
        AskedSamples = samples;
        AskedChannels = channels;
        return nullptr;
    }
    using TExpModelExtension::AcquireImportInstrument;
};

// An importer whose list holds as many experiments as asked.
class TCountingImporter : public TATFImporter {
    TN_CLASS(TCountingImporter, TATFImporter)
public:
    static inline int Count = 0;
    Intf<BaseRuntime::IQblInterfaceList> ExecuteMulti(const std::string& fileName) override {
        // One real import runs whatever Count is, so even the case of an empty list gets past the
        // reading of the files first. With Count at 2 the first entry is this experiment and the
        // second comes from a further import of the same file.
        Intf<BaseRuntime::IQblInterfaceList> made = TATFImporter::ExecuteMulti(fileName);
        Intf<BaseRuntime::IQblInterfaceList> list(Rtl::New<BaseRuntime::TQblInterfaceList>());
        for (int i = 0; i < Count; ++i)
            list->AddInterface(i == 0 ? made->GetInterfaces(0).get()
                                      : TATFImporter::ExecuteMulti(fileName)->GetInterfaces(0).get());
        return list;
    }
};

const Rtl::TClassRegistrar RegisterExperiment(TAtfExperiment::StaticClass());
const Rtl::TClassRegistrar RegisterPlainExperiment(TAtfPlainExperiment::StaticClass());
const Rtl::TClassRegistrar RegisterExtension(TAtfFamilyExtension::StaticClass());
// The alias is the service name under which the harness loads the extension, and the same text
// names the owner of the classes registered by TClassScope. The two must stay equal.
const Rtl::TClassAliasRegistrar RegisterExtensionAlias(TAtfFamilyExtension::StaticClass(), "AtfTestFamily");
const Rtl::TClassRegistrar RegisterCounting(TCountingImporter::StaticClass());
// Binds the class id TEMRunProgramList to the tests' own list for this process, so that a program
// list created by that id is a TAtfProgramList.
const TModelClassIdsRegistrar AtfClassIds(
    {{"TEMRunProgramList", "Run program list of the tests", "Other",
      &TAtfProgramList::StaticClass()}});

// Experiment classes registered for one test: (schema name, native class).
class TClassScope {
public:
    // Registers the classes in the order given, each with AtfTestFamily as its owner. The order
    // matters to the tests that register more than one class, since a name is noted only after its
    // registration and taken back in the same sequence.
    TClassScope(std::initializer_list<std::pair<std::string, Rtl::TClass>> classes) {
        auto schema = BaseRuntime::SchemaRegistry();
        for (const auto& [name, cls] : classes) {
            schema->RegisterObjectClass(name, name + " of the tests", cls, "Experiment", false, "AtfTestFamily");
            FNames.push_back(name);
        }
    }
    // Takes the names back even when an ASSERT leaves the test early. Tests declare the scope
    // before their experiments, and since locals are destroyed in reverse order, those experiments
    // are released while their class is still registered.
    ~TClassScope() {
        for (const auto& name : FNames) BaseRuntime::SchemaRegistry()->UnregisterObjectClass(name);
    }

private:
    std::vector<std::string> FNames;
};

Rtl::TClass Atf() { return &TAtfExperiment::StaticClass(); }
Rtl::TClass Plain() { return &TAtfPlainExperiment::StaticClass(); }

// Gives null both for a null root and for an object of another class. The pointer is borrowed: it
// holds no reference, so the root must outlive its use.
template <class T>
T* ObjectOf(const Intf<IEMRoot>& root) {
    return root ? dynamic_cast<T*>(root->GetObject()) : nullptr;
}

// ---- Legacy FLO rows

TEST(AtfLegacyData, RowsCountCyclesAndSamplesFromZeroAndSegmentsFromZero) {
    TSet set;
    Intf<IatfData> data = CoatfData::CreateInstance();
    data->ImportFile(set.Make(AbtText("3.5"), BasicRows()));
    ASSERT_TRUE(data->GetErrorMessage().empty()) << data->GetErrorMessage();
    Intf<IatfFileFLO> flo = data->GetFileFLO();
    // The total channel count of 2 differs from the file's three channels on purpose. It shows
    // that the total is handed through from the constructor, while GetChannelCount asks the file.
    Rtl::Intf<TFloLegacyData> legacy(Rtl::New<TFloLegacyData>(flo.get(), 3, 2));
    ASSERT_EQ(legacy->GetCount(), 6);
    EXPECT_EQ(legacy->GetSampleCount(), 3);
    EXPECT_EQ(legacy->GetTotalChannelCount(), 2);
    EXPECT_EQ(legacy->GetSource(), lsFlo);
    // None of the calls so far has read fluorescence, so no copy has been made.
    EXPECT_TRUE(legacy->Cache().empty());
    // Expected values for rows 0, 2 and 4. Row 4 is stored as sample 2, cycle 2, segment 2 and
    // must come out as 1, 1, 1, while its program 0 stays 0; its first fluorescence is 100 * 2 + 2
    // = 202.
    struct TCase {
        int Row, Sample, Cycle, Program, Segment;
        double Time, Temp, F1;
    } cases[] = {{0, 0, 0, 0, 1, 89, 60.5, 101}, {2, 2, 0, 0, 1, 87, 60.5, 301}, {4, 1, 1, 0, 1, 78, 61, 202}};
    for (const TCase& c : cases) {
        EXPECT_EQ(legacy->GetSampleNo(c.Row), c.Sample) << c.Row;
        EXPECT_EQ(legacy->GetCycleNo(c.Row), c.Cycle) << c.Row;
        EXPECT_EQ(legacy->GetProgramNo(c.Row), c.Program) << c.Row;
        EXPECT_EQ(legacy->GetSegmentNo(c.Row), c.Segment) << c.Row;
        EXPECT_EQ(legacy->GetTime(c.Row), c.Time) << c.Row;
        EXPECT_EQ(legacy->GetTemp(c.Row), c.Temp) << c.Row;
        EXPECT_EQ(legacy->GetRawFluor(c.Row, 0), c.F1) << c.Row;
        EXPECT_EQ(legacy->GetErrorCode(c.Row), 0);
        EXPECT_EQ(legacy->GetGains(c.Row, 1), 1.0);
    }
    // The loop read channel 0 only, yet three copies exist: the first read takes the columns of
    // the whole file at once.
    EXPECT_EQ(legacy->Cache().size(), 3u);
    EXPECT_EQ(legacy->GetChannelCount(0), 3);
    // The row number plays no part in the channel count, so even a row far past the end gives 3
    // and raises nothing.
    EXPECT_EQ(legacy->GetChannelCount(99), 3);
    // The last row is 5 and the last channel 2, so 6 and 3 are the first values past the end; -1
    // tests the lower bound.
    EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] { legacy->GetSampleNo(6); }), "Range check error");
    EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] { legacy->GetRawFluor(0, 3); }), "Range check error");
    EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] { legacy->GetGains(0, -1); }), "Range check error");
}

TEST(AtfLegacyData, NumbersThatCountFromOneRefuseZero) {
    TSet set;
    Intf<IatfData> data = CoatfData::CreateInstance();
    // The row holds segment 0, which a file counting from 1 cannot mean. Reading the file still
    // yields the row; the error comes when that one number is asked for, and the cycle of the same
    // row stays readable.
    data->ImportFile(set.Make(AbtText("3.5"), {{1, 0, 0, 1, 5, 60, {1, 2, 3}}}));
    Rtl::Intf<TFloLegacyData> legacy(Rtl::New<TFloLegacyData>(data->GetFileFLO().get(), 3, 3));
    ASSERT_EQ(legacy->GetCount(), 1);
    EXPECT_EQ(legacy->GetCycleNo(0), 0);
    EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] { legacy->GetSegmentNo(0); }), "Range check error");
}

// ---- Conversions

TEST(AtfImportConversions, SampleTypesByMeaningAndNumbersWithAPointWhateverTheLocale) {
    using namespace impATCImpExpService;
    EXPECT_EQ(TN3ToTN4SampleType(stUnknown), 0);
    EXPECT_EQ(TN3ToTN4SampleType(stPositive), 1);
    EXPECT_EQ(TN3ToTN4SampleType(stNegative), 2);
    EXPECT_EQ(TN3ToTN4SampleType(stStandard), 3);
    // A value outside the enumeration stands for a damaged file and has to fall back to unknown.
    EXPECT_EQ(TN3ToTN4SampleType(static_cast<Ttn3SampleType>(9)), 0);
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The name is copied because the string returned by setlocale may be overwritten by the next
    // call.
    const std::string keep = old ? old : "C";
    // German writes a comma as the decimal sign, so a conversion that followed the locale would
    // give 12,5. Where this locale is not installed the call changes nothing, and the checks run
    // under the previous one.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(GeneralNumber(12.5), "12.5");
    EXPECT_EQ(GeneralNumber(3), "3");
    // The sum is 0.30000000000000004 as a double; fifteen significant digits round that to 0.3.
    EXPECT_EQ(GeneralNumber(0.1 + 0.2), "0.3");
    // Eighteen digits before the point exceed the fifteen allowed, so the number turns to exponent
    // form with its last kept digit rounded up.
    EXPECT_EQ(GeneralNumber(123456789012345678.0), "1.23456789012346e+17");
    EXPECT_EQ(FixedNumber(101), "101.00");
    // The value -0.125 is exact in binary and lies midway between two results; the tie goes to the
    // even digit, giving -0.12 and not -0.13.
    EXPECT_EQ(FixedNumber(-0.125), "-0.12");
    std::setlocale(LC_ALL, keep.c_str());
}

// ---- The service's registrations

class AtfService : public ::testing::Test {
protected:
    void SetUp() override { Core::setMainThread(); }
    TnTest::TServiceHarness Framework;
};

TEST_F(AtfService, TheExporterIsOfferedOnlyForShowTextFilterOne) {
    // Each value gets a framework of its own, so registrations from one case cannot show up in the
    // next. The value 01 shows that the setting is compared as text and not as a number.
    struct TCase {
        const char* Value; // nullptr: missing
        bool Offered;
    } cases[] = {{nullptr, false}, {"0", false}, {"1", true}, {"yes", false}, {"01", false}};
    for (const TCase& c : cases) {
        TnTest::TServiceHarness framework;
        auto registry = Rtl::Supports<BaseRuntime::IImpExpRegistry>(framework.Load("ImpExpRegistry"));
        ASSERT_TRUE(registry);
        // The value has to be in place before the service is loaded, because the registrations
        // checked below follow from loading it. A null value writes nothing and so tests the
        // missing entry.
        if (c.Value) framework.ConfigFolder("ATC_ImpExpService")->SetValueByName("ShowTextFilter", c.Value);
        auto service = framework.Load("ATC_ImpExpService");
        ASSERT_TRUE(service);
        framework.Manager->AfterLoad();
        EXPECT_EQ(service->GetVersionDescription(), "ATC import/export service");
        auto* impl = dynamic_cast<BaseRuntime::TImpExpRegistry*>(registry.get());
        ASSERT_NE(impl, nullptr);
        EXPECT_EQ(impl->Importers()->Values("ATF Files"), "TATFImporter") << (c.Value ? c.Value : "missing");
        EXPECT_EQ(impl->Extensions()->Values("flo"), "ATF Files");
        EXPECT_EQ(impl->Exporters()->IndexOfName("Experiment Text File") >= 0, c.Offered) << (c.Value ? c.Value : "missing");
        if (c.Offered) {
            // The registry keeps the class name and the file extension as one text, joined by a
            // bar.
            EXPECT_EQ(impl->Exporters()->Values("Experiment Text File"), "TRawAcqExporter|txt");
        }
        EXPECT_TRUE(registry->CreateImporterByName("ATF Files"));
        // Unloading must take both names back. In the cases where the exporter was not offered,
        // its check passes simply because it was never there.
        EXPECT_TRUE(framework.Unload("ATC_ImpExpService"));
        EXPECT_EQ(impl->Importers()->IndexOfName("ATF Files"), -1);
        EXPECT_EQ(impl->Exporters()->IndexOfName("Experiment Text File"), -1);
        framework.Manager->UnloadServices();
    }
    // The classes are entered in the class table at program start, not by the service, so they are
    // still found after the services of the loop are gone.
    EXPECT_TRUE(Rtl::GetClass("TRawAcqExporter"));
    EXPECT_TRUE(Rtl::GetClass("ATF Files"));
    EXPECT_TRUE(Rtl::GetClass("ATC_ImpExpService"));
}

TEST_F(AtfService, WithoutAPersistenceServiceTheImportStopsWith1202) {
    Framework.Load("Schema");
    ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
    ASSERT_TRUE(Framework.Load("AtfTestFamily"));
    Framework.Manager->AfterLoad();
    ASSERT_TRUE(Framework.Load("KORAL_Instrument_Mgr"));
    auto manager = DeviceModel::intZDInstrument::InstrumentManager();
    Intf<IEMRoot> sub = intDUDuvModelSvc::ExpModel()->CreateObject(
        &DeviceModel::impZDInstrument::TEMInstrumentSubClass::StaticClass(), nullptr, "");
    // Run version 3.5 together with TNExperiment leads to the sub-class TN 1.2. Without an entry
    // of that name the import would stop earlier, with the error about the instrument sub-type,
    // and never reach the one tested here.
    Rtl::As<IEMNamedObject>(sub)->SetName("TN 1.2");
    manager->GetInstrumentSubClasses()->Add(sub.get(), false);
    TClassScope scope({{"TNExperiment", Atf()}});
    TSet set;
    const std::string file = set.Make(AbtText("3.5"), BasicRows());
    // The importer is called directly, since the import registry is not loaded in this test.
    Intf<TATFImporter> importer(Rtl::New<TATFImporter>());
    EXPECT_EQ(TnTest::MessageOf<BaseRuntime::EImpExpRegistry>([&] { importer->ImportMulti(file); }),
              "Internal error: the created experiment did not have an assigned ModelExtension!");
}

// ---- The import on a real model with a persistence service on a Vantor4 daemon

class AtfImport : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        // Written before the services start, so that the text exporter is registered for the
        // export test.
        Store.Framework.ConfigFolder("ATC_ImpExpService")->SetValueByName("ShowTextFilter", "1");
        Store.Start({"KORAL_Instrument_Mgr", "AtfTestFamily", "ATC_ImpExpService"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        Registry = Rtl::Supports<BaseRuntime::IImpExpRegistry>(
            BaseRuntime::Nelko()->GetServiceManager()->GetService(BaseRuntime::IImpExpRegistry::IID));
        ASSERT_TRUE(Registry);
        auto manager = DeviceModel::intZDInstrument::InstrumentManager();
        ASSERT_TRUE(manager);
        // The first three names are those the import looks for by class and instrument type.
        // TnDefault is the one made the manager's default below, so a test can tell a chosen
        // sub-class from the fallback.
        for (const char* name : {"TN 1.3 0S", "TN 1.2", "Pelto 1.0", "TnDefault"}) {
            Intf<IEMRoot> sub = intDUDuvModelSvc::ExpModel()->CreateObject(
                &DeviceModel::impZDInstrument::TEMInstrumentSubClass::StaticClass(), nullptr, "");
            Rtl::As<IEMNamedObject>(sub)->SetName(name);
            manager->GetInstrumentSubClasses()->Add(sub.get(), false);
        }
        manager->SetDefInstrumentSubClass(SubClass("TnDefault").get());
        // These are statics that earlier tests may have changed, and they outlive the fixture.
        TAtfExperiment::Positions = 32;
        TAtfFamilyExtension::AskedSamples = TAtfFamilyExtension::AskedChannels = -1;
    }
    void TearDown() override {
        for (auto& context : Contexts)
            if (context->GetLoggedIn()) context->Logout();
        Contexts.clear();
        Others.clear();
        // The fixture's reference to the registry is dropped before the store stops, so it does
        // not reach past the life of the service.
        Registry = nullptr;
        Store.Stop();
    }
    static Intf<IEMInstrumentSubClass> SubClass(const std::string& name) {
        auto list = DeviceModel::intZDInstrument::InstrumentManager()->GetInstrumentSubClasses();
        // An unknown name gives null instead of an error, so callers can test the result.
        Intf<IEMRoot> item = list->ByObjectName(name);
        return item ? Rtl::Supports<IEMInstrumentSubClass>(item) : nullptr;
    }
    // Null becomes the text (none), so a missing object shows up as a readable mismatch in a
    // comparison and does not end the test with an exception.
    static std::string NameOf(IInterface* obj) { return obj ? Rtl::As<IEMNamedObject>(Intf<IInterface>(obj))->GetName() : "(none)"; }
    Intf<IEMRoot> Import(const std::string& file) { return Rtl::As<IEMRoot>(Registry->ImportFile(file, false)); }
    static DeviceModel::impZDRun::TEMRun* Run(IEMRoot* e) {
        // Goes from the experiment's data source to the run, then to the native object behind it.
        // The result is a borrowed pointer, valid while the experiment is held, and null if the
        // run is of another class.
        return dynamic_cast<DeviceModel::impZDRun::TEMRun*>(
            RootOfRun(Rtl::As<IExperimentDataSource>(Intf<IEMRoot>(e))->GetRun().get())->GetObject());
    }
    static Intf<IEMRoot> RootOfRun(IBaseRun* run) { return Rtl::As<IEMRoot>(Intf<IBaseRun>(run)); }
    static Intf<DeviceModel::intZDInstrument::IEMRunProgramList> Programs(IEMRoot* e) {
        return Rtl::As<DeviceModel::intZDInstrument::IEMRunProgramList>(
            Rtl::As<IExperimentDataSource>(Intf<IEMRoot>(e))->GetRun()->GetProtocol()->GetPrograms());
    }
    Intf<IEMRoot> LoadStored(const std::string& uid) {
        // Loads through a second client, so the object has to come from what was stored and not
        // from the first client's memory.
        Intf<BaseStore::IPersistenceMgr> other = Store.OpenOther("admin");
        return Rtl::As<IEMRoot>(other->LoadObject(uid));
    }

    ModelTest::TStoreHarness Store;
    Intf<BaseRuntime::IImpExpRegistry> Registry;
    std::vector<Intf<BaseRuntime::IQALoginContext>> Contexts;
    std::vector<Intf<BaseStore::IPersistenceMgr>> Others;
    TSet Set;
};

TEST_F(AtfImport, TheClassAndSubClassFollowTheInstrumentTypeAndTheClassesKnown) {
    struct TCase {
        std::vector<std::pair<std::string, Rtl::TClass>> Classes;
        TABTInstrumentType Type;
        const char* Class;
        const char* Sub;
    };
    // Each row gives the classes registered, the instrument type, and the class and sub-class
    // expected. With VKTExperiment known, both VKT and Thermion take it with the default
    // sub-class. Without it they fall to TNExperiment and differ in the sub-class, TN 1.3 0S
    // against TN 1.2. The last two rows know only a class outside the family, so nothing is found.
    const std::vector<TCase> cases = {
        {{{"VKTExperiment", Atf()}, {"TNExperiment", Atf()}, {"PTExperiment", Atf()}}, aiVKT, "VKTExperiment", "TnDefault"},
        {{{"VKTExperiment", Atf()}, {"TNExperiment", Atf()}}, aiThermion, "VKTExperiment", "TnDefault"},
        {{{"TNExperiment", Atf()}, {"PTExperiment", Atf()}}, aiVKT, "TNExperiment", "TN 1.3 0S"},
        {{{"TNExperiment", Atf()}, {"PTExperiment", Atf()}}, aiThermion, "TNExperiment", "TN 1.2"},
        {{{"TNExperiment", Atf()}, {"PTExperiment", Atf()}}, aiPelto, "PTExperiment", "Pelto 1.0"},
        {{{"AtfFamilyDefault", Atf()}, {"TNExperiment", Atf()}}, aiPelto, "AtfFamilyDefault", "TnDefault"},
        {{{"AtfFamilyDefault", Atf()}, {"PTExperiment", Atf()}}, aiQLMX, "AtfFamilyDefault", "TnDefault"},
        {{{"AtfOtherFamily", Plain()}, {"PTExperiment", Atf()}}, aiUnknown, "PTExperiment", "Pelto 1.0"},
        {{{"AtfOtherFamily", Plain()}}, aiPelto, nullptr, nullptr},
        {{{"AtfOtherFamily", Plain()}}, aiVKT, nullptr, nullptr},
    };
    Intf<TATFImporter> importer(Rtl::New<TATFImporter>());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        auto schema = BaseRuntime::SchemaRegistry();
        for (const auto& [name, cls] : c.Classes)
            schema->RegisterObjectClass(name, name, cls, "Experiment", false, "AtfTestFamily");
        // A fresh null for each row, so a sub-class left from the row before cannot pass for a
        // result.
        Intf<IEMInstrumentSubClass> sub;
        Intf<IObjectClass> found = importer->IdentifyExperimentClass(c.Type, sub);
        EXPECT_EQ(found ? found->GetName() : std::string("(none)"), c.Class ? c.Class : "(none)") << "case " << i;
        EXPECT_EQ(NameOf(sub.get()), c.Sub ? c.Sub : "(none)") << "case " << i;
        // Taken back within the loop, so that the next row sees its own classes alone. The checks
        // above are EXPECTs, which let the loop go on to this line after a mismatch.
        for (const auto& [name, cls] : c.Classes) schema->UnregisterObjectClass(name);
    }
}

TEST_F(AtfImport, AFileSetBecomesACompletedExperimentThroughTheRegistry) {
    TClassScope scope({{"TNExperiment", Atf()}, {"PTExperiment", Atf()}});
    // The version begins with VKT while no VKTExperiment is registered, so the set must end up as
    // a TNExperiment with the sub-class TN 1.3 0S.
    const std::string file = Set.Make(AbtText("VKT 2.1"), BasicRows());
    Intf<IEMRoot> root = Import(file);
    auto* e = ObjectOf<TAtfExperiment>(root);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetName(), "A12");
    EXPECT_EQ(root->GetObjectClass()->GetName(), "TNExperiment");
    EXPECT_EQ(e->GetSWVersion(), "VKT 2.1");
    EXPECT_TRUE(e->GetisInitialized());
    // The extension was asked with the numbers of the file set, three samples and three channels,
    // and not with the 32 positions of the experiment.
    EXPECT_EQ(TAtfFamilyExtension::AskedSamples, 3);
    EXPECT_EQ(TAtfFamilyExtension::AskedChannels, 3);

    // The run header.
    auto* run = Run(root.get());
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetState(), rsCompleted);
    EXPECT_EQ(run->GetTechnician(), "Ann Lee");
    EXPECT_EQ(run->GetInstrumentId(), "M-0042");
    EXPECT_EQ(run->GetNotes(), "imported run");
    EXPECT_EQ(run->GetEndTime(), Rtl::EncodeDate(2005, 3, 4) + Rtl::EncodeTime(10, 20, 30, 0));
    // Counted from 0, so 1 means that both programs are done, although the FLO rows belong to
    // program 0 alone.
    EXPECT_EQ(run->GetCompletedProgramNo(), 1);
    auto programs = Programs(root.get());
    EXPECT_EQ(NameOf(programs->GetInstrumentSubClass().get()), "TN 1.3 0S");

    // The detection format: three legacy channels, the default from program 0's numerator F2.
    Intf<IDetectionFormat> format = programs->GetDetectionFormat();
    ASSERT_TRUE(format);
    EXPECT_EQ(format->GetName(), "ATF Format");
    EXPECT_EQ(Rtl::As<IChannelList>(format)->GetActiveCount(), 3);
    // F2 is the second channel, which is index 1 when counted from 0.
    EXPECT_EQ(format->GetDefaultChannelIndex(), 1);
    EXPECT_FALSE(format->GetDenominator());

    // Programs: names, cycles, analysis modes and segments.
    ASSERT_EQ(programs->GetCount(), 2);
    Intf<IEMRunProgram> p0 = programs->GetPrograms(0), p1 = programs->GetPrograms(1);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(p0)->GetName(), "PCR");
    // The 3 that stands beside the name PCR is not taken as the cycle count.
    EXPECT_EQ(p0->GetCycles(), 2);
    EXPECT_EQ(p0->GetAnalysisMode(), "Quantification");
    // The file extension is cut off the program name, while the folder part is kept.
    EXPECT_EQ(Rtl::As<IEMNamedObject>(p1)->GetName(), "C:\\old\\Melt");
    EXPECT_EQ(p1->GetAnalysisMode(), "Melting Curves");
    // The segment is fetched only if the count is right; otherwise the null makes the ASSERT below
    // stop the test before an index out of range is used.
    Intf<IEMRunSegment> hold = Rtl::As<IEMList>(p0->GetSegments())->GetCount() == 2 ? p0->GetSegments()->GetSegments(0) : nullptr;
    ASSERT_TRUE(hold);
    // The file says 95.7 and 15.9. Whole-number fields drop the fraction and do not round, or
    // these would be 96 and 16.
    EXPECT_EQ(hold->GetTarget(), 95);
    EXPECT_EQ(hold->GetHold(), 15);
    Intf<IEMRunSegment> anneal = p0->GetSegments()->GetSegments(1);
    EXPECT_EQ(anneal->GetSlope(), 2.5);
    // The step of 2.5 is cut to 2 as well, although the field is a floating-point number; the
    // slope above, also 2.5 in the file, keeps its fraction.
    EXPECT_EQ(anneal->GetStepSize(), 2.0);
    EXPECT_EQ(anneal->GetStepDelay(), 1);
    EXPECT_EQ(Rtl::As<DeviceModel::intATInstrument::IATRunSegment>(anneal)->GetAcquisitionMode(), 1);
    ASSERT_EQ(Rtl::As<IEMList>(p1->GetSegments())->GetCount(), 3);
    Intf<IEMRunSegment> step = p1->GetSegments()->GetSegments(1);
    // A step of 0.5 becomes 0 by the same cut, while its delay of 3 remains.
    EXPECT_EQ(step->GetStepSize(), 0.0);
    EXPECT_EQ(step->GetStepDelay(), 3);
    EXPECT_EQ(Rtl::As<DeviceModel::intATInstrument::IATRunSegment>(step)->GetAcquisitionMode(), 3);

    // The subset of the imported samples and the sample information.
    Intf<ISampleSubsetList> subsets = e->SampleSubsets();
    Intf<IEMRoot> imported = Rtl::As<IEMList>(subsets)->ByObjectName("Imported Samples");
    ASSERT_TRUE(imported);
    for (int p : {0, 1, 2}) EXPECT_TRUE(Rtl::As<ISampleSubset>(imported)->HasPosition(p)) << p;
    // Position 3 is the first without a legacy sample. The subset marks off the three imported
    // samples among the 32 positions.
    EXPECT_FALSE(Rtl::As<ISampleSubset>(imported)->HasPosition(3));
    ASSERT_EQ(e->GetSamples()->GetCount(), 32);
    auto sample = [&](int i) { return Rtl::As<IEMSamplePosition>(e->GetSamples()->GetItems(i)); };
    EXPECT_EQ(sample(0)->GetName(), "S1");
    EXPECT_EQ(sample(1)->GetName(), "NTC");
    // A position that the file does not fill keeps its default name, which counts from 1: index 3
    // is Sample 4.
    EXPECT_EQ(sample(3)->GetName(), "Sample 4");
    auto info = e->GetAnalysisAndSampleInfo();
    // Channel -1 asks for a property that belongs to the sample as a whole and not to one channel.
    EXPECT_EQ(info->GetSampleInfo(1)->PropertyByType("Notes", -1)->GetAsString(), "neg");
    auto replicate = [&](int i) {
        return Rtl::As<IGeneralReplicateProperty>(info->GetSampleInfo(i)->PropertyByType("Replicate of", -1))->GetReplOf();
    };
    // Sample 2 is a copy of rotor position 1: a replicate of sample 0, which becomes its master (and names it).
    EXPECT_EQ(replicate(1), -1);
    // The copy field holds rotor position 1, which is index 0. Setting it turns sample 0 into a
    // master that refers to itself, and sample 2 shows the master's name S1 in place of its own
    // name Pos. A sample in no group has -1.
    EXPECT_EQ(replicate(2), 0);
    EXPECT_EQ(replicate(0), 0);
    EXPECT_EQ(sample(2)->GetName(), "S1");

    // Acquisitions and the temperature log.
    Intf<IBaseAcquisitionStore> store = run->GetAcquisitionStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(Rtl::As<IEMRoot>(store)->GetObjectClass()->GetName(), "FloFileAcquisitionStore");
    EXPECT_EQ(store->GetSampleCount(), 3);
    EXPECT_EQ(store->GetChannelCount(), 3);
    Intf<IAcquisitionStore> rw = Rtl::As<IAcquisitionStore>(store);
    ASSERT_EQ(rw->GetCycleCount(), 2);
    // The second cycle of segment 2 in the file reads as 1 and 1 here, since the store counts both
    // from 0.
    EXPECT_EQ(rw->GetCycles(1)->CycleNo, 1u);
    EXPECT_EQ(rw->GetCycles(1)->SegmentNo, 1u);
    auto log = run->GetTemperatureLog();
    ASSERT_EQ(log->GetCount(), 2);
    // The time 30.75 is cut to a whole 30, while the temperature keeps its fraction.
    EXPECT_EQ(log->GetTimes(1), 30u);
    EXPECT_EQ(log->GetTemperatures(1), 60.25);
}

TEST_F(AtfImport, SoftwareVersionsAndExecuteGivesTheExperimentItself) {
    TClassScope scope({{"TNExperiment", Atf()}});
    // A plain version gets the prefix, one that begins with VKT is stored as it is, and a missing
    // one stays empty and does not turn into a bare prefix.
    struct TCase {
        const char* Version;
        const char* Stored;
    } cases[] = {{"3.5", "Pre-TNS4 Run v:3.5"}, {"VKT 1.0", "VKT 1.0"}, {"", ""}};
    for (const TCase& c : cases) {
        // For the empty case the version line is left out entirely, with another header line in
        // its place, so the reader finds no version at all.
        const std::string abt = std::string(c.Version).empty()
                                    ? Lines({"^GoF: Enabled", "^User: x"}) + SamplesText + ProgramsText
                                    : AbtText(c.Version);
        Intf<IInterface> made = Intf<TATFImporter>(Rtl::New<TATFImporter>())->Execute(Set.Make(abt, BasicRows()));
        ASSERT_TRUE(made) << c.Version;
        EXPECT_TRUE(Rtl::Supports<IEMExperiment>(made));
        EXPECT_EQ(Rtl::As<BaseStore::IEMPersistent>(made)->GetSWVersion(), c.Stored);
    }
}

TEST_F(AtfImport, ErrorsOfTheImport) {
    const std::string file = Set.Make(AbtText("3.5"), BasicRows());
    const std::string failed = "An error occurred while importing file " + file + ".\r\n";
    {
        // No class at all.
        Intf<TATFImporter> importer(Rtl::New<TATFImporter>());
        // The flag makes the test fail if Execute returns normally or without the expected
        // exception, since the checks inside the handler would then be skipped in silence.
        bool seen = false;
        try {
            importer->Execute(file);
        } catch (EImport& e) {
            EXPECT_EQ(e.ErrorNo(), 1200);
            EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Warning);
            EXPECT_EQ(e.Message(), failed + "The importer was unable to identify an appropriate experiment type for the data!");
            seen = true;
        }
        EXPECT_TRUE(seen);
    }
    {
        // The sub-class named for the class is not among the instrument manager's.
        TClassScope scope({{"TNExperiment", Atf()}});
        auto list = DeviceModel::intZDInstrument::InstrumentManager()->GetInstrumentSubClasses();
        // The entry stays deleted for the rest of this test. The blocks below register
        // PTExperiment instead, whose sub-class is Pelto 1.0, so they are not affected.
        list->Delete(list->IndexOfName("TN 1.2"));
        EXPECT_EQ(TnTest::MessageOf<EImport>([&] { Intf<TATFImporter>(Rtl::New<TATFImporter>())->Execute(file); }),
                  failed + "The importer was unable to identify an appropriate instrument sub-type for the data!");
    }
    {
        // A set without its temperature file.
        TClassScope scope({{"PTExperiment", Atf()}});
        // A second folder is needed here: the first one already holds a temperature file under the
        // same name, and Make would leave it there.
        TSet other;
        const std::string noTem = other.Make(AbtText("3.5"), BasicRows(), "");
        Intf<IatfData> direct = CoatfData::CreateInstance();
        direct->ImportFile(noTem);
        // The reader reports the missing file as a message and does not throw. The importer turns
        // that into error 1199, whose text for the user names the file and asks to check the set.
        EXPECT_EQ(direct->GetErrorMessage(), "TEM/TMP file not found.");
        try {
            Intf<TATFImporter>(Rtl::New<TATFImporter>())->Execute(noTem);
            ADD_FAILURE() << "no error";
        } catch (EImport& e) {
            EXPECT_EQ(e.ErrorNo(), 1199);
            EXPECT_FALSE(e.Message().empty());
            EXPECT_EQ(e.UserMessage(), "An error occurred while importing file " + noTem +
                                           ".\r\nPlease verify that all ATF files exist and are valid.");
        }
    }
    {
        TClassScope scope({{"PTExperiment", Atf()}});
        Intf<TCountingImporter> counting(Rtl::New<TCountingImporter>());
        // Execute takes its list from the overridden ExecuteMulti, so the count set here decides
        // the outcome: 0 leads to error 1197 and 2 to error 1198, which states the number
        // received.
        TCountingImporter::Count = 0;
        try {
            counting->Execute(file);
            ADD_FAILURE() << "no error";
        } catch (BaseRuntime::EImpExpRegistry& e) {
            EXPECT_EQ(e.ErrorNo(), 1197);
            EXPECT_EQ(e.Message(), "The importer did not return any objects after importing " + file + "!");
        }
        TCountingImporter::Count = 2;
        try {
            counting->Execute(file);
            ADD_FAILURE() << "no error";
        } catch (BaseRuntime::EImpExpRegistry& e) {
            EXPECT_EQ(e.ErrorNo(), 1198);
            EXPECT_EQ(e.Message(), "The importer returned more objects (2) from file " + file +
                                       " than this import function was able to process!");
        }
    }
}

TEST_F(AtfImport, DamagedNumbersStopTheImportWithARangeError) {
    TClassScope scope({{"PTExperiment", Atf()}});
    // Each case has one number just outside its range or far beyond it. A hold of 65536 is one
    // more than 16 bits can take, and -1 is below zero; 3e10 exceeds 32 bits; and the log time
    // 4294967296 is 2 to the power of 32, one past the largest unsigned 32-bit value.
    struct TCase {
        std::string Abt, Tem;
    } cases[] = {
        {AbtText("3.5", SamplesText + Lines({"^Programs2:", "[0,0,0]", "2\t0\t2\t2\t0", "95\t65536\t20\t0\t0\t0\t0"})), "0\t95\r\n"},
        {AbtText("3.5", SamplesText + Lines({"^Programs2:", "[0,0,0]", "2\t0\t2\t2\t0", "95\t-1\t20\t0\t0\t0\t0"})), "0\t95\r\n"},
        {AbtText("3.5", SamplesText + Lines({"^Programs2:", "[0,0,0]", "2\t0\t2\t2\t0", "95\t1\t20\t3e10\t0\t0\t0"})), "0\t95\r\n"},
        {AbtText("3.5"), "4294967296\t95\r\n"},
    };
    for (const TCase& c : cases) {
        const std::string file = Set.Make(c.Abt, BasicRows(), c.Tem);
        // The range error has to come through the registry with its own type and text, not wrapped
        // as an EImport.
        EXPECT_EQ(TnTest::MessageOf<Rtl::ERangeError>([&] { Registry->ImportFile(file, false); }), "Range check error")
            << c.Tem;
    }
    // A hold of 65535 is the last that fits.
    const std::string fits = Set.Make(
        AbtText("3.5", SamplesText + Lines({"^Programs2:", "[0,0,0]", "2\t0\t2\t2\t0", "95\t65535.9\t20\t0\t0\t0\t0"})),
        BasicRows());
    Intf<IEMRoot> root = Import(fits);
    // The fraction is cut off before the limit counts, so 65535.9 is accepted and stored as 65535.
    EXPECT_EQ(Programs(root.get())->GetPrograms(0)->GetSegments()->GetSegments(0)->GetHold(), 65535);
}

TEST_F(AtfImport, DefaultChannelsSubsetsAndReplicateOffsets) {
    TClassScope scope({{"PTExperiment", Atf()}});
    // Program 0's numerator "1" names no channel: the first active channel becomes the default.
    {
        const std::string abt = AbtText(
            "3.5", SamplesText + Lines({"^Programs2:", "[0,0,0]", "2\t0\t2\t0\t0", "95\t10\t20\t0\t0\t0\t2"}));
        Intf<IEMRoot> root = Import(Set.Make(abt, BasicRows()));
        EXPECT_EQ(Programs(root.get())->GetDetectionFormat()->GetDefaultChannelIndex(), 0);
        // The single segment ends in 2, like the last segment of the melting program in the shared
        // text, and the program gets the same analysis mode.
        EXPECT_EQ(Programs(root.get())->GetPrograms(0)->GetAnalysisMode(), "Melting Curves");
    }
    // Rotor positions 5, 6, 7 at indexes 0, 1, 2: offset 4 after each; 3 samples in 3 positions: no subset.
    {
        // Must be set before the import, as the experiment takes its size when it is initialized.
        // With three positions for three samples a subset would hold the whole rotor, so none is
        // made.
        TAtfExperiment::Positions = 3;
        const std::string samples =
            Lines({"^Sample Data:", "A\t5\tU\t0\t0\t", "B\t6\tU\t0\t0\t", "C\t7\tU\t6\t0\t"});
        Intf<IEMRoot> root = Import(Set.Make(AbtText("3.5", samples + ProgramsText), BasicRows()));
        auto* e = ObjectOf<TAtfExperiment>(root);
        EXPECT_FALSE(Rtl::As<IEMList>(e->SampleSubsets())->ByObjectName("Imported Samples"));
        auto info = e->GetAnalysisAndSampleInfo();
        // Sample C names rotor position 6 as its master. Taking off 1 for counting from 0 and the
        // offset of 4 gives index 1, which is sample B; without the offset it would point to 5,
        // outside the three samples.
        EXPECT_EQ(Rtl::As<IGeneralReplicateProperty>(info->GetSampleInfo(2)->PropertyByType("Replicate of", -1))->GetReplOf(), 1);
    }
}

TEST_F(AtfImport, ARefusedReplicateIsLoggedWithTheFileNameAndTheImportGoesOn) {
    TClassScope scope({{"PTExperiment", Atf()}});
    Intf<IPropertyType> type = intDUDuvModelSvc::ExpModelSchema()->GetSampleProperties()->FindByName("Replicate of");
    ASSERT_TRUE(type);
    // The property type belongs to the shared schema, so its class is remembered here and put back
    // as soon as the import is over.
    const std::string before = type->GetPropertyClass();
    type->SetPropertyClass("TRefusingReplicate");
    TRefusingReplicate::Armed = true;
    // The fourth sample is a copy of rotor position 3, whose own reference is the one refused.
    // This shows that the samples after the refusal are still linked.
    const std::string samples = SamplesText + Lines({"Last\t4\tU\t3\t0\tlast"});
    const std::string file = Set.Make(AbtText("3.5", samples + ProgramsText), BasicRows());
    Intf<IEMRoot> root;
    EXPECT_NO_THROW(root = Import(file));
    // Restored before the first ASSERT that could leave the test. An import that throws is caught
    // by the line above, so this line is reached then too.
    type->SetPropertyClass(before);
    ASSERT_TRUE(root);
    auto* e = ObjectOf<TAtfExperiment>(root);
    auto info = e->GetAnalysisAndSampleInfo();
    // Sample 2's reference to sample 0 was refused (sample 0 is no master); sample 3 became sample 2's replicate.
    EXPECT_EQ(Rtl::As<IGeneralReplicateProperty>(info->GetSampleInfo(0)->PropertyByType("Replicate of", -1))->GetReplOf(), -1);
    EXPECT_EQ(Rtl::As<IGeneralReplicateProperty>(info->GetSampleInfo(2)->PropertyByType("Replicate of", -1))->GetReplOf(), 2);
    EXPECT_EQ(Rtl::As<IGeneralReplicateProperty>(info->GetSampleInfo(3)->PropertyByType("Replicate of", -1))->GetReplOf(), 2);
    // Sample 2 kept its own name because its reference was refused, and as a master it now passes
    // that name Pos on to sample 3.
    EXPECT_EQ(Rtl::As<IEMSamplePosition>(e->GetSamples()->GetItems(3))->GetName(), "Pos");
    bool logged = false;
    for (const auto& report : Store.Framework.Errors->Reports)
        if (report.Message == "The sample cannot be a replicate of that sample. Filename: " + file) logged = true;
    EXPECT_TRUE(logged);
}

TEST_F(AtfImport, EachActiveChannelGetsTheLegacyConcentration) {
    TClassScope scope({{"PTExperiment", Atf()}});
    auto schema = intDUDuvModelSvc::ExpModelSchema();
    Intf<ISamplePropertyType> type = schema->CreatePropertyType("TAtfConcentration", "SamplePropType");
    // The property exists per channel only once it is registered, and it has to be there before
    // the import for the concentrations to find a place.
    schema->RegisterSampleChannelProperty("AtfTest", "Concentration", type.get());
    Intf<IEMRoot> root;
    const std::string samples = Lines({"^Sample Data:", "A\t1\tS\t0\t1000\t", "B\t2\tP\t0\t0.5\t", "C\t3\tU\t0\t0\t"});
    EXPECT_NO_THROW(root = Import(Set.Make(AbtText("3.5", samples + ProgramsText), BasicRows())));
    ASSERT_TRUE(root);
    auto info = ObjectOf<TAtfExperiment>(root)->GetAnalysisAndSampleInfo();
    ASSERT_EQ(info->GetActiveChannelCount(), 3);
    // The older format has one concentration for a sample; the import repeats it in each of the
    // three active channels, so 1000 is found three times for sample 0.
    for (int c = 0; c < 3; ++c) {
        Intf<IProperty> p = info->GetSampleInfo(0)->PropertyByType("Concentration", c);
        ASSERT_TRUE(p) << c;
        EXPECT_EQ(Rtl::As<IDoubleSampleProperty>(p)->GetAsDouble(), 1000.0) << c;
        EXPECT_EQ(Rtl::As<IDoubleSampleProperty>(info->GetSampleInfo(1)->PropertyByType("Concentration", c))->GetAsDouble(), 0.5);
    }
    schema->UnregisterSampleChannelProperty("AtfTest", "Concentration");
}

// ---- The raw acquisition export

TEST_F(AtfImport, TheRawTextExportMatchesItsGoldenFiles) {
    TClassScope scope({{"TNExperiment", Atf()}});
    Intf<IEMRoot> root = Import(Set.Make(AbtText("3.5"), BasicRows()));
    auto* impl = dynamic_cast<BaseRuntime::TImpExpRegistry*>(Registry.get());
    ASSERT_NE(impl, nullptr);
    // The path is given without an extension, and the registry adds the one registered for the
    // exporter, so the name it returns is the one to read.
    const std::string written = Registry->ExportFile(Set.Folder.File("raw"), root.get(), "Experiment Text File");
    EXPECT_EQ(written, Set.Folder.File("raw.txt"));
    const std::string text = ReadText(written);
    EXPECT_TRUE(TnTest::MatchesGolden(text, TnTest::DataPath(__FILE__, "raw_export.golden.txt")));

    // Orders: sample 1's rows first, each sample's by time.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find(CRLF, at);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    // One title, one header and six rows, from three samples in two cycles.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Raw Data \t\tExperiment - A12 (Run on Pre-TNS4 Run v:3.5)");
    // The row of cycle 2 precedes that of cycle 1, because its time 79 is earlier than 89. The
    // third column shows that the export counts programs from 1: program 0 of the file is written
    // as 1.
    EXPECT_EQ(lines[2].substr(0, 11), "1\tS1\t1\t2\t2\t");
    EXPECT_EQ(lines[3].substr(0, 11), "1\tS1\t1\t2\t1\t");
    EXPECT_EQ(lines[4].substr(0, 5), "2\tNTC");
    // Tabs stand between the columns, with none after the last.
    EXPECT_NE(lines[7].back(), '\t');

    // An experiment whose run has no acquisitions gives the title and the header only; an empty version closes
    // the title at once.
    TAtfExperiment::Positions = 4;
    Intf<IEMRoot> empty = intDUDuvModelSvc::ExpModel()->CreateObject("TNExperiment", nullptr, "Empty");
    // Initializing without an import gives the experiment its samples and a run, but no
    // acquisitions.
    Rtl::As<IEMExperiment>(empty)->InitializeNew(nullptr);
    EXPECT_TRUE(TnTest::MatchesGolden(TRawAcqExporter::RawText(Rtl::As<IEMExperiment>(empty).get()),
                                      TnTest::DataPath(__FILE__, "raw_export_empty.golden.txt")));
    Intf<TRawAcqExporter> exporter(Rtl::New<TRawAcqExporter>());
    EXPECT_TRUE(exporter->SupportsObject(empty.get()));
    // The persistence manager stands for an object that is no experiment. The class test below
    // makes the same distinction without an instance.
    EXPECT_FALSE(exporter->SupportsObject(Store.Mgr.get()));
    EXPECT_TRUE(exporter->SupportsObject(&TAtfExperiment::StaticClass()));
    EXPECT_FALSE(exporter->SupportsObject(&TRawAcqExporter::StaticClass()));
    // Given an object it does not support, the exporter returns without raising and leaves no file
    // behind.
    exporter->Execute(Set.Folder.File("none.txt"), Store.Mgr.get());
    EXPECT_FALSE(std::ifstream(Set.Folder.File("none.txt")).good());
}

// ---- Filed on the store and loaded back

TEST_F(AtfImport, AnImportedExperimentIsFiledAndLoadedBackEqual) {
    TClassScope scope({{"TNExperiment", Atf()}});
    Intf<IEMRoot> root = Import(Set.Make(AbtText("3.5"), BasicRows()));
    auto* e = ObjectOf<TAtfExperiment>(root);
    ASSERT_NE(e, nullptr);
    // The export text serves as a compact picture of the samples and acquisitions, to be compared
    // after loading.
    const std::string before = TRawAcqExporter::RawText(e);
    Intf<BaseStore::IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    ASSERT_TRUE(work->AddEntry(root.get(), "imported"));
    // Filing the experiment is what must give it the identifier by which the other client loads
    // it.
    ASSERT_FALSE(e->GetUID().empty());

    Intf<IEMRoot> loadedRoot = LoadStored(e->GetUID());
    auto* loaded = ObjectOf<TAtfExperiment>(loadedRoot);
    ASSERT_NE(loaded, nullptr);
    // A different address shows that a second object was built from the store; otherwise the
    // comparisons below would hold the experiment against itself.
    EXPECT_NE(loaded, e);
    EXPECT_EQ(loaded->GetName(), "A12");
    EXPECT_EQ(loaded->GetSWVersion(), "Pre-TNS4 Run v:3.5");
    EXPECT_EQ(Run(loadedRoot.get())->GetState(), rsCompleted);
    EXPECT_EQ(Run(loadedRoot.get())->GetTechnician(), "Ann Lee");
    EXPECT_EQ(Programs(loadedRoot.get())->GetCount(), 2);
    EXPECT_EQ(Programs(loadedRoot.get())->GetPrograms(1)->GetAnalysisMode(), "Melting Curves");
    EXPECT_EQ(Run(loadedRoot.get())->GetTemperatureLog()->GetCount(), 2);
    EXPECT_TRUE(Rtl::As<IEMList>(loaded->SampleSubsets())->ByObjectName("Imported Samples"));
    // Equal text means that sample names, order and the exported numbers survived storing and
    // loading without a change in their printed form.
    EXPECT_EQ(TRawAcqExporter::RawText(loaded), before);
}

} // namespace AtfImportTests
