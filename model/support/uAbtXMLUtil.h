#pragma once
// What the ABT records share when they read their XML forms and report index errors.

#include "foundation/util/xml/tcXML.h"

#include <cstdint>
#include <string>

namespace BaseModelSupport::uAbtXMLUtil {

using BaseRuntime::IxmlReader;

// The reader stands on an element of exactly that name that is not an empty-element tag.
bool StandsOn(IxmlReader* reader, const std::string& name);
// The child's trimmed text; empty when missing or an empty-element tag.
std::string ChildText(IxmlReader* reader, const std::string& child);
// The child's number; 0 when missing or not a number.
double ChildFloat(IxmlReader* reader, const std::string& child);
// The child's 64-bit integer (0 when missing or not one), which must fit 32 bits (Rtl::ERangeError).
std::int32_t ChildInt32(IxmlReader* reader, const std::string& child);
// A reader on the first child of that name; on none when there is none.
Rtl::Intf<IxmlReader> Child(IxmlReader* reader, const std::string& child);
// The element's child elements in document order, without moving the reader's own cursor.
std::int32_t ChildCount(IxmlReader* reader);
Rtl::Intf<IxmlReader> ChildAt(IxmlReader* reader, std::int32_t index);

// EEMException "<class>.GetItem: Index out of bounds." with that number, severity warning.
[[noreturn]] void RaiseIndexError(const std::string& className, std::int32_t errorNo);

} // namespace BaseModelSupport::uAbtXMLUtil
