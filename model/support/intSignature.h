#pragma once
// Signatures, certificates and signed data: where the content of kit files comes from. A signature names the
// certificate that made it and keeps the encoded hash text of the signed bytes; a certificate names its signing
// algorithm, holds a public key and is itself signed; signed data is a text with its signature. The certificate
// manager holds the certificates the process knows, the algorithm manager the signing algorithms by name.

#include "model/intDUDuvModel.h"
#include "platform/rtl/Interface.h"

#include <cstdint>
#include <string>

namespace Rtl {
class TStream;
}

namespace BaseModelSupport {

TN_DECLARE_NELKO_EXCEPTION(ESignature, BaseModel::EEMException, 1000);
TN_DECLARE_NELKO_EXCEPTION(ECertNotFound, ESignature, 1180);
TN_DECLARE_NELKO_EXCEPTION(EAlgoNotFound, ESignature, 1181);

struct ISignature : Rtl::IInterface {
    TN_INTERFACE(ISignature, "{F20BFD61-EC29-4825-BD3F-06C4A03AA466}");
    virtual Rtl::TGUID GetCertificate() = 0;
    virtual std::string GetHash() = 0;
    virtual void ApplySignature(const std::string& key, const Rtl::TGUID& certificateId, const std::string& text) = 0;
    virtual void ApplySignature(const std::string& key, const Rtl::TGUID& certificateId, Rtl::TStream* stream) = 0;
    virtual bool ValidSignature(const std::string& text) = 0;
    virtual bool ValidSignature(Rtl::TStream* stream) = 0;
};

struct ICertificate : Rtl::IInterface {
    TN_INTERFACE(ICertificate, "{B230EDC7-E55C-400F-800B-AA49594B9261}");
    virtual std::string GetAlgorithm() = 0;
    virtual Rtl::TGUID GetCertificateID() = 0;
    virtual std::string GetDescription() = 0;
    virtual std::string GetPublicKey() = 0;
    virtual Rtl::Intf<ISignature> GetSignature() = 0;
    virtual void SetAlgorithm(const std::string& value) = 0;
    virtual void SetCertificateID(const Rtl::TGUID& value) = 0;
    virtual void SetDescription(const std::string& value) = 0;
    virtual void SetPublicKey(const std::string& value) = 0;
    virtual void AssignNewID() = 0;
    virtual void Decode(Rtl::TStream* source, Rtl::TStream* target, const std::string& key) = 0;
    virtual void Decode(Rtl::TStream* source, std::string& text, const std::string& key) = 0;
    virtual void Encode(Rtl::TStream* source, Rtl::TStream* target, const std::string& key) = 0;
    virtual void Encode(const std::string& text, Rtl::TStream* target, const std::string& key) = 0;
    // True when the chain of signers, each held by the certificate manager, ends in a self-signed certificate
    // that the manager holds as a trust anchor; a certificate met twice on the way makes it false.
    virtual bool IsValid() = 0;
    virtual void Sign(const Rtl::TGUID& certificateId, const std::string& key) = 0;
};

struct ISignedData : Rtl::IInterface {
    TN_INTERFACE(ISignedData, "{96BB03B5-0464-4A39-9614-C700CC626E8F}");
    virtual std::string GetData() = 0;
    virtual bool GetIsValidData() = 0;
    virtual Rtl::Intf<ISignature> GetSignature() = 0;
    virtual void SignData(const std::string& key, const Rtl::TGUID& certificateId, const std::string& text) = 0;
};

struct ICertificateMgr : Rtl::IInterface {
    TN_INTERFACE(ICertificateMgr, "{2E4726D9-74B7-4B28-BF9A-D1B7C8B693B0}");
    virtual bool Add(ICertificate* certificate) = 0;
    virtual void Delete(std::int32_t index) = 0;
    virtual void Delete(const Rtl::TGUID& certificateId) = 0;
    virtual Rtl::Intf<ICertificate> Find(const Rtl::TGUID& certificateId) = 0;
    virtual Rtl::Intf<ICertificate> GetCertificates(std::int32_t index) = 0;
    virtual std::int32_t GetCount() = 0;
    virtual std::int32_t IndexOf(const Rtl::TGUID& certificateId) = 0;
    virtual Rtl::TGUID NewCertID() = 0;
};

// The trust anchors of a certificate manager: certificates that vouch for themselves. Only these end a chain;
// certificates added with Add never do.
struct ICertificateAnchors : Rtl::IInterface {
    TN_INTERFACE(ICertificateAnchors, "{6A0C3F1E-2B7D-4C59-8E41-93D5A7B2C610}");
    // False, and nothing added, when a certificate of that id is held already.
    virtual bool AddAnchor(ICertificate* certificate) = 0;
    virtual bool IsAnchor(const Rtl::TGUID& certificateId) = 0;
};

struct IAlgorithm : Rtl::IInterface {
    TN_INTERFACE(IAlgorithm, "{0766087D-AE1C-40E8-9581-291565D9045E}");
    virtual void Decode(Rtl::TStream* source, Rtl::TStream* target, const std::string& key) = 0;
    virtual void Encode(Rtl::TStream* source, Rtl::TStream* target, const std::string& key) = 0;
    virtual void GenerateKeys(const std::string& text, std::string& publicKey, std::string& privateKey) = 0;
    virtual std::string GetName() = 0;
};

struct IAlgorithmMgr : Rtl::IInterface {
    TN_INTERFACE(IAlgorithmMgr, "{6FDED19D-B790-425C-974B-FAF4DFB16613}");
    virtual void Add(IAlgorithm* algorithm) = 0;
    virtual void Delete(std::int32_t index) = 0;
    virtual Rtl::Intf<IAlgorithm> Find(const std::string& name) = 0;
    virtual Rtl::Intf<IAlgorithm> GetAlgorithms(std::int32_t index) = 0;
    virtual std::int32_t GetCount() = 0;
    virtual std::int32_t IndexOf(const std::string& name) = 0;
};

// The process-wide managers; the first call makes an empty one.
Rtl::Intf<ICertificateMgr> CertificateManager();
void SetCertificateManager(ICertificateMgr* manager, bool copyCertificates);
Rtl::Intf<IAlgorithmMgr> AlgorithmManager();

} // namespace BaseModelSupport
