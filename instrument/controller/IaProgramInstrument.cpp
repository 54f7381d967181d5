/*
 * Downloads software to the instrument: the board's application, its boot system and the programs
 * of its controllers. The public Program methods pass their steps to Run, which holds one
 * process-wide lock and makes this object the target of the library callbacks. For the board, the
 * files are checked, the running application is left for the boot system, and the board library
 * writes the image. Controllers are written over the support channel instead; unless the caller
 * gives a list, they are chosen by matching the application's own report with the dat file.
 * Connect loops with a timeout bridge the restarts in between.
 */
#include "instrument/controller/IaProgramInstrument.h"

#include "instrument/boards/BoardImages.h"
#include "instrument/controller/IaControllerInfoParser.h"
#include "instrument/controller/IaRQ38DLLs.h"
#include "platform/rtl/Exceptions.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace TN_IA_NAMESPACE {

namespace {

// One lock serves all programmers in the process because they share gTarget below. A std::mutex
// can't be taken twice by one thread, so a progress or message handler must not start another
// Program call.
std::mutex& ProgrammingLock() {
    static std::mutex lock;
    return lock;
}
// The programmer that holds the lock: the target of the library callbacks.
TIaProgramInstrument* gTarget = nullptr;

bool FileExists(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
std::string NameOnly(const std::string& file) {
    const std::size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}
void RequireFile(const std::string& file) {
    if (!FileExists(file)) throw EProgramInstrumentError("File '" + file + "' doesn't exist");
}
[[noreturn]] void Damaged(const std::string& file, int line) {
    if (line > 0)
        throw EProgramInstrumentError("File '" + file + "' is damaged: bad record in line " + std::to_string(line));
    throw EProgramInstrumentError("File '" + file + "' is damaged");
}
void CheckRecords(const std::string& file, Boards::RecordSyntax syntax) {
    Boards::RecordImage image;
    const Boards::ImageCheck c = Boards::ReadRecordFile(file, syntax, image);
    if (c == Boards::ImageCheck::CannotOpen) Damaged(file, 0);
    if (c == Boards::ImageCheck::Malformed) Damaged(file, image.Lines);
}

} // namespace

// ---- image checks

void IaProgramInstrument::CheckBoardImage(const std::string& file, TSupportedRQCPUType type) {
    RequireFile(file);
    const Boards::RecordSyntax syntax = type == TSupportedRQCPUType::sctCPU51 ? Boards::RecordSyntax::SRecordsStrict
                                                                               : Boards::RecordSyntax::SRecordsSkipBlank;
    switch (Boards::DetectImage(file)) {
    case Boards::ImageKind::Elf: return;
    case Boards::ImageKind::Aout: {
        Boards::AoutHeader header;
        if (!Boards::ReadAoutHeader(file, header)) Damaged(file, 0);
        return;
    }
    case Boards::ImageKind::SRecords: CheckRecords(file, syntax); return;
    default: Damaged(file, 1);
    }
}

void IaProgramInstrument::CheckControllerImage(const std::string& file) {
    RequireFile(file);
    CheckRecords(file, Boards::RecordSyntax::SRecordsOrHex);
}

void IaProgramInstrument::CheckFuseFiles(const std::string& fileA, const std::string& fileB) {
    RequireFile(fileA);
    RequireFile(fileB);
    std::vector<std::string> rows;
    if (!Boards::BuildFuseRows(fileA, fileB, rows))
        throw EProgramInstrumentError("EPLD files '" + fileA + "' and '" + fileB + "' are damaged");
}

// ---- settings

void TIaProgramCtrlSettings::AssignDatFileCtrlInfo(const TDatFileCtrlInfo& info) {
    SlaveAddress = info.SlaveAddress;
    SubSlaveAddress = info.SubSlaveAddress;
    ProtocolType = info.ProtocolType;
    SlotTime = info.SlotTime;
    ProgramFile = info.ProgramFile;
}

int TIaProgramCtrlSettingsList::Add(std::unique_ptr<TIaProgramCtrlSettings> item) {
    FItems.push_back(std::move(item));
    return GetCount() - 1;
}

void TIaProgramCtrlSettingsList::Delete(int index) {
    // Called for its range check alone: erasing at an index outside the list would be undefined
    // behaviour, whereas GetItem raises EListError.
    GetItem(index);
    FItems.erase(FItems.begin() + index);
}

TIaProgramCtrlSettings& TIaProgramCtrlSettingsList::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, index));
    return *FItems[static_cast<std::size_t>(index)];
}

