#include "instrument/controller/IaStrings.h"

#include "platform/rtl/Exceptions.h"

#include <climits>

namespace TN_IA_NAMESPACE {

namespace IaStrings {

int GetNrOfStrConcated(const std::string& text, const std::string& separator) {
    if (text.empty()) return 0;
    if (separator.empty()) return 1;
    int n = 1;
    for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, at + separator.size()))
        ++n;
    return n;
}

std::string GetLeftSubString(const std::string& text, const std::string& separator) {
    const std::size_t at = separator.empty() ? std::string::npos : text.find(separator);
    return at == std::string::npos ? text : text.substr(0, at);
}

std::string GetNthSubString(const std::string& text, const std::string& separator, int n) {
    if (n < 1) return {};
    std::size_t from = 0;
    for (int i = 1; i < n; ++i) {
        const std::size_t at = separator.empty() ? std::string::npos : text.find(separator, from);
        if (at == std::string::npos) return {};
        from = at + separator.size();
    }
    const std::size_t end = separator.empty() ? std::string::npos : text.find(separator, from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

int StrToIntSave(const std::string& text) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool minus = text[i] == '-' && i + 1 < text.size() && digit(text[i + 1]);
        if (!digit(text[i]) && !minus) continue;
        std::size_t j = minus ? i + 1 : i;
        long long v = 0;
        for (; j < text.size() && digit(text[j]); ++j) {
            v = v * 10 + (text[j] - '0');
            if (v > 2147483648LL) throw Rtl::EConvertError("'" + text + "' contains not a valid Integer");
        }
        if (minus) v = -v;
        if (v > INT_MAX) throw Rtl::EConvertError("'" + text + "' contains not a valid Integer");
        return static_cast<int>(v);
    }
    throw Rtl::EConvertError("'" + text + "' contains not a valid Integer");
}

} // namespace IaStrings

namespace IacAnalyzer {

void TrimLeftSubStrings(std::string& text, const std::string& separator, int n) {
    if (n <= 0) return;
    std::size_t from = 0, at = std::string::npos;
    for (int i = 0; i < n; ++i) {
        at = separator.empty() ? std::string::npos : text.find(separator, from);
        if (at == std::string::npos) {
            text.clear();
            return;
        }
        from = at + separator.size();
    }
    text.erase(0, from);
}

void CutLeftSubString(std::string& text, const std::string& separator, std::string& left) {
    left = IaStrings::GetLeftSubString(text, separator);
    TrimLeftSubStrings(text, separator, 1);
}

} // namespace IacAnalyzer

} // namespace TN_IA_NAMESPACE
