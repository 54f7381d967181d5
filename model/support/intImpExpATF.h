#pragma once
// The interfaces of the older carousel software's whole files: the ABT experiment file (and the base it shares
// with the sample file), the FLO fluorescence file, the TEM/TMP temperature file, the ATF data set that reads
// the three as one run, and the SAM sample file. Each has a read interface and an internal one (its name ending
// in Impl) through which the data set imports and loads the XML form.

#include "foundation/util/arrays/tcUtil.h"
#include "model/support/intImpExpABT.h"
#include "model/support/uTNS3ATFCommon.h"

namespace BaseModelSupport {

using BaseRuntime::TtcWordArray;

// ---- ABT file

struct IBase_FileABT : Rtl::IInterface {
    TN_INTERFACE(IBase_FileABT, "{8F521832-CF0B-4763-A181-25F29D4879C9}");
    // Writes the file when it is valid; a write failure raises Rtl::EInOutError.
    virtual void ExportFile(const std::string& fileName) = 0;
    virtual std::string GetDilutionVolume() = 0;
    virtual std::string GetElutionVolume() = 0;
    virtual std::string GetErrorMessage() = 0;
    virtual Rtl::TDateTime GetFileCreationDate() = 0;
    virtual std::string GetFileName() = 0;
    virtual bool GetIsLoaded() = 0;
    virtual bool GetIsValid() = 0;
    virtual std::string GetTNCarousel() = 0;
    virtual std::string GetPostElutionProtocol() = 0;
    virtual std::string GetProtocol() = 0;
    virtual Rtl::Intf<IAbtSamples> GetSamples() = 0;
    virtual std::string GetSampleVolume() = 0;
    virtual std::string GetUnits() = 0;
};

struct IBase_FileABTImpl : Rtl::IInterface {
    TN_INTERFACE(IBase_FileABTImpl, "{9A0DAFAA-7274-424E-A51C-1B655FA9064F}");
    virtual bool GetIsValid() = 0;
    // Reads the file; numbers and dates that cannot be read raise Rtl::EConvertError.
    virtual void ImportFile(const std::string& fileName) = 0;
    virtual void SetIsValid(bool value) = 0;
};

struct IFileABT : IBase_FileABT {
    TN_INTERFACE(IFileABT, "{F48417E8-5502-4EAF-8138-75C2D6DB3DA2}");
    virtual void Clear() = 0;
    virtual Rtl::TDateTime GetABTDateTime() = 0;
    virtual Rtl::TDateTime GetAnalysisDate() = 0;
    virtual std::string GetAnalysisNotes() = 0;
    virtual std::string GetAnalysisVersion() = 0;
    virtual std::string GetAsXML() = 0;
    // Index 1 to 3; Rtl::ERangeError otherwise.
    virtual double GetCalibrationGains(std::int32_t index) = 0;
    virtual std::string GetCalibrationLED() = 0;
    virtual Rtl::Intf<IAbtCCCoefs> GetCC() = 0;
    virtual std::string GetComments() = 0;
    virtual bool GetContinuousMovement() = 0;
    virtual std::string GetExperimentalNotes() = 0;
    virtual Rtl::Intf<IAbtExternalStandards> GetExternalStandards() = 0;
    virtual bool GetGotF() = 0;
    virtual TABTInstrumentType GetInstrumentType() = 0;
    virtual std::string GetLastModBy() = 0;
    virtual std::string GetLastModOn() = 0;
    virtual std::string GetLEDSetting() = 0;
    virtual std::string GetMachineNum() = 0;
    virtual Rtl::Intf<IAbtPrograms> GetPrograms() = 0;
    virtual std::string GetRunVersion() = 0;
    // Index 1 to 3; Rtl::ERangeError otherwise.
    virtual double GetStandardGains(std::int32_t index) = 0;
    virtual std::string GetUserName() = 0;
};

struct IFileABTImpl : IBase_FileABTImpl {
    TN_INTERFACE(IFileABTImpl, "{E8374DF7-C54E-4C98-87B1-E31BD769F583}");
    virtual void ParseXML(IxmlReader* reader) = 0;
};

// ---- FLO file

struct IatfFileFLO : Rtl::IInterface {
    TN_INTERFACE(IatfFileFLO, "{8D33CBCE-EEA7-4515-9114-5C857DB427D6}");
    virtual void Clear() = 0;
    // The element "atfFileFLO"; for a file imported from disk the image is also left beside it.
    virtual std::string GetAsXML() = 0;
    virtual std::int32_t GetChannelCount() = 0;
    // The stored arrays themselves, of the capacity's length: callers go by GetCount.
    virtual TtcWordArray GetCycleNumbers() = 0;
    virtual std::string GetErrorMessage() = 0;
    // Fluorescence of one channel, from 0; EEMException 1195 outside.
    virtual TtcDoubleArray GetItem(std::int32_t channel) = 0;
    virtual std::string GetFileName() = 0;
    // Gains of one channel, from 0; EEMException 1196 outside.
    virtual TtcDoubleArray GetGains(std::int32_t channel) = 0;
    virtual bool GetIsLoaded() = 0;
    virtual TatfModel GetModel() = 0;
    virtual TtcWordArray GetProgramNumbers() = 0;
    virtual TtcWordArray GetSampleNumbers() = 0;
    virtual TtcWordArray GetSegmentNumbers() = 0;
    virtual std::int32_t GetCount() = 0;
    virtual TtcDoubleArray GetTemperatures() = 0;
    virtual TtcDoubleArray GetTimes() = 0;
    // The text form under the name with the extension ".flo"; Rtl::EInOutError when it cannot be written.
    virtual void ExportFile(const std::string& fileName) = 0;
};

struct IatfFileFLOImpl : Rtl::IInterface {
    TN_INTERFACE(IatfFileFLOImpl, "{B6743C57-2803-4E99-A0E8-975F9F148B22}");
    virtual void ImportFile(const std::string& fileName, IFileABT* abtFile) = 0;
    virtual void ParseXML(IxmlReader* reader) = 0;
};

// ---- TEM file

struct IatfFileTEM : Rtl::IInterface {
    TN_INTERFACE(IatfFileTEM, "{722D954D-0CA3-46DE-B40E-28E06F240267}");
    virtual void Clear() = 0;
    virtual std::string GetAsXML() = 0;
    virtual std::string GetErrorMessage() = 0;
    virtual std::string GetFileName() = 0;
    virtual bool GetIsLoaded() = 0;
    virtual std::int32_t GetCount() = 0;
    virtual TtcDoubleArray GetTemperatures() = 0;
    virtual TtcDoubleArray GetTimes() = 0;
    // The text form under the name with the extension ".tem"; Rtl::EInOutError when it cannot be written.
    virtual void ExportFile(const std::string& fileName) = 0;
};

struct IatfFileTEMImpl : Rtl::IInterface {
    TN_INTERFACE(IatfFileTEMImpl, "{0262FD26-33FA-41ED-B36D-97A93FD78D0F}");
    virtual void ImportFile(const std::string& fileName) = 0;
    virtual void ParseXML(IxmlReader* reader) = 0;
};

// ---- The data set

struct IatfData : Rtl::IInterface {
    TN_INTERFACE(IatfData, "{F7456C46-F884-4351-AAB8-0CE313F7DD23}");
    virtual Rtl::Intf<IFileABT> GetFileABT() = 0;
    virtual std::string GetErrorMessage() = 0;
    virtual std::string GetFileName() = 0;
    virtual Rtl::Intf<IatfFileFLO> GetFileFLO() = 0;
    virtual bool GetIsValid() = 0;
    virtual Rtl::Intf<IatfFileTEM> GetFileTEM() = 0;
    virtual void ImportFile(const std::string& fileName) = 0;
    virtual void ExportFile(const std::string& fileName) = 0;
};

struct IatfDataImpl : Rtl::IInterface {
    TN_INTERFACE(IatfDataImpl, "{0DC83A2F-97E7-4617-82D9-D3A48C9B0837}");
    virtual std::string GetAsXML() = 0;
    virtual void ParseXML(const std::string& xmlText) = 0;
};

// ---- SAM file

struct ISAMFile : IBase_FileABT {
    TN_INTERFACE(ISAMFile, "{379392F4-2127-4F2E-9963-003CD0F74665}");
    virtual std::string GetTwinmarkMaster() = 0;
    virtual bool GetIsNumberedCarousel() = 0;
    virtual std::string GetTessoraKitLot() = 0;
    virtual std::string GetCarouselNumber() = 0;
    virtual std::string GetPlasmidControl() = 0;
    virtual std::string GetProbePrimer() = 0;
};

struct ISAMFileImpl : IBase_FileABTImpl {
    TN_INTERFACE(ISAMFileImpl, "{2A176B77-FB03-45E4-926C-6A335D70DF59}");
};

} // namespace BaseModelSupport
