/*
 * Reads, writes and converts to XML the sample-file sections that the base class does not know.
 * After the base import, DoImportFile decides from the carousel entry, the sample count and the
 * file name whether the file is valid and whether it is a numbered carousel. ReadSection must
 * therefore have filled the text and the list before that decision.
 */
#include "model/support/uSAMFile.h"

#include "foundation/util/xml/tcXML.h"
#include "model/support/uAbtSamples.h"
#include "model/support/uAbtXMLUtil.h"
#include "model/support/uAtfFileUtil.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

namespace BaseModelSupport {

using namespace uAbtXMLUtil;
namespace tcXML = BaseRuntime::tcXML;

void TSAMFile::Clear() {
    FCarouselSet = false;
    FSamplesSection = false;
    FTwinmarkMaster.clear();
    FNumberedCarousel = false;
    FKitLot.clear();
    FCarouselNumber.clear();
    FPlasmidControl.clear();
    FProbePrimer.clear();
    FSamplesText.clear();
    TBase_FileABT::Clear();
}

bool TSAMFile::ReadSection(IBase_FileABTReader* reader) {
    // The section that marks a sample file is taken here, before the base would take it for its samples
    // alone: its text is kept and the sample list reads the same body.
    if (reader->SectionMatches("^Samples:")) {
        reader->ReadSection("^Samples:", abtMultiLineFirstLine, FSamplesText);
        FSamplesSection = true;
        // The list is given a closing CR LF that the kept text does not have, so the two inputs
        // differ by that line end.
        FSamplesObject->SetAsABTString(FSamplesText + "\r\n");
        return true;
    }
    if (TBase_FileABT::ReadSection(reader)) return true;
    struct TOwn {
        const char* Keyword;
        std::string TSAMFile::*Field;
    };
    // A new row here also needs a line in Clear, WriteSections, GetAsXMLSections and
    // ParseXMLSections, or the value is stale or lost on one of those paths.
    static const TOwn own[] = {
        {"^TessoraKitLot:", &TSAMFile::FKitLot},
        {"^ProbePrimer:", &TSAMFile::FProbePrimer},
        {"^Twin.markMaster:", &TSAMFile::FTwinmarkMaster},
        {"^PlasmidControl:", &TSAMFile::FPlasmidControl},
    };
    for (const TOwn& o : own) {
        if (reader->SectionMatches(o.Keyword)) {
            reader->ReadSection(o.Keyword, abtSingleLine, this->*o.Field);
            return true;
        }
    }
    return false;
}

void TSAMFile::DoImportFile(const std::string& fileName) {
    // Must run first: the tests below use the FTNCarousel and FSamples it leaves behind.
    TBase_FileABT::DoImportFile(fileName);
    FCarouselSet = !FTNCarousel.empty();
    const std::string baseName = uAtfFileUtil::BaseNameOf(fileName);
    const bool digits = std::all_of(baseName.begin(), baseName.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Base name "0123" with 32 samples and a carousel entry gives the number "0123", zero
    // included. "run12" or 31 samples leaves the number empty.
    FNumberedCarousel = digits && FSamples->GetSize() == CarouselSize && FCarouselSet;
    if (FNumberedCarousel) FCarouselNumber = baseName;
    FIsLoaded = true;
    // Being a numbered carousel is not required for validity.
    FIsValid = FCarouselSet && FSamplesSection;
}

void TSAMFile::WriteSections(IBase_FileABTWriter* writer) {
    TBase_FileABT::WriteSections(writer);
    writer->WriteStr("^TessoraKitLot:", FKitLot);
    writer->WriteStr("^ProbePrimer:", FProbePrimer);
    writer->WriteStr("^Twin.markMaster:", FTwinmarkMaster);
    writer->WriteStr("^PlasmidControl:", FPlasmidControl);
}

std::string TSAMFile::GetAsXMLSections() {
    return TBase_FileABT::GetAsXMLSections() + tcXML::BuildXMLStr("Samples", FSamplesText) +
           tcXML::BuildXMLStr("TessoraKitLot", FKitLot) + tcXML::BuildXMLStr("ProbePrimer", FProbePrimer) +
           tcXML::BuildXMLStr("TwinmarkMaster", FTwinmarkMaster) + tcXML::BuildXMLStr("PlasmidControl", FPlasmidControl);
}

// The tag is "TwinmarkMaster", without the dot of the file keyword, and must match the one written
// above.
void TSAMFile::ParseXMLSections(IxmlReader* reader) {
    TBase_FileABT::ParseXMLSections(reader);
    FKitLot = ChildText(reader, "TessoraKitLot");
    FProbePrimer = ChildText(reader, "ProbePrimer");
    FTwinmarkMaster = ChildText(reader, "TwinmarkMaster");
    FPlasmidControl = ChildText(reader, "PlasmidControl");
}

Rtl::Intf<ISAMFile> CoSAMFile::CreateInstance() {
    // The cast picks the ISAMFile base of an object that has several interface bases.
    return Rtl::Intf<ISAMFile>(static_cast<ISAMFile*>(Rtl::New<TSAMFile>()));
}

} // namespace BaseModelSupport
