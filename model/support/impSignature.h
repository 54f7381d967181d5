#pragma once
// The stored signature objects (signature, certificate, signed data), the two managers and the abstract
// algorithm, with the byte work they share: the hash text of a stream and the character coding of "SigHash".

#include "model/support/intSignature.h"

#include "model/impDUDuvModel.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Rtl {
class TMemoryStream;
}

namespace BaseModelSupport {

class TSignature : public BaseModel::TEMPersistent, public ISignature {
    TN_CLASS(TSignature, BaseModel::TEMPersistent, ISignature)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistent)
public:
    TSignature();
    ~TSignature() override;
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    // The hash text of the whole stream; the stream's position is kept.
    static std::string CalculateHash(Rtl::TStream* stream);

    Rtl::TGUID GetCertificate() override { return FCertificate; }
    std::string GetHash() override;
    void ApplySignature(const std::string& key, const Rtl::TGUID& certificateId, const std::string& text) override;
    void ApplySignature(const std::string& key, const Rtl::TGUID& certificateId, Rtl::TStream* stream) override;
    bool ValidSignature(const std::string& text) override;
    bool ValidSignature(Rtl::TStream* stream) override;

    // The signature bytes as they stand.
    std::string SignatureBytes() const;

private:
    Rtl::TGUID FCertificate;
    std::unique_ptr<Rtl::TMemoryStream> FBytes;
};

class TCertificate : public BaseModel::TEMPersistent, public ICertificate {
    TN_CLASS(TCertificate, BaseModel::TEMPersistent, ICertificate)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistent)
public:
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    std::string GetAlgorithm() override { return FAlgorithm; }
    Rtl::TGUID GetCertificateID() override { return FCertificateID; }
    std::string GetDescription() override { return FDescription; }
    std::string GetPublicKey() override { return FPublicKey; }
    Rtl::Intf<ISignature> GetSignature() override { return FSignature; }
    void SetAlgorithm(const std::string& value) override { FAlgorithm = value; }
    void SetCertificateID(const Rtl::TGUID& value) override;
    void SetDescription(const std::string& value) override { FDescription = value; }
    void SetPublicKey(const std::string& value) override { FPublicKey = value; }
    void AssignNewID() override;
    void Decode(Rtl::TStream* source, Rtl::TStream* target, const std::string& key) override;
    void Decode(Rtl::TStream* source, std::string& text, const std::string& key) override;
    void Encode(Rtl::TStream* source, Rtl::TStream* target, const std::string& key) override;
    void Encode(const std::string& text, Rtl::TStream* target, const std::string& key) override;
    bool IsValid() override;
    void Sign(const Rtl::TGUID& certificateId, const std::string& key) override;

    // The text that the certificate's signature covers.
    std::string SignedText();

private:
    bool IsValidVisiting(std::set<Rtl::TGUID>& visited);
    Rtl::Intf<IAlgorithm> NeedAlgorithm();

    std::string FAlgorithm;
    Rtl::TGUID FCertificateID;
    std::string FDescription;
    std::string FPublicKey;
    Rtl::Intf<ISignature> FSignature;
};

class TSignedData : public BaseModel::TEMPersistent, public ISignedData {
    TN_CLASS(TSignedData, BaseModel::TEMPersistent, ISignedData)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistent)
public:
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    std::string GetData() override { return FData; }
    bool GetIsValidData() override;
    Rtl::Intf<ISignature> GetSignature() override { return FSignature; }
    void SignData(const std::string& key, const Rtl::TGUID& certificateId, const std::string& text) override;

private:
    std::string FData;
    Rtl::Intf<ISignature> FSignature;
};

class TCertificateMgr : public Rtl::TInterfacedObject, public ICertificateMgr, public ICertificateAnchors {
    TN_CLASS(TCertificateMgr, Rtl::TInterfacedObject, ICertificateMgr, ICertificateAnchors)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    virtual bool Add(ICertificate* certificate) override;
    virtual void Delete(std::int32_t index) override;
    void Delete(const Rtl::TGUID& certificateId) override;
    Rtl::Intf<ICertificate> Find(const Rtl::TGUID& certificateId) override;
    Rtl::Intf<ICertificate> GetCertificates(std::int32_t index) override;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }
    std::int32_t IndexOf(const Rtl::TGUID& certificateId) override;
    Rtl::TGUID NewCertID() override;

    bool AddAnchor(ICertificate* certificate) override;
    bool IsAnchor(const Rtl::TGUID& certificateId) override;

private:
    struct TItem {
        Rtl::Intf<ICertificate> Certificate;
        bool Anchor = false;
    };
    std::vector<TItem> FItems;
};

class TAlgorithmMgr : public Rtl::TInterfacedObject, public IAlgorithmMgr {
    TN_CLASS(TAlgorithmMgr, Rtl::TInterfacedObject, IAlgorithmMgr)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Add(IAlgorithm* algorithm) override;
    void Delete(std::int32_t index) override;
    Rtl::Intf<IAlgorithm> Find(const std::string& name) override;
    Rtl::Intf<IAlgorithm> GetAlgorithms(std::int32_t index) override;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }
    std::int32_t IndexOf(const std::string& name) override;

private:
    std::vector<Rtl::Intf<IAlgorithm>> FItems;
};

// Every operation fails with EEMException 1182; concrete algorithms derive from it.
class TAbstractAlgorithm : public Rtl::TInterfacedObject, public IAlgorithm {
    TN_CLASS(TAbstractAlgorithm, Rtl::TInterfacedObject, IAlgorithm)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void Decode(Rtl::TStream* source, Rtl::TStream* target, const std::string& key) override;
    void Encode(Rtl::TStream* source, Rtl::TStream* target, const std::string& key) override;
    std::string GetName() override;
    void GenerateKeys(const std::string& text, std::string& publicKey, std::string& privateKey) override;
};

namespace impSignature {
// "$" and the four words of the MD5 digest, each read little-endian and written as 8 upper-case hex digits.
std::string HashText(const std::string& bytes);
// The "SigHash" character coding: 6-bit groups as "`" (0) and "!".."_" (1..63), a short last group padded with "~".
std::string EncodeSigChars(const std::string& bytes);
// Characters outside the set count as 0; "~" ends the text.
std::string DecodeSigChars(const std::string& text);
// The object's XML text with named properties, without document element, content only.
std::string ContentText(Rtl::IInterface* obj);
// New model objects of the classes above, made by the model service.
Rtl::Intf<ISignature> NewSignature();
Rtl::Intf<ICertificate> NewCertificate();
Rtl::Intf<ISignedData> NewSignedData();
} // namespace impSignature

} // namespace BaseModelSupport
