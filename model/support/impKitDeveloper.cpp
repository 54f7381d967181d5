/*
 * Stores kit developers, kit lists and the two info records that the kit builder reads and signs,
 * and creates them through the model's object factory. Each class saves its base part first and
 * then its named fields, and loads them in the same order, so the two methods of a pair must be
 * changed together. Nested objects are written by their owner: an info record writes its
 * developer, a developer its certificate, and a list its kits. The registrations at the end make
 * the classes known when the program starts.
 */
#include "model/support/impKitDeveloper.h"

#include "model/intDUDuvModelSvc.h"
#include "platform/rtl/Lists.h"

namespace BaseModelSupport {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// A null object and one without the interface end in the same exception, so a returned certificate
// is never null.
Intf<ICertificate> CertificateOf(Rtl::IInterface* obj) {
    Intf<ICertificate> certificate = obj ? Rtl::Supports<ICertificate>(obj) : nullptr;
    if (!certificate) throw EEMException("Certificate class used does not support ICertificate.", 1000, NelkoES_Warning);
    return certificate;
}

Intf<IEMRoot> Made(Rtl::TClass cls) { return intDUDuvModelSvc::ExpModel()->CreateObject(cls, nullptr, ""); }

} // namespace

// ---- TBaseKitDeveloper

void TBaseKitDeveloper::NotValid(const char* property) {
    // This throws on every call, which is why the getters below have no return value. Asking for
    // the user gives a message that starts with "User not valid in class".
    throw EEMException(NelkoFmt, "%s not valid in class %s", {std::string(property), std::string(ClassName())}, 1000,
                       NelkoES_Warning);
}

Intf<ICertificate> TBaseKitDeveloper::GetCertificate() { NotValid("Certificate"); }
std::string TBaseKitDeveloper::GetExperimentKitPath() { NotValid("ExperimentKitPath"); }
Rtl::TStrings* TBaseKitDeveloper::GetGroupNames() { NotValid("GroupNames"); }
bool TBaseKitDeveloper::GetHidden() { NotValid("Hidden"); }
std::string TBaseKitDeveloper::GetLoginName() { NotValid("LoginName"); }
std::string TBaseKitDeveloper::GetPasswordHash() { NotValid("PasswordHash"); }
std::string TBaseKitDeveloper::GetRoleName() { NotValid("RoleName"); }
std::string TBaseKitDeveloper::GetUser() { NotValid("User"); }
void TBaseKitDeveloper::SetCertificate(ICertificate*) { NotValid("Certificate"); }
void TBaseKitDeveloper::SetExperimentKitPath(const std::string&) { NotValid("ExperimentKitPath"); }
void TBaseKitDeveloper::SetHidden(bool) { NotValid("Hidden"); }
void TBaseKitDeveloper::SetLoginName(const std::string&) { NotValid("LoginName"); }
void TBaseKitDeveloper::SetPasswordHash(const std::string&) { NotValid("PasswordHash"); }
void TBaseKitDeveloper::SetRoleName(const std::string&) { NotValid("RoleName"); }
void TBaseKitDeveloper::SetUser(const std::string&) { NotValid("User"); }

// ---- TKitDeveloper

TKitDeveloper::TKitDeveloper() : FGroupNames(std::make_unique<Rtl::TStringList>()) {}
TKitDeveloper::~TKitDeveloper() = default;

// The developer keeps ownership of the list, and changes made through the pointer act on it
// directly.
Rtl::TStrings* TKitDeveloper::GetGroupNames() { return FGroupNames.get(); }

void TKitDeveloper::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    // Loading insists on a certificate object, so a developer without one gets a new certificate
    // here. Saving can therefore change the developer.
    if (!FCertificate) FCertificate = CertificateOf(intDUDuvModelSvc::ExpModel()->CreateObject("Certificate", nullptr, "").get());
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FCertificate).get(), this, "Certificate");
    writer->WriteString(FExperimentKitPath, "ExpKitPath");
    writer->WriteStringlist(FGroupNames.get(), "GroupNames");
    writer->WriteBoolean(FHidden, "Hidden");
    writer->WriteString(FLoginName, "LoginName");
    writer->WriteString(FPasswordHash, "PasswordHash");
    writer->WriteString(FRoleName, "RoleName");
    writer->WriteString(FUser, "User");
}

