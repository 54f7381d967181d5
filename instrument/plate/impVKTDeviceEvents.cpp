// The inbound half of the plate device: packets, run events, acquisitions, deletion and recovery, instrument
// messages and the device's own errors. Everything here runs on the thread that processes the device's messages.

#include "instrument/plate/impVKTCrossTalkCorrection.h"
#include "instrument/plate/impVKTDevice.h"
#include "platform/core/Format.h"
#include "platform/rtl/DateTimeFormat.h"

#include <algorithm>

namespace VKTModel::impVKTDevice {

using namespace DeviceModel::intXRL;

std::vector<std::string> SplitLines(const std::string& aText);
const std::string& LineAt(const std::vector<std::string>& aLines, std::size_t aIndex);
std::int32_t LineInt(const std::vector<std::string>& aLines, std::size_t aIndex);
float ParseFluorescence(const std::string& aText);

// A packet counts as valid when it offers the IVKTRecvPacket interface, the same test
// DoHandleMessage makes before it looks at the event type.
bool TVKTDevice::IsValidPacket(IDataPacket* aPacket) { return bool(Rtl::Supports<IVKTRecvPacket>(aPacket)); }

// The inherited handling runs first, then the error is raised as an exception, so this method does
// not return normally to its caller.
void TVKTDevice::DoOnPacketError(IDataPacket* aPacket) {
    TController::DoOnPacketError(aPacket);
    throw EPacketError(Core::Format("Received packet %s with error", {aPacket->GetTypeAsString()}));
}

// Dispatches by event type and asks again for the interface that belongs to that type; a packet
// that claims a type without offering its interface is passed over silently.
void TVKTDevice::DoHandleMessage(IDataPacket* aPacket) {
    auto packet = Rtl::Supports<IVKTRecvPacket>(aPacket);
    if (!packet) return;
    switch (packet->GetEventType()) {
    case hetStatus:
        // Status handlers get the device rather than the packet, so they have to query the new
        // state themselves.
        for (const auto& handler : FStatusMsgHandlers.Items()) handler(static_cast<IVKTDevice*>(this));
        break;
    case hetInstrumentMessage:
        if (auto msg = Rtl::Supports<IInstrumentMsgPacket>(aPacket)) HandleInstrumentMsg(msg.get());
        break;
    case hetSystemEvent:
        if (auto event = Rtl::Supports<ISystemEventPacket>(aPacket)) HandleRunEvent(event.get());
        break;
    case hetProgressEvent:
        if (auto progress = Rtl::Supports<IProgressPacket>(aPacket)) {
            std::int32_t id = progress->GetMsgId();
            // Only the ids 1, 2, 11 and 12 reach the handlers unchanged; for example, 7 is
            // reported as 0.
            if (id != 1 && id != 2 && id != 11 && id != 12) id = 0;
            for (const auto& handler : FProgressMsgHandlers.Items())
                handler(id, progress->GetProgress(), progress->GetParameter(), progress->GetDescr());
        }
        break;
    case hetBarcodeReadEvent:
        if (auto barcode = Rtl::Supports<IBarcodeReadPacket>(aPacket))
            if (auto handler = GetOnBarcodeRead()) handler(barcode->GetBarcodeId(), barcode->GetBarcodeValue());
        break;
    }
}

// Splits the event parameters and routes them by event number. The original text is kept beside
// the split lines because error messages quote it as it was received.
void TVKTDevice::HandleRunEvent(ISystemEventPacket* aPacket) {
    std::string text = aPacket->GetParams();
    // Blanks become line breaks, so parameters separated by either one come apart in the same
    // SplitLines call.
    std::replace(text.begin(), text.end(), ' ', '\n');
    const auto lines = SplitLines(text);
    const std::string& params = aPacket->GetParams();
    switch (aPacket->GetEventNr()) {
    case 101: {
        SetRunStarted(false);
        if (lines.size() < 1) OnError(1, 2, 101, params, imkError);
        const std::int32_t state = LineInt(lines, 0);
        // A completed run (state 0) keeps its packets for a later read. Any other state enters the
        // deletion, which comes before the end-run handler is told.
        if (state != 0 && FAnalyzer->AcquisitionsAvailable() > 0) {
            std::int32_t count = 0, first = 0, values = 0;
            if (FAnalyzer->ReadAcquisitionPacketsAvailable(count, first, values))
                for (std::int32_t p = first; p <= first + count; ++p) DeletePacket(p);
        }
        if (auto handler = GetOnEndRun()) handler(state == 0 ? ersCompleted : state == 1 ? ersAborted : ersAbortedWithError);
        break;
    }
    case 102:
    case 103: {
        if (lines.size() < 3) OnError(1, 2, aPacket->GetEventNr(), params, imkError);
        // Events 102 and 103 share one layout of three numbers and differ only in the handler they
        // reach.
        auto handler = aPacket->GetEventNr() == 102 ? GetOnEndProgram() : GetOnEndSegment();
        if (handler) handler(LineInt(lines, 0), LineInt(lines, 1), LineInt(lines, 2));
        break;
    }
    case 104: SetRunStarted(true); break;
    case 201: HandleAcquisition(lines, params); break;
    case 202: HandleTemperature(lines, params); break;
    default: break;
    }
}

void TVKTDevice::HandleTemperature(const std::vector<std::string>& aLines, const std::string& aText) {
    auto handler = GetOnTemperature();
    if (!handler) return;
    if (aLines.size() < 1) {
        OnError(1, 2, 202, aText, imkError);
        return;
    }
    const std::int32_t n = LineInt(aLines, 0);
    // The count comes from the packet, so it is checked against the lines present before the loop
    // indexes by it. A bad count rejects the whole event, not just the surplus records.
    if (n < 0 || aLines.size() < static_cast<std::size_t>(2 * n + 1)) {
        OnError(1, 2, 202, aText, imkError);
        return;
    }
    for (std::int32_t k = 1; k <= n; ++k) {
        TTempRec rec;
        rec.AccumulatedTime = LineInt(aLines, static_cast<std::size_t>(2 * k - 1));
        rec.Temperature = LineInt(aLines, static_cast<std::size_t>(2 * k)) / 100.0;
        // Temperature records also mark the run as started, so that state does not depend on event
        // 104 alone. It is set before the handler runs, which therefore already sees a started
        // run.
        SetRunStarted(true);
        handler(nullptr, rec);
    }
}

void TVKTDevice::HandleAcquisition(const std::vector<std::string>& aLines, const std::string& aText) {
    if (!GetOnAcquisition()) return;
    if (aLines.size() < 4) {
        OnError(1, 2, 201, aText, imkError);
        return;
    }
    FValuesPerAcquisition.store(LineInt(aLines, 0));
    const std::int32_t a = LineInt(aLines, 2);
    const std::int32_t b = LineInt(aLines, 3);
    // The read position only moves forward here: with the next packet at 5 and an event for 8 to
    // 10, reading resumes at 8; with the next packet at 9 it stays at 9, and no packet is
    // published twice.
    if (FNextPacket.load() < a) FNextPacket.store(a);
    // With reading disabled the event still updates the size and the position but fetches nothing.
    // CheckRecoverData switches reading on.
    if (FReadingEnabled.load()) {
        std::string id;
        std::int32_t scratch = 0;
        ReadAcquisitionPackets(b, true, id, scratch);
    }
}

// Requests packets one by one from FNextPacket up to aLastPacket and gathers their values in
// FReadBuffer. With aPublish false it handles a single packet, hands back its experiment ID and
// returns without advancing FNextPacket, so a later publishing read fetches that packet again.
void TVKTDevice::ReadAcquisitionPackets(std::int32_t aLastPacket, bool aPublish, std::string& aExpID, std::int32_t&) {
    const std::int32_t values = std::max<std::int32_t>(FValuesPerAcquisition.load(), 0);
    // The buffer is a member because one acquisition may be spread over several packets, and
    // values from earlier packets must survive until the last one arrives. It is resized only when
    // the size changes.
    if (FReadBuffer.FloPoints.size() != static_cast<std::size_t>(values))
        FReadBuffer.FloPoints.resize(static_cast<std::size_t>(values));
    std::int32_t shortReplies = 0;
    while (FNextPacket.load() <= aLastPacket) {
        const std::int32_t packet = FNextPacket.load();
        const std::string reply = TransmitMessage(chData, 1101, std::to_string(packet) + "\n");
        const auto lines = SplitLines(reply);
        // Thirteen header lines come before the values; a shorter reply cannot even say where its
        // values belong.
        if (lines.size() < 13) {
            OnError(1, 5, 1101, reply, imkWarning);
            // The same packet is asked for again, a bounded number of times; then it waits for a later read.
            if (++shortReplies >= MaxShortReplies) return;
            continue;
        }
        // The limit applies to consecutive short replies for one packet, so a usable reply starts
        // the count anew.
        shortReplies = 0;
        TAcqRec& buffer = FReadBuffer;
        buffer.IsValid = LineAt(lines, 0) == "1";
        buffer.ExcitationFilter = LineInt(lines, 1);
        buffer.EmissionFilter = LineInt(lines, 2);
        aExpID = LineAt(lines, 3);
        buffer.ProgramNo = LineInt(lines, 4);
        buffer.CycleNo = LineInt(lines, 5);
        buffer.SegmentNo = LineInt(lines, 6);
        buffer.Time = LineInt(lines, 7);
        buffer.Temperature = LineInt(lines, 8) / 100.0;
        // This is an integer division that drops the remainder: 2500 becomes 2.
        buffer.IntegrationTime = LineInt(lines, 9) / 1000;
        // The reference factor depends on the excitation filter, so that field has to be filled
        // from this packet before this line.
        buffer.RefValue = LineInt(lines, 10) / FAnalyzer->GetRefChannelFactor(buffer.ExcitationFilter);
        buffer.ScalingFactor = FAnalyzer->GetScalingFactor();
        std::int32_t first = LineInt(lines, 11);
        std::int32_t count = LineInt(lines, 12);
        // The announced count is cut to the values actually present: a reply of 50 lines
        // announcing 48 values yields 50 - 13 = 37.
        if (lines.size() < static_cast<std::size_t>(13 + std::max(count, 0))) {
            count = static_cast<std::int32_t>(lines.size()) - 13;
            OnError(1, 5, 1101, reply, imkError);
        }
        if (first < 0 || first > values || count < 0) {
            // An index outside the acquisition would write outside the buffer: the packet brings no values.
            first = std::clamp(first, 0, values);
            count = 0;
            OnError(1, 5, 1101, reply, imkError);
        } else if (first + count > values) {
            // Values past the end of the acquisition are dropped: with 96 values, a start of 90
            // and a count of 10, only 6 are stored.
            count = values - first;
            OnError(1, 5, 1101, reply, imkError);
        }
        for (std::int32_t i = 0; i < count; ++i)
            buffer.FloPoints[static_cast<std::size_t>(first + i)] =
                ParseFluorescence(LineAt(lines, static_cast<std::size_t>(13 + i)));
        // With 96 values in two packets, the first (start 0, count 48) reaches 48 and is not
        // complete; the second (start 48, count 48) reaches 96 and is.
        const bool complete = first + count == values;
        // The corrections work on the whole acquisition: they run once, when its last packet has filled the
        // buffer (correcting after every packet would correct the earlier packets' values again).
        if (complete) {
            // The optional crosstalk correction works on the buffer first, and the flat field
            // correction then takes its result. Both change the buffer in place.
            if (GetEnableCrosstalkCorrection())
                impVKTCrossTalkCorrection::TCrossTalkCorrection::GetInstance().GetCorrectedData(
                    buffer, FBlockType.get(), GetCrosstalkIterations());
            // Built at the first complete acquisition from the two filter wheels and the block
            // type, then kept for the following ones.
            if (!FFlatField)
                FFlatField = std::make_unique<impVKTFlatFieldCorrection::TFlatFieldCorrection>(
                    FAnalyzer->GetExcitationWheel(), FAnalyzer->GetEmissionWheel(), FBlockType.get());
            FFlatField->GetCorrectedData(buffer, FBlockType.get());
        }
        if (!aPublish) return;
        if (complete) {
            // Stored before the handler runs, so a handler that calls DeleteRunAcquisitions finds
            // this packet already counted as published.
            FLastPublishedPacket.store(packet);
            if (auto handler = GetOnAcquisition()) handler(buffer, false);
        }
        // Advanced only after the handler has returned: if it throws, the position still points at
        // this packet.
        FNextPacket.store(packet + 1);
    }
}

void TVKTDevice::DeletePacket(std::int32_t aPacket) { TransmitMessage(chData, 1102, std::to_string(aPacket)); }

// Deletes only what has been published and not yet deleted, limited to what the analyzer still
// holds. With packets 2 to 11 held, 3 deleted last and 8 published last, it deletes 4 to 8.
void TVKTDevice::DeleteRunAcquisitions() {
    std::int32_t count = 0, first = 0, values = 0;
    if (!FAnalyzer->ReadAcquisitionPacketsAvailable(count, first, values)) return;
    const std::int32_t a = std::max(FLastDeletedPacket.load() + 1, first);
    const std::int32_t b = std::min(FLastPublishedPacket.load(), first + count - 1);
    for (std::int32_t p = a; p <= b; ++p) {
        DeletePacket(p);
        // Recorded after each packet, so if a transmission throws, the next call resumes at the
        // packet that failed.
        FLastDeletedPacket.store(p);
    }
}

void TVKTDevice::DeleteAllAcquisitionPackets() {
    if (!GetUnhandledData()) return;
    std::int32_t count = 0, first = 0, values = 0;
    if (!FAnalyzer->ReadAcquisitionPacketsAvailable(count, first, values)) return;
    for (std::int32_t p = first; p <= first + count; ++p) DeletePacket(p);
}

// Stored packets are left alone while the analyzer reports a run, since they may belong to it.
void TVKTDevice::DeleteData() {
    if (FAnalyzer->GetGeneralStatus() != hgsRun) DeleteAllAcquisitionPackets();
}

// Peeks at the first stored packet to learn which experiment it belongs to, without publishing it.
// If the status does not fit or no packets are available, aExpID keeps the caller's value.
void TVKTDevice::CheckRecoverData(std::string& aExpID, std::int32_t& aUnused) {
    const auto status = FAnalyzer->GetGeneralStatus();
    if (status == hgsStandby || status == hgsRun || status == hgsPrepareRun) {
        std::int32_t count = 0, next = 0, values = 0;
        if (FAnalyzer->ReadAcquisitionPacketsAvailable(count, next, values)) {
            FNextPacket.store(next);
            FValuesPerAcquisition.store(values);
            ReadAcquisitionPackets(next, false, aExpID, aUnused);
        }
    }
    // Reading is enabled whatever the status was, but only after the read position has been set.
    FReadingEnabled.store(true);
}

// Publishes the stored packets through the normal read path. With next 10 and count 5 it reads 10
// to 14; a count of 0 ends before the start, so nothing is read.
void TVKTDevice::RecoverData() {
    std::int32_t count = 0, next = 0, values = 0;
    if (!FAnalyzer->ReadAcquisitionPacketsAvailable(count, next, values)) return;
    FNextPacket.store(next);
    // A size of zero would empty the read buffer, so the previous size is kept in that case.
    if (values > 0) FValuesPerAcquisition.store(values);
    std::string id;
    std::int32_t scratch = 0;
    ReadAcquisitionPackets(next + count - 1, true, id, scratch);
}

// ---- Instrument messages and the device's own errors

namespace {
// "1 text" is an error, "2 text" a warning (the word and its blank removed); anything else an error as it stands.
TInstrumentMsgKind GetMappedErrorKind(std::string& aDescr) {
    // "2 Lid open" gives a warning with the text "Lid open"; a bare "1" gives an error with empty
    // text; "12 x" is not a prefix and stays whole, as an error.
    const std::size_t blank = aDescr.find(' ');
    const std::string word = aDescr.substr(0, blank);
    if (word == "1" || word == "2") {
        aDescr = blank == std::string::npos ? std::string() : aDescr.substr(blank + 1);
        return word == "1" ? imkError : imkWarning;
    }
    return imkError;
}
} // namespace

// Completes an incoming message with module, category and kind, depending on its origin, and
// passes it on. Without handlers it returns at once, so nothing is logged either.
void TVKTDevice::HandleInstrumentMsg(IInstrumentMsgPacket* aPacket) {
    if (FInstrumentMsgHandlers.Count() == 0) return;
    // The setters belong to the concrete packet class, so any other implementation of the
    // interface is not forwarded.
    auto* msg = dynamic_cast<impVKTDataPacket::TInstrumentMsgPacket*>(aPacket);
    if (!msg) return;
    TInstrumentMsgKind kind = imkError;
    switch (msg->GetOrigin()) {
    case amoConnectionHandler:
        msg->SetModuleName("Connection Handler");
        msg->SetCategory("Instrument Connection");
        if (msg->GetMsgType() == mcmTrace) kind = imkTraceInstrumentConnection;
        break;
    case amoAnalyzer:
        msg->SetModuleName("Communication Instrument Control");
        if (msg->GetMsgType() == mcmTrace) kind = imkTraceRtMessage;
        break;
    case amoInstrument: {
        const char* category = nullptr;
        const char* description = "Restart instrument, inform Veltra service";
        // A mapped message gets its kind from the prefix of its text and a fixed description.
        // Advice and trace messages set their own kind and keep their text.
        bool mapped = true;
        switch (msg->GetMsgType()) {
        case mcmException: category = "System Exception"; break;
        case mcmSWError: category = "Software Error"; break;
        case mcmSWErrorByHW: category = "Hardware Error"; break;
        case mcmSWErrorByRange:
            category = "Range Error";
            // A null description means that the instrument's own text, without its prefix, is
            // shown; these two ids keep it.
            description = (msg->GetMsgId() == 100700200 || msg->GetMsgId() == 100700210) ? nullptr
                                                                                           : "Parameter(s) not in range";
            break;
        case mcmHWError: category = "State Error"; description = "Command not allowed"; break;
        case mcmHWDisposableError: category = "Handling Error"; description = "Check MWP/block/cover configuration"; break;
        case mcmHWModuleError: category = "Communication Error"; break;
        case mcmOpAdvice: category = "Operator Advice"; kind = imkOperatorAdvice; mapped = false; break;
        case mcmTrace: category = "Instrument Trace"; kind = imkTraceInstrument; mapped = false; break;
        default: throw Rtl::EAssertionFailed("Unknown instrument error category");
        }
        msg->SetCategory(category);
        if (mapped) {
            std::string descr = msg->GetDescr();
            kind = GetMappedErrorKind(descr);
            // The instrument's text is saved as the technical message before the fixed description
            // replaces it, otherwise the detail would be lost.
            msg->SetTechnicalMsg(descr);
            msg->SetDescr(description ? std::string(description) : descr);
        }
        break;
    }
    }
    msg->SetKind(kind);
    // Warnings, advice and traces are broadcast without this log entry.
    if (kind == imkError)
        if (auto logger = GetLogger()) logger->Log("Instrument Error", std::string("SAVE_FILE"));
    BroadcastInstrumentMsg(aPacket);
}

void TVKTDevice::BroadcastInstrumentMsg(IInstrumentMsgPacket* aPacket) {
    for (const auto& handler : FInstrumentMsgHandlers.Items()) handler(aPacket);
}

// Builds a message for an error found by the device itself and broadcasts it directly, bypassing
// the mapping in HandleInstrumentMsg. Code 1 becomes message id 12001; code 5 becomes 12005 with
// the text "Unknown VktDevice error 5".
void TVKTDevice::OnError(std::int32_t aCode, std::int32_t aChannelId, std::int32_t aMsgId, const std::string& aParams,
                         TInstrumentMsgKind aKind) {
    if (FInstrumentMsgHandlers.Count() == 0) return;
    const std::string descr = aCode == 1   ? "Missing parameter in response"
                              : aCode == 2 ? "Timeout"
                                           : "Unknown VktDevice error " + std::to_string(aCode);
    auto* msg = Rtl::New<impVKTDataPacket::TInstrumentMsgPacket>();
    // The interface reference keeps the new message alive until the broadcast is over; the raw
    // pointer serves only to reach the setters.
    Rtl::Intf<IInstrumentMsgPacket> packet(msg);
    msg->SetDescr(descr);
    msg->SetTimestamp(Rtl::Now());
    msg->SetMsgId(aCode + 12000);
    msg->SetParams(aParams);
    msg->SetKind(aKind);
    // Channel 0 stands for no particular message, so the description doubles as the category.
    msg->SetCategory(aChannelId != 0 ? MsgId2String(aChannelId, aMsgId) : descr);
    msg->SetModuleID(0);
    msg->SetModuleName("Instrument Communication");
    msg->SetEventType(hetInstrumentMessage);
    BroadcastInstrumentMsg(packet.get());
}

} // namespace VKTModel::impVKTDevice
