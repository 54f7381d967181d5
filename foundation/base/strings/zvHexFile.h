#pragma once
// Memory images in the Intel HEX text format (data and end-of-file records): a file is a list of segments,
// each a base address and a block of bytes. Reached through reference-counted interfaces.

#include "foundation/base/objects/QblIntfPersistent.h"
#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Rtl {
class TStream;
class TMemoryStream;
class TStrings;
} // namespace Rtl

namespace BaseRuntime {

class EHexException : public Rtl::Exception {
public:
    using Rtl::Exception::Exception;
    const char* ClassName() const override { return "EHexException"; }
};
// Every format or consistency error.
TN_DECLARE_EXCEPTION(EBadData, EHexException);

struct zvIHexSegment : Rtl::IInterface {
    TN_INTERFACE(zvIHexSegment, "{6906FA6A-104C-4E3F-8B16-0B9A4A4918BF}");
    virtual std::uint32_t GetBaseAddress() = 0;
    // The segment's bytes; the segment owns the stream.
    virtual Rtl::TMemoryStream* GetData() = 0;
    virtual void SetBaseAddress(std::uint32_t address) = 0;
};

struct zvIHexFile : Rtl::IInterface {
    TN_INTERFACE(zvIHexFile, "{4367CC72-8BCF-4C65-B4E5-B26A93D33347}");
    virtual void Clear() = 0;
    virtual void Consolidate() = 0;
    virtual Rtl::Intf<zvIHexSegment> CreateSegment() = 0;
    virtual Rtl::Intf<zvIHexSegment> CreateSegment(std::uint32_t address) = 0;
    // Messages are appended to `errors` when it is given.
    virtual bool DataOK(Rtl::TStrings* errors) = 0;
    virtual int IndexOf(std::uint32_t address) = 0;
    virtual void LoadFromFile(const std::string& fileName) = 0;
    virtual void LoadFromStream(Rtl::TStream* stream) = 0;
    virtual void RemoveSegment(std::uint32_t address) = 0;
    virtual void SaveToFile(const std::string& fileName) = 0;
    virtual void SaveToStream(Rtl::TStream* stream) = 0;
    virtual bool SourceOK(const std::string& fileName, Rtl::TStrings* errors) = 0;
    virtual bool SourceOK(Rtl::TStream* stream, Rtl::TStrings* errors) = 0;
};

class zvTHexSegment : public TIntfPersistent, public zvIHexSegment {
    TN_CLASS(zvTHexSegment, TIntfPersistent, zvIHexSegment)
    TN_FORWARD_IINTERFACE(TIntfPersistent)
public:
    // One record holds at most this many bytes.
    static constexpr int MaxDataSize = 255;

    zvTHexSegment();
    ~zvTHexSegment() override;
    std::uint32_t GetBaseAddress() override { return FBaseAddress; }
    Rtl::TMemoryStream* GetData() override { return FData; }
    void SetBaseAddress(std::uint32_t address) override { FBaseAddress = address; }
    bool DataOK(Rtl::TStrings* errors);
    bool DataOK(std::vector<std::string>& errors);
    std::int64_t DataSize() const;

private:
    std::uint32_t FBaseAddress = 0;
    Rtl::TMemoryStream* FData = nullptr;
};

class zvTHexFile : public TIntfPersistent, public zvIHexFile {
    TN_CLASS(zvTHexFile, TIntfPersistent, zvIHexFile)
    TN_FORWARD_IINTERFACE(TIntfPersistent)
public:
    zvTHexFile() = default;
    ~zvTHexFile() override;

    void Clear() override;
    void Consolidate() override;
    Rtl::Intf<zvIHexSegment> CreateSegment() override { return CreateSegment(0); }
    Rtl::Intf<zvIHexSegment> CreateSegment(std::uint32_t address) override;
    zvTHexSegment* CreateSegmentObj() { return CreateSegmentObj(0); }
    zvTHexSegment* CreateSegmentObj(std::uint32_t address);
    bool DataOK(Rtl::TStrings* errors) override;
    bool DataOK(std::vector<std::string>& errors);
    int IndexOf(std::uint32_t address) override;
    void LoadFromFile(const std::string& fileName) override;
    void LoadFromStream(Rtl::TStream* stream) override;
    void RemoveSegment(std::uint32_t address) override;
    void SaveToFile(const std::string& fileName) override;
    void SaveToStream(Rtl::TStream* stream) override;
    bool SourceOK(const std::string& fileName, Rtl::TStrings* errors) override;
    bool SourceOK(Rtl::TStream* stream, Rtl::TStrings* errors) override;
    bool SourceOK(Rtl::TStream* stream, std::vector<std::string>& errors);
    zvTHexSegment* GetSegments(int index) const;
    int GetSegmentCount() const { return static_cast<int>(FSegments.size()); }

private:
    void SortSegments();
    std::vector<zvTHexSegment*> FSegments; // one reference each
};

} // namespace BaseRuntime
