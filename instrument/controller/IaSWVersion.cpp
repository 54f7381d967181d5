#include "instrument/controller/IaSWVersion.h"

#include "instrument/controller/IaStrings.h"
#include "platform/rtl/SysUtils.h"

#include <cstdio>

namespace TN_IA_NAMESPACE {

namespace {
[[noreturn]] void Invalid(const std::string& text, const std::string& what) {
    throw EIaSWVersionError("'" + text + "' is not a valid " + what);
}
void Check(int value, int low, int high, const char* what) {
    if (value < low || value > high) Invalid(std::to_string(value), what);
}
int NumberOr(const std::string& text, int otherwise) {
    std::int32_t v = 0;
    return Rtl::TryStrToInt(text, v) ? v : otherwise;
}
int Sign(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }
} // namespace

void TIaSWVersion::Initialize() {
    FMajor = 1;
    FMinor = 0;
    FRevision = 0;
    FBuild = 1;
    FBuildIndex.clear();
}

void TIaSWVersion::SetMajorVersion(int value) {
    Check(value, 0, 9, "MajorVersion");
    FMajor = value;
}
void TIaSWVersion::SetMinorVersion(int value) {
    Check(value, 0, 99, "MinorVersion");
    FMinor = value;
}
void TIaSWVersion::SetRevision(int value) {
    Check(value, 0, 99, "Revision");
    FRevision = value;
}
void TIaSWVersion::SetBuild(int value) {
    Check(value, 0, 9999, "Build");
    FBuild = value;
}
void TIaSWVersion::SetBuildYear(int year) {
    Check(year, 1980, 2079, "BuildYear");
    SetBuild(GetBuildNumber() + ((year - 1900) % 100) * 100);
}
void TIaSWVersion::SetBuildNumber(int number) {
    Check(number, 0, 99, "BuildNumber");
    FBuild = number + (FBuild / 100) * 100;
}
void TIaSWVersion::SetBuildIndex(const std::string& index) {
    if (index.size() != 1) Invalid(index, "BuildIndex");
    FBuildIndex = index;
}
int TIaSWVersion::GetBuildYear() const {
    const int y = FBuild / 100;
    return y < 80 ? y + 2000 : y + 1900;
}

std::string TIaSWVersion::GetAsVISBBBB() const {
    char s[48];
    std::snprintf(s, sizeof s, "%d.%d.%d.%.4d", FMajor, FMinor, FRevision, FBuild);
    return s;
}
std::string TIaSWVersion::GetAsVIISSBBBB() const {
    char s[48];
    std::snprintf(s, sizeof s, "%d.%.2d.%.2d.%.4d", FMajor, FMinor, FRevision, FBuild);
    return s;
}
std::string TIaSWVersion::GetAsBBBBX() const {
    if (FBuildIndex.size() != 1) Invalid(FBuildIndex, "BuildIndex(X) for a BBBB.X SW Version");
    char s[32];
    std::snprintf(s, sizeof s, "%.4d.%s", FBuild, FBuildIndex.c_str());
    return s;
}
std::string TIaSWVersion::GetAsBBBB() const {
    char s[16];
    std::snprintf(s, sizeof s, "%.4d", FBuild);
    return s;
}

void TIaSWVersion::SetAsVISBBBB(const std::string& text) {
    Initialize();
    const char* form = "V.I.S.BBBB SW Version";
    if (IaStrings::GetNrOfStrConcated(text, ".") != 4 || IaStrings::GetNthSubString(text, ".", 4).size() > 4)
        Invalid(text, form);
    try {
        SetMajorVersion(NumberOr(IaStrings::GetNthSubString(text, ".", 1), -1));
        SetMinorVersion(NumberOr(IaStrings::GetNthSubString(text, ".", 2), -1));
        SetRevision(NumberOr(IaStrings::GetNthSubString(text, ".", 3), -1));
        SetBuild(NumberOr(IaStrings::GetNthSubString(text, ".", 4), -1));
    } catch (const EIaSWVersionError&) {
        Invalid(text, form);
    }
}

void TIaSWVersion::SetAsBBBBX(const std::string& text) {
    Initialize();
    try {
        SetBuild(NumberOr(IaStrings::GetNthSubString(text, ".", 1), -1));
        SetBuildIndex(IaStrings::GetNthSubString(text, ".", 2));
    } catch (const EIaSWVersionError&) {
        Invalid(text, "BBBB.X SW Version");
    }
}

void TIaSWVersion::SetAsBBBB(const std::string& text) {
    Initialize();
    try {
        SetBuild(NumberOr(text, -1));
    } catch (const EIaSWVersionError&) {
        Invalid(text, "BBBB SW Version");
    }
}

void TIaSWVersion::SetAsString(const std::string& text) {
    const std::string t = Rtl::Trim(text);
    if (t.size() > 6) SetAsVISBBBB(t);
    else if (t.size() >= 5) SetAsBBBBX(t);
    else SetAsBBBB(t);
}

int TIaSWVersion::CompareBuildIndex(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty() || a == b) return 0;
    return a < b ? -1 : 1;
}

int TIaSWVersion::CompareWith(const TIaSWVersion& o) const {
    if (int c = Sign(FMajor, o.FMajor)) return c;
    if (int c = Sign(FMinor, o.FMinor)) return c;
    if (int c = Sign(FRevision, o.FRevision)) return c;
    if (int c = Sign(GetBuildYear(), o.GetBuildYear())) return c;
    if (int c = Sign(GetBuildNumber(), o.GetBuildNumber())) return c;
    return CompareBuildIndex(FBuildIndex, o.FBuildIndex);
}

int TIaSWVersion::CompareWith(const std::string& other) const {
    TIaSWVersion o;
    o.SetAsString(other);
    return CompareWith(o);
}

int TIaSWVersion::Compare(const std::string& a, const std::string& b) {
    TIaSWVersion va;
    va.SetAsString(a);
    return va.CompareWith(b);
}

} // namespace TN_IA_NAMESPACE
