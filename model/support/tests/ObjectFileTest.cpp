// Object files (checksum line, import and export through the registry) and the object DOM (writer and parser).
#include "model/support/impZDXMLImpExpService.h"
#include "model/support/tests/PolicyFamily.h"
#include "model/support/uEMPolicyDom.h"
#include "model/support/uObjectFileTrailer.h"

#include "foundation/framework/impexp/intImpExp.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intPolicy.h"
#include "persistence/intDUDuvProvider.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ObjectFileTests {

using namespace BaseModelSupport;
using Rtl::Intf;
namespace T = BaseModelSupport::uObjectFileTrailer;

// A file that cannot be opened reads as an empty string; the size checks in the tests catch that
// before any substr.
std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The stream is a temporary, closed at the end of the statement, so
// the bytes are on disk before the next import reads them.
void WriteAll(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Gives 0 when nothing is thrown, which matches none of the expected numbers. An exception that is
// no ENelkoException goes on to the test framework and fails the test.
template <class F>
std::int32_t ErrorNoOf(F&& f) {
    try {
        f();
    } catch (const BaseRuntime::ENelkoException& e) {
        return e.ErrorNo();
    }
    return 0;
}

TEST(ObjectFileTrailerTest, TheTrailerOfAbcIsItsDigestWordByWord) {
    const std::string trailer = T::TrailerOf("abc");
    EXPECT_EQ(trailer, "$98500190-B04FD23C-7D3F96D6-727FE128\r\n");
    // One "$", four words of 8 digits, three dashes and the two line end characters: 1 + 32 + 3 +
    // 2 = 38. The export tests cut off the trailer by this length.
    EXPECT_EQ(trailer.size(), 38u);
    EXPECT_TRUE(TnTest::MatchesGolden("abc" + trailer, TnTest::DataPath(__FILE__, "abc.golden.kxo")));
    EXPECT_EQ(T::Check("abc" + trailer), T::TCheckResult::Ok);
}

TEST(ObjectFileTrailerTest, TheEarlierDigestDiffersOnlyForLongTailsAndIsAccepted) {
    // The lengths lie on both sides of the limits within a 64 byte block. The two digests agree
    // while n % 64 is below 56: 55 and 64 give the same words, 56, 63, 120 (120 % 64 = 56) and 127
    // do not.
    for (std::size_t n : {0u, 3u, 55u, 56u, 63u, 64u, 120u, 127u}) {
        const std::string content(n, 'x');
        const bool same = T::EarlierDigestWords(content) == T::DigestWords(content);
        EXPECT_EQ(same, n % 64 < 56) << n;
        const auto w = T::EarlierDigestWords(content);
        // Room for the 38 characters of the trailer and the closing null.
        char buf[40];
        std::snprintf(buf, sizeof buf, "$%08x-%08x-%08x-%08x\r\n", unsigned(w[0]), unsigned(w[1]), unsigned(w[2]),
                      unsigned(w[3]));
        std::string rest;
        // For a length such as 56 only the earlier digest matches this trailer, so Check has to
        // try both before it reports a mismatch.
        EXPECT_EQ(T::Check(content + buf, &rest), T::TCheckResult::Ok) << n; // lower case digits too
        // The second argument receives the content without its trailer.
        EXPECT_EQ(rest, content);
    }
}

TEST(ObjectFileTrailerTest, ChecksOfDamagedAndOddFiles) {
    const std::string content = "<?xml version=\"1.0\"?>\n<KXOS version=\"1\"/>\n";
    const std::string good = content + T::TrailerOf(content);
    // The older trailer is "$", 8 digits and a line end: 11 characters and the closing null.
    char crc[16];
    std::snprintf(crc, sizeof crc, "$%08X\r\n", unsigned(T::Crc32Of(content)));
    std::string changedByte = good;
    // Flips one bit of the content and keeps its length, so only the digest can tell the
    // difference.
    changedByte[5] ^= 1;
    std::string changedDigit = good;
    // The last two characters are the line end, so size - 5 is the third digit from the end. An
    // "A" becomes "B" and any other digit "A", so the digit changes whatever the digest is.
    changedDigit[good.size() - 5] = changedDigit[good.size() - 5] == 'A' ? 'B' : 'A';
    struct TCase {
        std::string Data;
        T::TCheckResult Result;
    };
    // Blanks after the trailer and a missing or shortened line end are accepted; a changed byte or
    // digit is not. Eleven characters are too short to be looked at, while twelve are enough and
    // give NoChecksum, or OnlyWhitespace when they are all blanks.
    const TCase cases[] = {
        {good, T::TCheckResult::Ok},
        {good + "\r\n\r\n  \t", T::TCheckResult::Ok},
        {good.substr(0, good.size() - 2), T::TCheckResult::Ok},
        {good.substr(0, good.size() - 2) + "\n", T::TCheckResult::Ok},
        {changedByte, T::TCheckResult::Mismatch},
        {changedDigit, T::TCheckResult::Mismatch},
        {content, T::TCheckResult::NoChecksum},
        {content + "xx-12345678", T::TCheckResult::Mismatch},
        {"-1234567-12345678", T::TCheckResult::Mismatch}, // too short for four fields: never read before the start
        {content + crc, T::TCheckResult::Ok},
        {content + "$0BADF00D\r\n", T::TCheckResult::OldMismatch},
        {content + "$NOTAHEX!\r\n", T::TCheckResult::Ok},
        {"12345678901", T::TCheckResult::TooShort},
        {"123456789012", T::TCheckResult::NoChecksum},
        {"            ", T::TCheckResult::OnlyWhitespace},
    };
    for (const TCase& c : cases) EXPECT_EQ(T::Check(c.Data), c.Result) << c.Data;
}

class ObjectFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(BaseModel::PolicyRuleManager()); // the model package is loaded with the test
        Framework.Load("Schema");
        Service = Rtl::Supports<BaseModel::IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Load("ImpExpRegistry");
        Framework.Load("KORAL_XML_ImpExp");
        // Called once all three packages are loaded; the registry is fetched only afterwards.
        Framework.Manager->AfterLoad();
        Registry = Rtl::Supports<BaseRuntime::IImpExpRegistry>(Framework.Manager->GetServiceByName("ImpExpRegistry"));
        ASSERT_TRUE(Registry);
    }
    Intf<BaseStore::IEMPersistent> NewTemplate() {
        auto t = Rtl::Supports<BaseStore::IEMPersistent>(Service->CreateObject("Template", nullptr, "Run"));
        // A fixed UID lets the import tests see whether it was kept or dropped.
        t->SetUID("{11111111-2222-3333-4444-555555555555}");
        return t;
    }

    // Members are destroyed in reverse order, so the interfaces below are released before the
    // framework goes.
    TnTest::TServiceHarness Framework;
    Intf<BaseModel::IEMExpModelService> Service;
    Intf<BaseRuntime::IImpExpRegistry> Registry;
    TnTest::TempFolder Temp;
};