int TIaProgramCtrlSettingsList::Find(int slaveAddress, int subSlaveAddress) const {
    for (int i = 0; i < GetCount(); ++i)
        if (FItems[std::size_t(i)]->SlaveAddress == slaveAddress && FItems[std::size_t(i)]->SubSlaveAddress == subSlaveAddress)
            return i;
    return -1;
}

// ---- clock

void TIaProgramClock::Sleep(int ms) {
    // Percent scales the waiting time: at 10, a 2000 ms wait takes 200 ms. The product is formed
    // in long long so that a large `ms` can't overflow, and a result of 0 or less doesn't sleep at
    // all.
    const long long real = static_cast<long long>(ms) * Percent / 100;
    if (real > 0) std::this_thread::sleep_for(std::chrono::milliseconds(real));
}

long long TIaProgramClock::Now() {
    const auto real = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
    // Turns microseconds into scaled milliseconds, so timeouts shrink along with Sleep: 200000 us
    // give 200 at 100 percent, but 2000 at 10 percent, which matches a 2000 ms wait that Sleep cut
    // to 200 ms. A Percent of 0 or less divides by 1 to avoid a division by zero.
    return real / 10 / (Percent > 0 ? Percent : 1);
}

// ---- programmer

TIaProgramInstrument::TIaProgramInstrument(TSupportedRQCPUType type)
    : CPUType(type), BootSystem(std::make_unique<TIaBootSystem>(type)),
      SupportChannel(std::make_unique<TIaSupportChannel>(type)),
      ControlCommands(std::make_unique<TIaControlChannelCommands>()) {}

TIaProgramInstrument::~TIaProgramInstrument() = default;

void TIaProgramInstrument::LockProgramming() { ProgrammingLock().lock(); }
void TIaProgramInstrument::UnlockProgramming() { ProgrammingLock().unlock(); }

std::unique_ptr<TDatFileRQCPUInfo> TIaProgramInstrument::CreateDatFileRQCPUInfo(TSupportedRQCPUType type) {
    if (type == TSupportedRQCPUType::sctCPU51) return std::make_unique<TDatFileRQCPU51Info>();
    return std::make_unique<TDatFileRQCPU38Info>();
}

int TIaProgramInstrument::ProgressCallback(int progress) {
    if (TIaProgramInstrument* p = gTarget) {
        // Drops a value the library repeats. Direct calls of ProgrammingProgress skip this filter
        // and leave LastProgress as it was.
        if (progress != p->LastProgress) {
            p->LastProgress = progress;
            p->ProgrammingProgress(progress);
        }
    }
    std::this_thread::yield();
    return 0;
}

void TIaProgramInstrument::MessageCallback(const char* text) {
    if (TIaProgramInstrument* p = gTarget) p->ProgrammingMessage(text ? text : "");
}

void TIaProgramInstrument::ProgrammingMessage(const std::string& text) {
    if (OnProgrammingMessage) OnProgrammingMessage(this, text);
}

void TIaProgramInstrument::ProgrammingProgress(int value) {
    if (OnProgrammingProgress) OnProgrammingProgress(this, value);
}

template <class F>
void TIaProgramInstrument::Run(F&& steps) {
    // The lock comes first because gTarget may belong to another programmer until it is released.
    // On both ways out the target is cleared before unlocking; the other order could wipe the
    // pointer the next holder has just set. An exception from the steps goes on to the caller once
    // the lock is free.
    LockProgramming();
    gTarget = this;
#if defined(TN_IA_SERVICE_BUILD)
    ControlCommands->Clock = Clock;
#endif
    try {
        steps();
    } catch (...) {
        gTarget = nullptr;
        UnlockProgramming();
        throw;
    }
    gTarget = nullptr;
    UnlockProgramming();
}

