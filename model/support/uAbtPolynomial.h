#pragma once
// One coefficient line of a colour-compensation block: a cubic polynomial of temperature, four coefficients
// with the highest power first, read and written as a tab-separated line and carried as XML.

#include "model/support/intImpExpABT.h"
#include "platform/rtl/Classes.h"

#include <array>

namespace BaseModelSupport {

class TAbtPolynomial : public Rtl::TInterfacedObject, public IAbtPolynomial, public IAbtPolynomialImpl {
    TN_CLASS(TAbtPolynomial, Rtl::TInterfacedObject, IAbtPolynomial, IAbtPolynomialImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Clear() override { Initialize(); }
    std::string GetAsXML() override;
    std::string GetAsABTString() override;
    double GetCoefficient(std::int32_t index) override;
    std::int32_t GetDegree() override { return 3; }
    // The reader stands on the enclosing element (A1 ... J3); what is missing reads as 0.
    void ParseXML(IxmlReader* reader) override;
    // Exactly four tab-separated numbers, else EEMException 1187.
    void SetAsABTString(const std::string& line) override;
    void Initialize() { FCoefficient.fill(0); }

private:
    std::array<double, 4> FCoefficient{};
};

} // namespace BaseModelSupport
