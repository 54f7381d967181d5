/*
 * Provides read-write memory that processes share by name, or an anonymous mapping when the name
 * is empty. Name and size are set first; then CreateMapping makes or opens the object, or Attach
 * opens an existing one, and both finish in MapView. Changing the name or size drops the mapping
 * without making a new one. The instance that created a named object also removes the name.
 */
#include "foundation/util/memory/tcSharedMemory.h"

#include "platform/core/Format.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace BaseRuntime {

TtcSharedMemory::~TtcSharedMemory() {
    try {
        TtcSharedMemory::DestroyMapping();
    } catch (...) {
    }
}

std::string TtcSharedMemory::SystemName(const std::string& name) {
    std::string s = "/" + name;
    // The loop starts at 1 to keep the leading slash, the only one a portable name may have: "a/b"
    // becomes "/a_b".
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i] == '/' || s[i] == '\\') s[i] = '_';
    return s;
}

void TtcSharedMemory::SetName(const std::string& name) {
    if (name == FName) return;
    // This comes before the name changes because DestroyMapping unlinks the object by the old
    // FName.
    DestroyMapping();
    FName = name;
}

void TtcSharedMemory::SetSize(std::int32_t size) {
    if (size == FSize) return;
    DestroyMapping();
    FSize = size;
}

void TtcSharedMemory::MapView(int handle, const char* failText) {
    // A negative handle asks for anonymous memory. A size of zero or less skips mmap and takes the
    // failure path.
    void* view = FSize > 0 ? ::mmap(nullptr, static_cast<std::size_t>(FSize), PROT_READ | PROT_WRITE,
                                    handle < 0 ? MAP_SHARED | MAP_ANONYMOUS : MAP_SHARED, handle, 0)
                           : MAP_FAILED;
    if (view == MAP_FAILED) Fail("CreateMapping", Core::Format(failText, {FName}));
    SetView(view, static_cast<std::size_t>(FSize));
    FValid = true;
}

void TtcSharedMemory::CreateMapping() {
    DestroyMapping();
    if (FSize <= 0) Fail("CreateMapping", Core::Format("Cannot create shared memory block \"%s\"", {FName}));
    if (FName.empty()) {
        MapView(-1, "Cannot map shared memory \"%s\"");
        return;
    }
    const std::string sys = SystemName(FName);
    // O_EXCL makes creation distinguishable from opening, so FOwnsName is set only by the instance
    // that made the object.
    int fd = ::shm_open(sys.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        FOwnsName = true;
    } else if (errno == EEXIST) {
        fd = ::shm_open(sys.c_str(), O_RDWR | O_CLOEXEC, 0600); // a block of that name is opened instead
    }
    if (fd < 0) Fail("CreateMapping", Core::Format("Cannot create shared memory block \"%s\"", {FName}));
    FMappingHandle = fd;
    struct stat st {};
    // A fresh object is empty: give it its size (the pages read as zeros). An existing one keeps its bytes
    // and grows when it is smaller than this view.
    if (::fstat(fd, &st) != 0 || (st.st_size < FSize && ::ftruncate(fd, FSize) != 0))
        Fail("CreateMapping", Core::Format("Cannot create shared memory block \"%s\"", {FName}));
    MapView(fd, "Cannot map shared memory \"%s\"");
}

void TtcSharedMemory::Attach() {
    DestroyMapping();
    // Without O_CREAT a missing block is an error, and an empty name fails too, as anonymous
    // memory has no name to attach to.
    const int fd = FName.empty() ? -1 : ::shm_open(SystemName(FName).c_str(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) Fail("CreateMapping", Core::Format("Cannot attach to shared memory block \"%s\"", {FName}));
    FMappingHandle = fd;
    // Mapping beyond the end of the object would fault on first touch: refuse a view larger than the block.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < FSize)
        Fail("CreateMapping", Core::Format("Cannot map shared memory \"%s\"", {FName}));
    MapView(fd, "Cannot map shared memory \"%s\"");
}

void TtcSharedMemory::DestroyMapping() {
    TtcCustomVirtualMemory::DestroyMapping();
    // Unlinking removes only the name: processes that already mapped the object keep their memory,
    // but a later Attach no longer finds it.
    if (FOwnsName) {
        ::shm_unlink(SystemName(FName).c_str());
        FOwnsName = false;
    }
}

Rtl::Intf<ItcSharedMemory> CotcSharedMemory::CreateInstance(const std::string& aName, std::uint32_t aSize) {
    auto* block = Rtl::New<TtcSharedMemory>();
    Rtl::Intf<ItcSharedMemory> result(block);
    block->SetName(aName);
    // The cap keeps the cast from going negative: 3000000000 becomes 2147483647. Nothing is mapped
    // yet; the caller still has to call CreateMapping or Attach.
    block->SetSize(static_cast<std::int32_t>(std::min<std::uint32_t>(aSize, INT32_MAX)));
    return result;
}

} // namespace BaseRuntime
