#pragma once
// The base classes of property objects, the property factory with its registry of kinds, and the two accessors
// that read and write a named property of an object as a variant in one call.

#include "foundation/framework/properties/intQblProperty.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Rtl {
struct TPropInfo;
}

namespace BaseRuntime {

// A field accessor that does not lie inside its owner object: the access is refused instead of being made.
using EAccessViolation = Rtl::EAccessViolation;

// Holds the owner and a copy of the description. Made through its class reference: the factory creates the
// object by the class's parameterless constructor and then calls Create, the virtual constructor.
class TQblBaseProperty : public Rtl::TInterfacedObject {
    TN_CLASS(TQblBaseProperty, Rtl::TInterfacedObject)
public:
    TQblBaseProperty() = default;
    virtual void Create(IQblPropertyAware* owner, const TQblPropData& propData);

    const Rtl::Intf<IQblPropertyAware>& Owner() const { return FOwner; }
    const TQblPropData& PropData() const { return FPropData; }

private:
    Rtl::Intf<IQblPropertyAware> FOwner;
    TQblPropData FPropData;
};

// The common behaviour of the typed classes: the checks before a value is read or written, the dispatch by
// accessor type, and the text form of the variant value. TransferValue moves one value and belongs to the
// typed classes; here it raises.
class TQblProperty : public TQblBaseProperty, public IQblProperty {
    TN_CLASS(TQblProperty, TQblBaseProperty, IQblProperty)
    TN_FORWARD_IINTERFACE(TQblBaseProperty)
public:
    TQblProperty() = default;

    // Read and written as text, through TransferValue (of a string value, in this class).
    virtual std::string GetAsString() override;
    // A string variant of GetAsString.
    virtual TObjectValue GetAsVariant() override;
    std::string GetKind() override { return PropData().Kind; }
    std::string GetName() override { return PropData().Name; }
    virtual void SetAsString(const std::string& value) override;
    // The variant's text to SetAsString.
    virtual void SetAsVariant(const TObjectValue& value) override;

    // The method references to call: the code of the description, the object the owner's GetSelf gives.
    virtual TQblMethod GetterMethod();
    virtual TQblMethod SetterMethod();
    // Moves one value (the address of a variable of the class's value type) between the property and its owner.
    virtual void TransferValue(TQblTransferDirection direction, TPropertyAccessorType accessorType,
                               const TQblMethod& method, void* value);

    // The owner's object (GetSelf); EAccessViolation when there is none.
    Rtl::TObject* OwnerObject();
    // The owner's published property of the description's name; Rtl::EPropertyError when there is none.
    const Rtl::TPropInfo* OwnerProperty(Rtl::TObject* object);
    // The storage of a field accessor, checked to lie inside the owner object (else EAccessViolation).
    void* FieldAddress(void* accessor, std::size_t size);

protected:
    // Getter check, then the transfer by getter type; EQblProperty for a write-only property.
    void ReadValue(void* value);
    // Setter check, then the transfer by setter type; EQblProperty for a read-only property. An access
    // violation gets a hint at the owner's description appended.
    void WriteValue(void* value);
};

// Kind name to property class: sorted, compared without regard to case, a second entry refused by the list.
class TPropTypeRegistry : public Rtl::TStringList {
    TN_CLASS(TPropTypeRegistry, Rtl::TStringList)
public:
    TPropTypeRegistry();
    Rtl::TClass Classes(int index) const;
    void SetClasses(int index, Rtl::TClass propertyClass);
    int AddClass(const std::string& kind, Rtl::TClass propertyClass);
};

class TQblPropertyFactory : public Rtl::TInterfacedObject, public IQblPropertyFactory {
    TN_CLASS(TQblPropertyFactory, Rtl::TInterfacedObject, IQblPropertyFactory)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TQblPropertyFactory();
    ~TQblPropertyFactory() override;

    Rtl::Intf<IQblProperty> CreateProperty(Rtl::IInterface* owner, const std::string& propName) override;
    std::int32_t RegisterPropType(const std::string& kind, Rtl::TClass propertyClass) override;
    std::int32_t UnregisterPropType(const std::string& kind) override;

    // The class registered for the kind; EQblProperty when there is none.
    Rtl::TClass FindPropType(const std::string& kind);
    const TPropTypeRegistry& Registry() const { return *FRegistry; }

private:
    Rtl::TOwned<TPropTypeRegistry> FRegistry;
};

// Reads and writes a named property of an object as a variant in one call.
class TPropAccess : public Rtl::TObject {
    TN_CLASS(TPropAccess, Rtl::TObject)
public:
    virtual TObjectValue GetValue(Rtl::IInterface* object, const std::string& propName) = 0;
    virtual void SetValue(Rtl::IInterface* object, const std::string& propName, const TObjectValue& value) = 0;
};

// Through the object's property objects (IQblPropertyAware).
class TQblPropPropAccess : public TPropAccess {
    TN_CLASS(TQblPropPropAccess, TPropAccess)
public:
    TQblPropPropAccess() = default;
    TObjectValue GetValue(Rtl::IInterface* object, const std::string& propName) override;
    void SetValue(Rtl::IInterface* object, const std::string& propName, const TObjectValue& value) override;
};

// Through the published properties of the object behind the interface (ISelfAware).
class TRTTIPropAccess : public TPropAccess {
    TN_CLASS(TRTTIPropAccess, TPropAccess)
public:
    TRTTIPropAccess() = default;
    // Interfaces as interface variants; enumerations and sets as their identifiers; the rest by value.
    TObjectValue GetValue(Rtl::IInterface* object, const std::string& propName) override;
    // Enumerations and sets from identifiers (or ordinals), the rest converted to the property's type.
    void SetValue(Rtl::IInterface* object, const std::string& propName, const TObjectValue& value) override;
};

} // namespace BaseRuntime
