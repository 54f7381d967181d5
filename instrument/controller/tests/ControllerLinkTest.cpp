// The controller link's frames and socket, the channel date-times, the text routines, software versions,
// controller information and programming description files.

#include "instrument/controller/IaBasicRQCPUAccess.h"
#include "instrument/controller/IaChannelDefs.h"
#include "instrument/controller/IaControllerInfoParser.h"
#include "instrument/controller/IaProgrammingDatFile.h"
#include "instrument/controller/IaSWVersion.h"
#include "instrument/controller/IaSocket.h"
#include "instrument/controller/IaStrings.h"
#include "instrument/controller/IaVersionInfo.h"
#include "platform/rtl/DateUtils.h"
#include "platform/testsupport/FreePort.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace ControllerLinkTests {

using namespace VKTModel;

// A one-connection TCP peer on 127.0.0.1 that runs a script on the accepted socket.
class Peer {
public:
    // The listening socket is bound with port 0, so the kernel picks a free port, and getsockname
    // reads it back before the thread starts. Port() is therefore valid once the constructor
    // returns, and a client may connect before accept runs, because the listen queue holds it.
    explicit Peer(std::function<void(int)> script) {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListen, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(FListen, 4);
        socklen_t len = sizeof sa;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&sa), &len);
        FPort = ntohs(sa.sin_port);
        FThread = std::thread([this, script] {
            pollfd p{FListen, POLLIN, 0};
            // The wait is limited to 5000 ms because a test that fails before it connects would
            // otherwise hang in the destructor, which joins this thread.
            if (::poll(&p, 1, 5000) != 1) return; // no client came
            const int fd = ::accept(FListen, nullptr, nullptr);
            if (fd < 0) return;
            script(fd);
            ::close(fd);
        });
    }
    // The join comes before the close because the thread still polls and accepts on FListen. It
    // also means that whatever the script stored in the test's variables is complete once the Peer
    // is gone. A script that reads until the client leaves needs the client closed first, so tests
    // declare the Peer before the socket.
    ~Peer() {
        FThread.join();
        ::close(FListen);
    }
    int Port() const { return FPort; }

private:
    int FListen = -1;
    int FPort = 0;
    std::thread FThread;
};

// TCP may deliver a frame in pieces, so this loops until n bytes are there. On end of stream or an
// error it returns the shorter text received so far, which then fails the caller's comparison.
std::string ReadAll(int fd, std::size_t n) {
    std::string s(n, '\0');
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::recv(fd, s.data() + done, n - done, 0);
        if (r <= 0) break;
        done += std::size_t(r);
    }
    s.resize(done);
    return s;
}
// MSG_NOSIGNAL turns a write to a closed connection into an error result; without it SIGPIPE would
// end the whole test process.
void WriteAll(int fd, const std::string& s) { ::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }
// Builds the wire format by hand: two bytes of type and two bytes of body length, high byte first,
// then the body. Type 14 with body "x" gives 00 0E 00 01 78. The brace list keeps zero bytes, at
// which a C string would end.
std::string Frame(int type, const std::string& body) {
    std::string f{char(type >> 8), char(type), char(body.size() >> 8), char(body.size())};
    return f + body;
}

// SConnect without an argument reports failure as text, so an empty result means connected. The
// function returns void because ASSERT_EQ leaves it with a plain return.
void Connect(TIaSocket& s, int port) {
    s.IPAddr = "127.0.0.1";
    s.Port = port;
    ASSERT_EQ("", s.SConnect());
}

using TnTest::FreePort;

// ---- frames

TEST(ControllerLinkTest, AnEmptyBodyIsFourBytesOnTheWire) {
    // Declared outside the inner block so that it outlives the Peer. The Peer's destructor joins
    // the script thread, so the text is complete when it is compared below.
    std::string seen;
    {
        Peer peer([&](int fd) { seen = ReadAll(fd, 4); });
        TIaSocket s;
        Connect(s, peer.Port());
        // Two different bytes in the type make a swapped byte order visible.
        s.SendMessage(0x1234, "");
    }
    EXPECT_EQ(std::string("\x12\x34\x00\x00", 4), seen);
}

