#pragma once
// Software version numbers of the controller: V.I.S.BBBB, V.II.SS.BBBB, BBBB.X and BBBB, where BBBB is the
// build year's two digits times 100 plus the build number and X a one-character build index.

#include "instrument/controller/IaBuildPolicy.h"
#include "platform/rtl/Exceptions.h"

#include <string>

namespace TN_IA_NAMESPACE {

TN_DECLARE_EXCEPTION(EIaSWVersionError, Rtl::Exception);

class TIaSWVersion {
public:
    TIaSWVersion() { Initialize(); }
    virtual ~TIaSWVersion() = default;

    void Initialize();
    int MajorVersion() const { return FMajor; }
    int MinorVersion() const { return FMinor; }
    int Revision() const { return FRevision; }
    int Build() const { return FBuild; }
    const std::string& BuildIndex() const { return FBuildIndex; }
    void SetMajorVersion(int value);
    void SetMinorVersion(int value);
    void SetRevision(int value);
    void SetBuild(int value);
    void SetBuildYear(int year);
    void SetBuildNumber(int number);
    void SetBuildIndex(const std::string& index);
    int GetBuildYear() const;
    int GetBuildNumber() const { return FBuild % 100; }

    std::string GetAsVISBBBB() const;
    void SetAsVISBBBB(const std::string& text);
    std::string GetAsVIISSBBBB() const;
    std::string GetAsBBBBX() const;
    void SetAsBBBBX(const std::string& text);
    std::string GetAsBBBB() const;
    void SetAsBBBB(const std::string& text);
    std::string GetAsString() const { return GetAsVISBBBB(); }
    void SetAsString(const std::string& text);

    static int Compare(const std::string& a, const std::string& b);
    int CompareWith(const std::string& other) const;
    int CompareWith(const TIaSWVersion& other) const;
    static int CompareBuildIndex(const std::string& a, const std::string& b);

private:
    int FMajor = 1, FMinor = 0, FRevision = 0, FBuild = 1;
    std::string FBuildIndex;
};

} // namespace TN_IA_NAMESPACE
