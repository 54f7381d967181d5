/*
 * Picks barcode scans out of the keyboard input and reports them as events. OnMessageEvt collects
 * the characters between a start and a stop control character and keeps them from the focused
 * control. At the stop character the buffer is translated from the active keyboard layout,
 * reported as text, then classified by its prefix, checked against its check character and decoded
 * to a typed value. A timeout, an overlong scan or disabling the component ends the scan through
 * DoError, which restores Caps Lock. Layout and Caps Lock come from one shared IScannerKeyboard,
 * which is XKB unless a replacement is set.
 */
#include "service/packs/cxcontrols/BarcodeScanner.h"

#include "service/packs/cxcontrols/ApplicationMessageHook.h"
#include "service/packs/cxcontrols/StringManipulation.h"

#include "foundation/util/system/tcGUI.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/ui/uikit/Controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <vector>

namespace CXControls {

namespace {

// ---- The keyboard through XKB, when there is an X display. libX11 is loaded at run time and only the few plain
// types its calls take are declared here (its headers define macros that clash with the toolkit's names).

struct TXkbState {
    // XkbGetState writes straight into this struct, so the order and width of the fields must
    // match Xlib's XkbStateRec, including those that are not read here.
    unsigned char group, locked_group;
    unsigned short base_group, latched_group;
    unsigned char mods, base_mods, latched_mods, locked_mods, compat_state, grab_mods, compat_grab_mods,
        lookup_mods, compat_lookup_mods;
    unsigned short ptr_buttons;
};
using TXDisplay = void;
using TXId = unsigned long;
constexpr unsigned XkbCoreKeyboard = 0x0100;
constexpr unsigned XLockMask = 1u << 1;

// Works without a display too: when DISPLAY, the library, a function or the connection is missing,
// FDisplay stays null, the layout reads as 0x0409, Caps Lock reads as off and setting it does
// nothing.
class TXkbKeyboard : public IScannerKeyboard {
public:
    TXkbKeyboard() {
        if (!std::getenv("DISPLAY")) return;
        FLib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (!FLib) return;
        Sym(FOpen, "XOpenDisplay");
        Sym(FGetState, "XkbGetState");
        Sym(FLock, "XkbLockModifiers");
        Sym(FAtom, "XInternAtom");
        Sym(FRoot, "XDefaultRootWindow");
        Sym(FProperty, "XGetWindowProperty");
        Sym(FXFree, "XFree");
        Sym(FFlush, "XFlush");
        // The display is opened only when every function was found, so a non-null FDisplay is the
        // one test the other methods need before they call through the pointers.
        if (FOpen && FGetState && FLock && FAtom && FRoot && FProperty && FXFree && FFlush) FDisplay = FOpen(nullptr);
    }
    std::uint16_t LayoutLanguage() override {
        TXkbState state{};
        if (!FDisplay || FGetState(FDisplay, XkbCoreKeyboard, &state) != 0) return 0x0409;
        // The rules' names: rules, model, layouts ("de,us"), variants, options, each ended by a zero byte.
        TXId type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // The last argument asks for an existing atom only; the result is 0 when the server has no
        // such name, and the property is then not read.
        const TXId atom = FAtom(FDisplay, "_XKB_RULES_NAMES", 1);
        std::vector<std::string> fields;
        if (atom && FProperty(FDisplay, FRoot(FDisplay), atom, 0, 1024, 0, 0, &type, &format, &items, &after,
                              &data) == 0 && data) {
            const char* p = reinterpret_cast<const char*>(data);
            // Xlib puts an extra zero byte after the property data, so strlen stops even when the
            // last field lacks its own terminator.
            for (unsigned long i = 0; i < items; i += std::strlen(p + i) + 1) fields.emplace_back(p + i);
            FXFree(data);
        }
        // The layouts are the third field; with fewer fields there is nothing to choose from.
        if (fields.size() < 3) return 0x0409;
        std::vector<std::string> layouts;
        std::size_t from = 0;
        for (std::size_t comma; (comma = fields[2].find(',', from)) != std::string::npos; from = comma + 1)
            layouts.push_back(fields[2].substr(from, comma - from));
        layouts.push_back(fields[2].substr(from));
        // The active group is an index into the layout list: with "de,us", group 0 gives "de" and
        // 0x0407, group 1 gives "us" and 0x0409. A group beyond the list falls back to 0x0409.
        return state.group < layouts.size() ? LanguageOfLayout(layouts[state.group]) : 0x0409;
    }
    bool CapsLock() override {
        TXkbState state{};
        return FDisplay && FGetState(FDisplay, XkbCoreKeyboard, &state) == 0 && (state.locked_mods & XLockMask);
    }
    void SetCapsLock(bool on) override {
        if (!FDisplay) return;
        // The first mask names the modifiers to change and the second their new state, so other
        // locked modifiers such as Num Lock keep theirs.
        FLock(FDisplay, XkbCoreKeyboard, XLockMask, on ? XLockMask : 0);
        // Xlib buffers requests; without the flush the change could wait until some later call,
        // while the scan is already arriving.
        FFlush(FDisplay);
    }
    // XKB's layout codes as language identifiers (primary language, sub-language above it).
    static std::uint16_t LanguageOfLayout(const std::string& code) {
        struct {
            const char* Code;
            std::uint16_t Language;
        } static const codes[] = {{"de", 0x0407}, {"ch", 0x0807}, {"at", 0x0C07}, {"us", 0x0409}, {"gb", 0x0809},
                                  {"fr", 0x040C}, {"be", 0x080C}, {"ca", 0x0C0C}, {"es", 0x0C0A}, {"it", 0x0410}};
        // The code must match in full; a layout not in the table counts as 0x0409, for which
        // Translate changes nothing.
        for (const auto& c : codes)
            if (code == c.Code) return c.Language;
        return 0x0409;
    }

private:
    template <class F>
    void Sym(F& f, const char* name) {
        // A missing function leaves a null pointer, which the constructor tests for.
        f = reinterpret_cast<F>(::dlsym(FLib, name));
    }
    void* FLib = nullptr;
    TXDisplay* FDisplay = nullptr;
    TXDisplay* (*FOpen)(const char*) = nullptr;
    int (*FGetState)(TXDisplay*, unsigned, TXkbState*) = nullptr;
    int (*FLock)(TXDisplay*, unsigned, unsigned, unsigned) = nullptr;
    TXId (*FAtom)(TXDisplay*, const char*, int) = nullptr;
    TXId (*FRoot)(TXDisplay*) = nullptr;
    int (*FProperty)(TXDisplay*, TXId, TXId, long, long, int, TXId, TXId*, int*, unsigned long*, unsigned long*,
                     unsigned char**) = nullptr;
    int (*FXFree)(void*) = nullptr;
    int (*FFlush)(TXDisplay*) = nullptr;
};

// The replacement keyboard, not owned; null selects the built-in one.
IScannerKeyboard* gKeyboard = nullptr;

// ---- Tables (Windows-1252 codes)

constexpr std::string_view Code39 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// Turns a list of two-digit hex codes into a string with one byte for each code. The word "to"
// fills the gap between its neighbours: in "30 to 33" the 30 is already written, so the loop adds
// 31, 32 and 33.
std::string Hex(std::string_view list) {
    std::string out;
    std::size_t i = 0;
    int last = -1;
    bool range = false;
    while (i < list.size()) {
        while (i < list.size() && list[i] == ' ') ++i;
        if (i >= list.size()) break;
        if (list.substr(i, 2) == "to") {
            range = true;
            i += 2;
            continue;
        }
        const int v = std::stoi(std::string(list.substr(i, 2)), nullptr, 16);
        i += 2;
        if (range)
            for (int c = last + 1; c <= v; ++c) out += static_cast<char>(c);
        else
            out += static_cast<char>(v);
        last = v;
        range = false;
    }
    return out;
}

const std::string& Code128Extra() {
    static const std::string s = Hex("21 23 26 27 28 29 2A 2C 3A 3B 3C 3D 3E 3F 40 5B 5C 5D 5E 5F 60 61 to 7E");
    return s;
}

// Each layout string is paired by position with the Base string of its language: the byte at index
// i on the layout stands for the byte at index i in Base. A code added to or removed from one
// string must be matched at the same index in the other, or the later pairs shift.
struct TTables {
    std::string GermanBase = Hex("21 23 24 26 27 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 3F 40 59 5A 5B 5C 5D 5E 5F 60 79 7A 7B 7C 7D 7E");
    std::string GermanA = Hex("21 A7 24 2F E4 29 3D 28 60 2C DF 2E 2D D6 F6 3B B4 3A 5F 22 5A 59 FC 23 2B 26 3F 5E 7A 79 DC 27 2A B0");
    std::string GermanB = Hex("2B 2A E7 2F E4 29 3D 28 60 2C 27 2E 2D E9 F6 3B 5E 3A 5F 22 5A 59 FC 24 22 26 3F A7 7A 79 E8 A3 21 B0");
    std::string EnglishBase = Hex("2E 21 23 27 2F 3C 3E 3F 40 5B 5C 5D 5E 60 7B 7C 7D 7E");
    std::string EnglishA = Hex("2E 21 A3 27 2F 3C 3E 3F 22 5B 23 5D 5E 60 7B 7E 7D AC");
    std::string EnglishB = Hex("2E 21 2F 60 E9 27 2E C9 22 5E 3C B8 3F 23 5E 3E A8 7C");
    std::string EnglishC = Hex("2E 21 A3 27 2F 3C 3E 3F 22 5B 23 5D 5E E0 7B 7E 7D AC");
    std::string SpanishBase = Hex("23 26 27 28 29 2A 2B 2C 2D 2E 2F 3A 3B 3C 3D 3E 3F 40 5B 5C 5D 5E 5F 60 7B 7C 7D 7E");
    std::string SpanishA = Hex("B7 2F B4 29 3D 28 BF 2C 27 2E 2D D1 F1 3B A1 3A 5F 22 60 E7 2B 26 3F BA 5E C7 2A AA");
    std::string SpanishB = Hex("23 2F 7B 29 3D 28 A1 2C 27 2E 2D D1 F1 3B BF 3A 5F 22 B4 7D 2B 26 3F 7C A8 5D 2A B0");
    std::string FrenchBase = Hex("21 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 to 39 3A 3B 3C 3D 3E 3F 40 41 4D 51 57 59 5A 5B 5C 5D 5E 5F 60 61 6D 71 77 79 7A 7B 7C 7D 7E");
    std::string FrenchA = Hex("31 33 34 35 37 F9 39 30 38 2B 3B 29 3A 21 E0 26 E9 22 27 28 2D E8 5F E7 4D 6D 2E 3D 2F A7 32 51 3F 41 5A 59 57 5E 2A 24 36 B0 B2 71 2C 61 7A 79 77 A8 B5 A3");
    std::string FrenchB = Hex("31 33 34 35 37 F9 39 30 38 5F 3B 29 3A 3D E0 26 E9 22 27 28 A7 E8 21 E7 4D 6D 2E 2D 2F 2B 32 51 3F 41 5A 59 57 5E B5 24 36 B0 B2 71 2C 61 7A 79 77 A8 A3 2A B3");
    std::string FrenchC = Hex("21 23 24 25 26 E8 28 29 2A 2B 2C 2D 2E E9 30 31 32 33 34 35 36 37 38 39 3A 3B 27 3D 2E C9 22 41 4D 51 57 59 5A 5E E0 E7 3F 5F B0 61 6D 71 77 79 7A 5E C0 C7 B0");
    std::string FrenchD = Hex("2B 2A E7 25 2F E0 29 3D 28 60 2C 27 2E 2D 30 31 32 33 34 35 36 37 38 39 F6 E9 3B 5E 3A 5F 22 41 4D 51 57 5A 59 E8 24 22 26 3F A7 61 6D 71 77 7A 79 FC A3 21 B0");
    std::string ItalianBase = Hex("23 26 27 28 29 2A 2B 2C 2D 2F 3A 3B 3C 3D 3E 3F 40 5B 5C 5D 5E 5F 60 7B 7C 7D 7E");
    std::string ItalianA = Hex("A3 2F E0 29 3D 28 5E 2C 27 2D E7 F2 3B EC 3A 5F 22 E8 F9 2B 26 3F 5C E9 A7 2A 7C");
};
const TTables& Tables() {
    static const TTables t;
    return t;
}

// Maps each byte once, by its first position in sub; bytes not in sub stay. A single pass lets two
// characters swap: with sub "zy" and base "yz", "yay" becomes "zaz", where two successive
// replacements would undo each other.
void Replace(std::string& data, const std::string& sub, const std::string& base) {
    if (sub == base) return;
    for (char& c : data) {
        const std::size_t at = sub.find(c);
        if (at != std::string::npos && at < base.size()) c = base[at];
    }
}

// The collected bytes are the characters' low bytes (Latin-1); the reports carry UTF-8.
std::string Latin1ToUtf8(const std::string& s) {
    std::string out;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // Codes from 0x80 up take two bytes: 0xE4 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x24 =
            // 0xA4.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

} // namespace

IScannerKeyboard& ScannerKeyboard() {
    static TXkbKeyboard builtIn;
    return gKeyboard ? *gKeyboard : builtIn;
}

// Returns the replacement set before, or null for the built-in keyboard, so a caller can put it
// back. The object must outlive its use here.
IScannerKeyboard* SetScannerKeyboard(IScannerKeyboard* keyboard) {
    IScannerKeyboard* previous = gKeyboard;
    gKeyboard = keyboard;
    return previous;
}

// Adds up the positions of the characters in the 43-character Code39 alphabet and returns the
// character at the sum modulo 43. For "AB1" that is 10 + 11 + 1 = 22, which is 'M'. A character
// outside the alphabet throws EParserError.
char CalcCode39CheckSum(const std::string& s) {
    std::size_t sum = 0;
    for (char c : s) {
        const std::size_t at = Code39.find(c);
        if (at == std::string_view::npos) throw EParserError(std::string("Character '") + c + "' not found in Code39");
        sum += at;
    }
    return Code39[sum % 43];
}

TCXKeybScanner::TCXKeybScanner(Rtl::TComponent* owner)
    : Rtl::TComponent(owner), FTimer(Rtl::New<UiKit::TTimer>(nullptr)) {
    FTimer->SetEnabled(false);
    FTimer->OnTimer = [this](Rtl::TObject* sender) { TimerEvt(sender); };
    // A component that is being designed does not listen, so it cannot swallow input in the
    // designer. FHooked tells the destructor whether there is a handler to remove.
    if (!IsDesigning()) {
        AddApplicationMessageHook(Rtl::TMessageEvent::Bind<&TCXKeybScanner::OnMessageEvt>(this));
        FHooked = true;
    }
}

TCXKeybScanner::~TCXKeybScanner() {
    // A running scan is aborted first, while the timer that DoError stops still exists, so that
    // Caps Lock gets its saved state back.
    if (FScanState == ssScanData) DoError(esScanCycleAborted);
    // The chain holds a handler bound to this object; it has to go before the object does. The
    // handler bound here compares equal to the one added in the constructor.
    if (FHooked) RemoveApplicationMessageHook(Rtl::TMessageEvent::Bind<&TCXKeybScanner::OnMessageEvt>(this));
    Rtl::FreeAndNil(FTimer);
}

const Rtl::TPropertyTable& TCXKeybScanner::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using S = TCXKeybScanner;
        // Both delimiters are published as integers and clamped to 0..31, the control codes, so a
        // printable character cannot be set as a delimiter this way: 65 is stored as 31.
        Rtl::TPropertyTableBuilder<S> b;
        b.Property("Enabled", &S::Enabled, &S::setEnabled)
            .Default(1)
            .Property("CheckSumEnabled", [](S& s) { return s.CheckSumEnabled; }, [](S& s, bool v) { s.CheckSumEnabled = v; })
            .Default(1)
            .Property("StartDelemiter", [](S& s) { return static_cast<int>(s.StartDelemiter); },
                      [](S& s, int v) { s.StartDelemiter = static_cast<char>(std::clamp(v, 0, 31)); })
            .Default(2)
            .Property("StopDelemiter", [](S& s) { return static_cast<int>(s.StopDelemiter); },
                      [](S& s, int v) { s.StopDelemiter = static_cast<char>(std::clamp(v, 0, 31)); })
            .Default(4)
            .Property("MaxDataLength", &S::MaxDataLength, &S::setMaxDataLength)
            .Default(20)
            .Property("msPerChar", &S::msPerChar, &S::setmsPerChar)
            .Default(6);
        for (const char* e : {"OnDataReceived", "OnDecodedDataReceived", "OnError", "BeforeStartScan", "AfterEndScan"})
            b.Declared(e, nullptr);
        return b.Build();
    }();
    return table;
}

