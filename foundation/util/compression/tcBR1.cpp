/*
 * Packs bytes into run-length packets and unpacks them, and holds the program-wide limit on
 * expanded size that the arithmetic decoder consults too. CompressBR1 cuts the input into runs and
 * literals, puts each in the newest queue position and calls Step, which joins or writes the older
 * ones. Once the input ends, further steps drain the queue. DecompressBR1 needs no queue and
 * expands one packet at a time.
 */
#include "foundation/util/compression/tcBR1.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace BaseRuntime {

namespace {
std::atomic<std::size_t> ExpansionLimit{DefaultExpandedSizeLimit};
} // namespace

std::size_t ExpandedSizeLimit() { return ExpansionLimit.load(); }
void SetExpandedSizeLimit(std::size_t limit) { ExpansionLimit.store(limit); }

void CheckExpandedSize(std::size_t size, const char* operation) {
    // A size of exactly the limit still passes.
    if (size > ExpandedSizeLimit())
        throw ECompression(std::string(operation) + ": The expanded data would exceed " +
                           std::to_string(ExpandedSizeLimit()) + " bytes.");
}

} // namespace BaseRuntime

namespace BaseRuntime::tcBR1 {

namespace {

constexpr int MaxPacket = 128;

// A run keeps its byte once, in Data[0]; a literal fills Data up to Count.
struct TPacket {
    int Count = 0; // bytes represented; 0 = an empty queue position
    bool Run = false;
    std::uint8_t Data[MaxPacket];
};

// Position 0 holds the oldest packet, position 2 the newest. Each path through Step ends in one
// Shift, which empties position 2, so the caller may fill Newest once before each Step.
class TEncoder {
public:
    explicit TEncoder(std::vector<std::uint8_t>& out) : FOut(out) {}

    TPacket& Newest() { return FQueue[2]; }
    bool Empty() const { return FQueue[0].Count == 0 && FQueue[1].Count == 0 && FQueue[2].Count == 0; }

    void Step() {
        TPacket& o = FQueue[0];
        TPacket& m = FQueue[1];
        TPacket& n = FQueue[2];
        if (o.Count == 0) {
            Shift();
        } else if (o.Count == MaxPacket) {
            Write(o);
            Shift();
        } else if (m.Count == 0) {
            if (n.Count == 0) {
                Write(o); // the end of the stream
            } else {
                // Closes the gap in the middle, so that after Shift the oldest packet stands right
                // before the newest and the two can be joined.
                m = o;
                o.Count = 0;
            }
            Shift();
        } else if (o.Run && m.Run) {
            Write(o);
            Shift();
        } else if (!o.Run && !m.Run) {
            if (o.Count + m.Count <= MaxPacket) {
                // The joined literal waits as the oldest, ready to take the next literal too.
                std::copy_backward(m.Data, m.Data + m.Count, m.Data + m.Count + o.Count);
                // Joined in m, not in o, because Shift overwrites o with m.
                std::copy(o.Data, o.Data + o.Count, m.Data);
                m.Count += o.Count;
                o.Count = 0;
            } else {
                // Tops up the oldest packet and keeps the rest: 100 and 60 bytes give 128 written
                // and 32 left in m.
                const int take = MaxPacket - o.Count;
                std::copy(m.Data, m.Data + take, o.Data + o.Count);
                o.Count = MaxPacket;
                std::copy(m.Data + take, m.Data + m.Count, m.Data);
                m.Count -= take;
                Write(o);
            }
            Shift();
        } else if (!o.Run && o.Count <= MaxPacket - 2 && m.Run && m.Count == 2) {
            // A two-byte run costs as much as it saves: it goes into the literal before it.
            o.Data[o.Count++] = m.Data[0];
            // Data[0] is used twice because a run stores its byte once. For abccde the result is
            // one packet of 7 bytes, where separate packets would take 3 + 2 + 3 = 8.
            o.Data[o.Count++] = m.Data[0];
            m = o;
            o.Count = 0;
            Shift();
        } else {
            Write(o);
            Shift();
        }
    }

private:
    void Shift() {
        FQueue[0] = FQueue[1];
        FQueue[1] = FQueue[2];
        FQueue[2].Count = 0;
        FQueue[2].Run = false;
    }
    void Write(TPacket& p) {
        if (p.Run) {
            // Three equal bytes give the header -2, stored as 0xFE. The longest run, 128, gives
            // -127, so the invalid -128 is not produced.
            FOut.push_back(static_cast<std::uint8_t>(1 - p.Count));
            FOut.push_back(p.Data[0]);
        } else {
            FOut.push_back(static_cast<std::uint8_t>(p.Count - 1));
            FOut.insert(FOut.end(), p.Data, p.Data + p.Count);
        }
        p.Count = 0;
    }

