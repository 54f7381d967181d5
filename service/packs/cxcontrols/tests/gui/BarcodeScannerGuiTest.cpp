// The keyboard-wedge scanner: bursts taken out of the keyboard stream, the length limit, the codes by prefix and
// their check characters, the time-out, the layouts and the caps lock.
#include "service/packs/cxcontrols/BarcodeScanner.h"

#include "service/packs/cxcontrols/ApplicationMessageHook.h"
#include "service/packs/cxcontrols/StringManipulation.h"

#include "foundation/util/system/tcGUI.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/uikit/Controls.h"
#include "qt/apphost/AppHostQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace ScannerTests {

using namespace CXControls;

struct TTestKeyboard : IScannerKeyboard {
    std::uint16_t Layout = 0x0409;
    bool Caps = false;
    std::vector<bool> CapsChanges;
    std::uint16_t LayoutLanguage() override { return Layout; }
    bool CapsLock() override { return Caps; }
    void SetCapsLock(bool on) override {
        CapsChanges.push_back(on);
        Caps = on;
    }
};

class TBeeps : public BaseRuntime::tcGUI::THeadlessGuiHost {
public:
    void MessageBeep(std::uint32_t) override { ++Count; }
    int Count = 0;
};

class TKeyWidget : public QWidget {
public:
    std::string Typed;
    int SpaceReleases = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        Typed += e->text().toStdString();
        e->accept();
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Space && e->nativeModifiers() == ScannerMark) ++SpaceReleases;
        e->accept();
    }
};

struct TDecoded {
    TBarCodeType Type;
    Rtl::Variant Value;
    bool Valid;
};

struct ScannerFixture : ::testing::Test {
    void SetUp() override {
        DestroyApplicationMessageHook();
        PreviousKeyboard = SetScannerKeyboard(&Keyboard);
        PreviousGui = BaseRuntime::tcGUI::SetGuiHost(&Beeps);
        Scanner = new TCXKeybScanner;
        Scanner->OnDataReceived = [this](Rtl::TObject*, const std::string& d) { Raw.push_back(d); };
        Scanner->OnDecodedDataReceived = [this](Rtl::TObject*, TBarCodeType t, const Rtl::Variant& v, bool ok) {
            Decoded.push_back({t, v, ok});
        };
        Scanner->OnError = [this](Rtl::TObject*, TErrorState s) { Errors.push_back(s); };
        Widget.resize(100, 50);
        Widget.show();
    }
    void TearDown() override {
        delete Scanner;
        DestroyApplicationMessageHook();
        SetScannerKeyboard(PreviousKeyboard);
        BaseRuntime::tcGUI::SetGuiHost(PreviousGui);
    }
    // A character as the message loop hands it to the hook; answers whether it was handled.
    bool Char(char c) {
        Rtl::TMsg msg;
        msg.Message = Rtl::WM_CHAR;
        msg.WParam = static_cast<unsigned char>(c);
        msg.LParam = 1;
        return Rtl::Application()->ProcessMessage(msg);
    }
    void Scan(const std::string& code) {
        Char(2);
        for (char c : code) Char(c);
        Char(4);
    }
    // A key typed at the widget through the application, so that the Qt host's filter makes the messages.
    void Type(int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(&Widget, &e);
    }
    AppHostQt::TQtApplicationHost Host;
    TTestKeyboard Keyboard;
    IScannerKeyboard* PreviousKeyboard = nullptr;
    TBeeps Beeps;
    BaseRuntime::tcGUI::TGuiHost* PreviousGui = nullptr;
    TCXKeybScanner* Scanner = nullptr;
    TKeyWidget Widget;
    std::vector<std::string> Raw;
    std::vector<TDecoded> Decoded;
    std::vector<TErrorState> Errors;
};

} // namespace ScannerTests
using namespace ScannerTests;

TEST_F(ScannerFixture, DefaultsAndTimeout) {
    EXPECT_TRUE(Scanner->Enabled());
    EXPECT_TRUE(Scanner->CheckSumEnabled);
    EXPECT_EQ(Scanner->StartDelemiter, 2);
    EXPECT_EQ(Scanner->StopDelemiter, 4);
    EXPECT_EQ(Scanner->MaxDataLength(), 20);
    EXPECT_EQ(Scanner->msPerChar(), 6);
    EXPECT_EQ(Scanner->ScanTimeout(), 132);
    Scanner->setMaxDataLength(30);
    Scanner->setmsPerChar(10);
    EXPECT_EQ(Scanner->ScanTimeout(), 320);
    Scanner->setMaxDataLength(99);
    Scanner->setmsPerChar(1);
    EXPECT_EQ(Scanner->MaxDataLength(), 50);
    EXPECT_EQ(Scanner->msPerChar(), 4);
}

