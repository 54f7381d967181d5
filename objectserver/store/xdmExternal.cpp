/*
 * Keeps the content of each data identifier in a file of its own below a root folder, and builds
 * or checks the tree of directories those files are spread over. Configure must succeed before
 * Open, which first tries to build a new tree and otherwise validates the one it finds. Reads,
 * writes and deletes are refused until the store is enabled, and each of them gets its path from
 * FileName. The root, width, depth and hash version are the state they share. Outcomes come back
 * as error records, which the factory turns into ExdmError when Configure or Open fails.
 */
#include "objectserver/store/xdmExternal.h"

#include "objectserver/store/xdmError.h"

#include "foundation/util/iff/tcIFF.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace Vantor4 {

using BaseRuntime::ImemReadOnly;
using BaseRuntime::ItcError;
using Rtl::Intf;
namespace fs = std::filesystem;

namespace {

constexpr const char* ClassText = "TxdmExternal";

// A method's name qualified by the class, as the error records name their origin. Built by appending: GCC 12
// reports a false array-bounds overrun for "constant string + literal" once it inlines the concatenation.
std::string Qualified(std::string_view method) {
    std::string text(ClassText);
    text += '.';
    text.append(method);
    return text;
}

// Two lowercase hexadecimal digits from the low byte: 10 gives "0a" and 255 gives "ff". The
// numbers 0 to 255 each get a name of their own; 256 would give "00" again, which is why no valid
// width goes beyond 256.
std::string DirectoryName(std::uint32_t n) {
    static const char digits[] = "0123456789abcdef";
    return std::string{digits[(n >> 4) & 0xF], digits[n & 0xF]};
}

// Eight uppercase digits with leading zeros, so file names have one fixed length: 255 gives
// "000000FF".
std::string Hex8(std::uint32_t n) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08X", n);
    return buffer;
}

// The directories directly in a folder, "." and ".." not counted.
std::int32_t CountDirectories(const std::string& folder) {
    std::error_code ec;
    std::int32_t n = 0;
    // The error code forms keep the walk from throwing: a folder that cannot be opened counts
    // zero, and a failure to step on ends the count. A symbolic link to a directory is not
    // counted.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) ++n;
    return n;
}

// A path that cannot be examined counts as no directory. Unlike CountDirectories, this follows
// symbolic links.
bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Makes no error record of its own: an exception thrown by the load passes through ReadBinary and
// ReadText to their caller.
Intf<ImemReadOnly> ReadFileBlock(const std::string& path) {
    Intf<BaseRuntime::ItcMemoryBlock> block = BaseRuntime::CotcMemoryBlock::CreateInstance();
    block->LoadFromFile(path, false);
    return block->CloneReadOnly();
}

} // namespace

// Back to the unconfigured state. The -1 of width and depth lies outside every valid range, so an
// unset shape cannot pass the validity tests. FReadOnly is left as it is, because it does not come
// from the configuration.
void TxdmExternal::Reset() {
    FRoot.clear();
    FWidth = -1;
    FDepth = -1;
    FHashVersion = 0;
    FConfigured = false;
    FEnabled = false;
}

// The ranges depend on the hash version: width 10 is accepted for hash version 1 but refused for
// 0.
bool TxdmExternal::IsValidWidth(std::int32_t hashVersion, std::int32_t width) {
    if (hashVersion == 0) return width == 1 || width == 4 || width == 16 || width == 256;
    return width >= 1 && width <= 256;
}

// Depth multiplies quickly: width 256 with depth 3 already means 16,777,216 directories on the
// lowest level.
bool TxdmExternal::IsValidDepth(std::int32_t hashVersion, std::int32_t depth) {
    if (hashVersion == 0) return depth == 1 || depth == 2;
    return depth >= 1 && depth <= 3;
}

// ---- Configuration

