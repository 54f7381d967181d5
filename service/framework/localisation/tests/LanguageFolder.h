/*
 * Gives each test a directory of its own under the system's temporary folder, named from the
 * process id and a serial number, and a generator for minimal language files to put in it.
 */
#pragma once
// A languages folder of the tests, removed with the object, and a one-entry language file.

#include "platform/testsupport/FuzzSeeds.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace LanguageKit {

class LanguageFolder {
public:
    LanguageFolder() {
        static int serial = 0;
        FPath = (std::filesystem::temp_directory_path() /
                 ("languages-" + std::to_string(::getpid()) + "-" + std::to_string(++serial)))
                    .string() +
                "/";
        // Clears anything left behind by an earlier process that had the same id.
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath);
    }
    ~LanguageFolder() {
        // The overload taking an error code is used so that a failed removal cannot throw out of
        // the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    LanguageFolder(const LanguageFolder&) = delete;
    LanguageFolder& operator=(const LanguageFolder&) = delete;
    // With a trailing "/".
    const std::string& Path() const { return FPath; }
    void Write(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // anything reads it.
        std::ofstream(FPath + name, std::ios::binary) << text;
        TnTest::KeepFuzzSeed("language_file", text);
    }

private:
    std::string FPath;
};

// Values are inserted unescaped; a double quote inside one must be passed doubled.
inline std::string LanguageFile(const std::string& en, const std::string& abb, const std::string& module,
                                const std::string& set, const std::string& id, const std::string& value) {
    return "<?xml version=\"1.0\"?>\n<LANGUAGE>\n <LANGATTRIB LANGUAGEEN=\"" + en + "\" LANGUAGEABB=\"" + abb +
           "\"/>\n <FILEATTRIB TITLE=\"" + module + "\"/>\n <SET NAME=\"" + set + "\"/>\n <ENTRY ID=\"" + id +
           "\" VALUE=\"" + value + "\"/>\n</LANGUAGE>\n";
}

} // namespace LanguageKit
