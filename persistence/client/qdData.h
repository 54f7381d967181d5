#pragma once
// Data payloads, change-log entries of the archive and change logs; stored objects (entities, links) and
// cookies. Each is a counted object behind its interface, made by its factory.

#include "persistence/client/qdUtil.h"

namespace BaseStore {

struct CoqdData {
    // An empty payload of type dtNone.
    static Intf<IqdData> CreateInstance();
    static Intf<IqdData> CreateInstance(TqdDataType type, const std::string& text);
    static Intf<IqdData> CreateInstance(TqdDataType type, BaseRuntime::ItcMemoryBlock* block);
};

struct CoqdChangeLogEntry {
    static Intf<IqdChangeLogEntry> CreateInstance();
};

struct CoqdObjectChangeLog {
    static Intf<IqdObjectChangeLog> CreateInstance();
};

struct CoqdEntity {
    static Intf<IqdEntity> CreateInstance();
    static Intf<IqdEntity> CreateInstance(const std::string& id, TqdEntityType type, TqdDataType dataType);
    static Intf<IqdEntity> CreateInstance(const std::string& id, TqdEntityType type, TqdDataType dataType,
                                          const std::string& text);
    static Intf<IqdEntity> CreateInstance(const std::string& id, TqdEntityType type, TqdDataType dataType,
                                          BaseRuntime::ItcMemoryBlock* block);
    static Intf<IqdEntity> CreateInstance(const std::string& id, TqdEntityType type, IqdData* data,
                                          std::int64_t revision);
    static Intf<IqdEntity> CreateInstance(const std::string& id, TqdEntityType type, IqdData* data,
                                          std::int64_t revision, bool hasID, bool hasType, bool hasData,
                                          bool hasRevision);
    static Intf<IqdEntity> CreateInstance(const std::string& id, TqdEntityType type, IqdData* data,
                                          std::int64_t revision, const TqdLock& lock, bool hasID, bool hasType,
                                          bool hasData, bool hasRevision, bool hasLock);
};

struct CoqdLink {
    static Intf<IqdLink> CreateInstance();
    static Intf<IqdLink> CreateInstance(const std::string& id, const std::string& entityA,
                                        const std::string& entityB, TqdLinkType type, IqdData* data,
                                        std::int64_t revision);
    static Intf<IqdLink> CreateInstance(const std::string& id, const std::string& entityA,
                                        const std::string& entityB, TqdLinkType type, TqdDataType dataType,
                                        const std::string& text, std::int64_t revision);
};

struct CoqdCookie {
    static Intf<IqdCookie> CreateInstance();
    static Intf<IqdCookie> CreateInstance(const std::string& sessionID, const std::string& key,
                                          const std::string& value);
};

} // namespace BaseStore
