// The prompter's save options and colour dialog, through the scripted stand-in and the real
// dialogs.

#include "shell/QtPrompter.h"
#include "shell/RealDialogs.h"
#include "shell/ShellFixture.h"

namespace tintwell::testing {
namespace {

class PrompterTest : public ShellTest {};

// The prompter counts these entries from 1 and chooseTypeAndName from 0, so the bitmap type is 1
// in one call and 0 in the other.
const std::vector<FileFilter> BitmapFilters = {{"Windows Bitmap (*.bmp)", "*.bmp"},
                                               {"All Files", "*"}};

TEST_F(PrompterTest, RealSaveDialogAddsTheDefaultExtensionAndAsksBeforeReplacing) {
    QtPrompter real;
    bool asksItself = false;
    QString suffix;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        asksItself = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        suffix = dialog->defaultSuffix();
        // The typed name is relative, so the folder has to be set first for the path to end up in
        // the test's own directory.
        dialog->setDirectory(QString::fromStdString(dir.path().string()));
        chooseTypeAndName(dialog, 0, QStringLiteral("result"));
    });
    auto choice = real.saveFile(BitmapFilters, 1, SaveOptions{"bmp", true});
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->path, dir.file("result.bmp"));
    EXPECT_EQ(choice->filterIndex, 1);
    EXPECT_TRUE(asksItself);
    EXPECT_EQ(suffix, "bmp");

    // Without options the name stays as typed and the caller asks.
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        asksItself = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        dialog->setDirectory(QString::fromStdString(dir.path().string()));
        chooseTypeAndName(dialog, 1, QStringLiteral("plain"));
    });
    // Overloads and default arguments are looked up in the static type, so the call without
    // options goes through a base class reference.
    choice = static_cast<Prompter&>(real).saveFile(BitmapFilters, 1);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->path, dir.file("plain"));
    EXPECT_FALSE(asksItself);
}

TEST_F(PrompterTest, ScriptedPrompterAnswersTheColourDialogAndKeepsWhatItWasGiven) {
    std::array<Rgb, 16> custom{};
    // Each slot differs in all its channels from the others, as slot 5 with 5, 10, 15, so a
    // swapped slot or channel shows in the comparison. The largest value is 45, well within a
    // byte.
    for (size_t k = 0; k < 16; ++k) custom[k] = Rgb{uint8_t(k), uint8_t(2 * k), uint8_t(3 * k)};
    // The answers are used up in order: the first call gets the colour, the second gets nullopt,
    // which stands for Cancel.
    prompter.answerColor(Rgb{9, 8, 7}).answerColor(std::nullopt);
    EXPECT_EQ(prompter.chooseColor(Rgb{200, 90, 30}, custom), (Rgb{9, 8, 7}));
    EXPECT_EQ(prompter.lastColorInitial(), (Rgb{200, 90, 30}));
    EXPECT_EQ(prompter.lastCustomColors(), custom);
    EXPECT_EQ(prompter.chooseColor(Rgb{1, 1, 1}, custom), std::nullopt);  // Cancel

    prompter.answerSave(SaveChoice{"x.bmp", 1});
    EXPECT_TRUE(prompter.saveFile(BitmapFilters, 1, SaveOptions{"bmp", true}));
    EXPECT_EQ(prompter.lastSaveOptions().defaultExtension, "bmp");
    EXPECT_TRUE(prompter.lastSaveOptions().confirmOverwrite);
}

}  // namespace
}  // namespace tintwell::testing