TEST_F(ObjectFileTest, TheServiceRegistersItsThreeEntries) {
    // The same format is the default in both directions, so a file exported by default is also
    // imported by default.
    EXPECT_EQ(Registry->GetDefaultExporter(), ObjectFilesFormat);
    EXPECT_EQ(Registry->GetDefaultImporter(), ObjectFilesFormat);
    Rtl::TOwned<Rtl::TStringList> list(Rtl::NewOwned<Rtl::TStringList>());
    std::int32_t index = -1;
    Intf<BaseStore::IEMPersistent> t = NewTemplate();
    Registry->GetFileExporters(t.get(), list.get(), index);
    EXPECT_NE(list->IndexOf("Object .kxo files=kxo"), -1) << list->Text();
    EXPECT_NE(list->IndexOf("Summary XML File=xml"), -1) << list->Text();
}

TEST_F(ObjectFileTest, ExportWritesTheStreamAndItsDigestAndImportMakesANewObject) {
    Intf<BaseStore::IEMPersistent> t = NewTemplate();
    // The name returned is the one written, with the extension added: "run" becomes "run.kxo".
    const std::string written = Registry->ExportFile(Temp.File("run"), t.get(), ObjectFilesFormat);
    EXPECT_EQ(written, Temp.File("run.kxo"));
    const std::string bytes = ReadAll(written);
    // Guards the subtractions below: with fewer than 38 bytes the unsigned size would wrap round.
    ASSERT_GT(bytes.size(), 38u);
    const std::string content = bytes.substr(0, bytes.size() - 38);
    // The digest covers everything before the trailer and nothing else.
    EXPECT_EQ(bytes.substr(bytes.size() - 38), T::TrailerOf(content));
    EXPECT_NE(content.find("<objectstream signature=\"KXOS\" version=\"1\">"), std::string::npos) << content;
    EXPECT_EQ(content.back(), '\n'); // the line end after the document element belongs to the content

    // With false the object comes in as a new one: it keeps its name, loses its UID and counts as
    // modified. With true, below, the UID of the file is kept.
    Intf<Rtl::IInterface> fresh = Registry->ImportFile(written, false);
    auto imported = Rtl::Supports<BaseStore::IEMPersistent>(fresh);
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->GetName(), "Run");
    EXPECT_EQ(imported->GetUID(), "");
    EXPECT_TRUE(imported->GetIsModified());
    auto kept = Rtl::Supports<BaseStore::IEMPersistent>(Registry->ImportFile(written, true));
    EXPECT_EQ(kept->GetUID(), "{11111111-2222-3333-4444-555555555555}");

    // Extra blank lines after the trailer do not matter; a changed byte does.
    WriteAll(written, bytes + "\r\n\r\n   ");
    EXPECT_TRUE(Registry->ImportFile(written, false));
    std::string damaged = bytes;
    // One bit in the middle of the content is changed and the trailer is left alone, so the digest
    // no longer fits and the import stops with 1340.
    damaged[content.size() / 2] ^= 0x20;
    WriteAll(written, damaged);
    EXPECT_EQ(ErrorNoOf([&] { Registry->ImportFile(written, false); }), 1340);
}

