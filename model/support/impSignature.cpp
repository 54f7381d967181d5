#include "model/support/impSignature.h"

#include "foundation/base/strings/QblStrings.h"
#include "model/intDUDuvModelSvc.h"
#include "model/support/uObjectFileTrailer.h"
#include "model/uModelClassIds.h"
#include "persistence/uZDXML.h"
#include "platform/core/Format.h"
#include "platform/rtl/Streams.h"

#include <cstdio>

namespace BaseModelSupport {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace impSignature {

std::string HashText(const std::string& bytes) {
    const auto words = uObjectFileTrailer::DigestWords(bytes);
    char text[40];
    std::snprintf(text, sizeof text, "$%08X-%08X-%08X-%08X", words[0], words[1], words[2], words[3]);
    return text;
}

std::string EncodeSigChars(const std::string& bytes) {
    auto put = [](std::string& out, unsigned v) { out += v == 0 ? '`' : static_cast<char>(32 + v); };
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned b = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) put(out, (b >> s) & 63);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const unsigned b = static_cast<unsigned char>(bytes[i]) << 16;
        put(out, (b >> 18) & 63);
        put(out, (b >> 12) & 63);
        out += "~~";
    } else if (rest == 2) {
        const unsigned b = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        put(out, (b >> 18) & 63);
        put(out, (b >> 12) & 63);
        put(out, (b >> 6) & 63);
        out += '~';
    }
    return out;
}

std::string DecodeSigChars(const std::string& text) {
    std::vector<unsigned> values;
    values.reserve(text.size());
    for (char c : text) {
        if (c == '~') break;
        const auto u = static_cast<unsigned char>(c);
        values.push_back(u > 32 && u < 96 ? u - 32u : 0u);
    }
    std::string out;
    out.reserve(values.size() * 3 / 4 + 2);
    std::size_t i = 0;
    for (; i + 4 <= values.size(); i += 4) {
        const unsigned b = (values[i] << 18) | (values[i + 1] << 12) | (values[i + 2] << 6) | values[i + 3];
        out += static_cast<char>((b >> 16) & 0xFF);
        out += static_cast<char>((b >> 8) & 0xFF);
        out += static_cast<char>(b & 0xFF);
    }
    const std::size_t rest = values.size() - i;
    if (rest >= 2) {
        unsigned b = (values[i] << 18) | (values[i + 1] << 12);
        if (rest == 3) b |= values[i + 2] << 6;
        out += static_cast<char>((b >> 16) & 0xFF);
        if (rest == 3) out += static_cast<char>((b >> 8) & 0xFF);
    }
    return out;
}

std::string ContentText(Rtl::IInterface* obj) { return BaseStore::uZDXML::ObjectToXMLString(obj, false, false, true, 1); }

namespace {
Intf<IEMRoot> Made(Rtl::TClass cls) { return intDUDuvModelSvc::ExpModel()->CreateObject(cls, nullptr, ""); }
} // namespace

Intf<ISignature> NewSignature() { return Rtl::As<ISignature>(Made(&TSignature::StaticClass())); }
Intf<ICertificate> NewCertificate() { return Rtl::As<ICertificate>(Made(&TCertificate::StaticClass())); }
Intf<ISignedData> NewSignedData() { return Rtl::As<ISignedData>(Made(&TSignedData::StaticClass())); }

} // namespace impSignature

namespace {

constexpr TQblStreamOptions WithoutIdentity = 16;

Intf<ICertificate> NeedCertificate(const Rtl::TGUID& id) {
    Intf<ICertificate> certificate = CertificateManager()->Find(id);
    if (!certificate)
        throw ECertNotFound(NelkoFmt, "Certificate %s not found in the certificate manager.", {id.ToString()}, 1180,
                            NelkoES_Warning);
    return certificate;
}

Rtl::TGUID GuidOf(const std::string& text) { return text.empty() ? Rtl::TGUID{} : Rtl::TGUID::FromString(text); }

std::string StreamText(Rtl::TStream* stream) {
    std::string text(static_cast<std::size_t>(stream->Size()), '\0');
    stream->SetPosition(0);
    if (!text.empty()) stream->ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    return text;
}

} // namespace

// ---- TSignature

TSignature::TSignature() : FBytes(std::make_unique<Rtl::TMemoryStream>()) {}
TSignature::~TSignature() = default;

