#pragma once
// The root of the instrument layer's exceptions: a framework exception whose number defaults to 9000.

#include "foundation/framework/system/uNelkoSystem.h"

namespace DeviceModel {

class EInstException : public BaseRuntime::ENelkoException {
public:
    using inherited = BaseRuntime::ENelkoException;
    using inherited::inherited;
    const char* ClassName() const override { return "EInstException"; }
    std::int32_t GetDefaultErrorNo() const override { return 9000; }
};

} // namespace DeviceModel
