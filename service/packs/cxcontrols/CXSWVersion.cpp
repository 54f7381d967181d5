#include "service/packs/cxcontrols/CXSWVersion.h"

#include "platform/core/Format.h"
#include "platform/rtl/SysUtils.h"
#include "service/packs/cxcontrols/StringManipulation.h"

namespace CXControls {

namespace {

[[noreturn]] void Invalid(std::string_view text, std::string_view what) {
    throw ECXSWVersionError("'" + std::string(text) + "' is not a valid " + std::string(what));
}

void CheckRange(int value, int low, int high, const char* what) {
    if (value < low || value > high) Invalid(std::to_string(value), what);
}

// A part as a number; -1 when it is none, so that the setter's range check refuses it.
int Number(std::string_view part) {
    std::int32_t v = 0;
    return Rtl::TryStrToInt(Rtl::Trim(part), v) && !part.empty() ? v : -1;
}

int Sign(int d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

} // namespace

void TCXSWVersion::Initialize() {
    FMajor = 1;
    FMinor = 0;
    FRevision = 0;
    FBuild = 1;
    FBuildIndex.clear();
}

int TCXSWVersion::BuildYear() const {
    const int yy = FBuild / 100;
    return yy >= 80 ? 1900 + yy : 2000 + yy;
}

void TCXSWVersion::SetMajorVersion(int value) {
    CheckRange(value, 0, 9, "MajorVersion");
    FMajor = value;
}
void TCXSWVersion::SetMinorVersion(int value) {
    CheckRange(value, 0, 99, "MinorVersion");
    FMinor = value;
}
void TCXSWVersion::SetRevision(int value) {
    CheckRange(value, 0, 99, "Revision");
    FRevision = value;
}
void TCXSWVersion::SetBuild(int value) {
    CheckRange(value, 0, 9999, "Build");
    FBuild = value;
}
void TCXSWVersion::SetBuildYear(int value) {
    CheckRange(value, 1980, 2079, "BuildYear");
    FBuild = BuildNumber() + ((value - 1900) % 100) * 100;
}
void TCXSWVersion::SetBuildNumber(int value) {
    CheckRange(value, 0, 99, "BuildNumber");
    FBuild = (FBuild / 100) * 100 + value;
}
void TCXSWVersion::SetBuildIndex(std::string_view value) {
    if (value.size() != 1) Invalid(value, "BuildIndex");
    FBuildIndex = std::string(value);
}

std::string TCXSWVersion::GetAsVISBBBB() const {
    return Core::Format("%d.%d.%d.%.4d", {FMajor, FMinor, FRevision, FBuild});
}
std::string TCXSWVersion::GetAsVIISSBBBB() const {
    return Core::Format("%d.%.2d.%.2d.%.4d", {FMajor, FMinor, FRevision, FBuild});
}
std::string TCXSWVersion::GetAsBBBBX() const {
    if (FBuildIndex.size() != 1) Invalid(FBuildIndex, "BuildIndex(X) for a BBBB.X SW Version");
    return Core::Format("%.4d.%s", {FBuild, FBuildIndex});
}
std::string TCXSWVersion::GetAsBBBB() const { return Core::Format("%.4d", {FBuild}); }

void TCXSWVersion::SetAsVISBBBB(std::string_view s) {
    using namespace StringManipulation;
    Initialize();
    try {
        if (GetNrOfStrConcated(s, ".") != 4) throw ECXSWVersionError("");
        const std::string build = GetNthSubString(s, ".", 4);
        if (build.size() > 4) throw ECXSWVersionError("");
        SetMajorVersion(Number(GetNthSubString(s, ".", 1)));
        SetMinorVersion(Number(GetNthSubString(s, ".", 2)));
        SetRevision(Number(GetNthSubString(s, ".", 3)));
        SetBuild(Number(build));
    } catch (const ECXSWVersionError&) {
        Invalid(s, "V.I.S.BBBB SW Version");
    }
}

void TCXSWVersion::SetAsBBBBX(std::string_view s) {
    using namespace StringManipulation;
    Initialize();
    try {
        SetBuild(Number(GetLeftSubString(s, ".")));
        SetBuildIndex(GetNthSubString(s, ".", 2));
    } catch (const ECXSWVersionError&) {
        Invalid(s, "BBBB.X SW Version");
    }
}

void TCXSWVersion::SetAsBBBB(std::string_view s) {
    Initialize();
    try {
        SetBuild(Number(s));
    } catch (const ECXSWVersionError&) {
        Invalid(s, "BBBB SW Version");
    }
}

void TCXSWVersion::SetAsString(std::string_view s) {
    const std::string t = Rtl::Trim(s);
    if (t.size() >= 7)
        SetAsVISBBBB(t);
    else if (t.size() >= 5)
        SetAsBBBBX(t);
    else
        SetAsBBBB(t);
}

int TCXSWVersion::CompareWith(const TCXSWVersion& other) const {
    if (int d = Sign(FMajor - other.FMajor)) return d;
    if (int d = Sign(FMinor - other.FMinor)) return d;
    if (int d = Sign(FRevision - other.FRevision)) return d;
    if (int d = Sign(BuildYear() - other.BuildYear())) return d;
    if (int d = Sign(BuildNumber() - other.BuildNumber())) return d;
    if (FBuildIndex.empty() || other.FBuildIndex.empty()) return 0;
    return Sign(static_cast<unsigned char>(FBuildIndex[0]) - static_cast<unsigned char>(other.FBuildIndex[0]));
}

int TCXSWVersion::CompareWith(std::string_view other) const {
    TCXSWVersion v;
    v.SetAsString(other);
    return CompareWith(v);
}

int TCXSWVersion::Compare(std::string_view a, std::string_view b) {
    TCXSWVersion va;
    va.SetAsString(a);
    return va.CompareWith(b);
}

} // namespace CXControls
