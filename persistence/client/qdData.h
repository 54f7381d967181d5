#pragma once
// Data payloads: a data type and the bytes of a stored object or of a change note.

#include "persistence/client/qdUtil.h"

namespace BaseStore {

struct CoqdData {
    // An empty payload of type dtNone.
    static Intf<IqdData> CreateInstance();
    static Intf<IqdData> CreateInstance(TqdDataType type, const std::string& text);
    static Intf<IqdData> CreateInstance(TqdDataType type, BaseRuntime::ItcMemoryBlock* block);
};

} // namespace BaseStore
