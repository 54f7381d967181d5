/*
 * Keeps each calibration section as raw lines and turns them into numbers when they are first
 * asked for. GetGains and GetValues run ParseLines once, guarded by FParsed, and GetIsValid goes
 * through GetValues, so it can start the parse too. The lines should therefore be complete before
 * the first of these calls; after a later change the caller has to run ParseLines itself. The list
 * guards its items with a lock, which does not cover the content of the sets.
 */
#include "model/support/uAbtCCCoef.h"

#include "model/intDUDuvModel.h"
#include "model/support/uAbtText.h"
#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/Exceptions.h"

#include <cstdio>

namespace BaseModelSupport {

using namespace BaseRuntime;

namespace {

const std::string CCCoefLineEnd = "\r\n";

// The next field of a tab-terminated text, read as a number and taken off the text; false when no tab is left.
bool NextField(std::string& rest, double& value) {
    // A field counts only when a tab ends it: "1.5\t2\t" yields 1.5 and leaves "2\t".
    const std::size_t tab = rest.find('\t');
    if (tab == std::string::npos) return false;
    value = uAbtText::StrToFloat(rest.substr(0, tab));
    rest.erase(0, tab + 1);
    return true;
}

[[noreturn]] void RaiseNoXML(std::string_view className) {
    throw BaseModel::EEMException(std::string(className) + " does not yet support ParseXML");
}

} // namespace

// ---- TAbtCCCoef

TAbtCCCoef::TAbtCCCoef() : FLines(Rtl::NewOwned<Rtl::TStringList>()) {
    FHeaderInfoObject = Rtl::New<TAbtCCHeaderInfo>();
    FHeaderInfo = Rtl::Intf<IAbtCCHeaderInfo>(static_cast<IAbtCCHeaderInfo*>(FHeaderInfoObject));
}

std::string TAbtCCCoef::GetAsABTString() {
    std::string text;
    // Written from the lines and not from the parsed numbers, so a section that cannot be parsed
    // is still written back.
    for (int i = 0; i < FLines->Count(); ++i) text += FLines->Get(i) + CCCoefLineEnd;
    return text;
}

std::string TAbtCCCoef::GetAsXML() { return tcXML::EmptyTag("abtCCCoef"); }

TtcDoubleArray TAbtCCCoef::GetGains() {
    if (!FParsed) ParseLines();
    return FGains;
}

TtcFloatMatrix TAbtCCCoef::GetValues() {
    if (!FParsed) ParseLines();
    return FValues;
}

// Only the coefficients decide; a set without readable gains can be valid.
bool TAbtCCCoef::GetIsValid() { return GetValues().Length() > 0; }

void TAbtCCCoef::Clear() {
    FLines->Clear();
    FValues = TtcFloatMatrix();
    FHeaderInfoObject->Clear();
}

void TAbtCCCoef::ParseXML(IxmlReader*) { RaiseNoXML(ClassName()); }

void TAbtCCCoef::ParseLines() {
    FGains = TtcDoubleArray();
    // Set before the line count is checked, so a section that is too short is not parsed again by
    // each getter.
    FParsed = true;
    while (FLines->Count() > 0 && FLines->Get(FLines->Count() - 1).empty()) FLines->Delete(FLines->Count() - 1);
    const int n = FLines->Count();
    if (n < 13) {
        FValues = TtcFloatMatrix();
        return;
    }
    FHeaderInfoObject->SetAsABTString(FLines->Get(0));

    // The added tab ends the last field; without it NextField would miss the third gain of
    // "1\t2\t3".
    std::string rest = FLines->Get(1) + "\t";
    FGains = tcUtil::CreateTtcFloatArray(std::array<double, 3>{0, 0, 0});
    for (int g = 0; g < 3; ++g) {
        double value = 0;
        if (!NextField(rest, value)) {
            // Too few gains leave the array empty rather than partly filled, and the parse goes on
            // to the coefficients.
            FGains = TtcDoubleArray();
            break;
        }
        FGains[g] = value;
    }

    FValues = tcUtil::CreateTtcFloatMatrix(12, 4, 0);
    for (int r = 0; r < 12; ++r) {
        rest = FLines->Get(n - 12 + r) + "\t";
        for (int c = 0; c < 4; ++c) {
            double value = 0;
            if (!NextField(rest, value)) {
                // One short row discards the whole matrix, so callers see either all 12 by 4
                // values or none.
                FValues = TtcFloatMatrix();
                return;
            }
            FValues[r][c] = value;
        }
    }
}

// ---- TAbtCCCoefs

Rtl::Intf<IAbtCCCoef> TAbtCCCoefs::Add() {
    std::lock_guard lock(FLock);
    Rtl::Intf<IAbtCCCoef> set(static_cast<IAbtCCCoef*>(Rtl::New<TAbtCCCoef>()));
    FItems.push_back(set);
    return set;
}

void TAbtCCCoefs::Clear() {
    std::lock_guard lock(FLock);
    FItems.clear();
}

std::string TAbtCCCoefs::GetAsABTString() {
    std::lock_guard lock(FLock);
    std::string text;
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        if (i > 0) text += "^CCC:" + CCCoefLineEnd;
        text += FItems[i]->GetAsABTString();
    }
    return text;
}

std::string TAbtCCCoefs::GetAsXML() { return tcXML::EmptyTag("abtCCCoefs"); }

std::int32_t TAbtCCCoefs::GetCount() {
    std::lock_guard lock(FLock);
    return static_cast<std::int32_t>(FItems.size());
}

Rtl::Intf<IAbtCCCoef> TAbtCCCoefs::GetItem(std::int32_t index) {
    std::lock_guard lock(FLock);
    // Checked under the same lock as the read, so another thread cannot clear the list in between.
    if (index < 0 || index >= static_cast<std::int32_t>(FItems.size())) {
        char message[64];
        std::snprintf(message, sizeof message, Rtl::Messages::ListIndexError, static_cast<int>(index));
        throw Rtl::EListError(message);
    }
    return FItems[static_cast<std::size_t>(index)];
}

void TAbtCCCoefs::ParseXML(IxmlReader*) { RaiseNoXML(ClassName()); }

} // namespace BaseModelSupport
