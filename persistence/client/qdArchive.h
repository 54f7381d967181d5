#pragma once
// Change-log entries of the archive (one archived revision of an object) and the change log of an object.

#include "persistence/client/qdUtil.h"

namespace BaseStore {

struct CoqdChangeLogEntry {
    static Intf<IqdChangeLogEntry> CreateInstance();
};

struct CoqdObjectChangeLog {
    static Intf<IqdObjectChangeLog> CreateInstance();
};

} // namespace BaseStore
