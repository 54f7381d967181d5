#pragma once
// The platform's variant: a value that carries its own type (empty, null, numbers, currency, dates, text,
// interfaces, arrays) and converts between them by the platform's rules. Numbers in text are read and written
// with "." whatever the locale.

#include "platform/rtl/Interface.h"
#include "platform/rtl/RtlTypes.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace Rtl {

using TVarType = std::uint16_t;
inline constexpr TVarType varEmpty = 0x0000;
inline constexpr TVarType varNull = 0x0001;
inline constexpr TVarType varSmallint = 0x0002;
inline constexpr TVarType varInteger = 0x0003;
inline constexpr TVarType varSingle = 0x0004;
inline constexpr TVarType varDouble = 0x0005;
inline constexpr TVarType varCurrency = 0x0006;
inline constexpr TVarType varDate = 0x0007;
inline constexpr TVarType varOleStr = 0x0008;
inline constexpr TVarType varDispatch = 0x0009;
inline constexpr TVarType varError = 0x000A;
inline constexpr TVarType varBoolean = 0x000B;
inline constexpr TVarType varVariant = 0x000C;
inline constexpr TVarType varUnknown = 0x000D;
inline constexpr TVarType varShortInt = 0x0010;
inline constexpr TVarType varByte = 0x0011;
inline constexpr TVarType varWord = 0x0012;
inline constexpr TVarType varLongWord = 0x0013;
inline constexpr TVarType varInt64 = 0x0014;
inline constexpr TVarType varString = 0x0100;
inline constexpr TVarType varTypeMask = 0x0FFF;
// Combined with an element type: an array of that type (varArray | varVariant holds variants).
inline constexpr TVarType varArray = 0x2000;

// The platform's name of a variant type ("Integer", "String", ...; "Array Variant" for an array of variants);
// "Unknown type" for others.
std::string VarTypeAsText(TVarType type);

class Variant;

namespace detail {
struct VarArrayData;
// Owns an array's bounds and elements; copying copies the elements, so arrays in variants are values.
class VarArrayHolder {
public:
    VarArrayHolder() noexcept = default;
    explicit VarArrayHolder(VarArrayData* data) noexcept; // takes ownership
    VarArrayHolder(const VarArrayHolder& other);
    VarArrayHolder(VarArrayHolder&& other) noexcept;
    VarArrayHolder& operator=(const VarArrayHolder& other);
    VarArrayHolder& operator=(VarArrayHolder&& other) noexcept;
    ~VarArrayHolder();
    VarArrayData* get() const noexcept { return FData; }

private:
    VarArrayData* FData = nullptr; // owned
};
} // namespace detail

class Variant {
public:
    Variant() noexcept = default; // Unassigned (empty)
    Variant(bool value) noexcept : FType(varBoolean), FInt(value ? 1 : 0) {}
    Variant(std::int32_t value) noexcept : FType(varInteger), FInt(value) {}
    Variant(long value) noexcept : FType(varInt64), FInt(value) {}
    Variant(long long value) noexcept : FType(varInt64), FInt(value) {}
    Variant(std::uint32_t value) noexcept : FType(varLongWord), FInt(value) {}
    Variant(double value) noexcept : FType(varDouble), FDbl(value) {}
    Variant(float value) noexcept : FType(varSingle), FDbl(value) {}
    Variant(Currency value) noexcept : FType(varCurrency), FInt(value.Scaled) {}
    Variant(const char* value) : FType(varString), FStr(value ? value : "") {}
    Variant(std::string value) noexcept : FType(varString), FStr(std::move(value)) {}
    Variant(std::string_view value) : FType(varString), FStr(value) {}
    // An interface variant (varUnknown); a null reference gives an empty variant.
    Variant(Intf<IInterface> value) noexcept;

    static Variant Null() {
        Variant v;
        v.FType = varNull;
        return v;
    }
    static Variant Unassigned() { return Variant(); }
    static Variant FromDate(TDateTime value) {
        Variant v(value);
        v.FType = varDate;
        return v;
    }
    // An integer of one of the sized integer types (varSmallint, varShortInt, varByte, varWord, varLongWord,
    // varInteger, varInt64); raises EVariantOverflowError when the value does not fit.
    static Variant FromInteger(std::int64_t value, TVarType type);
    static Variant FromError(std::int32_t code) {
        Variant v(code);
        v.FType = varError;
        return v;
    }

    TVarType VarType() const noexcept { return FType; }
    bool IsNull() const noexcept { return FType == varNull; }
    bool IsEmpty() const noexcept { return FType == varEmpty; }
    bool IsNumeric() const noexcept; // an integer, floating point, currency or Boolean value
    bool IsString() const noexcept { return FType == varString || FType == varOleStr; }
    bool IsArray() const noexcept { return (FType & varArray) != 0; }

