/*
 * Gathers what a signed kit file needs, tells a listener whenever that changes, and writes the
 * file. The expected order is builder info first, then the build password, then saving, because
 * the info brings the protected key that the password opens and reading it discards an earlier
 * password. Signed data is nested: an inner object is turned into XML text, that text is signed,
 * and the signed wrapper becomes XML in turn; loading undoes this and checks the signature in
 * between. Certificates are shared through the process-wide certificate manager, whose anchors are
 * filled from machine settings when none is present.
 */
#include "model/support/impKitBuilder.h"

#include "foundation/framework/services/intService.h"
#include "model/intDUDuvModelSvc.h"
#include "model/support/impKitDeveloper.h"
#include "model/support/impRsaAlgorithm.h"
#include "model/support/impSignature.h"
#include "persistence/intCredentials.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "persistence/uZDXML.h"
#include "platform/core/Format.h"
#include "platform/rtl/Packages.h"
#include "platform/rtl/Streams.h"
#include "platform/settings/SettingsStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace BaseModelSupport {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using Rtl::Intf;

// ---- Kit-tool settings

namespace impKitTools {

namespace {
// A missing key, a missing value and a stored empty text all come back as an empty string, so
// callers read empty as "not configured".
std::string ReadSetting(const char* name) {
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    if (!store.OpenKeyReadOnly(SettingsKey) || !store.ValueExists(name)) return {};
    return store.ReadString(name);
}
} // namespace

// A configured list replaces the default file instead of adding to it. A value that exists but
// lists nothing therefore gives no files at all.
std::vector<std::string> TrustedCertificateFiles() {
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    if (store.OpenKeyReadOnly(SettingsKey) && store.ValueExists("TrustedCertificates"))
        return store.ReadMultiString("TrustedCertificates");
    return {Rtl::ProgramFolder() + "/KitDeveloper.cert"};
}

// Returns how many certificates AddAnchor accepted, not how many files were listed. With three
// files, one absent and one not parsable, the result is at most 1, and the bad ones do not stop
// the rest.
int LoadTrustAnchors() {
    Intf<ICertificateAnchors> anchors = Rtl::Supports<ICertificateAnchors>(CertificateManager());
    if (!anchors) return 0;
    int added = 0;
    for (const auto& file : TrustedCertificateFiles()) {
        try {
            std::ifstream in(file, std::ios::binary);
            if (!in) continue;
            std::ostringstream text;
            text << in.rdbuf();
            Intf<ICertificate> certificate = impSignature::NewCertificate();
            uZDXML::XMLStringToObject(text.str(), certificate.get(), nullptr, true, false, true);
            if (anchors->AddAnchor(certificate.get())) ++added;
        } catch (const Rtl::Exception&) {
            // A file that is not a certificate vouches for nothing.
        }
    }
    return added;
}

// One anchor already in the manager is enough to skip the loading, so the files are not read again
// on each call, and a changed setting has no effect while an anchor is present.
void EnsureTrustAnchors() {
    Intf<ICertificateMgr> manager = CertificateManager();
    Intf<ICertificateAnchors> anchors = Rtl::Supports<ICertificateAnchors>(manager);
    if (!anchors) return;
    for (std::int32_t i = 0; i < manager->GetCount(); ++i)
        if (anchors->IsAnchor(manager->GetCertificates(i)->GetCertificateID())) return;
    LoadTrustAnchors();
}

std::string BuildPasswordHash() { return ReadSetting("BuildPasswordHash"); }
std::string PrivateKeyFile() { return ReadSetting("PrivateKeyFile"); }

} // namespace impKitTools

// ---- TKitBuilder

