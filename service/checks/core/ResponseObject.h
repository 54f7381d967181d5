#pragma once
// Unit ResponseObject: a value a check hands to another, either an object (not owned) or a plain value.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"

namespace CheckCore {

class TResponseObject : public Rtl::TPersistent {
    TN_CLASS(TResponseObject, Rtl::TPersistent)
public:
    Rtl::TObject* ValueAsReferenceType() const { return FReferenceTypeValue; }
    void SetValueAsReferenceType(Rtl::TObject* value) { FReferenceTypeValue = value; }
    const Rtl::Variant& ValueAsValueType() const { return FValueTypeValue; }
    void SetValueAsValueType(const Rtl::Variant& value) { FValueTypeValue = value; }
    bool IsReferenceType() const { return FReferenceTypeValue != nullptr; }
    bool IsValueType() const { return FReferenceTypeValue == nullptr; }

private:
    Rtl::TObject* FReferenceTypeValue = nullptr;
    Rtl::Variant FValueTypeValue;
};

} // namespace CheckCore