void TCXKeybScanner::setEnabled(bool value) {
    FEnabled = value;
    // Aborting through DoError stops the timer and restores Caps Lock. The message hook stays
    // registered; OnMessageEvt tests FEnabled instead.
    if (!value && FScanState == ssScanData) DoError(esScanCycleAborted);
    FScanState = ssWaitForStart;
}

void TCXKeybScanner::setMaxDataLength(int value) {
    FMaxDataLength = std::clamp(value, 1, 50);
    // The time for a whole scan allows two characters more than the data: 20 characters at 6 ms
    // give 22 * 6 = 132 ms. The largest value, 52 * 255 = 13260, fits in 16 bits. Both setters
    // compute it, and it takes effect at the next start character.
    FScanTimeout = static_cast<std::uint16_t>((FMaxDataLength + 2) * FMsPerChar);
}

void TCXKeybScanner::setmsPerChar(int value) {
    FMsPerChar = std::clamp(value, 4, 255);
    FScanTimeout = static_cast<std::uint16_t>((FMaxDataLength + 2) * FMsPerChar);
}

TCapsLockState TCXKeybScanner::getCapsLock() { return ScannerKeyboard().CapsLock() ? CapsLockOn : CapsLockOff; }

void TCXKeybScanner::setCapsLock(TCapsLockState state) { ScannerKeyboard().SetCapsLock(state == CapsLockOn); }