void TIaProgramInstrument::ProgramBootSystem() { Run([&] { InternalProgramBootsystem(); }); }
void TIaProgramInstrument::ProgramApplication() { Run([&] { InternalProgramApplication(); }); }
void TIaProgramInstrument::ProgramAppAndCtrls() { Run([&] { InternalProgramAppAndCtrls(); }); }
void TIaProgramInstrument::ProgramControllers() { Run([&] { InternalProgramCtrls(false); }); }
void TIaProgramInstrument::ProgramAllControllers() {
    Run([&] {
        ForceCtrlSWProgramming();
        InternalProgramCtrls(true);
    });
}
void TIaProgramInstrument::ProgramSpecifiedControllers(const TIaProgramCtrlSettingsList* list) {
    if (!list) return;
    Run([&] {
        ForceCtrlSWProgramming();
        InternalProgramSpecifiedRTCtrls(*list);
    });
}

void TIaProgramInstrument::ConnectRTApplication(int timeoutSeconds) {
    ProgrammingProgress(0);
    ProgrammingMessage("Connecting RT Application");
    const long long start = Clock->Now();
    for (;;) {
        try {
            std::string info;
            ControlCommands->GetControllerInfo(IPAddress, info);
            ProgrammingProgress(0);
            return;
        } catch (const EIaSocketError& e) {
            // Only these two socket error codes lead to a retry; any other error leaves at once.
            if (e.ErrorCode != 10060 && e.ErrorCode != 10061) throw;
            // Elapsed time is cut to whole seconds and tested before the division, so a timeout of
            // 0 throws after the first failed try instead of dividing by zero. Progress is counted
            // in thousandths: 5 s of 20 give 250.
            const long long s = (Clock->Now() - start) / 1000;
            if (s >= timeoutSeconds) throw;
            ProgrammingProgress(static_cast<int>(std::lround(double(s) * 1000.0 / timeoutSeconds)));
            // A refused connection returns at once: a short pause keeps the retries from spinning.
            Wait(100);
        }
    }
}

void TIaProgramInstrument::ConnectBootSystem(int timeoutSeconds) {
    ProgrammingProgress(0);
    ProgrammingMessage("Connecting Bootsystem");
    const long long start = Clock->Now();
    for (;;) {
        try {
            TRTBootsystemInfo info;
            // Unlike the loop for the application, this one retries after an EBootLibError
            // whatever its code; once the time is up, the last one is passed on.
            BootSystem->GetRTBootsystemInfo(IPAddress, info);
            ProgrammingProgress(0);
            return;
        } catch (const EBootLibError&) {
            const long long s = (Clock->Now() - start) / 1000;
            if (s >= timeoutSeconds) throw;
            ProgrammingProgress(static_cast<int>(std::lround(double(s) * 1000.0 / timeoutSeconds)));
        }
    }
}

void TIaProgramInstrument::LeaveApplication(bool deleteThroughBootSystem) {
    ProgrammingMessage("Connecting RT Application");
    // Two starting points lead to the same end, a reachable boot system. If it already answers,
    // the application is deleted through it, but only on request; otherwise the running
    // application is asked to delete itself and reboot, whatever the flag says.
    if (BootSystem->CheckConnection(IPAddress)) {
        ProgrammingMessage("Bootsystem running");
        Wait(2000);
        if (deleteThroughBootSystem) {
            ProgrammingMessage("Delete RT Application");
            // A board whose application is gone already (made ready before, or left by a download that
            // stopped) is what the deletion is for: "not found" is no failure.
            try {
                BootSystem->DeleteApp(IPAddress, "");
            } catch (const EBootLibError& e) {
                if (e.ErrorCode != -4014) throw;
            }
            Wait(2000);
        }
    } else {
        try {
            ConnectRTApplication(20);
            ProgrammingMessage("Delete RT Application");
            ControlCommands->DeleteAppAndReboot(IPAddress);
            ProgrammingMessage("Reboot RT System");
            Wait(1000);
        } catch (...) {
            // A failure here is only shown, as the final ConnectBootSystem decides: if the boot
            // system answers within 20 s the work goes on, else that call throws.
            ProgrammingMessage("Connecting RT Application failed");
            Wait(4000);
        }
    }
    ConnectBootSystem(20);
}

