#pragma once
// A process-wide writer of instrument messages into a dated text file under "<current folder>/Log", one
// tab-separated line per message, appended.

#include <cstdint>
#include <cstdio>
#include <string>

namespace VKTModel::impVKTTrace {

class TVKTTrace {
public:
    // The one instance, made at the first call; it lives until the program ends.
    static TVKTTrace& GetInstance();
    ~TVKTTrace();
    TVKTTrace(const TVKTTrace&) = delete;
    TVKTTrace& operator=(const TVKTTrace&) = delete;

    // Closes an open file and does nothing else; otherwise makes the folder (Rtl::Exception "Cannot create<folder>"
    // when it cannot) and opens the file for appending, creating it when missing.
    void CreateFile();
    // One line "<DD.MM.YY hh:nn:ss>\tLog Instrument\t<text2>\t<id>\t<text1 on one line>\r\n" while the file is open.
    void LogInstrumentMessage(std::int32_t aUnused, std::int32_t aId, const std::string& aText,
                              const std::string& aSource);
    const std::string& FileName() const { return FFileName; }
    const std::string& LogDir() const { return FLogDir; }
    bool IsOpen() const { return FFile != nullptr; }

private:
    TVKTTrace();
    std::string FFileName;
    std::string FLogDir;
    std::FILE* FFile = nullptr;
};

} // namespace VKTModel::impVKTTrace
