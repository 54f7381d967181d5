#pragma once
// Unit VktFileRecord: the raw-data file of a diagnostic measurement, written only. Tab-separated text, lines
// ended by CR LF: one header line before the first data line, then per acquisition one line per well: the well
// number, program, segment, cycle, time since start and temperature (degrees Celsius, two decimals), then the
// raw value under "Flo n" and the integration time under "Gain n" of the acquisition's excitation position n
// (0 to 5); the other ten columns stay empty.

#include "service/checks/core/VktCheckBase.h"

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace FieldFlatCheck {

class TVktRawDataFile {
public:
    // The file "<baseName>_Ex<index>.FLO" (index as unsigned decimal; "\" separates folders as "/" does),
    // replacing one of that name. The folder must exist: a file that cannot be made raises Rtl::EInOutError.
    TVktRawDataFile(const std::string& baseName, int index);
    // Flushes and closes; a failure there is not reported (use Close to see it).
    ~TVktRawDataFile();
    TVktRawDataFile(const TVktRawDataFile&) = delete;
    TVktRawDataFile& operator=(const TVktRawDataFile&) = delete;

    const std::string& FileName() const { return FFileName; }
    // The header if it is still pending, then the lines of every acquisition of the slots (empty slots have
    // none). The slots stay as they are.
    void Write(std::span<const Rtl::TOwned<CheckCore::TAcquisitionData>> acquisitions);
    void WriteHeader();
    // Flushes and closes the file at once; failures raise Rtl::EInOutError.
    void Close();

private:
    void Put(const std::string& line);

    std::string FFileName;
    std::FILE* FFile = nullptr;
    bool FHeaderPending = true;
    std::vector<float> FValues; // the line being written: values under "Flo n", then under "Gain n"
};

} // namespace FieldFlatCheck
