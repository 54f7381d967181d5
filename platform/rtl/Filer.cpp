#include "platform/rtl/Filer.h"

#include "platform/rtl/Float80.h"

#include <cmath>
#include <cstring>

namespace Rtl {

namespace {

const char* const InvalidPropValue = "Invalid property value";

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < s.size()) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            n = 2;
        } else if ((c >> 4) == 14 && i + 2 < s.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
            n = 3;
        } else if ((c >> 3) == 30 && i + 3 < s.size()) {
            cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
            n = 4;
        }
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

bool IsDateTime(PTypeInfo type) { return type->Name == "TDateTime"; }

TPropValue GetValue(TObject* instance, const TPropInfo& prop) {
    TPropValue v;
    prop.Getter(instance, v);
    return v;
}

// Whether the value must be written: it differs from the ancestor's (when there is one with that property) or,
// without ancestor, from the property's default.
bool Differs(const TPropInfo& prop, const TPropValue& v, TPersistent* ancestor, TPropValue* ancestorValue) {
    const TPropInfo* other = ancestor ? GetPropInfo(ancestor, prop.Name) : nullptr;
    if (other && other->Getter) {
        *ancestorValue = GetValue(ancestor, *other);
        const TPropValue& a = *ancestorValue;
        switch (prop.PropType->Kind) {
        case tkFloat:
            return v.Float != a.Float;
        case tkString:
        case tkLString:
        case tkWString:
            return v.Str != a.Str;
        default:
            return v.Ord != a.Ord;
        }
    }
    switch (prop.PropType->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
        return !prop.HasDefault || v.Ord != prop.Default;
    case tkInt64:
        return prop.HasDefault ? v.Ord != prop.Default : v.Ord != 0;
    case tkFloat:
        return v.Float != 0;
    case tkString:
    case tkLString:
    case tkWString:
        return !v.Str.empty();
    case tkClass:
        return v.Ord != 0;
    default:
        return false;
    }
}

} // namespace

// ---- TWriter

void TWriter::WriteValue(TValueType value) {
    const auto b = static_cast<std::uint8_t>(value);
    Write(&b, 1);
}

void TWriter::WriteStr(std::string_view value) {
    const auto n = static_cast<std::uint8_t>(std::min<std::size_t>(value.size(), 255));
    Write(&n, 1);
    Write(value.data(), n);
}

void TWriter::WriteLittle(std::uint64_t value, int bytes) {
    std::uint8_t b[8];
    for (int i = 0; i < bytes; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
    Write(b, bytes);
}

void TWriter::WriteInteger(std::int64_t value) {
    if (value >= -128 && value <= 127) {
        WriteValue(vaInt8);
        WriteLittle(static_cast<std::uint64_t>(value), 1);
    } else if (value >= -32768 && value <= 32767) {
        WriteValue(vaInt16);
        WriteLittle(static_cast<std::uint64_t>(value), 2);
    } else if (value >= INT32_MIN && value <= INT32_MAX) {
        WriteValue(vaInt32);
        WriteLittle(static_cast<std::uint64_t>(value), 4);
    } else {
        WriteValue(vaInt64);
        WriteLittle(static_cast<std::uint64_t>(value), 8);
    }
}

void TWriter::WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }

void TWriter::WriteString(std::string_view value) {
    if (value.size() <= 255) {
        WriteValue(vaString);
        WriteStr(value);
        return;
    }
    WriteValue(vaLString);
    WriteLittle(value.size(), 4);
    Write(value.data(), static_cast<std::int64_t>(value.size()));
}

void TWriter::WriteWideString(std::string_view utf8) {
    const std::u16string w = Utf8ToUtf16(utf8);
    WriteValue(vaWString);
    WriteLittle(w.size(), 4);
    for (char16_t c : w) WriteLittle(c, 2);
}

void TWriter::WriteUTF8Str(std::string_view value) {
    WriteValue(vaUTF8String);
    WriteLittle(value.size(), 4);
    Write(value.data(), static_cast<std::int64_t>(value.size()));
}

void TWriter::WriteFloat(long double value) {
    WriteValue(vaExtended);
    std::uint8_t b[10];
    ExtendedToBytes(value, b);
    Write(b, 10);
}

void TWriter::WriteSingle(float value) {
    WriteValue(vaSingle);
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    WriteLittle(bits, 4);
}

