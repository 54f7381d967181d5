// The raw-data file: its name, its one header and the lines of each acquisition, in folders of the tests' own.

#include "service/checks/flatfield/VktFileRecord.h"

#include "platform/rtl/Exceptions.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace FieldFlatCheck;
using CheckCore::TAcquisitionArray;
using CheckCore::TAcquisitionData;

namespace {

// Read as binary, so that the CR LF pairs reach Lines unchanged.
std::string Content(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lines without their CR LF; a line not ended by CR LF fails the test.
std::vector<std::string> Lines(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each turn takes the text up to the next CR LF and steps over both characters. For "a", CR
    // LF, "b" start ends at 3 while the size is 4, so the unfinished line is noticed.
    for (std::size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(content.substr(start, end - start));
    EXPECT_EQ(start, content.size()) << "every line ends with CR LF";
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    // Begins with one empty field and adds one at each tab, so empty columns count, also at the
    // end: 17 tabs always give 18 fields.
    std::vector<std::string> fields(1);
    for (char c : line)
        if (c == '\t') fields.emplace_back();
        else fields.back() += c;
    return fields;
}

// The number of values is the number of wells. The other figures differ from one another, so that
// a mixed-up column shows; 5512 is 55.12 °C.
Rtl::TOwned<TAcquisitionData> Acquisition(int exPos, std::vector<int> values) {
    Rtl::TOwned<TAcquisitionData> a(Rtl::New<TAcquisitionData>(int(values.size())));
    a->Validity = true;
    a->ExPos = exPos;
    a->EmPos = exPos + 1;
    a->ProgramNumber = 1;
    a->SegmentNumber = 7;
    a->CycleNumber = 3;
    a->TimeSinceStart = 125;
    a->Temperature = 5512;
    a->IntegrationTime = 500;
    a->Value = std::move(values);
    return a;
}

class RawDataFile : public ::testing::Test {
protected:
    // The temperature is expected with a decimal point, which another locale could turn into a
    // comma.
    void SetUp() override { std::setlocale(LC_ALL, "C"); }
    TnTest::TempFolder Folder;
};

// Six leading columns, then six for the values and six for the gains: 18 in all.
const char* const Header = "Sample#\tProg#\tSeg#\tCycle#\tTime\tTemp\tFlo 0\tFlo 1\tFlo 2\tFlo 3\tFlo 4\tFlo 5"
                           "\tGain 0\tGain 1\tGain 2\tGain 3\tGain 4\tGain 5";

} // namespace

TEST_F(RawDataFile, NamesCarryTheIndexAndAFileWithoutWriteStaysEmpty) {
    const std::string base = Folder.File("X");
    for (const auto& [index, name] : std::vector<std::pair<int, std::string>>{{0, "X_Ex0.FLO"}, {12, "X_Ex12.FLO"}}) {
        {
            // The inner block closes the file before its size is read.
            TVktRawDataFile file(base, index);
            EXPECT_EQ(file.FileName(), Folder.File(name));
        }
        ASSERT_TRUE(std::filesystem::exists(Folder.File(name))) << name;
        EXPECT_EQ(std::filesystem::file_size(Folder.File(name)), 0u) << "no header without a write";
    }
}

TEST_F(RawDataFile, OneHeaderThenOneLinePerWellOfEachAcquisition) {
    // Slots 0 and 2 stay empty and must give no line.
    TAcquisitionArray acquired(4);
    acquired[1] = Acquisition(2, {5000, 15000, 65535});
    acquired[3] = Acquisition(0, {7});
    {
        TVktRawDataFile file(Folder.File("RawData2207.dat"), 0);
        file.Write(acquired);
        // Passes slot 3 alone, so its one well is written a second time, without a second header.
        file.Write(std::span(acquired).subspan(3, 1));
    }
    const std::vector<std::string> lines = Lines(Content(Folder.File("RawData2207.dat_Ex0.FLO")));
    // The header, three wells of slot 1, then the single well of slot 3 once for each call.
    ASSERT_EQ(lines.size(), 1u + 3 + 1 + 1);
    EXPECT_EQ(lines[0], Header);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), Header), 1);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(Fields(lines[i]).size(), 18u) << i;
    const std::vector<std::string> first = Fields(lines[1]);
    EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 6),
              (std::vector<std::string>{"1", "1", "7", "3", "125", "55.12"}));
    for (int column = 6; column < 18; ++column) {
        // Excitation position 2 selects column 6 + 2 = 8 for the value and 12 + 2 = 14 for the
        // integration time; the other ten stay empty.
        const std::string want = column == 8 ? "5000" : column == 14 ? "500" : "";
        EXPECT_EQ(first[std::size_t(column)], want) << column;
    }
    EXPECT_EQ(Fields(lines[3])[0], "3");
    EXPECT_EQ(Fields(lines[3])[8], "65535");
    // The second acquisition stands at position 0; it was written by both calls.
    for (std::size_t line : {4u, 5u}) {
        const std::vector<std::string> f = Fields(lines[line]);
        EXPECT_EQ(f[0], "1");
        EXPECT_EQ(f[6], "7");
        EXPECT_EQ(f[12], "500");
        EXPECT_EQ(f[8], "");
    }
    // The caller's acquired are left as they were.
    EXPECT_EQ(acquired[0].get(), nullptr);
    EXPECT_EQ(acquired[1]->Value[2], 65535);
}

