#pragma once
// Test aids for the algorithm libraries: a library loaded by file name from the test executable's folder
// (started on load, stopped and unloaded when it goes), a function of a probe library of the tests, and array reference files written by GNU Octave
// scripts beside the tests (one line per array: name, number of dimensions, the sizes, then the values in
// storage order; "NaN" and "NA" read as NaN).

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/testsupport/TestData.h"

namespace TnTest {

class TAlgorithmLibrary {
public:
    explicit TAlgorithmLibrary(const std::string& base, bool start = true) : Base(base) {
        const auto path =
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("lib" + base + ".so");
        Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!Handle) throw std::runtime_error(dlerror());
        if (start) Start();
    }
    ~TAlgorithmLibrary() {
        if (Started) Stop();
        dlclose(Handle);
    }
    TAlgorithmLibrary(const TAlgorithmLibrary&) = delete;
    TAlgorithmLibrary& operator=(const TAlgorithmLibrary&) = delete;
    void Start() {
        Get<void (*)()>(Base + "Initialize")();
        Started = true;
    }
    void Stop() {
        Get<void (*)()>(Base + "Terminate")();
        Started = false;
    }
    template <class F> F Get(const std::string& name) const {
        void* p = dlsym(Handle, name.c_str());
        if (!p) throw std::runtime_error("missing export " + name);
        return reinterpret_cast<F>(p);
    }
    bool Has(const std::string& name) const { return dlsym(Handle, name.c_str()) != nullptr; }
    std::string Base;
    void* Handle = nullptr;
    bool Started = false;
};

// A function of a probe library of the tests beside the test executable (lib<name>.so), which stays loaded once
// asked for; nil when the library or the function is missing.
template <class F> F ProbeFunction(const std::string& library, const char* name) {
    static std::map<std::string, void*> handles;
    auto [at, added] = handles.try_emplace(library, nullptr);
    if (added) {
        const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("lib" + library + ".so");
        at->second = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    return at->second ? reinterpret_cast<F>(dlsym(at->second, name)) : nullptr;
}

struct TArrayRef {
    std::vector<std::size_t> Dims;
    std::vector<double> Values;
};

inline std::map<std::string, TArrayRef> LoadArrayReference(const std::string& file) {
    std::map<std::string, TArrayRef> refs;
    std::istringstream in(ReadFile(file));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string name;
        std::size_t nd = 0;
        if (!(l >> name >> nd)) continue;
        TArrayRef r;
        r.Dims.resize(nd);
        for (auto& d : r.Dims)
            l >> d;
        std::string v;
        while (l >> v)
            r.Values.push_back(v == "NaN" || v == "NA" ? std::nan("") : std::strtod(v.c_str(), nullptr));
        refs[name] = r;
    }
    return refs;
}

} // namespace TnTest
