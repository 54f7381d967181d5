#pragma once
// Tags of the server's XML metadata cache: which node or attribute of stored XML documents is indexed under
// which id and type, as an object with its XML form.

#include "persistence/client/qdUtil.h"

namespace BaseStore {

struct CoqdTag {
    // An empty tag; with a text, the tag read from its XML form.
    static Intf<IqdTag> CreateInstance(const std::string& xml = "");
};

namespace qdTag {
// "text", "numeric", "date/time", "invalid".
std::string TagTypeName(TqdTagType type);
TqdTagType TagTypeOfName(const std::string& name);
} // namespace qdTag

} // namespace BaseStore