void TSignature::Constructed() { TEMPersistent::Constructed(); }

std::string TSignature::SignatureBytes() const { return StreamText(FBytes.get()); }

void TSignature::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteString(FCertificate.ToString(), "SigCert");
    writer->WriteString(impSignature::EncodeSigChars(SignatureBytes()), "SigHash");
}

void TSignature::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    const std::string cert = reader->ReadString("SigCert", "");
    if (!cert.empty()) FCertificate = Rtl::TGUID::FromString(cert);
    const std::string hash = reader->ReadString("SigHash", "");
    if (!hash.empty()) {
        const std::string bytes = impSignature::DecodeSigChars(hash);
        FBytes->Clear();
        if (!bytes.empty()) FBytes->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }
}

std::string TSignature::CalculateHash(Rtl::TStream* stream) {
    const std::int64_t position = stream->Position();
    std::string bytes;
    try {
        stream->SetPosition(0);
        bytes.resize(static_cast<std::size_t>(stream->Size()));
        if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    } catch (...) {
        stream->SetPosition(position);
        throw;
    }
    stream->SetPosition(position);
    return impSignature::HashText(bytes);
}

std::string TSignature::GetHash() {
    Intf<ICertificate> certificate = NeedCertificate(FCertificate);
    FBytes->SetPosition(0);
    std::string result;
    certificate->Decode(FBytes.get(), result, "");
    return result;
}

void TSignature::ApplySignature(const std::string& key, const Rtl::TGUID& certificateId, Rtl::TStream* stream) {
    Intf<ICertificate> certificate = NeedCertificate(certificateId);
    FBytes->Clear();
    const std::string hash = CalculateHash(stream);
    certificate->Encode(hash, FBytes.get(), key);
    FCertificate = certificateId;
}

void TSignature::ApplySignature(const std::string& key, const Rtl::TGUID& certificateId, const std::string& text) {
    Rtl::TStringStream stream(text);
    ApplySignature(key, certificateId, &stream);
}

bool TSignature::ValidSignature(Rtl::TStream* stream) { return CalculateHash(stream) == GetHash(); }

bool TSignature::ValidSignature(const std::string& text) {
    Rtl::TStringStream stream(text);
    return ValidSignature(&stream);
}

// ---- TCertificate

void TCertificate::Constructed() {
    FSignature = impSignature::NewSignature();
    TEMPersistent::Constructed();
}

void TCertificate::SetCertificateID(const Rtl::TGUID& value) {
    FCertificateID = value;
    SetName(value.ToString());
}

void TCertificate::AssignNewID() { SetCertificateID(CertificateManager()->NewCertID()); }

void TCertificate::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteString(FAlgorithm, "CertAlgo");
    writer->WriteString(FCertificateID.ToString(), "CertCertID");
    writer->WriteString(FDescription, "CertDesc");
    writer->WriteString(FPublicKey, "CertPubKey");
    if (!writer->OptionsAreSet(WithoutIdentity))
        writer->WriteObject(Rtl::Supports<IQblStreamable>(FSignature).get(), this, "CertSignature");
}

void TCertificate::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    FAlgorithm = reader->ReadString("CertAlgo", FAlgorithm);
    SetCertificateID(GuidOf(reader->ReadString("CertCertID", FCertificateID.ToString())));
    FDescription = reader->ReadString("CertDesc", FDescription);
    FPublicKey = reader->ReadString("CertPubKey", FPublicKey);
    if (!reader->OptionsAreSet(WithoutIdentity))
        reader->ReadObject(Rtl::Supports<IQblStreamable>(FSignature).get(), this, "CertSignature");
}

Intf<IAlgorithm> TCertificate::NeedAlgorithm() {
    Intf<IAlgorithm> algorithm = AlgorithmManager()->Find(FAlgorithm);
    if (!algorithm)
        throw EAlgoNotFound(NelkoFmt, "Algorithm %s not found in the Algorithm manager.", {FAlgorithm}, 1181,
                            NelkoES_Warning);
    return algorithm;
}

void TCertificate::Encode(Rtl::TStream* source, Rtl::TStream* target, const std::string& key) {
    Intf<IAlgorithm> algorithm = NeedAlgorithm();
    algorithm->Encode(source, target, key.empty() ? FPublicKey : key);
}