// A two-state machine over the character messages. While waiting, everything but the start
// character goes through to the application; while scanning, characters go to the buffer and are
// marked handled.
void TCXKeybScanner::OnMessageEvt(Rtl::TMsg& msg, bool& handled) {
    // Characters carrying the component's own mark are swallowed before anything else is tested,
    // so even a disabled scanner keeps them from the controls.
    if (msg.Message == Rtl::WM_CHAR && ((msg.LParam >> 8) & 0xFF) == ScannerMark) {
        handled = true;
        return;
    }
    // Dead keys count as characters, because on some layouts a scanned character arrives as one.
    if (!FEnabled || handled || (msg.Message != Rtl::WM_CHAR && msg.Message != Rtl::WM_DEADCHAR)) return;
    const std::uintptr_t key = msg.WParam;
    // Only the low byte is collected, but the delimiters are compared with the whole key, so
    // 0x0402 is not taken for a start character of 0x02.
    const char ch = static_cast<char>(key & 0xFF);
    if (FScanState == ssWaitForStart) {
        if (key == static_cast<unsigned char>(StartDelemiter)) {
            FScanState = ssScanData;
            FLastData.clear();
            FScanBuffer.clear();
            FTimer->SetInterval(FScanTimeout);
            if (BeforeStartScan) BeforeStartScan(this);
            // Caps Lock would change the case of the scanned letters, so it is off during the
            // scan. The saved state is put back by the stop branch below or by DoError.
            FSavedCapsLock = getCapsLock();
            if (FSavedCapsLock == CapsLockOn) setCapsLock(CapsLockOff);
            // Later characters do not restart the timer, so the interval limits the whole scan and
            // not the gap between two characters.
            FTimer->SetEnabled(true);
        }
    } else if (key != static_cast<unsigned char>(StopDelemiter)) {
        // With a limit of 20, the 21st character ends the scan with esMaxLength. The state is then
        // ssWaitForStart, so that character is not marked handled at the end of this method.
        if (static_cast<int>(FScanBuffer.size()) < FMaxDataLength) FScanBuffer += ch;
        else DoError(esMaxLength);
    } else {
        // The timer stops and the state goes back before the events run, so a slow event handler
        // cannot turn a finished scan into a timeout.
        FTimer->SetEnabled(false);
        setCapsLock(FSavedCapsLock);
        FScanState = ssWaitForStart;
        // Translation has to come first: the prefix, the check character and the values are all
        // defined on the translated text. FLastData keeps the translated bytes, while the event
        // gets them as UTF-8.
        Translate(FScanBuffer);
        FLastData = FScanBuffer;
        if (AfterEndScan) AfterEndScan(this);
        DoDataReceived(Latin1ToUtf8(FScanBuffer));
        handled = true;
        // The space key's release, marked as the component's own, to every window: the keyboard state of the
        // windows ends as after a typed key.
        for (QWidget* w : QApplication::topLevelWidgets())
            QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier,
                                                         0x01, Rtl::VK_SPACE, ScannerMark));
        return;
    }
    // The start character is swallowed as well, since the state has already changed when control
    // gets here.
    handled = FScanState == ssScanData;
}

