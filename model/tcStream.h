#pragma once
// Numeric arrays, matrices and cubes stored as single text values of the keyed object stream: the array goes into
// a compressed chunk of the utility library's chunk format and the chunk's bytes are written as Base64 text, so
// that every model class stores its arrays the same way.

#include "foundation/base/streams/intSerializer.h"
#include "persistence/uZDSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseRuntime {
struct ItcVecFloatPair;
}

namespace BaseModel::tcStream {

using TCardinalDynArray = std::vector<std::uint32_t>;
using TDoubleMatrix = std::vector<std::vector<double>>;
using TBooleanMatrix = std::vector<std::vector<bool>>;

// The exponent that keeps doubles raw (lossless).
constexpr std::int32_t RawExponent = 2147483647;

void WriteArray(const std::string& name, const BaseRuntime::TDoubleDynArray& value, BaseRuntime::IQblStreamWriter* writer);
// An empty or absent value gives an empty array.
void ReadArray(const std::string& name, BaseRuntime::TDoubleDynArray& value, BaseRuntime::IQblStreamReader* reader);
void WriteArray(const std::string& name, const TCardinalDynArray& value, BaseRuntime::IQblStreamWriter* writer);
void ReadArray(const std::string& name, TCardinalDynArray& value, BaseRuntime::IQblStreamReader* reader);
void WriteArray(const std::string& name, const BaseRuntime::TIntegerDynArray& value, BaseRuntime::IQblStreamWriter* writer);
void ReadArray(const std::string& name, BaseRuntime::TIntegerDynArray& value, BaseRuntime::IQblStreamReader* reader);
// A list of Boolean "item" values.
void WriteArray(const std::string& name, const BaseRuntime::TBooleanDynArray& value, BaseRuntime::IQblStreamWriter* writer);
void ReadArray(const std::string& name, BaseRuntime::TBooleanDynArray& value, BaseRuntime::IQblStreamReader* reader);

// Doubles are kept as whole multiples of 10^exponent where they fit.
void WriteMatrix(const std::string& name, const TDoubleMatrix& value, std::int32_t exponent,
                 BaseRuntime::IQblStreamWriter* writer);
void ReadMatrix(const std::string& name, TDoubleMatrix& value, BaseRuntime::IQblStreamReader* reader);
void WriteMatrix(const std::string& name, const TBooleanMatrix& value, BaseRuntime::IQblStreamWriter* writer);
void ReadMatrix(const std::string& name, TBooleanMatrix& value, BaseRuntime::IQblStreamReader* reader);
void WriteFloatCube(const std::string& name, const BaseStore::TFloatCube& value, std::int32_t exponent,
                    BaseRuntime::IQblStreamWriter* writer);
void ReadFloatCube(const std::string& name, BaseStore::TFloatCube& value, BaseRuntime::IQblStreamReader* reader);
// A missing pair writes an empty text; an empty text reads as a new empty pair.
void WriteVecFloatPair(const std::string& name, BaseRuntime::ItcVecFloatPair* value, std::int32_t exponent,
                       BaseRuntime::IQblStreamWriter* writer);
void ReadVecFloatPair(const std::string& name, Rtl::Intf<BaseRuntime::ItcVecFloatPair>& value,
                      BaseRuntime::IQblStreamReader* reader);

} // namespace BaseModel::tcStream
