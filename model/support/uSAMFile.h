#pragma once
// The SAM sample file that accompanies a carousel run of the older software: the sections it shares with the
// ABT file, its "^Samples:" section kept as text as well as read into the sample list, four sections naming
// kits and controls, the test whether it describes one full numbered carousel, and its XML element "FileSAM".

#include "model/support/uFileABT.h"

namespace BaseModelSupport {

class TSAMFile : public TBase_FileABT, public ISAMFile, public ISAMFileImpl {
    TN_CLASS(TSAMFile, TBase_FileABT, ISAMFile, ISAMFileImpl)
    TN_FORWARD_IINTERFACE(TBase_FileABT)
    TN_ABT_BASE_OPERATIONS(TBase_FileABT)
public:
    // A full carousel holds this many samples.
    static constexpr std::int32_t CarouselSize = 32;

    std::string GetTwinmarkMaster() override { return FTwinmarkMaster; }
    bool GetIsNumberedCarousel() override { return FNumberedCarousel; }
    std::string GetTessoraKitLot() override { return FKitLot; }
    std::string GetCarouselNumber() override { return FCarouselNumber; }
    std::string GetPlasmidControl() override { return FPlasmidControl; }
    std::string GetProbePrimer() override { return FProbePrimer; }
    void Clear() override;
    std::string GetAsXML() override { return TBase_FileABT::GetAsXML(); }
    void ParseXML(IxmlReader* reader) override { TBase_FileABT::ParseXML(reader); }
    bool GetCarouselSet() const { return FCarouselSet; }
    bool GetSamplesSection() const { return FSamplesSection; }
    std::string GetSamplesText() const { return FSamplesText; }

protected:
    void DoImportFile(const std::string& fileName) override;
    std::string GetAsXMLSections() override;
    void ParseXMLSections(IxmlReader* reader) override;
    bool ReadSection(IBase_FileABTReader* reader) override;
    void WriteSections(IBase_FileABTWriter* writer) override;
    std::string XMLElementName() const override { return "FileSAM"; }

private:
    bool FCarouselSet = false;
    bool FSamplesSection = false;
    std::string FTwinmarkMaster;
    bool FNumberedCarousel = false;
    std::string FKitLot;
    std::string FCarouselNumber;
    std::string FPlasmidControl;
    std::string FProbePrimer;
    std::string FSamplesText;
};

class CoSAMFile {
public:
    static Rtl::Intf<ISAMFile> CreateInstance();
};

} // namespace BaseModelSupport
