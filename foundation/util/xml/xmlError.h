#pragma once
// The error records of the XML reader: organisation "OQTS", facility "XML".

#include "foundation/util/errors/tcError.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

enum TerrXML : std::uint8_t { E_XML_MalformedPath, E_XML_ParseFailure, W_XML_Empty, S_XML_Parsed, exUnknown };

class CoxmlError {
public:
    // The code's identifier, severity and message (the message followed by ": " and Source when Source is not
    // empty). A code beyond the table gives the INTERNALERROR warning "unknown error value".
    static Rtl::Intf<ItcError> CreateInstance(TerrXML code, const std::string& source, const std::string& id);
};

} // namespace BaseRuntime
