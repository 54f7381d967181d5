/*
 * Reads a two-column text of times and temperatures into a pair of parallel arrays, and turns
 * these into text, an IFF image or an XML element and back. ImportFile and ParseXML are the two
 * ways in; both start from Clear, and ExportFile and GetAsXML give out no points until one of them
 * has set FLoaded. FCount is the number of valid points and FCapacity the length of both arrays,
 * so the arrays can be longer than the count.
 */
#include "model/support/uatfFileTEM.h"

#include "foundation/util/iff/tcIFF.h"
#include "foundation/util/xml/tcXML.h"
#include "model/support/uAbtText.h"
#include "model/support/uAbtXMLUtil.h"
#include "model/support/uAtfFileUtil.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <array>

namespace BaseModelSupport {

using namespace uAbtXMLUtil;
using namespace uAtfFileUtil;
namespace tcXML = BaseRuntime::tcXML;

TatfFileTEM::TatfFileTEM() { Clear(); }

void TatfFileTEM::Clear() {
    FErrorMessage.clear();
    FFileName.clear();
    FCapacity = 0;
    FCount = 0;
    FLoaded = false;
    FTemperatures = {};
    FTimes = {};
    FImportedFromDisk = false;
}

// Resizes both arrays together so that one index fits both; a capacity below FCount also cuts the
// count.
void TatfFileTEM::SetCapacity(std::int32_t n) {
    FTemperatures.SetLength(n);
    FTimes.SetLength(n);
    FCapacity = n;
    if (FCount > n) FCount = n;
}

// Looks for .TEM first and for .TMP only if that fails. If neither is there, FFileName still names
// the .TMP path and FLoaded stays false.
void TatfFileTEM::ImportFile(const std::string& fileName) {
    Clear();
    std::string found = FindBeside(fileName, ".TEM");
    if (found.empty()) found = FindBeside(fileName, ".TMP");
    FFileName = ExpandFileName(found.empty() ? ChangeFileExt(fileName, ".TMP") : found);
    if (found.empty()) {
        FErrorMessage = "TEM/TMP file not found.";
        return;
    }
    ImportTEMFile();
}

void TatfFileTEM::ImportTEMFile() {
    const std::string bytes = ReadWholeFile(FFileName);
    FImportedFromDisk = true;
    try {
        TLineCursor cursor(bytes);
        std::string_view line;
        for (std::int32_t number = 0; cursor.Next(line); ++number) {
            if (number == 0 && !line.empty() && !(line[0] >= '0' && line[0] <= '9')) continue;
            const std::size_t tab = line.find('\t');
            // A row needs exactly one tab. Any other row is left out and reading goes on, so the
            // message names the last such row, counted from 0 with the heading included.
            if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos) {
                FErrorMessage = "Temperature line " + std::to_string(number) + " has wrong number of columns.";
                continue;
            }
            const double time = Rtl::StrToFloat(line.substr(0, tab));
            const double temperature = Rtl::StrToFloat(line.substr(tab + 1));
            // Capacity doubles from 2048: 3000 rows end with 4096 places, which the last
            // SetCapacity trims to 3000.
            if (FCapacity == 0) SetCapacity(2048);
            else if (FCount == FCapacity) SetCapacity(2 * FCapacity);
            FTimes[FCount] = time;
            FTemperatures[FCount] = temperature;
            ++FCount;
        }
    } catch (...) {
        // A number that cannot be converted ends the reading here, but the rows before it are kept
        // and the file still counts as loaded, with the message set.
        const Rtl::TExceptionText e = Rtl::DescribeCurrentException();
        FErrorMessage = "TatfFileTEM.ImportTEMFile(\"" + FFileName + "\") unexpected " + e.ClassName +
                        " exception: " + e.Message;
    }
    SetCapacity(FCount);
    FLoaded = true;
}

void TatfFileTEM::ExportFile(const std::string& fileName) {
    if (!FLoaded) return;
    std::string text;
    for (std::int32_t i = 0; i < FTemperatures.Length(); ++i)
        text += uAbtText::FormatG(FTimes[i]) + "\t" + uAbtText::FormatG(FTemperatures[i]) + "\r\n";
    WriteWholeFile(ChangeFileExt(fileName, ".tem"), text);
}

