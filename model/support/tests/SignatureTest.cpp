// Signatures, certificates, signed data and the two managers on the RSA algorithm; the records of the kit files.
#include "model/support/tests/KitFixtures.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModelSvc.h"
#include "model/support/impExperimentKit.h"
#include "model/support/impKitBuilder.h"
#include "model/support/impKitInstaller.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/security/intQAAS.h"
#include "model/support/impToolService.h"
#include "platform/testsupport/TempFolder.h"

#include <filesystem>
#include <fstream>
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"
#include "platform/testsupport/Golden.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SignatureTests {

using namespace BaseModelSupport;
using namespace BaseModel;
using KitFixtures::Id;
using KitFixtures::Key;
using Rtl::Intf;

class SignatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        Framework.Manager->AfterLoad();
        Certs.Install();
    }
    void TearDown() override { Certs.Remove(); }
    static std::string Golden(const char* name) { return TnTest::DataPath(__FILE__, name); }
    TnTest::TServiceHarness Framework;
    KitFixtures::TCerts Certs;
};

TEST_F(SignatureTest, TheHashTextOfAnEmptyStreamAndTheStreamPositionKept) {
    Rtl::TStringStream empty;
    EXPECT_EQ(TSignature::CalculateHash(&empty), "$D98C1DD4-04B2008F-980980E9-7E42F8EC");
    Rtl::TStringStream text(std::string("abc"));
    text.SetPosition(2);
    EXPECT_EQ(TSignature::CalculateHash(&text), impSignature::HashText("abc"));
    EXPECT_EQ(text.Position(), 2);
    EXPECT_EQ(impSignature::HashText("abc").size(), 36u);
}

TEST_F(SignatureTest, TheSignatureCharacterCoding) {
    struct Case {
        std::string Bytes, Text;
    };
    const std::vector<Case> cases = {{"", ""},
                                     {std::string(3, '\0'), "````"},
                                     {"\xFF\xFF\xFF", "____"},
                                     {"A", "00~~"},
                                     {"AB", "04(~"},
                                     {"Man", "36%N"}};
    for (const auto& c : cases) {
        EXPECT_EQ(impSignature::EncodeSigChars(c.Bytes), c.Text);
        EXPECT_EQ(impSignature::DecodeSigChars(c.Text), c.Bytes);
    }
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(impSignature::DecodeSigChars(impSignature::EncodeSigChars(all)), all);
    EXPECT_TRUE(TnTest::MatchesGolden(impSignature::EncodeSigChars(all) + "\n", Golden("sighash.golden.txt")));
}

TEST_F(SignatureTest, CertificateManagerAddDeleteAndCopy) {
    Intf<ICertificateMgr> m = Certs.Manager;
    EXPECT_EQ(m->GetCount(), 2);
    Intf<ICertificate> twin = KitFixtures::TCerts::Make(1, "outsider", "same id");
    EXPECT_FALSE(m->Add(twin.get()));
    EXPECT_EQ(m->Find(Id(1)).get(), Certs.Anchor.get());
    m->Delete(Id(9));
    EXPECT_EQ(m->GetCount(), 2);
    EXPECT_EQ(m->IndexOf(Id(9)), -1);
    EXPECT_FALSE(m->Find(Id(9)));
    EXPECT_FALSE(m->NewCertID() == m->NewCertID());

    // The copy skips ids the new manager holds; an anchor stays an anchor.
    Intf<ICertificateMgr> next(Rtl::New<TCertificateMgr>());
    next->Add(twin.get());
    SetCertificateManager(next.get(), true);
    EXPECT_EQ(CertificateManager().get(), next.get());
    EXPECT_EQ(next->GetCount(), 2);
    EXPECT_EQ(next->Find(Id(1)).get(), twin.get());
    EXPECT_TRUE(next->Find(Id(2)));
    EXPECT_FALSE(Rtl::As<ICertificateAnchors>(next)->IsAnchor(Id(1)));
}

