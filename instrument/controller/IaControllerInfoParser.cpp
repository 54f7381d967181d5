/*
 * Turns the text reply about the controller boards into a list of controller records. The text is
 * cut into lines, the number of words in the first line picks one of three layouts, and a shared
 * block reader walks fixed-size groups of lines, one group per controller. A new read replaces the
 * earlier items and header states. An index past the last line raises EListError, and the items
 * made until then stay in the list.
 */
#include "instrument/controller/IaControllerInfoParser.h"

#include "instrument/controller/IaStrings.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace TN_IA_NAMESPACE {

// Empty lines inside the text are kept, since later code finds fields by line position. A closing
// line feed adds no extra line: "a\r\n\r\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitReplyLines(const std::string& text) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find('\n', from);
        std::string line = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (at == std::string::npos) break;
        from = at + 1;
        if (from == text.size()) break;
    }
    return lines;
}

namespace {
const std::string& InfoLineAt(const std::vector<std::string>& lines, int i) {
    if (i < 0 || i >= static_cast<int>(lines.size()))
        throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, i));
    return lines[static_cast<std::size_t>(i)];
}
std::string InfoText(const std::vector<std::string>& lines, int i) { return Rtl::Trim(InfoLineAt(lines, i)); }
int InfoNumber(const std::vector<std::string>& lines, int i) { return IaStrings::StrToIntSave(InfoLineAt(lines, i)); }
int InfoNumberDef(const std::vector<std::string>& lines, int i) {
    return Rtl::StrToIntDef(Rtl::Trim(InfoLineAt(lines, i)), 0);
}
std::vector<std::string> InfoWords(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}
} // namespace

void TRTControllerInfoList::ReadFromString(const std::string& text) { ReadFromStringList(SplitReplyLines(text)); }

void TRTControllerInfoList::ReadFromStringList(const std::vector<std::string>& lines) {
    // The defaults are set before the header is judged, so a header with no words or more than
    // three leaves an empty list with HeaderA 0, HeaderB 1 and Format -1.
    FItems.clear();
    HeaderA = 0;
    HeaderB = 1;
    Format = -1;
    const std::vector<std::string> w = lines.empty() ? std::vector<std::string>{} : InfoWords(lines[0]);
    auto num = [](const std::string& s, int otherwise) { return Rtl::StrToIntDef(s, otherwise); };
    if (w.size() == 1) {
        HeaderA = num(w[0], 0);
        Format = 1;
    } else if (w.size() == 2) {
        HeaderA = num(w[0], 0);
        HeaderB = num(w[1], 0);
        Format = 2;
    } else if (w.size() == 3) {
        HeaderA = num(w[0], 0);
        HeaderB = num(w[1], 0);
        // Only a three-word header names its own layout: "1 0 3" gives Format 3. A number other
        // than 1 to 3 is stored, but no blocks are read.
        Format = num(w[2], -1);
    } else {
        return;
    }
    if (Format == 1) ReadVersion1(lines);
    else if (Format == 2) ReadVersion2(lines);
    else if (Format == 3) ReadVersion3(lines);
}

void TRTControllerInfoList::ReadBlocks(const std::vector<std::string>& lines, int first, int size, int count,
                                       int format) {
    for (int k = 0; k < count; ++k) {
        TRTControllerInfo& c = CreateItem();
        int at = first + size * k;
        if (format >= 2) {
            c.Name = InfoText(lines, at++);
            c.Category = InfoNumber(lines, at++);
        }
        c.FirstNumber = InfoNumber(lines, at++);
        c.SecondNumber = InfoNumber(lines, at++);
        c.StatusCode = InfoNumber(lines, at++);
        auto app = [&](TRTControllerAppInfo& a, bool number) {
            a.Name = InfoText(lines, at++);
            a.Version = InfoText(lines, at++);
            a.Build = InfoText(lines, at++);
            if (number) a.Number = InfoNumberDef(lines, at++);
        };
        app(c.Found, true);
        app(c.Expected, true);
        if (format == 3) {
            app(c.Third, false);
            for (auto& t : c.PrintInfo.Text) t = InfoText(lines, at++);
        }
    }
}

void TRTControllerInfoList::ReadVersion1(const std::vector<std::string>& lines) {
    // Counts whole blocks after the header: 25 lines give (25 - 1) / 11 = 2 controllers, and the 2
    // lines left over are ignored.
    const int count = lines.empty() ? 0 : static_cast<int>(lines.size() - 1) / 11;
    ReadBlocks(lines, 1, 11, count, 1);
}
void TRTControllerInfoList::ReadVersion2(const std::vector<std::string>& lines) {
    const int count = lines.empty() ? 0 : static_cast<int>(lines.size() - 1) / 13;
    ReadBlocks(lines, 1, 13, count, 2);
}
void TRTControllerInfoList::ReadVersion3(const std::vector<std::string>& lines) {
    // Here the second line states the count. If it asks for more blocks than there are lines,
    // ReadBlocks raises EListError; a negative or unreadable count gives no controllers.
    const int count = lines.size() < 2 ? 0 : Rtl::StrToIntDef(Rtl::Trim(lines[1]), 0);
    ReadBlocks(lines, 2, 20, count, 3);
}

void TRTControllerInfoList::SetCount(int count) {
    // Growing goes through CreateItem so that no slot holds a null pointer, which GetItem would
    // dereference.
    if (count < 0) count = 0;
    while (GetCount() < count) CreateItem();
    FItems.resize(static_cast<std::size_t>(count));
}

TRTControllerInfo& TRTControllerInfoList::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError(Rtl::Format(Rtl::Messages::ListIndexError, index));
    return *FItems[static_cast<std::size_t>(index)];
}

TRTControllerInfo& TRTControllerInfoList::CreateItem() {
    FItems.push_back(std::make_unique<TRTControllerInfo>());
    return *FItems.back();
}

// The search includes `start` itself, so a caller going on from a hit passes its index plus 1.
int TRTControllerInfoList::GetNextCtrlWithStatus(int start, int category, int statusCode) const {
    if (start < 0) start = 0;
    for (int i = start; i < GetCount(); ++i)
        if (FItems[std::size_t(i)]->Category == category && FItems[std::size_t(i)]->StatusCode == statusCode) return i;
    return -1;
}

} // namespace TN_IA_NAMESPACE