void TIaProgramInstrument::InternalProgramApplication() {
    std::unique_ptr<TDatFileRQCPUInfo> dat = CreateDatFileRQCPUInfo(CPUType);
    ProgrammingProgress(0);
    dat->LoadFromFile(DatFileName);
    // Every file is checked whole before the running application is left: a missing or damaged file must not
    // leave the instrument without software.
    IaProgramInstrument::CheckBoardImage(dat->ProgramFile, CPUType);
    if (auto* d51 = dynamic_cast<TDatFileRQCPU51Info*>(dat.get())) IaProgramInstrument::CheckFuseFiles(d51->EpldA, d51->EpldB);
    LeaveApplication(true);
    RequireFile(dat->ProgramFile);
    // The dat file values are signed 32-bit, and the calls below are given unsigned ones. The cast
    // keeps the bit pattern, so an address held as -2147483648 comes out as 0x80000000.
    auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    if (auto* d51 = dynamic_cast<TDatFileRQCPU51Info*>(dat.get())) {
        RequireFile(d51->EpldA);
        RequireFile(d51->EpldB);
        TRqCPU51BootLib::GetInstance().BsysProgramApplication(
            IPAddress, u(d51->InfoAddress), u(d51->StartAddress), u(d51->Priority), u(d51->SumStart), u(d51->SumSize),
            u(d51->CheckSum), d51->Name, d51->Version, d51->ProgramFile, d51->EpldA, d51->EpldB, d51->UES,
            &ProgressCallback, &MessageCallback);
    } else if (auto* d38 = dynamic_cast<TDatFileRQCPU38Info*>(dat.get())) {
        TRqCPU38BootLib::GetInstance().BsysProgramApplication(
            IPAddress, u(d38->InfoAddress), u(d38->StartAddress), u(d38->Priority), u(d38->RomCRCStart),
            u(d38->RomCRCSize), u(d38->RomCRC32), u(d38->RamCRCStart), u(d38->RamCRCSize), u(d38->RamCRC32), d38->Name,
            d38->Version, d38->ProgramFile, "", &ProgressCallback, &MessageCallback);
    }
    ProgrammingProgress(0);
    ProgrammingMessage("Start RT Application");
    Wait(2000);
    BootSystem->GetBootLib()->BsysStartApplication(IPAddress, u(dat->StartAddress));
    Wait(2000);
    ProgrammingMessage("RT Application started");
    Wait(1000);
}

void TIaProgramInstrument::InternalProgramBootsystem() {
    std::unique_ptr<TDatFileRQCPUInfo> dat = CreateDatFileRQCPUInfo(CPUType);
    ProgrammingProgress(0);
    dat->LoadFromFile(DatFileName);
    std::string first, second;
    if (auto* d51 = dynamic_cast<TDatFileRQCPU51Info*>(dat.get())) {
        first = d51->BootSystemA;
        second = d51->BootSystemB;
    } else if (auto* d38 = dynamic_cast<TDatFileRQCPU38Info*>(dat.get())) {
        first = d38->BootSystem;
        second = d38->BootSystemLoader;
    }
    IaProgramInstrument::CheckBoardImage(first, CPUType);
    IaProgramInstrument::CheckBoardImage(second, CPUType);
    // With `false`, a board whose boot system already answers keeps its application. A running
    // application is still deleted, since that is how LeaveApplication gets from it to the boot
    // system.
    LeaveApplication(false);
    RequireFile(first);
    RequireFile(second);
    BootSystem->GetBootLib()->BsysProgramBootsystem(IPAddress, first, second, &ProgressCallback, &MessageCallback);
}