void TxdmExternal::Configure(const std::string& configuration, Intf<ItcError>& error) {
    // The old configuration goes first, so a failed attempt leaves the store unconfigured rather
    // than running on its former settings.
    Reset();
    auto fail = [&](const std::string& detail) {
        Reset();
        error = CoxdmError::CreateInstance(E_XDM_BadConfig, detail);
        xdmError::LogError(error.get());
    };
    Intf<BaseRuntime::IxmlRoot> document = BaseRuntime::CoxmlRoot::CreateInstance(configuration, true);
    Intf<ItcError> parsed = document->GetError();
    // Stricter than a test for errors: a warning from the parser already refuses the
    // configuration, and so does a missing record.
    if (!parsed || parsed->GetSeverity() >= BaseRuntime::esWarning) {
        fail("Bad external data configuration=" + (parsed ? parsed->GetMessage() : std::string()));
        return;
    }
    Intf<BaseRuntime::IxmlReader> node = document->GetReader()->FindUnique("ExternalData");
    if (!node->GetIsValid() || node->GetChildCount() == 0) {
        fail("Cannot identify parent ExternalData node.");
        return;
    }
    Intf<BaseRuntime::IxmlAttributes> attributes = node->GetAttributes();
    std::int32_t hashVersion = 0;
    // The version in the text and the internal hash version differ by one: "1" or no attribute
    // gives 0, "2" gives 1. The comparison is by exact text, so "02" is refused.
    if (attributes && attributes->HasName("version")) {
        const std::string version = attributes->GetValue("version");
        if (version == "2")
            hashVersion = 1;
        else if (version != "1") {
            fail("Only version 1 and 2 configuration files supported; found \"" + version + "\"");
            return;
        }
    }
    Intf<BaseRuntime::IxmlRipper> ripper = node->GetRipper();
    const std::string pathStep[] = {"path"};
    std::string root;
    ripper->RipAsString(pathStep, root, "");
    // FRoot must end in "/", because names are simply appended to it everywhere else. "\srv\data "
    // becomes "/srv/data/". The test for empty comes first, since back() on an empty string is
    // undefined.
    root = Rtl::Trim(root);
    std::replace(root.begin(), root.end(), '\\', '/');
    if (root.empty() || root.back() != '/') root += '/';
    // The index file has to be there even for a new tree. A new store is therefore prepared by
    // placing an empty index file in the root, which CreateNewEnvironment later fills.
    if (!fs::exists(root + IndexFileName)) {
        fail("Could not find index file " + root + IndexFileName);
        return;
    }
    const std::string widthStep[] = {"width"};
    const std::string depthStep[] = {"depth"};
    // The fallback of -1 fails IsValidWidth, so an absent width is reported as an invalid one; the
    // depth below works the same way.
    const std::int32_t width = ripper->RipAsInteger(widthStep, -1);
    if (!IsValidWidth(hashVersion, width)) {
        fail("Width is not valid.");
        return;
    }
    const std::int32_t depth = ripper->RipAsInteger(depthStep, -1);
    if (!IsValidDepth(hashVersion, depth)) {
        fail("Depth is not valid.");
        return;
    }
    // The fields are set only after every check has passed, so there is never a half-filled
    // configuration.
    FRoot = root;
    FWidth = width;
    FDepth = depth;
    FHashVersion = hashVersion;
    FConfigured = true;
    error = CoxdmError::CreateInstance(S_XDM_ConfigOK);
}

// Building comes first and validation second, so opening an existing tree logs the build's refusal
// even when validation then succeeds. When both fail, the caller gets the record of the build, and
// ValidateEnvironment has reset the store: Configure must run again before another Open.
void TxdmExternal::Open(Intf<ItcError>& error) {
    FEnabled = false;
    if (!FConfigured) {
        error = CoxdmError::CreateInstance(E_XDM_BadConfig);
        return;
    }
    CreateNewEnvironment(error);
    if (!Succeeded(error)) {
        Intf<ItcError> validated;
        ValidateEnvironment(validated);
        if (Succeeded(validated)) error = validated;
    }
    FEnabled = Succeeded(error);
}

// ---- The tree

void TxdmExternal::CreateNewEnvironment(Intf<ItcError>& error) {
    const std::string identifier = Qualified("CreateNewEnvironment");
    auto fail = [&](const std::string& detail) {
        error = CoxdmError::CreateInstance(E_XDM_BadConfig, detail, identifier);
        xdmError::LogError(error.get());
    };
    if (!FConfigured) return fail("Object not configured.");
    std::error_code ec;
    // An index file with bytes in it belongs to a tree already built, so building stops there. A
    // size that cannot be read sets ec and does not stop the build.
    const std::uintmax_t size = fs::file_size(IndexPath(), ec);
    if (!ec && size != 0) return fail("The index file " + IndexPath() + " is not empty.");
    if (CountDirectories(FRoot) > 0) return fail("There must not be any subdirectories.");
    // The directories are made before the index is written, so a build that breaks off leaves the
    // index empty and is not taken for a finished tree. The directories it leaves behind make the
    // next build refuse until they are removed.
    CreateSubdirectories(FRoot, FDepth, error);
    if (!Succeeded(error)) return;
    try {
        Intf<BaseRuntime::ItcIFF> chunk = BaseRuntime::CotcIFF::CreateInstance(IndexChunk);
        // Width first, then depth: ValidateEnvironment reads the two numbers back in this order.
        chunk->SetNextLong(FWidth);
        chunk->SetNextLong(FDepth);
        chunk->GetChunk()->SaveToFile(IndexPath());
    } catch (const Rtl::Exception&) {
        error = CoxdmError::CreateInstance(E_XDP_WriteFail, "Failed to write \"" + IndexPath() + "\"", identifier);
        xdmError::LogError(error.get());
        return;
    }
    FEnabled = true;
    error = CoxdmError::CreateInstance(S_XDM_ConfigOK);
}