TEST_F(SignatureTest, AlgorithmLookupsAndTheAbstractAlgorithm) {
    Intf<IAlgorithmMgr> algorithms = AlgorithmManager();
    ASSERT_TRUE(algorithms->Find("RSA-PKCS1"));
    EXPECT_EQ(algorithms->IndexOf("rsa-pkcs1"), -1);
    Intf<IAlgorithm> abstract(Rtl::New<TAbstractAlgorithm>());
    algorithms->Add(abstract.get());
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { algorithms->Find("Other"); }),
              "TAbstractAlgorithm either doesn't override GetName or it calls inherited.");
    try {
        algorithms->IndexOf("Other");
    } catch (const EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 1182);
    }
    std::string pub = "x", priv = "y";
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { abstract->GenerateKeys("", pub, priv); }),
              "TAbstractAlgorithm either doesn't override GenerateKeys or it calls inherited.");
    EXPECT_EQ(pub, "");
    EXPECT_EQ(priv, "");
    algorithms->Delete(algorithms->GetCount() - 1);
    EXPECT_EQ(algorithms->IndexOf("Other"), -1);

    // 1180: a certificate the manager does not hold; 1181: an algorithm nobody registered.
    Intf<ISignedData> data = impSignature::NewSignedData();
    try {
        data->SignData(Key("anchor.key.pem"), Id(7), "text");
        ADD_FAILURE();
    } catch (const ECertNotFound& e) {
        EXPECT_EQ(e.ErrorNo(), 1180);
        EXPECT_EQ(std::string(e.Message()),
                  "Certificate {A0000000-0000-4000-8000-000000000007} not found in the certificate manager.");
    }
    Intf<ICertificate> odd = KitFixtures::TCerts::Make(5, "outsider", "odd");
    odd->SetAlgorithm("ROT13");
    Certs.Manager->Add(odd.get());
    try {
        data->SignData("", Id(5), "text");
        ADD_FAILURE();
    } catch (const EAlgoNotFound& e) {
        EXPECT_EQ(e.ErrorNo(), 1181);
        EXPECT_EQ(std::string(e.Message()), "Algorithm ROT13 not found in the Algorithm manager.");
    }
}

TEST_F(SignatureTest, ChainsOfSigners) {
    EXPECT_TRUE(Certs.Anchor->IsValid());
    EXPECT_TRUE(Certs.Intermediate->IsValid());
    EXPECT_TRUE(Certs.Developer->IsValid()); // its signer is held, and the signer's signer is the anchor
    // Self-signed outside the anchors: not valid, also once held.
    EXPECT_FALSE(Certs.Outsider->IsValid());
    Certs.Manager->Add(Certs.Outsider.get());
    EXPECT_FALSE(Certs.Outsider->IsValid());
    // A changed description breaks the certificate's own signature.
    Certs.Developer->SetDescription("Kit developer Bob");
    EXPECT_FALSE(Certs.Developer->IsValid());
    Certs.Developer->SetDescription("Kit developer Ann");
    EXPECT_TRUE(Certs.Developer->IsValid());
    // A signer the manager does not hold: not valid, without an exception.
    Certs.Manager->Delete(Id(2));
    EXPECT_FALSE(Certs.Developer->IsValid());

    // Two certificates that sign each other end nowhere.
    Intf<ICertificate> a = KitFixtures::TCerts::Make(5, "developer", "A");
    Intf<ICertificate> b = KitFixtures::TCerts::Make(6, "outsider", "B");
    Certs.Manager->Add(a.get());
    Certs.Manager->Add(b.get());
    a->Sign(Id(6), Key("outsider.key.pem"));
    b->Sign(Id(5), Key("developer.key.pem"));
    EXPECT_FALSE(a->IsValid());
    EXPECT_FALSE(b->IsValid());
    // An anchor's id claimed by a certificate signed with another key is refused.
    Intf<ICertificate> fake = KitFixtures::TCerts::Make(1, "outsider", "Kit tools anchor");
    fake->Sign(Id(4), Key("outsider.key.pem")); // the outsider is held (above)
    EXPECT_FALSE(fake->IsValid());
}

TEST_F(SignatureTest, OptionBit16LeavesOutTheCertificatesSignature) {
    const std::string full = BaseStore::uZDXML::ObjectToXMLString(Certs.Developer.get(), false, true, false, 1);
    const std::string content = BaseStore::uZDXML::ObjectToXMLString(Certs.Developer.get(), false, true, true, 1);
    EXPECT_NE(full.find("name=\"CertSignature\""), std::string::npos);
    EXPECT_EQ(content.find("name=\"CertSignature\""), std::string::npos);
    EXPECT_NE(content.find("name=\"CertPubKey\""), std::string::npos);

    // Read with bit 16 the existing signature stays as it was; read without it, it is replaced.
    Intf<ICertificate> copy = impSignature::NewCertificate();
    BaseStore::uZDXML::XMLStringToObject(full, copy.get(), nullptr, true, true, true);
    EXPECT_TRUE(copy->GetSignature()->GetCertificate().IsNull());
    EXPECT_EQ(copy->GetCertificateID(), Id(3));
    EXPECT_EQ(Rtl::As<IEMNamedObject>(copy)->GetName(), Id(3).ToString());
    BaseStore::uZDXML::XMLStringToObject(full, copy.get(), nullptr, true, false, true);
    EXPECT_EQ(copy->GetSignature()->GetCertificate(), Id(2));
    EXPECT_TRUE(copy->IsValid());
    EXPECT_TRUE(TnTest::MatchesGolden(KitFixtures::StableTimes(full), Golden("certificate.golden.xml")));
}

