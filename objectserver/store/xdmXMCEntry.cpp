/*
 * Turns a path tag into a metadata entry, and maps value types to the labels, table names and
 * aliases from which the cache's SQL is put together.
 */
#include "objectserver/store/xdmXMCEntry.h"

#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/SysUtils.h"

namespace Vantor4 {

TxdmXMLMetadataEntry::TxdmXMLMetadataEntry(std::int32_t entryId, const std::string& uid, const std::string& tag,
                                           TxdmLMetadataType cacheType)
    : FEntryId(entryId), FCacheType(cacheType), FTag(tag), FUID(Rtl::Trim(uid)) {
    FPath = BaseRuntime::CoxmlPath::CreateInstance(tag);
    // An invalid path, or a valid one that does not point at an attribute, keeps the defaults:
    // xmsTagValue as the source and an empty attribute name. Nothing is raised for a bad tag, so a
    // caller that cares has to test the path itself.
    if (FPath->GetIsValid() && FPath->GetValueLocation() == BaseRuntime::xpsAttribute) {
        FSource = xmsAttributeValue;
        FAttributeName = FPath->GetAttribute();
    }
}

Rtl::Intf<BaseRuntime::IxmlPath> TxdmXMLMetadataEntry::Path() { return FPath; }

namespace xdmXMCEntry {

TxdmLMetadataType TypeFromLetter(const std::string& letter) {
    if (letter == "Z") return ctDateTime;
    if (letter == "N") return ctNumeric;
    return ctText;
}

std::string TypeName(TxdmLMetadataType type) {
    switch (type) {
    case ctNumeric: return "numeric";
    case ctDateTime: return "date/time";
    default: return "text";
    }
}

std::string ValueTable(TxdmLMetadataType type) {
    switch (type) {
    case ctNumeric: return "xmc_numeric";
    case ctDateTime: return "xmc_datetime";
    default: return "xmc_text";
    }
}

std::string TableAlias(TxdmLMetadataType type) {
    switch (type) {
    case ctNumeric: return "xmcn";
    case ctDateTime: return "xmcd";
    default: return "xmct";
    }
}

} // namespace xdmXMCEntry

} // namespace Vantor4
