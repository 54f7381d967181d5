// Widget tests run on Qt's offscreen platform unless told otherwise, with a private runtime folder.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string runtimeFolder;
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        std::string folder = "/tmp/tn-gui-XXXXXX";
        if (mkdtemp(folder.data())) { // mode 0700
            runtimeFolder = folder;
            setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        }
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    if (!runtimeFolder.empty()) std::filesystem::remove_all(runtimeFolder, ignored);
    return result;
}
