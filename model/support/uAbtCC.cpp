/*
 * Turns one colour-compensation block into typed objects and back, as tab-separated text or as
 * XML. In TAbtCC both readers start with Clear and set FIsValid as their last step, so a load that
 * throws leaves the record not valid, and both writers give empty output for such a record.
 * Polynomials are stored in the order of the text lines, while XmlOrder maps element names to
 * those slots. The list and the factory work on the concrete object while an interface reference
 * keeps it alive.
 */
#include "model/support/uAbtCC.h"

#include "model/intDUDuvModel.h"
#include "model/support/uAbtText.h"
#include "model/support/uAbtXMLUtil.h"
#include "foundation/util/arrays/tcUtilFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace BaseModelSupport {

using namespace BaseRuntime;
using namespace uAbtText;
using namespace uAbtXMLUtil;

namespace {

const std::string CRLF = "\r\n";

// The polynomials' element names, in the order the XML form writes them.
struct TPolyName {
    const char* Name;
    TAbtCC::TLine Line;
};
// The XML order is A, C, F, J but TLine runs A, F, J, C, so the slot must come from Line and not
// from the position here: "C1" is entry 3 and leads to slot 9.
const std::array<TPolyName, 12> XmlOrder = {{{"A1", TAbtCC::A1},
                                             {"A2", TAbtCC::A2},
                                             {"A3", TAbtCC::A3},
                                             {"C1", TAbtCC::C1},
                                             {"C2", TAbtCC::C2},
                                             {"C3", TAbtCC::C3},
                                             {"F1", TAbtCC::F1},
                                             {"F2", TAbtCC::F2},
                                             {"F3", TAbtCC::F3},
                                             {"J1", TAbtCC::J1},
                                             {"J2", TAbtCC::J2},
                                             {"J3", TAbtCC::J3}}};

// Unreadable text becomes 0 instead of raising, which leaves the decision to LoadGains: three
// unreadable gains pass as all 0, one among positive gains is refused.
double FloatOrZero(const std::string& text) {
    double v = 0;
    return Rtl::TryStrToFloat(text, v) ? v : 0;
}

} // namespace

// ---- TAbtCCHeaderInfo

void TAbtCCHeaderInfo::Clear() {
    FCalibrationABTDateTime = AbtNoDate;
    FComments.clear();
    FDestinationFile.clear();
    FIsEmpty = true;
    FTNDAVersion.clear();
    FSourceFile.clear();
}

void TAbtCCHeaderInfo::SetAsABTString(const std::string& line) {
    Clear();
    if (line.empty() || line[0] != '?') return;
    // The leading "?" makes part 0 empty, so the version is part 1. The length checks let a short
    // header fill the parts it has, and the others keep the values from Clear.
    const TtcStringArray parts = Split("?", line);
    const std::int32_t n = parts.Length();
    if (n > 1) FTNDAVersion = parts[1];
    if (n > 2) FCalibrationABTDateTime = StrToFloat(parts[2]);
    if (n > 3) FSourceFile = parts[3];
    if (n > 4) FDestinationFile = parts[4];
    if (n > 5) FComments = parts[5];
    // A line beginning with "?" counts as parsed even when parts are absent; TAbtCC then writes
    // the header from these parts and not from the raw line.
    FIsEmpty = false;
}

std::string TAbtCCHeaderInfo::GetAsABTString() {
    if (FIsEmpty) return {};
    // The date goes out as a plain number, the form SetAsABTString reads back with StrToFloat; the
    // XML form uses a date-time element instead.
    return "?" + FTNDAVersion + "?" + FormatG(FCalibrationABTDateTime) + "?" + FSourceFile + "?" + FDestinationFile +
           "?" + FComments + "?";
}

std::string TAbtCCHeaderInfo::GetAsXML() {
    if (FIsEmpty) return tcXML::EmptyTag("abtCCHeaderInfo");
    return tcXML::BuildXMLNode("abtCCHeaderInfo", tcXML::BuildXMLDateTime("CalibrationTime", FCalibrationABTDateTime) +
                                                      tcXML::BuildXMLStr("Comments", FComments) +
                                                      tcXML::BuildXMLStr("DestinationFile", FDestinationFile) +
                                                      tcXML::BuildXMLStr("TNDAVersion", FTNDAVersion) +
                                                      tcXML::BuildXMLStr("SourceFile", FSourceFile));
}

