#include "foundation/framework/properties/impQblDefProperties.h"

#include "foundation/base/strings/zvUtils.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

#include <limits>

namespace BaseRuntime {

using namespace Rtl;

namespace {

// Moves one value of type T between a property and its owner. SetParam is the setter's parameter type;
// readRtti(object, prop) gives the published property's value, writeRtti(object, prop, value) stores it.
template <class T, class SetParam, class ReadRtti, class WriteRtti>
void Transfer(TQblProperty& self, TQblTransferDirection direction, TPropertyAccessorType accessorType,
              const TQblMethod& method, void* value, ReadRtti readRtti, WriteRtti writeRtti) {
    T& v = *static_cast<T*>(value);
    if (direction == tdFromObject) {
        switch (accessorType) {
        case atField: v = *static_cast<const T*>(self.FieldAddress(self.PropData().Getter, sizeof(T))); break;
        case atMethod: v = method.As<T()>()(); break;
        case atRTTI: {
            TObject* object = self.OwnerObject();
            readRtti(object, self.OwnerProperty(object), v);
            break;
        }
        default: break;
        }
    } else {
        switch (accessorType) {
        case atField: *static_cast<T*>(self.FieldAddress(self.PropData().Setter, sizeof(T))) = v; break;
        case atMethod:
            if constexpr (std::is_same_v<T, Intf<IInterface>>)
                method.As<void(SetParam)>()(v.get());
            else
                method.As<void(SetParam)>()(v);
            break;
        case atRTTI: {
            TObject* object = self.OwnerObject();
            writeRtti(object, self.OwnerProperty(object), v);
            break;
        }
        default: break;
        }
    }
}

template <class T>
void ReadFloat(TObject* o, const TPropInfo* p, T& v) {
    v = static_cast<T>(GetFloatProp(o, p));
}
template <class T>
void WriteFloat(TObject* o, const TPropInfo* p, const T& v) {
    SetFloatProp(o, p, static_cast<double>(v));
}
template <class T>
void ReadOrd(TObject* o, const TPropInfo* p, T& v) {
    v = static_cast<T>(GetOrdProp(o, p));
}
template <class T>
void WriteOrd(TObject* o, const TPropInfo* p, const T& v) {
    SetOrdProp(o, p, static_cast<std::int64_t>(v));
}

// A 32-bit signed decimal; an empty text is 0.
std::int32_t ParseInt32(const std::string& text) { return text.empty() ? 0 : StrToInt(text); }

double ParseFloat(const std::string& text) { return text.empty() ? 0.0 : StrToFloat(text); }

// The date-time text of GetAsString, or a shorter form of it (seconds, milliseconds or the whole time left out).
TDateTime ParseDateTime(const std::string& text) {
    static const char* const Formats[] = {"mm/dd/yyyy hh:nn:ss.zzz", "mm/dd/yyyy hh:nn:ss", "mm/dd/yyyy hh:nn",
                                          "mm/dd/yyyy"};
    if (!Trim(text).empty()) {
        for (const char* format : Formats) {
            try {
                return zvUtils::StrToDateTimeEx(format, text);
            } catch (const Exception&) {
                // the next, shorter form
            }
        }
    }
    throw EConvertError("'" + text + "' is not a valid date and time");
}

} // namespace

// ---- TQblDateTime

double TQblDateTime::GetValue() {
    double v = 0;
    ReadValue(&v);
    return v;
}
void TQblDateTime::SetValue(double value) { WriteValue(&value); }
std::string TQblDateTime::GetAsString() { return FormatDateTime("mm/dd/yyyy hh:nn:ss.zzz", GetValue()); }
void TQblDateTime::SetAsString(const std::string& value) { SetValue(ParseDateTime(value)); }
TObjectValue TQblDateTime::GetAsVariant() { return TQblProperty::GetAsVariant(); }
void TQblDateTime::SetAsVariant(const TObjectValue& value) { TQblProperty::SetAsVariant(value); }
void TQblDateTime::TransferValue(TQblTransferDirection direction, TPropertyAccessorType accessorType,
                                 const TQblMethod& method, void* value) {
    Transfer<double, double>(*this, direction, accessorType, method, value, ReadFloat<double>, WriteFloat<double>);
}

// ---- TQblInteger

std::int32_t TQblInteger::GetValue() {
    std::int32_t v = 0;
    ReadValue(&v);
    return v;
}
void TQblInteger::SetValue(std::int32_t value) { WriteValue(&value); }
std::string TQblInteger::GetAsString() { return IntToStr(GetValue()); }
void TQblInteger::SetAsString(const std::string& value) { SetValue(ParseInt32(value)); }
TObjectValue TQblInteger::GetAsVariant() { return TQblProperty::GetAsVariant(); }
void TQblInteger::SetAsVariant(const TObjectValue& value) { TQblProperty::SetAsVariant(value); }
void TQblInteger::TransferValue(TQblTransferDirection direction, TPropertyAccessorType accessorType,
                                const TQblMethod& method, void* value) {
    Transfer<std::int32_t, std::int32_t>(*this, direction, accessorType, method, value, ReadOrd<std::int32_t>,
                                         WriteOrd<std::int32_t>);
}

// ---- TQblString

std::string TQblString::GetValue() {
    std::string v;
    ReadValue(&v);
    return v;
}
void TQblString::SetValue(const std::string& value) {
    std::string v = value;
    WriteValue(&v);
}
std::string TQblString::GetAsString() { return GetValue(); }
void TQblString::SetAsString(const std::string& value) { SetValue(value); }
TObjectValue TQblString::GetAsVariant() { return TQblProperty::GetAsVariant(); }
void TQblString::SetAsVariant(const TObjectValue& value) { TQblProperty::SetAsVariant(value); }
void TQblString::TransferValue(TQblTransferDirection direction, TPropertyAccessorType accessorType,
                               const TQblMethod& method, void* value) {
    Transfer<std::string, const std::string&>(
        *this, direction, accessorType, method, value,
        [](TObject* o, const TPropInfo* p, std::string& v) { v = GetStrProp(o, p); },
        [](TObject* o, const TPropInfo* p, const std::string& v) { SetStrProp(o, p, v); });
}

// ---- TQblDouble

double TQblDouble::GetValue() {
    double v = 0;
    ReadValue(&v);
    return v;
}
void TQblDouble::SetValue(double value) { WriteValue(&value); }
std::string TQblDouble::GetAsString() { return FloatToStr(GetValue()); }
void TQblDouble::SetAsString(const std::string& value) { SetValue(ParseFloat(value)); }
TObjectValue TQblDouble::GetAsVariant() { return TObjectValue(GetValue()); }
void TQblDouble::SetAsVariant(const TObjectValue& value) { TQblProperty::SetAsVariant(value); }
void TQblDouble::TransferValue(TQblTransferDirection direction, TPropertyAccessorType accessorType,
                               const TQblMethod& method, void* value) {
    Transfer<double, double>(*this, direction, accessorType, method, value, ReadFloat<double>, WriteFloat<double>);
}

// ---- TQblInterface

Intf<IInterface> TQblInterface::GetValue() {
    Intf<IInterface> v;
    ReadValue(&v);
    return v;
}
void TQblInterface::SetValue(IInterface* value) {
    Intf<IInterface> v(value);
    WriteValue(&v);
}
std::string TQblInterface::GetAsString() { return std::string(); }
void TQblInterface::SetAsString(const std::string&) {}
TObjectValue TQblInterface::GetAsVariant() { return TObjectValue(GetValue()); }
void TQblInterface::SetAsVariant(const TObjectValue& value) {
    Intf<IInterface> v = value.IsEmpty() ? Intf<IInterface>() : value.AsInterface();
    SetValue(v.get());
}
void TQblInterface::TransferValue(TQblTransferDirection direction, TPropertyAccessorType accessorType,
                                  const TQblMethod& method, void* value) {
    Transfer<Intf<IInterface>, IInterface*>(
        *this, direction, accessorType, method, value,
        [](TObject* o, const TPropInfo* p, Intf<IInterface>& v) { v = GetInterfaceProp(o, p); },
        [](TObject* o, const TPropInfo* p, const Intf<IInterface>& v) { SetInterfaceProp(o, p, v); });
}

// ---- TQblCardinal

std::uint32_t TQblCardinal::GetValue() {
    std::uint32_t v = 0;
    ReadValue(&v);
    return v;
}
void TQblCardinal::SetValue(std::uint32_t value) { WriteValue(&value); }
std::string TQblCardinal::GetAsString() { return IntToStr(GetValue()); }
void TQblCardinal::SetAsString(const std::string& value) {
    const std::int32_t v = ParseInt32(value);
    if (v < 0) throw ERangeError(Messages::RangeError);
    SetValue(static_cast<std::uint32_t>(v));
}
TObjectValue TQblCardinal::GetAsVariant() { return TQblProperty::GetAsVariant(); }
void TQblCardinal::SetAsVariant(const TObjectValue& value) { TQblProperty::SetAsVariant(value); }
void TQblCardinal::TransferValue(TQblTransferDirection direction, TPropertyAccessorType accessorType,
                                 const TQblMethod& method, void* value) {
    Transfer<std::uint32_t, std::uint32_t>(*this, direction, accessorType, method, value, ReadOrd<std::uint32_t>,
                                           WriteOrd<std::uint32_t>);
}

// ---- TQblWord

std::uint16_t TQblWord::GetValue() {
    std::uint16_t v = 0;
    ReadValue(&v);
    return v;
}
void TQblWord::SetValue(std::uint16_t value) { WriteValue(&value); }
std::string TQblWord::GetAsString() { return IntToStr(GetValue()); }
void TQblWord::SetAsString(const std::string& value) {
    const std::int32_t v = ParseInt32(value);
    if (v < 0 || v > 65535) throw ERangeError(Messages::RangeError);
    SetValue(static_cast<std::uint16_t>(v));
}
TObjectValue TQblWord::GetAsVariant() { return TQblProperty::GetAsVariant(); }
void TQblWord::SetAsVariant(const TObjectValue& value) { TQblProperty::SetAsVariant(value); }
void TQblWord::TransferValue(TQblTransferDirection direction, TPropertyAccessorType accessorType,
                             const TQblMethod& method, void* value) {
    Transfer<std::uint16_t, std::uint16_t>(
        *this, direction, accessorType, method, value,
        [](TObject* o, const TPropInfo* p, std::uint16_t& v) { v = static_cast<std::uint16_t>(GetOrdProp(o, p) & 0xFFFF); },
        WriteOrd<std::uint16_t>);
}

// ---- TQblByteEnum

namespace {
// The enumeration type of the owner's published property of that name; null when it is not an enumeration.
PTypeInfo EnumTypeOf(TQblProperty& property) {
    TObject* object = property.Owner() ? property.Owner()->GetSelf() : nullptr;
    const TPropInfo* prop = object ? GetPropInfo(object, property.PropData().Name) : nullptr;
    return prop && prop->PropType && prop->PropType->Kind == tkEnumeration ? prop->PropType : nullptr;
}
} // namespace

std::string TQblByteEnum::OrdinalToIdent(std::int64_t ordinal) {
    PTypeInfo type = EnumTypeOf(*this);
    if (!type) return std::string();
    if (TIntToIdent map = FindIntToIdent(type)) {
        std::string ident;
        if (map(ordinal, ident)) return ident;
    }
    return GetEnumName(type, ordinal);
}

std::int64_t TQblByteEnum::IdentToOrdinal(const std::string& ident) {
    PTypeInfo type = EnumTypeOf(*this);
    if (!type) return -1;
    if (TIdentToInt map = FindIdentToInt(type)) {
        std::int64_t value;
        if (map(ident, value)) return value;
    }
    return GetEnumValue(type, ident);
}

std::uint8_t TQblByteEnum::GetValue() {
    std::uint8_t v = 0;
    ReadValue(&v);
    return v;
}
void TQblByteEnum::SetValue(std::uint8_t value) { WriteValue(&value); }
std::string TQblByteEnum::GetAsString() { return OrdinalToIdent(GetValue()); }
void TQblByteEnum::SetAsString(const std::string& value) {
    const std::int64_t ordinal = IdentToOrdinal(value);
    if (ordinal >= 0) SetValue(static_cast<std::uint8_t>(ordinal));
}
TObjectValue TQblByteEnum::GetAsVariant() { return TQblProperty::GetAsVariant(); }
void TQblByteEnum::SetAsVariant(const TObjectValue& value) { TQblProperty::SetAsVariant(value); }
void TQblByteEnum::TransferValue(TQblTransferDirection direction, TPropertyAccessorType accessorType,
                                 const TQblMethod& method, void* value) {
    Transfer<std::uint8_t, std::uint8_t>(
        *this, direction, accessorType, method, value,
        [this](TObject* o, const TPropInfo* p, std::uint8_t& v) {
            const std::string ident = GetEnumProp(o, p);
            if (ident.empty()) return;
            const std::int64_t ordinal = IdentToOrdinal(ident);
            if (ordinal >= 0) v = static_cast<std::uint8_t>(ordinal);
        },
        [](TObject* o, const TPropInfo* p, const std::uint8_t& v) { SetEnumProp(o, p, GetEnumName(p->PropType, v)); });
}

// ---- TQblExtended

long double TQblExtended::GetValue() {
    long double v = 0;
    ReadValue(&v);
    return v;
}
void TQblExtended::SetValue(long double value) { WriteValue(&value); }
std::string TQblExtended::GetAsString() { return FloatToStr(static_cast<double>(GetValue())); }
void TQblExtended::SetAsString(const std::string& value) { SetValue(ParseFloat(value)); }
TObjectValue TQblExtended::GetAsVariant() { return TObjectValue(static_cast<double>(GetValue())); }
void TQblExtended::SetAsVariant(const TObjectValue& value) { TQblProperty::SetAsVariant(value); }
void TQblExtended::TransferValue(TQblTransferDirection direction, TPropertyAccessorType accessorType,
                                 const TQblMethod& method, void* value) {
    Transfer<long double, long double>(*this, direction, accessorType, method, value, ReadFloat<long double>,
                                       WriteFloat<long double>);
}

// ---- PF

namespace impQblDefProperties {

const Intf<IQblPropertyFactory>& PF() {
    static const Intf<IQblPropertyFactory> factory = [] {
        Intf<IQblPropertyFactory> f(New<TQblPropertyFactory>());
        f->RegisterPropType("TDateTime", &TQblDateTime::StaticClass());
        f->RegisterPropType("Integer", &TQblInteger::StaticClass());
        f->RegisterPropType("String", &TQblString::StaticClass());
        f->RegisterPropType("Double", &TQblDouble::StaticClass());
        f->RegisterPropType("IInterface", &TQblInterface::StaticClass());
        f->RegisterPropType("Cardinal", &TQblCardinal::StaticClass());
        f->RegisterPropType("Word", &TQblWord::StaticClass());
        f->RegisterPropType("TEnumeration", &TQblByteEnum::StaticClass());
        f->RegisterPropType("Extended", &TQblExtended::StaticClass());
        return f;
    }();
    return factory;
}

namespace {
// Made when the library loads, as the unit's initialisation did.
const bool FactoryMade = (PF(), true);
} // namespace

} // namespace impQblDefProperties

} // namespace BaseRuntime
