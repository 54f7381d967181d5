// A fuzzed ATF file set (the input cut at its first two NUL bytes into ABT, FLO and TEM files) read, then the
// importer's five filling steps into a new in-memory experiment of a family made here: the detection format, the
// subset, the sample information, the programs and the acquisitions with the temperature log. A clean error of
// the readers or the model (conversion, range, list, model errors) or a filled experiment are the answers; a
// crash, a hang or a huge allocation is a finding.
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "instrument/impATRun.h"
#include "instrument/impZDRun.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/intATCExpModel.h"
#include "model/support/atfimport/impATCImpExpService.h"
#include "model/support/uatfData.h"
#include "model/support/uatfDataExtractor.h"
#include "model/uModelClassIds.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace BaseModel;
using namespace BaseModelSupport;

namespace {

class TFuzzExperiment : public TEMExperiment, public IATExperiment {
    TN_CLASS(TFuzzExperiment, TEMExperiment, IATExperiment)
public:
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override { return TEMExperiment::QueryInterface(iid, obj); }
    std::int32_t _AddRef() override { return TEMExperiment::_AddRef(); }
    std::int32_t _Release() override { return TEMExperiment::_Release(); }

protected:
    Rtl::Intf<IBaseRun> InstantiateRunObject() override {
        return Rtl::As<IBaseRun>(intDUDuvModelSvc::ExpModel()->CreateObject(
            &DeviceModel::impATRun::TATRun::StaticClass(), AsEMRoot(), "Run"));
    }
    // As many positions as a plate of 96, so the samples of a set fit or leave a subset.
    void DoInitializeNew() override { GetAnalysisAndSampleInfo()->SetSampleInfoCount(96); }
};

class TFuzzProgramList : public DeviceModel::impATRun::TATRunProgramList {
    TN_CLASS(TFuzzProgramList, DeviceModel::impATRun::TATRunProgramList)
public:
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrumentSubClass> GetDefInstrumentSubClass() override { return nullptr; }
    std::string GetDetectionFormatClassname() override { return "DetectionFormat"; }
};
const Rtl::TClassRegistrar RegisterTFuzzProgramList(TFuzzProgramList::StaticClass());

const Rtl::TClassRegistrar RegisterExperiment(TFuzzExperiment::StaticClass());
const TModelClassIdsRegistrar FuzzClassIds(
    {{"TEMRunProgramList", "Run program list of the fuzz target", "Other",
      &TFuzzProgramList::StaticClass()},
     {"FuzzExperiment", "Experiment of the fuzz target", "Experiment", &TFuzzExperiment::StaticClass()}});

template <class F>
void Expected(F&& f) {
    try {
        f();
    } catch (const Rtl::EConvertError&) {
    } catch (const Rtl::ERangeError&) {
    } catch (const Rtl::EListError&) {
    } catch (const Rtl::EZeroDivide&) {
    } catch (const BaseRuntime::ENelkoException&) {
    }
}

const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "atf_import_fuzz.XXXXXX").string();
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

TnTest::TServiceHarness& Framework() {
    static TnTest::TServiceHarness* framework = [] {
        Core::setMainThread();
        auto* made = new TnTest::TServiceHarness();
        made->Load("Schema");
        made->Load("KORAL_Experiment_Model");
        made->Manager->AfterLoad();
        return made;
    }();
    return *framework;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)Framework();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t first = bytes.find('\0');
    const std::size_t second = first == std::string::npos ? std::string::npos : bytes.find('\0', first + 1);
    const std::string base = Folder() + "/run";
    Write(base + ".ABT", bytes.substr(0, first));
    Write(base + ".FLO", first == std::string::npos ? std::string() : bytes.substr(first + 1, second - first - 1));
    Write(base + ".TEM", second == std::string::npos ? std::string() : bytes.substr(second + 1));

    Rtl::Intf<IatfData> set = CoatfData::CreateInstance();
    Expected([&] { set->ImportFile(base + ".flo"); });
    if (!set->GetErrorMessage().empty() || !set->GetFileABT() || !set->GetFileFLO() || !set->GetFileTEM()) return 0;
    Rtl::Intf<IatfDataExtractor> extractor = CoatfDataExtractor::CreateInstance();
    extractor->SetData(set.get());
    Rtl::Intf<Itn3Samples> samples;
    Expected([&] { samples = extractor->GetSamples(); });
    if (!samples) return 0;

    Rtl::Intf<TATFImporter> importer(Rtl::New<TATFImporter>());
    Rtl::Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject(&TFuzzExperiment::StaticClass(), nullptr, "run");
    Rtl::Intf<IEMExperiment> experiment = Rtl::As<IEMExperiment>(root);
    experiment->InitializeNew(nullptr);
    Rtl::Intf<IBaseRun> run = Rtl::As<IExperimentDataSource>(root)->GetRun();
    Rtl::Intf<IBaseRunProtocol> protocol = run->GetProtocol();
    // The import's run header: a completed run takes the acquisitions.
    dynamic_cast<DeviceModel::impZDRun::TEMRun*>(Rtl::As<IEMRoot>(run)->GetObject())->SetInitialRunState(rsCompleted);
    Expected([&] {
        importer->CreateDetectionFormat(set.get(), protocol.get());
        importer->CreateSubset(experiment.get(), samples->Count());
        importer->ImportSampleInfo(set.get(), samples.get(), experiment->GetAnalysisAndSampleInfo().get());
        importer->ImportProtocolInfo(set.get(), protocol.get());
        importer->ImportData(set.get(), run.get(), samples.get());
        (void)TRawAcqExporter::RawText(experiment.get());
    });
    Rtl::As<IEMRoot>(root)->Finalize();
    return 0;
}
