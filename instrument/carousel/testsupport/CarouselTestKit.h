#pragma once
// What the carousel tests share: the carousel simulator started per test on a pseudo-terminal of its own (entered
// into the port table as a "COM<n>" name in a settings folder of the test's own), an instrument and a PIC of the
// tests' own (the family's instrument comes later) that connect a port, install the frame reader and the
// dispatcher, keep an error log and fetch a processor's pending error, and frame helpers.

#include "instrument/carousel/TNClock.h"
#include "instrument/carousel/impTNFirmware.h"
#include "instrument/carousel/impTNCommandBuilder.h"
#include "instrument/carousel/impTNInstrError.h"
#include "instrument/carousel/impTNInstrument.h"
#include "instrument/carousel/impTNProcessors.h"
#include "instrument/carousel/impTNProtocolDispatch.h"
#include "instrument/impAproIOPort.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModelSvc.h"
#include "platform/modelport/ComDevice.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sys/Spawn.h"
#include "platform/testsupport/TempFolder.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace CarouselTesting {

using namespace TNModel;
using Rtl::Intf;

// ---- The simulator

inline std::string SimulatorPath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "CarouselInstrumentSim").string();
}

class TCarouselSim {
public:
    explicit TCarouselSim(const std::vector<std::string>& switches = {}) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        Sys::SpawnRequest r;
        r.Argv.push_back(SimulatorPath());
        r.Argv.insert(r.Argv.end(), switches.begin(), switches.end());
        r.StdOut = fds[1];
        FPid = Sys::Spawn(r);
        ::close(fds[1]);
        FOut = fds[0];
        FSlave = ReadLine(10000);
    }
    ~TCarouselSim() {
        Kill();
        if (FOut >= 0) ::close(FOut);
    }
    TCarouselSim(const TCarouselSim&) = delete;
    TCarouselSim& operator=(const TCarouselSim&) = delete;

    const std::string& SlavePath() const { return FSlave; }
    void Kill() {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            Sys::WaitForExit(FPid);
            FPid = -1;
        }
    }
    // Waits for its end (at most timeoutMs); its exit code, -1 while it runs.
    int WaitExit(int timeoutMs) {
        for (int waited = 0; FPid > 0; waited += 10) {
            int code;
            if (Sys::TryGetExitCode(FPid, code)) {
                FPid = -1;
                return code;
            }
            if (waited >= timeoutMs) return -1;
            ::usleep(10000);
        }
        return 0;
    }

private:
    std::string ReadLine(int timeoutMs) {
        std::string line;
        for (;;) {
            pollfd p{FOut, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) return line;
            char c;
            if (::read(FOut, &c, 1) != 1 || c == '\n') return line;
            line += c;
        }
    }
    pid_t FPid = -1;
    int FOut = -1;
    std::string FSlave;
};

// The simulator answering as an instrument of the series with the PIC and its identity, started on the family's
// own step and temperature images (written into `folder`) so that a connect loads no firmware.
inline std::unique_ptr<TCarouselSim> StartSeriesSim(const TnTest::TempFolder& folder, std::vector<std::string> switches,
                                                    const std::string& series = "130S") {
    switches.insert(switches.begin(), {"pic", "ident", "series=" + series});
    for (const char* proc : {"STEP", "TEMP"}) {
        auto* f = TNFirmwareMgr()->RequestFirmware(series == "12" ? "TN 1.2" : "TN 1.3 0S", proc);
        const std::string file = folder.File(std::string(proc) + ".hex");
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(f->StoredImage().data()), std::streamsize(f->StoredImage().size()));
        switches.push_back(std::string(proc[0] == 'S' ? "image-s=" : "image-t=") + file);
    }
    return std::make_unique<TCarouselSim>(switches);
}

// Points the machine's settings at a folder of the test's own, for the port table.
class TPortTable {
public:
    TPortTable() { Settings::SetFolder(Settings::TRootKey::LocalMachine, FTemp.File("machine")); }
    ~TPortTable() { Settings::SetFolder(Settings::TRootKey::LocalMachine, ""); }
    void Map(const std::string& name, const std::string& path) { ModelPort::SetComPortDevicePath(name, path); }

private:
    TnTest::TempFolder FTemp;
};

// The framework's test harness with the schema and the experiment-model service, for the error logs.
struct TModelFramework {
    void Start() {
        Framework.Load("Schema");
        Service = Rtl::Supports<BaseModel::IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        Framework.Manager->AfterLoad();
    }
    ~TModelFramework() { Service = nullptr; }
    TnTest::TServiceHarness Framework;
    Intf<BaseModel::IEMExpModelService> Service;
};

// ---- An instrument and a PIC of the tests' own