// Makes FWidth directories and calls itself for each of them with one level less; depth 0 ends the
// descent with the success record set at the start. Width 16 and depth 2 give 16 + 256 = 272
// directories. The folder passed in must end in "/".
void TxdmExternal::CreateSubdirectories(const std::string& folder, std::int32_t depth, Intf<ItcError>& error) {
    error = CoxdmError::CreateInstance(S_XDM_ConfigOK);
    if (depth <= 0) return;
    for (std::int32_t i = 0; i < FWidth; ++i) {
        const std::string dir = folder + DirectoryName(static_cast<std::uint32_t>(i)) + "/";
        std::error_code ec;
        fs::create_directories(dir, ec);
        // create_directories reports no error for a directory that exists already, so the result
        // is judged by the error code and by looking at the path.
        if (ec || !IsDirectory(dir)) {
            error = CoxdmError::CreateInstance(E_XDM_CreateDirFailed,
                                               Qualified("CreateNewEnvironment.CreateSubdirectories: ForceDirectories('") +
                                                   folder + "') failed.",
                                               Qualified("CreateNewEnvironment"));
            xdmError::LogError(error.get());
            return;
        }
        CreateSubdirectories(dir, depth - 1, error);
        if (!Succeeded(error)) return;
    }
}

void TxdmExternal::ValidateEnvironment(Intf<ItcError>& error) {
    const std::string identifier = Qualified("ValidateEnvironment");
    // Every failure in this method also unconfigures the store, so a tree found broken cannot be
    // used by a later call without a new Configure.
    auto fail = [&](unsigned code, const std::string& detail) {
        Reset();
        error = CoxdmError::CreateInstance(code, detail, identifier);
        xdmError::LogError(error.get());
    };
    if (!FConfigured) return fail(E_XDM_BadConfig, "Object not configured.");
    const std::string index = IndexPath();
    try {
        Intf<BaseRuntime::ItcMemoryBlock> block = BaseRuntime::CotcMemoryBlock::CreateInstance();
        block->LoadFromFile(index, false);
        if (block->GetIsEmpty()) return fail(E_XDM_BadConfig, "Index file " + index + " is empty.");
        Intf<BaseRuntime::ItcIFF> chunk = BaseRuntime::CotcIFF::CreateInstance(block.get());
        if (chunk->GetIsEmpty()) return fail(E_XDM_BadConfig, "Index file " + index + " is empty.");
        if (!chunk->GetIsSimple()) return fail(E_XDM_BadConfig, "Index file " + index + " is not a simple IFF chunk.");
        const std::string id = chunk->GetHeader();
        if (id != IndexChunk)
            return fail(E_XDM_BadConfig, "Index file " + index + " contains a " + id + " chunk instead of a " +
                                             IndexChunk + " chunk.");
        // The numbers are checked against the configured hash version, which the index itself does
        // not record. A tree of width 16 and depth 2 passes under both versions, so the
        // configuration must keep the version the files were written with.
        const std::int32_t width = chunk->GetNextLong();
        if (!IsValidWidth(FHashVersion, width))
            return fail(E_XDM_BadConfig, "Index file " + index + " contains a " + id +
                                             " chunk contains an invalid width " + Rtl::IntToStr(width));
        const std::int32_t depth = chunk->GetNextLong();
        if (!IsValidDepth(FHashVersion, depth))
            return fail(E_XDM_BadConfig, "Index file " + index + " contains a " + id +
                                             " chunk contains an invalid depth " + Rtl::IntToStr(depth));
        // The tree on disk decides its shape.
        FWidth = width;
        FDepth = depth;
    } catch (const BaseRuntime::EiffException&) {
        return fail(E_XDM_BadConfig, "Index file " + index + " could not be parsed.");
    } catch (const Rtl::Exception& e) {
        return fail(E_XDM_UnknownException,
                    std::string("Unexpected ") + e.ClassName() + " exception " + e.Message());
    }
    // Must follow the assignment of FWidth and FDepth: the check compares each level with the
    // shape from the index, not with the configured one.
    CheckDirectoryStructure(FRoot, FDepth, error);
    if (!Succeeded(error)) {
        Reset();
        return;
    }
    error = CoxdmError::CreateInstance(S_XDM_ConfigOK);
}

