// Loading a language: SetLanguage over a folder of 20 language files holding 20,000 entries in all.
#include "service/framework/localisation/LanguageManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// MakeFolder writes the language files into a folder named after the process id, and the benchmark
// points one manager at it. Each iteration then sets the same language again, and the folder is
// deleted after the loop. Every file names the language "German", the name SetLanguage is given.
std::string MakeFolder() {
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("language-bench-" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::create_directories(folder);
    for (int f = 0; f < 20; ++f) {
        std::ofstream out(folder + "lang" + std::to_string(100 + f) + ".xml", std::ios::binary);
        out << "<LANGUAGE>\n <LANGATTRIB LANGUAGEEN=\"German\" LANGUAGEABB=\"DE\"/>\n <FILEATTRIB TITLE=\"Service\"/>\n";
        // 20 files of 10 sets of 100 entries make the 20,000; the file and set numbers keep the
        // names apart, from "TForm0_0" to "TForm19_9".
        for (int s = 0; s < 10; ++s) {
            out << " <SET NAME=\"TForm" << f << "_" << s << "\"/>\n";
            for (int e = 0; e < 100; ++e)
                out << "  <ENTRY ID=\"Control" << e << ".Caption\" VALUE=\"Text " << f << " " << s << " " << e
                    << "\"/>\n";
        }
        out << "</LANGUAGE>\n";
    }
    return folder;
}

void BM_SetLanguage20Files(benchmark::State& state) {
    const std::string folder = MakeFolder();
    LanguageKit::TMLFLanguageManager manager;
    manager.SetXMLLocation(folder);
    for (auto _ : state) {
        manager.SetLanguage("German");
        benchmark::DoNotOptimize(manager.GetCurrentLanguage()->GetCount());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SetLanguage20Files)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