TEST(ControllerLinkTest, BodiesUpTo65535BytesGoWholeAndLongerOnesAreRefused) {
    const std::string body(65535, 'q');
    Peer peer([&](int fd) {
        // 65535 is the largest length two bytes can hold, so the frame is 65539 bytes with its
        // header. It is read completely before the echo begins, and the echo carries the request's
        // type, which TransmitMessage demands of a reply.
        const std::string f = ReadAll(fd, 4 + 65535);
        WriteAll(fd, f); // echo the frame
    });
    TIaSocket s;
    Connect(s, peer.Port());
    std::string reply;
    s.TransmitMessage(77, body, reply, 5);
    EXPECT_EQ(body, reply);
    EXPECT_EQ("Maximum request length exceeded",
              TnTest::MessageOf<EIaJQNProtocolError>([&] { s.SendMessage(1, std::string(65536, 'x')); }));
    // Both the type and the length are out of range here, and the length is the error reported, so
    // the length check comes first. The next case has a short body and therefore reaches the type
    // check, with 65536 being one more than two bytes can hold.
    EXPECT_EQ("Maximum request length exceeded",
              TnTest::MessageOf<EIaJQNProtocolError>([&] { s.SendMessage(70000, std::string(65536, 'x')); }));
    EXPECT_EQ("Maximum MsgType exceeded", TnTest::MessageOf<EIaJQNProtocolError>([&] { s.SendMessage(65536, "x"); }));
}

TEST(ControllerLinkTest, AnAdoptedSocketPairCarriesFramesBothWaysAndIsClosedWithTheSocket) {
    int pair[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair));
    {
        TIaSocket s;
        // Adopt hands the descriptor over: the TIaSocket closes it at the end of this block, so
        // the test closes just the other end, pair[1].
        s.Adopt(pair[0]);
        EXPECT_TRUE(s.GetConnected());
        // The answer is written before the question is sent. The socket buffer holds it until
        // TransmitMessage reads, so no second thread is needed. Its type bytes 00 30 are 48, the
        // type sent below, and its length is 2.
        const std::string answer = std::string("\x00\x30\x00\x02", 4) + "ok";
        ASSERT_EQ(ssize_t(answer.size()), ::write(pair[1], answer.data(), answer.size()));
        std::string reply;
        s.TransmitMessage(48, "?", reply, 5);
        EXPECT_EQ("ok", reply);
        EXPECT_EQ(std::string("\x00\x30\x00\x01?", 5), ReadAll(pair[1], 5));
    }
    char byte = 0;
    // A read result of 0 means end of stream, which comes when the other end has been closed.
    EXPECT_EQ(0, ::read(pair[1], &byte, 1)); // the adopted end went with the socket
    ::close(pair[1]);
}

TEST(ControllerLinkTest, APeerClosingMidFrameIsAConnectionAbort) {
    // The header promises 0x0A = 10 bytes of body but three follow before the peer closes. The
    // literal is split because "abc" directly after \x0A would be read as more hex digits.
    Peer peer([&](int fd) { WriteAll(fd, std::string("\x00\x05\x00\x0A" "abc", 7)); });
    TIaSocket s;
    Connect(s, peer.Port());
    TIaSocketMessage m;
    try {
        s.RecvMessage(m);
        FAIL() << "no error";
    } catch (const EIaSocketError& e) {
        EXPECT_EQ(10053, e.ErrorCode);
        EXPECT_EQ("10053, WINSOCK ERROR 10053: Software caused connection abort", e.Message());
    }
}

TEST(ControllerLinkTest, AReplyOfAnotherTypeIsAProtocolError) {
    Peer peer([&](int fd) {
        ReadAll(fd, 5);
        WriteAll(fd, Frame(14, "x"));
    });
    TIaSocket s;
    Connect(s, peer.Port());
    std::string reply;
    // The expected text is put together at run time because it names the port, which the kernel
    // chose.
    EXPECT_EQ("MsgType Error on port " + std::to_string(peer.Port()) + ": MsgType #13 sent but #14 received",
              TnTest::MessageOf<EIaJQNProtocolError>([&] { s.TransmitMessage(13, "?", reply, 5); }));
}

