// Writes the command specification files of the R&D pages from the command tables into the folder given (by
// default the program's own), where the service programs read them. The build runs it beside the programs.

#include "platform/rtl/Packages.h"
#include "service/workbench/commands/SpecificationFiles.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: CommandSpecifications [FOLDER]\n");
        return 2;
    }
    try {
        const std::string folder = argc == 2 ? argv[1] : Rtl::ProgramFolder();
        for (const std::string& name : CommandWorkbench::WriteSpecificationFiles(folder))
            std::printf("%s/%s\n", folder.c_str(), name.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "CommandSpecifications: %s\n", e.what());
        return 1;
    }
}
