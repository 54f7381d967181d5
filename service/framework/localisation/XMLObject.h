#pragma once
// The tolerant reader of language files. A summary pass reads only which language a file belongs to; a
// structure pass reads its modules, sets and entries. Text positions are 1-based character indexes.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Method.h"
#include "service/framework/localisation/LanguageModel.h"

#include <string>
#include <string_view>

namespace LanguageKit {

// A SET met while the language has no module of the current title.
TN_DECLARE_EXCEPTION(ELanguageFileError, Rtl::Exception);

enum class TXMLParseMode : std::uint8_t { Summary, Structure };

inline constexpr std::string_view cTagChars =
    "!-0123456789:?ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view cSkipChars = "\t\n\r ";
// Elements nested deeper than this end the parse with error 6.
inline constexpr int cMaxNesting = 256;

class TXMLObject;
using TSpecialTagEvent = Rtl::TMethod<void(TXMLObject* sender, const std::string& tag)>;

class TXMLObject {
public:
    // 0 = none; see XMLErrorDescription.
    int ErrorCode = 0;
    int ErrorPosition = 0;
    std::string LanguageName = "no Language";
    TSpecialTagEvent OnSpecialTag;

    void XMLParseLanguage(const std::string& text, int from, int to, TXMLParseMode mode, TMLFLanguage* language,
                          TMLFDatas& context);
    // True when the summary claims the requested language by LanguageEn, LanguageAbb or LanguageExt (exact case).
    bool XMLLanguageFileIsValid(const TMLFLanguageSummary* summary) const;
    void DoSpecialTag(const std::string& tag);

private:
    bool Parse(const std::string& text, int from, int to, TXMLParseMode mode, TMLFLanguage& language,
               TMLFDatas& context, int depth);
    void ProcessElement(const std::string& upperName, std::string_view attributes, TXMLParseMode mode,
                        TMLFLanguage& language, TMLFDatas& context);
    void Fail(int code, int position) {
        ErrorCode = code;
        ErrorPosition = position;
    }
};

std::string XMLErrorDescription(int code, int position);
// 1-based index of the first occurrence of pattern within [from, to] that does not start inside a double-quoted
// stretch (the quoted state flips at every quote met at a candidate start, counting from from); 0 when none.
int FindString(std::string_view pattern, std::string_view text, int from, int to);

} // namespace LanguageKit