TEST_F(ScannerFixture, BurstIsSwallowedAndReported) {
    Type(Qt::Key_X, "x");
    Type(Qt::Key_B, QString(QChar(2)), Qt::ControlModifier);
    EXPECT_EQ(Scanner->ScanState(), ssScanData);
    EXPECT_TRUE(Scanner->ScanTimer().Enabled());
    EXPECT_EQ(Scanner->ScanTimer().Interval(), 132);
    for (char c : std::string("ABC")) Type(c, QString(QChar(c)));
    Type(Qt::Key_D, QString(QChar(4)), Qt::ControlModifier);
    Type(Qt::Key_Y, "y");
    EXPECT_EQ(Widget.Typed, "xy"); // none of the five characters reached the widget
    EXPECT_EQ(Raw, (std::vector<std::string>{"ABC"}));
    EXPECT_EQ(Scanner->LastData(), "ABC");
    EXPECT_FALSE(Scanner->ScanTimer().Enabled());
    ASSERT_EQ(Decoded.size(), 1u); // no prefix: delivered, its (missing) check character invalid
    EXPECT_EQ(Decoded[0].Type, bcCustom);
    EXPECT_FALSE(Decoded[0].Valid);
    QApplication::processEvents();
    EXPECT_EQ(Widget.SpaceReleases, 1);
    // A character with the component's mark is taken whatever the state.
    Scanner->setEnabled(false);
    Rtl::TMsg marked;
    marked.Message = Rtl::WM_CHAR;
    marked.WParam = ' ';
    marked.LParam = ScannerKeyData;
    EXPECT_TRUE(Rtl::Application()->ProcessMessage(marked));
}

TEST_F(ScannerFixture, OverlongCodePassesTheRestOn) {
    Type(Qt::Key_B, QString(QChar(2)), Qt::ControlModifier);
    const std::string code = "ABCDEFGHIJKLMNOPQRSTU"; // 21 characters
    for (char c : code) Type(c, QString(QChar(c)));
    EXPECT_EQ(Errors, (std::vector<TErrorState>{esMaxLength}));
    EXPECT_EQ(Widget.Typed, "U");
    Type(Qt::Key_V, "V");
    EXPECT_EQ(Widget.Typed, "UV");
    EXPECT_TRUE(Raw.empty());
    EXPECT_EQ(Scanner->LastData(), "");
    EXPECT_EQ(Scanner->ScanState(), ssWaitForStart);
}

TEST_F(ScannerFixture, CodesDecodeByPrefix) {
    StringManipulation::SetLocaleDecimalSeparator(',');
    Scan("$V102008/03/17");
    Scan("$V112008/02");
    Scan("$V121.5");
    Scan("$V291234");
    const std::string payload = "$P1234";
    Scan(payload + CalcCode39CheckSum(payload));
    StringManipulation::SetLocaleDecimalSeparator('.');
    ASSERT_EQ(Decoded.size(), 5u);
    EXPECT_EQ(Decoded[0].Type, bcLPCLotNr);
    EXPECT_EQ(Decoded[0].Value.VarType(), Rtl::varString);
    EXPECT_EQ(Decoded[0].Value.AsString(), "2008/03/17");
    EXPECT_EQ(Decoded[1].Type, bcLPCLotExpDate);
    EXPECT_EQ(Decoded[1].Value.VarType(), Rtl::varDate);
    EXPECT_EQ(Decoded[1].Value.AsDouble(), Rtl::EncodeDate(2008, 2, 29));
    EXPECT_EQ(Decoded[2].Type, bcLPCMin);
    EXPECT_EQ(Decoded[2].Value.AsDouble(), 1.5);
    EXPECT_EQ(Decoded[3].Type, bcMMXQSNr);
    EXPECT_EQ(Decoded[3].Value.AsInteger(), 1234);
    EXPECT_EQ(Decoded[4].Type, bcKind3);
    EXPECT_EQ(Decoded[4].Value.VarType(), Rtl::varInteger);
    EXPECT_EQ(Decoded[4].Value.AsInteger(), 1234);
    EXPECT_TRUE(Decoded[4].Valid);
    EXPECT_EQ(Beeps.Count, 0);
}

TEST_F(ScannerFixture, WrongCheckCharacterBeeps) {
    const std::string payload = "$P1234";
    const char right = CalcCode39CheckSum(payload);
    Scan(payload + (right == 'A' ? 'B' : 'A'));
    EXPECT_TRUE(Decoded.empty());
    EXPECT_EQ(Beeps.Count, 1);
    EXPECT_EQ(Raw.size(), 1u); // the raw code was reported
    Scan("$V12abc"); // a value that does not convert
    EXPECT_TRUE(Decoded.empty());
    EXPECT_EQ(Beeps.Count, 2);
    Scanner->CheckSumEnabled = false;
    Scan("HELLO");
    ASSERT_EQ(Decoded.size(), 1u);
    EXPECT_TRUE(Decoded[0].Valid);
    EXPECT_EQ(Decoded[0].Value.AsString(), "HELLO");
}