TEST(ControllerLinkTest, ReceiveTimesOutAndCloseFromAnotherThreadEndsABlockedReceive) {
    // The client sends nothing, so this read ends when the client's socket closes. The script
    // thread then finishes and the Peer's destructor can join it.
    Peer peer([&](int fd) { ReadAll(fd, 1); }); // silent until the client goes
    TIaSocket s;
    Connect(s, peer.Port());
    TIaSocketMessage m;
    try {
        s.RecvMessageWithTimeout(0, 20000, m);
        FAIL() << "no time-out";
    } catch (const EIaSocketTimeoutError& e) {
        EXPECT_EQ(10060, e.ErrorCode);
        EXPECT_EQ("Connection timed out", e.Message());
    }
    std::thread closer([&] {
        // The pause gives the main thread time to enter the receive below, so that the close meets
        // a receive already waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s.SClose();
    });
    EXPECT_THROW(s.RecvMessageWithTimeout(0, 0, m), EIaSocketError);
    // The closer uses s by reference and must be finished before s goes out of scope. Destroying a
    // std::thread that was not joined would also end the process.
    closer.join();
    EXPECT_FALSE(s.GetConnected());
}

TEST(ControllerLinkTest, ApplicationInformationOfSixLinesHasNoVersion) {
    Peer peer([&](int fd) {
        ReadAll(fd, 5);
        // The body holds five numbers and the name, without a seventh line for the version. The
        // reply type must be the one GetRTAppInfo sent, otherwise TransmitMessage would raise a
        // protocol error.
        WriteAll(fd, Frame(10, "1\n2\n3\n4\n5\n APP \n"));
    });
    TIaControlChannelCommands commands;
    commands.Port = peer.Port();
    TRTTargetAppInfo info;
    // A value left from earlier use shows that the missing version line clears the field instead
    // of leaving it untouched.
    info.Version = "old";
    commands.GetRTAppInfo("127.0.0.1", info);
    EXPECT_EQ("APP", info.Name);
    EXPECT_EQ("", info.Version);
    EXPECT_EQ(5u, info.InfoValues[4]);
    EXPECT_EQ(0u, info.InfoValues[5]);
}

// ---- connects

TEST(ControllerLinkTest, RefusedConnectsGiveTheTextOrRaise) {
    TIaSocket s;
    s.IPAddr = "127.0.0.1";
    // A port with no listener makes the loopback interface refuse the connection at once.
    s.Port = FreePort();
    EXPECT_EQ("10061, WINSOCK ERROR 10061: Connection refused", s.SConnect());
    EXPECT_FALSE(s.GetConnected());
    try {
        // With an argument SConnect raises on failure; the call without one above returned the
        // same failure as text.
        s.SConnect(2);
        FAIL() << "connected";
    } catch (const EIaSocketError& e) {
        EXPECT_EQ(10061, e.ErrorCode);
    }
    TIaSocket noPort, noAddress;
    noPort.IPAddr = "127.0.0.1";
    noAddress.Port = 5100;
    // A missing port or address raises even from the form of SConnect that returns connection
    // failures as text.
    EXPECT_EQ("TIaSocket error: no Port specified", TnTest::MessageOf<Rtl::Exception>([&] { noPort.SConnect(); }));
    EXPECT_EQ("TIaSocket error: no IP Address specified",
              TnTest::MessageOf<Rtl::Exception>([&] { noAddress.SConnect(); }));
}

TEST(ControllerLinkTest, AConnectThatIsNeverAnsweredTimesOut) {
    // A listener whose queue is full drops further connection requests unanswered.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(fd, 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    std::vector<int> fillers;
    // These connects fill the listener's queue, which nobody accepts from. They are non-blocking
    // because the later ones get no answer and would hold up the test. The pause after the loop
    // lets the handshakes settle before the real attempt.
    for (int i = 0; i < 4; ++i) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(c, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        fillers.push_back(c);
    }
    ::usleep(50000);
    TIaSocket s;
    // A host name instead of a dotted address, so the connect has to resolve it first.
    s.IPAddr = "localhost";
    s.Port = ntohs(sa.sin_port);
    try {
        s.SConnect(1);
        FAIL() << "connected";
    } catch (const EIaSocketTimeoutError& e) {
        EXPECT_EQ(10060, e.ErrorCode);
        EXPECT_EQ("Connection timed out", e.Message());
    }
    EXPECT_FALSE(s.GetConnected());
    for (int c : fillers) ::close(c);
    ::close(fd);
}