void TWriter::WriteCurrency(std::int64_t scaled) {
    WriteValue(vaCurrency);
    WriteLittle(static_cast<std::uint64_t>(scaled), 8);
}

void TWriter::WriteDate(double value) {
    WriteValue(vaDate);
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    WriteLittle(bits, 8);
}

void TWriter::WriteIdent(std::string_view ident) {
    if (SameText(ident, "False")) {
        WriteValue(vaFalse);
    } else if (SameText(ident, "True")) {
        WriteValue(vaTrue);
    } else if (SameText(ident, "nil")) {
        WriteValue(vaNil);
    } else if (SameText(ident, "Null")) {
        WriteValue(vaNull);
    } else {
        WriteValue(vaIdent);
        WriteStr(ident);
    }
}

void TWriter::WriteSet(PTypeInfo setType, std::uint32_t bits) {
    WriteValue(vaSet);
    PTypeInfo element = setType ? setType->Data.CompType : nullptr;
    for (int i = 0; i < 32; ++i)
        if (bits & (std::uint32_t{1} << i)) WriteStr(element ? GetEnumName(element, i) : std::to_string(i));
    WriteStr("");
}

void TWriter::WriteBinary(const void* data, std::int32_t size) {
    WriteValue(vaBinary);
    WriteLittle(static_cast<std::uint32_t>(size), 4);
    Write(data, size);
}

void TWriter::WritePropName(std::string_view name) { WriteStr(FPropPath + std::string(name)); }

void TWriter::DefineProperty(const std::string& name, const TReaderProc&, const TWriterProc& writeData, bool hasData) {
    if (!hasData || !writeData) return;
    WritePropName(name);
    writeData(*this);
}

void TWriter::DefineBinaryProperty(const std::string& name, const TStreamProc&, const TStreamProc& writeData,
                                   bool hasData) {
    if (!hasData || !writeData) return;
    WritePropName(name);
    TMemoryStream block;
    writeData(block);
    WriteBinary(block.Memory(), static_cast<std::int32_t>(block.Size()));
}

void TWriter::WriteProperty(TPersistent* instance, const TPropInfo& prop) {
    if (!prop.Getter || !prop.PropType) return;
    const TTypeKind kind = prop.PropType->Kind;
    const TPropValue v = GetValue(instance, prop);
    TPropValue a;
    if (kind == tkClass) {
        auto* obj = reinterpret_cast<TObject*>(static_cast<std::intptr_t>(v.Ord));
        auto* comp = obj && obj->Is<TComponent>() ? static_cast<TComponent*>(obj) : nullptr;
        if (comp && comp->Owner() == instance) return; // a part of the object itself, not a value
        if (obj && !comp && obj->Is<TPersistent>()) {
            // The persistent object's own values, named after the property.
            TPersistent* saved = Ancestor;
            const TPropInfo* other = Ancestor ? GetPropInfo(Ancestor, prop.Name) : nullptr;
            TObject* ancestorObj = other && other->Getter && other->PropType->Kind == tkClass
                                       ? reinterpret_cast<TObject*>(static_cast<std::intptr_t>(GetValue(Ancestor, *other).Ord))
                                       : nullptr;
            Ancestor = ancestorObj && ancestorObj->Is<TPersistent>() ? static_cast<TPersistent*>(ancestorObj) : nullptr;
            const std::string path = FPropPath;
            FPropPath += prop.Name + ".";
            try {
                WriteProperties(static_cast<TPersistent*>(obj));
            } catch (...) {
                FPropPath = path;
                Ancestor = saved;
                throw;
            }
            FPropPath = path;
            Ancestor = saved;
            return;
        }
        if (!prop.Setter || !Differs(prop, v, Ancestor, &a)) return;
        WritePropName(prop.Name);
        if (!comp)
            WriteValue(vaNil);
        else
            WriteIdent(comp->Name());
        return;
    }
    if (!prop.Setter || !Differs(prop, v, Ancestor, &a)) return;
    switch (kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkInt64:
        WritePropName(prop.Name);
        WriteInteger(v.Ord);
        break;
    case tkEnumeration:
        WritePropName(prop.Name);
        if (prop.PropType == BooleanTypeInfo())
            WriteBoolean(v.Ord != 0);
        else
            WriteIdent(GetEnumName(prop.PropType, v.Ord));
        break;
    case tkSet:
        WritePropName(prop.Name);
        WriteSet(prop.PropType, static_cast<std::uint32_t>(v.Ord));
        break;
    case tkFloat:
        WritePropName(prop.Name);
        if (IsDateTime(prop.PropType))
            WriteDate(v.Float);
        else if (prop.PropType->Data.FloatType == ftSingle)
            WriteSingle(static_cast<float>(v.Float));
        else if (prop.PropType->Data.FloatType == ftCurr)
            WriteCurrency(std::llround(v.Float * 10000.0));
        else
            WriteFloat(v.Float);
        break;
    case tkString:
    case tkLString:
        WritePropName(prop.Name);
        WriteString(v.Str);
        break;
    case tkWString:
        WritePropName(prop.Name);
        WriteWideString(v.Str);
        break;
    default:
        break; // variants, interfaces and events are not kept in the stream
    }
}