void TCertificate::Decode(Rtl::TStream* source, Rtl::TStream* target, const std::string& key) {
    Intf<IAlgorithm> algorithm = NeedAlgorithm();
    algorithm->Decode(source, target, key.empty() ? FPublicKey : key);
}

void TCertificate::Encode(const std::string& text, Rtl::TStream* target, const std::string& key) {
    Rtl::TStringStream source(text);
    Encode(&source, target, key);
}

void TCertificate::Decode(Rtl::TStream* source, std::string& text, const std::string& key) {
    text.clear();
    Rtl::TStringStream target;
    Decode(source, &target, key);
    text = target.DataString();
}

std::string TCertificate::SignedText() { return impSignature::ContentText(static_cast<ICertificate*>(this)); }

void TCertificate::Sign(const Rtl::TGUID& certificateId, const std::string& key) {
    FSignature->ApplySignature(key, certificateId, SignedText());
}

bool TCertificate::IsValid() {
    std::set<Rtl::TGUID> visited;
    return IsValidVisiting(visited);
}

bool TCertificate::IsValidVisiting(std::set<Rtl::TGUID>& visited) {
    // A certificate met twice would make the chain a loop.
    if (!visited.insert(FCertificateID).second) return false;
    Intf<ICertificateMgr> manager = CertificateManager();
    const Rtl::TGUID signerId = FSignature->GetCertificate();
    Intf<ICertificate> signer = manager->Find(signerId);
    if (!signer) return false;
    if (!FSignature->ValidSignature(SignedText())) return false;
    if (signerId == FCertificateID) {
        // Only an anchor may vouch for itself.
        auto anchors = Rtl::Supports<ICertificateAnchors>(manager);
        return anchors && anchors->IsAnchor(signerId);
    }
    auto* next = dynamic_cast<TCertificate*>(Rtl::As<IEMRoot>(signer)->GetObject());
    if (!next) return signer->IsValid();
    return next->IsValidVisiting(visited);
}

// ---- TSignedData

void TSignedData::Constructed() {
    TEMPersistent::Constructed();
    FSignature = impSignature::NewSignature();
}

void TSignedData::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteString(FData, "SignedData");
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FSignature).get(), this, "SignedSignature");
}

void TSignedData::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    FData = reader->ReadString("SignedData", FData);
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FSignature).get(), this, "SignedSignature");
}

bool TSignedData::GetIsValidData() { return FSignature->ValidSignature(FData); }

void TSignedData::SignData(const std::string& key, const Rtl::TGUID& certificateId, const std::string& text) {
    FData = text;
    FSignature->ApplySignature(key, certificateId, text);
}

// ---- TCertificateMgr

bool TCertificateMgr::Add(ICertificate* certificate) {
    if (!certificate || IndexOf(certificate->GetCertificateID()) >= 0) return false;
    FItems.push_back({Intf<ICertificate>(certificate), false});
    return true;
}

bool TCertificateMgr::AddAnchor(ICertificate* certificate) {
    if (!certificate || IndexOf(certificate->GetCertificateID()) >= 0) return false;
    FItems.push_back({Intf<ICertificate>(certificate), true});
    return true;
}

bool TCertificateMgr::IsAnchor(const Rtl::TGUID& certificateId) {
    const std::int32_t index = IndexOf(certificateId);
    return index >= 0 && FItems[static_cast<std::size_t>(index)].Anchor;
}

void TCertificateMgr::Delete(std::int32_t index) {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError(Core::Format("List index out of bounds (%d)", {index}));
    FItems.erase(FItems.begin() + index);
}

void TCertificateMgr::Delete(const Rtl::TGUID& certificateId) {
    const std::int32_t index = IndexOf(certificateId);
    if (index >= 0) Delete(index);
}

Intf<ICertificate> TCertificateMgr::Find(const Rtl::TGUID& certificateId) {
    const std::int32_t index = IndexOf(certificateId);
    return index >= 0 ? GetCertificates(index) : nullptr;
}

Intf<ICertificate> TCertificateMgr::GetCertificates(std::int32_t index) {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError(Core::Format("List index out of bounds (%d)", {index}));
    return FItems[static_cast<std::size_t>(index)].Certificate;
}

std::int32_t TCertificateMgr::IndexOf(const Rtl::TGUID& certificateId) {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Certificate->GetCertificateID() == certificateId) return static_cast<std::int32_t>(i);
    return -1;
}