TEST(ControllerLinkTest, SocketErrorsCarryTheWinSockNumbersAndTexts) {
    // Pairs of errno value and expected WinSock number. The mapping is not one to one: both
    // ECONNABORTED and EPIPE become 10053.
    const std::pair<int, int> table[] = {{ECONNREFUSED, 10061}, {ETIMEDOUT, 10060}, {ECONNABORTED, 10053},
                                         {EPIPE, 10053},        {EHOSTUNREACH, 10065}, {ENETUNREACH, 10051},
                                         {ECONNRESET, 10054}};
    for (auto [error, code] : table) EXPECT_EQ(code, TIaSocket::WinSockCode(error)) << error;
    EXPECT_EQ("No route to host", TIaSocket::GetSocketErrorStr(10065));
    EXPECT_EQ("Host not found", TIaSocket::GetSocketErrorStr(11001));
    // A number without a text of its own gets this fixed answer instead of an error.
    EXPECT_EQ("Not a WinSock error", TIaSocket::GetSocketErrorStr(10000));
    EXPECT_EQ("10061, WINSOCK ERROR 10061: Connection refused", TIaSocket::FormatSocketError(10061));
}

// ---- LAN date-times

TEST(ControllerLinkTest, LanDateTimes) {
    // A date-time is a double whose whole part counts days and whose fraction is the time of day:
    // 14:05:09 is 50709 seconds, or about 0.58691 of a day.
    const double t = double(Rtl::DaysFromCivil(2008, 3, 7) + Rtl::UnixEpochDays) + (14 * 3600 + 5 * 60 + 9) / 86400.0;
    EXPECT_EQ("07.03.2008_14:05:09", IaChannelDefs::FormatLANDateTime(t));
    // The form for setting the clock is not the one for reading it: the year has two digits, the
    // time is split by dots and a further field follows.
    EXPECT_EQ("07.03.08_14.05.09_5", IaChannelDefs::FormatSetLANDateTime(t));
    const double expected =
        double(Rtl::DaysFromCivil(1996, 12, 31) + Rtl::UnixEpochDays) + (23 * 3600 + 59 * 60 + 58) / 86400.0;
    // Dots with an underscore and dashes with a space are both accepted. The tolerance of 1e-9
    // days is about 86 microseconds, room enough for rounding in the double.
    EXPECT_NEAR(expected, IaChannelDefs::ExtractLANDateTime("31.12.1996_23:59:58"), 1e-9);
    EXPECT_NEAR(expected, IaChannelDefs::ExtractLANDateTime("31-12-1996 23:59:58"), 1e-9);
    // The three cases are a day that is not a number, a day that February does not have, and a
    // time without seconds. The error quotes the whole input.
    for (const char* bad : {"xx.12.1996_23:59:58", "31.02.1996_23:59:58", "31.12.1996_23:59"})
        EXPECT_EQ(std::string("Invalid LAN DateTime ") + bad,
                  TnTest::MessageOf<ELANDateTimeError>([&] { IaChannelDefs::ExtractLANDateTime(bad); }));
}

// ---- text routines

