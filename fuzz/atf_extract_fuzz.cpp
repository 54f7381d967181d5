// A fuzzed ATF file set (the input cut at its first two NUL bytes into ABT, FLO and TEM files) read, then every
// operation of the data extractor: samples, program list, summary, temperature data set, acquisition searches
// and fluorescence data sets with each order, Y axis, compensation and gain choice. The data set's index error,
// division by a zero reading and the readers' conversion, range and model errors are the answers to damaged
// input; anything else, a hang or a huge allocation is a finding.
#include "foundation/util/numerics/tcData.h"
#include "model/intDUDuvModel.h"
#include "model/support/impTNS3ATFUtil.h"
#include "model/support/uAbtCC.h"
#include "model/support/uatfData.h"
#include "model/support/uatfDataExtractor.h"
#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace BaseModelSupport;

namespace {

template <class F>
void Expected(F&& f) {
    try {
        f();
    } catch (const Rtl::EConvertError&) {
    } catch (const Rtl::ERangeError&) {
    } catch (const Rtl::EZeroDivide&) {
    } catch (const Rtl::EListError&) {
    } catch (const BaseModel::EEMException&) {
    } catch (const BaseRuntime::EtcDataSet&) {
    }
}

const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "atf_extract_fuzz.XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        return made ? std::string(made) : std::filesystem::temp_directory_path().string();
    }();
    return folder;
}

void Write(const std::string& name, const std::string& bytes) {
    if (std::FILE* out = std::fopen(name.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

Rtl::Intf<IAbtCC> Calibration(bool degenerate) {
    std::string text = "?2.01?37623.5?src.flo?dst.abt?fuzz?\r\n2\t1\t3\r\n";
    for (int set = 0; set < 4; ++set)
        for (int c = 0; c < 3; ++c)
            text += degenerate ? "0\t0\t0.01\t1\r\n"
                               : "0\t1E-5\t0.01\t" + std::to_string(1 + (set > 0 && set - 1 == c ? 0.9 : 0.05)) + "\r\n";
    return CoAbtCCC::CreateInstance(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Rtl::Intf<IAbtCC> calibrations[2] = {Calibration(false), Calibration(true)};
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t first = bytes.find('\0');
    const std::size_t second = first == std::string::npos ? std::string::npos : bytes.find('\0', first + 1);
    const std::string base = Folder() + "/run";
    Write(base + ".ABT", bytes.substr(0, first));
    Write(base + ".FLO", first == std::string::npos ? std::string() : bytes.substr(first + 1, second - first - 1));
    Write(base + ".TEM", second == std::string::npos ? std::string() : bytes.substr(second + 1));

    Rtl::Intf<IatfData> set = CoatfData::CreateInstance();
    set->ImportFile(base + ".flo");
    Rtl::Intf<IatfDataExtractor> extractor = CoatfDataExtractor::CreateInstance();
    extractor->SetData(set.get());
    auto* object = dynamic_cast<TatfDataExtractor*>(extractor.get());
    (void)extractor->GetGotF();
    (void)extractor->GetSampleCount();
    Expected([&] { (void)extractor->GetSamples()->Clone(); });
    Expected([&] { (void)extractor->GetDescription(); });
    Expected([&] { (void)extractor->CreateTemperatureDataSet(); });
    Rtl::Intf<Itn3Protocols> programs = Cotn3Protocols::CreateInstance();
    Expected([&] { programs->Build(set.get()); });
    const long double times[] = {-1e300L, 0, 17.5L, 1e300L};
    for (long double t : times) {
        (void)object->FirstAcquisitionAtOrAfter(t);
        (void)object->LastAcquisitionAtOrBefore(t);
    }
    for (int order = 0; order <= 3; ++order)
        for (int axis = 0; axis <= frUnknown + 1; ++axis)
            for (int choice = 0; choice < 6; ++choice) {
                const bool useCC = choice >= 2;
                IAbtCC* cc = choice >= 4 ? calibrations[1].get() : calibrations[0].get();
                Expected([&] {
                    (void)extractor->CreateDataSet(static_cast<Ttn3CreateDataSetOrder>(order), useCC ? cc : nullptr,
                                                   times[(order + axis) % 4], times[(choice + 1) % 4],
                                                   static_cast<Ttn3YAxis>(axis), useCC, choice % 2 == 1);
                });
            }
    return 0;
}
