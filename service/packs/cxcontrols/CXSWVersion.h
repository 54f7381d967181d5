#pragma once
// Unit CXSWVersion: the software version V.I.S.BBBB (major 0..9, minor 0..99, revision 0..99, build 0..9999 whose
// first two digits are the build year and last two the build's number in that year) with an optional one-letter
// build index, in its text forms, and compared with the build year's century taken into account (80..99 are
// 1980..1999, 00..79 are 2000..2079).

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace CXControls {

// "'<text>' is not a valid <what>".
TN_DECLARE_EXCEPTION(ECXSWVersionError, Rtl::Exception);

class TCXSWVersion : public Rtl::TObject {
    TN_CLASS(TCXSWVersion, Rtl::TObject)
public:
    TCXSWVersion() { Initialize(); }
    // 1.0.0.0001 without index.
    void Initialize();

    int MajorVersion() const { return FMajor; }
    int MinorVersion() const { return FMinor; }
    int Revision() const { return FRevision; }
    int Build() const { return FBuild; }
    const std::string& BuildIndex() const { return FBuildIndex; }
    int BuildYear() const;
    int BuildNumber() const { return FBuild % 100; }

    void SetMajorVersion(int value);
    void SetMinorVersion(int value);
    void SetRevision(int value);
    void SetBuild(int value);
    void SetBuildYear(int value);
    void SetBuildNumber(int value);
    void SetBuildIndex(std::string_view value);

    std::string GetAsVISBBBB() const;   // "1.0.0.0508"
    std::string GetAsVIISSBBBB() const; // "1.00.00.0508"
    std::string GetAsBBBBX() const;     // "0508.a"; raises without a one-letter index
    std::string GetAsBBBB() const;      // "0508"
    std::string GetAsString() const { return GetAsVISBBBB(); }
    void SetAsVISBBBB(std::string_view s);
    void SetAsBBBBX(std::string_view s);
    void SetAsBBBB(std::string_view s);
    // By length after trimming: 7 and more V.I.S.BBBB, 5 or 6 BBBB.X, 4 and fewer BBBB.
    void SetAsString(std::string_view s);

    // -1, 0 or 1: major, minor, revision, build year, build number, then the index (equal when either is empty).
    int CompareWith(const TCXSWVersion& other) const;
    int CompareWith(std::string_view other) const;
    static int Compare(std::string_view a, std::string_view b);

private:
    int FMajor = 1, FMinor = 0, FRevision = 0, FBuild = 1;
    std::string FBuildIndex;
};

} // namespace CXControls
