#pragma once
// The nine property classes registered with the global property factory, by kind:
//   "TDateTime" TQblDateTime (double, days)    "Integer" TQblInteger (int32)    "String" TQblString
//   "Double" TQblDouble                         "IInterface" TQblInterface        "Cardinal" TQblCardinal (uint32)
//   "Word" TQblWord (uint16)                    "TEnumeration" TQblByteEnum (one byte: an enumeration's ordinal)
//   "Extended" TQblExtended (long double)

#include "foundation/framework/properties/impQblPropFactory.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

// The declarations every typed class shares: its interface's value accessors and the property operations.
#define TN_QBL_PROPERTY_CLASS(Cls, I, ValueType, ParamType)                                                \
    TN_CLASS(Cls, TQblProperty, I)                                                                         \
    TN_FORWARD_IINTERFACE(TQblProperty)                                                                    \
public:                                                                                                    \
    Cls() = default;                                                                                       \
    std::string GetAsString() override;                                                                    \
    TObjectValue GetAsVariant() override;                                                                  \
    std::string GetKind() override { return TQblProperty::GetKind(); }                                    \
    std::string GetName() override { return TQblProperty::GetName(); }                                    \
    void SetAsString(const std::string& value) override;                                                   \
    void SetAsVariant(const TObjectValue& value) override;                                                 \
    ValueType GetValue() override;                                                                         \
    void SetValue(ParamType value) override;                                                               \
    void TransferValue(TQblTransferDirection direction, TPropertyAccessorType accessorType,               \
                       const TQblMethod& method, void* value) override;                                    \
                                                                                                           \
private:

// Text: "mm/dd/yyyy hh:nn:ss.zzz"; read back by the platform's date-time parser (month/day/year, the time
// optional). Variants through the text.
class TQblDateTime : public TQblProperty, public IQblDateTime {
    TN_QBL_PROPERTY_CLASS(TQblDateTime, IQblDateTime, double, double)
};

// Decimal text; an empty text reads as 0. Variants through the text.
class TQblInteger : public TQblProperty, public IQblInteger {
    TN_QBL_PROPERTY_CLASS(TQblInteger, IQblInteger, std::int32_t, std::int32_t)
};

class TQblString : public TQblProperty, public IQblString {
    TN_QBL_PROPERTY_CLASS(TQblString, IQblString, std::string, const std::string&)
};

// The general float text (15 significant digits); an empty text reads as 0. Float variants out, text in.
class TQblDouble : public TQblProperty, public IQblDouble {
    TN_QBL_PROPERTY_CLASS(TQblDouble, IQblDouble, double, double)
};

// No text (empty out, ignored in); interface variants both ways.
class TQblInterface : public TQblProperty, public IQblInterface {
    TN_QBL_PROPERTY_CLASS(TQblInterface, IQblInterface, Rtl::Intf<Rtl::IInterface>, Rtl::IInterface*)
};

// Unsigned decimal text out; in, a 32-bit signed decimal (so that text above 2147483647 is a conversion
// error and a negative value a range error).
class TQblCardinal : public TQblProperty, public IQblCardinal {
    TN_QBL_PROPERTY_CLASS(TQblCardinal, IQblCardinal, std::uint32_t, std::uint32_t)
};

// Decimal text; in, a value outside 0 to 65535 is a range error.
class TQblWord : public TQblProperty, public IQblWord {
    TN_QBL_PROPERTY_CLASS(TQblWord, IQblWord, std::uint16_t, std::uint16_t)
};

// The ordinal of an enumeration; its type is that of the owner's published enumeration property of the same
// name. Text is the identifier (the type's registered identifier map first); an unknown identifier leaves the
// value unchanged.
class TQblByteEnum : public TQblProperty, public IQblByteEnum {
    TN_QBL_PROPERTY_CLASS(TQblByteEnum, IQblByteEnum, std::uint8_t, std::uint8_t)
public:
    // The ordinal's identifier; empty without an enumeration type.
    std::string OrdinalToIdent(std::int64_t ordinal);
    // The identifier's ordinal; -1 when unknown or without an enumeration type.
    std::int64_t IdentToOrdinal(const std::string& ident);
};

// The general float text; an empty text reads as 0. Float variants out, text in.
class TQblExtended : public TQblProperty, public IQblExtended {
    TN_QBL_PROPERTY_CLASS(TQblExtended, IQblExtended, long double, long double)
};

#undef TN_QBL_PROPERTY_CLASS

namespace impQblDefProperties {
// The global property factory, made with the nine classes registered on first use and released when the
// library unloads.
const Rtl::Intf<IQblPropertyFactory>& PF();
} // namespace impQblDefProperties

} // namespace BaseRuntime
