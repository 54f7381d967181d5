#pragma once
// An anonymous pipe: a read end and a write end, both closed on exec; a child gets an end only as one of its
// standard handles.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

// Pipe read errors.
class EPipeError : public Rtl::Exception {
public:
    using Rtl::Exception::Exception;
    const char* ClassName() const override { return "EPipeError"; }
};

class TPipe : public Rtl::TObject {
    TN_CLASS(TPipe, Rtl::TObject)
public:
    // A closed end.
    static constexpr int NoHandle = -1;

    TPipe() = default;
    ~TPipe() override;

    // Creates the pipe, asking for BufferSize bytes of buffer; a failure raises EOSError.
    void Open();
    // Reads up to count bytes, blocking until some arrive; 0 and Broken set once the writing end has gone.
    // A closed or invalid handle raises EPipeError "Error: Invalid Handle", other failures "Error #<code>".
    std::int32_t Read(void* buffer, std::uint32_t count);
    // Up to count bytes, exactly as many characters as were read.
    std::string ReadString(std::int32_t count);
    // Writes all bytes; a failure (the reading end gone included) raises EOSError. 0 for count 0.
    std::int32_t Write(const void* buffer, std::uint32_t count);
    void WriteString(const std::string& s);
    void CloseReadHandle();
    void CloseWriteHandle();
    void Close();

    bool Broken() const { return FBroken; }
    std::uint32_t BufferSize() const { return FBufferSize; }
    void SetBufferSize(std::uint32_t size) { FBufferSize = size; }
    // Kept for callers that state their intent: the ends reach a child only as its standard handles.
    bool InheritHandle() const { return FInheritHandle; }
    void SetInheritHandle(bool value) { FInheritHandle = value; }
    int ReadHandle() const { return FReadHandle; }
    int WriteHandle() const { return FWriteHandle; }

private:
    bool FBroken = false;
    std::uint32_t FBufferSize = 4096;
    bool FInheritHandle = false;
    int FReadHandle = NoHandle;
    int FWriteHandle = NoHandle;
};

} // namespace BaseRuntime
