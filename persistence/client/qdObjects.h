/*
 * Declares the factories through which callers get entities and links as counted interface
 * references, while the implementing classes stay hidden in the source file. An object can be
 * created empty and filled through its interface, or in one call from text, a memory block or a
 * ready payload.
 */
#pragma once
// Stored objects: entities and links, with their data, revision, lock and archive information.

#include "persistence/client/qdArchive.h"
#include "persistence/client/qdData.h"

namespace BaseStore {

struct CoqdEntity {
    static Intf<IqdEntity> CreateInstance();
    static Intf<IqdEntity> CreateInstance(const std::string& id, TqdEntityType type, TqdDataType dataType);
    // The object has no revision of its own until SetRevision is called.
    static Intf<IqdEntity> CreateInstance(const std::string& id, TqdEntityType type, TqdDataType dataType,
                                          const std::string& text);
    static Intf<IqdEntity> CreateInstance(const std::string& id, TqdEntityType type, TqdDataType dataType,
                                          BaseRuntime::ItcMemoryBlock* block);
    // The payload is shared with the caller, not copied, so later changes to it show in the
    // entity.
    static Intf<IqdEntity> CreateInstance(const std::string& id, TqdEntityType type, IqdData* data,
                                          std::int64_t revision);
    // The flags tell a missing value from a default one: with hasRevision false, the revision
    // argument is ignored.
    static Intf<IqdEntity> CreateInstance(const std::string& id, TqdEntityType type, IqdData* data,
                                          std::int64_t revision, bool hasID, bool hasType, bool hasData,
                                          bool hasRevision);
    static Intf<IqdEntity> CreateInstance(const std::string& id, TqdEntityType type, IqdData* data,
                                          std::int64_t revision, const TqdLock& lock, bool hasID, bool hasType,
                                          bool hasData, bool hasRevision, bool hasLock);
};

struct CoqdLink {
    static Intf<IqdLink> CreateInstance();
    // Null data is allowed and gives an empty payload.
    static Intf<IqdLink> CreateInstance(const std::string& id, const std::string& entityA,
                                        const std::string& entityB, TqdLinkType type, IqdData* data,
                                        std::int64_t revision);
    static Intf<IqdLink> CreateInstance(const std::string& id, const std::string& entityA,
                                        const std::string& entityB, TqdLinkType type, TqdDataType dataType,
                                        const std::string& text, std::int64_t revision);
};

} // namespace BaseStore
