/*
 * Joins the ABT, FLO and TEM files of one run into a single object that is imported, exported and
 * turned into XML as a whole. Each part is held twice, as an interface and as a class pointer for
 * calls such as ImportFile. Import and ParseXML both start from Clear and end in Validate, whose
 * flag decides whether ExportFile and GetAsXML give out any data.
 */
#include "model/support/uatfData.h"

#include "foundation/util/xml/tcXML.h"
#include "model/support/uAbtXMLUtil.h"
#include "model/support/uAtfFileUtil.h"
#include "model/support/uFileABT.h"
#include "model/support/uatfFileFLO.h"
#include "model/support/uatfFileTEM.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <array>

namespace BaseModelSupport {

using namespace uAbtXMLUtil;
namespace tcXML = BaseRuntime::tcXML;

namespace {
const std::string CRLF = "\r\n";
}

TatfData::TatfData() {
    FABTObject = Rtl::New<TFileABT>();
    // The interface reference owns the object; the class pointer beside it stays usable only as
    // long as that reference is held.
    FFileABT = Rtl::Intf<IFileABT>(static_cast<IFileABT*>(FABTObject));
    FFLOObject = Rtl::New<TatfFileFLO>();
    FFileFLO = Rtl::Intf<IatfFileFLO>(static_cast<IatfFileFLO*>(FFLOObject));
    FTEMObject = Rtl::New<TatfFileTEM>();
    FFileTEM = Rtl::Intf<IatfFileTEM>(static_cast<IatfFileTEM*>(FTEMObject));
    Clear();
}

void TatfData::Clear() {
    FFileABT->Clear();
    FErrorMessage.clear();
    FFileName.clear();
    FFileFLO->Clear();
    FValid = false;
    FFileTEM->Clear();
}

void TatfData::Validate() {
    FValid = FFileABT->GetIsValid() && FFileFLO->GetIsLoaded() && FFileTEM->GetIsLoaded();
    // Trimming after each join drops the line breaks around empty messages: if only FLO reports
    // "X", the result is "X" with no blank lines.
    FErrorMessage = Rtl::Trim(Rtl::Trim(FFileABT->GetErrorMessage() + CRLF + FFileFLO->GetErrorMessage()) + CRLF +
                              FFileTEM->GetErrorMessage());
}

void TatfData::ImportFile(const std::string& fileName) {
    Clear();
    FFileName = fileName;
    try {
        FErrorMessage.clear();
        std::string abtName = uAtfFileUtil::FindBeside(fileName, ".ABT");
        // With no ABT file found beside it, the import still gets a definite name to work with.
        if (abtName.empty()) abtName = uAtfFileUtil::ChangeFileExt(fileName, ".ABT");
        try {
            FABTObject->ImportFile(abtName);
        } catch (const Rtl::EConvertError&) {
            FErrorMessage = "Invalid floating point value in ABT file.";
        }
        // Only text set in this method stops the chain. A message kept inside the ABT object does
        // not; Validate collects it later.
        if (FErrorMessage.empty()) {
            try {
                // The FLO import is handed the ABT file, so the ABT import has to come before it.
                FFLOObject->ImportFile(fileName, FFileABT.get());
            } catch (const Rtl::EConvertError&) {
                FErrorMessage = "Invalid floating point value in FLO file.";
            }
        }
        if (FErrorMessage.empty()) {
            try {
                FTEMObject->ImportFile(fileName);
            } catch (const Rtl::EConvertError&) {
                FErrorMessage = "Invalid floating point value in TEM file.";
            }
        }
        if (FErrorMessage.empty()) Validate();
    } catch (...) {
        FErrorMessage = Rtl::DescribeCurrentException().Message;
        // Validate sets the flag before it builds the message, so an exception in between must not
        // leave it true.
        FValid = false;
    }
}

void TatfData::ExportFile(const std::string& fileName) {
    // Without a valid set no file is written, and the caller gets no error.
    if (!FValid) return;
    // Each part under its own extension: the ABT text never takes the name the FLO rows go to.
    FFileABT->ExportFile(uAtfFileUtil::ChangeFileExt(fileName, ".abt"));
    FFileTEM->ExportFile(fileName);
    FFileFLO->ExportFile(fileName);
}

std::string TatfData::GetAsXML() {
    // Invalid data becomes an empty atfData element marked valid = false, without file name or
    // parts.
    if (!FValid) {
        static const std::array<std::string, 1> names = {"valid"};
        static const std::array<std::string, 1> values = {"false"};
        return tcXML::EmptyTag("atfData", names, values);
    }
    return tcXML::BuildXMLNode("atfData", tcXML::BuildXMLStr("FileName", FFileName) + FFileABT->GetAsXML() + CRLF +
                                              FFileTEM->GetAsXML() + CRLF + FFileFLO->GetAsXML() + CRLF);
}

void TatfData::ParseXML(const std::string& xmlText) {
    Clear();
    Rtl::Intf<BaseRuntime::IxmlRoot> root = BaseRuntime::CoxmlRoot::CreateInstance(xmlText, true);
    Rtl::Intf<IxmlReader> document = root->GetReader();
    if (!document || document->GetChildCount() == 0) return;
    Rtl::Intf<IxmlReader> top = document->GetChild(0);
    // Any other top element leaves the object cleared and not valid.
    if (!StandsOn(top.get(), "atfData")) return;
    FFileName = ChildText(top.get(), "FileName");
    FABTObject->ParseXML(Child(top.get(), "FileABT").get());
    FTEMObject->ParseXML(Child(top.get(), "atfFileTEM").get());
    FFLOObject->ParseXML(Child(top.get(), "atfFileFLO").get());
    // Validity is worked out again from the three parts, not read from the XML.
    Validate();
}

Rtl::Intf<IatfData> CoatfData::CreateInstance() {
    return Rtl::Intf<IatfData>(static_cast<IatfData*>(Rtl::New<TatfData>()));
}

} // namespace BaseModelSupport
