#include "analysis/relquant/transfer/impZDRelQuantAnalysis.h"

namespace RelQuantTransfer {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace impZDRelQuantAnalysis {

std::string GetRQExpProgramName(IRQExp* exp, std::int32_t index) {
    if (!exp) return {};
    if (index < 0 || index >= exp->GetProgramCount()) return "Invalid program number";
    Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(exp->GetProgram(index));
    return named ? named->GetName() : std::string();
}

} // namespace impZDRelQuantAnalysis

} // namespace RelQuantTransfer
