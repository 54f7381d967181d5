#pragma once
// The steps of the configuration page that touch the instrument's software and production data, apart from its
// controls: the address rule, the version of a programming description file, the check of a release before the
// board is made ready for it, the unlock image held by the program, and the serial number write with its
// read-back.

#include "service/access/basic/BasicIAIntf.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"

#include "instrument/controller/IaBasicRQCPUAccess.h"
#include "instrument/controller/IaRQ38DLLs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DeviceOverview {

// A typed address is taken when it holds at least 7 characters without the blanks around it.
bool IpAddressAcceptable(const std::string& typed);

// Stores a new instrument address as typed (blanks kept) as "IPAddress" of settings section "Instrument" and, with
// an access object, reconnects it there; the address the access object then has is the result. An address too
// short raises alarm 650000005 through the framework and changes nothing (the result is empty).
std::string ChangeIpAddress(ServiceDefinitions::TApplicationFrameworkServiceInterface& framework,
                            const std::string& typed, BasicDeviceAccess::IBasicIA* access);

// The connection test's three answers: the instrument software runs; only the board answers; nothing answers.
enum class TConnectionAnswer { caSoftwareRunning, caBoardOnly, caNoConnection };
// Asks the application (control message 4, 10 s) and, on its own, the boot system (hardware information).
TConnectionAnswer TestConnection(const std::string& address, int controlPort,
                                 const std::shared_ptr<ControllerAccess::TIaProgramClock>& clock);
std::string ConnectionAnswerText(TConnectionAnswer answer);
ServiceDefinitions::TMsgDlgType ConnectionAnswerType(TConnectionAnswer answer);

// The "Version" of section "RQ38Application" of a description file; "???" when the key is missing.
std::string DatFileVersion(const std::string& datFile);

// Reads the description file and checks every image a download programs whole (the application and each
// controller file). Raises the reader's or the image check's error; nothing is sent to the instrument, so a
// damaged release is refused while the board still holds its software.
void CheckProgrammingRelease(const std::string& datFile);

// The unlock image: a small code image written to the board at its factory address and started there.
struct TUnlockImage {
    std::vector<std::uint8_t> Bytes;
    std::uint32_t LoadAddress;
    std::string FactoryAddress; // the board's network address as it leaves the factory
    std::string Sha256;         // lower-case hex, recorded when the program was built
};
const TUnlockImage& UnlockImage();
std::string Sha256Hex(const std::vector<std::uint8_t>& bytes);
// Raises when the bytes do not match their recorded digest.
void CheckUnlockImage(const TUnlockImage& image);
// Checks the image, then connects the low-level boot library to the factory address, writes and starts it.
void UnlockCPU(const TUnlockImage& image = UnlockImage());

// What a download needs: the instrument's address and control port, the release, the unlock image, the clock of
// the fixed waits and where the steps' texts and progress (per mille) go.
struct TDownloadSetup {
    std::string Address;
    int ControlPort = 5100;
    std::string DatFile;
    TUnlockImage Unlock = UnlockImage();
    std::shared_ptr<ControllerAccess::TIaProgramClock> Clock = std::make_shared<ControllerAccess::TIaProgramClock>();
    std::function<void(const std::string&)> OnMessage;
    std::function<void(int)> OnProgress;
};

// Brings the board into a state that accepts a new application: the application is asked (control message 4)
// and the boot system (hardware information); neither answers: "No Instrument Network Connection !". The boot
// system answers: the application is deleted through it; only the application answers: it is told to delete
// itself and reboot. When the boot system then answers, the unlock image is run.
void ResetUnlockCPU(const TDownloadSetup& setup);

// The whole download of application and controllers. The release and the unlock image are checked first: a
// damaged one raises before anything is deleted, rebooted or sent.
void DownloadRelease(const TDownloadSetup& setup);

// The four article numbers offered for the production data.
const std::vector<std::string>& ArticleNumbers();

using TTraceSink = std::function<void(const std::string& text)>;
enum class TSerialProgramming { spNoArticle, spWritten, spFailed };
// Writes article and serial number into the production data at the address and reads them back. No article:
// nothing is touched. Any failure, a read-back that differs included, is spFailed; nothing is raised.
TSerialProgramming ProgramSerialNumber(const std::string& address, const std::string& articleNr,
                                       const std::string& serialNr, const TTraceSink& trace);

} // namespace DeviceOverview
