// The plate instrument's controller link on arbitrary bytes. The first byte picks what the rest is:
//   0  a stream of channel frames, read by the link's frame reader from a socket pair; each frame is then the
//      reply to the query of its message type (application, controller information, MAC address, instrument
//      states, filters, MWP detection, barcode ...) or, for the message channel's types, an instrument message,
//      all answered over socket pairs the connection's sockets adopt (nothing waits: the far end has ended);
//   1  a controller-information reply (control query 13) read by both readers;
//   2  a message-channel frame: the next byte the type (11-20), the rest its body, handled as the analyzer's
//      event thread handles it;
//   3  two software version texts (parted by the first LF): read in every form and compared;
//   4  a system event: the next two bytes its number, the rest its parameters.
// Whatever the analyzer reports (progress, barcodes, events, messages) becomes the plate device's packet.

#include "instrument/controller/IaControllerInfoParser.h"
#include "instrument/controller/IaMsgChannelParser.h"
#include "instrument/controller/IaSWVersion.h"
#include "instrument/controller/IaSocket.h"
#include "instrument/controller/IaVersionInfo.h"
#include "instrument/controller/VktControl.h"
#include "instrument/plate/impVKTDataPacket.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

using namespace VKTModel;
using VKTModel::impVKTDataPacket::TVKTPacketFactory;

namespace {

constexpr std::size_t MostBytes = 64 * 1024; // within a socket pair's buffer: writing never waits
constexpr int MostFrames = 64;

// One end of a socket pair that holds the bytes and then ends, for a socket to adopt; the far end stays open
// (the requests written to it stay unread) until the object goes.
class TPreloaded {
public:
    TPreloaded(TIaSocket& socket, const std::string& bytes) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(pair[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0) std::abort();
            done += std::size_t(n);
        }
        ::shutdown(pair[1], SHUT_WR);
        FFar = pair[1];
        FSocket = &socket;
        socket.Adopt(pair[0]);
    }
    ~TPreloaded() {
        FSocket->SClose();
        ::close(FFar);
    }
    TPreloaded(const TPreloaded&) = delete;
    TPreloaded& operator=(const TPreloaded&) = delete;

private:
    TIaSocket* FSocket;
    int FFar;
};

std::string Frame(std::uint32_t type, const std::string& body) {
    std::string f{char(type >> 8), char(type), char(body.size() >> 8), char(body.size())};
    return f + body;
}

void Packets(TVktAnalyzer& a) {
    auto touch = [](const Rtl::Intf<impVKTDataPacket::IVKTRecvPacket>& p) {
        if (!p) std::abort();
        p->GetMsgId();
        p->GetParams();
        p->GetEventType();
    };
    a.OnProgress = [touch](int id, int progress, int parameter, const std::string& descr) {
        touch(TVKTPacketFactory::CreateProgressPacket(id, progress, parameter, descr));
    };
    a.OnBarcodeRead = [touch](const std::string& id, const std::string& value) {
        touch(TVKTPacketFactory::CreateBarcodeReadPacket(id, value));
    };
    a.OnSystemEvent = [touch](int nr, const std::string& params) {
        touch(TVKTPacketFactory::CreateSystemEventPacket(nr, params));
    };
    a.OnErrorMessage = [touch](void*, TIaMessageOrigin origin, Rtl::TDateTime when, TIaMCMsgType kind, int id,
                               const std::string& text, const std::string& debug, int module) {
        touch(TVKTPacketFactory::CreateInstrumentMsgPacket(origin, when, kind, id, text, debug, "", module));
    };
    a.OnStatusChange = [touch] { touch(TVKTPacketFactory::CreateStatusPacket()); };
}

// As the analyzer's event thread handles a message of the message channel.
void MessageChannel(TVktAnalyzer& a, std::uint32_t type, const std::string& body) {
    TIaMsgChannelParser parser;
    TIaMCMessage m;
    try {
        parser.Parse(type, body, m);
    } catch (const Rtl::Exception&) {
        return; // a sequence number or message id that is no number
    }
    try {
        switch (m.MsgType) {
        case TIaMCMsgType::mcmUnknown: break;
        case TIaMCMsgType::mcmEvent: a.HandleSystemEvent(m.MsgID, m.DateTime, m.Text); break;
        case TIaMCMsgType::mcmOpAdvice:
        case TIaMCMsgType::mcmTrace: break;
        default:
            a.ErrorMessage(TIaMessageOrigin::amoInstrument, m.DateTime, m.MsgType, m.MsgID, m.Text, m.Details,
                           m.ModuleID);
            break;
        }
    } catch (const Rtl::Exception&) {
        // An event whose handling asks the instrument: no connection here.
    }
}