// Takes every byte no other handler takes (an ACK nobody waits for, bytes outside frames), installed last, as the
// instrument's own garbage handler will be.
class TGarbageHandler : public DeviceModel::TIOPortMessageHandler {
    TN_CLASS(TGarbageHandler, DeviceModel::TIOPortMessageHandler)
public:
    bool CanHandleData(const void*, int count) override { return count > 0; }
    void ProcessData(const void*, int count, bool& done, int& used, bool& rollback) override {
        used = count > 0 ? 1 : 0;
        done = true;
        rollback = false;
        Taken += used;
    }
    std::atomic<int> Taken{0};
};

class TTestPic : public Rtl::TInterfacedObject, public ITNPicProcessor {
    TN_CLASS(TTestPic, Rtl::TInterfacedObject, ITNPicProcessor)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TProcType GetActiveProc() override { return Active.load(); }
    void SetActiveProc(TProcType value) override { Active = value; }
    void EnableStep(std::int32_t) override {
        Active = ptSTEP;
        ++Switches;
    }
    void EnableTemp(std::int32_t) override {
        Active = ptTEMP;
        ++Switches;
    }
    std::atomic<TProcType> Active{ptPIC};
    std::atomic<int> Switches{0};
};

class TTestSubClass : public Rtl::TInterfacedObject, public ITNInstrumentSubClass {
    TN_CLASS(TTestSubClass, Rtl::TInterfacedObject, ITNInstrumentSubClass)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Intf<ITNErrorHandler> GetErrorHandler() override { return Handler; }
    std::int32_t GetDefLEDMeasure() override { return DefLEDMeasure; }
    std::int32_t GetDefLEDWarmup() override { return DefLEDWarmup; }
    bool GetUseLEDWarmup() override { return UseLEDWarmup; }
    std::int32_t GetChannels() override { return Channels; }
    Intf<ITNErrorHandler> Handler;
    std::int32_t DefLEDMeasure = 7;
    std::int32_t DefLEDWarmup = 5;
    bool UseLEDWarmup = true;
    std::int32_t Channels = 6;
};

class TTestCarousel : public Rtl::TInterfacedObject, public ITNCarousel {
    TN_CLASS(TTestCarousel, Rtl::TInterfacedObject, ITNCarousel)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TTNCapillarySize GetCapillarySize() override { return Size; }
    void SetCapillarySize(TTNCapillarySize value) override { Size = value; }
    std::int32_t GetPositionCount() override { return 32; }
    TTNCapillarySize Size = cs20;
};

// The instrument's event dispatcher thread, keeping the events instead of dispatching them.
class TRecordingDispatcher : public BaseRuntime::TQblDispatcherThread {
    TN_CLASS(TRecordingDispatcher, BaseRuntime::TQblDispatcherThread)
public:
    TRecordingDispatcher() : TQblDispatcherThread(false, "TNTestEvents") {}
    void AddEvent(BaseRuntime::IQblThreadEvent* event) override {
        std::lock_guard<std::mutex> lock(Lock);
        Events.push_back(Intf<BaseRuntime::IQblThreadEvent>(event));
    }
    std::vector<TTNFirmwareStatusEvent*> FirmwareEvents() {
        std::lock_guard<std::mutex> lock(Lock);
        std::vector<TTNFirmwareStatusEvent*> result;
        for (auto& e : Events)
            if (auto* f = dynamic_cast<TTNFirmwareStatusEvent*>(dynamic_cast<Rtl::TObject*>(e.get()))) result.push_back(f);
        return result;
    }
    std::mutex Lock;
    std::vector<Intf<BaseRuntime::IQblThreadEvent>> Events;
};

inline Intf<ITNErrorHandler> NewHandler13() {
    return Intf<ITNErrorHandler>(static_cast<ITNErrorHandler*>(Rtl::New<TTN13ErrorHandler>()));
}
inline Intf<ITNErrorHandler> NewHandler11() {
    return Intf<ITNErrorHandler>(static_cast<ITNErrorHandler*>(Rtl::New<TTNErrorHandler>()));
}

