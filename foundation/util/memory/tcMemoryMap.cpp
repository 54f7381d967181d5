/*
 * Maps a whole file into memory and keeps its descriptor open while the view exists. SetFileName
 * drops the old view, then opens, measures and maps the new file. The valid flag is set last, once
 * the view is in place.
 */
#include "foundation/util/memory/tcMemoryMap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

namespace BaseRuntime {

namespace {

std::string ExpandFileName(const std::string& name) {
    // The absolute path only serves the error messages; the file is opened by the name as given.
    std::error_code ec;
    const auto full = std::filesystem::absolute(name, ec);
    return ec ? name : full.lexically_normal().string();
}

} // namespace

TtcMemoryMapWin32::TtcMemoryMapWin32(bool readOnly) { FReadOnly = readOnly; }

TtcMemoryMapWin32::~TtcMemoryMapWin32() {
    // An exception leaving a destructor would end the program.
    try {
        TtcMemoryMapWin32::DestroyMapping();
    } catch (...) {
    }
}

void TtcMemoryMapWin32::SetFileName(const std::string& fileName) {
    if (fileName == FName) return;
    FName = fileName;
    DestroyMapping();
    CreateMapping();
}

void TtcMemoryMapWin32::CreateMapping() {
    DestroyMapping();
    FSize = 0;
    const std::string path = ExpandFileName(FName);
    // A writable shared view needs a descriptor opened for both reading and writing.
    FFileHandle = ::open(FName.c_str(), (FReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (FFileHandle < 0) {
        FFileHandle = InvalidHandle;
        Fail("CreateMapping", "Cannot open file " + path);
    }
    struct stat st {};
    if (::fstat(FFileHandle, &st) != 0) Fail("CreateMapping", "Could not obtain file size " + path);
    // Only regular files and devices have bytes to map; a folder or a pipe has no mapping.
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) Fail("CreateMapping", "Cannot create file mapping " + path);
    // Sizes are kept as signed 32-bit values, so this check must precede the cast: 2147483647
    // bytes pass, 2147483648 do not.
    if (st.st_size > INT32_MAX) Fail("CreateMapping", "Could not obtain file size " + path);
    if (st.st_size == 0) Fail("CreateMapping", "Windows cannot map an empty file " + path);
    FSize = static_cast<std::int32_t>(st.st_size);
    // With MAP_SHARED, writes through a writable view reach the file.
    void* view = ::mmap(nullptr, static_cast<std::size_t>(FSize), FReadOnly ? PROT_READ : PROT_READ | PROT_WRITE,
                        MAP_SHARED, FFileHandle, 0);
    if (view == MAP_FAILED) Fail("CreateMapping", "Cannot map view of file " + path);
    SetView(view, static_cast<std::size_t>(FSize));
    FValid = true;
}

void TtcMemoryMapWin32::DestroyMapping() {
    TtcCustomVirtualMemory::DestroyMapping();
    // Resetting the handle makes repeated calls harmless, which matters because SetFileName and
    // CreateMapping both call this.
    if (FFileHandle != InvalidHandle) {
        ::close(FFileHandle);
        FFileHandle = InvalidHandle;
    }
}

Rtl::Intf<ItcMemoryMap> CotcMemoryMap::CreateInstance(const std::string& fileName, bool readOnly) {
    Rtl::Intf<ItcMemoryMap> map(Rtl::New<TtcMemoryMapWin32>(readOnly));
    if (!fileName.empty()) map->SetFileName(fileName);
    return map;
}

} // namespace BaseRuntime
