#include "service/overview/InstrumentProgrammingSteps.h"

#include "instrument/controller/IaProgramInstrument.h"
#include "instrument/controller/IaProgrammingDatFile.h"
#include "platform/rtl/Exceptions.h"

#include "UnlockImageData.h" // generated: the image's bytes and the digest taken of its file at build time

#include <openssl/evp.h>

#include <cstdio>

namespace DeviceOverview {

using namespace ControllerAccess;

namespace {
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
struct TProbe {
    bool Application = false, BootSystem = false;
};
TProbe Probe(const std::string& address, TIaControlChannelCommands& control, TIaBootSystem& boot) {
    TProbe p;
    try {
        std::string reply;
        control.TransmitControlMessage(address, 4, "", reply, 10);
        p.Application = true;
    } catch (const std::exception&) {
    }
    try {
        TRQCPUHardwareInfo hardware;
        boot.GetRTHardwareInfo(address, hardware);
        p.BootSystem = true;
    } catch (const std::exception&) {
    }
    return p;
}
} // namespace

bool IpAddressAcceptable(const std::string& typed) { return Trimmed(typed).size() >= 7; }

std::string ChangeIpAddress(ServiceDefinitions::TApplicationFrameworkServiceInterface& framework,
                            const std::string& typed, BasicDeviceAccess::IBasicIA* access) {
    std::unique_ptr<Rtl::TStringList> settings(framework.GetConfigurationSettings("Instrument"));
    if (!settings) settings = std::make_unique<Rtl::TStringList>();
    if (!IpAddressAcceptable(typed)) {
        framework.RaiseAlarm(650000005, {}, "Thermion 7 Service Software", {},
                             "650000005 The IP-Address could not be changed. \"" + typed + "\" is not a valid address !");
        return {};
    }
    settings->SetValues("IPAddress", typed);
    framework.SetConfigurationSettings("Instrument", settings.get());
    std::unique_ptr<Rtl::TStringList> stored(framework.GetConfigurationSettings("Instrument"));
    const std::string value = stored ? stored->Values("IPAddress") : typed;
    if (!access) return value;
    access->SetActive(false);
    access->SetInstrIPAddress(value);
    access->SetActive(true);
    return access->GetInstrIPAddress();
}

TConnectionAnswer TestConnection(const std::string& address, int controlPort,
                                 const std::shared_ptr<TIaProgramClock>& clock) {
    TIaControlChannelCommands control;
    control.Port = controlPort;
    control.Clock = clock;
    TIaBootSystem boot(TSupportedRQCPUType::sctCPU38);
    const TProbe p = Probe(address, control, boot);
    return p.Application ? TConnectionAnswer::caSoftwareRunning
           : p.BootSystem ? TConnectionAnswer::caBoardOnly
                          : TConnectionAnswer::caNoConnection;
}

std::string ConnectionAnswerText(TConnectionAnswer answer) {
    switch (answer) {
    case TConnectionAnswer::caSoftwareRunning: return "Network Connection ready !\n\nInstrument Software running...";
    case TConnectionAnswer::caBoardOnly: return "Network Connection ready !\n\nInstrument Software not running !";
    case TConnectionAnswer::caNoConnection: break;
    }
    return "No Instrument Network Connection !";
}

ServiceDefinitions::TMsgDlgType ConnectionAnswerType(TConnectionAnswer answer) {
    switch (answer) {
    case TConnectionAnswer::caSoftwareRunning: return ServiceDefinitions::mtInformation;
    case TConnectionAnswer::caBoardOnly: return ServiceDefinitions::mtWarning;
    case TConnectionAnswer::caNoConnection: break;
    }
    return ServiceDefinitions::mtError;
}

std::string DatFileVersion(const std::string& datFile) {
    return TDatIniFile(datFile).ReadString("RQ38Application", "Version", "???");
}

void CheckProgrammingRelease(const std::string& datFile) {
    const TDatIniFile ini(datFile);
    TDatFileRQCPU38Info app;
    app.LoadFromFile(ini);
    IaProgramInstrument::CheckBoardImage(app.ProgramFile, TSupportedRQCPUType::sctCPU38);
    TDatFileCtrlInfoList controllers;
    controllers.LoadFromFile(ini);
    for (int i = 0; i < controllers.GetCount(); ++i)
        IaProgramInstrument::CheckControllerImage(controllers.GetItem(i).ProgramFile);
}

const TUnlockImage& UnlockImage() {
    static const TUnlockImage image{std::vector<std::uint8_t>(std::begin(UnlockImageBytes), std::end(UnlockImageBytes)),
                                    0x00A00000u, "192.168.0.100", UnlockImageSha256};
    return image;
}

std::string Sha256Hex(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw Rtl::Exception("The digest of the unlock image could not be taken");
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

void CheckUnlockImage(const TUnlockImage& image) {
    if (image.Bytes.empty() || Sha256Hex(image.Bytes) != image.Sha256)
        throw Rtl::Exception("The unlock image is damaged: its digest differs from the one recorded");
}

void UnlockCPU(const TUnlockImage& image) {
    CheckUnlockImage(image);
    TRqCPU38BootLibLL& ll = TRqCPU38BootLibLL::GetInstance();
    ll.Target_Connect("NET " + image.FactoryAddress);
    // The link stays open only for the image: the programmer opens the board again through the boot library.
    const int written =
        ll.Target_WriteBlock(image.LoadAddress, static_cast<std::uint32_t>(image.Bytes.size()), image.Bytes.data());
    if (written >= 0) ll.Target_Start(image.LoadAddress);
    ll.Target_Close();
    if (written < 0) throw Rtl::Exception("The unlock image could not be written");
}

void ResetUnlockCPU(const TDownloadSetup& setup) {
    TIaControlChannelCommands control;
    control.Port = setup.ControlPort;
    control.Clock = setup.Clock;
    TIaBootSystem boot(TSupportedRQCPUType::sctCPU38);
    const auto [application, bootSystem] = Probe(setup.Address, control, boot);
    if (!application && !bootSystem) throw Rtl::Exception(ConnectionAnswerText(TConnectionAnswer::caNoConnection));
    if (bootSystem) {
        setup.Clock->Sleep(2000);
        boot.DeleteApp(setup.Address, "");
        setup.Clock->Sleep(2000);
    } else {
        try {
            control.DeleteAppAndReboot(setup.Address);
            setup.Clock->Sleep(1000);
        } catch (const std::exception&) {
            setup.Clock->Sleep(4000);
        }
    }
    try {
        TRTBootsystemInfo info;
        boot.GetRTBootsystemInfo(setup.Address, info);
    } catch (const std::exception&) {
        return;
    }
    UnlockCPU(setup.Unlock);
}

void DownloadRelease(const TDownloadSetup& setup) {
    CheckProgrammingRelease(setup.DatFile);
    CheckUnlockImage(setup.Unlock);
    ResetUnlockCPU(setup);
    TIaProgramInstrument programmer(TSupportedRQCPUType::sctCPU38);
    programmer.IPAddress = setup.Address;
    programmer.DatFileName = setup.DatFile;
    programmer.Clock = setup.Clock;
    programmer.ControlCommands->Port = setup.ControlPort;
    programmer.ControlCommands->Clock = setup.Clock;
    programmer.OnProgrammingMessage = [&](void*, const std::string& text) {
        if (setup.OnMessage) setup.OnMessage(text);
    };
    programmer.OnProgrammingProgress = [&](void*, int value) {
        if (setup.OnProgress) setup.OnProgress(value);
    };
    programmer.ProgramAppAndCtrls();
}

const std::vector<std::string>& ArticleNumbers() {
    static const std::vector<std::string> numbers{"04735370001", "04735388001", "05015278001", "05015243001"};
    return numbers;
}

TSerialProgramming ProgramSerialNumber(const std::string& address, const std::string& articleNr,
                                       const std::string& serialNr, const TTraceSink& trace) {
    if (articleNr.empty()) return TSerialProgramming::spNoArticle;
    try {
        TIaBootSystem boot(TSupportedRQCPUType::sctCPU38);
        auto& lib = dynamic_cast<TRqCPU38BootLib&>(*boot.GetBootLib());
        trace("Connected to rqcpu38 in boot mode");
        TEpProductionData data;
        lib.EpReadProductionData(address, data);
        data.EepromSize = 1024;
        data.Word2 = 800;
        data.Word3 = 8;
        data.ArticleNr = articleNr;
        data.SerialNr = serialNr;
        trace("Writing data to VKT eeprom");
        lib.EpFormatProductionData(address, data);
        trace("Reading data from VKT Eeprom");
        TEpProductionData back;
        lib.EpReadProductionData(address, back);
        trace("EEPROM size: " + std::to_string(back.EepromSize));
        trace("Value 2: " + std::to_string(back.Word2));
        trace("Value 3: " + std::to_string(back.Word3));
        trace("Article number: " + back.ArticleNr);
        trace("Serial number: " + back.SerialNr);
        const bool same = back.EepromSize == 1024 && back.Word2 == 800 && back.Word3 == 8 && back.SerialNr == serialNr;
        return same ? TSerialProgramming::spWritten : TSerialProgramming::spFailed;
    } catch (const std::exception&) {
        return TSerialProgramming::spFailed;
    }
}

} // namespace DeviceOverview
