#pragma once
// Unit XmlFiltersDoc: the reference-channel data set of one instrument as an XML file, and its exchange with a
// filter set. The default file lies beside the program (the check files' folder) and is the template of every
// instrument's own file, "ReferenceChannelEEPROM_Instr_<serial>.xml", which lies in the user's settings folder
// (the program's folder is not writable). Elements are recognised by their "name" attribute, filter elements by
// "position"; the document keeps whatever else the file holds, and writing an attribute adds it when missing.
//
// The instrument's serial number comes from the instrument and becomes part of a file name, so a serial that is
// not a plain name part (letters, digits, "-", "_", "."; not empty, no "..") is refused as a failed load or save
// and no file is touched.

#include "service/checks/core/CheckFiles.h"
#include "service/checks/core/VktFilters.h"

#include <string>

namespace CheckObjects {

inline constexpr int kXmlParseAlarm = 640002001;
inline constexpr int kXmlSaveError = 640002002;
inline constexpr int kXmlDefaultLoadError = 640002003;
inline constexpr int kXmlLoadAlarm = 640002004;
inline constexpr const char* kRefChannelFilePrefix = "ReferenceChannelEEPROM_Instr_";

class TXmlFiltersDoc {
public:
    TXmlFiltersDoc() = default;
    TXmlFiltersDoc(const TXmlFiltersDoc&) = delete;
    TXmlFiltersDoc& operator=(const TXmlFiltersDoc&) = delete;

    // The file names: the default one beside the program, an instrument's in the settings folder.
    static std::string DefaultFileName();
    static std::string InstrumentFileName(const std::string& serialNumber);
    static bool IsPlainSerial(const std::string& serialNumber);

    // Failures are reported to the framework service (the numbers above) and end the operation quietly; a
    // failed load leaves the document as it was.
    void LoadDefaultXmlFile();
    // The instrument's own file, else the default file.
    void LoadInstrumentXmlFile(const std::string& serialNumber);
    void SaveXmlFile(const std::string& serialNumber);

    void GetFiltersFromXml(CheckCore::TVktFilters& filters);
    // kind: "excitation" or "emission".
    void GetFilterFromXml(const std::string& kind, CheckCore::TVktFilter& filter, CheckCore::TVktFilters& filters);
    // Errors (a filter element without a numeric "position") pass to the caller.
    void SetFiltersToXml(CheckCore::TVktFilters& filters);
    void SetFilterToXml(const CheckCore::TVktFilter& filter, CheckCore::TVktFilters& filters);

    bool Active() const { return FDoc != nullptr; }

private:
    bool Load(const std::string& fileName);
    // The document element's children when the document is active and has any; else none.
    std::vector<_xmlNode*> Children() const;

    CheckCore::TXmlDocument FDoc;
};

} // namespace CheckObjects
