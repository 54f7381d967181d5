#pragma once
// The ATF file set of the benchmarks: 384 samples x 45 cycles in the six-channel form (17,280 FLO rows of 18
// columns), an ABT file naming the samples and a temperature log, written once to a temporary folder.
#include "model/support/uatfData.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace AtfBenchSet {

using namespace BaseModelSupport;

inline void Write(const std::string& name, const std::string& text) {
    if (std::FILE* out = std::fopen(name.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
}

// The name to import (the ".flo" of the set). With distinct temperatures no two acquisitions share one.
inline std::string MakeSet(bool distinctTemperatures) {
    {
        char pattern[] = "/tmp/atf_bench_set.XXXXXX";
        const std::string folder = ::mkdtemp(pattern) ? pattern : "/tmp";
        const std::string base = folder + "/run";
        std::string abt = "^Run Version: VKT 1.0\r\n^Units: copies\r\n^Sample Data:\r\n";
        for (int s = 1; s <= 384; ++s) abt += "Sample " + std::to_string(s) + "\t" + std::to_string(s) + "\tU\t0\t0\t\r\n";
        Write(base + ".ABT", abt);
        std::string flo = "Sample\tProgram\tSegment\tCycle\tTime\tTemp\tF1\tF2\tF3\tF4\tF5\tF6\tG1\tG2\tG3\tG4\tG5\tG6\r\n";
        char row[512];
        for (int c = 1; c <= 45; ++c) {
            for (int s = 1; s <= 384; ++s) {
                const double t = c * 60.0 + s * 0.125;
                std::snprintf(row, sizeof row,
                              "%d\t0\t2\t%d\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t1\t1\t1\t1\t1\t1\r\n", s,
                              c, t, distinctTemperatures ? 60.0 + c * 0.5 + s * 0.001 : 60.0 + (s % 7) * 0.125, 100.0 + c * 3.25 + s, 200.0 + c * 1.5, 50.0 + s * 0.5,
                              10.0 + c, 20.0 + s * 0.25, 30.0 + c * 0.75);
                flo += row;
            }
        }
        Write(base + ".FLO", flo);
        std::string tem;
        for (int i = 0; i < 45 * 120; ++i) tem += std::to_string(i) + "\t" + std::to_string(60 + (i % 35)) + ".25\r\n";
        Write(base + ".TEM", tem);
        return base + ".flo";
    }
}

inline const std::string& SetName(bool distinctTemperatures = false) {
    static const std::string sets[2] = {MakeSet(false), MakeSet(true)};
    return sets[distinctTemperatures ? 1 : 0];
}

inline Rtl::Intf<IatfData> ReadSet(bool distinctTemperatures = false) {
    TatfData* data = Rtl::New<TatfData>();
    Rtl::Intf<IatfData> keep(static_cast<IatfData*>(data));
    data->ImportFile(SetName(distinctTemperatures));
    if (!data->GetIsValid() || data->GetFileFLO()->GetCount() != 17280) std::abort();
    return keep;
}

} // namespace AtfBenchSet