void TCXKeybScanner::TimerEvt(Rtl::TObject*) {
    FTimer->SetEnabled(false);
    DoError(esTimeOut);
}

// Common end of a failed scan. Caps Lock is restored before OnError runs, so the handler finds the
// keyboard as the user left it; the state changes only after the handler returns.
void TCXKeybScanner::DoError(TErrorState state) {
    FTimer->SetEnabled(false);
    setCapsLock(FSavedCapsLock);
    if (OnError) OnError(this, state);
    FScanState = ssWaitForStart;
}

void TCXKeybScanner::DoDataReceived(const std::string& data) {
    if (OnDataReceived) OnDataReceived(this, data);
    // The text event gets the data with its check character; decoding works on its own copy, from
    // which the check character is removed.
    DoDecodedDataReceived(data);
}

// Splits a language identifier into its low 10 bits and the rest: 0x0807 gives primary 7 and sub
// 2.
void TCXKeybScanner::GetKeyBoardInfo(std::uint16_t layout, int& primary, int& sub) {
    primary = layout & 0x3FF;
    sub = layout >> 10;
}

// Drops one character from each run of two or more c that is followed by another character: "``a"
// becomes "`a" and "```a" becomes "``a". A run at the end of the string stays as it is.
void TCXKeybScanner::RemoveDoubledDeadKey(std::string& s, char c) {
    for (std::size_t i = 1; i + 1 < s.size();) {
        if (s[i - 1] == c && s[i] == c && s[i + 1] != c) s.erase(i, 1);
        else ++i;
    }
}

