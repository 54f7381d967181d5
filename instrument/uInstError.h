#pragma once
// The root of the instrument layer's exceptions: an exception of the model and persistence packages whose number
// defaults to 9000.

#include "persistence/uZDSystem.h"

namespace DeviceModel {

class EInstException : public BaseStore::EKORALException {
public:
    using inherited = BaseStore::EKORALException;
    using inherited::inherited;
    const char* ClassName() const override { return "EInstException"; }
    std::int32_t GetDefaultErrorNo() const override { return 9000; }
};

} // namespace DeviceModel