TEST_F(SignatureTest, SignatureStreamsAndSignedData) {
    Intf<ISignedData> data = impSignature::NewSignedData();
    Certs.Manager->Add(Certs.Developer.get());
    data->SignData(Key("developer.key.pem"), Id(3), "Kits of Ann");
    EXPECT_TRUE(data->GetIsValidData());
    EXPECT_EQ(data->GetSignature()->GetHash(), impSignature::HashText("Kits of Ann"));
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(data.get(), true, true, false, 3);
    EXPECT_TRUE(TnTest::MatchesGolden(KitFixtures::StableTimes(xml), Golden("signeddata.golden.xml")));

    Intf<ISignedData> back = Rtl::As<ISignedData>(BaseStore::uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, false, true));
    EXPECT_TRUE(back->GetIsValidData());
    // The changed text no longer matches.
    std::string changed = xml;
    changed.replace(changed.find("Kits of Ann"), 11, "Kits of Bob");
    Intf<ISignedData> altered = Rtl::As<ISignedData>(BaseStore::uZDXML::XMLStringToObject(changed, nullptr, nullptr, true, false, true));
    EXPECT_FALSE(altered->GetIsValidData());

    // A signature read without "SigHash" keeps its bytes; with it, it holds exactly the decoded bytes.
    Intf<ISignature> sig = data->GetSignature();
    auto* object = dynamic_cast<TSignature*>(Rtl::As<IEMRoot>(sig)->GetObject());
    const std::string before = object->SignatureBytes();
    const std::string bare = "<?xml version=\"1.0\"?><objectstream signature=\"KXOS\" version=\"1\">"
                             "<obj name=\"root\" class=\"TSignature\" version=\"1\"></obj></objectstream>";
    BaseStore::uZDXML::XMLStringToObject(bare, sig.get(), nullptr, true, false, true);
    EXPECT_EQ(object->SignatureBytes(), before);
    const std::string withHash = "<?xml version=\"1.0\"?><objectstream signature=\"KXOS\" version=\"1\">"
                                 "<obj name=\"root\" class=\"TSignature\" version=\"1\"><str name=\"SigHash\">36%N00~~</str>"
                                 "</obj></objectstream>";
    BaseStore::uZDXML::XMLStringToObject(withHash, sig.get(), nullptr, true, false, true);
    EXPECT_EQ(object->SignatureBytes(), "ManA");
    EXPECT_EQ(sig->GetCertificate(), Id(3));
}

