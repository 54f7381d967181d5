// The MAT export: the exporter through the registry, the algorithm over the matrix bridge and MatrixSaver10, the
// MAT file read back, and the errors 1246, 1247, 6002 and 6003.
#include "model/support/tests/PolicyFamily.h"

#include "model/support/impZDMatLabExpService.h"

#include "foundation/framework/impexp/intImpExp.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intMatLabService.h"
#include "model/samples/intZDAlgorithm.h"
#include "platform/mx/mx.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Packages.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace MatExportTests {

using namespace PolicyFamily;
using namespace BaseModelSupport;

// A file that cannot be opened gives an empty string and no error, so a missing file shows up as a
// failed comparison in the caller.
std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// R readings of V values: reading r has temperature 50 + r / 2, sample r % 4 + 1, program 1 + r / 8, cycle r + 1,
// value c = 100 r + c.
Intf<IAcquisitionTable> Readings(std::int32_t r, std::int32_t v) {
    // The item class and the channel count are settled before SetCount, and the loop then only
    // fills in the items.
    Intf<IEMAcquisitionTable> object(Rtl::New<TEMAcquisitionTable>());
    object->SetItemClass(&T8ByteFluorAcquisition::StaticClass());
    Intf<IRWAcquisitionTable> table = object->GetTable();
    table->SetChannelCount(v);
    table->SetCount(r);
    for (std::int32_t i = 0; i < r; ++i) {
        TAcquisition* a = table->GetItems(i);
        // Dividing by 2.0 keeps the half degrees: reading 3 gives 51.5, where an integer division
        // would give 51.
        a->Temperature = 50 + i / 2.0;
        a->SampleNo = i % 4 + 1;
        a->ProgramNo = 1 + i / 8;
        a->CycleNo = i + 1;
        // The value carries both of its indices, so a transposed or shifted matrix cannot pass:
        // reading 7, value 2 is 702, while reading 2, value 7 is 207.
        for (std::int32_t c = 0; c < v; ++c) a->SetRawFluor(c, 100.0 * i + c);
    }
    return table;
}

class MatExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bridge and the library file name are set through free or static functions and
        // outlast the fixture, so both are put back before and after each test. The last test
        // leaves a file name set and relies on this.
        ResetMathBridgeForTests();
        MatLabExportDLL::SetLibraryFileForTests("");
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        // A fatal failure in SetUp keeps the test body from running, so the tests use Service and
        // Registry without checking them again.
        ASSERT_TRUE(Service);
        Framework.Load("ImpExpRegistry");
        Framework.Load("KORAL_Matlab_Export");
        // Packages are in use only while MatLabService is registered from its package and
        // MathBridge() is asked for; the switch is off again before AfterLoad.
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        ASSERT_TRUE(MathBridge());
        Framework.Manager->SetUsePackages(false);
        Framework.Manager->AfterLoad();
        Registry = Rtl::Supports<IImpExpRegistry>(Framework.Manager->GetServiceByName("ImpExpRegistry"));
        ASSERT_TRUE(Registry);
    }
    void TearDown() override {
        // Checked after failed exports too: an error on the way must not leave a context open.
        EXPECT_EQ(mclContextDepth(), 0);
        MatLabExportDLL::SetLibraryFileForTests("");
        ResetMathBridgeForTests();
    }
    Intf<IEMRoot> Experiment(std::int32_t readings, std::int32_t values, std::vector<std::string> samples) {
        Intf<IEMRoot> e = Service->CreateObject("PolExperiment", nullptr, "E");
        // Without readings Raw is null, not a table of no rows, and the number of values is
        // ignored.
        ObjectOf<TPolExperiment>(e)->Run()->Raw = readings ? Readings(readings, values) : nullptr;
        Intf<IAnlsAndSampleInfo> info = Rtl::As<IExperimentDataSource>(e)->GetAnlsAndSampleInfo();
        info->SetSampleInfoCount(static_cast<std::int32_t>(samples.size()));
        // A sample that has no "Sample Name" property is passed over and keeps no name.
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (Intf<IProperty> p = info->GetSampleInfo(std::int32_t(i))->PropertyByType("Sample Name", -1))
                p->SetAsString(samples[i]);
        return e;
    }
    // Returns 0 when nothing is thrown, so a call that wrongly succeeds fails the comparison with
    // the expected number; the message is then left as it was. Exceptions of other types pass
    // through and fail the test.
    static std::int32_t ErrorNoOf(const std::function<void()>& f, std::string* message = nullptr) {
        try {
            f();
        } catch (const ENelkoException& e) {
            if (message) *message = e.Message();
            return e.ErrorNo();
        }
        return 0;
    }

    // Declared before the interfaces, so it is destroyed after them: Service and Registry are
    // released while the framework still exists.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<IImpExpRegistry> Registry;
    TnTest::TempFolder Temp;
};

