#include "instrument/plate/intVKTDevice.h"

#include "platform/core/Format.h"

namespace VKTModel {

Rtl::TClass gProgressFormClass = nullptr;

} // namespace VKTModel

namespace VKTModel::intVKTDevice {


const char* const VKT_ANALYSIS_MODES[5] = {"None", "Quantification", "Melting Curves", "Color Compensation",
                                            "Scanning"};
const char* const VKT_MEASURING_MODES[3] = {"Automatic", "Dynamic", "Manual"};

std::string AnalysisModeAsStr(TAnalysisMode aMode) {
    switch (aMode) {
    case hamNone: return "None";
    case hamQuant: return "Quantification";
    case hamMelt: return "Melt";
    case hamColorComp: return "Color Compensation";
    }
    throw EVKTConversion(Core::Format("Invalid Analysis Mode:%d", {static_cast<int>(aMode)}));
}

std::string MeasuringModeAsStr(TMeasuringMode aMode) {
    if (aMode <= hmmManual) return VKT_MEASURING_MODES[aMode];
    throw EVKTConversion(Core::Format("Invalid Measuring Mode:%d", {static_cast<int>(aMode)}));
}

TAnalysisMode StrToAnalysisMode(const std::string& aText) {
    static const TAnalysisMode modes[5] = {hamNone, hamQuant, hamMelt, hamColorComp, hamMelt};
    for (int i = 0; i < 5; ++i)
        if (aText == VKT_ANALYSIS_MODES[i]) return modes[i];
    throw EVKTConversion(Core::Format("Invalid Analysis Mode str:%s", {aText}));
}

TMeasuringMode StrToMeasuringMode(const std::string& aText) {
    for (int i = 0; i < 3; ++i)
        if (aText == VKT_MEASURING_MODES[i]) return static_cast<TMeasuringMode>(i);
    throw EVKTConversion(Core::Format("Invalid Measuring Mode str:%s", {aText}));
}

bool TBoolAsBool(TBool aValue) { return aValue == blnTrue; }

std::string InstrStatusAsStr(TVktGeneralStatus aStatus) { return GeneralStatusText(aStatus); }

std::string InstrMsgKindAsStr(TInstrumentMsgKind aKind) {
    static const char* const names[18] = {"TraceFutureUse0", "TraceFutureUse1", "TraceInstrumentConnection",
                                          "TraceFutureUse2", "TraceRtMessage",  "TraceFutureUse3",
                                          "TraceInstrument", "TraceFutureUse4", "TraceFutureUse5",
                                          "TraceHighest",    "FutureUse0",      "FutureUse1",
                                          "OperatorAdvice",  "FutureUse2",      "Warning",
                                          "FutureUse3",      nullptr,           "Error"};
    const int k = static_cast<int>(aKind);
    if (k >= 0 && k < 18 && names[k]) return names[k];
    throw EVKTConversion(Core::Format("Undefined MsgKind: %d!", {k}));
}

} // namespace VKTModel::intVKTDevice
