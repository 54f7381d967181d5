#pragma once
// The enumerations shared by the readers of the older carousel software's files (ABT records, ABT file, FLO
// file). Ordinals are stored in files and compared, so the order of every enumeration is binding. A value read
// from a file without a range check may hold an ordinal outside its enumeration: every table and look-up
// below treats such an ordinal as the enumeration's unknown value.

#include <cstdint>
#include <string>

namespace BaseModelSupport {

enum TAbtSegmentMode : std::uint8_t { abtsmNone, abtsmSingle, abtsmContinuous, abtsmStep, abtsmUnknown };

enum TAbtProgramFluor : std::uint8_t { abtpfOne, abtpfF1, abtpfF2, abtpfF3, abtpfUnknown };

enum TAbtProgramType : std::uint8_t {
    abtptRegular,
    abtptAutorun,
    abtptMeltingCurves,
    abtptQuant,
    abtptCalibration,
    abtptUnknown
};

enum TAbtSampleType : std::uint8_t { abtstUnknown, abtstStandard, abtstNegative, abtstPositive };

// abtmUnknown stands in the middle (ordinal 5), not last.
enum TAbtQVMethod : std::uint8_t {
    abtmThreshold,
    abtmFirstN,
    abtmRegion,
    abtm2ndDerivative,
    abtmPolygon,
    abtmUnknown,
    abtmFirstNAuto,
    abtm1stDerivative,
    abtmMany
};

// The same thirteen axes in the same order as the legacy program records' y axes; abt_frF2bF1 and abt_frF3bF1
// are the axes over the background of F1.
enum TAbtYAxis : std::uint8_t {
    abt_frF1,
    abt_frF2,
    abt_frF3,
    abt_frF1F2,
    abt_frF1F3,
    abt_frF2F1,
    abt_frF2F3,
    abt_frF3F1,
    abt_frF3F2,
    abt_frF2bF1,
    abt_frF3bF1,
    abt_frNone,
    abt_frUnknown
};

// How a section body is collected by the line reader.
enum TAbtSectionConfig : std::uint8_t {
    abtSingleLine,
    abtMultiLineOptPostTag,
    abtMultiLinePostTag,
    abtMultiLineNoFirstLine,
    abtMultiLineFirstLine
};

// ---- Tokens of the XML forms. An ordinal outside its enumeration gives "unknown"; a token that is not one of
// the listed ones (compared exactly) gives the unknown value.

std::string SegmentModeToken(TAbtSegmentMode value);
TAbtSegmentMode SegmentModeFromToken(const std::string& token);
std::string ProgramFluorToken(TAbtProgramFluor value);
TAbtProgramFluor ProgramFluorFromToken(const std::string& token);
std::string ProgramTypeToken(TAbtProgramType value);
TAbtProgramType ProgramTypeFromToken(const std::string& token);
// The name of a program type in descriptions: "None" for the regular type ... "Unknown".
std::string ProgramTypeName(TAbtProgramType value);
std::string YAxisToken(TAbtYAxis value);
TAbtYAxis YAxisFromToken(const std::string& token);
std::string QVMethodToken(TAbtQVMethod value);
TAbtQVMethod QVMethodFromToken(const std::string& token);
std::string SampleTypeToken(TAbtSampleType value);
TAbtSampleType SampleTypeFromToken(const std::string& token);
// "U", "S", "N", "P".
char SampleTypeLetter(TAbtSampleType value);

} // namespace BaseModelSupport