// The chunk order, times then temperatures, is the only thing that tells the arrays apart;
// ParseXML reads them in the same order.
std::string TatfFileTEM::BuildImage() {
    using namespace BaseRuntime;
    Rtl::Intf<ItcIFF> form = CotcIFF::CreateInstance("FORMVTM0");
    Rtl::Intf<ItcIFF> times = CotcIFF::CreateInstance();
    times->WriteAsDoubleArray(FTimes, 0);
    form->SetNextChunk(times.get());
    Rtl::Intf<ItcIFF> temperatures = CotcIFF::CreateInstance();
    // Exponent -3 asks for steps of a thousandth, so 60.125 is 60125 steps; the times above use
    // exponent 0, whole units.
    temperatures->WriteAsDoubleArray(FTemperatures, -3);
    form->SetNextChunk(temperatures.get());
    return form->GetChunk()->GetAsString();
}

std::string TatfFileTEM::GetAsXML() {
    if (!FLoaded || FCount == 0) return tcXML::EmptyTag("atfFileTEM");
    const std::string image = BuildImage();
    // Asking for the XML can therefore write to disk, but not after ParseXML, whose Clear resets
    // the flag.
    if (FImportedFromDisk) WriteSideFiles(FFileName, image);
    Rtl::Intf<BaseRuntime::ItcMemoryBlock> block = BaseRuntime::CotcMemoryBlock::CreateInstance(image);
    static const std::array<std::string, 2> names = {"count", "format"};
    const std::array<std::string, 2> values = {std::to_string(FCount), "IFF"};
    return tcXML::BuildXMLNode("atfFileTEM", tcXML::BuildXMLStr("FileName", FFileName) +
                                                 tcXML::BuildXMLStr("ErrorMessage", FErrorMessage) +
                                                 tcXML::BuildXMLStr("data", names, values, block->GetAsByte64()));
}

void TatfFileTEM::ParseXML(IxmlReader* reader) {
    using namespace BaseRuntime;
    Clear();
    if (!StandsOn(reader, "atfFileTEM")) return;
    FFileName = ChildText(reader, "FileName");
    FErrorMessage = ChildText(reader, "ErrorMessage");
    Rtl::Intf<IxmlReader> data = Child(reader, "data");
    // From here on, each early return leaves the object not loaded, though with the file name and
    // message already taken over.
    if (!data || !data->GetIsValid() || data->GetIsEmptyTag()) return;
    Rtl::Intf<IxmlAttributes> attributes = data->GetAttributes();
    if (attributes->GetValue("valid") == "false" || attributes->GetValue("format") != "IFF") return;
    std::int32_t count = 0;
    if (!Rtl::TryStrToInt(attributes->GetValue("count"), count) || count == 0) return;
    Rtl::Intf<ItcMemoryBlock> block = CotcMemoryBlock::CreateInstance();
    block->SetAsByte64(data->GetValue());
    Rtl::Intf<ItcIFF> form = CotcIFF::CreateInstance(block.get());
    tcIFF::CheckIFFHeader(form.get(), "FORMVTM0");
    TtcDoubleArray times = form->GetNextChunk()->GetAsDoubleArray();
    TtcDoubleArray temperatures = form->GetNextChunk()->GetAsDoubleArray();
    if (times.Length() != temperatures.Length())
        throw EiffConvertError("TatfFileTEM.ParseXML: The arrays of the image differ in length.");
    // A negative count passes the zero test above and is caught here. Arrays of 5 points accept a
    // count of 3, but not 6.
    if (count < 0 || count > times.Length())
        throw EiffConvertError("TatfFileTEM.ParseXML: The image holds " + std::to_string(times.Length()) +
                               " points, fewer than its count " + std::to_string(count) + ".");
    // The fields are set only after all checks, so an image that raises leaves the arrays empty
    // and FLoaded false.
    FTimes = times;
    FTemperatures = temperatures;
    FCapacity = times.Length();
    FCount = count;
    FLoaded = true;
}

} // namespace BaseModelSupport
