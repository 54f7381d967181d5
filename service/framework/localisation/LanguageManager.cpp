/*
 * Turns a languages folder into open streams and feeds their text to the XML parser. Listing reads
 * just the summary of each file, while choosing a language reads the summary first and the full
 * structure only of files that match. Both write into the manager's current language object, which
 * is why its summary is cleared or restored around each file.
 */
#include "service/framework/localisation/LanguageManager.h"

#include "foundation/base/strings/FileSupport.h"
#include "foundation/base/strings/zvFileUtil.h"

#include <filesystem>

namespace LanguageKit {

std::unique_ptr<Rtl::TStringList> TActionShowAvailableLanguages::GetXMLFiles() {
    FFolder = BaseRuntime::detail::WithTrailingDelimiter(FFolder);
    auto names = std::make_unique<Rtl::TStringList>();
    using BaseRuntime::ZVTFileAttr;
    BaseRuntime::zvFileUtil::FindFiles(
        names.get(), BaseRuntime::detail::NormalisePath(FFolder), "*.xml",
        BaseRuntime::FileAttrs({BaseRuntime::zvfaReadOnly, BaseRuntime::zvfaHidden, BaseRuntime::zvfaSystem,
                                BaseRuntime::zvfaArchive}),
        false);
    // Null, not an empty list, tells the callers that there are no files.
    if (names->Count() == 0) return nullptr;
    auto files = std::make_unique<Rtl::TStringList>();
    const std::string folder = BaseRuntime::detail::NormalisePath(FFolder);
    for (int i = 0; i < names->Count(); ++i)
        files->Add(folder + std::filesystem::path(names->Get(i)).filename().string());
    return files;
}

std::unique_ptr<TStreamList> TActionShowAvailableLanguages::GetXMLStreamDatas() {
    const auto files = GetXMLFiles();
    if (!files) return nullptr;
    auto streams = std::make_unique<TStreamList>();
    for (int i = 0; i < files->Count(); ++i)
        streams->push_back(std::make_unique<Rtl::TFileStream>(files->Get(i), Rtl::fmOpenRead | Rtl::fmShareDenyWrite));
    return streams;
}

void CleanStreamDatas(std::unique_ptr<TStreamList>& streams) { streams.reset(); }

std::string ReadStreamText(Rtl::TStream& stream) {
    // Counts from the current position, so a stream already at its end gives an empty string and
    // is not read.
    const std::int64_t size = stream.Size() - stream.Position();
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (!text.empty()) stream.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    return text;
}

std::unique_ptr<TMLFLanguageSummaries> TMLFLanguageManager::GetAvailableLanguages() {
    FScanner.SetXMLFileLocation(FXMLLocation);
    auto streams = FScanner.GetXMLStreamDatas();
    if (!streams) return nullptr;
    TXMLObject parser;
    auto list = std::make_unique<TMLFLanguageSummaries>();
    for (auto& stream : *streams) {
        // Cleared for each file, so one that yields no summary adds nothing instead of the
        // previous file's.
        FCurrentLanguage->Summary.reset();
        const std::string text = ReadStreamText(*stream);
        TMLFDatas context;
        parser.XMLParseLanguage(text, 1, static_cast<int>(text.size()), TXMLParseMode::Summary,
                                FCurrentLanguage.get(), context);
        if (FCurrentLanguage->Summary) list->Add(FCurrentLanguage->Summary);
    }
    FCurrentLanguage->Summary.reset();
    CleanStreamDatas(streams);
    return list;
}

void TMLFLanguageManager::SetLanguage(const std::string& name) {
    FScanner.SetXMLFileLocation(FXMLLocation);
    auto streams = FScanner.GetXMLStreamDatas();
    TXMLObject parser;
    parser.LanguageName = name;
    // The old language is freed here, before the check for files, so pointers from
    // GetCurrentLanguage are invalid even when this call raises.
    FCurrentLanguage = std::make_unique<TMLFLanguage>();
    if (!streams) throw ELanguageFileError("No language files in " + FXMLLocation);
    // One context serves all files of the language, whereas the listing starts a new one for each
    // file.
    TMLFDatas context;
    TMLFLanguageSummaryRef remembered;
    for (auto& stream : *streams) {
        const std::string text = ReadStreamText(*stream);
        const int to = static_cast<int>(text.size());
        parser.XMLParseLanguage(text, 1, to, TXMLParseMode::Summary, FCurrentLanguage.get(), context);
        if (parser.XMLLanguageFileIsValid(FCurrentLanguage->Summary.get())) {
            remembered = FCurrentLanguage->Summary;
            parser.XMLParseLanguage(text, 1, to, TXMLParseMode::Structure, FCurrentLanguage.get(), context);
        }
        // The summary pass also overwrites the summary for files of other languages. With "de"
        // chosen and files de and en, this puts the de summary back after en; with no match it
        // stays null.
        FCurrentLanguage->Summary = remembered;
    }
}

} // namespace LanguageKit