// Walks the whole tree, so the cost grows with it: width 256 and depth 2 mean listing 1 + 256 +
// 65,536 folders. Count and names are tested together: with exactly FWidth directories and each
// expected name present, there is no room for a stray one. Plain files are not looked at.
void TxdmExternal::CheckDirectoryStructure(const std::string& folder, std::int32_t levels, Intf<ItcError>& error) {
    const std::string identifier = Qualified("CheckDirectoryStructure");
    auto fail = [&](const std::string& detail) {
        error = CoxdmError::CreateInstance(E_XDM_BadConfig, detail, identifier);
        xdmError::LogError(error.get());
    };
    if (!FConfigured) return fail("Object not configured.");
    const std::int32_t count = CountDirectories(folder);
    if (levels <= 0) {
        if (count != 0) return fail(folder + " contains " + Rtl::IntToStr(count) + " directories instead of none.");
        error = CoxdmError::CreateInstance(S_XDM_ConfigOK);
        return;
    }
    if (count != FWidth)
        return fail(folder + " contains " + Rtl::IntToStr(count) + " directories instead of " + Rtl::IntToStr(FWidth));
    for (std::int32_t i = 0; i < FWidth; ++i) {
        const std::string name = DirectoryName(static_cast<std::uint32_t>(i));
        if (!IsDirectory(folder + name)) return fail(folder + name + " does not exist.");
        CheckDirectoryStructure(folder + name + "/", levels - 1, error);
        if (!Succeeded(error)) return;
    }
    error = CoxdmError::CreateInstance(S_XDM_ConfigOK);
}

// ---- Files of data identifiers

std::string TxdmExternal::FileName(const std::string& id) {
    std::uint32_t key;
    if (FHashVersion == 0) {
        // The number is taken as 32 unsigned bits, so "-1" gives the key FFFFFFFF.
        key = static_cast<std::uint32_t>(Rtl::StrToInt(id));
    } else {
        Intf<BaseRuntime::ItcMemoryBlock> bytes = BaseRuntime::CotcMemoryBlock::CreateInstance(id);
        key = bytes->GetCRC();
    }
    std::string path = FRoot;
    std::uint32_t rest = key;
    // Keeps the remainder and the division below from working with zero or with the -1 of an unset
    // width.
    const std::uint32_t width = FWidth > 0 ? static_cast<std::uint32_t>(FWidth) : 1;
    // The lowest digit of the key, in base width, names the first level. With hash version 0,
    // width 16 and depth 2, "1234" gives 1234 % 16 = 2, then 77 % 16 = 13, so the path is the root
    // followed by "02/0d/000004D2".
    for (std::int32_t level = 0; level < FDepth; ++level) {
        path += DirectoryName(rest % width) + "/";
        rest /= width;
    }
    return path + Hex8(key);
}

// On false the record holds the write failure and a file already under the final name keeps its
// old content. On true the record is untouched, and the caller must set it.
bool TxdmExternal::WriteFile(const std::string& id, const std::string& bytes, Intf<ItcError>& error) {
    const std::string path = FileName(id);
    // A new file beside the old one, renamed over it once it is complete.
    const std::string temporary = path + ".new";
    bool written = false;
    {
        // The inner block closes the stream before the rename, which some platforms refuse for an
        // open file. The flush comes before the state is read, so that a failure to pass the
        // buffered bytes on, as on a full disk, still shows.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.flush();
            written = bool(out);
        }
    }
    if (written) {
        std::error_code ec;
        fs::rename(temporary, path, ec);
        written = !ec;
    }
    if (!written) {
        std::error_code ec;
        fs::remove(temporary, ec);
        error = CoxdmError::CreateInstance(E_XDP_WriteFail, "Failed to write \"" + path + "\"", id);
        return false;
    }
    return true;
}