    TPacket FQueue[3];
    std::vector<std::uint8_t>& FOut;
};

TtcByteArray ToArray(const std::vector<std::uint8_t>& bytes) {
    return TtcByteArray::FromSpan(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
}

} // namespace

TtcByteArray CompressBR1(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    if (n == 0) return {};
    // Header 0 announces one literal byte.
    if (n == 1) return TtcByteArray{0, data[0]};

    std::vector<std::uint8_t> out;
    out.reserve(std::max<std::size_t>(4096, n * 21 / 20));
    TEncoder encoder(out);
    std::size_t i = 0;
    while (i < n) {
        TPacket& p = encoder.Newest();
        const std::uint8_t e = data[i];
        if (i + 1 < n && data[i + 1] == e) {
            std::size_t j = i;
            while (j < n && data[j] == e && j - i < MaxPacket) ++j;
            p.Run = true;
            p.Count = static_cast<int>(j - i);
            p.Data[0] = e;
            i = j;
        } else {
            p.Run = false;
            p.Count = 0;
            p.Data[p.Count++] = e;
            // The literal grows while each byte differs from its successor, which leaves the first
            // byte of a run to the next packet: abbb becomes the literal a and a run of three.
            std::size_t j = i + 1;
            while (p.Count < MaxPacket && n - j >= 2 && data[j] != data[j + 1]) p.Data[p.Count++] = data[j++];
            // A last lone byte cannot start a run of its own.
            if (n - j == 1 && p.Count < MaxPacket) p.Data[p.Count++] = data[j++];
            i = j;
        }
        encoder.Step();
    }
    while (!encoder.Empty()) encoder.Step();
    return ToArray(out);
}

TtcByteArray DecompressBR1(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out;
    out.reserve(std::max<std::size_t>(16378, 4 * data.size()));
    std::size_t i = 0;
    const std::size_t n = data.size();
    while (i < n) {
        // The sign selects the packet kind: 0xFE reads as -2 and means 3 copies of the next byte,
        // while 2 means three literal bytes follow.
        const auto header = static_cast<std::int8_t>(data[i++]);
        if (header == -128) throw ECompression("TtcByteRun1.Decompress: BR1 count is -128");
        if (header < 0) {
            if (i >= n) throw ECompression("TtcByteRun1.Decompress: Ran out of data");
            // Tested before the insert, so a refused run does not grow the output.
            CheckExpandedSize(out.size() + static_cast<std::size_t>(1 - header), "TtcByteRun1.Decompress");
            out.insert(out.end(), static_cast<std::size_t>(1 - header), data[i++]);
        } else {
            const std::size_t count = static_cast<std::size_t>(header) + 1;
            // i is at most n here, so the unsigned difference cannot wrap.
            if (n - i < count) throw ECompression("TtcByteRun1.Decompress: Ran out of data");
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                       data.begin() + static_cast<std::ptrdiff_t>(i + count));
            i += count;
        }
    }
    return ToArray(out);
}

} // namespace BaseRuntime::tcBR1