void TAbtCCHeaderInfo::ParseXML(IxmlReader* reader) {
    Clear();
    if (!StandsOn(reader, "abtCCHeaderInfo")) return;
    const std::array<std::string, 1> path = {"CalibrationTime"};
    // AbtNoDate is the fallback handed to the ripper, the same value Clear sets.
    FCalibrationABTDateTime = reader->GetRipper()->RipAsDateTime(path, AbtNoDate);
    FComments = ChildText(reader, "Comments");
    FDestinationFile = ChildText(reader, "DestinationFile");
    FTNDAVersion = ChildText(reader, "TNDAVersion");
    FSourceFile = ChildText(reader, "SourceFile");
    FIsEmpty = false;
}

// ---- TAbtCC

TAbtCC::TAbtCC() {
    // Each polynomial is held twice: the interface reference owns it and is what callers get, the
    // raw pointer reaches the methods of the concrete class. Both arrays must refer to the same
    // object at the same index.
    for (std::size_t i = 0; i < FPoly.size(); ++i) {
        FPolyObject[i] = Rtl::New<TAbtPolynomial>();
        FPoly[i] = Rtl::Intf<IAbtPolynomial>(static_cast<IAbtPolynomial*>(FPolyObject[i]));
    }
    FHeaderInfoObject = Rtl::New<TAbtCCHeaderInfo>();
    FHeaderInfo = Rtl::Intf<IAbtCCHeaderInfo>(static_cast<IAbtCCHeaderInfo*>(FHeaderInfoObject));
}

void TAbtCC::Clear() {
    // The polynomials are emptied in place and not replaced, so a reference a caller got earlier
    // stays valid and shows the next load.
    for (TAbtPolynomial* p : FPolyObject) p->Clear();
    FGains.fill(0);
    FHeader.clear();
    FIsValid = false;
}

Rtl::Intf<IAbtCCHeaderInfo> TAbtCC::GetHeaderInfo() { return FHeaderInfo; }

double TAbtCC::GetGains(std::int32_t index) {
    // Callers count gains from 1: index 1 reads FGains[0] and index 3 reads FGains[2]; 0 and 4
    // raise.
    if (index < 1 || index > 3) throw Rtl::ERangeError(std::string(ClassName()) + ".GetGains: Index not in range 1..3");
    return FGains[static_cast<std::size_t>(index - 1)];
}

void TAbtCC::LoadGains(const std::string& line) {
    const TtcStringArray fields = Split("\t", line);
    if (fields.Length() < 3)
        throw BaseModel::EEMException(std::string(ClassName()) + ".Initialize: Gains line has only " +
                                          Rtl::IntToStr(fields.Length()) + " gain field(s).",
                                      1188, NelkoES_Warning);
    // Fields after the third are ignored.
    for (std::size_t i = 0; i < 3; ++i) FGains[i] = FloatOrZero(fields[static_cast<std::int32_t>(i)]);
    // All gains at 0 is a legal state, so it has to be accepted before the loop below, which would
    // refuse the first 0.
    if (FGains[0] == 0 && FGains[1] == 0 && FGains[2] == 0) return;
    // Reached when at least one gain is not 0, so all three must be positive. Gains of 1.5, 0 and
    // 2 raise 1189 and the message quotes the second field as it was written. The negated
    // comparison also refuses NaN.
    for (std::size_t i = 0; i < 3; ++i)
        if (!(FGains[i] > 0))
            throw BaseModel::EEMException(std::string(ClassName()) + ".Initialize: Invalid gain value " +
                                              fields[static_cast<std::int32_t>(i)],
                                          1189, NelkoES_Warning);
}

void TAbtCC::SetAsABTString(const std::string& text) {
    Clear();
    const TtcStringArray all = Split(CRLF, text);
    std::int32_t n = all.Length();
    while (n > 0 && Rtl::Trim(all[n - 1]).empty()) --n;
    // 14 is one header line, one gains line and twelve coefficient lines; further lines are
    // ignored.
    if (n < 14)
        throw BaseModel::EEMException(std::string(ClassName()) +
                                          ".SetAsABTString: Colour compensation calibration data corrupt. No data loaded.",
                                      1190, NelkoES_Warning);
    // The raw line is kept beside the parsed header because a header without the leading "?" has
    // no parts to be written back from.
    FHeader = all[0];
    FHeaderInfoObject->SetAsABTString(all[0]);
    LoadGains(all[1]);
    for (std::size_t i = 0; i < FPolyObject.size(); ++i)
        FPolyObject[i]->SetAsABTString(all[static_cast<std::int32_t>(i) + 2]);
    FIsValid = true;
}

