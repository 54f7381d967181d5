#include "instrument/intZDInstrument.h"

namespace DeviceModel::intZDInstrument {

ELidError::ELidError(const std::string& format, BaseRuntime::TNelkoFormatArgs args, std::int32_t errorNo)
    : ERun(BaseRuntime::NelkoFmt, format, args, errorNo, BaseRuntime::NelkoES_Info) {}

ELidOpened::ELidOpened(const std::string& aText)
    : ELidError("The instrument lid was opened during the %s.\r\nThe %s will be aborted!", {aText, aText}, 9154) {}

ELidIsOpen::ELidIsOpen(const std::string& aText)
    : ELidError("Please close the instrument lid before starting the %s.", {aText}, 9155) {}

} // namespace DeviceModel::intZDInstrument

#include "foundation/base/streams/QblXMLWriter.h"
#include "platform/rtl/TypInfo.h"

namespace DeviceModel::intZDInstrument {

// ---- TNelkoInstrEvent

void TNelkoInstrEvent::DoWriteToXML(BaseRuntime::TQblXMLWriter* writer) {
    TNelkoAppEvent::DoWriteToXML(writer);
    // Written also when empty: readers of the event log expect the element.
    WriteField(writer, "TechnicalMsg", FTechnicalMsg, false);
}

// ---- The run-state texts

const char* const RunStateTexts[5] = {"Not started yet", "Started and is not completed yet", "Started but aborted",
                                      "Completed", "Error"};

Rtl::PTypeInfo TEMRunStateTypeInfo() {
    static const Rtl::TTypeInfo info = [] {
        Rtl::TTypeInfo t;
        t.Kind = Rtl::tkInteger;
        t.Name = "TEMRunState";
        t.Data.MinValue = rsNotStarted;
        t.Data.MaxValue = rsError;
        return t;
    }();
    return &info;
}

namespace {
// The texts convert both ways while the library is loaded.
const Rtl::TIntegerConstsRegistrar RunStateConsts(
    TEMRunStateTypeInfo(),
    [](std::string_view ident, std::int64_t& value) {
        for (std::int64_t i = rsNotStarted; i <= rsError; ++i)
            if (ident == RunStateTexts[i]) {
                value = i;
                return true;
            }
        return false;
    },
    [](std::int64_t value, std::string& ident) {
        if (value < rsNotStarted || value > rsError) return false;
        ident = RunStateTexts[value];
        return true;
    });
} // namespace

} // namespace DeviceModel::intZDInstrument
