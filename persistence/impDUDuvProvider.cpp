/*
 * Reads and writes the list of known servers, the default server and the login settings in a
 * configuration folder, keeps loaded objects by id, and encrypts stored passwords. Server records
 * are looked up by name under "KnownServers"; reading copes with a missing folder, while changes
 * create or require it and are followed by a Save. The default password passes through
 * UnprotectSecret when the settings are loaded. That function and ProtectSecret share one key per
 * user, kept in a file that is created the first time a secret is protected.
 */
#include "persistence/impDUDuvProvider.h"

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/rtl/Exceptions.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sys/TextCase.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseStore {

// ---- TObjectServerInfo

TObjectServerInfo::TObjectServerInfo(IVodConfigFolder* folder) : FFolder(folder) { LoadDefaultConfiguration(); }

// The folder handed to the constructor is finalized here and then released, so a caller that
// shares it must expect that when this object is destroyed.
TObjectServerInfo::~TObjectServerInfo() {
    if (FFolder) FFolder->Finalize();
    FFolder = nullptr;
}

// Looks the folder up without creating it, so reading leaves the settings unchanged. Callers must
// handle null; the methods that write use ForceFolderPath instead.
Intf<IVodConfigFolder> TObjectServerInfo::KnownServers() {
    return FFolder ? FFolder->GetFolderByName("KnownServers") : nullptr;
}

// Missing values become empty strings. A protected password that cannot be decrypted raises an
// exception here, and since the constructor calls this method, also while the object is being
// created.
void TObjectServerInfo::LoadDefaultConfiguration() {
    Intf<IVodConfigFolder> known = KnownServers();
    FDefServerName = known ? known->DefaultValueByName("ActiveServer", "") : std::string();
    FDefUsername = FFolder ? FFolder->DefaultValueByName("Username", "") : std::string();
    FDefPassword = FFolder ? impDUDuvProvider::UnprotectSecret(FFolder->DefaultValueByName("Password", "")) : std::string();
}

// Goes through the servers in folder order and ignores case in the name. If two servers share a
// name, the first one is found, and that is also the one that saving and removing act on.
Intf<IVodConfigFolder> TObjectServerInfo::FindObjectServer(const std::string& name) {
    Intf<IVodConfigFolder> known = KnownServers();
    if (!known) return nullptr;
    for (int i = 0; i < known->GetFolderCount(); ++i) {
        Intf<IVodConfigFolder> server = known->GetFolders(i);
        if (Sys::AnsiSameText(server->DefaultValueByName("Name", ""), name)) return server;
    }
    return nullptr;
}

// When the server is not found the record is left as it was, so the caller must check the result
// before using it.
bool TObjectServerInfo::FindObjectServer(const std::string& name, TOServerRecord& record) {
    Intf<IVodConfigFolder> folder = FindObjectServer(name);
    if (!folder) return false;
    LoadObjectServerRecord(folder.get(), record);
    return true;
}

void TObjectServerInfo::LoadObjectServerRecord(IVodConfigFolder* folder, TOServerRecord& record) {
    record.Name = folder->DefaultValueByName("Name", "");
    record.Location = folder->DefaultValueByName("Location", "");
    record.ServiceName = folder->DefaultValueByName("ServiceName", "");
}

void TObjectServerInfo::SaveObjectServerRecord(IVodConfigFolder* folder, const TOServerRecord& record) {
    folder->SetValueByName("Name", record.Name);
    folder->SetValueByName("Location", record.Location);
}

// Returns copies, so changing a record in the list changes no setting until it is passed to
// SaveObjectServer.
TObjectServerList TObjectServerInfo::GetObjectServerList() {
    TObjectServerList list;
    Intf<IVodConfigFolder> known = KnownServers();
    if (!known) return list;
    for (int i = 0; i < known->GetFolderCount(); ++i) {
        TOServerRecord record;
        LoadObjectServerRecord(known->GetFolders(i).get(), record);
        list.push_back(record);
    }
    return list;
}

// Needs a configuration folder, unlike the reading methods, which return nothing without one. The
// KnownServers folder is created if this is the first server.
void TObjectServerInfo::AddObjectServer(TOServerRecord& record) {
    Intf<IVodConfigFolder> known = FFolder->ForceFolderPath("KnownServers");
    Intf<IVodConfigFolder> server = known->CreateFolder("Server");
    SaveObjectServerRecord(server.get(), record);
    FFolder->Save();
}

// The name is the one the server is stored under now. The record may carry another, so this is
// also the way to rename a server.
void TObjectServerInfo::SaveObjectServer(const std::string& name, TOServerRecord& record) {
    Intf<IVodConfigFolder> folder = FindObjectServer(name);
    if (!folder) throw EExperimentProvider(NelkoFmt, "No experiment server with id = %s.", {name}, 1855, NelkoES_Warning);
    SaveObjectServerRecord(folder.get(), record);
    FFolder->Save();
}

void TObjectServerInfo::RemoveObjectServer(const std::string& name) {
    Intf<IVodConfigFolder> folder = FindObjectServer(name);
    if (!folder) throw EExperimentProvider(NelkoFmt, "No experiment server with id = %s.", {name}, 1854, NelkoES_Warning);
    // A folder cannot remove itself, so it is taken out through its parent. The local reference
    // keeps it alive until the method ends.
    if (Intf<IVodConfigFolder> parent = folder->GetParent()) parent->RemoveFolder(folder.get());
    FFolder->Save();
}

void TObjectServerInfo::SaveDefaultObjectServer(const std::string& name) {
    // Without a list of servers there is nothing to make the default: the folder is made for it.
    Intf<IVodConfigFolder> known = FFolder->ForceFolderPath("KnownServers");
    // An unset ActiveServer reads as an empty string and would equal an empty name. The index test
    // tells the two apart, so an empty default is still written the first time, while a repeated
    // choice causes no needless Save.
    if (known->DefaultValueByName("ActiveServer", "") == name && known->IndexOfValueName("ActiveServer") >= 0) return;
    known->SetValueByName("ActiveServer", name);
    FFolder->Save();
}

// ---- TEMObjectCache

void TEMObjectCache::AfterConstruction() {
    TQblIntfStringlist::AfterConstruction();
    // Find, on which every lookup here relies, needs the list in sorted order. Ignoring
    // duplicates, set next, also works only on a sorted list.
    SetSorted(true);
    SetDuplicates(Rtl::dupIgnore);
}

// The object is filed under the id it has at this moment. The result is the object passed in, so
// ask FindObject to learn which instance is held for an id.
Intf<IBasePersistenceCapable> TEMObjectCache::Add(IBasePersistenceCapable* obj) {
    if (!obj) throw Rtl::EAssertionFailed("Passed unassigned object to TEMObjectCache.Add method!");
    AddInterface(obj->GetObjectId(), obj);
    return obj;
}

Intf<IBasePersistenceCapable> TEMObjectCache::FindObject(const std::string& id) {
    int index = -1;
    if (!Find(id, index)) return nullptr;
    return Rtl::Supports<IBasePersistenceCapable>(GetInterfaces(index));
}

// Returns the position the entry was found at, or -1 when the id is absent. The entry is deleted
// only if it is this very instance. A different instance with the same id stays, and its index is
// returned all the same; one whose own id no longer matches the id it is filed under raises.
std::int32_t TEMObjectCache::Remove(IBasePersistenceCapable* obj) {
    if (!obj) throw Rtl::EAssertionFailed("Passed unassigned object to TEMObjectCache.Remove method!");
    const std::string id = obj->GetObjectId();
    int index = -1;
    if (!Find(id, index)) return -1;
    Intf<IBasePersistenceCapable> cached = Rtl::Supports<IBasePersistenceCapable>(GetInterfaces(index));
    if (cached && cached->SameInstance(Intf<IIntfPersistent>(obj).get())) {
        Delete(index);
    } else if (cached && cached->GetObjectId() != id) {
        throw Rtl::EAssertionFailed("Object cache: the cached instance is not the same as the object passed to the "
                                    "Remove method!");
    }
    return index;
}

// Removes whichever instance is held under the id, without the identity check of Remove. An
// unknown id gives -1, but an empty one counts as a caller's mistake and raises.
std::int32_t TEMObjectCache::RemoveId(const std::string& id) {
    if (id.empty()) throw Rtl::EAssertionFailed("Passed unassigned object id to TEMObjectCache.Remove method!");
    int index = -1;
    if (!Find(id, index)) return -1;
    Delete(index);
    return index;
}

// ---- Articles

void TRequestNewObjectsArticle::AddNewFolder(const std::string& name, const std::string& ownerName,
                                             const std::string& destination) {
    FFolders.emplace_back(Intf<INewFolderInfo>(Rtl::New<TNewFolderInfo>(name, ownerName, destination)));
}

void TRequestNewObjectsArticle::AddNewObject(const std::string& fileName, const std::string& ownerName,
                                             const std::string& destination) {
    FObjects.emplace_back(Intf<INewObjectInfo>(Rtl::New<TNewObjectInfo>(fileName, ownerName, destination)));
}

Intf<INewFolderInfo> TRequestNewObjectsArticle::GetRequestedFolderInfo(std::int32_t index) {
    // The negative case has to be caught before the cast below, which would turn -1 into a huge
    // index.
    if (index < 0 || index >= GetRequestedFolderCount())
        throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FFolders[static_cast<std::size_t>(index)];
}

Intf<INewObjectInfo> TRequestNewObjectsArticle::GetRequestedObjectInfo(std::int32_t index) {
    if (index < 0 || index >= GetRequestedObjectCount())
        throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FObjects[static_cast<std::size_t>(index)];
}

// ---- Routines

std::string intDUDuvProvider::ExperimentFolderName() {
    // Each step may find nothing: no installation, no configuration, no folder, or an empty name.
    // All of these end at the default name below.
    if (NelkoInstalled())
        if (Intf<INelkoConfiguration> config = Nelko()->GetConfiguration())
            if (Intf<IVodConfigFolder> folder = config->FindFolder("KORAL_ObjectPersistence", false)) {
                const std::string name = folder->DefaultValueByName("ExperimentFolderName", "");
                if (!name.empty()) return name;
            }
    return "Experiments";
}

namespace {

// AES-256 takes a 32-byte key, and GCM is used here with a 12-byte nonce and a 16-byte tag. The
// sizes fix the layout of stored secrets, so changing one makes existing secrets and the key file
// unreadable.
constexpr std::size_t KeySize = 32;
constexpr std::size_t NonceSize = 12;
constexpr std::size_t TagSize = 16;

// A wrong key and damaged data cannot be told apart when decrypting, so they share this message.
// Marked noreturn, so callers may go on as if the check had passed.
[[noreturn]] void Unreadable() {
    throw EExperimentProvider("The stored password could not be read: it was protected for another user or is damaged.",
                              1856, NelkoES_Warning);
}

std::string Base64(const unsigned char* data, std::size_t size) {
    // Four characters for every three bytes begun: 28 bytes give 4 * (30 / 3) = 40.
    // EVP_EncodeBlock also writes a closing zero, which falls on the string's own terminator.
    std::string text(4 * ((size + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, static_cast<int>(size));
    text.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
    return text;
}

bool FromBase64(const std::string& text, std::string& bytes) {
    if (text.empty() || text.size() % 4 != 0) return false;
    // EVP_DecodeBlock skips white space around the text, so the characters are checked first and
    // only the strict alphabet is accepted.
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
              c == '='))
            return false;
    // EVP_DecodeBlock counts the padding as zero bytes, so they have to be cut off afterwards. For
    // "QQ==" it returns 3, the padding is 2, and one byte remains.
    std::size_t padding = 0;
    while (padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
    bytes.assign(3 * text.size() / 4, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0 || static_cast<std::size_t>(n) < padding) return false;
    bytes.resize(static_cast<std::size_t>(n) - padding);
    return true;
}

// The user's key: read, or made once (mode 0600) when the file does not exist.
std::array<unsigned char, KeySize> UserKey(bool create) {
    const std::string file = impDUDuvProvider::KeyFileName();
    std::array<unsigned char, KeySize> key{};
    // With O_NOFOLLOW a symbolic link in place of the key file makes the open fail with an error
    // other than ENOENT, so it leads to Unreadable and not to a new key.
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && create) {
        // A settings folder made here is the user's alone, as the settings store makes its folders.
        std::error_code ignored;
        const std::filesystem::path folder = std::filesystem::path(file).parent_path();
        if (std::filesystem::create_directories(folder, ignored))
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
        if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
            throw EExperimentProvider("No key could be made to protect the password.", 1856, NelkoES_Warning);
        // The key is written under a temporary name with the process id and gets its final name
        // only when complete, so no other program can read half a key.
        const std::string temp = file + ".tmp" + std::to_string(getpid());
        const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) throw EExperimentProvider("The key file \"" + file + "\" could not be made.", 1856, NelkoES_Warning);
        // A short write counts as a failure, and fsync puts the key on disk before the name
        // exists. The link that follows fails if the file is already there, where a rename would
        // replace it and leave secrets made with the earlier key undecipherable.
        const bool written = write(out, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && fsync(out) == 0;
        close(out);
        // Two programs making the key at once: the first one's stays, the other reads it.
        if (!written || link(temp.c_str(), file.c_str()) != 0) {
            unlink(temp.c_str());
            if (!written) throw EExperimentProvider("The key file \"" + file + "\" could not be written.", 1856, NelkoES_Warning);
        } else {
            unlink(temp.c_str());
            return key;
        }
        // Reached when the key was written but could not be linked. The file opened now is the
        // other program's key, and it passes the same checks as any existing one.
        fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) Unreadable();
    struct stat info {};
    // The checks use the open descriptor, so they apply to the file that is then read. It must be
    // a regular file of the effective user without rights for others: mode 0600 & 077 is 0, but
    // 0644 & 077 is 044 and is refused. Fewer than 32 bytes are refused too.
    const bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
                    (info.st_mode & 077) == 0 && read(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    close(fd);
    if (!ok) Unreadable();
    return key;
}

// Frees the context on every way out, including the exceptions. The context may be null, which its
// users test before the first call.
struct TCipherCtx {
    EVP_CIPHER_CTX* Ctx = EVP_CIPHER_CTX_new();
    ~TCipherCtx() { EVP_CIPHER_CTX_free(Ctx); }
};

} // namespace

std::string impDUDuvProvider::KeyFileName() { return Settings::Folder(Settings::TRootKey::CurrentUser) + "/persistence.key"; }

std::string impDUDuvProvider::ProtectSecret(const std::string& plain) {
    const auto key = UserKey(true);
    // Nonce, ciphertext and tag lie in one buffer. A password of 6 bytes takes 12 + 6 + 16 = 34
    // bytes, which Base64 turns into 48 characters.
    std::string out(NonceSize + plain.size() + TagSize, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    // Every call draws a new nonce, because GCM must not use one twice with the same key.
    // Protecting the same password again therefore gives a different text.
    if (RAND_bytes(bytes, NonceSize) != 1) Unreadable();
    TCipherCtx c;
    int length = 0;
    // The order is fixed: choose the cipher, set the nonce length, then supply key and nonce. The
    // tag exists only after the final step. GCM output is as long as its input, so the tag's place
    // follows from the size of the password.
    if (!c.Ctx || EVP_EncryptInit_ex(c.Ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.Ctx, EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(c.Ctx, nullptr, nullptr, key.data(), bytes) != 1 ||
        EVP_EncryptUpdate(c.Ctx, bytes + NonceSize, &length, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(c.Ctx, bytes + NonceSize + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.Ctx, EVP_CTRL_GCM_GET_TAG, TagSize, bytes + NonceSize + plain.size()) != 1)
        throw EExperimentProvider("The password could not be protected.", 1856, NelkoES_Warning);
    return ProtectedPrefix + Base64(bytes, out.size());
}

std::string impDUDuvProvider::UnprotectSecret(const std::string& stored) {
    const std::string prefix(ProtectedPrefix);
    // Text without the prefix is returned as it is, so passwords stored in plain form still load.
    if (stored.compare(0, prefix.size(), prefix) != 0) return stored;
    std::string bytes;
    // At least 28 bytes are needed for nonce and tag; exactly 28 means an empty password. Without
    // this test the subtraction below would wrap around to a huge length.
    if (!FromBase64(stored.substr(prefix.size()), bytes) || bytes.size() < NonceSize + TagSize) Unreadable();
    // No key is made here, since a new one could not decrypt an existing secret.
    const auto key = UserKey(false);
    const std::size_t length = bytes.size() - NonceSize - TagSize;
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    std::string plain(length, '\0');
    TCipherCtx c;
    int n = 0;
    // The tag must be set before the final call, which compares it with the data. Until that
    // succeeds the decrypted bytes are unverified, so they are returned only after the whole chain
    // has passed.
    if (!c.Ctx || EVP_DecryptInit_ex(c.Ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.Ctx, EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(c.Ctx, nullptr, nullptr, key.data(), data) != 1 ||
        EVP_DecryptUpdate(c.Ctx, reinterpret_cast<unsigned char*>(plain.data()), &n, data + NonceSize,
                          static_cast<int>(length)) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.Ctx, EVP_CTRL_GCM_SET_TAG, TagSize, data + NonceSize + length) != 1 ||
        EVP_DecryptFinal_ex(c.Ctx, reinterpret_cast<unsigned char*>(plain.data()) + n, &n) != 1)
        Unreadable();
    return plain;
}

} // namespace BaseStore