TEST_F(RawDataFile, ExistingFileIsReplacedAndAMissingFolderRaises) {
    {
        std::ofstream old(Folder.File("R_Ex0.FLO"));
        old << "older content";
    }
    // The temporary is destroyed at the end of the statement, so the old content is gone and the
    // file closed before its size is read.
    TVktRawDataFile(Folder.File("R"), 0);
    EXPECT_EQ(std::filesystem::file_size(Folder.File("R_Ex0.FLO")), 0u);
    // The folder is not created on the way: the constructor raises and leaves nothing behind.
    EXPECT_THROW(TVktRawDataFile(Folder.File("checkData") + "/RawData2207.dat", 0), Rtl::EInOutError);
    EXPECT_FALSE(std::filesystem::exists(Folder.File("checkData")));
}

TEST_F(RawDataFile, AFileThatCannotBeWrittenRaisesOnItsFlush) {
    // This Linux device can be opened but refuses every write with ENOSPC. Two short lines stay in
    // the buffer, so Write passes and the error comes out in Close.
    std::filesystem::create_symlink("/dev/full", Folder.File("F_Ex0.FLO"));
    TVktRawDataFile file(Folder.File("F"), 0);
    TAcquisitionArray acquired(1);
    acquired[0] = Acquisition(1, {1, 2});
    file.Write(acquired);
    try {
        file.Close();
        ADD_FAILURE() << "the full device took the lines";
    } catch (const Rtl::EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, ENOSPC);
    }
    // Closed once: a second close has nothing left to report.
    EXPECT_NO_THROW(file.Close());
}

TEST_F(RawDataFile, TheChecksNameLiesBelowTheWorkingFolder) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(Folder.Path());
    std::filesystem::create_directory("checkData");
    {
        // The backslash spelling has to end up in the checkData folder made above, not in a file
        // with backslashes in its name.
        TVktRawDataFile file(".\\checkData\\RawData2207.dat", 0);
        TAcquisitionArray acquired(2);
        // Positions run from 0 to 5. Without a check, 6 would land in column 12, the first gain;
        // the line is kept instead with all twelve columns empty.
        acquired[0] = Acquisition(6, {9}); // no excitation column of its own
        acquired[1] = Acquisition(5, {12000});
        file.Write(acquired);
        file.Close();
    }
    std::filesystem::current_path(before);
    const std::vector<std::string> lines = Lines(Content(Folder.File("checkData/RawData2207.dat_Ex0.FLO")));
    ASSERT_EQ(lines.size(), 3u);
    const std::vector<std::string> unplaced = Fields(lines[1]);
    ASSERT_EQ(unplaced.size(), 18u);
    for (int column = 6; column < 18; ++column) EXPECT_EQ(unplaced[std::size_t(column)], "") << column;
    // Position 5 is the last one that has columns: 6 + 5 = 11 and 12 + 5 = 17.
    EXPECT_EQ(Fields(lines[2])[11], "12000");
    EXPECT_EQ(Fields(lines[2])[17], "500");
}
