#pragma once
// The component table: each component id (the four controller boards, the eight firmware modules) with the
// XML file that documents its commands and, for the controllers, the common file of what they share; and the
// descriptions of a command and one of its parameters read from those files.

#include "platform/rtl/Exceptions.h"

#include <array>
#include <cstdint>
#include <string>

namespace CommandWorkbench {

TN_DECLARE_EXCEPTION(ECommandSpecification, Rtl::Exception);

struct TCompIdXMLRec {
    std::int32_t CompId;
    const char* SpecFile;
    const char* BaseSpecFile; // empty for the modules
};

extern const std::array<TCompIdXMLRec, 12> CompIdToXMLMap;

// The file names of the first row with the id; empty for an id no row holds.
std::string GetSpecFileName(std::int32_t compId);
std::string GetBaseSpecFileName(std::int32_t compId);

// The folder the specification files are read from (default: the program's folder).
std::string SpecificationFolder();
void SetSpecificationFolder(const std::string& folder);

// Fills what the files describe of the command and its parameter, looking from the component's file along its
// baseClassSpecification chain to the first file holding the command; what is not found keeps the caller's
// value. A chain that comes back to a file already read ends there. Raises ECommandSpecification "Loading <file>
// failed!" for a file that cannot be read.
void GetDescriptionsFor(std::int32_t compId, std::int32_t commandNr, const std::string& paramName,
                        std::string& commandDescription, std::string& unit, std::string& defaultValue,
                        std::string& paramDescription);

} // namespace CommandWorkbench
