/*
 * Writes one element of a legacy tag path as XML, with the attribute name and value included as
 * far as the match type calls for them.
 */
#include "persistence/client/qdTagOld.h"

#include "foundation/util/xml/tcXML.h"

using namespace BaseRuntime;

namespace BaseStore {

namespace qdTagOld {
std::string TagPathElementToXML(const TqdTagPathElement& element, bool root)
{
    std::string content = tcXML::BuildXMLStr("TagName", element.TagName);
    // pmTag leaves both attribute fields out, even if they are filled in the record.
    if (element.MatchType == pmTagAttrName || element.MatchType == pmAll)
        content += tcXML::BuildXMLStr("AttrName", element.AttrName);
    if (element.MatchType == pmAll)
        content += tcXML::BuildXMLStr("AttrValue", element.AttrValue);
    if (!root)
        return tcXML::OpenTag("tag") + content + tcXML::CloseTag("tag");
    const std::string names[] = {"root"};
    const std::string values[] = {"true"};
    return tcXML::OpenTag("tag", names, values) + content + tcXML::CloseTag("tag");
}
} // namespace qdTagOld

} // namespace BaseStore
