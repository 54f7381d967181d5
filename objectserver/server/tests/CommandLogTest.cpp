#include "objectserver/server/haldLog.h"

#include "objectserver/shared/pirnUtil.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace Vantor4;
using BaseRuntime::CotcIFF;

namespace {

const std::string EmptyLog = std::string("CAT ") + std::string("\0\0\0\x04", 4) + "SLOG";

Rtl::Intf<IhaldCommandLog> NewLog(std::uint32_t limit = ThaldCommandLog::DefaultSizeLimit)
{
    return Rtl::Intf<IhaldCommandLog>(static_cast<IhaldCommandLog*>(Rtl::New<ThaldCommandLog>(limit)));
}

Rtl::Intf<BaseRuntime::ItcIFF> Request(const std::string& header, const std::string& text)
{
    auto chunk = CotcIFF::CreateInstance(header);
    chunk->SetNextLPString(text);
    return chunk;
}

std::string SizeField(std::uint32_t size)
{
    return {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
}

void WriteText(const std::string& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace

TEST(CommandLog, NewDirectoryStartsAtFileZeroAndAppendsWholeChunks)
{
    TnTest::TempFolder temp;
    const std::string dir = temp.File("a/b/log");
    auto log = NewLog();
    EXPECT_FALSE(log->IsOpen());
    log->SetDirectory(dir);
    ASSERT_TRUE(log->IsOpen());
    EXPECT_EQ(TnTest::ReadFile(dir + "/index"), "0");
    EXPECT_EQ(TnTest::ReadFile(dir + "/00000000.iff"), EmptyLog);

    auto first = Request("GE  ", "abc"); // odd data length: the pad byte is logged too
    auto second = Request("PUT ", "xy");
    log->AppendChunk(first.get());
    log->AppendChunk(second.get());
    log->AppendChunk(nullptr);
    const std::string chunks = pirnUtil::ChunkBytes(first.get()) + pirnUtil::ChunkBytes(second.get());
    ASSERT_EQ(chunks.size() % 2, 0u);
    EXPECT_EQ(TnTest::ReadFile(dir + "/00000000.iff"),
              "CAT " + SizeField(std::uint32_t(4 + chunks.size())) + "SLOG" + chunks);

    // Reopening the same directory continues the file.
    log->SetDirectory(dir + "/");
    ASSERT_TRUE(log->IsOpen());
    log->AppendChunk(first.get());
    EXPECT_EQ(TnTest::ReadFile(dir + "/00000000.iff"),
              "CAT " + SizeField(std::uint32_t(4 + chunks.size() + pirnUtil::ChunkBytes(first.get()).size())) +
                  "SLOG" + chunks + pirnUtil::ChunkBytes(first.get()));
}

// The log holds request data: its folder is the owner's alone (0700), its files too (0600), whatever the umask,
// and a folder or file made earlier with wider rights is narrowed when the log opens it.
TEST(CommandLog, ItsFolderAndFilesAreTheOwnersAlone)
{
    auto mode = [](const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return unsigned(info.st_mode & 07777);
    };
    TnTest::TempFolder temp;
    const mode_t previous = ::umask(0);
    const std::string fresh = temp.File("fresh");
    {
        auto log = NewLog(64);
        log->SetDirectory(fresh);
        ASSERT_TRUE(log->IsOpen());
        // A roll-over makes the next file and rewrites the index.
        auto big = Request("PUT ", std::string(40, 'x'));
        log->AppendChunk(big.get());
        log->AppendChunk(big.get());
    }
    const std::string older = temp.File("older");
    std::filesystem::create_directories(older);
    ::chmod(older.c_str(), 0755);
    WriteText(older + "/index", "0");
    WriteText(older + "/00000000.iff", EmptyLog);
    WriteText(older + "/0000000A.iff", EmptyLog);
    WriteText(older + "/notes.txt", "not the log's");
    ::chmod((older + "/index").c_str(), 0644);
    ::chmod((older + "/00000000.iff").c_str(), 0666);
    ::chmod((older + "/0000000A.iff").c_str(), 0644);
    ::chmod((older + "/notes.txt").c_str(), 0644);
    {
        auto log = NewLog();
        log->SetDirectory(older);
        ASSERT_TRUE(log->IsOpen());
    }
    ::umask(previous);
    EXPECT_EQ(mode(fresh), 0700u);
    EXPECT_EQ(mode(fresh + "/index"), 0600u);
    EXPECT_EQ(mode(fresh + "/00000000.iff"), 0600u);
    EXPECT_EQ(mode(fresh + "/00000001.iff"), 0600u);
    EXPECT_EQ(TnTest::ReadFile(fresh + "/index"), "1");
    EXPECT_EQ(mode(older), 0700u);
    EXPECT_EQ(mode(older + "/index"), 0600u);
    EXPECT_EQ(mode(older + "/00000000.iff"), 0600u);
    EXPECT_EQ(mode(older + "/0000000A.iff"), 0600u) << "an earlier file of the log";
    EXPECT_EQ(mode(older + "/notes.txt"), 0644u) << "not one of the log's files";
}

TEST(CommandLog, LoginRequestsAreLoggedWithoutTheirContent)
{
    TnTest::TempFolder temp;
    auto log = NewLog();
    log->SetDirectory(temp.File("log"));
    auto login = CotcIFF::CreateInstance("LI  ");
    login->SetNextLPString("operator");
    login->SetNextLPString("secret-password");
    log->AppendChunk(login.get());
    const std::string file = TnTest::ReadFile(temp.File("log/00000000.iff"));
    EXPECT_EQ(file, "CAT " + SizeField(12) + "SLOG" + "LI  " + std::string(4, '\0'));
    EXPECT_EQ(file.find("secret"), std::string::npos);
    EXPECT_EQ(file.find("operator"), std::string::npos);
}

TEST(CommandLog, DamagedFileKeepsTheLogClosedUntilItIsRemoved)
{
    TnTest::TempFolder temp;
    const std::string dir = temp.File("log");
    auto log = NewLog();
    log->SetDirectory(dir);
    auto chunk = Request("GE  ", "0123456789");
    log->AppendChunk(chunk.get());
    log = nullptr; // closes, writing the size
    std::filesystem::resize_file(dir + "/00000000.iff", 14);
    auto other = NewLog();

    other->SetDirectory(dir);
    EXPECT_FALSE(other->IsOpen());
    other->AppendChunk(chunk.get());
    EXPECT_EQ(std::filesystem::file_size(dir + "/00000000.iff"), 14u);

    std::filesystem::remove(dir + "/00000000.iff");
    other->SetDirectory(dir);
    EXPECT_TRUE(other->IsOpen());
    EXPECT_EQ(TnTest::ReadFile(dir + "/00000000.iff"), EmptyLog);
}

TEST(CommandLog, WrongHeadersAreRefused)
{
    const std::vector<std::string> damaged = {
        "FORM" + SizeField(4) + "SLOG",
        "CAT " + SizeField(4) + "XLOG",
        "CAT " + SizeField(8) + "SLOG",
        "CAT ",
    };
    for (const auto& content : damaged) {
        TnTest::TempFolder temp;
        std::filesystem::create_directory(temp.File("log"));
        WriteText(temp.File("log/00000000.iff"), content);
        auto log = NewLog();
        log->SetDirectory(temp.File("log"));
        EXPECT_FALSE(log->IsOpen()) << content;
    }
}

TEST(CommandLog, IndexNamesTheCurrentFileAndGarbageIsRefused)
{
    TnTest::TempFolder temp;
    std::filesystem::create_directory(temp.File("log"));
    WriteText(temp.File("log/index"), "26\r\n");
    auto log = NewLog();
    log->SetDirectory(temp.File("log"));
    EXPECT_TRUE(log->IsOpen());
    EXPECT_TRUE(std::filesystem::exists(temp.File("log/0000001A.iff")));

    for (const std::string garbage : {"-3", "x", "", "12abc"}) {
        WriteText(temp.File("log/index"), garbage);
        auto fresh = NewLog();
        try {
            fresh->SetDirectory(temp.File("log"));
            ADD_FAILURE() << "no error for " << garbage;
        } catch (const Rtl::EInOutError& e) {
            EXPECT_STREQ(e.what(), "Control file full of garbage.");
        }
        EXPECT_FALSE(fresh->IsOpen());
        auto* object = dynamic_cast<ThaldCommandLog*>(fresh.get());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->Directory(), "");
        EXPECT_EQ(object->FileNumber(), -1);
    }
}

TEST(CommandLog, UncreatableDirectoryIsReported)
{
    TnTest::TempFolder temp;
    WriteText(temp.File("plain"), "not a folder");
    auto log = NewLog();
    const std::string dir = temp.File("plain/log");
    try {
        log->SetDirectory(dir);
        FAIL();
    } catch (const Rtl::EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), "Could not create log directory \"" + dir + "/\"");
    }
    EXPECT_FALSE(log->IsOpen());
}

