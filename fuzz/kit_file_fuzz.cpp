// Feeds arbitrary bytes to the readers of the two kit files through their signature checks: as an experiment-kit
// file to the installer's check (reading, the developer's certificate chain, the signature), and as a kit-builder
// info file to the builder. The kit tools' numbered refusals and the object stream's errors are the answers to
// damaged input; anything else (a crash, a hang, a huge allocation) is a finding. Half of the inputs are wrapped
// in a validly signed file first, so that the checks behind the signature see fuzzed content too.
#include "foundation/testsupport/ServiceHarness.h"
#include "model/support/impKitBuilder.h"
#include "model/support/impKitDeveloper.h"
#include "model/support/impKitInstaller.h"
#include "model/support/impRsaAlgorithm.h"
#include "model/support/impSignature.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace BaseModelSupport;
using Rtl::Intf;

namespace {

struct TKeys {
    std::string PublicKey, PrivateKey;
};

// The framework with the model service, a manager holding a self-made anchor, made once.
struct TFixture {
    TnTest::TServiceHarness* Framework = nullptr;
    TKeys Anchor;
    std::string File;
    TFixture() {
        Framework = new TnTest::TServiceHarness();
        Framework->Load("Schema");
        Framework->Load("KORAL_Experiment_Model");
        Framework->Manager->AfterLoad();
        AlgorithmManager()->Find(impRsaAlgorithm::AlgorithmName)->GenerateKeys("", Anchor.PublicKey, Anchor.PrivateKey);
        Intf<ICertificate> anchor = impSignature::NewCertificate();
        anchor->SetAlgorithm(impRsaAlgorithm::AlgorithmName);
        anchor->SetCertificateID(Rtl::TGUID::FromString("{A0000000-0000-4000-8000-000000000001}"));
        anchor->SetPublicKey(Anchor.PublicKey);
        Rtl::As<ICertificateAnchors>(CertificateManager())->AddAnchor(anchor.get());
        anchor->Sign(anchor->GetCertificateID(), Anchor.PrivateKey);
        std::string name = (std::filesystem::temp_directory_path() / "kit_file_fuzz-XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        if (fd >= 0) ::close(fd);
        File = name;
    }
    // The bytes as the signed data of a file signed by the anchor.
    std::string Signed(const std::string& bytes) const {
        Intf<ISignedData> data = impSignature::NewSignedData();
        data->SignData(Anchor.PrivateKey, Rtl::TGUID::FromString("{A0000000-0000-4000-8000-000000000001}"), bytes);
        return BaseStore::uZDXML::ObjectToXMLString(data.get(), true, true, false, 3);
    }
};

TFixture& Fixture() {
    static TFixture* fixture = new TFixture();
    return *fixture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFixture& f = Fixture();
    const std::string raw(reinterpret_cast<const char*>(data), size);
    std::string bytes = raw;
    if (size > 0 && (data[0] & 1)) {
        try {
            bytes = f.Signed(raw);
        } catch (const Rtl::Exception&) {
        }
    }
    if (FILE* out = std::fopen(f.File.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    try {
        Intf<TKitInstaller> installer(Rtl::New<TKitInstaller>());
        installer->CheckKitFile(f.File);
    } catch (const Rtl::Exception&) {
    }
    try {
        Intf<TKitBuilder> builder(Rtl::New<TKitBuilder>());
        Rtl::TStringStream stream(bytes);
        builder->LoadBuilderInfoFromStream(&stream);
        builder->SetBuildPassword("fuzz");
        (void)builder->GetOperationText();
    } catch (const Rtl::Exception&) {
    }
    // Certificates the check added for a file that passed go again, so that inputs stay independent.
    Intf<ICertificateMgr> manager = CertificateManager();
    while (manager->GetCount() > 1) manager->Delete(manager->GetCount() - 1);
    return 0;
}
