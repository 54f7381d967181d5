#pragma once
// The trace tests' look at a file: every ring record from the first slot to the file's end, decoded.

#include "service/framework/trace/TraceGeneral.h"

#include <array>
#include <string>
#include <vector>

namespace TraceTest {

inline std::vector<TraceKit::TTraceItem> FileRecords(const std::string& name) {
    TraceKit::TTraceFile f;
    std::vector<TraceKit::TTraceItem> out;
    if (!f.Open(name, false, true)) return out;
    for (std::int64_t r = 2; r < f.RecordCount(); ++r) {
        std::array<std::uint8_t, TraceKit::RecordSize> rec;
        f.ReadRecord(static_cast<std::int32_t>(r), rec.data());
        out.push_back(TraceKit::DecodeTraceItem(rec.data()));
    }
    return out;
}

} // namespace TraceTest
