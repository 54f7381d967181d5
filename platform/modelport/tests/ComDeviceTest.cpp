// The device components on a pseudo-terminal opened by the test itself: the port table, exclusive opening,
// writing, serving with poll, direct readers and a far end that hangs up.

#include "platform/modelport/ComDevice.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <vector>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace ComDeviceTests {

// Runs a serial device against a pseudo-terminal: the device opens the slave side through the COM4
// table entry, and the test plays the far end by reading and writing the master. Settings live in
// a temporary folder, so port table changes stay within a test. Input, timer and error callbacks
// are awaited by calling Serve in bounded loops, so a missing event fails an expectation instead
// of hanging the run.
class ComDevice : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::SetFolder(Settings::TRootKey::LocalMachine, FTemp.File("machine"));
        termios raw{};
        ::cfmakeraw(&raw);
        char name[256];
        // Raw mode keeps the terminal from echoing or translating bytes, so both ends see exactly
        // what was written.
        ASSERT_EQ(::openpty(&FMaster, &FSlave, name, &raw, nullptr), 0);
        FSlavePath = name;
        ModelPort::SetComPortDevicePath("COM4", FSlavePath);
    }
    void TearDown() override {
        if (FMaster >= 0) ::close(FMaster);
        if (FSlave >= 0) ::close(FSlave);
        Settings::SetFolder(Settings::TRootKey::LocalMachine, "");
    }
    TnTest::TempFolder FTemp;
    // Both descriptors use -1 for "not open", which TearDown checks before closing.
    int FMaster = -1;
    int FSlave = -1;
    std::string FSlavePath;
};

TEST_F(ComDevice, ThePortTableMapsComNamesToDevicePaths) {
    EXPECT_EQ(ModelPort::ComPortDevicePath("COM4"), FSlavePath);
    // Without a table entry the path follows from the number less one: COM3 gives /dev/ttyS2.
    EXPECT_EQ(ModelPort::ComPortDevicePath("COM3"), "/dev/ttyS2");
    EXPECT_EQ(ModelPort::ComPortDevicePath("com3"), "");
    EXPECT_EQ(ModelPort::ComPortDevicePath("COM"), "");
    auto table = ModelPort::ComPortTable();
    // Only explicit entries are listed; the COM3 default just resolved does not appear.
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].first, "COM4");
    ModelPort::RemoveComPortDevicePath("COM4");
    EXPECT_EQ(ModelPort::ComPortDevicePath("COM4"), "/dev/ttyS3");
}

TEST_F(ComDevice, OpensExclusivelyWritesAndServes) {
    ModelPort::TSerialDevice device;
    device.ComNumber = 4;
    device.Open();
    EXPECT_TRUE(device.IsOpen());
    ModelPort::TSerialDevice other;
    other.ComNumber = 4;
    EXPECT_THROW(other.Open(), ModelPort::EAlreadyOpen);

    device.PutBlock("hi", 2);
    char got[2];
    ASSERT_EQ(::read(FMaster, got, 2), 2);
    EXPECT_EQ(std::string(got, 2), "hi");

    std::string handed;
    device.OnTriggerAvail = [&](int count) {
        std::string bytes(std::size_t(count), '\0');
        // GetBlock's return value trims the buffer, so a short read adds no padding zeros to the
        // text.
        handed += std::string(bytes.data(), std::size_t(device.GetBlock(bytes.data(), count)));
    };
    ASSERT_EQ(::write(FMaster, "abc", 3), 3);
    // The three bytes may arrive over several rounds; 50 rounds of up to 100 ms bound the wait to
    // about five seconds.
    for (int i = 0; i < 50 && handed.size() < 3; ++i) device.Serve(100);
    EXPECT_EQ(handed, "abc");

    // A direct reader keeps the bytes from the event and waits for them instead.
    device.BeginDirectRead();
    ASSERT_EQ(::write(FMaster, "de", 2), 2);
    for (int i = 0; i < 50 && device.InBuffUsed() < 2; ++i) device.Serve(100);
    EXPECT_EQ(handed, "abc");
    // The deadline is already reached, so this succeeds only because both bytes are buffered.
    EXPECT_TRUE(device.WaitForInput(2, std::chrono::steady_clock::now()));
    char two[2];
    EXPECT_EQ(device.PeekBlock(two, 2), 2);
    // Peeking consumed nothing, so 'd' is still first; taking it leaves just 'e' for the event.
    EXPECT_EQ(device.GetChar(), 'd');
    device.EndDirectRead();
    // With the direct read ended, a round without waiting hands over the leftover 'e', making
    // "abc" into "abce".
    device.Serve(0);
    EXPECT_EQ(handed, "abce");
    device.Close();
    EXPECT_FALSE(device.IsOpen());
    EXPECT_THROW(device.PutBlock("x", 1), ModelPort::EComDevice);
}