std::string TAbtCC::GetAsABTString() {
    if (!FIsValid) return {};
    std::string text = (FHeaderInfoObject->GetIsEmpty() ? FHeader : FHeaderInfoObject->GetAsABTString()) + CRLF;
    text += FormatG(FGains[0]) + "\t" + FormatG(FGains[1]) + "\t" + FormatG(FGains[2]) + CRLF;
    for (TAbtPolynomial* p : FPolyObject) text += p->GetAsABTString() + CRLF;
    return text;
}

std::string TAbtCC::GetAsXML() {
    if (!FIsValid) return tcXML::EmptyTag("abtCC");
    std::string content = FHeaderInfoObject->GetIsEmpty() ? tcUtil::StrToXML(FHeader, true, false)
                                                          : FHeaderInfoObject->GetAsXML();
    for (const TPolyName& p : XmlOrder) content += tcXML::BuildXMLNode(p.Name, FPolyObject[p.Line]->GetAsXML());
    // Gains of 0 are left out of the XML, and ParseXML reads the absent elements back as 0.
    if (FGains[0] != 0 && FGains[1] != 0 && FGains[2] != 0)
        content += tcXML::BuildXMLNode("Gains", tcXML::BuildXMLFloat("g1", FGains[0]) +
                                                    tcXML::BuildXMLFloat("g2", FGains[1]) +
                                                    tcXML::BuildXMLFloat("g3", FGains[2]));
    return tcXML::BuildXMLNode("abtCC", content);
}

void TAbtCC::ParseXML(IxmlReader* reader) {
    Clear();
    if (!StandsOn(reader, "abtCC")) return;
    FHeader = ChildText(reader, "Header");
    FHeaderInfoObject->ParseXML(Child(reader, "abtCCHeaderInfo").get());
    // Each polynomial is looked up by element name, so the order of the elements in the XML does
    // not matter.
    for (const TPolyName& p : XmlOrder) FPolyObject[p.Line]->ParseXML(Child(reader, p.Name).get());
    auto ripper = reader->GetRipper();
    const std::array<std::string, 2> g1 = {"Gains", "g1"}, g2 = {"Gains", "g2"}, g3 = {"Gains", "g3"};
    FGains = {ripper->RipAsDouble(g1, 0), ripper->RipAsDouble(g2, 0), ripper->RipAsDouble(g3, 0)};
    FIsValid = true;
}

// ---- TAbtCCs

Rtl::Intf<IAbtCC> TAbtCCs::GetItem(std::int32_t index) {
    if (index < 0 || index >= GetSize()) RaiseIndexError("TAbtCCs", 1191);
    return FItems[static_cast<std::size_t>(index)];
}

Rtl::Intf<IAbtCC> TAbtCCs::Add() {
    Rtl::Intf<IAbtCC> cc(static_cast<IAbtCC*>(Rtl::New<TAbtCC>()));
    FItems.push_back(cc);
    return cc;
}

std::string TAbtCCs::GetAsABTString() {
    std::string text;
    // The blocks follow each other without a separator, and a record that is not valid adds no
    // text.
    for (auto& cc : FItems) text += cc->GetAsABTString();
    return text;
}

std::string TAbtCCs::GetAsXML() {
    if (FItems.empty()) return tcXML::EmptyTag("abtCCCollection");
    std::string content;
    for (auto& cc : FItems) content += cc->GetAsXML();
    return tcXML::BuildXMLNode("abtCCCollection", content);
}

void TAbtCCs::ParseXML(IxmlReader* reader) {
    Clear();
    if (!StandsOn(reader, "abtCCCollection")) return;
    for (std::int32_t i = 0, n = ChildCount(reader); i < n; ++i) {
        TAbtCC* cc = Rtl::New<TAbtCC>();
        // Holds the new record during the parse and frees it at the end of the turn unless Append
        // has given the list a reference of its own.
        Rtl::Intf<IAbtCC> keep(static_cast<IAbtCC*>(cc));
        cc->ParseXML(ChildAt(reader, i).get());
        // A child that is not an abtCC element leaves the record not valid, so it does not enter
        // the list.
        if (cc->GetIsValid()) Append(keep.get());
    }
}

// ---- CoAbtCCC

Rtl::Intf<IAbtCC> CoAbtCCC::CreateInstance(const std::string& text) {
    TAbtCC* cc = Rtl::New<TAbtCC>();
    // Taken before the parse so that the record is released if SetAsABTString throws. With empty
    // text the caller gets a record that is not valid yet.
    Rtl::Intf<IAbtCC> result(static_cast<IAbtCC*>(cc));
    if (!text.empty()) cc->SetAsABTString(text);
    return result;
}

} // namespace BaseModelSupport