// Rewrites the data in place and returns false, leaving it unchanged, when the primary language
// has no case here. Doubled dead keys are removed before Replace, because they are given as codes
// of the layout and Replace may turn those into others.
bool TCXKeybScanner::Translate(std::string& data) {
    int primary = 0, sub = 0;
    GetKeyBoardInfo(ScannerKeyboard().LayoutLanguage(), primary, sub);
    const TTables& t = Tables();
    const auto dead = [&data](std::initializer_list<int> keys) {
        for (int k : keys) RemoveDoubledDeadKey(data, static_cast<char>(k));
    };
    switch (primary) {
    case 7:
        dead({0x60});
        // 0x0407 has sub 1 and 0x0C07 has sub 3, so both use GermanA; 0x0807 has sub 2 and uses
        // GermanB.
        if (sub == 1 || InRange(sub, 3, 5)) {
            dead({0xB4});
            Replace(data, t.GermanA, t.GermanBase);
        } else if (sub == 2) {
            dead({0x5E, 0x22});
            Replace(data, t.GermanB, t.GermanBase);
        }
        return true;
    // The other sub-languages, such as sub 1 from 0x0409, need no table: the data stays as it is
    // and still counts as translated.
    case 9:
        if (sub == 4) dead({0x60, 0x5E, 0xB8, 0xA8});
        if (sub == 2) Replace(data, t.EnglishA, t.EnglishBase);
        else if (sub == 4) Replace(data, t.EnglishB, t.EnglishBase);
        else if (sub == 6) Replace(data, t.EnglishC, t.EnglishBase);
        return true;
    case 10:
        dead({0xB4});
        if (sub == 1 || InRange(sub, 3, 20)) {
            dead({0x60, 0x5E});
            Replace(data, t.SpanishA, t.SpanishBase);
        } else if (sub == 2) {
            dead({0xA8});
            Replace(data, t.SpanishB, t.SpanishBase);
        }
        return true;
    case 12:
        dead({0x5E});
        if (sub == 1 || sub == 2 || sub == 5) dead({0xA8});
        else if (sub == 3) dead({0xB8});
        else if (sub == 4) dead({0x22, 0x60});
        if (sub == 1 || sub == 5) Replace(data, t.FrenchA, t.FrenchBase);
        else if (sub == 2) Replace(data, t.FrenchB, t.FrenchBase);
        else if (sub == 3) Replace(data, t.FrenchC, t.FrenchBase);
        else if (sub == 4) Replace(data, t.FrenchD, t.FrenchBase);
        return true;
    case 16:
        if (sub == 1 || sub == 2) Replace(data, t.ItalianA, t.ItalianBase);
        return true;
    default: return false;
    }
}