TEST_F(ComDevice, AFarEndThatHangsUpFailsTheLineOnce) {
    ModelPort::TSerialDevice device;
    device.ComNumber = 4;
    device.Open();
    int reported = 0;
    device.OnLineError = [&](int, const std::string&) { ++reported; };
    ::close(FMaster);
    // Stops TearDown from closing the number again, when it might already belong to another
    // descriptor.
    FMaster = -1;
    ::close(FSlave);
    FSlave = -1;
    for (int i = 0; i < 50 && !device.Failed(); ++i) device.Serve(100);
    EXPECT_TRUE(device.Failed());
    // Another round on the failed line must not raise a second report.
    device.Serve(0);
    EXPECT_EQ(reported, 1);
    try {
        device.PutBlock("x", 1);
        ADD_FAILURE() << "the write went through";
    } catch (const ModelPort::EComDevice& e) {
        EXPECT_EQ(e.Code(), device.FailureCode());
        EXPECT_NE(std::string(e.Message()).find("the line failed"), std::string::npos) << e.Message();
    }
}

TEST_F(ComDevice, PortNamesOfTheMachinesDevicesComeThroughTheTable) {
    // COM4 is the test's pseudo-terminal; COM9 names a device that is not there.
    ModelPort::SetComPortDevicePath("COM9", FTemp.File("no-such-device"));
    // /dev/ttyUSB0 has no table entry, and /dev/ttyS and /dev/ttySx carry no port number, so none
    // yields a name. The table's COM4 comes before the default COM3.
    EXPECT_EQ(ModelPort::ComPortNamesOf({"/dev/ttyS2", "/dev/ttyUSB0", "/dev/ttyS", "/dev/ttySx", FSlavePath}),
              (std::vector<std::string>{"COM4", "COM3"}));
    // Once the table gives COM3 an adaptor, /dev/ttyS2 is nobody's port.
    const std::string adaptor = FTemp.File("usb-adaptor");
    { std::ofstream(adaptor).put('x'); }
    ModelPort::SetComPortDevicePath("COM3", adaptor);
    // COM4 is expected although its path is not passed in: a table entry counts when its device
    // exists, which also explains why COM9 stays out.
    std::vector<std::string> names = ModelPort::ComPortNamesOf({"/dev/ttyS2", "/dev/ttyS0", adaptor});
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"COM1", "COM3", "COM4"}));
}

TEST_F(ComDevice, ATimerTriggerRunsOutOnceOnTheServingThreadAndNotOnceRemoved) {
    ModelPort::TSerialDevice device;
    device.ComNumber = 4;
    device.Open();
    std::vector<int> fired;
    device.OnTriggerTimer = [&](int handle) { fired.push_back(handle); };
    const int first = device.AddTimerTrigger(), second = device.AddTimerTrigger();
    EXPECT_NE(first, second);
    EXPECT_EQ(device.TimerTriggerCount(), 2);
    // For non-negative handles this sum exceeds both, so it names no trigger: 1 and 2 would give
    // 4.
    EXPECT_THROW(device.SetTimerTrigger(first + second + 1, 1, true), ModelPort::EComDevice);

    // Two tics are 111 ms: a serving round with a longer limit of its own ends when the trigger runs out.
    const auto armed = std::chrono::steady_clock::now();
    // The clock was read before arming, so the measured time cannot come out shorter than the
    // trigger's own.
    device.SetTimerTrigger(first, 2, true);
    EXPECT_TRUE(device.TimerTriggerArmed(first));
    EXPECT_FALSE(device.TimerTriggerArmed(second));
    for (int i = 0; i < 3 && fired.empty(); ++i) device.Serve(2000);
    EXPECT_GE(std::chrono::steady_clock::now() - armed, std::chrono::milliseconds(111));
    EXPECT_EQ(fired, std::vector<int>{first});
    EXPECT_FALSE(device.TimerTriggerArmed(first));
    // A trigger fires once per arming; this extra round would expose a repeat.
    device.Serve(0);
    EXPECT_EQ(fired.size(), 1u);

    // Disarmed or removed before it runs out, it stays silent.
    device.SetTimerTrigger(first, 1, true);
    device.SetTimerTrigger(first, 1, false);
    device.SetTimerTrigger(second, 1, true);
    device.RemoveTrigger(second);
    EXPECT_EQ(device.TimerTriggerCount(), 1);
    // 150 ms outlasts one tic, so a trigger still armed would fire within this round.
    device.Serve(150);
    EXPECT_EQ(fired.size(), 1u);
}

} // namespace ComDeviceTests