TEST(CommandLog, FullFileRollsOverToTheNextNumber)
{
    TnTest::TempFolder temp;
    const std::string dir = temp.File("log");
    auto chunk = Request("GE  ", "0123456789");
    const std::uint32_t length = std::uint32_t(pirnUtil::ChunkBytes(chunk.get()).size());
    // Room for exactly two chunks: the third would take the size field to the limit.
    auto log = NewLog(4 + 3 * length);
    log->SetDirectory(dir);
    log->AppendChunk(chunk.get());
    log->AppendChunk(chunk.get());
    EXPECT_EQ(TnTest::ReadFile(dir + "/index"), "0");
    log->AppendChunk(chunk.get());
    EXPECT_EQ(TnTest::ReadFile(dir + "/index"), "1");
    EXPECT_EQ(std::filesystem::file_size(dir + "/00000000.iff"), 12u + 2 * length);
    EXPECT_EQ(TnTest::ReadFile(dir + "/00000001.iff"),
              "CAT " + SizeField(4 + length) + "SLOG" + pirnUtil::ChunkBytes(chunk.get()));

    // A chunk too large even for a fresh file is dropped rather than rolling over without end.
    auto huge = Request("GE  ", std::string(4 * length, 'z'));
    log->AppendChunk(huge.get());
    EXPECT_TRUE(log->IsOpen());
}

TEST(CommandLog, ConcurrentAppendsAreWrittenWhole)
{
    TnTest::TempFolder temp;
    auto log = NewLog();
    log->SetDirectory(temp.File("log"));
    auto a = Request("AAAA", std::string(101, 'a'));
    auto b = Request("BBBB", std::string(57, 'b'));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) log->AppendChunk((t % 2 ? a : b).get());
        });
    for (auto& thread : threads) thread.join();
    log->SetDirectory(temp.File("log"));
    const std::string file = TnTest::ReadFile(temp.File("log/00000000.iff"));
    const std::string ca = pirnUtil::ChunkBytes(a.get()), cb = pirnUtil::ChunkBytes(b.get());
    ASSERT_EQ(file.size(), 12 + 100 * (ca.size() + cb.size()));
    std::size_t at = 12;
    while (at < file.size()) {
        if (file.compare(at, ca.size(), ca) == 0) at += ca.size();
        else if (file.compare(at, cb.size(), cb) == 0) at += cb.size();
        else FAIL() << "torn chunk at " << at;
    }
}

TEST(CommandLog, ProcessHasOneLog)
{
    EXPECT_EQ(GetCommandLog().get(), GetCommandLog().get());
}