// Tells the kind from the prefix alone; the check character is not looked at yet. Data that fits
// no pattern is bcCustom.
TBarCodeType TCXKeybScanner::ValidateBarcodeType(const std::string& data) {
    if (data.size() >= 3 && data[0] == '$') {
        switch (data[1]) {
        case '8': return bcKind5;
        case '9': return bcKind7;
        case 'H': case 'L': case 'M': case 'N': case 'S': return bcKind1;
        case 'K': return bcKind6;
        case 'O': return bcKind4;
        case 'P': return bcKind3;
        case 'V': {
            std::int32_t nn = -1;
            // The number is cast straight to the enum: "$V05" gives 8 + 5 = 13. The order of the
            // TBarCodeType values from 8 to 38 is therefore tied to the codes printed on the
            // labels.
            if (data.size() >= 4 && Rtl::TryStrToInt(data.substr(2, 2), nn) && InRange(nn, 0, 30))
                return static_cast<TBarCodeType>(8 + nn);
            return bcCustom;
        }
        default: return bcCustom;
        }
    }
    if (data.size() == 4 && data.compare(0, 2, "..") == 0) return bcKind2;
    return bcCustom;
}

// One such character is enough; ValidateCheckSum then rejects the data without computing a sum.
bool TCXKeybScanner::ConsistsCode128Char(const std::string& s) {
    return s.find_first_of(Code128Extra()) != std::string::npos;
}