TEST_F(MatExportTest, TheExperimentsReadingsComeBackFromTheMatFile) {
    Intf<IEMRoot> e = Experiment(10, 3, {"A1", "Standard 2", "NTC"});
    // Another extension is replaced: the file written is "run.mat".
    Registry->ExportFile(Temp.File("run.xyz"), e.get(), MatFilesFormat);
    const std::string file = Temp.File("run.mat");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(Temp.File("run.xyz")));
    EXPECT_TRUE(TnTest::MatchesGolden(ReadAll(file), TnTest::DataPath(__FILE__, "matexport.golden.mat")));

    mxArray* fluor = mlfLoadVariable(file.c_str(), "Fluorescence");
    ASSERT_NE(fluor, nullptr);
    // Rows are readings and columns are values. The sizes are fatal checks because the index row +
    // 10 * column below would otherwise read the wrong element or past the end.
    ASSERT_EQ(mxGetM(fluor), 10u);
    ASSERT_EQ(mxGetN(fluor), 3u);
    const double* f = mxGetPr(fluor);
    EXPECT_EQ(f[0 + 10 * 0], 0.0);
    EXPECT_EQ(f[7 + 10 * 2], 702.0); // reading 7, value 2 (stored by columns)
    mxDestroyArray(fluor);
    struct TColumn {
        const char* Name;
        std::int32_t Reading;
        double Value;
    };
    // The expected values follow from Readings: reading 3 has 50 + 3 / 2.0 = 51.5, reading 6 has
    // sample 6 % 4 + 1 = 3, and reading 9 has program 1 + 9 / 8 = 2 and cycle 10.
    for (const TColumn& c : {TColumn{"Temperature", 3, 51.5}, TColumn{"SampleNos", 6, 3}, TColumn{"Programs", 9, 2},
                             TColumn{"Cycles", 9, 10}}) {
        mxArray* a = mlfLoadVariable(file.c_str(), c.Name);
        ASSERT_NE(a, nullptr) << c.Name;
        EXPECT_EQ(mxGetNumberOfElements(a), 10u) << c.Name;
        EXPECT_EQ(mxGetPr(a)[c.Reading], c.Value) << c.Name;
        mxDestroyArray(a);
    }
    mxArray* names = mlfLoadVariable(file.c_str(), "SampleNames");
    ASSERT_NE(names, nullptr);
    // One row for each sample name, although the names differ in length.
    ASSERT_EQ(mxGetM(names), 3u);
    char* text = mxArrayToString(names); // by columns: the first letters of the three names, then the second...
    ASSERT_NE(text, nullptr);
    // The length is given because the text runs on into the second letters; the first column holds
    // A, S and N.
    EXPECT_EQ(std::string(text, 3), "ASN");
    // mxArrayToString hands over its own buffer, which is freed apart from the array.
    mxFree(text);
    mxDestroyArray(names);
}

TEST_F(MatExportTest, AnExperimentWithoutReadingsPassesEmptyArrays) {
    Intf<IEMRoot> e = Experiment(0, 0, {});
    Registry->ExportFile(Temp.File("empty"), e.get(), MatFilesFormat);
    mxArray* fluor = mlfLoadVariable(Temp.File("empty.mat").c_str(), "Fluorescence");
    ASSERT_NE(fluor, nullptr);
    // The variable must be in the file with no elements; leaving it out would make the load above
    // fail.
    EXPECT_EQ(mxGetNumberOfElements(fluor), 0u);
    mxDestroyArray(fluor);
}