class TTestInstrument : public Rtl::TInterfacedObject, public ITNInstrument, public ITNInstrumentImpl {
    TN_CLASS(TTestInstrument, Rtl::TInterfacedObject, ITNInstrument, ITNInstrumentImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TTestInstrument() = default;
    void AfterConstruction() override {
        Rtl::TInterfacedObject::AfterConstruction();
        PicObject = Rtl::New<TTestPic>();
        Pic = Intf<ITNPicProcessor>(static_cast<ITNPicProcessor*>(PicObject));
        SubClassObject = Rtl::New<TTestSubClass>();
        SubClass = Intf<ITNInstrumentSubClass>(static_cast<ITNInstrumentSubClass*>(SubClassObject));
        SubClassObject->Handler = NewHandler13();
        CmdEnv = Intf<ITNCommandEnvironment>(
            static_cast<ITNCommandEnvironment*>(Rtl::New<TTNCommandEnvironment>(static_cast<ITNInstrument*>(this))));
        // The error log is a model object: it needs the experiment-model service.
        if (BaseModel::intDUDuvModelSvc::ExpModelIsLoaded()) {
            ErrorLog = Rtl::Supports<ITNInstrumentErrorLog>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
                &TTNInstrumentErrorLog::StaticClass(), nullptr, std::string()));
            ErrorLog->SetErrorHandler(SubClassObject->Handler.get());
        }
        NewDispatch();
    }
    void NewDispatch() {
        DispatchObject = Rtl::New<TTNProtocolDispatch>(static_cast<ITNInstrument*>(this));
        Dispatch = Intf<ITNProtocolDispatch>(static_cast<ITNProtocolDispatch*>(DispatchObject));
    }
    // Opens the port on the simulator's line and installs the frame reader with the dispatcher.
    void Connect(const std::string& portName) {
        Port = DeviceModel::IOPortFactory->CreateIOPort("PT_ASYNC_PRO");
        Port->SetName(portName);
        Port->Open();
        CmdEnv->SetIOPort(Port.get());
        NewDispatch();
        Rtl::As<ICmdEnvImpl>(CmdEnv)->IOPortConnecting(this);
        GarbageObject = Rtl::New<TGarbageHandler>();
        Garbage = Intf<DeviceModel::IIOPortMessageHandler>(static_cast<DeviceModel::IIOPortMessageHandler*>(GarbageObject));
        Garbage->SetInstallAtEnd(true);
        Port->InstallMessageHandler(Garbage.get());
    }
    void Disconnect() {
        if (!Port) return;
        Rtl::As<ICmdEnvImpl>(CmdEnv)->IOPortDisconnecting(this);
        if (Garbage) Port->UninstallMessageHandler(Garbage.get());
        Port->Close();
        Port = nullptr;
    }
    Intf<ITNProtocolMsgHandler> Reader() { return Rtl::As<ICmdEnvImpl>(CmdEnv)->GetProtocolMsgHandler(); }

    // ITNInstrument
    Intf<ITNCommandEnvironment> GetCmdEnv() override { return CmdEnv; }
    Intf<ITNPicProcessor> GetPic() override { return Pic; }
    Intf<ITNProtocolDispatch> GetProtocolDispatch() override {
        std::lock_guard<std::mutex> lock(FLock);
        return Dispatch;
    }
    void HandleProtocolError(ITNReturnProtocol* aProtocol) override {
        {
            std::lock_guard<std::mutex> lock(FLock);
            ReportedQualities.push_back(dynamic_cast<TTNReturnProtocol*>(aProtocol)->QualityAsIs());
        }
        if (aProtocol->GetQuality() == pqError && ErrorLog)
            ErrorLog->Log(aProtocol->GetErrorCode(), aProtocol->GetTimestamp(), "");
    }
    void HandleProtocolError(std::int32_t aError, double aDateTime) override {
        if (ErrorLog) ErrorLog->Log(aError, aDateTime, "");
    }
    void HandleProtocolReceived(ITNReturnProtocol*) override { ++Received; }
    // The processor's first error (command 0x29): one data byte, the code plus 32 (step) or minus 96 (temperature).
    Intf<ITNInstrumentError> RetrieveError(TProcType aProcType) override {
        ++Retrievals;
        const std::uint8_t address = ProcAddresses[aProcType];
        auto answer = CmdEnv->SendProtocol(address, 0x29, {}, false, {0x29}, 3000, 1000, false);
        auto data = answer->GetProtocolData()->GetCommandData();
        std::int32_t code = data && !data->empty() ? (*data)[0] - 32 : 0;
        if (aProcType == ptTEMP && code != 0) code += 128;
        return SubClassObject->Handler->CreateErrorObject(code, nullptr);
    }
    Intf<ITNInstrumentErrorLog> GetErrorLog() override { return ErrorLog; }
    Intf<ITNInstrumentSubClass> GetSubClass() override { return SubClass; }
    Intf<ITNCarousel> GetCarousel() override { return Carousel; }
    bool GetHasLidLock() override { return HasLidLock; }
    bool GetMoveCarouselConstantly() override { return MoveConstantly; }
    Intf<BaseRuntime::IQblDispatcherThread> GetDispatcher() override { return Dispatcher; }

    // The series' own PIC and processors instead of the tests' PIC; an event dispatcher that keeps the events.
    void UseSeries(TTNSeries aSeries) {
        Pic = CreatePicProcessor(this, aSeries);
        PicObject = nullptr;
        DispatcherObject = Rtl::New<TRecordingDispatcher>();
        Dispatcher = Intf<BaseRuntime::IQblDispatcherThread>(
            static_cast<BaseRuntime::IQblDispatcherThread*>(DispatcherObject));
        CarouselObject = Rtl::New<TTestCarousel>();
        Carousel = Intf<ITNCarousel>(static_cast<ITNCarousel*>(CarouselObject));
    }
    Intf<ITNStepProcessor> Step() { return Pic->GetStep(); }
    Intf<ITNTempProcessor> Temp() { return Pic->GetTemp(); }
    // Breaks the PIC's cycle with its processors and ends the dispatcher.
    void ReleaseSeries() {
        if (Pic && !PicObject) {
            Pic->Finalize();
            Pic = nullptr;
        }
        if (Dispatcher) {
            Dispatcher->Terminate();
            Dispatcher->WaitFor();
            Dispatcher = nullptr;
        }
    }

    // ITNInstrumentImpl
    void ProvideErrorHandler(ITNProtocolMsgHandler* aHandler) override {
        aHandler->SetErrorHandler(SubClassObject->Handler.get());
    }

    std::vector<TProtocolQuality> Reported() {
        std::lock_guard<std::mutex> lock(FLock);
        return ReportedQualities;
    }

    TTestPic* PicObject = nullptr;
    Intf<ITNPicProcessor> Pic;
    TRecordingDispatcher* DispatcherObject = nullptr;
    Intf<BaseRuntime::IQblDispatcherThread> Dispatcher;
    TTestCarousel* CarouselObject = nullptr;
    Intf<ITNCarousel> Carousel;
    bool HasLidLock = true;
    bool MoveConstantly = false;
    TTestSubClass* SubClassObject = nullptr;
    Intf<ITNInstrumentSubClass> SubClass;
    Intf<ITNCommandEnvironment> CmdEnv;
    Intf<ITNInstrumentErrorLog> ErrorLog;
    TTNProtocolDispatch* DispatchObject = nullptr;
    Intf<ITNProtocolDispatch> Dispatch;
    Intf<DeviceModel::IIOPort> Port;
    TGarbageHandler* GarbageObject = nullptr;
    Intf<DeviceModel::IIOPortMessageHandler> Garbage;
    std::atomic<int> Received{0};
    std::atomic<int> Retrievals{0};

