// The preferences key on QSettings, and the settings the window stores when it goes away.

#include <QSettings>

#include "formats/ui/FileFlows.h"
#include "pagekit/PaletteTab.h"
#include "platform/QtRegistryKey.h"
#include "shell/ShellFixture.h"

namespace tintwell::testing {
namespace {

using T = RegistryKey::Type;

// Writing an INI file goes through QTemporaryFile, which crashes in the test programs under
// Wine (inside QRandomGenerator); on Windows the editor keeps its preferences in the registry
// (WindowsRegistryTest.cpp) and never writes this file.
#if defined(_WIN32)
#define SKIP_WRITING_INI_ON_WINDOWS() \
    GTEST_SKIP() << "writing an INI file through QTemporaryFile crashes under Wine"
#else
// Expands to nothing here, so the test runs. In the other branch GTEST_SKIP returns from the test
// body, which is why the macro stands first, before any key is created.
#define SKIP_WRITING_INI_ON_WINDOWS()
#endif

TEST(QtRegistryKey, ValuesKeepTheirExactLengthAndOversizedOnesReadAsAbsent) {
    SKIP_WRITING_INI_ON_WINDOWS();
    TempDir dir;
    const QString ini = QString::fromStdString(dir.file("4.conf"));
    {
        // The writing key lives in its own block and is gone before the second key is made, so the
        // values below are read by a separate object.
        QtRegistryKey key(ini);
        key.set("Blank", T::Binary, {1, 2, 3});
        key.set("Long", T::Binary, {1, 2, 3, 4});
        key.set("Window width", T::Dword, {0x68, 0x03, 0, 0});
        key.set("Big", T::Dword, {0xFF, 0xFF, 0xFF, 0xFF});
        key.sync();
    }
    QtRegistryKey key(ini);
    EXPECT_EQ(key.query("Blank", 3), (std::vector<uint8_t>{1, 2, 3}));
    // The second argument is the largest length accepted. Four stored bytes do not fit a limit of
    // 3, and the answer is absent, not the first three bytes; the next line shows that a limit of
    // exactly 4 is enough.
    EXPECT_EQ(key.query("Long", 3), std::nullopt);
    EXPECT_EQ(key.query("Long", 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(key.query("Window width", 4), (std::vector<uint8_t>{0x68, 0x03, 0, 0}));
    // A DWORD takes four bytes, so a limit of 1 is too small for it whatever its value.
    EXPECT_EQ(key.query("Window width", 1), std::nullopt);
    // All 32 bits are set, which checks that a value above the signed range survives the trip
    // through text.
    EXPECT_EQ(key.query("Big", 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(key.query("Missing", 4), std::nullopt);
}

TEST(QtRegistryKey, HandEditedValuesThatAreNotOursReadAsAbsent) {
    TempDir dir;
    const std::string path = dir.file("4.conf");
    // The file is written as plain text and not through QSettings, so this test needs no skip. In
    // the INI format %20 stands for a space in a key name, which is why the queries below use
    // spaces.
    writeFile(path, std::string("[General]\nPalette%20size=lots\nColor%20mode=-3\n"
                                "Effect=99999999999\nWindow%20width=-1\n"));
    QtRegistryKey key(QString::fromStdString(path));
    EXPECT_EQ(key.query("Palette size", 4), std::nullopt);
    EXPECT_EQ(key.query("Color mode", 1), std::nullopt);
    // 99999999999 is above 4294967295, the largest value 32 bits can hold.
    EXPECT_EQ(key.query("Effect", 4), std::nullopt);
    // A negative number is the registry's way of showing a DWORD with its top bit set.
    EXPECT_EQ(key.query("Window width", 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    Settings s;
    EXPECT_EQ(loadSettings(&key, 96, s).width, 436);  // -1 is below the minimum
    // The window size is returned separately, so raising the width to its minimum leaves the
    // settings equal to their defaults.
    EXPECT_EQ(s, Settings{});
}

class StoredSettingsTest : public ShellTest {
  protected:
    // Left empty so that each test can call start() with its own key; the base version would
    // already have opened a window. The base TearDown still runs.
    void SetUp() override {}
};

TEST_F(StoredSettingsTest, ClosingStoresEveryValueWithTheOuterSizeAndTheyReadBack) {
    SKIP_WRITING_INI_ON_WINDOWS();
    const QString ini = QString::fromStdString(dir.file("4.conf"));
    // Held by pointer so it can be destroyed midway. It has to outlive the window, which stores
    // its values in this key.
    auto key = std::make_unique<QtRegistryKey>(ini);
    start(96, key.get());
    settings().blank = Rgb{10, 20, 30};
    settings().paletteSize = 77;
    window->resize(900, 700);
    // Read while the window still exists, as stop() destroys it.
    const WindowSize outer = window->outerSize();  // the frame included
    ASSERT_GE(outer.width, 900);
    window->close();
    stop();
    // The order matters: the window is gone, its values are flushed to the file, and then the key
    // is released before the file is read by others.
    key->sync();
    key.reset();

    QSettings raw(ini, QSettings::IniFormat);
    // Most of these were not touched by the test, so this checks that values still at their
    // default are written too.
    for (const char* name : {"Blank", "Windows colors", "RGB levels", "Color mode", "Effect",
                             "Selection mode", "Window width", "Window height", "Palette size"})
        EXPECT_TRUE(raw.contains(QString::fromUtf8(name))) << name;

    QtRegistryKey reread(ini);
    Settings s;
    EXPECT_EQ(loadSettings(&reread, 96, s), outer);
    EXPECT_EQ(s.blank, (Rgb{10, 20, 30}));
    EXPECT_EQ(s.paletteSize, 77);
    start(96, &reread);
    EXPECT_EQ(window->outerSize(), outer);
    // The key is a local of this test and would be destroyed before TearDown runs, so the window
    // using it is stopped here.
    stop();
}

TEST_F(StoredSettingsTest, ClosingWithAModifiedPaletteAsksAndNoStillCloses) {
    start(96);
    prompter.answerNewPalette({16, 0, 1, 1, 1});
    command(1);
    prompter.answerYesNoCancel(Answer::No);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(document(), nullptr);
    // Checked before TearDown destroys the window, so closing it was enough to store the values.
    EXPECT_EQ(registry.values().count("Window width"), 1u);
}

class HighDpiTest : public ShellTest {
  protected:
    // 144 dpi is one and a half times 96, so lengths are expected at 1.5 times their value at 96
    // dpi.
    void SetUp() override { start(144); }
};

TEST_F(HighDpiTest, LengthsScaleWithTheDpi) {
    // 872 x 752 at 96 dpi becomes 1308 x 1128, and the 436 x 376 minimum becomes 654 x 564.
    EXPECT_EQ(window->outerSize(), (WindowSize{1308, 1128}));
    EXPECT_EQ(window->minimumOuterSize(), (WindowSize{654, 564}));
    EXPECT_GE(processObjects().statusBar->partRight(0), 120);
    EXPECT_GE(processObjects().statusBar->partRight(1), 240);
    EXPECT_GE(processObjects().statusBar->partRight(2), 588);
    EXPECT_EQ(processObjects().uiFont.pixelSize(), 18);
    intro()->resize(600, 400);
    // Offsets from the centre (300, 200) and the button size all scale: 176, 80 and 64 at 96 dpi
    // become 264, 120 and 96.
    EXPECT_EQ(intro()->button(IntroUI::BlankButton)->geometry(),
              QRect(300 - 264, 200 - 120, 96, 96));
    EXPECT_EQ(intro()->button(IntroUI::OpenButton)->geometry().topLeft(),
              QPoint(300 - 48, 200 + 24));

    loadPaletteFile(pageContext(), jascFile("p.pal", 16));
    const QRect r = tabs()->tabControl()->geometry();
    EXPECT_EQ(r.topLeft(), QPoint(6, 6));
    auto* grid = dynamic_cast<PaletteTab*>(tabs()->page(0));
    EXPECT_EQ(grid->margin(), 15);
}

}  // namespace
}  // namespace tintwell::testing