namespace {

// An unreadable file gives the same empty result as an empty one; the caller must treat empty as
// "no content".
std::string ReadWholeFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

[[noreturn]] void WriteFailed(const std::string& fileName, int error) {
    throw Rtl::EFCreateError(Core::Format("Cannot create file \"%s\". %s", {fileName, std::string(std::strerror(error))}));
}

// Writes the bytes to a new temporary file beside the target and renames it into place.
void WriteReplacing(const std::string& fileName, const std::string& bytes) {
    // mkstemp needs the six X characters at the end and overwrites them in place. The temporary
    // name keeps the target's folder, so the rename stays within one directory and readers see
    // either the old file or the whole new one.
    std::string temp = fileName + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) WriteFailed(fileName, errno);
    std::size_t done = 0;
    // Holds the first failure. Every later step but close is skipped once it is set, so a damaged
    // temporary file is never renamed over the target.
    int err = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than offered. Of 10 bytes with 4 taken, done becomes 4 and
        // the next round offers the 6 that start at offset 4.
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<std::size_t>(w);
    }
    // mkstemp creates the file for its owner only; this lets other accounts read the finished
    // file.
    if (!err && ::fchmod(fd, 0644) != 0) err = errno;
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && std::rename(temp.c_str(), fileName.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(temp.c_str());
        // The saved code is passed on because unlink may have changed errno.
        WriteFailed(fileName, err);
    }
}

// Any link of the chain may be absent, and the result is then null. SaveKitInfoToLocation takes
// null to mean that no log can be stored.
Intf<IPersistenceMgr> ProviderManager() {
    if (!NelkoInstalled()) return nullptr;
    Intf<IServiceManager> services = Nelko()->GetServiceManager();
    Intf<IService> service = services ? services->GetService(IEMExpProvider::IID) : nullptr;
    Intf<IEMExpProvider> provider = service ? Rtl::Supports<IEMExpProvider>(service) : nullptr;
    return provider ? provider->GetPersistenceMgr() : nullptr;
}

} // namespace

// The first FUser is only a placeholder whose accessors throw, which lets the operation text be
// asked for before any builder info is loaded.
TKitBuilder::TKitBuilder() {
    FKits = impKitDeveloper::NewKitList();
    FKits->SetOnChange([this](IEMExperimentKitList* list, IEMExperimentKit* kit, TListChangeAction action) {
        KitsChanged(list, kit, action);
    });
    FUser = Rtl::As<IKitDeveloper>(intDUDuvModelSvc::ExpModel()->CreateObject(&TBaseKitDeveloper::StaticClass(), nullptr, ""));
}

TKitBuilder::~TKitBuilder() {
    // GetKits hands out references, so the list may outlive the builder. Its handler captures this
    // and must be detached before the builder goes.
    if (FKits) FKits->SetOnChange(nullptr);
    impRsaAlgorithm::Wipe(FPrivateKey);
    impRsaAlgorithm::Wipe(FProtectedKey);
}

void TKitBuilder::OperationTextChanged() {
    if (FOnOperationTextChange) FOnOperationTextChange(static_cast<IKitBuilder*>(this));
}

bool TKitBuilder::GetLocationNeedOverwrite() {
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined counts as not
    // existing.
    return !FLocation.empty() && std::filesystem::exists(FLocation, ec);
}

bool TKitBuilder::GetReadyToSave() {
    // An accepted password alone is not enough, since the key must also have been opened. If a
    // file exists at the location, the result stays false until overwriting is allowed.
    return FBuilderInfoValid && GetFolderPathValid() && GetLocationValid() && GetKitsValid() &&
           (!GetLocationNeedOverwrite() || FLocationOverwrite) && FPasswordAccepted && !FPrivateKey.empty();
}

