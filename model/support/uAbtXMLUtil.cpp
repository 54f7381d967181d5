/*
 * Reads single child elements of an XML record through the reader's ripper and raises the records'
 * index errors. StandsOn answers false for a null reader; the other functions use the reader
 * unchecked, so they need one that is not null.
 */
#include "model/support/uAbtXMLUtil.h"

#include "model/intDUDuvModel.h"
#include "platform/rtl/Exceptions.h"

#include <array>

namespace BaseModelSupport::uAbtXMLUtil {

bool StandsOn(IxmlReader* reader, const std::string& name) {
    return reader && reader->GetIsValid() && reader->GetTagName() == name &&
           !reader->GetIsEmptyTag();
}

std::string ChildText(IxmlReader* reader, const std::string& child) {
    std::string value;
    const std::array<std::string, 1> path = {child};
    reader->GetRipper()->RipAsString(path, value, "");
    return value;
}

double ChildFloat(IxmlReader* reader, const std::string& child) {
    const std::array<std::string, 1> path = {child};
    return reader->GetRipper()->RipAsDouble(path, 0);
}

std::int32_t ChildInt32(IxmlReader* reader, const std::string& child) {
    const std::array<std::string, 1> path = {child};
    // Reading 64 bits first lets a number such as 3000000000 be seen and refused instead of being
    // cut to a wrong 32-bit value.
    const std::int64_t v = reader->GetRipper()->RipAsInt64(path, 0);
    if (v < INT32_MIN || v > INT32_MAX) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return static_cast<std::int32_t>(v);
}

Rtl::Intf<IxmlReader> Child(IxmlReader* reader, const std::string& child) {
    Rtl::Intf<IxmlReader> result;
    const std::array<std::string, 1> path = {child};
    reader->GetRipper()->RipNode(path, result);
    return result;
}

std::int32_t ChildCount(IxmlReader* reader) { return reader->GetChildCount(); }

Rtl::Intf<IxmlReader> ChildAt(IxmlReader* reader, std::int32_t index) { return reader->GetChild(index); }

// Control never comes back from here, so an index check can call this and go straight on to the
// item access.
void RaiseIndexError(const std::string& className, std::int32_t errorNo) {
    throw BaseModel::EEMException(className + ".GetItem: Index out of bounds.", errorNo,
                                  BaseRuntime::NelkoES_Warning);
}

} // namespace BaseModelSupport::uAbtXMLUtil