TEST(ControllerLinkTest, PiecesOfTexts) {
    // Pieces are counted from 1. A position past the end, an empty last piece and position 0 give
    // the same empty text, so a caller cannot tell them apart by the result.
    EXPECT_EQ("c", IaStrings::GetNthSubString("a;b;c", ";", 3));
    EXPECT_EQ("", IaStrings::GetNthSubString("a;b;c", ";", 4));
    EXPECT_EQ("", IaStrings::GetNthSubString("a;b;", ";", 3));
    EXPECT_EQ("", IaStrings::GetNthSubString("a;b;c", ";", 0));
    // An empty text counts as no pieces, while a text without the separator is one piece. Three
    // dots in "1.0.0.0001" make four.
    EXPECT_EQ(0, IaStrings::GetNrOfStrConcated("", "."));
    EXPECT_EQ(1, IaStrings::GetNrOfStrConcated("x", "."));
    EXPECT_EQ(4, IaStrings::GetNrOfStrConcated("1.0.0.0001", "."));
    EXPECT_EQ("a", IaStrings::GetLeftSubString("a;b", ";"));
    EXPECT_EQ("ab", IaStrings::GetLeftSubString("ab", ";"));
    // The first integer inside the text is taken and the rest ignored. A minus counts when a digit
    // follows it directly, so "abc-7x" gives -7 but "a-b3" gives 3. A text without digits raises.
    const std::pair<const char*, int> numbers[] = {{"V12.5", 12}, {"abc-7x", -7}, {"a-b3", 3}, {"-", 0}};
    for (auto [text, value] : numbers) {
        if (std::string(text) == "-")
            EXPECT_EQ("'-' contains not a valid Integer",
                      TnTest::MessageOf<Rtl::EConvertError>([&] { IaStrings::StrToIntSave(text); }));
        else
            EXPECT_EQ(value, IaStrings::StrToIntSave(text)) << text;
    }
    std::string t = "0\n12\nrest", left;
    IacAnalyzer::CutLeftSubString(t, "\n", left);
    EXPECT_EQ("0", left);
    EXPECT_EQ("12\nrest", t);
    // Asking for more pieces than are left empties the text and raises nothing: five are requested
    // and two remain.
    IacAnalyzer::TrimLeftSubStrings(t, "\n", 5);
    EXPECT_EQ("", t);
}

// ---- versions

TEST(ControllerLinkTest, SoftwareVersionTextsAndComparisons) {
    TIaSWVersion v;
    // The four build digits are a two-digit year and a number within it, so 0001 is number 1 of
    // 2000.
    v.SetAsString("1.0.0.0001");
    EXPECT_EQ(1, v.MajorVersion());
    EXPECT_EQ(1, v.Build());
    EXPECT_EQ(2000, v.GetBuildYear());
    EXPECT_EQ(1, v.GetBuildNumber());
    EXPECT_EQ("1.00.00.0001", v.GetAsVIISSBBBB());
    v.SetBuild(9912);
    EXPECT_EQ(1999, v.GetBuildYear());
    EXPECT_EQ(12, v.GetBuildNumber());
    // Year digits 99 read as 1999 but 79 reads as 2079. This is also why SetBuildYear refuses 1979
    // further down: its two digits already stand for another year.
    v.SetBuild(7912);
    EXPECT_EQ(2079, v.GetBuildYear());
    // SetAsString also takes the short forms, a build with an index letter or a build alone.
    v.SetAsString("0508.A");
    EXPECT_EQ(508, v.Build());
    EXPECT_EQ("A", v.BuildIndex());
    EXPECT_EQ("0508.A", v.GetAsBBBBX());
    v.SetAsString("0307");
    EXPECT_EQ("0307", v.GetAsBBBB());
    EXPECT_EQ("'10.0.0.0001' is not a valid V.I.S.BBBB SW Version",
              TnTest::MessageOf<EIaSWVersionError>([&] { v.SetAsString("10.0.0.0001"); }));
    EXPECT_EQ("'1.0.0' is not a valid V.I.S.BBBB SW Version",
              TnTest::MessageOf<EIaSWVersionError>([&] { v.SetAsVISBBBB("1.0.0"); }));
    EXPECT_EQ("'0508.AB' is not a valid BBBB.X SW Version",
              TnTest::MessageOf<EIaSWVersionError>([&] { v.SetAsBBBBX("0508.AB"); }));
    EXPECT_EQ("'1979' is not a valid BuildYear", TnTest::MessageOf<EIaSWVersionError>([&] { v.SetBuildYear(1979); }));
    v.SetBuild(1);
    // Setting the year keeps the number within it: build 0001 becomes 8 * 100 + 1 = 801.
    v.SetBuildYear(2008);
    EXPECT_EQ(801, v.Build());
    EXPECT_EQ(-1, TIaSWVersion::Compare("1.0.0.0001", "1.0.0.0002"));
    // The parts are compared from the left, so the higher second part wins although the third part
    // and the build are lower.
    EXPECT_EQ(1, TIaSWVersion::Compare("1.2.0.0001", "1.1.9.0901"));
    EXPECT_EQ(1, TIaSWVersion::Compare("1.0.0.0001", "1.0.0.9901")); // build year 2000 after 1999
    // A text without an index equals one that has it; two indexes that differ decide the result,
    // as in the next line.
    EXPECT_EQ(0, TIaSWVersion::Compare("0508.A", "0508"));
    EXPECT_EQ(-1, TIaSWVersion::Compare("0508.A", "0508.B"));
}