std::string TKitBuilder::GetOperationText() {
    std::string owner;
    try {
        // The placeholder developer throws here, and the text then names an unknown user instead
        // of failing.
        owner = FUser->GetUser();
    } catch (const Rtl::Exception&) {
        owner = "Unknown user";
    }
    std::string text = Core::Format("This will %s an install located at %s containing %d experiment kits. These kits "
                                    "will be owned by %s and stored in the folder system at %s.",
                                    {std::string(FLocationOverwrite ? "overwrite" : "create"), FLocation,
                                     FKits->GetCount(), owner, GetFullFolderPath()});
    if (FKits->GetCount() > 0) {
        text += "\r\nThese kits are:\r\n";
        for (std::int32_t i = 0; i < FKits->GetCount(); ++i)
            text += "\t" + Rtl::As<IEMNamedObject>(FKits->GetItems(i))->GetName() + "\r\n";
    }
    if (!GetReadyToSave()) text += "\r\n\r\nItalisized items need to be set.";
    return text;
}

void TKitBuilder::SetFolderPath(const std::string& value) {
    // An unchanged value ends here, so a listener that writes the same value back does not set off
    // another round of notifications. The other setters follow the same rule.
    if (value == FFolderPath) return;
    FFolderPath = value;
    OperationTextChanged();
}

void TKitBuilder::SetLocation(const std::string& value) {
    if (value == FLocation) return;
    FLocation = value;
    OperationTextChanged();
}

void TKitBuilder::SetLocationOverwrite(bool value) {
    if (value == FLocationOverwrite) return;
    FLocationOverwrite = value;
    OperationTextChanged();
}

void TKitBuilder::SetOnOperationTextChange(const TOperationTextChangeEvent& handler) {
    if (handler == FOnOperationTextChange) return;
    FOnOperationTextChange = handler;
    // A new listener is called at once, so it can show the current text without waiting for a
    // change.
    OperationTextChanged();
}

// Only the digest is kept for comparison; the password itself is used within this call to open the
// key. Giving the same password again skips the check but still tries the key if it is not open
// yet.
void TKitBuilder::SetBuildPassword(const std::string& password) {
    const std::string digest = intCredentials::DigestPassword(password);
    const bool changed = digest != FBuildPasswordHash;
    if (changed) {
        FBuildPasswordHash = digest;
        const std::string configured = impKitTools::BuildPasswordHash();
        // With no configured digest every password is refused.
        FPasswordAccepted = !configured.empty() && intCredentials::MatchesDigest(configured, digest);
        // A key opened by the previous password must not stay usable under a new one. The test
        // below also relies on the wiped string being empty.
        impRsaAlgorithm::Wipe(FPrivateKey);
    }
    // The build password is the passphrase of the developer's key: an accepted password opens it.
    if (FPasswordAccepted && FPrivateKey.empty() && !FProtectedKey.empty())
        FPrivateKey = impRsaAlgorithm::DecryptPrivateKey(FProtectedKey, password);
    // Told last, so a listener asking GetReadyToSave already sees the outcome of opening the key.
    if (changed) OperationTextChanged();
}

void TKitBuilder::LoadBuilderInfoFromStream(Rtl::TStream* stream) {
    // The anchors go in first because the signer is looked up in the certificate manager below.
    impKitTools::EnsureTrustAnchors();
    Intf<ISignedData> signedData = impSignature::NewSignedData();
    uZDXML::XMLStreamToObject(stream, signedData.get(), nullptr, true, false, true);
    // The signer must be one the process trusts, and the text what it signed.
    Intf<ICertificate> signer = CertificateManager()->Find(signedData->GetSignature()->GetCertificate());
    // These checks come before the inner text is parsed and before any field of the builder is
    // changed, so refused data leaves the earlier state as it was.
    if (!signedData->GetIsValidData() || !signer || !signer->IsValid())
        throw EKBInvalidData("The Kit Builder data and the signature do not match.", 1384, NelkoES_Warning);
    Intf<IKitBuilderInfo> info = impKitDeveloper::NewBuilderInfo();
    uZDXML::XMLStringToObject(signedData->GetData(), info.get(), nullptr, true, false, true);
    FUser = info->GetUser();
    FKitRoot = FUser->GetExperimentKitPath();
    impRsaAlgorithm::Wipe(FPrivateKey);
    impRsaAlgorithm::Wipe(FProtectedKey);
    std::string key;
    if (!impRsaAlgorithm::DecodeBase64(info->GetPrivateKey(), key))
        throw EKBInvalidData("The Kit Builder data and the signature do not match.", 1384, NelkoES_Warning);
    // Info without a key falls back to the configured file, whose bytes are taken as they are,
    // without Base64 decoding. If that gives nothing either, the protected key stays empty and no
    // password can make the builder ready.
    if (key.empty())
        if (const std::string file = impKitTools::PrivateKeyFile(); !file.empty()) key = ReadWholeFile(file);
    FProtectedKey = std::move(key);
    // A password accepted before this info was read must be entered again to open the new key.
    FBuildPasswordHash.clear();
    FPasswordAccepted = false;
    FBuilderInfoValid = true;
}

