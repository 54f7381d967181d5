// A stand-in installer carried by the setup program: it reads the set-up information file to find the
// installation medium and says where it would install from. The real installer is a product of its own.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main() {
    std::string folder;
    if (const char* dir = std::getenv("TN_SETUP_INFO_DIR"); dir && *dir) {
        folder = dir;
    } else if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        folder = std::string(data) + "/Thermion7";
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : "") + "/.local/share/Thermion7";
    }
    std::ifstream info(folder + "/SetupInfo.ini");
    std::string medium;
    if (!std::getline(info, medium)) {
        std::fprintf(stderr, "VKT_Setup: no set-up information in %s\n", folder.c_str());
        return 1;
    }
    std::printf("VKT_Setup: installing Thermion 7 from %s\n", medium.c_str());
    return 0;
}