private:
    std::mutex FLock;
    std::vector<TProtocolQuality> ReportedQualities;
};

// ---- Frames

// STX, status, command, data, ETX and the check characters (wrong when badCheck).
inline std::vector<std::uint8_t> ReturnBytes(std::uint8_t status, std::uint8_t command,
                                             const std::vector<std::uint8_t>& data = {}, bool badCheck = false) {
    std::vector<std::uint8_t> f{0x02, status, command};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0x03);
    const TTNChecksum check = FrameChecksum(f.data(), f.size());
    f.push_back(std::uint8_t(check & 0xFF));
    f.push_back(std::uint8_t((check >> 8) ^ (badCheck ? 1 : 0)));
    return f;
}

// A finished return frame of those bytes, its quality identified with the handler.
inline Intf<ITNReturnProtocol> ParsedFrame(const std::vector<std::uint8_t>& bytes, ITNErrorHandler* handler,
                                           bool complete = true) {
    auto frame = Intf<ITNReturnProtocol>(static_cast<ITNReturnProtocol*>(Rtl::New<TTNReturnProtocol>()));
    const std::size_t body = complete ? bytes.size() - 2 : bytes.size();
    frame->Add(bytes.data(), int(body));
    if (complete) {
        frame->SetCheckSum(TTNChecksum(bytes[body] | (bytes[body + 1] << 8)));
        frame->SetIsComplete(true);
    }
    frame->IdentifyQuality(handler);
    return frame;
}

inline std::string Hex(const TIOCommandData& data) {
    std::string s;
    char buf[4];
    for (auto b : *data) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        s += buf;
    }
    return s;
}

// Scales the family's fixed waits for a test and restores them after.
class TClockScale {
public:
    // Answers keep at least two seconds however fast the clock: the simulator's answer waits for the scheduler.
    explicit TClockScale(int percent) {
        TNClock::SetPercent(percent);
        TNClock::SetAnswerFloor(2000);
    }
    ~TClockScale() {
        TNClock::SetPercent(100);
        TNClock::SetAnswerFloor(0);
    }
};

} // namespace CarouselTesting
