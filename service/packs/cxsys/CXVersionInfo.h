#pragma once
// Unit CXVersionInfo: the version information of a program or library file as a software version. The programs
// and libraries of this build carry the build's version (Sys::BuildVersion, read through tcSystem's version
// data); any other file has none, and asking it for its version raises ECXVersionInfoError.

#include "platform/rtl/Classes.h"
#include "service/packs/cxcontrols/CXSWVersion.h"

#include <memory>
#include <string>

namespace CXSysControls {

TN_DECLARE_EXCEPTION(ECXVersionInfoError, Rtl::Exception);

class TCXVersionInfo : public Rtl::TComponent {
    TN_CLASS(TCXVersionInfo, Rtl::TComponent)
public:
    explicit TCXVersionInfo(Rtl::TComponent* owner = nullptr);
    // Create(nil), then SetFileName.
    explicit TCXVersionInfo(const std::string& fileName);
    ~TCXVersionInfo() override;

    static const Rtl::TPropertyTable& PublishedProperties();

    // Empty: the running program.
    const std::string& GetFileName() const { return FFileName; }
    void SetFileName(const std::string& name);

    // The file's version, owned by the component (made on the first call), read again after a new file name.
    CXControls::TCXSWVersion* GetSWVersion();
    // The file's version text ("7.0.0.0").
    std::string FileVersion();
    bool GetDebug();
    bool GetPreRelease();
    bool GetPrivateBuild();
    bool GetSpecialBuild();

private:
    std::uint32_t Flags();
    std::string FFileName;
    std::unique_ptr<CXControls::TCXSWVersion> FVersion;
    bool FChanged = false;
};

} // namespace CXSysControls
