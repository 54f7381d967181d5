// Replays a fuzz target's corpus without a fuzzer: every file named, and every file of every folder named (sorted
// by name, not recursing), goes once through the target's entry, after its one-time setup if it has one. A fault
// ends the process as it ends a fuzzing run; a corpus that cannot be read is a failure too, so that a moved folder
// never passes quietly. The target's temporary files (a store, file sets) go to a folder of the replay's own,
// removed when the process ends.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

std::string& PrivateTemp() {
    static std::string folder;
    return folder;
}

// Makes TMPDIR a fresh folder, removed at exit after whatever the target set up to run at exit (a store that
// closes): handlers run in the reverse order of their registration, and this one comes first.
void UsePrivateTemp() {
    std::string pattern = (fs::temp_directory_path() / "fuzzreplay-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    PrivateTemp() = pattern;
    ::setenv("TMPDIR", pattern.c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(PrivateTemp(), ignored);
    });
}

bool ReadFile(const fs::path& file, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder or file>...\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg(argv[i]);
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            std::vector<fs::path> found;
            for (const auto& entry : fs::directory_iterator(arg, ec))
                if (entry.is_regular_file(ec)) found.push_back(entry.path());
            if (ec) {
                std::fprintf(stderr, "cannot list %s: %s\n", arg.c_str(), ec.message().c_str());
                return 1;
            }
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(arg, ec)) {
            files.push_back(arg);
        } else {
            std::fprintf(stderr, "no corpus at %s\n", arg.c_str());
            return 1;
        }
    }
    UsePrivateTemp();
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    // The empty input first, as a fuzzing run starts with it (at an address, as the fuzzer gives it).
    const std::uint8_t none = 0;
    LLVMFuzzerTestOneInput(&none, 0);
    std::vector<std::uint8_t> bytes;
    for (const fs::path& file : files) {
        if (!ReadFile(file, bytes)) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        std::fprintf(stderr, "%s (%zu bytes)\n", file.c_str(), bytes.size());
        // A copy of exactly the input's size, so that a read past its end meets no slack of the vector.
        const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size() ? bytes.size() : 1]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        LLVMFuzzerTestOneInput(exact.get(), bytes.size());
    }
    std::printf("%zu inputs replayed\n", files.size());
    return 0;
}
