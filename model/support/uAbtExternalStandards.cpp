/*
 * Reads and writes the external standard sections, as five-line text or as XML. An entry does not
 * raise when its line or field counts are wrong but keeps a message, and a non-empty message makes
 * both writers give empty output for it. The list adds one entry per text section and joins the
 * messages into one of its own. Reading XML replaces the list's content, while reading text
 * appends to it.
 */
#include "model/support/uAbtExternalStandards.h"

#include "model/support/uAbtXMLUtil.h"
#include "platform/rtl/SysUtils.h"

namespace BaseModelSupport {

using namespace BaseRuntime;
using namespace uAbtText;
using namespace uAbtXMLUtil;

namespace {

const std::string ExtStdLineEnd = "\r\n";
const std::string ErrorStart = "Error importing external standards information from .ABT file. ";

} // namespace

// ---- TAbtExternalStandard

void TAbtExternalStandard::Clear() {
    // The unknown values matter, since ordinal 0 would mean the F1 axis and the threshold method.
    FChannel = abt_frUnknown;
    FComment.clear();
    FErrorMessage.clear();
    FFileName.clear();
    FIntercept = 0;
    FMenuName.clear();
    FMethod = abtmUnknown;
    FSlope = 0;
    FThresh = 0;
}

void TAbtExternalStandard::SetAsABTString(const std::string& text) {
    Clear();
    // Trimming first keeps the line end that closes the section from counting as a sixth line.
    const TtcStringArray lines = Split(ExtStdLineEnd, Rtl::Trim(text));
    if (lines.Length() != 5) {
        FErrorMessage = ErrorStart + "The section should have 5 lines of information but " +
                        Rtl::IntToStr(lines.Length()) + " were found.";
        return;
    }
    // The lines are file name; channel, method and threshold; slope and intercept; menu name;
    // comment.
    FFileName = lines[0];
    FMenuName = lines[3];
    FComment = lines[4];
    const TtcStringArray third = Split("\t", lines[2]);
    // The third line is checked before the second, so if both are wrong the message names the
    // third. Fields already taken stay set after an error, so GetErrorMessage has to be checked
    // before they are used.
    if (third.Length() != 2) {
        FErrorMessage = ErrorStart + "Third line should have 2 fields, but " + Rtl::IntToStr(third.Length()) +
                        " were found.";
        return;
    }
    FSlope = StrToFloat(third[0]);
    FIntercept = StrToFloat(third[1]);
    const TtcStringArray second = Split("\t", lines[1]);
    if (second.Length() != 3) {
        FErrorMessage = ErrorStart + "Second line should have three fields, but " + Rtl::IntToStr(second.Length()) +
                        " were found.";
        return;
    }
    // Stored as the older software stored them: the low byte, whatever the enumeration holds.
    FChannel = static_cast<TAbtYAxis>(static_cast<std::uint8_t>(StrToInt(second[0])));
    // The cast keeps the low byte, so 259 becomes 3, abtm2ndDerivative. A result outside the
    // enumeration is kept as it is and becomes "unknown" in the XML.
    FMethod = static_cast<TAbtQVMethod>(static_cast<std::uint8_t>(StrToInt(second[1])));
    // A second line of "3\t1\t0.5" gives the F1/F2 axis, the FirstN method and a threshold of 0.5.
    FThresh = StrToFloat(second[2]);
}

std::string TAbtExternalStandard::GetAsABTString() {
    if (!FErrorMessage.empty()) return {};
    // Menu name on the fourth line and comment on the fifth, where the reader takes them.
    return FFileName + ExtStdLineEnd + Rtl::IntToStr(FChannel) + "\t" + Rtl::IntToStr(FMethod) + "\t" + FormatG(FThresh) + ExtStdLineEnd +
           FormatG(FSlope) + "\t" + FormatG(FIntercept) + ExtStdLineEnd + FMenuName + ExtStdLineEnd + FComment + ExtStdLineEnd;
}

std::string TAbtExternalStandard::GetAsXML() {
    if (!FErrorMessage.empty()) return tcXML::EmptyTag("abtExternalStandard");
    // Channel and method are written as words here but as ordinals in the text form. The text
    // therefore keeps a method that has no word, while the XML turns it into "unknown".
    return tcXML::BuildXMLNode(
        "abtExternalStandard",
        tcXML::BuildXMLStr("Channel", YAxisToken(FChannel)) + tcXML::BuildXMLStr("Comment", FComment) +
            tcXML::BuildXMLStr("FileName", FFileName) + tcXML::BuildXMLFloat("Intercept", FIntercept) +
            tcXML::BuildXMLStr("MenuName", FMenuName) + tcXML::BuildXMLStr("Method", QVMethodToken(FMethod)) +
            tcXML::BuildXMLFloat("Slope", FSlope) + tcXML::BuildXMLFloat("Threshold", FThresh));
}

void TAbtExternalStandard::ParseXML(IxmlReader* reader) {
    Clear();
    if (!StandsOn(reader, "abtExternalStandard")) return;
    // A missing or unlisted word gives the unknown value and not an error message.
    FChannel = YAxisFromToken(ChildText(reader, "Channel"));
    FMethod = QVMethodFromToken(ChildText(reader, "Method"));
    FComment = ChildText(reader, "Comment");
    FFileName = ChildText(reader, "FileName");
    FMenuName = ChildText(reader, "MenuName");
    FIntercept = ChildFloat(reader, "Intercept");
    FSlope = ChildFloat(reader, "Slope");
    FThresh = ChildFloat(reader, "Threshold");
}

// ---- TAbtExternalStandards

Rtl::Intf<IAbtExternalStandard> TAbtExternalStandards::GetItem(std::int32_t index) {
    if (index < 0 || index >= GetSize()) RaiseIndexError("TAbtExternalStandards", 1192);
    return FItems[static_cast<std::size_t>(index)];
}

Rtl::Intf<IAbtExternalStandard> TAbtExternalStandards::Add() {
    Rtl::Intf<IAbtExternalStandard> entry(static_cast<IAbtExternalStandard*>(Rtl::New<TAbtExternalStandard>()));
    FItems.push_back(entry);
    return entry;
}

void TAbtExternalStandards::Clear() {
    FItems.clear();
    // Cleared together with the entries, because the joined text describes only what is in the
    // list.
    FErrorMessage.Clear();
}

void TAbtExternalStandards::UpdateErrorMessages() {
    // Rebuilds the joined text from nothing in list order, for use when entries have changed since
    // they were added. The loop stops as soon as the text reports itself full.
    FErrorMessage.Clear();
    for (auto& entry : FItems) {
        if (FErrorMessage.Full()) break;
        FErrorMessage.Join(entry->GetErrorMessage());
    }
}

void TAbtExternalStandards::SetAsABTString(const std::string& text) {
    // The entry joins the list before it is parsed, so a faulty section keeps its place and its
    // message can be read from the entry.
    auto entry = Add();
    // The text setter is reached through the Impl interface, so the entry is asked for that one
    // first.
    Rtl::As<IAbtExternalStandardImpl>(entry)->SetAsABTString(text);
    // Entries before this one are unchanged, so joining the new entry's text gives what joining all of them
    // anew gives, without a pass over the whole list for every section of a file.
    FErrorMessage.Join(entry->GetErrorMessage());
}

std::string TAbtExternalStandards::GetAsABTString() {
    std::string text;
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        // The section line stands only between entries; the one before the first entry is not part
        // of this text.
        if (i > 0) text += "^Ext. Std.:" + ExtStdLineEnd;
        text += FItems[i]->GetAsABTString();
    }
    return text;
}

std::string TAbtExternalStandards::GetAsXML() {
    if (FItems.empty()) return tcXML::EmptyTag("abtExternalStandardCollection");
    std::string content;
    for (auto& entry : FItems) content += entry->GetAsXML();
    return tcXML::BuildXMLNode("abtExternalStandardCollection", content);
}

void TAbtExternalStandards::ParseXML(IxmlReader* reader) {
    Clear();
    if (!StandsOn(reader, "abtExternalStandardCollection")) return;
    for (std::int32_t i = 0, n = ChildCount(reader); i < n; ++i) {
        TAbtExternalStandard* entry = Rtl::New<TAbtExternalStandard>();
        // Owns the entry during the parse; if it is not appended, it is freed at the end of the
        // turn.
        Rtl::Intf<IAbtExternalStandard> keep(static_cast<IAbtExternalStandard*>(entry));
        auto child = ChildAt(reader, i);
        // An entry written with an error is an empty element: it reads nothing and is dropped like the entry.
        if (!StandsOn(child.get(), "abtExternalStandard")) continue;
        entry->ParseXML(child.get());
        if (entry->GetErrorMessage().empty()) Append(keep.get());
    }
}

} // namespace BaseModelSupport
