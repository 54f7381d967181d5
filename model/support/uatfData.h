#pragma once
// The ATF data set: one run of the older carousel instrument read as a whole from one file name (the ABT
// file, the FLO file and the TEM or TMP file of the same base name), its validity and the gathered messages
// of its three parts, written back as text and carried as the XML element "atfData".

#include "model/support/intImpExpATF.h"
#include "platform/rtl/Classes.h"

namespace BaseModelSupport {

class TFileABT;
class TatfFileFLO;
class TatfFileTEM;

class TatfData : public Rtl::TInterfacedObject, public IatfData, public IatfDataImpl {
    TN_CLASS(TatfData, Rtl::TInterfacedObject, IatfData, IatfDataImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TatfData();
    Rtl::Intf<IFileABT> GetFileABT() override { return FFileABT; }
    std::string GetErrorMessage() override { return FErrorMessage; }
    std::string GetFileName() override { return FFileName; }
    Rtl::Intf<IatfFileFLO> GetFileFLO() override { return FFileFLO; }
    bool GetIsValid() override { return FValid; }
    Rtl::Intf<IatfFileTEM> GetFileTEM() override { return FFileTEM; }
    void ImportFile(const std::string& fileName) override;
    // The ABT, TEM and FLO files under the name with the extensions ".abt", ".tem" and ".flo".
    void ExportFile(const std::string& fileName) override;
    std::string GetAsXML() override;
    void ParseXML(const std::string& xmlText) override;
    void Clear();

private:
    void Validate();

    Rtl::Intf<IFileABT> FFileABT;
    std::string FErrorMessage;
    std::string FFileName;
    Rtl::Intf<IatfFileFLO> FFileFLO;
    bool FValid = false;
    Rtl::Intf<IatfFileTEM> FFileTEM;
    TFileABT* FABTObject = nullptr;     // kept alive by FFileABT
    TatfFileFLO* FFLOObject = nullptr;  // kept alive by FFileFLO
    TatfFileTEM* FTEMObject = nullptr;  // kept alive by FFileTEM
};

class CoatfData {
public:
    static Rtl::Intf<IatfData> CreateInstance();
};

} // namespace BaseModelSupport