TEST_F(SignatureTest, GeneratedKeysSignAndTheProtectedKeyNeedsItsPassphrase) {
    Intf<IAlgorithm> rsa = AlgorithmManager()->Find("RSA-PKCS1");
    std::string pub, priv;
    rsa->GenerateKeys("open sesame", pub, priv);
    EXPECT_EQ(pub.rfind("-----BEGIN PUBLIC KEY-----", 0), 0u);
    EXPECT_EQ(priv.rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----", 0), 0u);
    EXPECT_EQ(impRsaAlgorithm::DecryptPrivateKey(priv, "wrong"), "");
    std::string open = impRsaAlgorithm::DecryptPrivateKey(priv, "open sesame");
    ASSERT_EQ(open.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
    Intf<ICertificate> c = KitFixtures::TCerts::Make(5, "outsider", "generated");
    c->SetPublicKey(pub);
    Certs.Manager->Add(c.get());
    Intf<ISignedData> data = impSignature::NewSignedData();
    data->SignData(open, Id(5), "generated");
    EXPECT_TRUE(data->GetIsValidData());
    // The protected key itself signs nothing.
    EXPECT_EQ(TnTest::MessageOf<ESignature>([&] { data->SignData(priv, Id(5), "x"); }),
              "The signing key is not an open RSA private key.");
    impRsaAlgorithm::Wipe(open);
    EXPECT_EQ(open, "");
}

// ---- The records of the kit files

TEST_F(SignatureTest, ThePlaceholderDeveloperAndTheDeveloperRecord) {
    Intf<IKitDeveloper> placeholder = Rtl::As<IKitDeveloper>(
        intDUDuvModelSvc::ExpModel()->CreateObject(&TBaseKitDeveloper::StaticClass(), nullptr, ""));
    try {
        placeholder->GetUser();
        ADD_FAILURE();
    } catch (const EEMException& e) {
        EXPECT_EQ(std::string(e.Message()), "User not valid in class TBaseKitDeveloper");
        EXPECT_EQ(e.ErrorNo(), 1000);
    }
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] { placeholder->SetHidden(true); }),
              "Hidden not valid in class TBaseKitDeveloper");
    EXPECT_EQ(placeholder->DefaultExt(), ".ztkb");
    EXPECT_EQ(placeholder->DefaultFilename(), "KitBuilder");
    EXPECT_EQ(placeholder->DefaultFilter(), "OrvaneTech Kit Builder|*.ztkb");

    // Written without a certificate, a developer gets a new certificate object of class id "Certificate".
    Intf<IKitDeveloper> bare = impKitDeveloper::NewDeveloper();
    bare->SetLoginName("bare");
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(bare.get(), false, true, false, 1);
    ASSERT_TRUE(bare->GetCertificate());
    EXPECT_NE(xml.find("name=\"Certificate\""), std::string::npos);

    Intf<IKitDeveloper> ann = KitFixtures::Ann(Certs.Developer.get());
    ann->GetGroupNames()->Add("Kit makers");
    ann->GetGroupNames()->Add("Lab");
    const std::string annXml = BaseStore::uZDXML::ObjectToXMLString(ann.get(), false, true, true, 1);
    EXPECT_TRUE(TnTest::MatchesGolden(annXml, Golden("developer.golden.xml")));
    Intf<IKitDeveloper> back = Rtl::As<IKitDeveloper>(BaseStore::uZDXML::XMLStringToObject(annXml, nullptr, nullptr, true, true, true));
    EXPECT_EQ(back->GetLoginName(), "ann");
    EXPECT_EQ(back->GetUser(), "Ann Developer");
    EXPECT_EQ(back->GetRoleName(), "Local Administrator");
    EXPECT_EQ(back->GetExperimentKitPath(), "Kits");
    EXPECT_EQ(back->GetGroupNames()->Count(), 2);
    EXPECT_EQ(back->GetCertificate()->GetCertificateID(), Id(3));

    // A "Certificate" object of another class is refused.
    std::string wrong = annXml;
    const auto at = wrong.find("class=\"Certificate\"");
    ASSERT_NE(at, std::string::npos);
    wrong.replace(at, 19, "class=\"TKitDeveloper\"");
    EXPECT_EQ(TnTest::MessageOf<EEMException>([&] {
                  BaseStore::uZDXML::XMLStringToObject(wrong, nullptr, nullptr, true, true, true);
              }),
              "Certificate class used does not support ICertificate.");
}

TEST_F(SignatureTest, KitListsNotifyAddsAndDeletesOnly) {
    Intf<IEMExperimentKitList> list = impKitDeveloper::NewKitList();
    std::vector<std::string> seen;
    list->SetOnChange([&](IEMExperimentKitList* sender, IEMExperimentKit* kit, TListChangeAction action) {
        EXPECT_EQ(sender, list.get());
        seen.push_back((action == lcaAdd ? "+" : "-") + Rtl::As<IEMNamedObject>(Intf<IEMExperimentKit>(kit))->GetName());
    });
    auto kit = [](const std::string& name) {
        return Intf<IEMExperimentKit>(
            Rtl::As<IEMExperimentKitEx>(intDUDuvModelSvc::ExpModel()->CreateObject("ExperimentKit", nullptr, name)).get());
    };
    Intf<IEMExperimentKit> a = kit("Alpha"), b = kit("Beta"), c = kit("Gamma");
    list->Add(a.get());
    list->Add(b.get());
    list->SetItems(1, c.get());
    EXPECT_EQ(list->IndexOf("Gamma"), 1);
    EXPECT_EQ(list->IndexOf("gamma"), -1);
    list->Delete(0);
    EXPECT_EQ(seen, (std::vector<std::string>{"+Alpha", "+Beta", "-Alpha"}));
    list->SetOnChange(nullptr);

    // Reading into a list that holds kits appends.
    list->Add(a.get());
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(list.get(), false, true, true, 1);
    EXPECT_TRUE(TnTest::MatchesGolden(xml, Golden("kitlist.golden.xml")));
    BaseStore::uZDXML::XMLStringToObject(xml, list.get(), nullptr, true, true, true);
    ASSERT_EQ(list->GetCount(), 4);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(list->GetItems(3))->GetName(), "Alpha");
}