// ---- "System Query Data": an experiment's instrument report as an object file

// The experiment provider of these tests (no store: the report is filled from none).
class TReportProvider : public BaseRuntime::TService, public BaseStore::IEMExpProvider {
    TN_CLASS(TReportProvider, BaseRuntime::TService, BaseStore::IEMExpProvider)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    // The exporter needs a provider to be present, but the tests need nothing from it, so each of
    // its methods answers null.
    Intf<BaseStore::IObjectServerInfo> GetObjectServerInfo() override { return nullptr; }
    Intf<BaseStore::IPersistenceMgr> GetPersistenceMgr() override { return nullptr; }
    Intf<BaseStore::IPersistenceMgr> NewPersistenceMgrInstance(const std::string&, const std::string&,
                                                               const std::string&) override {
        return nullptr;
    }
};
// Both registrars run when the test program starts, the class before its alias, so that
// Framework.Load can find the provider by the alias in SetUp.
const Rtl::TClassRegistrar RegisterReportProvider(TReportProvider::StaticClass());
const Rtl::TClassAliasRegistrar RegisterReportProviderAlias(TReportProvider::StaticClass(), "TnTestReportProvider");

// An experiment that has no run.
class TRunlessExperiment : public PolicyFamily::TPolExperiment {
    TN_CLASS(TRunlessExperiment, PolicyFamily::TPolExperiment)
protected:
    // Without a run object the experiment counts as not completed, which is the case behind error
    // 1346.
    Intf<BaseModel::IBaseRun> InstantiateRunObject() override { return nullptr; }
};

class SystemQueryExportTest : public ObjectFileTest {
protected:
    void SetUp() override {
        // The provider has to be loaded before the base SetUp, because that one ends the loading
        // with AfterLoad.
        if (WithProvider) Framework.Load("TnTestReportProvider");
        ObjectFileTest::SetUp();
    }
    Intf<BaseModel::IEMRoot> NewExperiment(const std::string& name) {
        return Service->CreateObject("PolExperiment", nullptr, name);
    }
    // Read only in SetUp; a derived fixture must change it before it calls this class's SetUp.
    bool WithProvider = true;
    // Created with the fixture, before any service is loaded. The tests call it directly, and it
    // goes to the registry by itself to write the file.
    Intf<BaseRuntime::IObjectExporter> Exporter{Rtl::New<TExpInstrRptExporter>()};
};