// Checks the last character against the sum of those before it and removes it when it matches:
// "AB1M" becomes "AB1". When it does not match, the data stays whole. Kinds without a check
// character pass unchanged, and so does bcCustom while CheckSumEnabled is off.
bool TCXKeybScanner::ValidateCheckSum(TBarCodeType kind, std::string& data) {
    if (kind == bcCustom) {
        if (!CheckSumEnabled) return true;
    } else if (kind != bcKind1 && kind != bcKind3 && kind != bcKind4 && kind != bcKind6) {
        return true;
    }
    // The empty case must be caught before the size is reduced by one and back() is called.
    if (data.empty() || ConsistsCode128Char(data)) return false;
    try {
        if (CalcCode39CheckSum(data.substr(0, data.size() - 1)) != data.back()) return false;
    } catch (const EParserError&) {
        return false;
    }
    data.pop_back();
    return true;
}

std::string TCXKeybScanner::CropString(const std::string& s, std::size_t left, std::size_t right) {
    // Also keeps the unsigned subtraction below from wrapping when the string is shorter than the
    // two cuts.
    if (left + right >= s.size()) return {};
    return s.substr(left, s.size() - left - right);
}

// Tries year/month/day first, then year/month, which stands for the last day of that month. On
// failure the value is not touched.
bool TCXKeybScanner::StrToDate(const std::string& s, Rtl::Variant& value) {
    std::int32_t y = 0, m = 0, d = 0;
    try {
        StringManipulation::Extract(s, "%d/%d/%d", {y, m, d});
        value = Rtl::Variant::FromDate(Rtl::EncodeDate(y, m, d));
        return true;
    } catch (const Rtl::Exception&) {
    }
    try {
        StringManipulation::Extract(s, "%d/%d", {y, m});
        // The last day is the day before the first of the next month, which takes care of leap
        // years: 2024/2 gives 1 March 2024 minus 1, so 29 February. December has to step into the
        // next year.
        const Rtl::TDateTime next = m == 12 ? Rtl::EncodeDate(y + 1, 1, 1) : Rtl::EncodeDate(y, m + 1, 1);
        value = Rtl::Variant::FromDate(next - 1);
        return true;
    } catch (const Rtl::Exception&) {
        return false;
    }
}