void TIaProgramInstrument::FillInListWithCtrlsToProgram(const std::string& datFile, bool force,
                                                        TIaProgramCtrlSettingsList& list,
                                                        const TRTControllerInfoList& infos) {
    // The list is rebuilt from scratch. A controller gets in if its category is 0 and either its
    // status isn't 0 or `force` is set. With categories 0, 0, 1 and statuses 0, 5, 5, only the
    // second is taken without `force`, and the first two with it.
    list.Clear();
    TDatFileCtrlInfoList files;
    files.LoadFromFile(datFile);
    for (int i = 0; i < infos.GetCount(); ++i) {
        const TRTControllerInfo& c = infos.GetItem(i);
        if (c.Category != 0) continue;
        if (!force && c.StatusCode == 0) continue;
        // Only a format 3 reply fills the print texts; after formats 1 and 2 the search runs with
        // an empty article.
        const std::string& article = c.PrintInfo.Text[3];
        const int at = files.Find(c.FirstNumber, c.SecondNumber, article);
        if (at < 0) {
            char text[512];
            // snprintf cuts the message to 511 characters, so a long name can't run past the
            // buffer. The throw ends the whole selection: one controller without a dat file entry
            // keeps the others from being programmed in this pass too.
            std::snprintf(text, sizeof text,
                          "SW File for Controller '%s' at SlaveNr=%d, SubSlaveNr=%d not defined (ExArticleNr='%s')",
                          c.Name.c_str(), c.FirstNumber, c.SecondNumber, article.c_str());
            throw EProgramInstrumentError(text);
        }
        auto settings = std::make_unique<TIaProgramCtrlSettings>();
        settings->AssignDatFileCtrlInfo(files.GetItem(at));
        list.Add(std::move(settings));
    }
}