class SystemQueryWithoutProviderTest : public SystemQueryExportTest {
protected:
    void SetUp() override {
        // Has to come first: the SetUp called next reads the flag and would otherwise load the
        // provider.
        WithProvider = false;
        SystemQueryExportTest::SetUp();
    }
};

TEST_F(SystemQueryExportTest, TheReportOfTheExperimentIsWrittenAsAnObjectFile) {
    Intf<BaseModel::IEMRoot> e = NewExperiment("Run 7");
    // A class is judged by its type alone; an object is judged by its state too, as the last check
    // of this test shows.
    EXPECT_TRUE(Exporter->SupportsObject(&PolicyFamily::TPolExperiment::StaticClass()));
    EXPECT_FALSE(Exporter->SupportsObject(&PolicyFamily::TPolAnalysis::StaticClass()));
    // The cast picks the overload for classes; a null object is covered by the refusal test.
    EXPECT_FALSE(Exporter->SupportsObject(Rtl::TClass(nullptr)));
    EXPECT_TRUE(Exporter->SupportsObject(e.get()));

    Exporter->Execute(Temp.File("query"), e.get());
    const std::string bytes = ReadAll(Temp.File("query.kxo")); // through the registry: its extension added
    ASSERT_GT(bytes.size(), 38u);
    EXPECT_EQ(T::Check(bytes), T::TCheckResult::Ok);
    // The import returns an interface. The cast on the object behind it gives null if another
    // class was streamed, which the next check catches.
    auto* report = dynamic_cast<PolicyFamily::TPolReport*>(
        Rtl::As<BaseModel::IEMRoot>(Registry->ImportFile(Temp.File("query.kxo"), false))->GetObject());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->ExperimentName, "Run 7"); // given its experiment before it was filled

    // The report is made afresh and filled once for each export.
    auto* run = PolicyFamily::ObjectOf<PolicyFamily::TPolExperiment>(e)->Run();
    // MakeReport is called directly because the update count and the source are looked at on the
    // report itself, before any streaming.
    Intf<Rtl::IInterface> made = TExpInstrRptExporter::MakeReport(e.get());
    auto* filled = dynamic_cast<PolicyFamily::TPolReport*>(Rtl::As<BaseModel::IEMRoot>(made)->GetObject());
    ASSERT_NE(filled, nullptr);
    // The export above has already filled a report, so a report that was kept and used again would
    // show at least 2 here.
    EXPECT_EQ(filled->Updates, 1);
    // The pointer is taken by way of IEMExperiment, since one object can have a different address
    // for each of its interfaces.
    EXPECT_EQ(filled->Source.get(), static_cast<Rtl::IInterface*>(Rtl::As<BaseModel::IEMExperiment>(e).get()));
    // With the report class cleared the same experiment is no longer supported, although its class
    // has not changed.
    run->ReportClass = "";
    EXPECT_FALSE(Exporter->SupportsObject(e.get()));
}

