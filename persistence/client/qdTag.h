#pragma once
// Tags of the server's XML metadata cache: which node or attribute of stored XML documents is indexed under
// which id and type, as an object with its XML form, and the legacy tag records with their path elements.

#include "persistence/client/qdUtil.h"

namespace BaseStore {

struct CoqdTag {
    // An empty tag; with a text, the tag read from its XML form.
    static Intf<IqdTag> CreateInstance(const std::string& xml = "");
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

namespace qdTag {
// "text", "numeric", "date/time", "invalid".
std::string TagTypeName(TqdTagType type);
TqdTagType TagTypeOfName(const std::string& name);
} // namespace qdTag

} // namespace BaseStore