void TKitDeveloper::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    Intf<IQblStreamable> read = reader->ReadObject(this, "Certificate", nullptr);
    // Data without a usable certificate throws here, before any of the simple fields below is
    // replaced.
    FCertificate = CertificateOf(read.get());
    // The current value is passed as the default, here and for the other simple fields, so a
    // reader that falls back to it keeps what the developer already had.
    FExperimentKitPath = reader->ReadString("ExpKitPath", FExperimentKitPath);
    reader->ReadStrings(FGroupNames.get(), "GroupNames");
    FHidden = reader->ReadBoolean("Hidden", FHidden);
    FLoginName = reader->ReadString("LoginName", FLoginName);
    FPasswordHash = reader->ReadString("PasswordHash", FPasswordHash);
    FRoleName = reader->ReadString("RoleName", FRoleName);
    FUser = reader->ReadString("User", FUser);
}

// ---- TEMExperimentKitList

void TEMExperimentKitList::CheckIndex(std::int32_t index) const {
    // With three kits, 0 to 2 pass, while -1 and 3 throw. The size is cast to a signed type so
    // that a negative index is not compared as a huge unsigned number.
    if (index < 0 || index >= static_cast<std::int32_t>(FKits.size()))
        throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
}

Intf<IEMExperimentKit> TEMExperimentKitList::GetItems(std::int32_t index) {
    CheckIndex(index);
    return FKits[static_cast<std::size_t>(index)];
}

void TEMExperimentKitList::SetItems(std::int32_t index, IEMExperimentKit* kit) {
    CheckIndex(index);
    FKits[static_cast<std::size_t>(index)] = Intf<IEMExperimentKit>(kit);
}

std::int32_t TEMExperimentKitList::Add(IEMExperimentKit* kit) {
    FKits.emplace_back(kit);
    // Taken before the event, because a handler may change the list. The first kit gets index 0,
    // and its handler already sees a count of 1, which is what lets the builder's readiness text
    // be right.
    const auto index = static_cast<std::int32_t>(FKits.size() - 1);
    if (FOnChange) FOnChange(this, kit, lcaAdd);
    return index;
}

void TEMExperimentKitList::Delete(std::int32_t index) {
    CheckIndex(index);
    // This reference keeps the kit alive after the erase, when the handler still receives it.
    Intf<IEMExperimentKit> kit = FKits[static_cast<std::size_t>(index)];
    FKits.erase(FKits.begin() + index);
    if (FOnChange) FOnChange(this, kit.get(), lcaDelete);
}

// The comparison is exact, including case, and the first match wins. Kits that offer no name are
// passed over, and -1 means none was found.
std::int32_t TEMExperimentKitList::IndexOf(const std::string& name) {
    for (std::size_t i = 0; i < FKits.size(); ++i)
        if (auto named = Rtl::Supports<IEMNamedObject>(FKits[i]); named && named->GetName() == name)
            return static_cast<std::int32_t>(i);
    return -1;
}

void TEMExperimentKitList::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    // The count goes ahead of the items because the reader uses it to know how many to fetch.
    writer->WriteStartList(GetCount(), "ExpKitList");
    for (const auto& kit : FKits) writer->WriteObject(Rtl::As<IQblStreamable>(kit).get(), this, "item");
    writer->WriteEndList();
}

void TEMExperimentKitList::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    const std::int32_t count = reader->ReadStartList("ExpKitList");
    // A negative count means there is no list to read, so there is no end to read either. A count
    // of zero skips the loop but still reads the end of the list.
    if (count < 0) return;
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<IQblStreamable> read = reader->ReadObject(this, "item", nullptr);
        // The kit class answers its extended interface, which carries the kit's own.
        Intf<IEMExperimentKitEx> kitEx = read ? Rtl::Supports<IEMExperimentKitEx>(read) : nullptr;
        Intf<IEMExperimentKit> kit(kitEx.get());
        if (!kit) throw EEMException("The experiment-kit list holds an object that is not an experiment kit.", 1000,
                                     NelkoES_Warning);
        // Pushed directly and not through Add, so loading raises no change event.
        FKits.push_back(kit);
    }
    reader->ReadEndList();
}