    // Arrays. Dimensions count from 1; bounds and indexes are those given at creation. A dimension that does
    // not exist or an index out of its bounds raises EVariantBadIndexError; a variant that holds no array
    // raises EVariantInvalidArgError.
    int DimCount() const noexcept; // 0 when the variant holds no array
    int LowBound(int dim) const;
    int HighBound(int dim) const;
    // An element: one index per dimension (a wrong count raises EVariantBadIndexError).
    Variant GetElement(std::span<const int> indices) const;
    Variant GetElement(std::initializer_list<int> indices) const;
    Variant GetElement(int index) const;
    // Stores a value; a typed array converts it to its element type by the platform's rules.
    void PutElement(std::span<const int> indices, const Variant& value);
    void PutElement(std::initializer_list<int> indices, const Variant& value);
    void PutElement(int index, const Variant& value);

    // Conversions by the platform's rules. Empty gives 0, False or the empty text; Null and values that do
    // not convert raise EVariantTypeCastError "Could not convert variant of type (<from>) into type (<to>)";
    // numbers that do not fit raise EVariantOverflowError.
    std::int32_t AsInteger() const;
    std::int64_t AsInt64() const;
    double AsDouble() const;
    bool AsBoolean() const;
    std::string AsString() const;
    Currency AsCurrency() const;
    TDateTime AsDate() const;
    Intf<IInterface> AsInterface() const;
    // The value converted to another variant type.
    Variant AsType(TVarType type) const;

    // The platform's loose equality: Null equals only Null; Empty equals the zero of the other side; numbers
    // compare by value whatever their types; text compares exactly, and with a number by the number it reads
    // as; interfaces by identity; arrays of the same dimensions and bounds element by element (an array never
    // equals a single value). Never raises.
    friend bool operator==(const Variant& a, const Variant& b);

private:
    friend Variant VarArrayCreate(std::span<const int> bounds, TVarType varType);
    const detail::VarArrayData& ArrayData() const;
    std::size_t ElementOffset(std::span<const int> indices) const;
    [[noreturn]] void CastError(TVarType target) const;
    [[noreturn]] void OverflowError(TVarType target) const;
    TVarType FType = varEmpty;
    std::int64_t FInt = 0; // integers, Boolean (0/1), currency (scaled), error codes
    double FDbl = 0;       // single, double, date
    std::string FStr;
    Intf<IInterface> FIntf;
    detail::VarArrayHolder FArray; // arrays only
};

inline Variant Null() { return Variant::Null(); }
inline Variant Unassigned() { return Variant(); }
inline bool VarIsNull(const Variant& v) { return v.IsNull(); }
inline bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
inline TVarType VarType(const Variant& v) { return v.VarType(); }
// The text of the value; Null gives the empty text.
std::string VarToStr(const Variant& v);
Variant VarAsType(const Variant& v, TVarType type);

// A new array: `bounds` holds a low and a high bound per dimension (a high bound one below the low bound gives
// an empty dimension); `varType` is the element type (varVariant for variants; not varString, varEmpty or
// varNull). Raises EVariantArrayCreateError for bounds or a type it cannot hold. Elements start as Empty,
// or the zero (empty text) of a typed array.
Variant VarArrayCreate(std::span<const int> bounds, TVarType varType);
Variant VarArrayCreate(std::initializer_list<int> bounds, TVarType varType);
// A one-dimensional array of variants from 0 holding the values.
Variant VarArrayOf(std::initializer_list<Variant> values);
inline bool VarIsArray(const Variant& v) { return v.IsArray(); }
inline int VarArrayDimCount(const Variant& v) { return v.DimCount(); }
inline int VarArrayLowBound(const Variant& v, int dim) { return v.LowBound(dim); }
inline int VarArrayHighBound(const Variant& v, int dim) { return v.HighBound(dim); }
inline Variant VarArrayGet(const Variant& v, std::span<const int> indices) { return v.GetElement(indices); }
inline Variant VarArrayGet(const Variant& v, std::initializer_list<int> indices) { return v.GetElement(indices); }
inline void VarArrayPut(Variant& v, const Variant& value, std::span<const int> indices) { v.PutElement(indices, value); }
inline void VarArrayPut(Variant& v, const Variant& value, std::initializer_list<int> indices) {
    v.PutElement(indices, value);
}

// Date text used by variant conversions: "yyyy-mm-dd" with " hh:nn:ss" (and ".zzz") when there is a time.
std::string DateTimeToStr(TDateTime value);
bool TryStrToDateTime(std::string_view text, TDateTime& value);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

} // namespace Rtl
