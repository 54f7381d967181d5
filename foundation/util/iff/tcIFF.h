#pragma once
// IFF chunks (EA IFF 85): a 4-character id, a big-endian signed 32-bit size, the data and a pad byte to even
// length. FORM, "CAT ", LIST and PROP are group chunks: a 4-character type, then nested chunks whole. A
// chunk object holds one chunk in a memory block and offers a cursor with typed reads and appends, nested
// chunks, compressed blocks and the compressed array chunks.
//
// Scalars are big-endian except doubles and extendeds, which are stored in little-endian order; array
// elements inside compressed blocks are little-endian. Reading never goes past the end of the chunk's data,
// whatever the sizes in a damaged chunk say: such reads raise EiffRangeError or EiffConvertError.

#include "foundation/util/arrays/tcUtil.h"
#include "foundation/util/compression/tcCompression.h"
#include "foundation/util/memory/tcMemoryBlock.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace BaseRuntime {

class EiffException : public Rtl::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EiffException"; }
};
// Wrong kind of chunk or data; malformed input.
TN_DECLARE_EXCEPTION(EiffConvertError, EiffException);
// The cursor would leave the data.
TN_DECLARE_EXCEPTION(EiffRangeError, EiffException);
TN_DECLARE_EXCEPTION(EiffInternalError, EiffException);
// An operation on a chunk object that holds no chunk.
TN_DECLARE_EXCEPTION(EiffInvalidPointer, EiffException);

enum TiffSeekMode : std::uint8_t { smAbsolute, smRelative, smFromEnd };

struct ItcIFF : Rtl::IInterface {
    TN_INTERFACE(ItcIFF, "{A07B8BF2-31AF-11D4-9433-00105A73B4EC}");
    // ---- Array chunks (readers)
    virtual TtcBooleanArray GetAsBooleanArray() = 0;
    virtual TtcByteArray GetAsByteArray() = 0;
    virtual TtcDoubleArray GetAsDoubleArray() = 0;
    virtual TtcExtendedArray GetAsExtendedArray() = 0;
    virtual TtcIntegerArray GetAsIntegerArray() = 0;
    virtual TtcLongWordArray GetAsLongArray() = 0;
    virtual TtcQuadArray GetAsQuadArray() = 0;
    virtual TtcWordArray GetAsWordArray() = 0;
    // ---- The chunk and the cursor
    virtual bool GetBOT() = 0;
    // The whole chunk (header, data, pad) as a read-only view of the object's block, which becomes read-only.
    virtual Rtl::Intf<ItcMemoryBlock> GetChunk() = 0;
    // 8 + size + (size mod 2).
    virtual std::int32_t GetChunkSize() = 0;
    virtual bool GetEOT() = 0;
    virtual std::string GetHeader() = 0;
    virtual bool GetIsCAT() = 0;
    virtual bool GetIsEmpty() = 0;
    virtual bool GetIsLIST() = 0;
    virtual bool GetIsPROP() = 0;
    virtual bool GetIsSimple() = 0;
    // ---- Reading at the cursor
    virtual bool GetNextBoolean() = 0;
    virtual std::uint8_t GetNextByte() = 0;
    virtual char GetNextChar() = 0;
    virtual Rtl::Intf<ItcIFF> GetNextChunk() = 0;
    virtual double GetNextDouble() = 0;
    virtual long double GetNextExtended() = 0;
    virtual std::int32_t GetNextLong() = 0;
    virtual Rtl::Intf<ItcMemoryBlock> GetNextLPRaw() = 0;
    virtual std::string GetNextLPString() = 0;
    virtual std::int64_t GetNextQuad() = 0;
    virtual Rtl::Intf<ItcMemoryBlock> GetNextUPRaw() = 0;
    virtual std::string GetNextUPString() = 0;
    virtual std::uint16_t GetNextWord() = 0;
    virtual Rtl::Intf<ItcMemoryBlock> GetNextZIP0Raw() = 0;
    virtual std::string GetNextZIP0String() = 0;
    // ---- Array chunks (writers): each replaces the content with one array chunk
    virtual void SetAsBooleanArray(const TtcBooleanArray& value) = 0;
    virtual void SetAsByteArray(const TtcByteArray& value) = 0;
    virtual void SetAsIntegerArray(const TtcIntegerArray& value) = 0;
    virtual void SetAsLongArray(const TtcLongWordArray& value) = 0;
    virtual void SetAsQuadArray(const TtcQuadArray& value) = 0;
    virtual void SetAsWordArray(const TtcWordArray& value) = 0;
    // ---- Content
    // Takes the block itself (no copy) and decodes it.
    virtual void SetChunk(ItcMemoryBlock* block) = 0;
    // A fresh chunk: 4 characters give a simple chunk, 8 a group chunk (id and type).
    virtual void SetHeader(const std::string& header) = 0;
    // ---- Appending at the cursor
    virtual void SetNextBoolean(bool value) = 0;
    virtual void SetNextByte(std::uint8_t value) = 0;
    virtual void SetNextChar(char value) = 0;
    virtual void SetNextChunk(ItcIFF* chunk) = 0;
    virtual void SetNextDouble(double value) = 0;
    virtual void SetNextExtended(long double value) = 0;
    virtual void SetNextLong(std::int32_t value) = 0;
    virtual void SetNextLPRaw(ItcMemoryBlock* block) = 0;
    virtual void SetNextLPString(const std::string& value) = 0;
    virtual void SetNextQuad(std::int64_t value) = 0;
    virtual void SetNextUPRaw(ItcMemoryBlock* block) = 0;
    virtual void SetNextString(const std::string& value) = 0;
    virtual void SetNextWord(std::uint16_t value) = 0;
    // ---- Whole objects
    virtual void AssignIFF(ItcIFF* source) = 0;
    virtual void AssignAnsiString(const std::string& bytes) = 0;
    virtual void AssignBytes(std::span<const std::uint8_t> bytes) = 0;
    virtual void Clear() = 0;
    // A new object sharing this one's bytes read-only.
    virtual Rtl::Intf<ItcIFF> Clone() = 0;
    // The next nested chunk with exactly this header, or nil at the end (the cursor then stands at EOT).
    virtual Rtl::Intf<ItcIFF> FindChunk(const std::string& header) = 0;
    virtual void Rewind() = 0;
    // A BARZ chunk's compressed block, expanded into the stream.
    virtual void SaveToStream(Rtl::TStream* stream) = 0;
    // A BARZ chunk of the stream's whole contents.
    virtual void LoadFromStream(Rtl::TStream* stream) = 0;
    virtual void Seek(std::int32_t offset, TiffSeekMode mode) = 0;
    virtual std::int32_t Tell() = 0;
    // The chunk ends at the cursor.
    virtual void Truncate() = 0;
    // Stores the values as integer deltas of the quantum 10^Exponent where their range allows.
    virtual void WriteAsDoubleArray(const TtcDoubleArray& value, std::int32_t exponent) = 0;
    virtual void WriteAsExtendedArray(const TtcExtendedArray& value, std::int32_t exponent) = 0;
    // Appends a compressed block (scheme, reserved byte, length-prefixed payload); nil compressor: LZSS.
    virtual void WriteZIP0Raw(ItcMemoryBlock* block, ItcCompression* compressor) = 0;
    virtual void WriteZIP0String(const std::string& value, ItcCompression* compressor) = 0;
};