TEST_F(SystemQueryExportTest, ObjectsThatAreNoCompletedExperimentAreRefusedByNumber) {
    Intf<BaseModel::IEMRoot> noReport = NewExperiment("No report");
    // This experiment has a run, but the run names no report class, so it gets past the test for
    // 1346 and fails with 1350.
    PolicyFamily::ObjectOf<PolicyFamily::TPolExperiment>(noReport)->Run()->ReportClass = "";
    Intf<BaseModel::IEMRoot> runless = Service->CreateObject(&TRunlessExperiment::StaticClass(), nullptr, "Runless");
    Intf<BaseModel::IEMRoot> analysis = Service->CreateObject("PolAnalysis", nullptr, "A");
    // Any interfaced object from outside the model will do here; the parser is handy because it
    // needs no service.
    Intf<IXMLdomParser> foreign(Rtl::New<TXMLdomParser>());
    struct TCase {
        // A plain pointer that owns nothing: the variables above keep the objects alive while the
        // table is used.
        Rtl::IInterface* Object;
        std::int32_t ErrorNo;
        std::string Message;
    };
    // The cases go from no object at all, through an unknown type and a model object that is no
    // experiment, to an experiment without a run and one without a report. Each has its own
    // number.
    const TCase cases[] = {
        {nullptr, 1349, "Invalid parameter: attempted to export an unassigned object as system query data!"},
        {foreign.get(), 1348, "Attempted to export an object of unknown type as system query data!"},
        {analysis.get(), 1347,
         "Attempted to export an object of type \"Analysis of the policy tests\" as system query data!"},
        {runless.get(), 1346, "Cannot export a System Query object for an expirement that has not been completed!"},
        {noReport.get(), 1350, "Internal error: Unable to create a System Query object for the selected experiment!"},
    };
    for (const TCase& c : cases) {
        // Set anew for each case, so that a call that does not throw fails with 0 and cannot pass
        // on the number of the case before.
        std::int32_t number = 0;
        std::string message;
        try {
            Exporter->Execute(Temp.File("refused"), c.Object);
        } catch (const BaseModel::EExport& e) {
            number = e.ErrorNo();
            message = e.Message();
        }
        EXPECT_EQ(number, c.ErrorNo) << c.Message;
        EXPECT_EQ(message, c.Message);
        // The refusal comes before any file is created.
        EXPECT_FALSE(std::filesystem::exists(Temp.File("refused.kxo"))) << c.Message;
        // SupportsObject and Execute must agree: what is refused here may not be offered as
        // supported.
        EXPECT_FALSE(Exporter->SupportsObject(c.Object)) << c.Message;
    }
}

TEST_F(SystemQueryWithoutProviderTest, WithoutTheExperimentProviderNoReportIsMade) {
    Intf<BaseModel::IEMRoot> e = NewExperiment("Run 8");
    EXPECT_FALSE(Exporter->SupportsObject(e.get()));
    // Only the general exception type is required here, not a number.
    EXPECT_THROW(Exporter->Execute(Temp.File("query"), e.get()), Rtl::Exception);
    EXPECT_FALSE(std::filesystem::exists(Temp.File("query.kxo")));
}

TEST_F(ObjectFileTest, ImportErrorsByNumber) {
    const std::string file = Temp.File("bad.kxo");
    // Breaks off inside a tag. It is written with its correct trailer, so the checksum passes and
    // the error comes from reading the XML: 1343.
    const std::string broken = "<?xml version=\"1.0\"?>\n<KXOS version=\"1\"><obj class=\"NoSuchClassAtAll\"";
    char crc[16];
    // The right checksum for "<x/>" in the older form, used at the end of this test.
    std::snprintf(crc, sizeof crc, "$%08X\r\n", unsigned(T::Crc32Of("<x/>")));
    struct TCase {
        std::string Bytes;
        std::int32_t ErrorNo;
    };
    // The numbers tell the failures apart: 1339 a wrong older checksum, 1340 a digest of other
    // content, 1341 no trailer, 1342 too few characters (11 are still too few), 1343 a good
    // trailer over broken XML.
    const TCase cases[] = {
        {"<x/>$0BADF00D\r\n", 1339},
        {"<x/>" + T::TrailerOf("<y/>"), 1340},
        {"<x>no checksum at all</x>\r\n", 1341},
        {"short", 1342},
        {"12345678901", 1342},
        {broken + T::TrailerOf(broken), 1343},
    };
    for (const TCase& c : cases) {
        WriteAll(file, c.Bytes);
        EXPECT_EQ(ErrorNoOf([&] { Registry->ImportFile(file, false); }), c.ErrorNo) << c.Bytes;
    }
    // A stream that holds an object of the framework, not of the model.
    const std::string plain = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<objectstream signature=\"KXOS\" "
                              "version=\"1\">\n\t<obj name=\"root\" class=\"TQblInterfaceList\" version=\"1\">\n\t</obj>\n"
                              "</objectstream>\n";
    // The XML and the trailer are both correct, so the import gets as far as the object and
    // refuses its kind with 1344.
    WriteAll(file, plain + T::TrailerOf(plain));
    EXPECT_EQ(ErrorNoOf([&] { Registry->ImportFile(file, false); }), 1344);
    WriteAll(file, "<x/>" + std::string(crc));
    // The import may still fail, because "<x/>" is no object stream; only 1339 would mean that the
    // checksum was refused.
    EXPECT_NE(ErrorNoOf([&] { Registry->ImportFile(file, false); }), 1339); // the older trailer passed its check
}

