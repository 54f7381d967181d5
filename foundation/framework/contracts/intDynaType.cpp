#include "foundation/framework/contracts/intDynaType.h"

#include "foundation/base/objects/QblDataList.h"

#include <cstdlib>
#include <cstring>

namespace BaseRuntime::intDynaType {

using namespace Rtl;

namespace {

// The registry of property types, made when the library loads and released when it unloads.
Intf<IQblInterfaceList>& PropertyTypes() {
    static Intf<IQblInterfaceList> types = [] {
        Intf<IQblInterfaceList> list(New<TQblInterfaceList>());
        list->SetDuplicates(dupAccept);
        return list;
    }();
    return types;
}
const bool RegistryMade = (PropertyTypes(), true);

void CheckSupports(TClass cls, const TGUID& iid, const char* interfaceName) {
    CheckFmt(cls && cls->Supports(iid), "The property type class specified (%s) doesn't support the %s interface!",
             {cls ? std::string(cls->ClassName()) : std::string("nil"), interfaceName});
}

// An instance of the class as the interface; the object is freed when it lacks it.
template <class I>
Intf<I> Instantiate(TClass cls) {
    TObject* object = cls->Create();
    Intf<I> result = object->GetInterface<I>();
    if (!result) object->Free();
    return result;
}

[[noreturn]] void RangeError() { throw ERangeError(Messages::RangeError); }

std::int32_t ReadInt32(const TDynaByteArray& bytes, std::size_t& pos) {
    if (bytes.size() < 4 || pos > bytes.size() - 4) RangeError();
    std::int32_t v;
    std::memcpy(&v, bytes.data() + pos, 4);
    pos += 4;
    return v;
}

void WriteInt32(TDynaByteArray& bytes, std::size_t& pos, std::int32_t v) {
    std::memcpy(bytes.data() + pos, &v, 4);
    pos += 4;
}

} // namespace

void Check(bool condition, const std::string& message) {
    if (!condition) throw EDynaType(message);
}

void CheckFmt(bool condition, const std::string& format, std::initializer_list<Core::TFormatArg> arguments) {
    if (!condition) throw EDynaType(Core::Format(format, arguments));
}

Intf<IPropertyType> FindPropertyType(const std::string& name) {
    Intf<IQblInterfaceList>& types = PropertyTypes();
    for (std::int32_t i = 0; i < types->GetCount(); ++i) {
        Intf<IPropertyType> type = Supports<IPropertyType>(types->GetInterfaces(i));
        if (type && SameText(type->GetName(), name)) return type;
    }
    return {};
}

std::int32_t PropertyTypeCount() { return PropertyTypes()->GetCount(); }

Intf<IPropertyType> RegisterPropertyType(const std::string& name, TClass typeClass, TClass defClass, TClass propClass,
                                         std::int32_t setting) {
    Check(!FindPropertyType(name), "A property type with name " + name + " already exists!");
    CheckSupports(typeClass, IPropertyType::IID, "IPropertyType");
    CheckSupports(defClass, IPropertyDef::IID, "IPropertyDef");
    CheckSupports(propClass, IProperty::IID, "IProperty");
    Intf<IPropertyType> type = Instantiate<IPropertyType>(typeClass);
    type->SetName(name);
    type->SetDefClass(defClass);
    type->SetPropClass(propClass);
    type->SetSetting(setting);
    PropertyTypes()->AddInterface(type.get());
    return type;
}

void UnregisterPropertyType(const std::string& name) {
    if (Intf<IPropertyType> type = FindPropertyType(name)) PropertyTypes()->RemoveInterface(type.get());
}

Intf<IPropertyDef> CreatePropertyDef(const std::string& typeName, IClassDef* classDef) {
    Intf<IPropertyType> type = FindPropertyType(typeName);
    Check(static_cast<bool>(type), "Could not find a property type with name " + typeName);
    TClass defClass = type->GetDefClass();
    Intf<IPropertyDef> def = defClass ? Instantiate<IPropertyDef>(defClass) : Intf<IPropertyDef>();
    Check(static_cast<bool>(def), "PropertyDefClass doesn't implement IPropertyDef!");
    def->SetPropertyType(type.get());
    def->SetPrimitiveType(type->GetPrimitiveType());
    def->SetSize(type->GetSize());
    def->SetDefaultValue(type->GetDefaultValue());
    def->SetClassDef(classDef);
    return def;
}

Intf<IClassDef> CreateClassDef() {
    TClass cls = FindClass("TDynaClassDef");
    CheckFmt(cls->Supports(IClassDef::IID),
             "The property type class specified (%s) doesn't support the IClassDef interface!", {"TDynaClassDef"});
    return Instantiate<IClassDef>(cls);
}

TObjectData* NewObjectData() { return new TObjectData(); }

void ResizeBlock(TObjectData& data, std::int32_t size) {
    if (size < 0) RangeError();
    if (size == 0) {
        std::free(data.Block);
        data.Block = nullptr;
    } else {
        auto* block = static_cast<std::uint8_t*>(std::realloc(data.Block, static_cast<std::size_t>(size)));
        if (!block) throw EOutOfMemory("Out of memory");
        if (size > data.BlockSize) std::memset(block + data.BlockSize, 0, static_cast<std::size_t>(size - data.BlockSize));
        data.Block = block;
    }
    data.BlockSize = size;
}

void CopyObjectData(const TObjectData& source, TObjectData& target, bool deep) {
    if (!deep) {
        target = source;
        return;
    }
    if (&source == &target) return;
    target.Integers = source.Integers;
    ResizeBlock(target, source.BlockSize);
    if (source.BlockSize > 0) std::memcpy(target.Block, source.Block, static_cast<std::size_t>(source.BlockSize));
}

void DisposeObjectData(TObjectData* data) {
    if (!data) return;
    std::free(data->Block);
    delete data;
}

void ObjectDataToArray(const TObjectData& data, TDynaByteArray& bytes, const void* header, std::int32_t headerSize) {
    const std::int32_t h = header && headerSize > 0 ? headerSize : 0;
    const auto n = static_cast<std::int32_t>(data.Integers.size());
    const std::int32_t s = data.Block ? data.BlockSize : 0;
    bytes.assign(static_cast<std::size_t>(h) + 4 * static_cast<std::size_t>(n) + static_cast<std::size_t>(s) + 12, 0);
    std::size_t pos = 0;
    WriteInt32(bytes, pos, h);
    if (h > 0) std::memcpy(bytes.data() + pos, header, static_cast<std::size_t>(h));
    pos += static_cast<std::size_t>(h);
    WriteInt32(bytes, pos, n);
    if (n > 0) std::memcpy(bytes.data() + pos, data.Integers.data(), 4 * static_cast<std::size_t>(n));
    pos += 4 * static_cast<std::size_t>(n);
    WriteInt32(bytes, pos, s);
    if (s > 0) std::memcpy(bytes.data() + pos, data.Block, static_cast<std::size_t>(s));
}

void ArrayToObjectData(const TDynaByteArray& bytes, TObjectData& data, void* header, std::int32_t headerSize) {
    // Every size is checked against the array before anything is changed.
    std::size_t pos = 0;
    const std::int32_t h = ReadInt32(bytes, pos);
    if (h < 0 || static_cast<std::size_t>(h) > bytes.size() - pos) RangeError();
    const std::size_t headerAt = pos;
    const std::size_t copy = headerSize < 0 ? static_cast<std::size_t>(h) : static_cast<std::size_t>(headerSize);
    if (header && copy > bytes.size() - headerAt) RangeError();
    pos += static_cast<std::size_t>(h);
    const std::int32_t n = ReadInt32(bytes, pos);
    if (n < 0 || 4 * static_cast<std::uint64_t>(n) > bytes.size() - pos) RangeError();
    const std::size_t integersAt = pos;
    pos += 4 * static_cast<std::size_t>(n);
    const std::int32_t s = ReadInt32(bytes, pos);
    if (s < 0 || static_cast<std::size_t>(s) > bytes.size() - pos) RangeError();

    if (header && copy > 0) std::memcpy(header, bytes.data() + headerAt, copy);
    data.Integers.resize(static_cast<std::size_t>(n));
    if (n > 0) std::memcpy(data.Integers.data(), bytes.data() + integersAt, 4 * static_cast<std::size_t>(n));
    ResizeBlock(data, s);
    if (s > 0) std::memcpy(data.Block, bytes.data() + pos, static_cast<std::size_t>(s));
}

void ArrayToObjectData(const TDynaByteArray& bytes, TObjectData& data) { ArrayToObjectData(bytes, data, nullptr, 0); }

} // namespace BaseRuntime::intDynaType
