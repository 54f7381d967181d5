#pragma once
// The kit builder's contract, the kit log it files about each experiment-kit file it writes, and the settings of
// the kit tools.

#include "model/support/intKitDeveloper.h"
#include "platform/rtl/Method.h"

#include <string>
#include <vector>

namespace Rtl {
class TStream;
}

namespace BaseModelSupport {

using TOperationTextChangeEvent = Rtl::TMethod<void(Rtl::IInterface* sender)>;

struct IKitBuilder : Rtl::IInterface {
    TN_INTERFACE(IKitBuilder, "{D10E539B-1307-45D9-99FB-20D8080310FF}");
    virtual bool GetBuilderInfoValid() = 0;
    virtual std::string GetDefaultExt() = 0;
    virtual std::string GetDefaultFilename() = 0;
    virtual std::string GetDefaultFilter() = 0;
    virtual std::string GetFolderPath() = 0;
    virtual bool GetFolderPathValid() = 0;
    virtual std::string GetFullFolderPath() = 0;
    virtual Rtl::Intf<IEMExperimentKitList> GetKits() = 0;
    virtual bool GetKitsValid() = 0;
    virtual std::string GetLocation() = 0;
    virtual bool GetLocationNeedOverwrite() = 0;
    virtual bool GetLocationOverwrite() = 0;
    virtual bool GetLocationValid() = 0;
    virtual TOperationTextChangeEvent GetOnOperationTextChange() = 0;
    virtual std::string GetOperationText() = 0;
    virtual bool GetReadyToSave() = 0;
    virtual Rtl::Intf<IKitDeveloper> GetUser() = 0;
    virtual void SetBuildPassword(const std::string& password) = 0;
    virtual void SetFolderPath(const std::string& value) = 0;
    virtual void SetLocation(const std::string& value) = 0;
    virtual void SetLocationOverwrite(bool value) = 0;
    virtual void SetOnOperationTextChange(const TOperationTextChangeEvent& handler) = 0;
    virtual void LoadBuilderInfoFromStream(Rtl::TStream* stream) = 0;
    virtual void SaveKitInfoToLocation() = 0;
    virtual void SaveKitInfoToStream(Rtl::TStream* stream) = 0;
};

// A stored record of a written experiment-kit file (class id "Kit Builder Log"; the class comes from outside the
// package). The builder uses the last three operations.
struct IKitInstallerLog : Rtl::IInterface {
    TN_INTERFACE(IKitInstallerLog, "{625D1BD2-3705-49E9-8470-E3F7187B9B90}");
    virtual std::string GetKitLocation() = 0;
    virtual std::string GetKitHash() = 0;
    virtual std::int64_t GetKitSize() = 0;
    virtual std::string GetLogName() = 0;
    virtual void Clear() = 0;
    // The open experiment-kit file, positioned at its end.
    virtual void SetKitFileStream(Rtl::TStream* stream) = 0;
    virtual void SetKitLocation(const std::string& value) = 0;
    virtual void SetLogName(const std::string& value) = 0;
};

// The kit tools' settings: machine scope, key "\Software\Thermion7\KitTools".
namespace impKitTools {
inline constexpr const char* SettingsKey = "\\Software\\Thermion7\\KitTools";
// "TrustedCertificates" (a string list of certificate files); default: the developer certificate shipped with the
// program, "KitDeveloper.cert" in the program's folder.
std::vector<std::string> TrustedCertificateFiles();
// Adds the certificates of those files to the certificate manager as trust anchors (unreadable files are passed
// by); answers how many were added.
int LoadTrustAnchors();
// Loads them when the manager holds no anchor yet.
void EnsureTrustAnchors();
// "BuildPasswordHash": the salted form of the build password's digest (or the older digest itself); empty: none
// configured, so no build password is accepted.
std::string BuildPasswordHash();
// "PrivateKeyFile": a file holding the developer's protected private key, used when the builder info has none.
std::string PrivateKeyFile();
} // namespace impKitTools

} // namespace BaseModelSupport
