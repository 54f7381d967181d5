#pragma once
// Delimited text files of model data, column by column: the delimiter of a file, the fit of a column of text
// to a column importer, and the errors of both sides.

#include "model/intDUDuvModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {

enum TDelimiterType { cidAutoDetect, cidTab, cidComma };
enum TColumnImportScore { cisBad, cisGood, cisPerfect };

using TColumnImportScores = std::vector<TColumnImportScore>;
// A column of a file: one text per data line.
using TColumnTexts = std::vector<std::string>;
// The identifier columns handed to a column importer, one slot per identifier.
using TStringsDynArray = std::vector<TColumnTexts>;

TN_DECLARE_NELKO_EXCEPTION(EColumnExporter, EEMException, 1000);
TN_DECLARE_NELKO_EXCEPTION(EColumnImporter, EEMException, 1000);
TN_DECLARE_NELKO_EXCEPTION(EColumnImporterImport, EColumnImporter, 1000);

// A failure while reading a file, with the number of lines read until then.
class EColumnImporterRead : public EColumnImporter {
public:
    using inherited = EColumnImporter;
    EColumnImporterRead(const std::string& message, std::int32_t errorNo, std::int32_t line)
        : EColumnImporter(message, errorNo, BaseRuntime::NelkoES_Warning), Line(line) {}
    const char* ClassName() const override { return "EColumnImporterRead"; }
    std::int32_t Line;
};

class EColumnImporterReadDelimiterDetect : public EColumnImporterRead {
public:
    using EColumnImporterRead::EColumnImporterRead;
    const char* ClassName() const override { return "EColumnImporterReadDelimiterDetect"; }
};

namespace intColumnImpExp {
// A header name (and a sample-editor cell) that is empty or holds a space, comma, double quote or TAB goes
// between double quotes, inner double quotes doubled.
std::string QuoteIfNeeded(const std::string& text);
} // namespace intColumnImpExp

} // namespace BaseModel
