#pragma once
// The command log: one per process, a series of IFF files ("CAT " of type "SLOG") in a log directory holding
// request chunks back to back. An "index" text file in the directory names the current file's number; a file
// that would grow past what its 32-bit size field can hold is closed and the next number started.

#include "foundation/util/iff/tcIFF.h"
#include "platform/rtl/Classes.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace Vantor4 {

struct IhaldCommandLog : Rtl::IInterface {
    TN_INTERFACE(IhaldCommandLog, "{8E3F0A52-61C4-4B9D-A7E2-0D54C9B31F86}");
    virtual bool IsOpen() = 0;
    // Closes the current file and (re)opens the current one of Path; raises EInOutError when the directory
    // cannot be created or its index is unreadable.
    virtual void SetDirectory(const std::string& path) = 0;
    // Appends the chunk's whole bytes; nothing when the log is closed or the chunk missing or empty.
    virtual void AppendChunk(BaseRuntime::ItcIFF* chunk) = 0;
};

class ThaldCommandLog : public Rtl::TInterfacedObject, public IhaldCommandLog {
    TN_CLASS(ThaldCommandLog, Rtl::TInterfacedObject, IhaldCommandLog)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The largest value the size field may reach is one below SizeLimit.
    static constexpr std::uint32_t DefaultSizeLimit = 0x7FFFFFF7u;

    explicit ThaldCommandLog(std::uint32_t sizeLimit = DefaultSizeLimit);
    ~ThaldCommandLog() override;

    bool IsOpen() override;
    void SetDirectory(const std::string& path) override;
    void AppendChunk(BaseRuntime::ItcIFF* chunk) override;

    std::string Directory() const { return FDirectory; }
    std::string CurrentFileName() const { return FCurrentFile; }
    std::int32_t FileNumber() const { return FFileNumber; }

private:
    void ReadIndex();
    void OpenFile();
    void CloseFile();
    void Reset();
    bool WriteSizeField();
    bool Append(const std::string& bytes, bool mayRollOver);

    const std::uint32_t FSizeLimit;
    std::string FDirectory;
    std::string FIndexFile;
    std::string FCurrentFile;
    std::int32_t FFileNumber = -1;
    int FHandle = -1;
    std::uint32_t FSize = 0;
    std::atomic<bool> FOpen{false};
};

// The process's one command log, created on first use.
Rtl::Intf<IhaldCommandLog> GetCommandLog();

namespace haldLog {
// The bytes that stand for Chunk in the log. A login request is logged by its header alone, so no credential
// it carries is ever written to disk.
std::string LoggedBytes(BaseRuntime::ItcIFF* chunk);
}

} // namespace Vantor4