TEST_F(ObjectFileTest, AFailedExportLeavesTheEarlierFileWhole) {
    Intf<BaseStore::IEMPersistent> t = NewTemplate();
    // A folder under the target's name makes the export fail at the point where the file should
    // take its place.
    std::filesystem::create_directory(Temp.File("taken.kxo"));
    EXPECT_EQ(ErrorNoOf([&] { Registry->ExportFile(Temp.File("taken.kxo"), t.get(), ObjectFilesFormat); }), 1345);
    EXPECT_TRUE(std::filesystem::is_directory(Temp.File("taken.kxo")));
    // The parent folder does not exist, so nothing can be created there; the number is the same as
    // for the blocked name.
    EXPECT_EQ(ErrorNoOf([&] { Registry->ExportFile(Temp.File("missing/x.kxo"), t.get(), ObjectFilesFormat); }), 1345);
    std::size_t files = 0;
    // The folder "taken.kxo" is no regular file and adds nothing, so any count above 0 is a
    // leftover of the export.
    for (auto& e : std::filesystem::directory_iterator(Temp.Path())) files += e.is_regular_file();
    EXPECT_EQ(files, 0u); // no temporary file stays behind
    try {
        // Called again to look at the texts; that it throws is already settled above.
        Registry->ExportFile(Temp.File("missing/x.kxo"), t.get(), ObjectFilesFormat);
    } catch (const BaseRuntime::ENelkoException& e) {
        EXPECT_EQ(e.Message(), "A problem was encountered while exporting: No such file or directory");
        // The file name is in the text for the user, while the message compared above holds only
        // the reason given by the system.
        EXPECT_NE(e.UserMessage().find(Temp.File("missing/x.kxo")), std::string::npos);
    }
}

// ---- the object DOM

class TDomProbe : public Rtl::TInterfacedObject, public BaseRuntime::IQblStreamable {
    TN_CLASS(TDomProbe, Rtl::TInterfacedObject, BaseRuntime::IQblStreamable)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Must be set before the probe is written: SaveToStream calls it without a check, and an empty
    // std::function throws.
    std::function<void(BaseRuntime::IQblStreamWriter*)> Save;
    // The loading methods do nothing, because the probe is only ever written in these tests.
    void AfterLoad(BaseRuntime::IQblStreamReader*, Rtl::TObject*, std::uint16_t) override {}
    void BeforeLoad(BaseRuntime::IQblStreamReader*, Rtl::TObject*, std::uint16_t) override {}
    Rtl::TObject* GetAsObject() override { return this; }
    std::string GetClassId() override { return "Probe"; }
    std::uint16_t GetClassVersion() override { return 1; }
    void LoadFromStream(BaseRuntime::IQblStreamReader*, Rtl::TObject*, std::uint16_t) override {}
    void SaveToStream(BaseRuntime::IQblStreamWriter* w, Rtl::TObject*) override { Save(w); }
};

// Gives one line for each item, indented by two spaces a level: the name in brackets, then the
// type number of the value and its text. The sub items follow in their order, so one string
// comparison covers names, types, values and nesting.
std::string Dump(IDomItem* item, int depth = 0) {
    std::string s(std::size_t(depth) * 2, ' ');
    s += "[" + item->GetName() + "]";
    const Rtl::Variant v = item->GetValue();
    // An item without a value shows its name alone, which sets it apart from an item whose value
    // is an empty text.
    if (!v.IsEmpty()) s += "=" + std::to_string(int(v.VarType())) + ":'" + DomValueText(v) + "'";
    s += "\n";
    for (int i = 0; i < item->GetSubItemCount(); ++i) s += Dump(item->GetSubItems(i).get(), depth + 1);
    return s;
}

