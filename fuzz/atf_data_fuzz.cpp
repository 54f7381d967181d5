// Feeds arbitrary bytes to the readers of the older software's whole files: the input is cut at its first two
// NUL bytes into an ABT, a FLO and a TEM file in a temporary folder and read as one file set (then written back
// and carried as XML and read again); the whole input is also read as an "atfData" XML text and as a SAM file.
// Conversion, range, model, IFF and XML errors are the readers' answers to damaged input; anything else, a
// hang or a huge allocation is a finding.
#include "foundation/util/iff/tcIFF.h"
#include "foundation/util/xml/tcXML.h"
#include "model/intDUDuvModel.h"
#include "model/support/uSAMFile.h"
#include "model/support/uatfData.h"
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
    } catch (const BaseModel::EEMException&) {
    } catch (const BaseRuntime::EiffException&) {
    } catch (const BaseRuntime::EtcXML&) {
    }
}

const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "atf_data_fuzz.XXXXXX").string();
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

void ReadSet(const std::string& abt, const std::string& flo, const std::string& tem) {
    const std::string base = Folder() + "/run";
    for (const char* side : {".FLO-a.iff", ".FLO-b.iff", ".TEM-a.iff", ".TEM-b.iff"}) std::remove((base + side).c_str());
    Write(base + ".ABT", abt);
    Write(base + ".FLO", flo);
    Write(base + ".TEM", tem);
    TatfData* data = Rtl::New<TatfData>();
    Rtl::Intf<IatfData> keep(static_cast<IatfData*>(data));
    data->ImportFile(base + ".flo");
    (void)data->GetErrorMessage();
    if (!data->GetIsValid()) return;
    Expected([&] { data->ExportFile(Folder() + "/copy.flo"); });
    const std::string xml = data->GetAsXML();
    TatfData* back = Rtl::New<TatfData>();
    Rtl::Intf<IatfData> keepBack(static_cast<IatfData*>(back));
    back->ParseXML(xml);
    (void)back->GetAsXML();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t first = bytes.find('\0');
    const std::size_t second = first == std::string::npos ? std::string::npos : bytes.find('\0', first + 1);
    const std::string abt = bytes.substr(0, first);
    const std::string flo = first == std::string::npos ? std::string() : bytes.substr(first + 1, second - first - 1);
    const std::string tem = second == std::string::npos ? std::string() : bytes.substr(second + 1);
    Expected([&] { ReadSet(abt, flo, tem); });

    TatfData* set = Rtl::New<TatfData>();
    Rtl::Intf<IatfData> keep(static_cast<IatfData*>(set));
    Expected([&] { set->ParseXML(bytes); });
    Expected([&] { (void)set->GetAsXML(); });

    const std::string sam = Folder() + "/1234.sam";
    Write(sam, bytes);
    TSAMFile* file = Rtl::New<TSAMFile>();
    Rtl::Intf<ISAMFile> keepSam(static_cast<ISAMFile*>(file));
    Expected([&] { file->ImportFile(sam); });
    (void)file->GetAsXML();
    Expected([&] { file->ExportFile(Folder() + "/copy.sam"); });
    return 0;
}
