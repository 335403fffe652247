// The UI tests need one QApplication for the whole run, on the offscreen platform unless the
// caller chose another platform.

#include <QApplication>
#include <QByteArray>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// The offscreen platform's own screen is 800 x 600, smaller than the editor's first window; a
// screen the size of a common desktop one lets the window start at its stored size, so the
// tests that mean to exceed the screen are the only ones that do.
std::string offscreenConfig() {
    const auto path =
        std::filesystem::temp_directory_path() /
        ("tintwell-offscreen-" + std::to_string(QCoreApplication::applicationPid()) + ".json");
    std::ofstream(path) << R"({"screens": [{"name": "Desktop", "x": 0, "y": 0,)"
                           R"( "width": 1920, "height": 1200, "logicalDpi": 96,)"
                           R"( "logicalBaseDpi": 96, "dpr": 1}]})";
    return path.string();
}

}  // namespace

int main(int argc, char** argv) {
    std::string config;
    // The caller chooses with QT_QPA_PLATFORM or, where that cannot reach the program (Wine
    // passes no QT_ variable on to Windows programs), with -platform.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    bool chosen = platform && std::string(platform) != "offscreen";
    for (int i = 1; i < argc; ++i) chosen = chosen || std::string(argv[i]) == "-platform";
    if (!chosen) {
        config = offscreenConfig();
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString("offscreen:configfile=" + config));
    }
#if defined(_WIN32)
    // The file and colour dialogs would be the system's own, which a test cannot drive through
    // Qt's widgets; the tests drive Qt's, which the editor shares all its other code with.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
#endif
    QApplication app(argc, argv);
    if (!config.empty()) std::filesystem::remove(config);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