TEST_F(ScannerFixture, EnabledMidScanDropsItAndTheTimerReports) {
    Char(2);
    Char('A');
    Scanner->setEnabled(true);
    EXPECT_EQ(Scanner->ScanState(), ssWaitForStart);
    EXPECT_TRUE(Errors.empty());
    EXPECT_TRUE(Scanner->ScanTimer().Enabled());
    Scanner->ScanTimer().Tick();
    EXPECT_EQ(Errors, (std::vector<TErrorState>{esTimeOut}));
    EXPECT_FALSE(Scanner->ScanTimer().Enabled());
    Char(2);
    Scanner->setEnabled(false);
    EXPECT_EQ(Errors, (std::vector<TErrorState>{esTimeOut, esScanCycleAborted}));
    EXPECT_FALSE(Char('A')); // disabled: characters pass
}

TEST_F(ScannerFixture, LayoutsAndCapsLock) {
    Keyboard.Layout = 0x0407; // German (Germany)
    Keyboard.Caps = true;
    Scan("ZY-z");
    EXPECT_EQ(Raw.back(), "YZ/y");
    EXPECT_EQ(Keyboard.CapsChanges, (std::vector<bool>{false, true})); // off for the scan, back on after
    EXPECT_TRUE(Keyboard.Caps);
    Keyboard.Layout = 0x0409; // US
    Scan("ZY-z");
    EXPECT_EQ(Raw.back(), "ZY-z");
    Keyboard.Caps = true;
    Keyboard.CapsChanges.clear();
    Char(2);
    Scanner->ScanTimer().Tick(); // ended by the time-out: caps lock back as well
    EXPECT_EQ(Keyboard.CapsChanges, (std::vector<bool>{false, true}));
    int primary = 0, sub = 0;
    TCXKeybScanner::GetKeyBoardInfo(0x0807, primary, sub);
    EXPECT_EQ(primary, 7);
    EXPECT_EQ(sub, 2);
}

TEST(BarcodeScanner, KindsChecksAndDeadKeys) {
    TCXKeybScanner s;
    struct {
        const char* Text;
        TBarCodeType Kind;
    } const kinds[] = {{"$8x", bcKind5},   {"$9x", bcKind7},     {"$Hx", bcKind1},    {"$Sx", bcKind1},
                       {"$Kx", bcKind6},   {"$Ox", bcKind4},     {"$Px", bcKind3},    {"$V00", bcTestName},
                       {"$V30x", bcMMXQSExpDate}, {"$V31", bcCustom}, {"$V1", bcCustom}, {"$Zx", bcCustom},
                       {"$P", bcCustom},   {"..ab", bcKind2},    {"..abc", bcCustom}, {"ABC", bcCustom}};
    for (const auto& k : kinds) EXPECT_EQ(s.ValidateBarcodeType(k.Text), k.Kind) << k.Text;
    EXPECT_EQ(CalcCode39CheckSum("0"), '0');
    EXPECT_EQ(CalcCode39CheckSum("%"), '%');
    EXPECT_EQ(CalcCode39CheckSum("1%"), '0'); // (1 + 42) mod 43
    EXPECT_THROW(CalcCode39CheckSum("a"), EParserError);
    std::string d = "AB*";
    EXPECT_FALSE(s.ValidateCheckSum(bcKind1, d)); // a Code 128 character
    d = "";
    EXPECT_FALSE(s.ValidateCheckSum(bcKind1, d));
    d = "12" + std::string(1, CalcCode39CheckSum("12"));
    EXPECT_TRUE(s.ValidateCheckSum(bcKind4, d));
    EXPECT_EQ(d, "12");
    d = "anything";
    EXPECT_TRUE(s.ValidateCheckSum(bcKind5, d));
    struct {
        const char* In;
        const char* Out;
    } const dead[] = {{"a``b", "a`b"}, {"a``", "a``"}, {"`", "`"}, {"a```b", "a``b"}, {"``b", "`b"}};
    for (const auto& c : dead) {
        std::string t = c.In;
        TCXKeybScanner::RemoveDoubledDeadKey(t, '`');
        EXPECT_EQ(t, c.Out) << c.In;
    }
    EXPECT_EQ(TCXKeybScanner::CropString("$V12abc", 4, 0), "abc");
    EXPECT_EQ(TCXKeybScanner::CropString("ab", 2, 1), "");
}
