// The new-palette dialog, the create-from-image dialog, the About box, the menu tables and the
// clipboard formats, on real widgets.

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include "formats/ui/CreateFromImageDialog.h"
#include "formats/ui/FileFlows.h"
#include "formats/ui/PaletteClipboard.h"
#include "generate/ui/NewPaletteDialog.h"
#include "platform/Clipboard.h"
#include "shell/AboutDialog.h"
#include "shell/ShellFixture.h"

namespace tintwell::testing {
namespace {

// Drives real dialogs, menus and clipboard calls and checks both what they return and what they
// leave in the settings. Dialog tests set or type values into the widgets, press a button, then
// read result() or choice(). Where the code under test asks something through the prompter, the
// answer is scripted before the step that triggers it, because the question is raised inside that
// step. The clipboard tests are plain TESTs without the fixture: they share one process-wide
// clipboard, so they put their own content there before reading it back, partly from BMP bytes
// built by hand.
class DialogTest : public ShellTest {};

// The three modes differ in which controls exist, so accessors for absent controls return null and
// minimum() is empty in SizeOnly mode. Callers have to test for that before using them.
TEST_F(DialogTest, NewPaletteCaptionsAndMinimumPerMode) {
    Settings& s = settings();
    NewPaletteDialog sizeOnly(NewPaletteMode::SizeOnly, s, pageContext(), nullptr);
    EXPECT_EQ(sizeOnly.windowTitle(), "Palette size");
    EXPECT_EQ(sizeOnly.windowsColorsBox(), nullptr);
    EXPECT_FALSE(sizeOnly.minimum().has_value());

    NewPaletteDialog blank(NewPaletteMode::WithWindowsColors, s, pageContext(), nullptr);
    EXPECT_EQ(blank.windowTitle(), "New palette properties");
    EXPECT_EQ(blank.levelField(0), nullptr);

    NewPaletteDialog rgb(NewPaletteMode::WithLevels, s, pageContext(), nullptr);
    // The comparison is relative to the mode without level fields, so it checks the room added for
    // the levels and not an absolute height.
    EXPECT_EQ(rgb.height(), blank.height() + 80);
    EXPECT_EQ(rgb.levelField(0)->value(), 6);
    EXPECT_EQ(rgb.levelField(1)->value(), 7);
    // The minimum is the product of the levels: 6 * 7 = 42 for the first two channels, times 6 for
    // the third gives 252.
    EXPECT_EQ(rgb.minimum()->text, "(min. 252)");
    rgb.windowsColorsBox()->setChecked(true);
    // Ticking the box adds the 20 Windows colors, 252 + 20 = 272. That is more than the stored
    // size of 256, so aboveSize turns true without OK being pressed.
    EXPECT_EQ(rgb.minimum()->minimum, 272);
    EXPECT_TRUE(rgb.minimum()->aboveSize);
}

TEST_F(DialogTest, NewPaletteOkRefusesTooSmallASizeAndStaysOpen) {
    Settings& s = settings();
    NewPaletteDialog dialog(NewPaletteMode::WithWindowsColors, s, pageContext(), nullptr);
    dialog.show();
    dialog.sizeField()->setValue(16);
    dialog.windowsColorsBox()->setChecked(true);
    EXPECT_TRUE(dialog.minimum()->aboveSize);
    // Has to be scripted before the click, since the error is raised while the click is being
    // handled.
    prompter.expectError();
    dialog.okButton()->click();
    EXPECT_EQ(prompter.last().text,
              "The chosen palette size is not large enough to contain the Windows colors.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result().size, 0);
    EXPECT_EQ(s.windowsColors, 1);  // stored before the check
    EXPECT_EQ(s.paletteSize, 16);

    // Without the box the minimum no longer exceeds 16, so the second click on the same dialog
    // goes through and fills result().
    dialog.windowsColorsBox()->setChecked(false);
    dialog.okButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result().size, 16);
    EXPECT_EQ(dialog.result().windowsColors, 0);
}

// A size of zero is how a caller recognises a cancelled dialog. The 40 set in the field must not
// reach the settings either, which keep 256.
TEST_F(DialogTest, NewPaletteCancelLeavesSizeZero) {
    NewPaletteDialog dialog(NewPaletteMode::SizeOnly, settings(), pageContext(), nullptr);
    dialog.show();
    dialog.sizeField()->setValue(40);
    dialog.cancelButton()->click();
    EXPECT_EQ(dialog.result().size, 0);
    EXPECT_EQ(settings().paletteSize, 256);
}

// Typed as a user does, over the selected stored value: the last digit that takes the number
// past the range must not be dropped (2000 read as 200).
void typeOver(QSpinBox* field, const char* text) {
    // Focus and selection come first so that the keystrokes replace the old number. Without the
    // selection, typing 2000 would add digits to the stored value.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromLatin1(text));
}

TEST_F(DialogTest, ANumberTypedPastTheTopOfAFieldIsReadAsTheTop) {
    struct Case {
        const char* typed;
        int32_t size;
    };
    // The field's range is 1 to 1024. The twenty-digit number does not fit even a 64-bit integer,
    // so a plain conversion would fail; it still has to count as too large and give 1024. 1000
    // checks that a four-digit value in range is left alone, and 0 checks the lower end.
    for (const Case& c : {Case{"2000", 1024}, Case{"99999999999999999999", 1024},
                          Case{"1000", 1000}, Case{"0", 1}}) {
        SCOPED_TRACE(c.typed);
        NewPaletteDialog dialog(NewPaletteMode::SizeOnly, settings(), pageContext(), nullptr);
        dialog.show();
        typeOver(dialog.sizeField(), c.typed);
        // The text stays exactly as typed, out of range or not. The limit is applied when the
        // value is read, which is why the next check looks at the result and not at the field.
        EXPECT_EQ(dialog.sizeField()->text(), QString::fromLatin1(c.typed));
        dialog.okButton()->click();
        EXPECT_EQ(dialog.result().size, c.size);

        // The image dialog gets the same input. Reducing reports the chosen size as a negative
        // number, so a typed 2000 comes back as -1024.
        CreateFromImageDialog fromImage(3000, settings(), 96, processObjects().uiFont, nullptr);
        fromImage.show();
        typeOver(fromImage.sizeField(), c.typed);
        fromImage.reduceButton()->click();
        EXPECT_EQ(fromImage.choice(), -c.size);
    }

    // The values are picked so that OK is accepted: 300 is read as 256, and 256 * 2 * 2 = 1024
    // just fits the chosen size. A larger level count in either other channel would push the
    // minimum above the top size.
    NewPaletteDialog levels(NewPaletteMode::WithLevels, settings(), pageContext(), nullptr);
    levels.show();
    typeOver(levels.sizeField(), "1024");
    typeOver(levels.levelField(0), "300");
    for (int channel : {1, 2}) typeOver(levels.levelField(channel), "2");
    levels.okButton()->click();
    EXPECT_EQ(levels.result().size, 1024);
    EXPECT_EQ(levels.result().redLevels, 256);
}

// choice() packs three outcomes into one number: negative for reducing to that many entries,
// positive for using all colours, and zero when the dialog was closed without a choice.
TEST_F(DialogTest, CreateFromImageEnablesUseAllFromTheColourCountUp) {
    Settings& s = settings();
    CreateFromImageDialog dialog(300, s, 96, processObjects().uiFont, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Create from image");
    EXPECT_EQ(dialog.sizeField()->value(), 256);
    EXPECT_FALSE(dialog.useAllButton()->isEnabled());
    // The limit is inclusive: an image of 300 colours fits a palette of 300, while 299 disables
    // the button again.
    dialog.sizeField()->setValue(300);
    EXPECT_TRUE(dialog.useAllButton()->isEnabled());
    dialog.sizeField()->setValue(299);
    EXPECT_FALSE(dialog.useAllButton()->isEnabled());
    dialog.reduceButton()->click();
    EXPECT_EQ(dialog.choice(), -299);
    EXPECT_EQ(s.paletteSize, 299);

    // The dialog above stored 299 as the palette size, which already covers a single colour, so
    // the button is enabled from the start.
    CreateFromImageDialog one(1, s, 96, processObjects().uiFont, nullptr);
    EXPECT_TRUE(one.useAllButton()->isEnabled());
    one.sizeField()->setValue(1);
    one.useAllButton()->click();
    EXPECT_EQ(one.choice(), 1);

    CreateFromImageDialog closed(5, s, 96, processObjects().uiFont, nullptr);
    closed.show();
    closed.close();
    EXPECT_EQ(closed.choice(), 0);
}

// A 24-bit bitmap of 2 x 1 pixels, red and blue.
std::vector<uint8_t> trueColorBitmap() {
    // The two headers take 14 + 40 = 54 bytes, which is the pixel offset stored at byte 10. One
    // padded row of 8 bytes brings the file size at byte 2 to 62.
    std::vector<uint8_t> b = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0,
                              0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              // pixels in blue-green-red order, the row padded to 8 bytes
                              0, 0, 255, 255, 0, 0, 0, 0};
    return b;
}

// Zero from the prompter means the question was cancelled, so no document may appear. Answering 4
// gives four entries although the picture shows just red and blue. The result counts as new work:
// modified, untitled and with save format 0.
TEST_F(DialogTest, TrueColourBitmapAsksAndBuildsAModifiedUntitledPalette) {
    const std::string path = dir.file("photo.bmp");
    writeFile(path, trueColorBitmap());
    prompter.answerFromImage(0);
    loadPaletteFile(pageContext(), path);
    // The question carries the number of colours found, here the red and the blue pixel.
    EXPECT_EQ(prompter.last().number, 2);
    EXPECT_EQ(document(), nullptr);

    prompter.answerFromImage(4);
    loadPaletteFile(pageContext(), path);
    ASSERT_NE(document(), nullptr);
    EXPECT_EQ(document()->size(), 4);
    EXPECT_TRUE(document()->isModified());
    EXPECT_EQ(title(), "Tintwell - Untitled");
    EXPECT_EQ(document()->saveFormat(), 0u);
}

TEST_F(DialogTest, AboutTitleIsCentredOverTheCreditLine) {
    for (int dpi : {96, 144}) {
        AboutDialog about(dpi, processObjects().uiFont, nullptr);
        EXPECT_EQ(about.windowTitle(), "About Tintwell");
        const QFontMetrics m(processObjects().uiFont);
        const int titleCentre =
            about.titleLeft() + m.horizontalAdvance(AboutDialog::titleLine()) / 2;
        // The credit line is taken to start dpi pixels from the left edge, so its centre is that
        // offset plus half its width.
        const int creditCentre = dpi + m.horizontalAdvance(AboutDialog::creditLine()) / 2;
        // Both halves come from integer division and can each lose half a pixel, so a difference
        // of one is allowed.
        EXPECT_LE(std::abs(titleCentre - creditCentre), 1) << dpi;
        // Escape does not end the box.
        about.show();
        QTest::keyClick(&about, Qt::Key_Escape);
        EXPECT_TRUE(about.isVisible());
        about.okButton()->click();
        EXPECT_FALSE(about.isVisible());
    }
}

TEST_F(DialogTest, MenusCarryEveryCommandAndAcceleratorsRespectGreyItems) {
    for (int id = 1; id <= 61; ++id) {
        // Gaps in the numbering are checked as well: 17 to 19, 29, 36 to 38 and 51 to 59 must have
        // no item in the menu bar. A command added to the bar has to be added to this condition.
        const bool expected = (id >= 1 && id <= 16) || (id >= 20 && id <= 28) ||
                              (id >= 30 && id <= 35) || (id >= 39 && id <= 50) || id == 60 ||
                              id == 61;
        EXPECT_EQ(menus().item(MenuScope::Bar, id) != nullptr, expected) << id;
    }
    EXPECT_EQ(menus().item(MenuScope::Bar, 31)->text(), "Row selection\tCtrl+R");
    // 36 to 38 are absent from the bar but present in this popup, while 20 and 21 appear in both.
    // An item is therefore looked up by scope and id together.
    for (int id : {36, 37, 38, 71, 72, 20, 21})
        EXPECT_NE(menus().item(MenuScope::EffectsPopup, id), nullptr);
    // The same command has its own text in each scope: the popup's has no mnemonic ampersand, the
    // bar's does.
    EXPECT_EQ(menus().item(MenuScope::EffectsPopup, 41)->text(), "Bright gradient");
    EXPECT_EQ(menus().item(MenuScope::Bar, 41)->text(), "&Bright gradient");
    EXPECT_EQ(menus().popup(MenuScope::NewPopup)->actions().size(), 9);

    // Radio items exclude one another, so checking 32 has to clear 31 without a separate call.
    menus().checkRadioItem(31);
    EXPECT_TRUE(menus().isItemChecked(31));
    menus().checkRadioItem(32);
    EXPECT_FALSE(menus().isItemChecked(31));

    // Yields the command id for a key press, or nullopt when no accelerator matches or the
    // matching item is greyed.
    const auto accel = [this](int key, Qt::KeyboardModifiers mods) {
        return menus().acceleratorCommand(key, mods);
    };
    EXPECT_EQ(accel(Qt::Key_N, Qt::ControlModifier), 1);
    EXPECT_EQ(accel(Qt::Key_Delete, Qt::NoModifier), 25);
    EXPECT_EQ(accel(Qt::Key_S, Qt::ControlModifier), std::nullopt);  // Save is greyed here
    // Modifiers have to match exactly; an extra Shift must not fall back to the plain Ctrl+N
    // command.
    EXPECT_EQ(accel(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier), std::nullopt);
    // With a document loaded the same Ctrl+S press now yields a command, so the lookup follows the
    // current state of the items.
    loadPaletteFile(pageContext(), jascFile("p.pal", 4));
    EXPECT_EQ(accel(Qt::Key_S, Qt::ControlModifier), 14);
    EXPECT_EQ(accel(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier), 15);
    EXPECT_EQ(accel(Qt::Key_Z, Qt::ControlModifier), std::nullopt);  // nothing to undo
}

TEST_F(DialogTest, CtrlNReachesTheNewCommandFromTheKeyboard) {
    // A size of 0 stands for a cancelled dialog. The test needs just the question itself, as proof
    // that the key press got from the window to the command.
    prompter.answerNewPalette({0, 0, 1, 1, 1});
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(prompter.last().kind, ScriptedPrompter::Kind::NewPalette);
}

TEST(Clipboard, PalettesTravelAsOurBlockAndAsText) {
    const std::vector<Rgb> colors = {{1, 2, 3}, {255, 128, 0}};
    putPaletteOnClipboard(colors);
    EXPECT_EQ(paletteFromClipboard(), colors);
    // The text form writes lower-case hex, so {255, 128, 0} appears as #ff8000.
    EXPECT_NE(QGuiApplication::clipboard()->text().indexOf("#ff8000"), -1);

    // setText replaces the whole clipboard content, so the block put there above is gone and the
    // colours can come from the text alone. Hex digits are accepted in either case, and 0x10 0x20
    // 0x30 gives 16, 32, 48.
    QGuiApplication::clipboard()->setText("#102030\r\n#AABBCC\r\n");
    EXPECT_EQ(paletteFromClipboard(), (std::vector<Rgb>{{16, 32, 48}, {170, 187, 204}}));
    // The text has to consist of colours and nothing else. The last sample holds two well-formed
    // colours but is refused because of the words around them, so that pasting ordinary prose does
    // not produce a palette.
    for (const char* text : {"nothing here", "Fixes #123", "accent #102030 and #aabbcc"}) {
        QGuiApplication::clipboard()->setText(text);
        EXPECT_EQ(paletteFromClipboard(), std::nullopt) << text;
    }
}

TEST(Clipboard, BitmapsTravelAsADibInsideABmpFile) {
    const std::vector<uint8_t> bmp = trueColorBitmap();
    auto dib = dibFromBmpFile(bmp);
    ASSERT_TRUE(dib);
    // A DIB is the BMP without its 14-byte file header: 62 - 14 = 48 bytes. The way back has to
    // rebuild that header exactly, pixel offset included.
    EXPECT_EQ(dib->size(), bmp.size() - 14);
    EXPECT_EQ(bmpFileFromDib(*dib), bmp);
    // Three bytes carry the right signature but are shorter than the file header, so the size has
    // to be checked before anything is cut off.
    EXPECT_EQ(dibFromBmpFile(std::vector<uint8_t>{'B', 'M', 0}), std::nullopt);

    putDibOnClipboard(*dib, QImage());
    EXPECT_EQ(dibFromClipboard(), dib);
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    // Now there is just an image on the clipboard, so the DIB has to be made by conversion.
    QGuiApplication::clipboard()->setImage(image);
    auto converted = dibFromClipboard();
    ASSERT_TRUE(converted);
    EXPECT_EQ((*converted)[4], 3);  // width in the header
}

// A 2 x 1 bitmap, red then blue, as another program might place it: `headerSize` 40 or 108
// (with channel masks), 24 or 32 bits, rows stored bottom-up or top-down.
std::vector<uint8_t> foreignBmp(uint32_t headerSize, int bits, bool topDown) {
    const uint32_t stride = 8;  // two pixels of either depth fill two words
    const uint32_t offBits = 14 + headerSize;
    std::vector<uint8_t> f(offBits + stride, 0);
    // Writes the low n bytes of v in little-endian order, as BMP headers need: put(10, 54, 4)
    // stores 54, 0, 0, 0.
    const auto put = [&f](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put(2, uint32_t(f.size()), 4);
    put(10, offBits, 4);
    put(14, headerSize, 4);
    put(18, 2, 4);
    // A negative height marks rows stored top-down. The cast keeps the bit pattern of -1, four
    // bytes of 0xFF.
    put(22, topDown ? uint32_t(-1) : 1u, 4);
    put(26, 1, 2);
    put(28, uint32_t(bits), 2);
    // The masks are fields of the longer header. With a 40-byte header, offset 54 is already the
    // first pixel, and writing here would overwrite it.
    if (headerSize >= 108) {
        put(30, 3, 4);  // the masks below say where the channels are
        put(54, 0x00FF0000, 4);
        put(58, 0x0000FF00, 4);
        put(62, 0x000000FF, 4);
        put(66, 0, 4);
    }
    const size_t px = offBits;
    const int step = bits / 8;
    f[px + 2] = 0xFF;         // red: blue, green, red
    // The second pixel starts 3 or 4 bytes after the first, depending on depth. The remaining
    // bytes stay 0 from the vector's initial fill.
    f[px + step + 0] = 0xFF;  // blue
    return f;
}

// Four different layouts of the same picture must all come out as one form: a 40-byte header, 24
// bits and a positive height.
TEST(Clipboard, BitmapsFromOtherProgramsArriveAsPlainDibs) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bmp;
    };
    const Case cases[] = {
        {"24-bit, 40-byte header", foreignBmp(40, 24, false)},
        {"24-bit, top-down", foreignBmp(40, 24, true)},
        {"32-bit, 108-byte header with masks", foreignBmp(108, 32, false)},
        {"32-bit, top-down", foreignBmp(40, 32, true)},
    };
    for (const Case& c : cases) {
        // The clipboard takes ownership of the mime object, so it is allocated with new and not
        // deleted here.
        auto* mime = new QMimeData;
        mime->setData("image/bmp", QByteArray(reinterpret_cast<const char*>(c.bmp.data()),
                                              qsizetype(c.bmp.size())));
        QGuiApplication::clipboard()->setMimeData(mime);
        auto dib = dibFromClipboard();
        ASSERT_TRUE(dib) << c.what;
        // Stops the test before the iterators below could run past the end: 40 header bytes plus
        // two pixels of 3 bytes make 46.
        ASSERT_GE(dib->size(), 46u) << c.what;
        EXPECT_EQ((*dib)[0], 40) << c.what;
        EXPECT_EQ((*dib)[4], 2) << c.what;
        // With a single row both row orders hold the same pixel bytes, so this byte is what shows
        // the conversion; a leftover height of -1 would read 255.
        EXPECT_EQ((*dib)[8], 1) << c.what;  // height positive: rows bottom-up
        EXPECT_EQ((*dib)[14], 24) << c.what;
        const std::vector<uint8_t> pixels(dib->begin() + 40, dib->begin() + 46);
        EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 0, 255, 255, 0, 0})) << c.what;
    }

    // An image without any BMP, and an indexed one that keeps its colour table.
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));
    QGuiApplication::clipboard()->setImage(image);
    auto dib = dibFromClipboard();
    ASSERT_TRUE(dib);
    EXPECT_EQ(std::vector<uint8_t>(dib->begin() + 40, dib->begin() + 46),
              (std::vector<uint8_t>{0, 0, 255, 255, 0, 0}));
    QImage indexed(3, 2, QImage::Format_Indexed8);
    // The table is set before the pixels because setPixel on an indexed image takes an index into
    // it.
    indexed.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6)});
    indexed.fill(1);
    indexed.setPixel(0, 0, 0);
    const std::vector<uint8_t> own = dibFromImage(indexed);
    EXPECT_EQ(own[14], 8);
    EXPECT_EQ(own[32], 2);  // colours used
    // Table entries are stored as blue, green, red and a zero byte, so (1, 2, 3) becomes 3, 2, 1,
    // 0. Two entries move the start of the pixels to 40 + 8 = 48.
    EXPECT_EQ(std::vector<uint8_t>(own.begin() + 40, own.begin() + 48),
              (std::vector<uint8_t>{3, 2, 1, 0, 6, 5, 4, 0}));
    // Rows of 4 bytes, bottom-up: the top row (0 1 1) comes second.
    EXPECT_EQ(std::vector<uint8_t>(own.begin() + 48, own.end()),
              (std::vector<uint8_t>{1, 1, 1, 0, 0, 1, 1, 0}));
}

}  // namespace
}  // namespace tintwell::testing
