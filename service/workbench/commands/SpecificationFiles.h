#pragma once
// The command specification files the R&D pages read (one per component, and the controllers' common one), made
// from the command tables, so that what they describe is what the tables send: a command's number, name and
// reply values, and for each argument its default and the values it takes.

#include <cstdint>
#include <string>
#include <vector>

namespace CommandWorkbench {

// The XML text of the component's specification file (a controller's names the common file as its base); empty for
// an id without a table.
std::string SpecificationDocument(std::int32_t compId);
// The common file of the controllers: their shared commands and the generic one.
std::string CommonSpecificationDocument();
// Writes every component's file and the common one into the folder; returns the file names written.
std::vector<std::string> WriteSpecificationFiles(const std::string& folder);

} // namespace CommandWorkbench
