// The plate road as scripts/run takes it, headless: the object server Vantor4 on an embedded database in a
// temporary folder (a free port on 127.0.0.1), the simulated plate of known curves on a loopback address of the
// test's own, and VKT1 with its shipped configuration (only the server's location changed) and the road's
// parameters. The numbers VKT1 exports are held to the curves the simulator plays.

#include "analysis/framework/testsupport/ResultsExport.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/rtl/Packages.h"
#include "platform/testsupport/FreePort.h"
#include "platform/testsupport/Process.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <unistd.h>

namespace PlateRoadTests {

namespace fs = std::filesystem;

// The simulator's plate (PlateInstrumentSim --curves): ten-fold standards of 10^6 .. 10^2 copies in wells 1-15,
// unknowns of 10^5.5, 10^4.5, 10^3.5 in wells 16-24, negative controls in wells 25-27; each amplification curve
// a logistic of width 1.6 cycles whose midpoint moves by 1 / log10(1.95) cycles per decade (an efficiency of
// 1.95 per cycle) from cycle 15 at 10^6 copies; melting at 85.0 (standards) and 83.5 degrees (unknowns).
constexpr double Efficiency = 1.95, Width = 1.6, FirstMidpoint = 15.0, StandardTm = 85.0, UnknownTm = 83.5;
const double CyclesPerDecade = 1.0 / std::log10(Efficiency);
double Midpoint(double logCopies) { return FirstMidpoint + (6.0 - logCopies) * CyclesPerDecade; }
double StandardLog(int well) { return 6.0 - double((well - 1) / 3); }
double UnknownLog(int well) { return 5.5 - double((well - 16) / 3); }

std::string Bin(const std::string& name) { return Rtl::ProgramFolder() + "/" + name; }
void WriteFile(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
    // The object server refuses a configuration others may change, whatever the umask the tests run with.
    std::filesystem::permissions(file, std::filesystem::perms::group_write | std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
}

// The rows of a tab-separated export by the well (from 1) of their position ("A1" .. "H12"), cells by header.
using TRows = std::map<int, std::map<std::string, std::string>>;
TRows ReadExport(const std::string& file) {
    TRows rows;
    std::vector<std::string> header;
    for (std::vector<std::string> cells : AnalysisKit::TabbedRows(TnTest::ReadFile(file))) {
        for (std::string& c : cells)
            if (c.size() >= 2 && c.front() == '"' && c.back() == '"') c = c.substr(1, c.size() - 2);
        if (header.empty()) {
            header = cells;
            continue;
        }
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < cells.size() && i < header.size(); ++i) row[header[i]] = cells[i];
        const std::string position = row["Position"];
        if (position.size() >= 2) rows[(position[0] - 'A') * 12 + std::atoi(position.c_str() + 1)] = row;
    }
    return rows;
}
double Number(const std::string& text) {
    const std::string t = text.find_first_not_of(' ') == std::string::npos ? std::string() : text;
    return t.empty() ? 0.0 : std::stod(t);
}

class PlateRoad : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
        ::setenv("TN_DEBUG_OUTPUT", "stderr", 1);
        // The programs' settings (the server account, the administrator's password) stay in the test's folder.
        fs::create_directories(Temp.Path() / "user");
        fs::create_directories(Temp.Path() / "machine");
        ::setenv("XDG_CONFIG_HOME", Temp.File("user").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", Temp.File("machine").c_str(), 1);
        Port = TnTest::FreePort();
        Location = "127.0.0.1:" + std::to_string(Port);
        const std::string password = "road-" + std::to_string(::getpid());
        WriteFile(Temp.File("password"), password);
        const std::string hash = RunWithInput({Bin("Vantor4Passwd")}, password);
        ASSERT_FALSE(hash.empty());
        WriteFile(Temp.File("Vantor4.conf"),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HalvernDaemon>\n  <command>\n    <tcpip><port>" +
                              std::to_string(Port) +
                              "</port></tcpip>\n  </command>\n  <accounts>\n    <account><user>operator</user><password>" +
                              hash.substr(0, hash.find_last_not_of("\r\n") + 1) +
                              "</password></account>\n  </accounts>\n  <xdmInit version=\"2\">\n    "
                              "<dbType><ibx>store.fdb</ibx></dbType>\n  </xdmInit>\n</HalvernDaemon>\n");
        RunWithInput({Bin("Vantor4Passwd"), "--store-account", "VKT1", Location, "operator"}, password + "\n");
        // The shipped configuration, on this test's server.
        std::string config = TnTest::ReadFile(Bin("VKT1.sxc"));
        const std::string shipped = "127.0.0.1:20281";
        const std::size_t at = config.find(shipped);
        ASSERT_NE(at, std::string::npos);
        config.replace(at, shipped.size(), Location);
        WriteFile(Temp.File("VKT1.sxc"), config);
    }
    // Runs a program to its end with the text on its standard input; its standard output.
    std::string RunWithInput(const std::vector<std::string>& argv, const std::string& input) {
        WriteFile(Temp.File("input"), input);
        const int in = ::open(Temp.File("input").c_str(), O_RDONLY | O_CLOEXEC);
        TnTest::TProcess p(argv, Temp.File("tool.out"), Temp.File("tool.err"), {}, in);
        ::close(in);
        EXPECT_EQ(p.Wait(10000), 0) << p.Err();
        return p.Out();
    }
    TnTest::TempFolder Temp;
    int Port = 0;
    std::string Location;
};

