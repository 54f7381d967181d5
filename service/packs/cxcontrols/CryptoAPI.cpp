/*
 * Computes MD2, MD4 and MD5 digests behind one untyped context. HashInit allocates the state for
 * the chosen type, HashUpdate feeds it bytes, and HashFinal writes the digest and frees the state.
 * The string, buffer and file functions run that sequence themselves, the file ones after
 * measuring the file first. A caller that drives a context by hand must end it with HashFinal or
 * HashAbort, or the state stays allocated.
 */
#include "service/packs/cxcontrols/CryptoAPI.h"

#include "service/packs/cxcontrols/MD.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace CXControls::CryptoAPI {

namespace {

std::uint32_t Run(std::uint32_t hashType, const void* buffer, std::size_t length, std::string& digest) {
    THashContext ctx;
    std::uint32_t r = HashInit(&ctx, hashType);
    if (r != HASH_NOERROR) return r;
    r = HashUpdate(&ctx, buffer, length);
    if (r != HASH_NOERROR) {
        HashAbort(&ctx);
        return r;
    }
    return HashFinal(&ctx, digest);
}

// The file's bytes from start, count of them, into the context; false for any failure to read them.
bool HashFileRange(THashContext* ctx, const std::string& fileName, std::int64_t start, std::int64_t count) {
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = lseek(fd, start, SEEK_SET) == start;
    std::uint8_t block[4096];
    for (std::int64_t done = 0; ok && done < count;) {
        const ssize_t n = read(fd, block, sizeof block);
        // A read interrupted by a signal has consumed nothing, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false; // failed, or the file ended before the range did
            break;
        }
        // The last block may hold more than the range needs. With count 5000 a full first read
        // gives 4096 bytes, and at most 904 of the next are hashed.
        const std::int64_t take = std::min<std::int64_t>(n, count - done);
        ok = HashUpdate(ctx, block, static_cast<std::size_t>(take)) == HASH_NOERROR;
        done += take;
    }
    close(fd);
    return ok;
}

bool FileSize(const std::string& fileName, std::int64_t& size) {
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // A folder can be opened for reading too, so the type is checked; anything but a regular file
    // is refused, and the callers answer HASH_FO_ERROR.
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    size = st.st_size;
    return ok;
}

// Hashes count bytes from offset from. A count of zero or less skips the file and finishes the
// fresh context, which yields the digest of no bytes. The file is opened anew here, so one that
// has shrunk since it was measured ends in HASH_FR_ERROR.
std::uint32_t HashRange(std::uint32_t hashType, const std::string& fileName, std::int64_t from, std::int64_t count,
                        std::string& digest) {
    THashContext ctx;
    std::uint32_t r = HashInit(&ctx, hashType);
    if (r != HASH_NOERROR) return r;
    if (count > 0 && !HashFileRange(&ctx, fileName, from, count)) {
        HashAbort(&ctx);
        return HASH_FR_ERROR;
    }
    return HashFinal(&ctx, digest);
}

} // namespace

std::uint32_t HashInit(THashContext* ctx, std::uint32_t hashType) {
    if (!ctx) return HASH_NIL_CONTEXT;
    // The type is kept because Context is a void pointer: HashUpdate, HashFinal and HashAbort cast
    // by it, so it must not change while a state is held.
    ctx->HashType = hashType;
    switch (hashType) {
    case HashTypeMD2: {
        auto* s = new MD::TMD2CTX;
        MD::MD2Init(*s);
        ctx->Context = s;
        return HASH_NOERROR;
    }
    // MD4 and MD5 share one state type and start values; they part only in the transform passed
    // later.
    case HashTypeMD4:
    case HashTypeMD5: {
        auto* s = new MD::TMD4Ctx;
        MD::MDInit(*s);
        ctx->Context = s;
        return HASH_NOERROR;
    }
    default:
        return HASH_UNK_TYPE;
    }
}