void TIaProgramInstrument::InternalProgramSpecifiedRTCtrls(const TIaProgramCtrlSettingsList& list) {
    // Every controller's file is checked whole before the support channel is opened or a controller attached.
    for (int i = 0; i < list.GetCount(); ++i) IaProgramInstrument::CheckControllerImage(list.GetItem(i).ProgramFile);
    ProgrammingProgress(0);
    ProgrammingMessage("Program Controllers");
    // The first error is kept here instead of leaving at once, so that an opened channel is closed
    // and the reboot is tried in either case. It goes to the caller at the very end.
    std::exception_ptr failure;
    TRqCPUSuppLib& supp = *SupportChannel->GetSuppLib();
    try {
        // If the open itself fails, the inner block and SUPP_Close are skipped and the outer
        // handler stores the error.
        supp.SUPP_Open(IPAddress, 3001);
        try {
            supp.PERCOM_Init();
            supp.CNTRL_SetProgressProc(&ProgressCallback);
            for (int i = 0; i < list.GetCount(); ++i) {
                const TIaProgramCtrlSettings& s = list.GetItem(i);
                const std::string name = NameOnly(s.ProgramFile);
                ProgrammingProgress(0);
                char text[512];
                std::snprintf(text, sizeof text, "Programming Controller '%s' at SlaveNr=%d, SubSlaveNr=%d", name.c_str(),
                              s.SlaveAddress, s.SubSlaveAddress);
                ProgrammingMessage(text);
                RequireFile(s.ProgramFile);
                try {
                    // Checked before this controller is reset or attached. Sub-slave address,
                    // protocol and slot time must lie in 0 to 255, while the slave address just
                    // must not be negative. Since the check is inside the try, its error gets the
                    // controller's file name and addresses added, like an error of the library,
                    // and ends the loop in the same way.
                    if (s.SubSlaveAddress < 0 || s.SubSlaveAddress > 255 || s.ProtocolType < 0 || s.ProtocolType > 255 ||
                        s.SlotTime < 0 || s.SlotTime > 255 || s.SlaveAddress < 0)
                        throw Rtl::ERangeError(Rtl::Messages::RangeError);
                    supp.PERCOM_Reset(s.SlotTime);
                    supp.CNTRL_Attach(s.SlaveAddress, s.SubSlaveAddress, s.ProtocolType);
                    supp.CNTRL_EraseFlash(-1);
                    supp.CNTRL_WriteFile(s.ProgramFile);
                    supp.CNTRL_Detach();
                } catch (const std::exception& e) {
                    std::snprintf(text, sizeof text, "Programming Controller '%s' at SlaveNr=%d, SubSlaveNr=%d failed: %s",
                                  name.c_str(), s.SlaveAddress, s.SubSlaveAddress, Rtl::ExceptionMessage(e).c_str());
                    throw EProgramInstrumentError(text);
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            // An error from removing the callback is swallowed: it must neither replace the stored
            // one nor keep the channel from being closed.
            supp.CNTRL_SetProgressProc(nullptr);
        } catch (...) {
        }
        supp.SUPP_Close();
    } catch (...) {
        // A failing close counts only if nothing failed before it, so the caller sees the cause
        // rather than a follow-up.
        if (!failure) failure = std::current_exception();
    }
    try {
        ProgrammingProgress(0);
        ProgrammingMessage("Reboot RT System");
        ControlCommands->Reboot(IPAddress);
        Wait(2000);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
}

void TIaProgramInstrument::InternalProgramCtrls(bool force) {
    // The second pass follows up the first: after the reboot the infos are read anew and `force`
    // is dropped, so only controllers that still report a status other than 0 are written again.
    // If three are forced and one of them reports an error afterwards, pass 0 writes three and
    // pass 1 writes one.
    for (int pass = 0; pass < 2; ++pass) {
        ConnectRTApplication(100);
        ProgrammingMessage("Get Controller Board Infos");
        std::string reply;
        ControlCommands->GetControllerInfo(IPAddress, reply);
        Wait(1000);
        TRTControllerInfoList infos;
        infos.ReadFromString(reply);
        TIaProgramCtrlSettingsList list;
        FillInListWithCtrlsToProgram(DatFileName, pass == 0 && force, list, infos);
        // An empty list ends the work here; going on would open the channel and reboot the board
        // with nothing to write.
        if (list.GetCount() == 0) return;
        InternalProgramSpecifiedRTCtrls(list);
    }
}

void TIaProgramInstrument::ForceCtrlSWProgramming() {
    ProgrammingProgress(0);
    ConnectRTApplication(20);
    ProgrammingMessage("Set Controller SW download flag");
    try {
        ControlCommands->SetCtrlSWDownloadFlag(IPAddress);
    } catch (...) {
        // A failure to set the flag isn't passed on: a message is shown, and the caller goes on to
        // program the controllers without it.
        Wait(2000);
        ProgrammingMessage("... not supported or failed");
        Wait(2000);
        return;
    }
    Wait(2000);
    ProgrammingMessage("Reboot RT System");
    Wait(2000);
    ConnectRTApplication(100);
    ProgrammingMessage("Reset Controller SW download flag");
    std::string reply;
    ControlCommands->GetControllerInfo(IPAddress, reply);
    Wait(2000);
}

void TIaProgramInstrument::InternalProgramAppAndCtrls() {
    InternalProgramApplication();
    ConnectRTApplication(100);
    ProgrammingProgress(0);
    ProgrammingMessage("Verify Controller Boards");
    Wait(1000);
    std::string reply;
    ControlCommands->GetControllerInfo(IPAddress, reply);
    TRTControllerInfoList infos;
    infos.ReadFromString(reply);
    // HeaderA sums up the controllers of category 0. At -1 the first of them with status -9 is
    // looked up so that the error can name it; without a hit the message stays general. Either way
    // no controller is programmed.
    if (infos.HeaderA == -1) {
        const int i = infos.GetNextCtrlWithStatus(0, 0, -9);
        if (i < 0)
            throw EProgramInstrumentError("HW Error, no access to the controller boards (no controller reports the attach error)");
        const TRTControllerInfo& c = infos.GetItem(i);
        char text[512];
        std::snprintf(text, sizeof text, "HW Error, no access to Controller '%s' at SlaveNr=%d, SubSlaveNr=%d",
                      c.Name.c_str(), c.FirstNumber, c.SecondNumber);
        throw EProgramInstrumentError(text);
    }
    if (infos.HeaderA == 1) {
        ProgrammingMessage("Controller Boards OK");
        Wait(2000);
        return;
    }
    // Reached for any HeaderA other than 1 and -1, also after a reply without a usable header,
    // which leaves it at 0. `force` is off, so only controllers that report a status other than 0
    // are written.
    InternalProgramCtrls(false);
}

} // namespace TN_IA_NAMESPACE