TEST_F(PlateRoad, VKT1TakesTheRoadHeadlessAndItsNumbersAreThoseOfTheSimulatedPlate) {
    TnTest::TProcess server({Bin("Vantor4"), "-f", "Vantor4.conf", "-headless"}, Temp.File("vantor4.out"),
                    Temp.File("vantor4.err"), Temp.Path().string());
    ASSERT_TRUE(server.WaitForError("Vantor 4 server is running.", 30000)) << server.Err();
    const std::string address = ControllerTestKit::LoopbackAddress();
    ControllerTestKit::PlateSim plate(address, {"--control", "5100", "--channels", "--run", "--curves", "--wells", "96",
                                                "--values-per-packet", "96", "--step-ms", "5", "--serial", "SN-ROAD",
                                                "--plate-type", "0", "--prepare-run"});
    const std::string out = Temp.File("out");
    TnTest::TProcess vkt1({Bin("VKT1"), "-conf:" + Temp.File("VKT1.sxc"), "-road:" + out, "-instrument:" + address},
                  Temp.File("vkt1.out"), Temp.File("vkt1.err"));
    ASSERT_EQ(vkt1.Wait(240000), 0) << vkt1.Out() << vkt1.Err();
    const std::string summary = vkt1.Out();
    EXPECT_NE(summary.find("Wells: 27 set up of 96 (15 standards, 9 unknowns, 3 negative controls)"), std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("Problem:"), std::string::npos) << summary;
    EXPECT_NE(vkt1.Err().find("Logged out"), std::string::npos);
    // Nothing of the road outlives the session: every service unloads with only the manager's reference left.
    for (const std::string& output : {vkt1.Out(), vkt1.Err()})
        EXPECT_EQ(output.find("RefCount should be"), std::string::npos) << output;

    std::string quantFile, tmFile, pdfFile;
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().string();
        if (name.ends_with(" - quantification.txt")) quantFile = name;
        if (name.ends_with(" - Tm calling.txt")) tmFile = name;
        if (name.ends_with(" - report.pdf")) pdfFile = name;
    }
    ASSERT_FALSE(quantFile.empty());
    ASSERT_FALSE(tmFile.empty());
    ASSERT_FALSE(pdfFile.empty());
    EXPECT_NE(summary.find(quantFile), std::string::npos);

    // Crossing points: each standard's lies on the early rise of its curve, between three widths and one width
    // before the midpoint; replicates agree; a decade costs the cycles of the plate's efficiency.
    // Only the wells set up have rows: the empty wells are in neither export.
    const TRows quant = ReadExport(quantFile);
    ASSERT_EQ(quant.size(), 27u);
    EXPECT_EQ(quant.rbegin()->first, 27);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int well = 1; well <= 15; ++well) {
        SCOPED_TRACE("well " + std::to_string(well));
        const double cp = Number(quant.at(well).at("CrossingPoint")), x = StandardLog(well);
        EXPECT_LT(cp, Midpoint(x) - Width);
        EXPECT_GT(cp, Midpoint(x) - 3 * Width);
        EXPECT_NEAR(cp, Number(quant.at(1 + (well - 1) / 3 * 3).at("CrossingPoint")), 0.01);
        sx += x;
        sy += cp;
        sxx += x * x;
        sxy += x * cp;
    }
    const double slope = (15 * sxy - sx * sy) / (15 * sxx - sx * sx);
    EXPECT_NEAR(slope, -CyclesPerDecade, 0.05);
    EXPECT_NEAR(std::pow(10.0, -1.0 / slope), Efficiency, 0.02);
    // The summary says the same slope and efficiency.
    const std::size_t slopeAt = summary.find("Standard curve: slope "), efficiencyAt = summary.find(", efficiency ");
    ASSERT_NE(slopeAt, std::string::npos) << summary;
    ASSERT_NE(efficiencyAt, std::string::npos) << summary;
    // (the analysis's own fit, to four significant figures)
    EXPECT_NEAR(std::stod(summary.substr(slopeAt + 22)), slope, 0.005);
    EXPECT_NEAR(std::stod(summary.substr(efficiencyAt + 13)), std::pow(10.0, -1.0 / slope), 0.005);
    // The unknowns come back at their copies; the negative controls have no crossing point.
    for (int well = 16; well <= 24; ++well) {
        SCOPED_TRACE("well " + std::to_string(well));
        EXPECT_NEAR(std::log10(Number(quant.at(well).at("Concentration"))), UnknownLog(well), 0.05);
    }
    for (int well = 25; well <= 27; ++well) {
        SCOPED_TRACE("well " + std::to_string(well));
        EXPECT_EQ(Number(quant.at(well).at("CrossingPoint")), 0.0);
        EXPECT_EQ(quant.at(well).at("Call"), "pdcNegative");
    }

    // Tms: the standards' product, the unknowns' and none in the negative controls.
    const TRows tm = ReadExport(tmFile);
    ASSERT_EQ(tm.size(), 27u);
    EXPECT_EQ(tm.rbegin()->first, 27);
    for (int well = 1; well <= 27; ++well) {
        SCOPED_TRACE("well " + std::to_string(well));
        const double tm1 = Number(tm.at(well).at("Tm1"));
        if (well <= 15)
            EXPECT_NEAR(tm1, StandardTm, 0.1);
        else if (well <= 24)
            EXPECT_NEAR(tm1, UnknownTm, 0.1);
        else
            EXPECT_EQ(tm1, 0.0);
    }

    // The report names the experiment and lists the quantification's results.
    const std::string experiment = quant.at(1).at("Experiment Name");
    ASSERT_FALSE(experiment.empty());
    TnTest::TProcess text({"pdftotext", pdfFile, Temp.File("report.txt")}, Temp.File("pdf.out"), Temp.File("pdf.err"));
    ASSERT_EQ(text.Wait(30000), 0) << text.Err();
    const std::string pdf = TnTest::ReadFile(Temp.File("report.txt"));
    EXPECT_NE(pdf.find(experiment), std::string::npos) << pdf.substr(0, 2000);
    EXPECT_NE(pdf.find("Run"), std::string::npos);
    char cp[16];
    std::snprintf(cp, sizeof cp, "%.2f", Number(quant.at(1).at("CrossingPoint")));
    const std::size_t standard = pdf.find("Standard 1e6");
    ASSERT_NE(standard, std::string::npos) << pdf.substr(0, 4000);
    EXPECT_NE(pdf.find(cp, standard), std::string::npos) << cp;

    // The experiment's own sections show the names the road gave: its programs, and per sample row the sample's
    // name and its well.
    const std::size_t programs = pdf.find("Program");
    ASSERT_NE(programs, std::string::npos);
    EXPECT_NE(pdf.find("Ampli", programs), std::string::npos); // the text extraction may join "fi"
    EXPECT_NE(pdf.find("Melting", programs), std::string::npos);
    const std::size_t samples = pdf.find("Sample Name");
    ASSERT_NE(samples, std::string::npos) << pdf.substr(0, 4000);
    // (a sample row's cells follow one another in the extracted text)
    for (const char* expected : {"Standard 1e6\n\nA1\n", "Unknown 1\n\nB4\n", "Negative control\n\nC3\n"})
        EXPECT_NE(pdf.find(expected, samples), std::string::npos) << expected;

    // The report as a reader sees it: its lines in their layout, page by page.
    TnTest::TProcess layout({"pdftotext", "-layout", pdfFile, Temp.File("layout.txt")}, Temp.File("layout.out"),
                            Temp.File("layout.err"));
    ASSERT_EQ(layout.Wait(30000), 0) << layout.Err();
    const std::string laid = TnTest::ReadFile(Temp.File("layout.txt"));
    std::vector<std::string> pages(1);
    for (char c : laid)
        if (c == '\f')
            pages.emplace_back();
        else
            pages.back().push_back(c);
    auto matches = [](const std::string& text, const std::string& pattern) {
        return std::regex_search(text, std::regex(pattern, std::regex::multiline));
    };
    // Column headings are captions with their units; no field identifier is left; the acquisition mode is named.
    for (const char* caption : {"Run Name", "Start Time", "Program Name", "Analysis Mode", "Target (°C)", "Hold (s)",
                                "Ramp Rate (°C/s)", "Acquisition Mode", "Sample ID", "Sample Name", "Replicate of",
                                "Tm1 (°C)"})
        EXPECT_NE(laid.find(caption), std::string::npos) << caption;
    for (const char* identifier : {"RunName", "StartTime", "ProgramName", "AnalysisMode", "HoldTime", "RampRate",
                                   "AcquisitionMode", "SampleID", "SampleName", "RepOf", "SubsetName", "MaxPeaks"})
        EXPECT_EQ(laid.find(identifier), std::string::npos) << identifier;
    EXPECT_TRUE(matches(laid, "^ *60 +1 +4\\.8 +Single *$")) << laid.substr(0, 3000);
    EXPECT_TRUE(matches(laid, "^ *95 +0 +1 +Continuous *$"));
    // Fields the model has are filled: the programs' cycles and analysis modes, the experiment's owner, the
    // serial number of the instrument the run ran on.
    EXPECT_TRUE(matches(laid, "^ *Ampli\\S+ +40 +Quanti\\S+ *$")) << laid.substr(0, 3000);
    EXPECT_TRUE(matches(laid, "^ *Melting +1 +Melting Curves *$"));
    EXPECT_TRUE(matches(laid, "^ *Run +System Admin +[0-9]"));
    EXPECT_TRUE(matches(laid, "^ *1 Ch\\. +SN-ROAD *$"));
    // The Tm results name each row's well and sample; each page the table runs on starts with its headings.
    const std::regex tmRow("^ *([A-H][0-9]{1,2}) +(Standard 1e[2-6]|Unknown [1-3]|Negative control)( +8[0-9]\\.[0-9]{2})?",
                           std::regex::multiline);
    std::map<std::string, std::string> tmRows;
    bool tmTable = false;
    for (const std::string& page : pages) {
        const std::size_t at = page.find("Tm Peak Results");
        tmTable = tmTable || at != std::string::npos;
        if (!tmTable) continue;
        const std::string body = page.substr(at == std::string::npos ? 0 : at);
        const std::size_t end = body.find("Melting Curves");
        const std::string table = body.substr(0, end);
        int rows = 0;
        for (std::sregex_iterator m(table.begin(), table.end(), tmRow), none; m != none; ++m, ++rows)
            tmRows[(*m)[1]] = (*m)[2].str() + (*m)[3].str();
        if (rows > 0) {
            EXPECT_TRUE(matches(table, "^ *Pos +Name +Tm1 \\(°C\\)")) << table;
        }
        if (end != std::string::npos) break;
    }
    ASSERT_EQ(tmRows.size(), 27u) << laid;
    for (const auto& [well, name] : std::map<std::string, std::string>{{"A1", "Standard 1e6"}, {"B1", "Standard 1e2"},
                                                                       {"B4", "Unknown 1"}, {"C3", "Negative control"}})
        EXPECT_EQ(tmRows[well].substr(0, name.size()), name) << well;
    EXPECT_TRUE(matches(tmRows["A1"], " 85\\.0[01]$")) << tmRows["A1"];
    EXPECT_TRUE(matches(tmRows["B4"], " 83\\.5[01]$")) << tmRows["B4"];
    // No row, in any table, for a well the road did not set up.
    EXPECT_EQ(laid.find("Sample 28"), std::string::npos);
    EXPECT_FALSE(matches(laid, "^ *(C([4-9]|1[0-2])|[D-H][0-9]{1,2}) ")) << laid;
    // The standard curve's slope and efficiency read as the summary gives them.
    const std::string slopeText = summary.substr(slopeAt + 22, summary.find(' ', slopeAt + 22) - slopeAt - 22);
    const std::string efficiencyText =
        summary.substr(efficiencyAt + 13, summary.find(' ', efficiencyAt + 13) - efficiencyAt - 13);
    EXPECT_NE(laid.find("Slope: " + slopeText + "\n"), std::string::npos) << slopeText << laid;
    EXPECT_TRUE(matches(laid, "E(ffi|\xEF\xAC\x83)ciency: " + efficiencyText + "$")) << efficiencyText;
    EXPECT_EQ(slopeText.size(), std::string("-3.455").size()) << slopeText;
}

} // namespace PlateRoadTests
