/*
 * Sets up a trace file on demand and writes entries to it, with one shared instance for
 * application traces and one for instrument traces. Setting a location, or adding a first entry
 * without one, runs InitTrace, which opens the file, writes a start entry and only then switches
 * to the tracer's own encryption kind. Both public calls hold the same lock, so file name,
 * settings and writes change together. The newest tracer of each class registers itself as the
 * instance that GetInstance returns.
 */
#include "service/framework/trace/backend/Tracers.h"

#include "platform/rtl/DateTimeFormat.h"
#include "platform/settings/SettingsStore.h"

namespace TraceBackend {

namespace {

TApplicationTracer* ApplicationInstance = nullptr;
TInstrumentTracer* InstrumentInstance = nullptr;

const Rtl::TClassRegistrar RegisterApplication(TApplicationTracer::StaticClass());
const Rtl::TClassRegistrar RegisterInstrument(TInstrumentTracer::StaticClass());

} // namespace

std::string TTraceWriter::DefaultGlobalTraceServer() {
    Settings::TSettingsStore reg(Settings::TRootKey::LocalMachine);
    if (reg.OpenKeyReadOnly("\\Software\\Veltra Diagnostics\\Trace") && reg.ValueExists("GlobalTraceServer"))
        return reg.ReadString("GlobalTraceServer");
    return "localhost";
}

void TTraceWriter::InitTrace() {
    // The location is filled in before the start entry below is written; that entry goes through
    // AddTraceEntry, which would call InitTrace again while the location is still blank.
    if (FLocation.find_first_not_of(' ') == std::string::npos) FLocation = FSettings.DefaultFile;
    FTrace.SetFileName(FLocation);
    FTrace.GlobalTrace = false;
    FTrace.EncryptKind = TraceKit::ekNone; // the start entry is stored in clear
    if (FTrace.OpenTraceFile())
        AddTraceEntry(Rtl::Now(), "application global trace created", "no id defined", FStartLevel);
    FTrace.GlobalTraceIP = DefaultGlobalTraceServer();
    FTrace.GlobalTracePort = 5011;
    FTrace.LocalTracePort = 5010; // the collector is never started here
    FTrace.EncryptKind = FSettings.EncryptKind;
}

void TTraceWriter::SetTraceFileLocation(const std::string& fileName) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FLocation = fileName;
    InitTrace();
}

void TTraceWriter::AddTraceEntry(Rtl::TDateTime timeStamp, const std::string& text, const std::string& source,
                                 int level) {
    // The mutex must be recursive: InitTrace runs under this lock and calls AddTraceEntry for the
    // start entry, which locks again on the same thread.
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FLocation.find_first_not_of(' ') == std::string::npos) InitTrace();
    FTrace.WriteMsg(0, 0, level, timeStamp, text, EntryUserID, source);
}

TApplicationTracer::TApplicationTracer() : TTraceWriter({"ApplicationTrace_Default.log", TraceKit::ekXOR}) {
    ApplicationInstance = this;
}
TApplicationTracer::~TApplicationTracer() {
    // A newer tracer may have taken the slot, so only the registered one clears it.
    if (ApplicationInstance == this) ApplicationInstance = nullptr;
}
TApplicationTracer* TApplicationTracer::GetInstance() {
    return ApplicationInstance ? ApplicationInstance : new TApplicationTracer;
}

TInstrumentTracer::TInstrumentTracer() : TTraceWriter({"InstrumentTrace_Default.log", TraceKit::ekNone}) {
    InstrumentInstance = this;
}
TInstrumentTracer::~TInstrumentTracer() {
    if (InstrumentInstance == this) InstrumentInstance = nullptr;
}
TInstrumentTracer* TInstrumentTracer::GetInstance() {
    return InstrumentInstance ? InstrumentInstance : new TInstrumentTracer;
}

} // namespace TraceBackend