void TKitBuilder::SaveKitInfoToStream(Rtl::TStream* stream) {
    if (FPrivateKey.empty())
        throw EKitBuilder("The build password has not opened the kit developer's key.", 1384, NelkoES_Warning);
    Intf<ISignedData> signedData = impSignature::NewSignedData();
    Intf<IKitInstallerInfo> info = impKitDeveloper::NewInstallerInfo();
    info->SetUser(FUser.get());
    info->SetPath(GetFullFolderPath());
    info->SetKits(FKits.get());
    Intf<ICertificate> certificate = FUser->GetCertificate();
    const Rtl::TGUID id = certificate ? certificate->GetCertificateID() : Rtl::TGUID{};
    Intf<ICertificateMgr> manager = CertificateManager();
    // SignData receives only the certificate's id, so the certificate is placed in the manager for
    // the duration. The flag records whether this call added it; one that was there before is left
    // in place.
    const bool added = certificate && manager->IndexOf(id) < 0 && manager->Add(certificate.get());
    try {
        const std::string text = uZDXML::ObjectToXMLString(info.get(), false, true, false, 1);
        signedData->SignData(FPrivateKey, id, text);
    } catch (...) {
        // The manager holds what it held before, also after a failure.
        if (added) manager->Delete(id);
        throw;
    }
    if (added) manager->Delete(id);
    const std::string file = uZDXML::ObjectToXMLString(signedData.get(), true, true, false, 3);
    stream->WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
}

void TKitBuilder::SaveKitInfoToLocation() {
    Rtl::TStringStream content;
    // The whole content is built in memory first, so a failure in signing leaves the file at the
    // location untouched.
    SaveKitInfoToStream(&content);
    WriteReplacing(FLocation, content.DataString());

    Intf<IPersistenceMgr> mgr = ProviderManager();
    Intf<ISecurityMgr> security = mgr ? Rtl::Supports<ISecurityMgr>(mgr) : nullptr;
    Intf<IEMUser> user = security ? security->GetActiveUser() : nullptr;
    // The log is an extra: without a store or an active user the kit file is still written. Past
    // this point, an exception reaches the caller with the file already in place.
    if (!user) return;
    Intf<IFolder> folder = user->GetHomeFolder()->ForceFolder("Experiment Kit log", "/", "");
    Intf<IKitInstallerLog> log = Rtl::As<IKitInstallerLog>(intDUDuvModelSvc::ExpModel()->CreateObject("Kit Builder Log", nullptr, ""));
    // The log is named after the file without folder or extension, so "/out/Panel.tnkit" gives
    // "Panel" as the base for a unique entry name.
    const std::string base = std::filesystem::path(FLocation).stem().string();
    const std::string name = folder->CreateUniqueEntryName(base, "Kit Builder Log");
    log->SetLogName(name);
    log->SetKitLocation(FLocation);
    // The file is opened again so that the log receives what was actually written to disk.
    Rtl::TFileStream written(FLocation, Rtl::fmOpenRead | Rtl::fmShareDenyWrite);
    written.Seek(0, Rtl::soFromEnd);
    log->SetKitFileStream(&written);
    folder->AddEntry(log.get(), "");
}

} // namespace BaseModelSupport
