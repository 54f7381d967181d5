/*
 * Answers questions about a file's version and raises an error if the file has none. Version text
 * and flags are read from the file on each call, while the version object is kept and refreshed
 * only after a file name was set. Reads go through one helper, so a missing version is reported
 * the same way.
 */
#include "service/packs/cxsys/CXVersionInfo.h"

#include "foundation/util/system/tcSystem.h"
#include "platform/rtl/TypInfo.h"

namespace CXSysControls {

using BaseRuntime::tcSystem::ReadVersionInfo;
using BaseRuntime::tcSystem::TtcVersionInfo;

namespace {
Rtl::TClassRegistrar gRegistrar(TCXVersionInfo::StaticClass());

TtcVersionInfo ReadOrRaise(const std::string& fileName) {
    TtcVersionInfo info = ReadVersionInfo(fileName);
    // An empty version text is the sign of a file without version data.
    if (info.FileVersion.empty())
        throw ECXVersionInfoError("The file " + (fileName.empty() ? std::string("of the program") : "'" + fileName + "'") +
                                  " has no version information");
    return info;
}
} // namespace

TCXVersionInfo::TCXVersionInfo(Rtl::TComponent* owner) : Rtl::TComponent(owner) {}

TCXVersionInfo::TCXVersionInfo(const std::string& fileName) : TCXVersionInfo(static_cast<Rtl::TComponent*>(nullptr)) {
    SetFileName(fileName);
}

TCXVersionInfo::~TCXVersionInfo() = default;

const Rtl::TPropertyTable& TCXVersionInfo::PublishedProperties() {
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TCXVersionInfo>()
        .Property("FileName", [](TCXVersionInfo& v) { return v.GetFileName(); },
                  [](TCXVersionInfo& v, const std::string& name) { v.SetFileName(name); })
        .Build();
    return table;
}

void TCXVersionInfo::SetFileName(const std::string& name) {
    FFileName = name;
    // Set even for an unchanged name, so naming the same file again forces a new read.
    FChanged = true;
}

CXControls::TCXSWVersion* TCXVersionInfo::GetSWVersion() {
    if (!FVersion) FVersion = std::make_unique<CXControls::TCXSWVersion>();
    if (FChanged) {
        FVersion->SetAsString(ReadOrRaise(FFileName).FileVersion);
        // Reached only after a successful read, so a call that raised is tried again next time. If
        // no name was ever set, the read is skipped and the initial version returned.
        FChanged = false;
    }
    return FVersion.get();
}

std::string TCXVersionInfo::FileVersion() { return ReadOrRaise(FFileName).FileVersion; }

std::uint32_t TCXVersionInfo::Flags() { return ReadOrRaise(FFileName).FileFlags; }

bool TCXVersionInfo::GetDebug() { return (Flags() & 0x01) != 0; }
bool TCXVersionInfo::GetPreRelease() { return (Flags() & 0x02) != 0; }
bool TCXVersionInfo::GetPrivateBuild() { return (Flags() & 0x08) != 0; }
bool TCXVersionInfo::GetSpecialBuild() { return (Flags() & 0x20) != 0; }

} // namespace CXSysControls