void TWriter::WriteProperties(TPersistent* instance) {
    if (const TPropertyTable* table = GetPropertyTable(instance->ClassType()))
        for (const TPropInfo* prop : table->Items()) WriteProperty(instance, *prop);
    instance->DefineProperties(this);
}

void TWriter::WriteComponent(TComponent* component) {
    WriteStr(component->ClassName());
    WriteStr(component->Name());
    WriteProperties(component);
    WriteListEnd();
    if (component == Root) {
        auto* ancestorRoot = Ancestor && Ancestor->Is<TComponent>() ? static_cast<TComponent*>(Ancestor) : nullptr;
        for (int i = 0; i < component->ComponentCount(); ++i) {
            TComponent* child = component->Components(i);
            TPersistent* saved = Ancestor;
            Ancestor = ancestorRoot ? ancestorRoot->FindComponent(child->Name()) : nullptr;
            WriteComponent(child);
            Ancestor = saved;
        }
    }
    WriteListEnd();
}

void TWriter::WriteRootComponent(TComponent* root, TComponent* ancestor) {
    Root = root;
    Ancestor = ancestor;
    WriteComponent(root);
}

// ---- TReader

TValueType TReader::ReadValue() {
    std::uint8_t b = 0;
    Read(&b, 1);
    if (b > vaUTF8String) throw EReadError(InvalidPropValue);
    return static_cast<TValueType>(b);
}

TValueType TReader::NextValue() {
    const TValueType v = ReadValue();
    FStream->Seek(-1, soFromCurrent);
    return v;
}

bool TReader::EndOfList() {
    std::uint8_t b = 0;
    Read(&b, 1);
    FStream->Seek(-1, soFromCurrent);
    return b == vaNull;
}

void TReader::CheckValue(TValueType expected) {
    if (ReadValue() != expected) PropValueError();
}

void TReader::PropValueError() { throw EReadError(InvalidPropValue); }

std::string TReader::ReadStr() {
    std::uint8_t n = 0;
    Read(&n, 1);
    std::string s(n, '\0');
    Read(s.data(), n);
    return s;
}

namespace {
std::uint64_t Little(const std::uint8_t* b, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
    return v;
}
} // namespace

std::int64_t TReader::ReadInt64() {
    std::uint8_t b[8];
    switch (ReadValue()) {
    case vaInt8:
        Read(b, 1);
        return static_cast<std::int8_t>(b[0]);
    case vaInt16:
        Read(b, 2);
        return static_cast<std::int16_t>(Little(b, 2));
    case vaInt32:
        Read(b, 4);
        return static_cast<std::int32_t>(Little(b, 4));
    case vaInt64:
        Read(b, 8);
        return static_cast<std::int64_t>(Little(b, 8));
    default:
        PropValueError();
    }
}

std::int32_t TReader::ReadInteger() {
    const std::int64_t v = ReadInt64();
    if (v < INT32_MIN || v > INT32_MAX) PropValueError();
    return static_cast<std::int32_t>(v);
}

bool TReader::ReadBoolean() {
    const TValueType v = ReadValue();
    if (v != vaTrue && v != vaFalse) PropValueError();
    return v == vaTrue;
}