TEST(ObjectDomTest, TheWriterStoresEachKindAsItsTypedValue) {
    Intf<IDomStreamWriter> w(Rtl::New<TDomStreamWriter>());
    w->WriteBoolean(true, "b");
    w->WriteByte(200, "y");
    w->WriteWord(60000, "w");
    w->WriteCardinal(4000000000u, "c", true);
    // The zero is stored as the number 0 although the last argument is true; in the integer list
    // of the next test that argument turns a zero into a blank.
    w->WriteInteger(0, "i", true);
    w->WriteInt64(-5, "l");
    w->WriteDouble(2.5, "d");
    w->WriteChar('q', "ch");
    w->WriteString("text", "s");
    const std::int32_t four = 7;
    // Write knows only the size of the data: 4 bytes are taken as an integer and 8 bytes as a
    // double. Other sizes are refused, as the 3 bytes below show.
    w->Write(&four, 4, "four");
    const double eight = 0.25;
    w->Write(&eight, 8, "eight");
    Rtl::TStringStream bytes("abc");
    // Binary data is stored as base64 text: "abc" becomes "YWJj".
    w->WriteStream(&bytes, "bin");
    const std::string tree = Dump(w->GetRoot().get());
    const std::vector<std::string> expected = {"[b]=3:'1'", "[y]=17:'200'", "[w]=18:'60000'", "[c]=19:'4000000000'",
                                               "[i]=3:'0'", "[l]=20:'-5'", "[d]=5:'2.5'", "[ch]=256:'q'",
                                               "[s]=256:'text'", "[four]=3:'7'", "[eight]=5:'0.25'",
                                               "[bin]=256:'YWJj'"};
    // The spaces before and the line end after make each entry match up to the end of its line, so
    // "2.5" would not be found in "2.55". The order of the items is not tested here.
    for (const std::string& e : expected) EXPECT_NE(tree.find("  " + e + "\n"), std::string::npos) << e << "\n" << tree;
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { w->Write(&four, 3, "three"); }),
              "TDomStreamWriter.Write not supported yet for this datasize!");
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { w->WritePointer(nullptr, "p"); }),
              "TDomStreamWriter.WritePointer needs to be implemented!");
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { w->WriteCollection(nullptr, nullptr, "c"); }),
              "TDomStreamWriter.WriteCollection needs to be implemented!");
}

TEST(ObjectDomTest, ListsAndSubObjects) {
    Intf<IDomStreamWriter> w(Rtl::New<TDomStreamWriter>());
    // With true a zero in the list is written as a single blank, with false as "0"; the 5 is the
    // same in both.
    w->WriteIntegerArray({0, 5}, "blank", true);
    w->WriteIntegerArray({0, 5}, "plain", false);
    // The flags become the texts "-1" and "0", unlike a single boolean, which is stored as the
    // number 1.
    w->WriteBooleanArray({true, false}, "flags");
    Rtl::TOwned<Rtl::TStringList> strings(Rtl::NewOwned<Rtl::TStringList>());
    strings->Add("one");
    strings->Add("two");
    w->WriteStringlist(strings.get(), "names");
    // A null object leaves no item at all: "nil" does not appear in the tree below.
    w->WriteObject(nullptr, nullptr, "nil");
    Intf<TDomProbe> inner(Rtl::New<TDomProbe>());
    // The text is written after a list to show that the list is closed first: "after" stands
    // beside "vals", not inside it.
    inner->Save = [](BaseRuntime::IQblStreamWriter* iw) {
        iw->WriteDoubleArray({0.5}, "vals");
        iw->WriteString("x", "after");
    };
    w->WriteObject(inner.get(), nullptr, "sub");
    // The whole tree is compared, so the order counts as well. List elements are texts (type 256)
    // without names, while the strings of a string list are named by their index.
    EXPECT_EQ(Dump(w->GetRoot().get()),
              "[]\n"
              "  [blank]\n    []=256:' '\n    []=256:'5'\n"
              "  [plain]\n    []=256:'0'\n    []=256:'5'\n"
              "  [flags]\n    []=256:'-1'\n    []=256:'0'\n"
              "  [names]\n    [item 0]=256:'one'\n    [item 1]=256:'two'\n"
              "  [sub]\n    [vals]\n      []=256:'0.5'\n    [after]=256:'x'\n");
}

