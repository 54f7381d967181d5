/*
 * Decodes one message-channel frame into a message object. The numeric type is mapped to a kind,
 * the body is split into lines, and the kind then decides which line positions hold the ids, the
 * text and the details. Lines missing at the end read as empty: a text then stays empty and a
 * module id becomes 0, while a missing sequence number or message id raises a conversion error.
 */
#include "instrument/controller/IaMsgChannelParser.h"

#include "instrument/controller/IaChannelDefs.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"

namespace TN_IA_NAMESPACE {

namespace {

// Lines separated by CR, LF or CR LF.
std::vector<std::string> Lines(const std::string& text) {
    // An empty line between two breaks is kept because fields are found by position: "1\r\n\r\n5"
    // gives "1", "" and "5". Text after the last break counts as a line only if it isn't empty.
    std::vector<std::string> out;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Lines from index `from` on, each followed by CR LF (or without one after the last when `trailing` is false).
std::string Rest(const std::vector<std::string>& lines, std::size_t from, bool trailing) {
    std::string t;
    for (std::size_t i = from; i < lines.size(); ++i) {
        t += lines[i];
        if (trailing || i + 1 < lines.size()) t += "\r\n";
    }
    return t;
}

std::string Line(const std::vector<std::string>& lines, std::size_t i) { return i < lines.size() ? lines[i] : std::string(); }

} // namespace

void TIaMCMessage::Initialize() { *this = TIaMCMessage(); }

TIaMCMsgType TIaMsgChannelParser::MsgTypeToEnum(std::uint32_t t) {
    // The numbers don't follow the order of the enum, so a cast won't do: 14 is mcmEvent, which
    // has the enum value 9.
    switch (t) {
    case 11: return TIaMCMsgType::mcmException;
    case 12: return TIaMCMsgType::mcmSWError;
    case 13: return TIaMCMsgType::mcmHWError;
    case 14: return TIaMCMsgType::mcmEvent;
    case 15: return TIaMCMsgType::mcmOpAdvice;
    case 16: return TIaMCMsgType::mcmTrace;
    case 17: return TIaMCMsgType::mcmSWErrorByHW;
    case 18: return TIaMCMsgType::mcmSWErrorByRange;
    case 19: return TIaMCMsgType::mcmHWDisposableError;
    case 20: return TIaMCMsgType::mcmHWModuleError;
    default: return TIaMCMsgType::mcmUnknown;
    }
}

std::string TIaMsgChannelParser::StringListToString(const std::vector<std::string>& lines) { return Rest(lines, 0, false); }

TIaMCParseResp TIaMsgChannelParser::Parse(std::uint32_t msgType, const std::string& body, TIaMCMessage& m) {
    m.Initialize();
    m.MsgType = MsgTypeToEnum(msgType);
    // An unknown type is no error: the body stays unread and the sequence number stays 0.
    if (m.MsgType == TIaMCMsgType::mcmUnknown) return TIaMCParseResp::mprOK;
    const std::vector<std::string> lines = Lines(body);
    // This conversion stands outside the try block, so a bad sequence number leaves Parse as an
    // exception, while a bad date only changes the result code.
    m.SequenceNr = Rtl::StrToInt(Rtl::Trim(Line(lines, 0)));
    TIaMCParseResp resp = TIaMCParseResp::mprOK;
    try {
        m.DateTime = IaChannelDefs::ExtractLANDateTime(Line(lines, 1));
        const std::string date = Line(lines, 1);
        // The year is taken from characters 7 to 10. If it equals kNoDateYear, the current time is
        // used and the result stays mprOK, unlike in the handler below.
        if (date.substr(6, 4) == std::to_string(kNoDateYear)) m.DateTime = Rtl::Now();
    } catch (const Rtl::Exception&) {
        m.DateTime = Rtl::Now();
        resp = TIaMCParseResp::mprInvalidDateTime;
    }
    switch (m.MsgType) {
    case TIaMCMsgType::mcmException: m.Text = Rest(lines, 2, false); break;
    case TIaMCMsgType::mcmEvent:
        m.MsgID = Rtl::StrToInt(Rtl::Trim(Line(lines, 2)));
        m.Text = Rest(lines, 3, true);
        break;
    case TIaMCMsgType::mcmTrace:
        m.MsgID = Rtl::StrToInt(Rtl::Trim(Line(lines, 2)));
        m.Text = Rest(lines, 3, false);
        break;
    case TIaMCMsgType::mcmHWModuleError:
        m.MsgID = Rtl::StrToInt(Rtl::Trim(Line(lines, 2)));
        m.ModuleID = Rtl::StrToIntDef(Rtl::Trim(Line(lines, 3)), 0);
        m.Text = Line(lines, 4);
        m.Details = Rest(lines, 5, true);
        break;
    default:
        m.MsgID = Rtl::StrToInt(Rtl::Trim(Line(lines, 2)));
        m.Text = Line(lines, 3);
        m.Details = Rest(lines, 4, true);
        break;
    }
    return resp;
}

} // namespace TN_IA_NAMESPACE