class TtcIFF : public Rtl::TInterfacedObject, public ItcIFF {
    TN_CLASS(TtcIFF, Rtl::TInterfacedObject, ItcIFF)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    static constexpr std::int32_t MaxLengthPrefix = 0x3FFFFFFF;

    TtcIFF();

    TtcBooleanArray GetAsBooleanArray() override;
    TtcByteArray GetAsByteArray() override;
    TtcDoubleArray GetAsDoubleArray() override;
    TtcExtendedArray GetAsExtendedArray() override;
    TtcIntegerArray GetAsIntegerArray() override;
    TtcLongWordArray GetAsLongArray() override;
    TtcQuadArray GetAsQuadArray() override;
    TtcWordArray GetAsWordArray() override;
    bool GetBOT() override;
    Rtl::Intf<ItcMemoryBlock> GetChunk() override;
    std::int32_t GetChunkSize() override;
    bool GetEOT() override;
    std::string GetHeader() override { return FHeader; }
    bool GetIsCAT() override { return IdIs("CAT "); }
    bool GetIsEmpty() override { return FEmpty; }
    bool GetIsLIST() override { return IdIs("LIST"); }
    bool GetIsPROP() override { return IdIs("PROP"); }
    bool GetIsSimple() override { return FSimple; }
    bool GetNextBoolean() override;
    std::uint8_t GetNextByte() override;
    char GetNextChar() override;
    Rtl::Intf<ItcIFF> GetNextChunk() override;
    double GetNextDouble() override;
    long double GetNextExtended() override;
    std::int32_t GetNextLong() override;
    Rtl::Intf<ItcMemoryBlock> GetNextLPRaw() override;
    std::string GetNextLPString() override;
    std::int64_t GetNextQuad() override;
    Rtl::Intf<ItcMemoryBlock> GetNextUPRaw() override;
    std::string GetNextUPString() override;
    std::uint16_t GetNextWord() override;
    Rtl::Intf<ItcMemoryBlock> GetNextZIP0Raw() override;
    std::string GetNextZIP0String() override;
    void SetAsBooleanArray(const TtcBooleanArray& value) override;
    void SetAsByteArray(const TtcByteArray& value) override;
    void SetAsIntegerArray(const TtcIntegerArray& value) override;
    void SetAsLongArray(const TtcLongWordArray& value) override;
    void SetAsQuadArray(const TtcQuadArray& value) override;
    void SetAsWordArray(const TtcWordArray& value) override;
    void SetChunk(ItcMemoryBlock* block) override;
    void SetHeader(const std::string& header) override;
    void SetNextBoolean(bool value) override;
    void SetNextByte(std::uint8_t value) override;
    void SetNextChar(char value) override;
    void SetNextChunk(ItcIFF* chunk) override;
    void SetNextDouble(double value) override;
    void SetNextExtended(long double value) override;
    void SetNextLong(std::int32_t value) override;
    void SetNextLPRaw(ItcMemoryBlock* block) override;
    void SetNextLPString(const std::string& value) override;
    void SetNextQuad(std::int64_t value) override;
    void SetNextUPRaw(ItcMemoryBlock* block) override;
    void SetNextString(const std::string& value) override;
    void SetNextWord(std::uint16_t value) override;
    void AssignIFF(ItcIFF* source) override;
    void AssignAnsiString(const std::string& bytes) override;
    void AssignBytes(std::span<const std::uint8_t> bytes) override;
    void Clear() override;
    Rtl::Intf<ItcIFF> Clone() override;
    Rtl::Intf<ItcIFF> FindChunk(const std::string& header) override;
    void Rewind() override;
    void SaveToStream(Rtl::TStream* stream) override;
    void LoadFromStream(Rtl::TStream* stream) override;
    void Seek(std::int32_t offset, TiffSeekMode mode) override;
    std::int32_t Tell() override;
    void Truncate() override;
    void WriteAsDoubleArray(const TtcDoubleArray& value, std::int32_t exponent) override;
    void WriteAsExtendedArray(const TtcExtendedArray& value, std::int32_t exponent) override;
    void WriteZIP0Raw(ItcMemoryBlock* block, ItcCompression* compressor) override;
    void WriteZIP0String(const std::string& value, ItcCompression* compressor) override;