TEST_F(MatExportTest, ServesExperimentsOnly) {
    Rtl::TOwned<Rtl::TStringList> list(Rtl::NewOwned<Rtl::TStringList>());
    std::int32_t index = -1;
    Registry->GetFileExporters(&TPolExperiment::StaticClass(), list.get(), index);
    EXPECT_NE(list->IndexOf("Object .mat files=mat"), -1) << list->Text();
    // Cleared so that an entry of the first query cannot answer for the second.
    list->Clear();
    Registry->GetFileExporters(&TPolRun::StaticClass(), list.get(), index);
    EXPECT_EQ(list->IndexOf("Object .mat files=mat"), -1) << list->Text();
    Intf<IEMRoot> run = Service->CreateObject("PolRun", nullptr, "R");
    // The refusal holds for a direct export as well, not only for the list of formats offered.
    EXPECT_EQ(ErrorNoOf([&] { Registry->ExportFile(Temp.File("run"), run.get(), MatFilesFormat); }), 1247);
}

TEST_F(MatExportTest, ALibraryErrorIs1246WrappedIn1247AndOnlyTheMatFileGoes) {
    Intf<IEMRoot> e = Experiment(2, 2, {"A"});
    // The caller's own file of the other extension stays; the ".mat" name is a folder that cannot be written.
    std::ofstream(Temp.File("keep.txt")) << "the caller's";
    std::filesystem::create_directory(Temp.File("keep.mat"));
    std::string message;
    EXPECT_EQ(ErrorNoOf([&] { Registry->ExportFile(Temp.File("keep.txt"), e.get(), MatFilesFormat); }, &message), 1247);
    // rfind from position 0 tests that the message starts with this text; whatever follows it is
    // left open.
    EXPECT_EQ(message.rfind("A problem was encountered while exporting: MatrixSaver10: unable to write file", 0), 0u)
        << message;
    EXPECT_EQ(ReadAll(Temp.File("keep.txt")), "the caller's");
    // Clearing up after the failure must not take away the folder that bears the name of the
    // target.
    EXPECT_TRUE(std::filesystem::is_directory(Temp.File("keep.mat")));

    // The algorithm alone: the library's text gives the error message, and 1246 comes from the exporter.
    Intf<IMatLabExport> algorithm = Rtl::As<IMatLabExport>(CreateAlgorithm("MatLabExportAlgorithm"));
    algorithm->SetFilename(Temp.File("keep.mat"));
    // A failed write is reported by the result and the message, whereas a library that does not
    // load makes Calculate throw, as the next test shows.
    EXPECT_FALSE(algorithm->Calculate());
    EXPECT_NE(algorithm->GetErrorMessage().find("unable to write file"), std::string::npos);
}

TEST_F(MatExportTest, AMissingLibraryIs6003AndAMissingEntry6002EachTime) {
    Intf<IEMRoot> e = Experiment(1, 1, {"A"});
    struct TCase {
        std::string File;
        std::string Message;
    };
    const std::string folder = Rtl::ProgramFolder();
    // The first file does not exist; the second is a real library without the entry asked for.
    // Both are set with their full path, but the message names the file alone.
    const TCase cases[] = {
        {Temp.File("libMissing.so"), "Unable to load DLL libMissing.so!"},
        {(std::filesystem::path(folder) / "libmx.so").string(),
         "Unable to get procedure address of MatrixSaver10Initialize in libmx.so!"},
    };
    for (const TCase& c : cases) {
        MatLabExportDLL::SetLibraryFileForTests(c.File);
        // The second attempt must fail in the same way: a failed load may not leave a state behind
        // that changes the next error.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string message;
            EXPECT_EQ(ErrorNoOf([&] { Registry->ExportFile(Temp.File("x"), e.get(), MatFilesFormat); }, &message), 1247);
            EXPECT_EQ(message, "A problem was encountered while exporting: " + c.Message) << attempt;
        }
        std::string inner;
        Intf<IMatLabExport> algorithm = Rtl::As<IMatLabExport>(CreateAlgorithm("MatLabExportAlgorithm"));
        algorithm->SetFilename(Temp.File("y.mat"));
        // Called directly, the algorithm throws the inner number that the exporter wraps in 1247.
        // The file name picks it: "libMissing.so" expects 6003, "libmx.so" 6002.
        EXPECT_EQ(ErrorNoOf([&] { algorithm->Calculate(); }, &inner), c.File.find("Missing") != std::string::npos ? 6003 : 6002);
    }
}

} // namespace MatExportTests
