#pragma once
// Unit BarcodeScanner: a barcode scanner attached as a keyboard. The scanner types each code as a burst framed by
// a start and a stop control character; the component takes the burst out of the keyboard stream through the
// application's message hook, undoes what a national keyboard layout did to the characters, and reports the code
// raw and decoded by its prefix, with the check-character verdict. Main thread only.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <functional>
#include <string>

namespace UiKit {
class TTimer;
}

namespace CXControls {

TN_DECLARE_EXCEPTION(EParserError, Rtl::Exception);

// What the scanner needs of the keyboard: the current layout's language identifier (primary language in the low
// 10 bits, sub-language above) and the caps-lock state. The built-in one asks XKB when there is an X display; tests
// register their own.
class IScannerKeyboard {
public:
    virtual ~IScannerKeyboard() = default;
    virtual std::uint16_t LayoutLanguage() = 0;
    virtual bool CapsLock() = 0;
    virtual void SetCapsLock(bool on) = 0;
};
IScannerKeyboard& ScannerKeyboard();
// Registers a keyboard (null: the built-in one) and returns the one registered before (null for the built-in).
IScannerKeyboard* SetScannerKeyboard(IScannerKeyboard* keyboard);

enum TScanState { ssWaitForStart, ssScanData };
enum TCapsLockState { CapsLockOn, CapsLockOff };
enum TErrorState { esScanCycleAborted, esTimeOut, esMaxLength };

enum TBarCodeType : std::uint8_t {
    bcCustom, bcKind1, bcKind2, bcKind3, bcKind4, bcKind5, bcKind6, bcKind7,
    bcTestName, bcGenLotNr, bcGenLotExpDate, bcSamplePrepKitLotNr, bcSamplePrepKitExpDate, bcPCRKitLotNr,
    bcPCRKitLotExpDate, bcCalibCoeffA, bcCalibCoeffB, bcCalibCoeffC, bcLPCLotNr, bcLPCLotExpDate, bcLPCMin,
    bcLPCMax, bcVODLotNr, bcVODLotExpDate, bcVODMin, bcVODMax, bcHPCLotNr, bcHPCLotExpDate, bcHPCMin, bcHPCMax,
    bcNCLotNr, bcNCLotExpDate, bcPCLotNr, bcPCLotExpDate, bcPCLimit, bcMMXLotNr, bcMMXLotExpDate, bcMMXQSNr,
    bcMMXQSExpDate
};

using TDataEvent = std::function<void(Rtl::TObject* sender, const std::string& data)>;
using TDecodedDataEvent =
    std::function<void(Rtl::TObject* sender, TBarCodeType type, const Rtl::Variant& data, bool checkSumValid)>;
using TErrorEvent = std::function<void(Rtl::TObject* sender, TErrorState state)>;

// The key data that marks the component's own key messages (bits 8 to 15).
inline constexpr std::intptr_t ScannerKeyData = 0x0001AA03;
inline constexpr std::uint8_t ScannerMark = 0xAA;

// The Code 39 check character of s; EParserError for a character outside the table.
char CalcCode39CheckSum(const std::string& s);

class TCXKeybScanner : public Rtl::TComponent {
    TN_CLASS(TCXKeybScanner, Rtl::TComponent)
public:
    explicit TCXKeybScanner(Rtl::TComponent* owner = nullptr);
    ~TCXKeybScanner() override;
    // "Enabled", "CheckSumEnabled", "StartDelemiter", "StopDelemiter", "MaxDataLength", "msPerChar" and the events.
    static const Rtl::TPropertyTable& PublishedProperties();

    bool Enabled() const { return FEnabled; }
    void setEnabled(bool value);
    bool CheckSumEnabled = true;
    char StartDelemiter = 2;
    char StopDelemiter = 4;
    int MaxDataLength() const { return FMaxDataLength; }
    void setMaxDataLength(int value);
    int msPerChar() const { return FMsPerChar; }
    void setmsPerChar(int value);
    TDataEvent OnDataReceived;
    TDecodedDataEvent OnDecodedDataReceived;
    TErrorEvent OnError;
    Rtl::TNotifyEvent BeforeStartScan;
    Rtl::TNotifyEvent AfterEndScan;

    TScanState ScanState() const { return FScanState; }
    std::string LastData() const { return FLastData; }
    std::uint16_t ScanTimeout() const { return FScanTimeout; }
    UiKit::TTimer& ScanTimer() { return *FTimer; }

    void OnMessageEvt(Rtl::TMsg& msg, bool& handled);
    void TimerEvt(Rtl::TObject* sender);

    // The steps of decoding, for code that checks them.
    bool Translate(std::string& data);
    TBarCodeType ValidateBarcodeType(const std::string& data);
    bool ValidateCheckSum(TBarCodeType kind, std::string& data);
    bool DecodeData(TBarCodeType kind, const std::string& data, Rtl::Variant& value);
    static void GetKeyBoardInfo(std::uint16_t layout, int& primary, int& sub);
    static std::string CropString(const std::string& s, std::size_t left, std::size_t right);
    static bool ConsistsCode128Char(const std::string& s);
    static void RemoveDoubledDeadKey(std::string& s, char c);

private:
    void DoError(TErrorState state);
    void DoDataReceived(const std::string& data);
    void DoDecodedDataReceived(std::string data);
    TCapsLockState getCapsLock();
    void setCapsLock(TCapsLockState state);
    static bool StrToDate(const std::string& s, Rtl::Variant& value);
    static bool StrToExtended(const std::string& s, Rtl::Variant& value);
    bool FEnabled = true;
    int FMaxDataLength = 20;
    int FMsPerChar = 6;
    TScanState FScanState = ssWaitForStart;
    TCapsLockState FSavedCapsLock = CapsLockOff;
    std::string FScanBuffer;
    std::string FLastData;
    std::uint16_t FScanTimeout = 132;
    UiKit::TTimer* FTimer;
    bool FHooked = false;
};

} // namespace CXControls
