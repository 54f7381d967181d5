/*
 * Builds the items a log holds, turns them into text and XML records, and reads application events
 * back from such records. WriteToXML writes the enclosing element and the indentation and leaves
 * the child elements to DoWriteToXML, which plain texts and events override. An event writes its
 * time through the base class and then its own values, and ReadFromRecord looks them up under the
 * same element names, so names and value formats must change on both sides together.
 */
#include "foundation/framework/logs/intNelkoLogService.h"

#include "foundation/base/streams/QblXMLWriter.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

#include <cstdio>

namespace BaseRuntime {

using namespace Rtl;

namespace {
Rtl::TClassRegistrar regAppEvent(TNelkoAppEvent::StaticClass());
Rtl::TClassRegistrar regStringItem(TStringLogItem::StaticClass());

// A decimal number, 0 when the text is none.
std::int32_t DecimalOrZero(const std::string& text) {
    std::string t = Trim(text);
    if (t.empty()) return 0;
    char* end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, 10);
    // Trailing characters and values beyond 32 bits count as no number: "42" gives 42, while "42x"
    // and "3000000000" give 0.
    if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) return 0;
    return static_cast<std::int32_t>(v);
}

// "yyyy.mm.dd hh:nn:ss" and anything after it; false when the text does not start that way.
bool ParseRecordTime(const std::string& text, double& value) {
    int y, mo, d, h, mi, s;
    // Six converted numbers are enough; the milliseconds that a record carries after the seconds
    // are dropped.
    if (std::sscanf(text.c_str(), "%d.%d.%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return false;
    try {
        // The checks above let through days that a month does not have, such as 2023.02.30;
        // EncodeDate raises for these, and the caller then keeps its old time.
        value = EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0);
    } catch (const Exception&) {
        return false;
    }
    return true;
}
} // namespace

// ---- TNelkoLogItem

TNelkoLogItem::TNelkoLogItem() : FTimeAdded(Rtl::Now()) {}

std::string TNelkoLogItem::RecordTimeText(double time) {
    TDateTimeParts p = DecodeDateTime(time);
    char buf[48];
    // The milliseconds are padded to two digits, not three: 4 gives "04", 45 gives "45" and 456
    // gives "456".
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d %02d:%02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second, p.MSec);
    return buf;
}

std::string TNelkoLogItem::TimeText(double time) { return DateTimeToStr(time); }

std::string TNelkoLogItem::GetAsVerboseString() { return TimeText(FTimeAdded) + ": " + DoGetAsVerboseString(); }

std::string TNelkoLogItem::GetAsTimeString() { return TimeText(FTimeAdded) + ": " + GetAsString(); }

void TNelkoLogItem::WriteField(TQblXMLWriter* writer, const std::string& name, const std::string& value,
                               bool omitIfEmpty) {
    writer->WritelnElement(name, value, omitIfEmpty, true);
}

void TNelkoLogItem::WriteToXML(TQblXMLWriter* writer) {
    writer->WritelnOpenElement(FElementName);
    writer->Indent();
    DoWriteToXML(writer);
    writer->Outdent();
    writer->WritelnCloseElement();
}

void TNelkoLogItem::DoWriteToXML(TQblXMLWriter* writer) {
    WriteField(writer, "DateTime", RecordTimeText(FTimeAdded), false);
}

// ---- TStringLogItem

std::string TStringLogItem::GetAsLogFileString() {
    return "Time: " + TimeText(FTimeAdded) + "\r\nText: " + DoGetAsVerboseString() + "\r\n";
}

// The base version is not called, so the record has no DateTime element; the time stands at the
// front of the text instead.
void TStringLogItem::DoWriteToXML(TQblXMLWriter* writer) { WriteField(writer, "Text", GetAsVerboseString(), false); }

// ---- TNelkoAppEvent

TNelkoAppEvent::TNelkoAppEvent() {
    FElementName = "AppEvent";
    if (NelkoInstalled()) FUsername = Nelko()->GetUsername();
}

void TNelkoAppEvent::DoWriteToXML(TQblXMLWriter* writer) {
    TNelkoLogItem::DoWriteToXML(writer);
    // The enum's identifier is written, not the text of GetAlertTypeString, because ReadFromRecord
    // looks it up with GetEnumValue.
    WriteField(writer, "AlertType", GetEnumName(TypeInfo<TEventAlertType>(), FAlertType), false);
    WriteField(writer, "Source", FSource, true);
    WriteField(writer, "Username", FUsername, true);
    WriteField(writer, "Description", GetDescription(), true);
    WriteField(writer, "Category", FCategory, true);
    WriteField(writer, "EventType", FEventType != 0 ? std::to_string(FEventType) : std::string(), true);
}

void TNelkoAppEvent::ReadFromRecord(const TLogRecordFields& fields) {
    // Leaves the target untouched when the record lacks the element, so a missing field keeps the
    // value the event already had.
    auto field = [&](const char* name, std::string& value) {
        auto it = fields.find(name);
        if (it == fields.end()) return false;
        value = it->second;
        return true;
    };
    std::string text;
    if (field("DateTime", text)) {
        double time;
        if (ParseRecordTime(text, time)) FTimeAdded = time;
    }
    if (field("AlertType", text)) {
        int v = GetEnumValue(TypeInfo<TEventAlertType>(), Trim(text));
        if (v >= 0) FAlertType = static_cast<TEventAlertType>(v);
    }
    field("Source", FSource);
    field("Category", FCategory);
    field("Username", FUsername);
    if (field("EventType", text)) FEventType = DecimalOrZero(text);
    if (field("Description", text)) FDescription = text;
}

} // namespace BaseRuntime
