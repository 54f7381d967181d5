/*
 * Writes acquisitions as lines of text to a file that the constructor opens. Write puts out the
 * header if it is still pending, builds one line per well and passes each to Put, which adds the
 * line end and raises when not all bytes are taken. Close reports failures, while the destructor
 * closes silently whatever is still open.
 */
#include "service/checks/flatfield/VktFileRecord.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>

namespace FieldFlatCheck {

namespace {

constexpr int Columns = 6;

[[noreturn]] void RaiseInOut(int error) { throw Rtl::EInOutError(Rtl::SysErrorMessage(error), error); }

std::string Formatted(const char* format, auto... args) {
    // snprintf returns the length the whole text would have, or a negative number on failure. The
    // clamp to 0 to 63 keeps the string inside the buffer, so longer text is cut.
    char text[64];
    const int n = std::snprintf(text, sizeof text, format, args...);
    return std::string(text, std::size_t(std::clamp(n, 0, int(sizeof text) - 1)));
}

} // namespace

TVktRawDataFile::TVktRawDataFile(const std::string& baseName, int index)
    : FFileName(baseName + Formatted("_Ex%" PRIu32 ".FLO", static_cast<std::uint32_t>(index))) {
    // Only the path for fopen is changed; FileName keeps the separators it was given.
    std::string path = FFileName;
    std::replace(path.begin(), path.end(), '\\', '/');
    FFile = std::fopen(path.c_str(), "wb");
    if (!FFile) RaiseInOut(errno);
}

TVktRawDataFile::~TVktRawDataFile() {
    FValues.clear();
    if (FFile) std::fclose(FFile);
}

void TVktRawDataFile::Close() {
    FValues.clear();
    if (!FFile) return;
    std::FILE* file = FFile;
    // Cleared before anything can raise, so that the destructor does not close the same file
    // again.
    FFile = nullptr;
    const bool flushed = std::fflush(file) == 0;
    // Kept because fclose may change errno; when the flush failed, its error is the one raised.
    const int error = errno;
    if (std::fclose(file) != 0 || !flushed) RaiseInOut(flushed ? errno : error);
}

void TVktRawDataFile::Put(const std::string& line) {
    if (!FFile) RaiseInOut(EBADF);
    const std::string text = line + "\r\n";
    if (std::fwrite(text.data(), 1, text.size(), FFile) != text.size()) RaiseInOut(errno);
}

void TVktRawDataFile::WriteHeader() {
    std::string header = "Sample#\tProg#\tSeg#\tCycle#\tTime\tTemp";
    for (unsigned n = 0; n < Columns; ++n) header += Formatted("%sFlo %u", "\t", n);
    for (unsigned n = 0; n < Columns; ++n) header += Formatted("%sGain %u", "\t", n);
    Put(header);
    FHeaderPending = false;
}

void TVktRawDataFile::Write(std::span<const Rtl::TOwned<CheckCore::TAcquisitionData>> acquisitions) {
    if (FHeaderPending) WriteHeader();
    for (const auto& slot : acquisitions) {
        const CheckCore::TAcquisitionData* a = slot.get();
        if (!a) continue;
        // The temperature is held in hundredths of a degree: 5525 is written as 55.25.
        const std::string lead = Formatted("\t%d\t%d\t%d\t%d\t%.2f", a->ProgramNumber, a->SegmentNumber,
                                           a->CycleNumber, a->TimeSinceStart, a->Temperature / 100.0);
        // With a position outside 0 to 5 the line is still written, with all twelve columns empty.
        const bool placed = a->ExPos >= 0 && a->ExPos < Columns;
        for (std::size_t well = 0; well < a->Value.size(); ++well) {
            FValues.assign(std::size_t(2 * Columns), 0.0f);
            std::string line = std::to_string(well + 1) + lead;
            for (int column = 0; column < 2 * Columns; ++column) {
                line += '\t';
                // Two columns match: position 2 fills column 2 with the raw value and column 8, as
                // 8 % 6 is 2, with the integration time.
                if (!placed || column % Columns != a->ExPos) continue;
                float& value = FValues[std::size_t(column)];
                value = float(column < Columns ? a->Value[well] : a->IntegrationTime);
                line += Formatted("%.0f", double(value));
            }
            Put(line);
        }
    }
    FValues.clear();
}

} // namespace FieldFlatCheck