bool TCXKeybScanner::StrToExtended(const std::string& s, Rtl::Variant& value) {
    std::string upper = s;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    long double v = 0;
    try {
        StringManipulation::ExtractFix(upper, "%f", {v});
        value = static_cast<double>(v);
        return true;
    } catch (const Rtl::Exception&) {
        // Unlike StrToDate, a failure here overwrites the value with Null.
        value = Rtl::Variant::Null();
        return false;
    }
}

// Expects data whose check character is already gone, since for the number kinds it would be read
// as part of the number. Returns false when the text does not fit the kind.
bool TCXKeybScanner::DecodeData(TBarCodeType kind, const std::string& data, Rtl::Variant& value) {
    std::int32_t n = 0;
    switch (kind) {
    case bcCustom:
    case bcKind1:
    // Text kinds keep their prefix in the value; the kinds below cut it off.
    case bcKind2: value = data; return true;
    case bcKind3:
    case bcKind4:
    case bcKind5:
    case bcKind7:
        if (!Rtl::TryStrToInt(CropString(data, 2, 0), n)) return false;
        value = n;
        return true;
    case bcKind6:
        if (!Rtl::TryStrToInt(CropString(data, 4, 0), n)) return false;
        value = n;
        return true;
    default: break;
    }
    // The kinds from 8 up start with four prefix characters, "$V" and two digits, so the content
    // begins at index 4.
    const std::string body = CropString(data, 4, 0);
    switch (kind) {
    case bcGenLotExpDate: case bcSamplePrepKitExpDate: case bcPCRKitLotExpDate: case bcLPCLotExpDate:
    case bcVODLotExpDate: case bcHPCLotExpDate: case bcNCLotExpDate: case bcPCLotExpDate: case bcMMXLotExpDate:
    case bcMMXQSExpDate:
        return StrToDate(body, value);
    case bcCalibCoeffA: case bcCalibCoeffB: case bcCalibCoeffC: case bcLPCMin: case bcLPCMax: case bcVODMin:
    case bcVODMax: case bcHPCMin: case bcHPCMax: case bcPCLimit:
        return StrToExtended(body, value);
    case bcMMXQSNr:
        if (!Rtl::TryStrToInt(body, n)) return false;
        value = n;
        return true;
    default: value = body; return true;
    }
}

// For "$P42R" the kind is bcKind3; the sum 39 + 25 + 4 + 2 = 70 leaves 27, which is 'R', so the
// check passes, "$P42" remains and the value is 42. Without a listener nothing is decoded and no
// beep sounds.
void TCXKeybScanner::DoDecodedDataReceived(std::string data) {
    if (!OnDecodedDataReceived) return;
    const TBarCodeType kind = ValidateBarcodeType(data);
    const bool valid = ValidateCheckSum(kind, data);
    auto& gui = BaseRuntime::tcGUI::GuiHost();
    // Custom data with a wrong check character is still reported, with valid false, so the
    // listener decides; for the known kinds it ends in a beep.
    if (!valid && kind != bcCustom) {
        gui.MessageBeep(0);
        return;
    }
    Rtl::Variant value;
    if (DecodeData(kind, data, value)) OnDecodedDataReceived(this, kind, value, valid);
    else gui.MessageBeep(0);
}

} // namespace CXControls
