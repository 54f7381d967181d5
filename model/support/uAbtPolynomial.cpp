/*
 * Turns four coefficients into a tab-separated line or an abtPolynomial element and back. Text and
 * XML share one array and one order, so the first field of a line and the element c1 both land in
 * FCoefficient[0]. The text reader rejects a wrong field count with an exception, while the XML
 * reader clears first and simply leaves zeros when it finds nothing usable.
 */
#include "model/support/uAbtPolynomial.h"

#include "model/intDUDuvModel.h"
#include "model/support/uAbtText.h"
#include "model/support/uAbtXMLUtil.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace BaseModelSupport {

using namespace BaseRuntime;
using namespace uAbtText;
using namespace uAbtXMLUtil;

std::string TAbtPolynomial::GetAsABTString() {
    return FormatG(FCoefficient[0]) + "\t" + FormatG(FCoefficient[1]) + "\t" + FormatG(FCoefficient[2]) + "\t" +
           FormatG(FCoefficient[3]);
}

double TAbtPolynomial::GetCoefficient(std::int32_t index) {
    // Callers count from 1 and the array from 0: index 1 gives FCoefficient[0], index 4 gives
    // FCoefficient[3], and 0 or 5 throws.
    if (index < 1 || index > 4)
        throw Rtl::ERangeError(std::string(ClassName()) + ".GetCofficient: Index not in range 1..4");
    return FCoefficient[static_cast<std::size_t>(index - 1)];
}

void TAbtPolynomial::SetAsABTString(const std::string& line) {
    const TtcStringArray fields = Split("\t", line);
    // The count is checked before anything is stored, so a line with three fields leaves the
    // earlier coefficients as they were.
    if (fields.Length() != 4)
        throw BaseModel::EEMException(std::string(ClassName()) + ".SetAsABTString: Gains line has " +
                                          Rtl::IntToStr(fields.Length()) + " coefficient field(s).",
                                      1187, NelkoES_Warning);
    for (std::size_t i = 0; i < 4; ++i) FCoefficient[i] = StrToFloat(fields[static_cast<std::int32_t>(i)]);
}

std::string TAbtPolynomial::GetAsXML() {
    return tcXML::BuildXMLNode("abtPolynomial",
                               tcXML::BuildXMLFloat("c1", FCoefficient[0]) + tcXML::BuildXMLFloat("c2", FCoefficient[1]) +
                                   tcXML::BuildXMLFloat("c3", FCoefficient[2]) +
                                   tcXML::BuildXMLFloat("c4", FCoefficient[3]));
}

void TAbtPolynomial::ParseXML(IxmlReader* reader) {
    Clear();
    if (!reader || !reader->GetIsValid()) return;
    Rtl::Intf<IxmlReader> found;
    // The search goes on after a match, because a second abtPolynomial makes the choice ambiguous
    // and the zeros set by Clear must then stand.
    for (std::int32_t i = 0, n = ChildCount(reader); i < n; ++i) {
        auto child = ChildAt(reader, i);
        if (!child->GetIsValid() || child->GetTagName() != "abtPolynomial") continue;
        if (found) return; // more than one: nothing to read
        found = child;
    }
    if (!found || found->GetIsEmptyTag()) return;
    FCoefficient[0] = ChildFloat(found.get(), "c1");
    FCoefficient[1] = ChildFloat(found.get(), "c2");
    FCoefficient[2] = ChildFloat(found.get(), "c3");
    FCoefficient[3] = ChildFloat(found.get(), "c4");
}

} // namespace BaseModelSupport
