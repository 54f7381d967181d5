#include "instrument/plate/impVKTTrace.h"

#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Exceptions.h"

#include <filesystem>
#include <system_error>

namespace VKTModel::impVKTTrace {

TVKTTrace& TVKTTrace::GetInstance() {
    static TVKTTrace instance;
    return instance;
}

TVKTTrace::TVKTTrace() {
    std::error_code ec;
    FLogDir = std::filesystem::current_path(ec).string() + "/Log";
    FFileName = FLogDir + "/VKT_Instrument_" + Rtl::FormatDateTime("yyyy_mm_dd", Rtl::Now()) + ".log";
    CreateFile();
}

TVKTTrace::~TVKTTrace() {
    if (FFile) std::fclose(FFile);
}

void TVKTTrace::CreateFile() {
    if (FFile) {
        std::fclose(FFile);
        FFile = nullptr;
        return;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(FLogDir, ec)) {
        std::filesystem::create_directories(FLogDir, ec);
        if (!std::filesystem::is_directory(FLogDir, ec)) throw Rtl::Exception("Cannot create" + FLogDir);
    }
    FFile = std::fopen(FFileName.c_str(), "ab");
    if (!FFile) throw Rtl::EFOpenError("Cannot open file \"" + FFileName + "\"");
}

void TVKTTrace::LogInstrumentMessage(std::int32_t, std::int32_t aId, const std::string& aText,
                                     const std::string& aSource) {
    if (!FFile) return;
    std::string text = aText;
    for (char& c : text)
        if (c == '\n') c = ' ';
    for (char& c : text)
        if (c == '\r') c = ' ';
    const std::string line = Rtl::FormatDateTime("dd.mm.yy hh:nn:ss", Rtl::Now()) + "\tLog Instrument\t" + aSource +
                             "\t" + std::to_string(aId) + "\t" + text + "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), FFile) != line.size())
        throw Rtl::EWriteError("Stream write error");
    std::fflush(FFile);
}

} // namespace VKTModel::impVKTTrace
