#pragma once
// The language manager: finds the language files of the languages folder, lists the languages they offer and
// builds the one current language from every file that names a chosen language.

#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"
#include "service/framework/localisation/XMLObject.h"

#include <memory>
#include <string>
#include <vector>

namespace LanguageKit {

using TStreamList = std::vector<std::unique_ptr<Rtl::TFileStream>>;

class TActionShowAvailableLanguages {
public:
    void SetXMLFileLocation(std::string folder) { FFolder = std::move(folder); }
    const std::string& XMLFileLocation() const { return FFolder; }
    // The full paths of the folder's "*.xml" files in name order; none when there is none. The stored folder
    // gets a trailing delimiter.
    std::unique_ptr<Rtl::TStringList> GetXMLFiles();
    // Every listed file opened for reading, in list order; none without files. A file that cannot be opened
    // raises (the streams opened so far are closed).
    std::unique_ptr<TStreamList> GetXMLStreamDatas();

private:
    std::string FFolder;
};

// Closes and frees the streams and the list.
void CleanStreamDatas(std::unique_ptr<TStreamList>& streams);
// The rest of the stream as one string.
std::string ReadStreamText(Rtl::TStream& stream);

class TMLFLanguageManager {
public:
    TMLFLanguageManager() : FCurrentLanguage(std::make_unique<TMLFLanguage>()) {}
    void SetXMLLocation(std::string folder) { FXMLLocation = std::move(folder); }
    const std::string& XMLLocation() const { return FXMLLocation; }
    // The languages of all files, each once under its LanguageEn (first file wins); none without files.
    std::unique_ptr<TMLFLanguageSummaries> GetAvailableLanguages();
    // Rebuilds the current language from the files that name the language (exact case); raises without files.
    void SetLanguage(const std::string& name);
    // Owned here and replaced by the next SetLanguage.
    TMLFLanguage* GetCurrentLanguage() const { return FCurrentLanguage.get(); }

private:
    std::unique_ptr<TMLFLanguage> FCurrentLanguage;
    std::string FXMLLocation;
    TActionShowAvailableLanguages FScanner;
};

} // namespace LanguageKit
