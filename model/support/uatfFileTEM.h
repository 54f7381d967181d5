#pragma once
// The TEM (or TMP) temperature file of an ATF file set: one time and one temperature per tab-separated line,
// held as two arrays. Its XML element "atfFileTEM" carries them as a "VTM0" IFF image in Base64, which is also
// left beside a file imported from disk.

#include "model/support/intImpExpATF.h"
#include "platform/rtl/Classes.h"

namespace BaseModelSupport {

class TatfFileTEM : public Rtl::TInterfacedObject, public IatfFileTEM, public IatfFileTEMImpl {
    TN_CLASS(TatfFileTEM, Rtl::TInterfacedObject, IatfFileTEM, IatfFileTEMImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TatfFileTEM();
    void Clear() override;
    std::string GetAsXML() override;
    std::string GetErrorMessage() override { return FErrorMessage; }
    std::string GetFileName() override { return FFileName; }
    bool GetIsLoaded() override { return FLoaded; }
    std::int32_t GetCount() override { return FCount; }
    TtcDoubleArray GetTemperatures() override { return FTemperatures; }
    TtcDoubleArray GetTimes() override { return FTimes; }
    void ExportFile(const std::string& fileName) override;
    void ImportFile(const std::string& fileName) override;
    // Image arrays of different lengths or shorter than the count raise BaseRuntime::EiffConvertError.
    void ParseXML(IxmlReader* reader) override;

    std::int32_t GetCapacity() const { return FCapacity; }
    void SetCapacity(std::int32_t n);
    // The "VTM0" image of the arrays.
    std::string BuildImage();

private:
    void ImportTEMFile();

    std::string FErrorMessage;
    std::int32_t FCapacity = 0;
    std::string FFileName;
    bool FLoaded = false;
    std::int32_t FCount = 0;
    TtcDoubleArray FTemperatures;
    TtcDoubleArray FTimes;
    // The file name came from disk (not from outside XML text): only then are side files written beside it.
    bool FImportedFromDisk = false;
};

} // namespace BaseModelSupport
