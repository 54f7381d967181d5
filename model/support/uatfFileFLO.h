#pragma once
// The FLO fluorescence file of an ATF file set: one tab-separated row per acquisition (sample, program,
// segment, cycle, time, temperature, then 3 or 6 channels of fluorescence and, for two of the three models,
// their gains), held as per-row arrays; the import brings the ABT file's program list in line with the rows.
// Its XML element "atfFileFLO" carries the arrays as a "VFL0" IFF image in Base64, which is also left beside a
// file imported from disk.

#include "model/support/intImpExpATF.h"
#include "platform/rtl/Classes.h"

namespace BaseModelSupport {

class TatfFileFLO : public Rtl::TInterfacedObject, public IatfFileFLO, public IatfFileFLOImpl {
    TN_CLASS(TatfFileFLO, Rtl::TInterfacedObject, IatfFileFLO, IatfFileFLOImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // At most this many programs and segments together are added to an ABT file by one import.
    static constexpr std::int32_t MaxSynchronisedItems = 1024;

    TatfFileFLO();
    void Clear() override;
    std::string GetAsXML() override;
    std::int32_t GetChannelCount() override { return FFluorescence.Length(); }
    TtcWordArray GetCycleNumbers() override { return FCycleNumbers; }
    std::string GetErrorMessage() override { return FErrorMessage; }
    TtcDoubleArray GetItem(std::int32_t channel) override;
    std::string GetFileName() override { return FFileName; }
    TtcDoubleArray GetGains(std::int32_t channel) override;
    bool GetIsLoaded() override { return FLoaded; }
    TatfModel GetModel() override { return FModel; }
    TtcWordArray GetProgramNumbers() override { return FProgramNumbers; }
    TtcWordArray GetSampleNumbers() override { return FSampleNumbers; }
    TtcWordArray GetSegmentNumbers() override { return FSegmentNumbers; }
    std::int32_t GetCount() override { return FCount; }
    TtcDoubleArray GetTemperatures() override { return FTemperatures; }
    TtcDoubleArray GetTimes() override { return FTimes; }
    void ExportFile(const std::string& fileName) override;
    void ImportFile(const std::string& fileName, IFileABT* abtFile) override;
    // Image arrays of different lengths or shorter than the count raise BaseRuntime::EiffConvertError.
    void ParseXML(IxmlReader* reader) override;

    std::int32_t GetCapacity() const { return FCapacity; }
    void SetCapacity(std::int32_t n);
    // The "VFL0" image of the arrays.
    std::string BuildImage();

private:
    struct TSync;
    void AddRow(const std::string_view (&fields)[18], std::int32_t n);
    void Synchronise(TSync& sync, IFileABT* abtFile);
    void SetChannelCount(std::int32_t n);

    TtcWordArray FCycleNumbers;
    std::string FErrorMessage;
    TtcFloatMatrix FFluorescence;
    std::int32_t FCapacity = 0;
    std::string FFileName;
    TtcFloatMatrix FGains;
    bool FGotF = false;
    bool FLoaded = false;
    TatfModel FModel = atfmTNUnknown;
    TtcWordArray FProgramNumbers;
    TtcWordArray FSampleNumbers;
    TtcWordArray FSegmentNumbers;
    std::int32_t FCount = 0;
    TtcDoubleArray FTemperatures;
    TtcDoubleArray FTimes;
    // The file name came from disk (not from outside XML text): only then are side files written beside it.
    bool FImportedFromDisk = false;
};

// "TN24", "TN32", "VKT1", else "unknown"; the reverse gives atfmTNUnknown for any other text.
std::string AtfModelToken(TatfModel model);
TatfModel AtfModelFromToken(const std::string& token);

} // namespace BaseModelSupport