Rtl::TGUID TCertificateMgr::NewCertID() {
    Rtl::TGUID id;
    QblStrings::CreateGUID(id);
    return id;
}

// ---- TAlgorithmMgr

void TAlgorithmMgr::Add(IAlgorithm* algorithm) { FItems.emplace_back(algorithm); }

void TAlgorithmMgr::Delete(std::int32_t index) {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError(Core::Format("List index out of bounds (%d)", {index}));
    FItems.erase(FItems.begin() + index);
}

Intf<IAlgorithm> TAlgorithmMgr::GetAlgorithms(std::int32_t index) {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError(Core::Format("List index out of bounds (%d)", {index}));
    return FItems[static_cast<std::size_t>(index)];
}

std::int32_t TAlgorithmMgr::IndexOf(const std::string& name) {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->GetName() == name) return static_cast<std::int32_t>(i);
    return -1;
}

Intf<IAlgorithm> TAlgorithmMgr::Find(const std::string& name) {
    const std::int32_t index = IndexOf(name);
    return index >= 0 ? FItems[static_cast<std::size_t>(index)] : nullptr;
}

// ---- TAbstractAlgorithm

namespace {
[[noreturn]] void NotOverridden(const Rtl::TObject* self, const char* operation) {
    throw EEMException(NelkoFmt, "%s either doesn't override %s or it calls inherited.",
                       {std::string(self->ClassName()), std::string(operation)}, 1182, NelkoES_Warning);
}
} // namespace

void TAbstractAlgorithm::Decode(Rtl::TStream*, Rtl::TStream*, const std::string&) { NotOverridden(this, "Decode"); }
void TAbstractAlgorithm::Encode(Rtl::TStream*, Rtl::TStream*, const std::string&) { NotOverridden(this, "Encode"); }
std::string TAbstractAlgorithm::GetName() { NotOverridden(this, "GetName"); }
void TAbstractAlgorithm::GenerateKeys(const std::string&, std::string& publicKey, std::string& privateKey) {
    publicKey.clear();
    privateKey.clear();
    NotOverridden(this, "GenerateKeys");
}

// ---- The process-wide managers

namespace {
Intf<ICertificateMgr>& CertificateManagerSlot() {
    static Intf<ICertificateMgr> slot;
    return slot;
}
Intf<IAlgorithmMgr>& AlgorithmManagerSlot() {
    static Intf<IAlgorithmMgr> slot;
    return slot;
}
} // namespace

Intf<ICertificateMgr> CertificateManager() {
    auto& slot = CertificateManagerSlot();
    if (!slot) slot = Intf<ICertificateMgr>(Rtl::New<TCertificateMgr>());
    return slot;
}

void SetCertificateManager(ICertificateMgr* manager, bool copyCertificates) {
    auto& slot = CertificateManagerSlot();
    if (slot && manager && copyCertificates) {
        auto anchors = Rtl::Supports<ICertificateAnchors>(slot);
        auto newAnchors = Rtl::Supports<ICertificateAnchors>(manager);
        for (std::int32_t i = 0; i < slot->GetCount(); ++i) {
            Intf<ICertificate> c = slot->GetCertificates(i);
            // An anchor stays an anchor where the new manager can hold anchors.
            if (anchors && newAnchors && anchors->IsAnchor(c->GetCertificateID()))
                newAnchors->AddAnchor(c.get());
            else
                manager->Add(c.get());
        }
    }
    slot = Intf<ICertificateMgr>(manager);
}

Intf<IAlgorithmMgr> AlgorithmManager() {
    auto& slot = AlgorithmManagerSlot();
    if (!slot) slot = Intf<IAlgorithmMgr>(Rtl::New<TAlgorithmMgr>());
    return slot;
}

namespace {
const Rtl::TClassRegistrar RegisterSignatureClass(TSignature::StaticClass());
const Rtl::TClassRegistrar RegisterCertificateClass(TCertificate::StaticClass());
const Rtl::TClassRegistrar RegisterSignedDataClass(TSignedData::StaticClass());
const TModelClassIdsRegistrar CertificateClassIds({{"Certificate", "Certificate", "Certificate", &TCertificate::StaticClass()}});

// The managers go with the package.
struct TManagersRelease {
    ~TManagersRelease() {
        CertificateManagerSlot() = nullptr;
        AlgorithmManagerSlot() = nullptr;
    }
} const ReleaseManagers;
} // namespace

} // namespace BaseModelSupport