// The copy works on the same files and takes over both flags, so it can read at once without Open,
// but it refuses writes and deletes. A later Configure or Open on this store does not reach it.
Intf<IxdmDataStore> TxdmExternal::Clone() {
    auto* store = Rtl::New<TxdmExternal>();
    Intf<IxdmDataStore> result(static_cast<IxdmDataStore*>(store));
    store->FRoot = FRoot;
    store->FWidth = FWidth;
    store->FDepth = FDepth;
    store->FHashVersion = FHashVersion;
    store->FConfigured = FConfigured;
    store->FEnabled = FEnabled;
    store->FReadOnly = true;
    return result;
}

void TxdmExternal::DeleteData(const std::string& id, Intf<ItcError>& error) {
    // Read-only is tested before enabled, so a clone of a store that is not enabled answers with
    // the read-only record.
    if (FReadOnly) {
        error = CoxdmError::CreateInstance(E_XDP_ReadOnlyDataStore, "", id);
        return;
    }
    if (!FEnabled) {
        error = CoxdmError::CreateInstance(E_XDM_ObjectNotEnabled, "Object not enabled");
        return;
    }
    std::error_code ec;
    fs::remove(FileName(id), ec); // a missing file is no failure
    error = CoxdmError::CreateInstance(S_XDP_DataDeleted, "", id);
}

void TxdmExternal::ReadBinary(const std::string& id, Intf<ImemReadOnly>& data, Intf<ItcError>& error) {
    // Cleared first, so that after a refusal the caller does not still hold the content of an
    // earlier read. Read-only stores pass, as only writing and deleting test that flag.
    data = nullptr;
    if (!FEnabled) {
        error = CoxdmError::CreateInstance(E_XDM_ObjectNotEnabled, "Object not enabled");
        return;
    }
    data = ReadFileBlock(FileName(id));
    error = CoxdmError::CreateInstance(S_XDP_DataRead, "[binary, external]", id);
}

void TxdmExternal::ReadText(const std::string& id, std::string& text, Intf<ItcError>& error) {
    text.clear();
    if (!FEnabled) {
        error = CoxdmError::CreateInstance(E_XDM_ObjectNotEnabled, "Object not enabled");
        return;
    }
    text = ReadFileBlock(FileName(id))->GetAsString();
    error = CoxdmError::CreateInstance(S_XDP_DataRead, "[text, external]", id);
}

void TxdmExternal::WriteBinary(const std::string& id, ImemReadOnly* data, Intf<ItcError>& error) {
    if (FReadOnly) {
        error = CoxdmError::CreateInstance(E_XDP_ReadOnlyDataStore, "", id);
        return;
    }
    if (!FEnabled) {
        error = CoxdmError::CreateInstance(E_XDM_ObjectNotEnabled, "Object not enabled");
        return;
    }
    // Null data writes an empty file; it does not remove the content.
    if (WriteFile(id, data ? data->GetAsString() : std::string(), error))
        error = CoxdmError::CreateInstance(S_XDP_WriteOK, "[binary, external]", id);
}

// The bytes go to the file unchanged and without any mark of their kind. Whether an identifier
// holds text or binary must be known from elsewhere, such as its data row.
void TxdmExternal::WriteText(const std::string& id, const std::string& text, Intf<ItcError>& error) {
    if (FReadOnly) {
        error = CoxdmError::CreateInstance(E_XDP_ReadOnlyDataStore, "", id);
        return;
    }
    if (!FEnabled) {
        error = CoxdmError::CreateInstance(E_XDM_ObjectNotEnabled, "Object not enabled");
        return;
    }
    if (WriteFile(id, text, error)) error = CoxdmError::CreateInstance(S_XDP_WriteOK, "[text, external]", id);
}

// ---- Factories

Intf<IxdmDataStore> CoxdmExternal::CreateInstance(const std::string& configuration) {
    auto* store = Rtl::New<TxdmExternal>();
    // The reference is taken before Configure and Open run, so that it is released again when one
    // of the throws below leaves the method.
    Intf<IxdmDataStore> result(static_cast<IxdmDataStore*>(store));
    Intf<ItcError> error;
    store->Configure(configuration, error);
    if (!Succeeded(error)) throw ExdmError(error.get());
    store->Open(error);
    if (!Succeeded(error)) throw ExdmError(error.get());
    return result;
}

// Reads, writes and deletes on this store answer with E_XDM_ObjectNotEnabled until Configure and
// Open have succeeded through IxdmExternal.
Intf<IxdmDataStore> CoxdmExternal::CreateInstance() {
    return Intf<IxdmDataStore>(static_cast<IxdmDataStore*>(Rtl::New<TxdmExternal>()));
}

} // namespace Vantor4
