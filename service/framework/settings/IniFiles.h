#pragma once
// The platform's INI file: sections of name=value lines in a text file, names compared without regard to ASCII
// case. Every read looks at the file as it is now and every write changes the file at once (written whole to a
// new file that is renamed over the old one).

#include "platform/rtl/Object.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Rtl {
class TStrings;
}

namespace SettingsStore {

class TIniFile : public Rtl::TObject {
    TN_CLASS(TIniFile, Rtl::TObject)
public:
    explicit TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
    const std::string& FileName() const { return FFileName; }

    std::string ReadString(std::string_view section, std::string_view ident, std::string_view defaultValue) const;
    // EFCreateError when the file cannot be written.
    void WriteString(std::string_view section, std::string_view ident, std::string_view value);
    // Default for a missing value or one that is no decimal integer.
    std::int32_t ReadInteger(std::string_view section, std::string_view ident, std::int32_t defaultValue) const;
    void WriteInteger(std::string_view section, std::string_view ident, std::int32_t value);
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view ident) const;
    // The section names in file order.
    void ReadSections(Rtl::TStrings* names) const;
    // The name=value lines of a section in file order.
    void ReadSectionValues(std::string_view section, Rtl::TStrings* lines) const;
    // Removes the section with its values; nothing when there is none.
    void EraseSection(std::string_view section);

private:
    std::string FFileName;
};

} // namespace SettingsStore