TEST_F(SignatureTest, InstallerAndBuilderInfos) {
    Intf<IKitInstallerInfo> info = impKitDeveloper::NewInstallerInfo();
    info->SetKits(impKitDeveloper::NewKitList().get());
    try {
        BaseStore::uZDXML::ObjectToXMLString(info.get(), false, true, false, 1);
        ADD_FAILURE();
    } catch (const EKitInstaller& e) {
        EXPECT_EQ(e.ErrorNo(), 1380);
        EXPECT_EQ(std::string(e.Message()), "Missing property assignment.");
    }
    info->SetPath("Kits/Genotyping");
    info->SetUser(KitFixtures::Ann(Certs.Developer.get()).get());
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(info.get(), false, true, true, 1);
    EXPECT_TRUE(TnTest::MatchesGolden(xml, Golden("installerinfo.golden.xml")));
    Intf<IKitInstallerInfo> back = Rtl::As<IKitInstallerInfo>(BaseStore::uZDXML::XMLStringToObject(xml, nullptr, nullptr, true, true, true));
    EXPECT_EQ(back->GetPath(), "Kits/Genotyping");
    EXPECT_EQ(back->GetUser()->GetLoginName(), "ann");
    EXPECT_EQ(back->GetKits()->GetCount(), 0);

    // Without a user: "UserExists" false and no "User"; reading leaves it empty and GetUser makes an empty one.
    Intf<IKitBuilderInfo> none = impKitDeveloper::NewBuilderInfo();
    none->SetPrivateKey("QUJD");
    const std::string noneXml = BaseStore::uZDXML::ObjectToXMLString(none.get(), false, true, true, 1);
    EXPECT_EQ(noneXml.find("name=\"User\""), std::string::npos);
    Intf<IKitBuilderInfo> noneBack = Rtl::As<IKitBuilderInfo>(BaseStore::uZDXML::XMLStringToObject(noneXml, nullptr, nullptr, true, true, true));
    EXPECT_FALSE(dynamic_cast<TKitBuilderInfo*>(Rtl::As<IEMRoot>(noneBack)->GetObject())->HasUser());
    EXPECT_EQ(noneBack->GetUser()->GetLoginName(), "");
    EXPECT_EQ(noneBack->GetPrivateKey(), "QUJD");

    Intf<IKitBuilderInfo> builder = impKitDeveloper::NewBuilderInfo();
    builder->SetUser(KitFixtures::Ann(Certs.Developer.get()).get());
    builder->SetPrivateKey("S0VZ");
    const std::string builderXml = BaseStore::uZDXML::ObjectToXMLString(builder.get(), false, true, true, 1);
    EXPECT_TRUE(TnTest::MatchesGolden(builderXml, Golden("builderinfo.golden.xml")));
}

// ---- The kit builder

class KitBuilderTest : public SignatureTest {
protected:
    void SetUp() override {
        SignatureTest::SetUp();
        BaseStore::intCredentials::SetPasswordHashIterations(1000);
        Settings::SetFolder(Settings::TRootKey::LocalMachine, Temp.File("machine"));
        KitFixtures::WriteKitToolSettings(BaseStore::intCredentials::HashPassword(KitFixtures::BuildPassword));
        Builder = Intf<TKitBuilder>(Rtl::New<TKitBuilder>());
        Builder->SetOnOperationTextChange(TOperationTextChangeEvent::Bind<&KitBuilderTest::Changed>(this));
        Changes = 0;
    }
    void TearDown() override {
        Builder = nullptr;
        Settings::SetFolder(Settings::TRootKey::LocalMachine, "");
        SignatureTest::TearDown();
    }
    void Changed(Rtl::IInterface* sender) {
        EXPECT_EQ(sender, static_cast<IKitBuilder*>(Builder.get()));
        ++Changes;
    }
    void LoadInfo(const std::string& text) {
        Rtl::TStringStream stream(text);
        Builder->LoadBuilderInfoFromStream(&stream);
    }
    Intf<IEMExperimentKit> Kit(const std::string& name) {
        return Intf<IEMExperimentKit>(
            Rtl::As<IEMExperimentKitEx>(intDUDuvModelSvc::ExpModel()->CreateObject("ExperimentKit", nullptr, name)).get());
    }
    // Everything set but the password.
    void Prepare() {
        LoadInfo(KitFixtures::BuilderInfoFile(Certs.Developer.get()));
        Builder->GetKits()->Add(Kit("Genotyping 96").get());
        Builder->SetFolderPath("Genotyping");
        Builder->SetLocation(Temp.File("ann.tnkit"));
    }
    TnTest::TempFolder Temp;
    Intf<TKitBuilder> Builder;
    int Changes = 0;
};