std::string TReader::ReadString() {
    std::uint8_t b[4];
    switch (ReadValue()) {
    case vaString:
        return ReadStr();
    case vaLString:
    case vaUTF8String: {
        Read(b, 4);
        std::string s(static_cast<std::size_t>(Little(b, 4)), '\0');
        Read(s.data(), static_cast<std::int64_t>(s.size()));
        return s;
    }
    case vaWString: {
        Read(b, 4);
        std::u16string w(static_cast<std::size_t>(Little(b, 4)), u'\0');
        for (char16_t& c : w) {
            std::uint8_t u[2];
            Read(u, 2);
            c = static_cast<char16_t>(u[0] | (u[1] << 8));
        }
        return Utf16ToUtf8(w);
    }
    default:
        PropValueError();
    }
}

long double TReader::ReadFloat() {
    switch (NextValue()) {
    case vaExtended: {
        ReadValue();
        std::uint8_t b[10];
        Read(b, 10);
        return BytesToExtended(b);
    }
    case vaSingle:
        return ReadSingle();
    case vaDate:
        return ReadDate();
    default:
        return static_cast<long double>(ReadInt64());
    }
}

float TReader::ReadSingle() {
    if (NextValue() != vaSingle) return static_cast<float>(ReadFloat());
    ReadValue();
    std::uint8_t b[4];
    Read(b, 4);
    const auto bits = static_cast<std::uint32_t>(Little(b, 4));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::int64_t TReader::ReadCurrency() {
    if (NextValue() != vaCurrency) return std::llround(ReadFloat() * 10000.0L);
    ReadValue();
    std::uint8_t b[8];
    Read(b, 8);
    return static_cast<std::int64_t>(Little(b, 8));
}

double TReader::ReadDate() {
    if (NextValue() != vaDate) return static_cast<double>(ReadFloat());
    ReadValue();
    std::uint8_t b[8];
    Read(b, 8);
    const std::uint64_t bits = Little(b, 8);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

std::string TReader::ReadIdent() {
    switch (ReadValue()) {
    case vaIdent:
        return ReadStr();
    case vaFalse:
        return "False";
    case vaTrue:
        return "True";
    case vaNil:
        return "nil";
    case vaNull:
        return "Null";
    default:
        PropValueError();
    }
}

std::uint32_t TReader::ReadSet(PTypeInfo setType) {
    CheckValue(vaSet);
    PTypeInfo element = setType ? setType->Data.CompType : nullptr;
    std::uint32_t bits = 0;
    for (std::string name = ReadStr(); !name.empty(); name = ReadStr()) {
        const std::int64_t v = element ? GetEnumValue(element, name) : -1;
        if (v < 0 || v > 31) throw EReadError("Invalid property element: " + name);
        bits |= std::uint32_t{1} << v;
    }
    return bits;
}

std::vector<std::uint8_t> TReader::ReadBinary() {
    CheckValue(vaBinary);
    std::uint8_t b[4];
    Read(b, 4);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(Little(b, 4)));
    Read(data.data(), static_cast<std::int64_t>(data.size()));
    return data;
}

void TReader::SkipValue() {
    switch (NextValue()) {
    case vaList:
        ReadValue();
        while (!EndOfList()) SkipValue();
        ReadListEnd();
        break;
    case vaCollection:
        ReadValue();
        while (!EndOfList()) {
            if (NextValue() != vaList) ReadInt64(); // the item's order
            ReadListBegin();
            while (!EndOfList()) {
                ReadStr();
                SkipValue();
            }
            ReadListEnd();
        }
        ReadListEnd();
        break;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
        ReadInt64();
        break;
    case vaExtended:
    case vaSingle:
    case vaDate:
        ReadFloat();
        break;
    case vaCurrency:
        ReadCurrency();
        break;
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String:
        ReadString();
        break;
    case vaIdent:
    case vaFalse:
    case vaTrue:
    case vaNil:
    case vaNull:
        ReadIdent();
        break;
    case vaBinary:
        ReadBinary();
        break;
    case vaSet:
        ReadSet(nullptr);
        break;
    }
}

void TReader::DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc&, bool) {
    if (FPropHandled || !readData || !SameText(name, FPropName)) return;
    readData(*this);
    FPropHandled = true;
}

void TReader::DefineBinaryProperty(const std::string& name, const TStreamProc& readData, const TStreamProc&, bool) {
    if (FPropHandled || !readData || !SameText(name, FPropName)) return;
    const std::vector<std::uint8_t> data = ReadBinary();
    TMemoryStream block;
    block.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    block.SetPosition(0);
    readData(block);
    FPropHandled = true;
}

