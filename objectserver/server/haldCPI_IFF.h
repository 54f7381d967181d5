#pragma once
// The chunk command processor: answers every chunk a client sends after the handshake. It unpacks batches
// ("CAT ") and requests that arrive through shared memory ("PXYM"), finds the command by the chunk's name in
// its table, checks the login, runs the command, writes it to the command log and keeps per-command
// statistics.

#include "objectserver/server/haldCPI.h"
#include "objectserver/server/tcJCLDebug.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

namespace Vantor4 {

// Per chunk name: how often it was found in the table, the bytes that came in and went out (header, data and
// pad), and the time spent. Thread-safe; a name never counted reads 0.
class TcpiIFFStatistics {
public:
    enum TCounter : std::uint8_t { scCount, scBytesIn, scBytesOut, scElapsedTime };

    void Add(TCounter counter, const std::string& name, std::int64_t delta);
    std::int64_t Get(TCounter counter, const std::string& name) const;
    // One "Command" element (IFFHeader, Count, BytesIn, BytesOut, ElapsedTime) per name that has a Count, in
    // ascending byte order of the names.
    std::string MonitorXML() const;

private:
    struct TCounters {
        std::int64_t Values[4] = {0, 0, 0, 0};
    };
    mutable std::shared_mutex FLock;
    std::map<std::string, TCounters> FCounters;
};

class TcpiIFF_Command : public Rtl::TInterfacedObject, public IcpiInterchangeFileFormat {
    TN_CLASS(TcpiIFF_Command, Rtl::TInterfacedObject, IcpiInterchangeFileFormat)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Batches and shared-memory requests nest; deeper nesting is refused instead of exhausting the stack.
    static constexpr int MaxNesting = 64;

    TcpiIFF_Command(ItcGLOS* manager, std::shared_ptr<ThaldAccounts> accounts);
    ~TcpiIFF_Command() override;

    void ProcessCommand(IhlvConnectionThread& thread, BaseRuntime::ItcIFF* request,
                        Rtl::Intf<BaseRuntime::ItcIFF>& reply) override;

    const TcpiCommandTable& Table() const { return FTable; }
    TcpiIFFStatistics& Statistics() { return FStatistics; }
    ItcGLOS* Manager() const { return FManager.get(); }

private:
    void Process(IhlvConnectionThread& thread, BaseRuntime::ItcIFF* request,
                 Rtl::Intf<BaseRuntime::ItcIFF>& reply, int depth);
    void RunCommand(IhlvConnectionThread& thread, const std::string& name, TCustomIFFCPICommand& command,
                    BaseRuntime::ItcIFF* request, Rtl::Intf<BaseRuntime::ItcIFF>& reply);
    // The record of an exception that escaped a command.
    Rtl::Intf<BaseRuntime::ItcIFF> ExceptionReply(const std::string& className, const std::string& name,
                                                  const std::string& message);

    Rtl::Intf<ItcGLOS> FManager;
    std::shared_ptr<ThaldAccounts> FAccounts;
    TcpiIFFStatistics FStatistics;
    TcpiCommandTable FTable;
    Rtl::Intf<IjclException> FStacks;
};

namespace haldCPI {
// "Free: <bytes> (<per cent>%)": the process's free virtual memory, as the processor logs it after each
// command.
std::string VirtualMemoryText();
} // namespace haldCPI

} // namespace Vantor4