TEST_F(KitBuilderTest, TheOperationTextBeforeAnythingIsSet) {
    EXPECT_EQ(Changes, 0);
    EXPECT_FALSE(Builder->GetBuilderInfoValid());
    EXPECT_EQ(Builder->GetOperationText(),
              "This will create an install located at  containing 0 experiment kits. These kits will be owned by Unknown "
              "user and stored in the folder system at /.\r\n\r\nItalisized items need to be set.");
    EXPECT_EQ(Builder->GetDefaultExt(), ".tnkit");
    EXPECT_EQ(Builder->GetDefaultFilename(), "*.tnkit");
    EXPECT_EQ(Builder->GetDefaultFilter(), "Thermion Experiment Kit|*.tnkit");
    EXPECT_TRUE(Builder->GetFolderPathValid());
    EXPECT_FALSE(Builder->GetLocationValid());
}

TEST_F(KitBuilderTest, ReadyToSaveRulesAndTheBuildPassword) {
    Prepare();
    const int afterPrepare = Changes;
    EXPECT_EQ(afterPrepare, 3); // one kit, the folder path, the location
    Builder->SetFolderPath("Genotyping");
    Builder->SetLocation(Temp.File("ann.tnkit"));
    Builder->SetLocationOverwrite(false);
    EXPECT_EQ(Changes, afterPrepare);
    EXPECT_TRUE(Builder->GetBuilderInfoValid());
    EXPECT_EQ(Builder->GetFullFolderPath(), "Kits/Genotyping");
    EXPECT_EQ(Builder->GetUser()->GetLoginName(), "ann");

    Builder->SetBuildPassword("not the one");
    EXPECT_EQ(Changes, afterPrepare + 1);
    Builder->SetBuildPassword("not the one");
    EXPECT_EQ(Changes, afterPrepare + 1);
    EXPECT_FALSE(Builder->GetReadyToSave());
    EXPECT_FALSE(Builder->GetKeyOpen());
    Builder->SetBuildPassword(KitFixtures::BuildPassword);
    EXPECT_TRUE(Builder->GetKeyOpen());
    EXPECT_TRUE(Builder->GetReadyToSave());
    EXPECT_EQ(Builder->GetOperationText(),
              "This will create an install located at " + Temp.File("ann.tnkit") +
                  " containing 1 experiment kits. These kits will be owned by Ann Developer and stored in the folder "
                  "system at Kits/Genotyping.\r\nThese kits are:\r\n\tGenotyping 96\r\n");

    // A file at the location needs the overwrite flag; the text follows the flag alone.
    std::ofstream(Temp.File("ann.tnkit")) << "old";
    EXPECT_TRUE(Builder->GetLocationNeedOverwrite());
    EXPECT_FALSE(Builder->GetReadyToSave());
    Builder->SetLocationOverwrite(true);
    EXPECT_TRUE(Builder->GetReadyToSave());
    EXPECT_EQ(Builder->GetOperationText().rfind("This will overwrite an install", 0), 0u);

    // Without kits: no list of kits and not ready.
    Builder->GetKits()->Delete(0);
    EXPECT_FALSE(Builder->GetReadyToSave());
    EXPECT_EQ(Builder->GetOperationText().find("These kits are:"), std::string::npos);

    // The older digest form of the setting is accepted as well.
    KitFixtures::WriteKitToolSettings(BaseStore::intCredentials::DigestPassword(KitFixtures::BuildPassword));
    Intf<TKitBuilder> other(Rtl::New<TKitBuilder>());
    Rtl::TStringStream info(KitFixtures::BuilderInfoFile(Certs.Developer.get()));
    other->LoadBuilderInfoFromStream(&info);
    other->SetBuildPassword(KitFixtures::BuildPassword);
    EXPECT_TRUE(other->GetKeyOpen());
}

TEST_F(KitBuilderTest, AnAlteredBuilderInfoFileIsRefused) {
    std::string text = KitFixtures::BuilderInfoFile(Certs.Developer.get());
    const auto at = text.find("Ann Developer");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 3, "Bob");
    try {
        LoadInfo(text);
        ADD_FAILURE();
    } catch (const EKBInvalidData& e) {
        EXPECT_EQ(e.ErrorNo(), 1384);
        EXPECT_EQ(std::string(e.Message()), "The Kit Builder data and the signature do not match.");
    }
    EXPECT_FALSE(Builder->GetBuilderInfoValid());
    EXPECT_TRUE(TnTest::MatchesGolden(KitFixtures::StableFile(KitFixtures::BuilderInfoFile(Certs.Developer.get())),
                                      Golden("ann.golden.ztkb")));
}