void TReader::ReadPropValue(TPersistent* instance, const TPropInfo& prop) {
    switch (prop.PropType->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
        SetOrdProp(instance, &prop, ReadInteger());
        break;
    case tkInt64:
        SetInt64Prop(instance, &prop, ReadInt64());
        break;
    case tkEnumeration:
        if (prop.PropType == BooleanTypeInfo()) {
            SetOrdProp(instance, &prop, ReadBoolean() ? 1 : 0);
        } else {
            const std::int64_t v = GetEnumValue(prop.PropType, ReadIdent());
            if (v < 0) PropValueError();
            SetOrdProp(instance, &prop, v);
        }
        break;
    case tkSet:
        SetOrdProp(instance, &prop, ReadSet(prop.PropType));
        break;
    case tkFloat:
        if (IsDateTime(prop.PropType))
            SetFloatProp(instance, &prop, ReadDate());
        else if (prop.PropType->Data.FloatType == ftCurr)
            SetFloatProp(instance, &prop, static_cast<double>(ReadCurrency()) / 10000.0);
        else
            SetFloatProp(instance, &prop, static_cast<double>(ReadFloat()));
        break;
    case tkString:
    case tkLString:
    case tkWString:
        SetStrProp(instance, &prop, ReadString());
        break;
    case tkClass:
        if (NextValue() == vaNil) {
            ReadValue();
            SetObjectProp(instance, &prop, nullptr);
        } else {
            // Resolved by name once the whole stream is read: the component may come later in it.
            FFixups.push_back({instance, &prop, ReadIdent()});
        }
        break;
    default:
        PropValueError();
    }
}

void TReader::ReadProperty(TPersistent* instance) {
    const std::string fullName = ReadStr();
    std::string_view rest = fullName;
    TPersistent* obj = instance;
    for (std::size_t dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.')) {
        const TPropInfo* prop = GetPropInfo(obj, rest.substr(0, dot));
        TObject* sub = prop && prop->Getter && prop->PropType->Kind == tkClass ? GetObjectProp(obj, prop) : nullptr;
        if (!sub || !sub->Is<TPersistent>()) throw EReadError("Property " + fullName + " does not exist");
        obj = static_cast<TPersistent*>(sub);
        rest.remove_prefix(dot + 1);
    }
    if (const TPropInfo* prop = GetPropInfo(obj, rest); prop && prop->Setter) {
        ReadPropValue(obj, *prop);
        return;
    }
    FPropName = std::string(rest);
    FPropHandled = false;
    obj->DefineProperties(this);
    if (!FPropHandled) throw EReadError("Property " + fullName + " does not exist");
}

void TReader::ReadProperties(TPersistent* instance) {
    while (!EndOfList()) ReadProperty(instance);
    ReadListEnd();
}

TComponent* TReader::ReadComponent(TComponent* component, TComponent* owner) {
    const std::string className = ReadStr();
    const std::string name = ReadStr();
    if (!component) {
        TComponent* existing = owner ? owner->FindComponent(name) : nullptr;
        if (existing && SameText(existing->ClassName(), className)) {
            component = existing;
        } else {
            TObject* obj = FindClass(className)->Create();
            if (!obj->Is<TComponent>()) {
                obj->Free();
                throw EReadError("Class " + className + " is not a component");
            }
            component = static_cast<TComponent*>(obj);
            try {
                if (owner) owner->InsertComponent(component);
                component->SetName(name);
            } catch (...) {
                component->Free();
                throw;
            }
        }
    } else if (component->Name().empty() && !name.empty()) {
        component->SetName(name);
    }
    component->SetLoading();
    FLoaded.push_back(component);
    ReadProperties(component);
    while (!EndOfList()) ReadComponent(nullptr, Root ? Root : component);
    ReadListEnd();
    return component;
}

void TReader::ReadRootComponent(TComponent* root) {
    Root = root;
    FFixups.clear();
    FLoaded.clear();
    ReadComponent(root, nullptr);
    for (const TFixup& f : FFixups) {
        TComponent* target = SameText(root->Name(), f.Name) ? root : root->FindComponent(f.Name);
        if (!target) throw EReadError("Invalid property value: no component " + f.Name);
        SetObjectProp(f.Instance, f.Prop, target);
    }
    FFixups.clear();
    std::vector<TComponent*> loaded;
    loaded.swap(FLoaded);
    for (TComponent* c : loaded) c->Loaded();
}

} // namespace Rtl
