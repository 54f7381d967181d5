#pragma once
// The line reader and the line writer of the ABT experiment file and the sample file. The reader walks the
// file a line at a time (lines end at CR LF or LF), recognises section header lines by their keyword and
// collects a section's body in one of five ways; the writer writes a keyword and its value as one line ending in
// CR LF and formats dates, times and gain triples as the older software wrote them. The files are Windows-1252:
// the reader decodes every line to UTF-8, the writer encodes back. Failures are never raised: they set the
// platform's I/O error code (2 file not found, 3 path not found, 5 access denied, 100 read error, 101 write
// error, 103 file not open).

#include "model/support/intImpExpABT.h"
#include "platform/rtl/Classes.h"

#include <cstdio>

namespace BaseModelSupport {

class TBase_FileABTReader : public Rtl::TInterfacedObject, public IBase_FileABTReader {
    TN_CLASS(TBase_FileABTReader, Rtl::TInterfacedObject, IBase_FileABTReader)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    ~TBase_FileABTReader() override;
    void Close() override;
    char FirstChar() override { return FCurrentLine.empty() ? '\0' : FCurrentLine[0]; }
    std::string GetCurrentLine() override { return FCurrentLine; }
    std::int32_t GetIOError() override { return FIOError; }
    bool GetIsDone() override { return FIsDone; }
    bool GetIsFileOpen() override { return FIsFileOpen; }
    std::int32_t GetLineNumber() override { return FLineNumber; }
    bool GetNextLine() override;
    std::string GetRaw() override { return FRaw; }
    // False when a file is open already or the file cannot be opened (see GetIOError).
    bool Open(const std::string& fileName) override;
    void ReadSection(const std::string& tag, TAbtSectionConfig config, std::string& value) override;
    // The current line begins with the tag, compared without regard to the case of a-z.
    bool SectionMatches(const std::string& tag) override;
    // "m/d/y" (or "m/d" of this year; short years in 1989-2088), else "d-MON-y"; the no-date value otherwise.
    Rtl::TDateTime TryToGuessDateFormat(const std::string& text) override;
    // "h:n[:s]" with an optional AM/PM mark; 0 otherwise.
    Rtl::TDateTime TryToGuessTimeFormat(const std::string& text) override;

private:
    void ClearState();

    std::FILE* FFile = nullptr;
    std::string FCurrentLine;
    std::int32_t FLineNumber = 0;
    bool FIsDone = true;
    bool FIsFileOpen = false;
    std::int32_t FIOError = 0;
    std::string FRaw;
};

class TBase_FileABTWriter : public Rtl::TInterfacedObject, public IBase_FileABTWriter {
    TN_CLASS(TBase_FileABTWriter, Rtl::TInterfacedObject, IBase_FileABTWriter)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    ~TBase_FileABTWriter() override;
    void Close() override;
    bool GetIsFileOpen() override { return FIsFileOpen; }
    std::int32_t GetIOError() override { return FIOError; }
    // Creates or truncates the file; false when a file is open already or it cannot be created.
    bool Open(const std::string& fileName) override;
    // Tag and value as one line ending in CR LF; nothing when the value is blank.
    void WriteStr(const std::string& tag, const std::string& value) override;
    // "mm/dd/yyyy" (dateOnly) or "mm/dd/yyyy hh:nn:ss" as text, else the number; nothing for the no-date value.
    void WriteDate(const std::string& tag, Rtl::TDateTime value, bool dateOnly, bool asText) override;
    // "hh:nn:ss"; nothing for the no-date value.
    void WriteTime(const std::string& tag, Rtl::TDateTime value) override;
    // Three gains, none 0, joined with tabs; nothing otherwise.
    void WriteGain(const std::string& tag, const TtcDoubleArray& gains) override;

private:
    std::FILE* FFile = nullptr;
    bool FIsFileOpen = false;
    std::int32_t FIOError = 0;
};

} // namespace BaseModelSupport