TEST_F(KitBuilderTest, SavingSignsTheFileAndLeavesTheManagerAsItWas) {
    Prepare();
    Builder->SetBuildPassword(KitFixtures::BuildPassword);
    ASSERT_TRUE(Builder->GetReadyToSave());
    const std::int32_t before = CertificateManager()->GetCount();
    Builder->SaveKitInfoToLocation();
    EXPECT_EQ(CertificateManager()->GetCount(), before);
    EXPECT_FALSE(CertificateManager()->Find(Id(3)));
    const std::string file = TnTest::ReadFile(Temp.File("ann.tnkit"));
    ASSERT_FALSE(file.empty());
    // No temporary file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Temp.Path())) ++entries;
    EXPECT_EQ(entries, 2); // the kit file and the machine settings folder

    Intf<ISignedData> signedData = Rtl::As<ISignedData>(BaseStore::uZDXML::XMLStringToObject(file, nullptr, nullptr, true, false, true));
    EXPECT_EQ(signedData->GetSignature()->GetCertificate(), Id(3));
    CertificateManager()->Add(Certs.Developer.get());
    EXPECT_TRUE(signedData->GetIsValidData());
    Intf<IKitInstallerInfo> info = Rtl::As<IKitInstallerInfo>(
        BaseStore::uZDXML::XMLStringToObject(signedData->GetData(), nullptr, nullptr, true, false, true));
    EXPECT_EQ(info->GetPath(), "Kits/Genotyping");
    ASSERT_EQ(info->GetKits()->GetCount(), 1);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(info->GetKits()->GetItems(0))->GetName(), "Genotyping 96");

    // The golden form, with its times and the signature characters (which sign those times) made stable.
    EXPECT_TRUE(TnTest::MatchesGolden(KitFixtures::StableFile(file), Golden("ann.golden.tnkit")));

    // Without an open key nothing is written.
    Intf<TKitBuilder> locked(Rtl::New<TKitBuilder>());
    Rtl::TStringStream out;
    EXPECT_EQ(TnTest::MessageOf<EKitBuilder>([&] { locked->SaveKitInfoToStream(&out); }),
              "The build password has not opened the kit developer's key.");
    EXPECT_EQ(out.DataString(), "");
}

// ---- The installer's login handler

TEST_F(SignatureTest, TheLoginHandlerAnswersFromTheKitFileAndShowsTextsThroughTheFormHost) {
    Framework.Load("QAAS");
    std::vector<std::string> shown;
    BaseRuntime::QblForms::THeadlessFormHost host([&](const std::string& line) { shown.push_back(line); });
    BaseRuntime::QblForms::TFormHostRegistration registration(&host);
    Intf<BaseRuntime::IQAAS> qaas = BaseRuntime::Nelko()->GetQAAS();
    auto name1 = qaas->CreateNameCallback(), name2 = qaas->CreateNameCallback();
    auto password = qaas->CreatePasswordCallback();
    auto server = qaas->CreateServerCallback();
    auto confirm = qaas->CreateConfirmationCallback();
    auto text = qaas->CreateTextOutputCallback();
    text->SetText("Welcome to the store");
    Intf<TKitInstallerLoginHandler> handler(Rtl::New<TKitInstallerLoginHandler>("127.0.0.1:1", "12345", "ann"));
    handler->HandleCallbacks({Intf<BaseRuntime::IQALoginCallback>(text.get()), Intf<BaseRuntime::IQALoginCallback>(name1.get()),
                              Intf<BaseRuntime::IQALoginCallback>(name2.get()), Intf<BaseRuntime::IQALoginCallback>(password.get()),
                              Intf<BaseRuntime::IQALoginCallback>(server.get()), Intf<BaseRuntime::IQALoginCallback>(confirm.get())});
    EXPECT_EQ(name1->GetName(), "ann");
    EXPECT_EQ(name2->GetName(), ""); // a second callback of a kind already answered is left alone
    EXPECT_EQ(password->GetPassword(), "12345");
    EXPECT_EQ(password->GetPasswordType(), BaseRuntime::qaptMD5hash);
    EXPECT_EQ(server->GetServer(), "KitInstaller");
    EXPECT_EQ(confirm->GetConfirmation(), 1);
    std::string all;
    for (const auto& line : shown) all += line + "\n";
    EXPECT_NE(all.find("Welcome to the store"), std::string::npos) << all;
    EXPECT_NE(all.find("Login"), std::string::npos) << all;

    Intf<TKitInstaller> installer(Rtl::New<TKitInstaller>());
    EXPECT_EQ(installer->GetDefaultExt(), ".tnkit");
    EXPECT_EQ(installer->GetDefaultFile(), "*.tnkit");
    EXPECT_EQ(installer->GetDefaultFilter(), "Thermion Experiment Kit|*.tnkit");
    EXPECT_TRUE(installer->Login());
    EXPECT_FALSE(installer->GetLoginHandler());
}