void ControllerInfo(TVktAnalyzer& a, const std::string& text) {
    TRTControllerInfoList list;
    list.ReadFromString(text);
    for (int i = 0; i < list.GetCount(); ++i) list.GetItem(i).Found.Version.size();
    list.GetNextCtrlWithStatus(0, 0, 1);
    TIaInstrumentControllers& c = a.ConnectionHandler().VersionInfo().Controllers();
    c.ReadFromStringList(SplitReplyLines(text));
    for (int i = 0; i < c.GetCount(); ++i) c.GetItem(i);
}

void Versions(const std::string& text) {
    const std::size_t lf = text.find('\n');
    const std::string first = text.substr(0, lf), second = lf == std::string::npos ? "" : text.substr(lf + 1);
    TIaSWVersion v;
    for (auto set : {&TIaSWVersion::SetAsString, &TIaSWVersion::SetAsVISBBBB, &TIaSWVersion::SetAsBBBBX,
                     &TIaSWVersion::SetAsBBBB}) {
        try {
            (v.*set)(first);
            v.GetAsVISBBBB();
            v.GetAsVIISSBBBB();
            v.GetAsBBBB();
            v.GetBuildYear();
            v.GetAsBBBBX();
        } catch (const EIaSWVersionError&) {
        }
    }
    try {
        const int c = TIaSWVersion::Compare(first, second);
        if (c < -1 || c > 1) std::abort();
    } catch (const EIaSWVersionError&) {
    }
}

// The frame as the reply to the query of its type, over the socket of that query's channel.
void Reply(TVktAnalyzer& a, const TIaSocketMessage& m) {
    TIaConnectionHandler& h = a.ConnectionHandler();
    const std::string frame = Frame(m.MsgType, m.Msg);
    try {
        switch (m.MsgType) {
        case 1: {
            TPreloaded line(h.ControlSocket, frame);
            int appId = 0;
            h.GetRTAppInfo(appId);
            TRTAppVersionCheckResult result;
            h.VerifyRTAppVersion(result);
            break;
        }
        case 4: {
            TPreloaded line(h.ControlSocket, frame);
            h.VerifyRTAppWithInstrument(8, 8);
            break;
        }
        case 12: {
            TPreloaded line(h.ControlSocket, frame);
            std::string mac;
            h.VerifyRTMacAddress(mac);
            break;
        }
        case 13: {
            TPreloaded line(h.ControlSocket, frame);
            h.UpdateVersionInfo();
            break;
        }
        case 47: {
            TPreloaded line(h.ResourceSocket, frame);
            a.GetInstrumentState();
            break;
        }
        case 48: {
            TPreloaded line(h.ResourceSocket, frame);
            a.GetAllInstrumentStates();
            break;
        }
        case 51: a.VktCounters().ReadFromString(m.Msg + "0", "\n"); break;
        case 60: {
            TPreloaded line(h.ResourceSocket, frame);
            a.IsMWPDetectionEnabled();
            break;
        }
        case 70: {
            TPreloaded line(h.ResourceSocket, frame);
            a.ReadFilters();
            for (int i = 0; i < a.GetNofExitationFilters(); ++i) a.ExitationWheel().Items(i).GetFlatFieldParameter(5);
            for (int i = 0; i < 6; ++i) a.GetRefChannelFactor(i);
            break;
        }
        case 1151: {
            TPreloaded line(h.DataSocket, frame);
            std::string first, second;
            a.ReadBarcode(first, second);
            break;
        }
        default:
            if (m.MsgType >= 11 && m.MsgType <= 20) MessageChannel(a, m.MsgType, m.Msg);
            else Versions(m.Msg);
            break;
        }
    } catch (const Rtl::Exception&) {
        // Replies the queries refuse (a number that is none, a line that is missing).
    }
}

void Frames(TVktAnalyzer& a, const std::string& bytes) {
    TIaSocket reader;
    TPreloaded line(reader, bytes);
    TIaSocketMessage m;
    for (int i = 0; i < MostFrames; ++i) {
        try {
            reader.RecvMessage(m);
        } catch (const EIaSocketError& e) {
            if (e.ErrorCode != 10053) std::abort(); // the far end's end, and nothing else
            return;
        }
        if (m.MsgType > 0xFFFF || m.Msg.size() > 0xFFFF) std::abort();
        Reply(a, m);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, std::min(size - 1, MostBytes));
    TVktAnalyzer analyzer;
    Packets(analyzer);
    switch (data[0] % 5) {
    case 0: Frames(analyzer, rest); break;
    case 1:
        try {
            ControllerInfo(analyzer, rest);
        } catch (const Rtl::Exception&) {
            // A block cut short or a number that is none.
        }
        break;
    case 2:
        if (!rest.empty()) MessageChannel(analyzer, 11 + std::uint8_t(rest[0]) % 10, rest.substr(1));
        break;
    case 3: Versions(rest); break;
    case 4:
        if (rest.size() >= 2) {
            const int id = (std::uint8_t(rest[0]) << 8) | std::uint8_t(rest[1]);
            try {
                analyzer.HandleSystemEvent(id, 0, rest.substr(2));
            } catch (const Rtl::Exception&) {
            }
        }
        break;
    }
    return 0;
}