// ---- controller information

std::string Lines(std::initializer_list<std::string> lines) {
    std::string t;
    // The last line gets its line feed too, and an empty string becomes an empty line, so the
    // fields after it keep their position.
    for (const auto& l : lines) t += l + "\n";
    return t;
}
// Builds one controller's record: 11 lines, with name and category in front when named (13) and
// seven more behind in format 3 (20), the article number last. The second build is fixed at
// "0007", so passing "0005" makes the pair differ and "0007" makes it match.
std::string Block(bool named, const std::string& name, int category, int slave, int status, const std::string& build,
                  bool format3, const std::string& article = "") {
    std::string t;
    if (named) t += Lines({name, std::to_string(category)});
    t += Lines({std::to_string(slave), "0", std::to_string(status), "X", "1.2.3", build, "4", "Y", "1.2.3", "0007", "5"});
    if (format3) t += Lines({"", "", "", "p1", "p2", "p3", article});
    return t;
}

TEST(ControllerLinkTest, ControllerInformationInItsThreeFormats) {
    TRTControllerInfoList list;
    list.ReadFromString("1\n" + Block(false, "", 0, 3, -2, "0005", false));
    EXPECT_EQ(1, list.Format);
    ASSERT_EQ(1, list.GetCount());
    EXPECT_EQ("???", list.GetItem(0).Name);
    EXPECT_EQ(0, list.GetItem(0).Category);
    EXPECT_EQ(-2, list.GetItem(0).StatusCode);
    EXPECT_EQ(3, list.GetItem(0).FirstNumber);

    // With three numbers in the header the last one is the format and the first two are kept as
    // HeaderA and HeaderB.
    list.ReadFromString("1 0 2\n" + Block(true, "C1", 1, 4, 0, "0007", false));
    EXPECT_EQ(2, list.Format);
    EXPECT_EQ(1, list.HeaderA);
    EXPECT_EQ(0, list.HeaderB);
    EXPECT_EQ("C1", list.GetItem(0).Name);

    // Format 3 has a line with the number of controllers after its header.
    const std::string three = "0 1 3\n2\n" + Block(true, "C1", 0, 5, -2, "0005", true, "ART-1") +
                              Block(true, "C2", 1, 6, 0, "0007", true, "ART-2");
    list.ReadFromString(three);
    ASSERT_EQ(2, list.GetCount());
    EXPECT_EQ("ART-2", list.GetItem(1).PrintInfo.Text[3]);
    // A start index below zero searches from the beginning and one past the end finds nothing.
    // From index 1 the search misses as well, because C2 has category 1 and status 0.
    EXPECT_EQ(0, list.GetNextCtrlWithStatus(-5, 0, -2));
    EXPECT_EQ(-1, list.GetNextCtrlWithStatus(1, 0, -2));
    EXPECT_EQ(-1, list.GetNextCtrlWithStatus(7, 1, 0));

    TIaInstrumentVersionInfo info;
    info.Controllers().ReadFromStringList(SplitReplyLines(three));
    TIaInstrumentControllers& c = info.Controllers();
    // C1 has category 0 and status -2, C2 has category 1 and status 0. The status is worked out
    // per kind, so C1's mismatch leaves the other kind at OK.
    EXPECT_EQ(TIaOverallControllerStatus::ocsSWMissmatch, c.GetOverallStatus(TIaControllerKind::ctkDownloadable));
    EXPECT_EQ(TIaOverallControllerStatus::ocsOK, c.GetOverallStatus(TIaControllerKind::ctkNotDownloadable));
    ASSERT_EQ(2, c.GetCount());
    // When the software is wrong, the second name and version of the record follow in parentheses;
    // the matching controller below shows the first ones alone.
    EXPECT_EQ("X (Y)", c.GetItem(0).SWName);
    EXPECT_EQ("1.2.3.0005 (1.2.3.0007)", c.GetItem(0).SWVersion);
    EXPECT_EQ(TIaControllerStatus::cstSWVersErr, c.GetItem(0).Status);
    EXPECT_EQ(TIaControllerKind::ctkDownloadable, c.GetItem(0).Kind);
    EXPECT_EQ("X", c.GetItem(1).SWName);
    EXPECT_EQ("1.2.3.0007", c.GetItem(1).SWVersion);
    EXPECT_EQ("ART-2", c.GetItem(1).PrintText);
    EXPECT_EQ("Wrong SW", TIaControllerVersionInfo::StatusToStr(c.GetItem(0).Status));
    EXPECT_EQ("???", TIaControllerVersionInfo::StatusToStr(static_cast<TIaControllerStatus>(9)));

    // A lone -1 stands for an access error and also drops the two controllers read before.
    c.ReadFromStringList(SplitReplyLines("-1\n"));
    EXPECT_EQ(TIaOverallControllerStatus::ocsAccessError, c.GetOverallStatus(TIaControllerKind::ctkDownloadable));
    EXPECT_EQ(0, c.GetCount());
    // A header of four numbers fits no format: the list is emptied and Format becomes -1, with no
    // exception.
    list.ReadFromString("1 2 3 4\nx");
    EXPECT_EQ(-1, list.Format);
    EXPECT_EQ(0, list.GetCount());
}