// ---- Tool services

class TTwoToolService : public TToolService {
    TN_CLASS(TTwoToolService, TToolService)
protected:
    void SetupToolList() override {
        NewCommand("First", {}, "");
        NewCommand("Second", {}, "");
    }
};

struct THookTarget {
    int Calls = 0;
    TUiControl* Make(TUiControl*, BaseStore::IVantor2Utilities*, BaseStore::IPersistenceMgr*) {
        ++Calls;
        return nullptr;
    }
};

TEST(ToolServiceTest, CommandsDescriptionsAndSubCommands) {
    Intf<ICommandList> list(Rtl::New<TCommandList>());
    Intf<ICommand> two = list->NewCommand("Two lines", {}, "First line\r\nSecond line");
    Intf<ICommand> none = list->NewCommand("No text", {}, "");
    ASSERT_TRUE(two->GetDescription());
    EXPECT_EQ(two->GetDescription()->Count(), 2);
    EXPECT_EQ(two->GetDescription()->Get(1), "Second line");
    EXPECT_EQ(none->GetDescription(), nullptr);
    ASSERT_TRUE(none->GetSubCommands());
    EXPECT_EQ(none->GetSubCommands()->GetCount(), 0);
    EXPECT_EQ(list->GetCommand(1)->GetName(), "No text");
    EXPECT_THROW(list->GetCommand(2), Rtl::EListError);
    list->Add(Intf<ICommandList>(Rtl::New<TCommandList>()).get());
    EXPECT_THROW(list->GetCommand(2), Rtl::EIntfCastError);
}

TEST(ToolServiceTest, TheBaseServiceMakesItsListAtStartUp) {
    Intf<TToolService> base(Rtl::New<TToolService>());
    EXPECT_FALSE(base->GetCommands());
    EXPECT_EQ(base->GetVersionDescription(), "KORAL Tool service");
    base->StartUp();
    ASSERT_TRUE(base->GetCommands());
    EXPECT_EQ(base->GetCommands()->GetCount(), 0);
    Intf<TTwoToolService> two(Rtl::New<TTwoToolService>());
    two->StartUp();
    ASSERT_EQ(two->GetCommands()->GetCount(), 2);
    EXPECT_EQ(two->GetCommands()->GetCommand(1)->GetName(), "Second");
}

TEST(ToolServiceTest, TheAdministrationCommandsWithoutAPersistenceProvider) {
    TnTest::TServiceHarness framework;
    Intf<TVantorToolService> service(Rtl::New<TVantorToolService>());
    EXPECT_EQ(service->GetVersionDescription(), "Vantor Admin GUI Service");
    EXPECT_EQ(service->GetCommands()->GetCount(), 0);
    THookTarget target;
    impVantorToolService::OnCreateDBLoginForm() = TCreateDBStatusFormMethod::Bind<&THookTarget::Make>(&target);
    impVantorToolService::OnCreateDBQueryUpdateForm() = TCreateDBStatusFormMethod::Bind<&THookTarget::Make>(&target);
    impVantorToolService::OnCreateDBCleanupForm() = TCreateDBStatusFormMethod::Bind<&THookTarget::Make>(&target);
    Intf<ICommandList> commands = service->GetCommands();
    ASSERT_EQ(commands->GetCount(), 1);
    EXPECT_EQ(commands->GetCommand(0)->GetName(), "Database Information");
    Intf<ICommandList> group = commands->GetCommand(0)->GetSubCommands();
    ASSERT_EQ(group->GetCount(), 2);
    EXPECT_EQ(group->GetCommand(0)->GetName(), "View Logged In Users");
    EXPECT_EQ(group->GetCommand(1)->GetName(), "Query Engine Status");
    EXPECT_EQ(group->GetCommand(1)->GetDescription()->Get(0), "View status of the query engine.");
    // Opening a form needs the persistence service.
    EXPECT_THROW(group->GetCommand(0)->GetFormFactory()(nullptr, nullptr), Rtl::Exception);
    EXPECT_EQ(target.Calls, 0);
    impVantorToolService::OnCreateDBLoginForm() = {};
    impVantorToolService::OnCreateDBQueryUpdateForm() = {};
    impVantorToolService::OnCreateDBCleanupForm() = {};
    EXPECT_EQ(service->GetCommands()->GetCount(), 0);
}

} // namespace SignatureTests
