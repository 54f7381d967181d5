#pragma once
// The legacy form of tags: records of an id, a type and a path of elements, and the facade's commands on them.

#include "persistence/client/qdUtil.h"

namespace BaseStore {

enum TqdPathMatchType : std::uint8_t { pmTag, pmTagAttrName, pmAll };
struct TqdTagPathElement {
    std::string AttrName;
    std::string AttrValue;
    TqdPathMatchType MatchType = pmTag;
    std::string TagName;
};
using TqdTagPath = std::vector<TqdTagPathElement>;
struct TqdTagEntry {
    bool Rooted = false;
    bool Valid = false;
    std::string ID;
    TqdTagType TagType = ttInvalid;
    TqdTagPath Path;
};
using TqdTagList = std::vector<TqdTagEntry>;
struct TqdReadTagResult {
    Intf<ItcError> Error;
    TqdTagEntry Entry;
};

// The legacy tag commands of the facade.
struct IqdLegacyCommands : Rtl::IInterface {
    TN_INTERFACE(IqdLegacyCommands, "{6C1E2B7A-3D41-4F0E-9B52-0A7E1C3D5F13}");
    virtual void CreateTag(const TqdTagEntry& entry, Intf<ItcError>& error) = 0;
    virtual void CreateTags(const TqdTagList& entries, TqdErrors& errors, Intf<ItcError>& error) = 0;
    virtual void TagList(TqdTagList& tags, Intf<ItcError>& error) = 0;
};

namespace qdTagOld {
// An element "tag" (attribute root="true" when Root) holding TagName, AttrName for pmTagAttrName and pmAll,
// AttrValue for pmAll.
std::string TagPathElementToXML(const TqdTagPathElement& element, bool root);
} // namespace qdTagOld

} // namespace BaseStore