TEST(ObjectDomTest, ItemsAttributesAndValueEquality) {
    Intf<IDomItem> item = NewDomItem("a");
    // The name decides and not the index: 9 lies past the end and adds the attribute, and index 0
    // with the new name "kind" adds a second one. Only the repeated "name" replaces a value.
    item->SetAttributes(9, {"name", "x"});
    item->SetAttributes(0, {"kind", "k"});
    item->SetAttributes(0, {"name", "y"});
    ASSERT_EQ(item->GetAttributeCount(), 2);
    EXPECT_EQ(item->GetAttributes(0).Value, "y");
    // Setting an empty value removes the attribute, so the count falls from 2 to 1.
    item->SetAttributes(0, {"name", ""});
    EXPECT_EQ(item->GetAttributeCount(), 1);
    // A null item is not added, and -1 is returned in place of an index.
    EXPECT_EQ(item->AddSubItem(nullptr), -1);
    Intf<IDomItem> b = item->NewSubItem("b");
    item->NewSubItem("B");
    // Names are compared with their case: "b" is at 0 and "B" at 1.
    EXPECT_EQ(item->IndexOf("B"), 1);
    item->DeleteSubItem(b.get());
    // After the removal "B" is still there but must not be found as "b".
    EXPECT_EQ(item->IndexOf("b"), -1);
    // Values of different types are compared by their text, in either order. The number 2.5 is
    // written "2.5", so the text "2.50" is not equal to it.
    EXPECT_TRUE(DomValuesEqual(Rtl::Variant(std::int32_t(12)), Rtl::Variant("12")));
    EXPECT_TRUE(DomValuesEqual(Rtl::Variant("2.5"), Rtl::Variant(2.5)));
    EXPECT_FALSE(DomValuesEqual(Rtl::Variant("2.50"), Rtl::Variant(2.5)));
    // A double that 15 digits do not hold is printed with 17, as the XML writer prints it.
    EXPECT_TRUE(DomValuesEqual(Rtl::Variant("0.30000000000000004"), Rtl::Variant(0.1 + 0.2)));
    // In binary 0.1 + 0.2 is not exactly 0.3, and the shorter text must not hide that.
    EXPECT_FALSE(DomValuesEqual(Rtl::Variant("0.3"), Rtl::Variant(0.1 + 0.2)));
    EXPECT_TRUE(DomValuesEqual(Rtl::Variant(), Rtl::Variant()));
    // No value and an empty text are two different things, which the parser keeps apart as well.
    EXPECT_FALSE(DomValuesEqual(Rtl::Variant(), Rtl::Variant("")));
}

TEST(ObjectDomTest, TheParserJoinsTrimmedTextsAndRefusesBrokenXml) {
    Intf<IXMLdomParser> p(Rtl::New<TXMLdomParser>());
    ASSERT_TRUE(p->Parse("<root name=\"r\"><a>  x  <b/>\n  y </a><c>   </c><d></d></root>"));
    Intf<IDomItem> root = p->GetRoot();
    EXPECT_EQ(root->GetName(), "root");
    EXPECT_EQ(root->GetAttributes(0).Value, "r");
    Intf<IDomItem> a = root->GetSubItems(0);
    // The texts before and after the sub element are trimmed one by one and joined by a single
    // space: "  x  " and "\n  y " give "x y".
    EXPECT_EQ(a->GetValue().AsString(), "x y");
    ASSERT_EQ(a->GetSubItemCount(), 1);
    EXPECT_TRUE(a->GetSubItems(0)->GetValue().IsEmpty());
    // Blanks alone still make a value, an empty string after trimming, while an element with
    // nothing in it, such as "d", has no value.
    EXPECT_EQ(root->GetSubItems(1)->GetValue().VarType(), Rtl::varString);
    EXPECT_EQ(root->GetSubItems(1)->GetValue().AsString(), "");
    EXPECT_TRUE(root->GetSubItems(2)->GetValue().IsEmpty());
    // The parser still holds the good tree from above. Each failed parse must drop it and leave an
    // unnamed root without sub items, so that GetRoot can be used after a failure and shows
    // nothing of an earlier document.
    for (const char* broken : {"<a><b></a>", "<a>", "not xml", "<a x=\"1></a>"}) {
        EXPECT_FALSE(p->Parse(broken)) << broken;
        EXPECT_EQ(p->GetRoot()->GetName(), "") << broken;
        EXPECT_EQ(p->GetRoot()->GetSubItemCount(), 0) << broken;
    }
}

} // namespace ObjectFileTests