// ---- programming description files

class DatFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& text) {
        const std::string f = Dir.File("release.dat");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test loads it. Repeated calls overwrite the same file.
        std::ofstream(f) << text;
        return f;
    }
    TnTest::TempFolder Dir;
};

TEST_F(DatFileTest, ControllerSections) {
    // Section 1 yields two entries, one per article number, with the other lists matched by
    // position. Section 3 is not read because number 2 is missing, hence a count of 2.
    const std::string f = Write("[Controller Software 1]\nSlave Address=5\nExArticleNr=ART-1, ART-2\n"
                                "Protocol Type=0,3\nController Program File= a.s19 , sub\\b.s19\n"
                                "[Controller Software 3]\nController Program File=c.s19\n");
    TDatFileCtrlInfoList list;
    list.LoadFromFile(f);
    ASSERT_EQ(2, list.GetCount());
    // Spaces around a name are dropped, backslashes become path separators, and the result is
    // relative to the description's folder.
    EXPECT_EQ(Dir.File("a.s19"), list.GetItem(0).ProgramFile);
    EXPECT_EQ(Dir.File("sub/b.s19"), list.GetItem(1).ProgramFile);
    EXPECT_EQ(4, list.GetItem(1).SlotTime);
    EXPECT_EQ(3, list.GetItem(1).ProtocolType);
    EXPECT_EQ(0, list.Find(5, 0, "art-1"));
    EXPECT_EQ(-1, list.Find(5, 0, "ART-9"));

    // Section and key names ignore case, and loading again replaces the previous entries instead
    // of adding to them.
    list.LoadFromFile(Write("[controller software 1]\ncontroller program file=d.s19\nslave address=2\nprotocol type=2\n"
                            "QubLinkSlotTime=9\n"));
    ASSERT_EQ(1, list.GetCount());
    EXPECT_EQ("DEFAULT", list.GetItem(0).ExArticleNr);
    EXPECT_EQ(9, list.GetItem(0).SlotTime);
    // Without an article list the entry is named DEFAULT and serves unknown and empty article
    // numbers, but still just for its own slave address.
    EXPECT_EQ(0, list.Find(2, 0, "ART-9"));
    EXPECT_EQ(0, list.Find(2, 0, ""));
    EXPECT_EQ(-1, list.Find(3, 0, ""));

    list.LoadFromFile(Write("[Other]\nx=1\n"));
    EXPECT_EQ(0, list.GetCount());
}