    // The shortest length prefix of N; N above MaxLengthPrefix raises EiffConvertError.
    void SetNextLengthPrefix(std::int32_t n);
    // The block the object holds (the chunk from its id on).
    Rtl::Intf<ItcMemoryBlock> Block() const { return FBlock; }

private:
    // ---- Decoding and checks
    void DecodeChunkInformation();
    bool IdIs(const char* id);
    std::int32_t EOT() const { return static_cast<std::int32_t>(FSize - FDataStart + 8); }
    std::int64_t Left() const { return std::int64_t(EOT()) - FPosition; }
    const std::uint8_t* Data() const;
    enum TErrorKind { ekPointer, ekRange, ekConvert };
    [[noreturn]] void Raise(TErrorKind kind, const std::string& operation, const std::string& text) const;
    void CheckNotEmpty(const char* operation) const;
    // Empty, then fewer than n bytes left, then group chunk: the checks of every scalar read.
    void CheckRead(const char* operation, std::int64_t n) const;
    void CheckReadable(const char* operation) const;
    void CheckAppend(const char* operation) const;
    // ---- Reading
    const std::uint8_t* Take(const char* operation, std::int64_t n);
    std::int32_t ReadLengthPrefix();
    Rtl::Intf<ItcMemoryBlock> ReadLPRaw(const char* operation);
    Rtl::Intf<ItcMemoryBlock> ReadUPRaw(const char* operation);
    Rtl::Intf<ItcMemoryBlock> ReadZIP0Raw(const char* operation);
    // ---- Appending
    void Extend(std::int32_t n);
    void Append(const char* operation, const void* bytes, std::int64_t n);
    void CheckPrefix(std::int64_t n) const;
    void AppendLengthPrefixed(const char* operation, std::initializer_list<std::uint8_t> lead, const void* bytes,
                              std::int64_t n);
    void WriteSizeField();
    // ---- Arrays
    void ExpectHeader(const char* operation, std::initializer_list<const char*> accepted, bool rewind);
    void WriteArray(const char* id, const void* bytes, std::int64_t n);
    void WriteDeltaArray(std::int64_t minimum, std::int64_t maximum, std::int32_t exponent,
                         const std::int64_t* values, std::int32_t count);
    struct TElements;
    TElements ReadElements(const char* operation, bool withScale);

    Rtl::Intf<ItcMemoryBlock> FBlock;
    std::int32_t FDataStart = 0;
    std::string FHeader;
    std::int32_t FPosition = 0;
    bool FEmpty = true;
    bool FSimple = true;
    std::int32_t FSize = 0;
};

struct CotcIFF {
    // An empty chunk object for an empty header, else one with SetHeader(Header).
    static Rtl::Intf<ItcIFF> CreateInstance(const std::string& header = "");
    // A chunk object over the block (SetChunk).
    static Rtl::Intf<ItcIFF> CreateInstance(ItcMemoryBlock* block);
};

namespace tcIFF {

// Returns when the header is Header exactly; else Rtl::EConvertError.
void CheckIFFHeader(ItcIFF* iff, const std::string& header);
// Returns when the header is one of Headers; else Rtl::EConvertError.
void CheckIFFHeader(ItcIFF* iff, std::initializer_list<std::string> headers);
void CheckIFFHeader(ItcIFF* iff, std::span<const std::string> headers);

} // namespace tcIFF
} // namespace BaseRuntime