// ---- TKitInstallerInfo

void TKitInstallerInfo::Constructed() {
    // The developer is in place before the base step runs, so a record can be saved even if no
    // user was assigned.
    FUser = impKitDeveloper::NewDeveloper();
    TEMPersistent::Constructed();
}

void TKitInstallerInfo::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    // Tested before anything is written, so an incomplete record leaves no partial output in the
    // stream.
    if (!FKits || FPath.empty()) throw EKitInstaller("Missing property assignment.", 1380, NelkoES_Warning);
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FUser).get(), this, "User");
    writer->WriteString(FPath, "Path");
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FKits).get(), this, "Kits");
}

void TKitInstallerInfo::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    // The data is read into a fresh object that replaces the old one only after its read succeeds;
    // the kits below are handled the same way.
    Intf<IKitDeveloper> user = impKitDeveloper::NewDeveloper();
    reader->ReadObject(Rtl::As<IQblStreamable>(user).get(), this, "User");
    FUser = user;
    FPath = reader->ReadString("Path", "");
    Intf<IEMExperimentKitList> kits = impKitDeveloper::NewKitList();
    reader->ReadObject(Rtl::As<IQblStreamable>(kits).get(), this, "Kits");
    FKits = kits;
}

// ---- TKitBuilderInfo

Intf<IKitDeveloper> TKitBuilderInfo::GetUser() {
    // Created on first request, so merely asking for the user has an effect: a later save writes
    // UserExists as true and the developer with it.
    if (!FUser) FUser = impKitDeveloper::NewDeveloper();
    return FUser;
}

void TKitBuilderInfo::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    // The reader needs this flag to know whether a developer follows.
    writer->WriteBoolean(FUser.get() != nullptr, "UserExists");
    if (FUser) writer->WriteObject(Rtl::Supports<IQblStreamable>(FUser).get(), this, "User");
    writer->WriteString(FPrivateKey, "PrivKey");
}

void TKitBuilderInfo::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    if (reader->ReadBoolean("UserExists", false)) {
        Intf<IKitDeveloper> user = impKitDeveloper::NewDeveloper();
        reader->ReadObject(Rtl::As<IQblStreamable>(user).get(), this, "User");
        FUser = user;
    } else {
        // Clears a developer left from earlier use, so the record matches what was read.
        FUser = nullptr;
    }
    // The key stays in its text form here; the builder decodes it. An absent key becomes empty,
    // which sends the builder to its configured key file.
    FPrivateKey = reader->ReadString("PrivKey", "");
}

namespace impKitDeveloper {
// These four helpers give callers the interfaces only, so the concrete classes can change without
// touching the callers.
Intf<IKitDeveloper> NewDeveloper() { return Rtl::As<IKitDeveloper>(Made(&TKitDeveloper::StaticClass())); }
Intf<IEMExperimentKitList> NewKitList() { return Rtl::As<IEMExperimentKitList>(Made(&TEMExperimentKitList::StaticClass())); }
Intf<IKitInstallerInfo> NewInstallerInfo() { return Rtl::As<IKitInstallerInfo>(Made(&TKitInstallerInfo::StaticClass())); }
Intf<IKitBuilderInfo> NewBuilderInfo() { return Rtl::As<IKitBuilderInfo>(Made(&TKitBuilderInfo::StaticClass())); }
} // namespace impKitDeveloper

namespace {
// Each registrar runs during static initialisation. A further class that streams or the factory
// must find needs its own line here.
const Rtl::TClassRegistrar RegisterBaseDeveloper(TBaseKitDeveloper::StaticClass());
const Rtl::TClassRegistrar RegisterDeveloper(TKitDeveloper::StaticClass());
const Rtl::TClassRegistrar RegisterKitList(TEMExperimentKitList::StaticClass());
const Rtl::TClassRegistrar RegisterInstallerInfo(TKitInstallerInfo::StaticClass());
const Rtl::TClassRegistrar RegisterBuilderInfo(TKitBuilderInfo::StaticClass());
} // namespace

} // namespace BaseModelSupport
