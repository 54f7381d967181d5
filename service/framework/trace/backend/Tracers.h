#pragma once
// The application and instrument tracers: the framework's tracers by class name ("TApplicationTracer",
// "TInstrumentTracer"), each writing its trace file through a TGlobalTrace, usable from any thread.

#include "service/framework/base/BaseTracer.h"
#include "service/framework/trace/LocalTrace.h"

#include <mutex>

namespace TraceBackend {

struct TTracerSettings {
    const char* DefaultFile;
    TraceKit::TEncryptKind EncryptKind;
};

class TTraceWriter : public AppFrameBase::TTracer {
    TN_CLASS(TTraceWriter, AppFrameBase::TTracer)
public:
    static constexpr const char* EntryUserID = "qsllink Instrument tracer";
    void SetTraceFileLocation(const std::string& fileName) override;
    void AddTraceEntry(Rtl::TDateTime timeStamp, const std::string& text, const std::string& source,
                       int level) override;
    TraceKit::TGlobalTrace& Trace() { return FTrace; }
    const std::string& TraceFileLocation() const { return FLocation; }
    // The machine setting "\Software\Veltra Diagnostics\Trace" "GlobalTraceServer" (default "localhost").
    static std::string DefaultGlobalTraceServer();

protected:
    explicit TTraceWriter(TTracerSettings settings) : FSettings(settings) {}

private:
    void InitTrace();
    TTracerSettings FSettings;
    std::string FLocation;
    int FStartLevel = 0;
    std::recursive_mutex FLock;
    TraceKit::TGlobalTrace FTrace;
};

class TApplicationTracer : public TTraceWriter {
    TN_CLASS(TApplicationTracer, TTraceWriter)
public:
    TApplicationTracer();
    ~TApplicationTracer() override;
    static TApplicationTracer* GetInstance();
};

class TInstrumentTracer : public TTraceWriter {
    TN_CLASS(TInstrumentTracer, TTraceWriter)
public:
    TInstrumentTracer();
    ~TInstrumentTracer() override;
    static TInstrumentTracer* GetInstance();
};

} // namespace TraceBackend
