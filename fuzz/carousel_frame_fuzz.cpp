// The carousel line's frame reader on arbitrary bytes: the input is offered as the port's reader thread offers
// it (in pieces whose size the first input byte chooses; bytes no frame takes are skipped), every finished frame
// is dispatched to receivers of every kind and read in every way (quality, status, command, data, comment,
// check), and the same bytes are read as a stored communication-log record. Nothing may fault, and every frame
// must come out with a quality.

#include "instrument/carousel/impTNCommandBuilder.h"
#include "instrument/carousel/impTNInstrError.h"
#include "instrument/carousel/impTNProtocolDispatch.h"
#include "platform/rtl/Streams.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace TNModel;
using Rtl::Intf;

namespace {

struct TCounter : Rtl::TInterfacedObject, IProtocolHandler {
    TN_CLASS(TCounter, Rtl::TInterfacedObject, IProtocolHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Dispatch(ITNReturnProtocol* aProtocol, bool& aHandled, bool&) override {
        auto* frame = dynamic_cast<TTNReturnProtocol*>(aProtocol);
        if (!frame || frame->QualityAsIs() == pqNotIdentified) std::abort();
        ++Frames;
        aHandled = false;
        try {
            aProtocol->GetErrorCode();
            aProtocol->GetProc();
            aProtocol->GetIsValidCheckSum();
            aProtocol->GetCommand()->GetAsHexString();
            aProtocol->GetProtocolData()->GetAsString();
            aProtocol->GetCommandComment();
        } catch (const Rtl::Exception&) {
            // Frames too short to parse refuse with their errors.
        }
    }
    int Frames = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const Intf<ITNErrorHandler> errors(static_cast<ITNErrorHandler*>(Rtl::New<TTN13ErrorHandler>()));
    auto reader = Rtl::As<ITNProtocolMsgHandler>(DeviceModel::IOPortFactory->CreateMessageHandler(MH_TN_PROTOCOL));
    reader->SetErrorHandler(errors.get());
    auto dispatch = Intf<ITNProtocolDispatch>(static_cast<ITNProtocolDispatch*>(Rtl::New<TTNProtocolDispatch>()));
    auto* counterObject = Rtl::New<TCounter>();
    Intf<IProtocolHandler> counter(static_cast<IProtocolHandler*>(counterObject));
    reader->AddProtocolHandler(counter.get());
    reader->AddProtocolHandler(Rtl::As<IProtocolHandler>(dispatch).get());
    std::vector<TProtocolReceiver*> receivers;
    receivers.push_back(dispatch->CreateReceiver("valid", 0, {0x2F, 0x33, data[0]}, false));
    receivers.push_back(dispatch->CreateReceiver("relay", 0, {0x29}, true));
    auto* bad = new TProtocolReceiver("bad");
    bad->SetOtherProtocols({pqIncomplete, pqCorrupt, pqError});
    dispatch->RegisterReceiver(bad);
    receivers.push_back(bad);

    const std::size_t piece = 1 + data[0] % 8;
    std::vector<std::uint8_t> queue;
    bool current = false;
    std::size_t next = 1;
    while (next < size || !queue.empty()) {
        if (next < size) {
            const std::size_t n = std::min(piece, size - next);
            queue.insert(queue.end(), data + next, data + next + n);
            next += n;
        }
        while (!queue.empty()) {
            if (!current) {
                if (!reader->CanHandleData(queue.data(), int(queue.size()))) {
                    queue.erase(queue.begin());
                    continue;
                }
                current = true;
            }
            bool done = false, rollback = false;
            int used = 0;
            reader->ProcessData(queue.data(), int(queue.size()), done, used, rollback);
            if (used < 0 || std::size_t(used) > queue.size() || rollback) std::abort();
            queue.erase(queue.begin(), queue.begin() + used);
            if (done) current = false;
            else if (used == 0) break;
        }
        if (next >= size && current && queue.empty()) break;
    }

    // Every queued frame is taken; the filtered wait may raise for a corrupt or error frame.
    for (auto* r : receivers)
        while (r->QueuedCount() > 0) {
            try {
                bool timedOut = false;
                r->WaitForNextProtocol(timedOut);
            } catch (const Rtl::Exception&) {
            }
        }
    for (auto* r : receivers) {
        TProtocolReceiver* owned = r;
        dispatch->DestroyReceiver(owned);
    }

    // The same bytes as a stored record of the communication log.
    Rtl::TMemoryStream stream;
    stream.WriteBuffer(data, std::int64_t(size));
    stream.SetPosition(0);
    TTNCommLogData logData;
    TTNCommItem2 item;
    try {
        item.LoadFromStream(&logData, &stream);
        if (item.Data.size() > size) std::abort();
        item.DataAsLogString();
    } catch (const Rtl::Exception&) {
        // Damaged records refuse with a stream error.
    }
    return 0;
}