TEST_F(DatFileTest, InvalidControllerSectionsAndNamesOutsideTheFolder) {
    // The first three cases have a list shorter than the two article numbers. A slot time may be
    // left out, but if given it needs a value per article. The others name files outside the
    // description's folder.
    const std::pair<const char*, const char*> cases[] = {
        {"ExArticleNr=A,B\nProtocol Type=0\nController Program File=a,b\n", "short protocol list"},
        {"ExArticleNr=A,B\nProtocol Type=0,0\nController Program File=a\n", "short file list"},
        {"ExArticleNr=A,B\nProtocol Type=0,0\nController Program File=a,b\nQubLinkSlotTime=4\n", "short slot list"},
        {"Controller Program File=../a.s19\n", "climbs out"},
        {"Controller Program File=sub\\..\\..\\a.s19\n", "climbs out with backslashes"},
        {"Controller Program File=/etc/a.s19\n", "absolute"},
        {"Controller Program File=C:\\a.s19\n", "drive"},
    };
    for (auto [body, what] : cases) {
        const std::string f = Write(std::string("[Controller Software 1]\n") + body);
        TDatFileCtrlInfoList list;
        EXPECT_EQ("Invalid Data in File 'release.dat', Section '[Controller Software 1]'",
                  TnTest::MessageOf<EDatFileError>([&] { list.LoadFromFile(f); }))
            << what;
    }
    TDatFileCtrlInfoList list;
    const std::string missing = Dir.File("none.dat");
    EXPECT_EQ("File '" + missing + "' doesn't exist", TnTest::MessageOf<EDatFileError>([&] { list.LoadFromFile(missing); }));
    TDatFileRQCPU38Info app;
    const std::string f = Write("[RQ38Application]\nProgramFile=..\\app.s19\n");
    EXPECT_EQ("Invalid Data in File 'release.dat', Section '[RQ38Application]'",
              TnTest::MessageOf<EDatFileError>([&] { app.LoadFromFile(f); }));
}

TEST_F(DatFileTest, ApplicationSections) {
    TDatFileRQCPU51Info a51;
    // A leading $ marks a hexadecimal number, while 16 is decimal. The check sum is held as a
    // signed 32-bit value, so $FFFFFFFF reads as -1.
    a51.LoadFromFile(Write("[RQ51Application]\nInfoAddress=$02010000\nStartAddress=16\nUES=abc\nCheckSum=$FFFFFFFF\n"));
    EXPECT_EQ(0x02010000, a51.InfoAddress);
    EXPECT_EQ(16, a51.StartAddress);
    EXPECT_EQ(100, a51.Priority);
    EXPECT_EQ(-1, a51.CheckSum);
    EXPECT_EQ(Dir.File("release.hex"), a51.ProgramFile);
    EXPECT_EQ("abc" + std::string(17, ' '), a51.UES);
    EXPECT_EQ("???", a51.Name);
    EXPECT_EQ(Dir.File("???"), a51.EpldA);
    TDatFileRQCPU38Info a38;
    a38.LoadFromFile(Write("[RQ38Application]\nName= App \nVersion=2.0\nRQ38_BootSystem=boot.s19\nRomCRCSize=256\n"));
    EXPECT_EQ("App", a38.Name);
    EXPECT_EQ(256, a38.RomCRCSize);
    EXPECT_EQ(Dir.File("boot.s19"), a38.BootSystem);
    // Trailing text after a number raises a conversion error; it is neither cut off nor reported
    // as an EDatFileError.
    const std::string bad = Write("[RQ38Application]\nRomCRCSize=12x\n");
    EXPECT_THROW(a38.LoadFromFile(bad), Rtl::EConvertError);
}

} // namespace ControllerLinkTests