std::uint32_t HashUpdate(THashContext* ctx, const void* buffer, std::size_t length) {
    if (!ctx) return HASH_NIL_CONTEXT;
    if (!ctx->Context) return HASH_INV_CONTEXT;
    switch (ctx->HashType) {
    case HashTypeMD2:
        MD::MD2Update(*static_cast<MD::TMD2CTX*>(ctx->Context), buffer, length);
        return HASH_NOERROR;
    case HashTypeMD4:
        MD::MDUpdate(*static_cast<MD::TMD4Ctx*>(ctx->Context), buffer, length, MD::MD4Transform);
        return HASH_NOERROR;
    case HashTypeMD5:
        MD::MDUpdate(*static_cast<MD::TMD4Ctx*>(ctx->Context), buffer, length, MD::MD5Transform);
        return HASH_NOERROR;
    default:
        return HASH_UNK_TYPE;
    }
}

std::uint32_t HashFinal(THashContext* ctx, std::string& digest) {
    if (!ctx) return HASH_NIL_CONTEXT;
    if (!ctx->Context) return HASH_INV_CONTEXT;
    switch (ctx->HashType) {
    case HashTypeMD2:
        digest = MD::MD2Final(*static_cast<MD::TMD2CTX*>(ctx->Context));
        break;
    case HashTypeMD4:
        digest = MD::MDFinal(*static_cast<MD::TMD4Ctx*>(ctx->Context), MD::MD4Transform);
        break;
    case HashTypeMD5:
        digest = MD::MDFinal(*static_cast<MD::TMD4Ctx*>(ctx->Context), MD::MD5Transform);
        break;
    default:
        return HASH_UNK_TYPE;
    }
    // The state is spent once the digest is out. Context becomes null, so a further HashUpdate or
    // HashFinal answers HASH_INV_CONTEXT.
    HashAbort(ctx);
    return HASH_NOERROR;
}

void HashAbort(THashContext* ctx) {
    if (!ctx || !ctx->Context) return;
    if (ctx->HashType == HashTypeMD2)
        delete static_cast<MD::TMD2CTX*>(ctx->Context);
    else
        delete static_cast<MD::TMD4Ctx*>(ctx->Context);
    ctx->Context = nullptr;
}

std::uint32_t HashStr(std::uint32_t hashType, const std::string& s, std::string& digest) {
    return Run(hashType, s.data(), s.size(), digest);
}

std::uint32_t HashBuf(std::uint32_t hashType, const void* buffer, std::size_t length, std::string& digest) {
    return Run(hashType, buffer, length, digest);
}

std::uint32_t HashFile(std::uint32_t hashType, const std::string& fileName, std::string& digest) {
    std::int64_t size = 0;
    if (!FileSize(fileName, size)) return HASH_FO_ERROR;
    return HashRange(hashType, fileName, 0, size, digest);
}

std::uint32_t HashFilePartial(std::uint32_t hashType, const std::string& fileName, std::int64_t fromPos,
                              std::int64_t toPos, std::string& digest) {
    std::int64_t size = 0;
    if (!FileSize(fileName, size)) return HASH_FO_ERROR;
    // Clamps to the last byte: for a file of 10 bytes, 4 to 20 becomes 4 to 9, and the count below
    // is 9 - 4 + 1 = 6. An empty file gives toPos -1 and so a count of at most zero.
    if (size <= toPos) toPos = size - 1;
    if (fromPos < 0) return HASH_FR_ERROR;
    return HashRange(hashType, fileName, fromPos, toPos - fromPos + 1, digest);
}

std::uint32_t EnumHashTypes(std::uint32_t* types, std::uint32_t count) {
    static const std::uint32_t all[3] = {HashTypeMD2, HashTypeMD4, HashTypeMD5};
    const std::uint32_t n = count < 3 ? count : 3;
    for (std::uint32_t i = 0; i < n; ++i) types[i] = all[i];
    return n;
}

std::string HashErrorToStr(std::uint32_t code) {
    switch (code) {
    case HASH_NOERROR:
        return "No error";
    case HASH_UNK_TYPE:
        return "Unknown hash type";
    case HASH_NIL_CONTEXT:
        return "Hash context is null";
    case HASH_INV_CONTEXT:
        return "Invalid hash context";
    case HASH_FR_ERROR:
        return "Could not read file";
    case HASH_FO_ERROR:
        return "Could not open file";
    case HASH_TEST_FAILED:
        return "Hash test failed";
    default:
        return "Unknown error";
    }
}

} // namespace CXControls::CryptoAPI
