#pragma once
// The fixed keys and certificates of the kit-tool tests: a trust anchor, an intermediate signer it vouches for, a
// kit developer the intermediate vouches for and an outsider that vouches for itself (keys in tests/data/kitkeys,
// made by make_keys.sh there), a certificate manager of the test's own that holds the anchor, and the kit-tools
// settings pointing at files of a temporary folder.

#include "model/support/impKitDeveloper.h"
#include "model/support/impRsaAlgorithm.h"
#include "model/support/impSignature.h"

#include "persistence/intCredentials.h"
#include "persistence/uZDXML.h"
#include "platform/settings/SettingsStore.h"
#include "platform/rtl/Streams.h"
#include "platform/testsupport/TestData.h"

#include <string>

namespace KitFixtures {

inline constexpr const char* BuildPassword = "build secret 7";

inline std::string Key(const std::string& name) { return TnTest::ReadFile(TnTest::DataPath(__FILE__, "kitkeys/" + name)); }

inline Rtl::TGUID Id(int n) {
    return Rtl::TGUID::FromString("{A0000000-0000-4000-8000-00000000000" + std::to_string(n) + "}");
}

struct TCerts {
    Rtl::Intf<BaseModelSupport::ICertificate> Anchor, Intermediate, Developer, Outsider;
    Rtl::Intf<BaseModelSupport::ICertificateMgr> Manager;

    static Rtl::Intf<BaseModelSupport::ICertificate> Make(int n, const std::string& keyName, const std::string& text) {
        Rtl::Intf<BaseModelSupport::ICertificate> c = BaseModelSupport::impSignature::NewCertificate();
        c->SetAlgorithm(BaseModelSupport::impRsaAlgorithm::AlgorithmName);
        c->SetCertificateID(Id(n));
        c->SetDescription(text);
        c->SetPublicKey(Key(keyName + ".pub.pem"));
        return c;
    }

    // A manager of the test's own replaces the process-wide one; the anchor is its only trusted certificate.
    void Install() {
        Manager = Rtl::Intf<BaseModelSupport::ICertificateMgr>(Rtl::New<BaseModelSupport::TCertificateMgr>());
        BaseModelSupport::SetCertificateManager(Manager.get(), false);
        Anchor = Make(1, "anchor", "Kit tools anchor");
        Intermediate = Make(2, "intermediate", "Kit tools signer");
        Developer = Make(3, "developer", "Kit developer Ann");
        Outsider = Make(4, "outsider", "Self-made");
        Rtl::As<BaseModelSupport::ICertificateAnchors>(Manager)->AddAnchor(Anchor.get());
        Anchor->Sign(Id(1), Key("anchor.key.pem"));
        Manager->Add(Intermediate.get());
        Intermediate->Sign(Id(1), Key("anchor.key.pem"));
        Developer->Sign(Id(2), Key("intermediate.key.pem"));
        // Signing needs the signer held: the outsider is held only while it signs itself.
        Manager->Add(Outsider.get());
        Outsider->Sign(Id(4), Key("outsider.key.pem"));
        Manager->Delete(Id(4));
    }
    void Remove() { BaseModelSupport::SetCertificateManager(nullptr, false); }
};

// The text with every stream time stamp ("2026-12-17T13:29:20.654") replaced by one fixed time.
inline std::string StableTimes(std::string text) {
    const std::string shape = "dddd-dd-ddTdd:dd:dd.ddd";
    for (std::size_t i = 0; i + shape.size() <= text.size(); ++i) {
        bool match = true;
        for (std::size_t k = 0; k < shape.size() && match; ++k)
            match = shape[k] == 'd' ? (text[i + k] >= '0' && text[i + k] <= '9') : text[i + k] == shape[k];
        if (match) text.replace(i, shape.size(), "2000-01-01T00:00:00.000");
    }
    return text;
}

// A kit file made comparable: stable times, and the characters of each signature made over those times replaced.
inline std::string StableFile(const std::string& text) {
    std::string stable = StableTimes(text);
    const std::string key = "name=\"SigHash\">";
    for (auto at = stable.find(key); at != std::string::npos; at = stable.find(key, at + 1)) {
        const auto start = at + key.size();
        stable.replace(start, stable.find('<', start) - start, "(signature)");
    }
    return stable;
}

// The kit developer Ann with her certificate.
inline Rtl::Intf<BaseModelSupport::IKitDeveloper> Ann(BaseModelSupport::ICertificate* certificate) {
    Rtl::Intf<BaseModelSupport::IKitDeveloper> d = BaseModelSupport::impKitDeveloper::NewDeveloper();
    d->SetCertificate(certificate);
    d->SetExperimentKitPath("Kits");
    d->SetHidden(false);
    d->SetLoginName("ann");
    d->SetPasswordHash(BaseStore::intCredentials::DigestPassword("Ann#2026pw"));
    d->SetRoleName("Local Administrator");
    d->SetUser("Ann Developer");
    return d;
}

// A kit-builder info file for Ann, signed by the anchor: her record and her key protected by the build password.
inline std::string BuilderInfoFile(BaseModelSupport::ICertificate* developerCertificate) {
    Rtl::Intf<BaseModelSupport::IKitBuilderInfo> info = BaseModelSupport::impKitDeveloper::NewBuilderInfo();
    info->SetUser(Ann(developerCertificate).get());
    info->SetPrivateKey(BaseModelSupport::impRsaAlgorithm::EncodeBase64(Key("developer.protected.pem")));
    Rtl::Intf<BaseModelSupport::ISignedData> signedData = BaseModelSupport::impSignature::NewSignedData();
    signedData->SignData(Key("anchor.key.pem"), Id(1), BaseStore::uZDXML::ObjectToXMLString(info.get(), false, true, false, 1));
    return BaseStore::uZDXML::ObjectToXMLString(signedData.get(), false, true, false, 1);
}

// The kit-tools settings of the machine scope (the caller has pointed that scope at a temporary folder).
inline void WriteKitToolSettings(const std::string& buildPasswordHash) {
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    store.OpenKey("\\Software\\Thermion7\\KitTools", true);
    store.WriteString("BuildPasswordHash", buildPasswordHash);
}

} // namespace KitFixtures
