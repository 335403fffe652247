// "&Load...", "&Save as..." and the clipboard on the page.

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>

#include <filesystem>

#include "model/CommandIds.h"
#include "platform/Clipboard.h"
#include "remap/ImageFiles.h"
#include "remap/ui/UsePageFixture.h"
#include "shell/QtPrompter.h"
#include "shell/RealDialogs.h"
#include "support/TestFiles.h"

namespace tintwell::testing {
namespace {

// Drives the page's load, save, paste, copy and cut, and checks the files and clipboard blocks
// they leave byte by byte. Some tests script an answer into `prompter` before clicking a control;
// those that call useRealDialogs() register callbacks with whenShown before the click, and these
// act on Qt's own dialogs. The 9 x 3 picture takes its colours from the palette, so the index
// expected at each pixel is known in advance. Both prompters reach the page through the shared
// processObjects(), so the real one is set before openPage and undone in TearDown.
uint32_t u32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

class UseFilesTest : public UsePageTest {
  protected:
    // The shared pointer goes back to the scripted prompter before the base class tears down, so
    // it does not point at `real` once this fixture is destroyed.
    void TearDown() override {
        processObjects().prompter = &prompter;
        UsePageTest::TearDown();
    }
    // The editor's own prompter on the real Qt dialogs, for the page opened after this.
    void useRealDialogs() { processObjects().prompter = &real; }
    // Lives as long as the fixture, because processObjects() is given only its address.
    QtPrompter real;

    // A processed 9 x 3 image whose pixel (x, y) is entry (x + 3y) of the palette.
    void showSmallResult(int entries) {
        // The largest index is 8 + 3 * 2 = 14, so with 16 entries the modulo changes nothing and
        // every pixel has an entry of its exact colour.
        openPage(2, entries);
        loadImage(bitmapFile("small.bmp", directDib(9, 3, [entries](int x, int y) {
                                 return paletteEntry((x + 3 * y) % entries);
                             })));
        processImage();
        // A failed ASSERT leaves only this helper; the calling test still runs on.
        ASSERT_EQ(use()->result().width, 9);
    }
};

TEST_F(UseFilesTest, LoadOffersTheImageTypesAndKeepsTheImageWhenAFileFails) {
    openPage(2, 16);
    loadImage(bitmapFile("first.bmp", directDib(6, 4, [](int, int) { return Rgb{1, 1, 1}; })));
    // These are the filters of the open request that loadImage has just caused, so they must be
    // looked at after it.
    const auto& filters = prompter.lastFilters();
    ASSERT_GE(filters.size(), 2u);
    EXPECT_EQ(filters.front().name, "Supported File Types");
    EXPECT_NE(filters.front().patterns.find("*.bmp;*.clp;*.dib;*.lbm;*.pcx"), std::string::npos);
    EXPECT_EQ(filters.back().name, "All Files");
    EXPECT_EQ(filters.back().patterns, "*");
    EXPECT_EQ(prompter.last().number, 1) << "the first type is chosen";
    // A result has to exist before the failing loads, or the loop could not show that a failure
    // leaves it alone.
    processImage();
    ASSERT_FALSE(use()->result().empty());

    struct Case {
        const char* name;
        std::string path;
        const char* message;
    };
    const std::string text = dir.file("notes.txt");
    writeFile(text, std::string("not an image at all"));
    const Case cases[] = {
        {"unrecognised", text, image_messages::Unrecognised},
        {"missing", dir.file("gone.bmp"), image_messages::CannotOpen},
        {"top-down rows",
         bitmapFile("topdown.bmp", dibBlock(24, 4, -4, {}, [](int) { return Bytes(12, 0); })),
         image_messages::TooSmall},
    };
    // Each round scripts the file to open and announces one error before the click. The width of 6
    // identifies first.bmp, so a partly loaded replacement would show.
    for (const Case& c : cases) {
        prompter.answerOpen(c.path).expectError();
        clickControl(use()->loadControl());
        EXPECT_EQ(prompter.last().text, c.message) << c.name;
        EXPECT_EQ(use()->image().width, 6) << c.name;
        EXPECT_FALSE(use()->result().empty()) << c.name << ": the result stays too";
    }
    // Cancel changes nothing either.
    prompter.answerOpen(std::nullopt);
    clickControl(use()->loadControl());
    EXPECT_FALSE(use()->result().empty());
}

TEST_F(UseFilesTest, SaveWritesTheResultAsABitmapWithThePalettesColours) {
    showSmallResult(16);
    const std::string path = dir.file("result.bmp");
    prompter.answerSave(SaveChoice{path, 1});
    // The answer's type number counts from one: 1 is the bitmap filter, found at index 0 of
    // lastFilters().
    clickControl(use()->saveControl());
    EXPECT_EQ(prompter.lastSaveOptions().defaultExtension, "bmp");
    EXPECT_TRUE(prompter.lastSaveOptions().confirmOverwrite);
    ASSERT_EQ(prompter.lastFilters().size(), 3u);
    EXPECT_EQ(prompter.lastFilters()[0].name, "Windows Bitmap (*.bmp)");
    EXPECT_EQ(prompter.lastFilters()[0].patterns, "*.bmp");
    EXPECT_EQ(prompter.lastFilters()[1].patterns, "*.png");
    EXPECT_EQ(prompter.lastFilters()[2].name, "All Files");

    // Sixteen entries: a 4-bit file, rows of (9 + 7) / 2 rounded down to 4 bytes.
    const Bytes bytes = readFile(path);
    // The 118 bytes are a 14-byte file header, a 40-byte info header and 16 colours of 4 bytes;
    // with three rows of 8 the file has 142.
    EXPECT_EQ(bytes.size(), 118u + 8u * 3u);
    ImageRead back = readImageFile(path);
    ASSERT_TRUE(back.ok()) << back.error();
    ASSERT_TRUE(back->indexed());
    // Pixels read back are one byte each, top row first and without row padding, whatever the
    // file's own layout: (4, 2) is at 22 and holds 10.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(back->pixels[size_t(y) * 9 + x], (x + 3 * y) % 16);
    EXPECT_EQ(back->palette->color(5), paletteEntry(5));

    // A folder that is not there.
    prompter.answerSave(SaveChoice{dir.file("no/such/folder/result.bmp"), 1}).expectError();
    clickControl(use()->saveControl());
    EXPECT_EQ(prompter.last().text, image_messages::CannotCreate);
}

TEST_F(UseFilesTest, RealSaveDialogAsksBeforeReplacingAFile) {
    useRealDialogs();
    openPage(2, 16);
    QImage picture(10, 4, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QGuiApplication::clipboard()->setImage(picture);
    // Pasting brings the image in without a file dialog, so the only real dialog to answer is the
    // one for saving.
    command(CommandId::Paste);
    processImage();
    const std::string existing = dir.file("existing.bmp");
    writeFile(existing, std::string("keep me"));

    // "No" has to come first: it must leave the old text in place, and "Yes" then still finds a
    // file to replace.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "Yes" : "No");
        bool asked = false;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            dialog->setDirectory(QString::fromStdString(dir.path().string()));
            // Registered before the name is entered, since accepting the name is what brings up
            // the question.
            whenShown<QMessageBox>([&](QMessageBox* box) {
                asked = true;
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                // Declined, the dialog stays for another name; this user gives up.
                if (!replace) QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
            });
            // The name is typed without an extension. The question can only appear if ".bmp" is
            // added before the dialog looks for an existing file.
            chooseTypeAndName(dialog, 0, QStringLiteral("existing"));
        });
        clickControl(use()->saveControl());
        EXPECT_TRUE(asked);
        const Bytes bytes = readFile(existing);
        // Ten pixels of 4 bits take 5 bytes, padded to 8, and there are four rows: 118 + 32 = 150
        // bytes.
        if (replace)
            EXPECT_EQ(bytes.size(), 118u + 8u * 4u) << "replaced by the bitmap";
        else
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "keep me");
    }
}

// The real open dialog's first type lists every kind the page loads, PNG, JPEG and GIF too.
TEST_F(UseFilesTest, TheRealLoadDialogsSupportedTypesListPngJpegAndGif) {
    useRealDialogs();
    openPage(2, 16);
    const std::string data = tintwell::testing::dataDir();
    for (const char* name : {"four.png", "four.gif", "scene-im-grey.jpg", "four8.bmp"})
        std::filesystem::copy_file(data + "/" + name, dir.file(name));
    // A file of no supported type, which must be absent from the list for the filter to count as
    // working.
    writeFile(dir.file("notes.txt"), std::string("not an image"));
    QStringList listed;
    QString shownType;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        dialog->setDirectory(QString::fromStdString(dir.path().string()));
        shownType = fileDialogParts(dialog).types->currentText();
        // Read before a name is chosen, because choosing ends the dialog; 4 is the number of
        // images copied in.
        listed = listedNames(dialog, 4);
        chooseTypeAndName(dialog, 0, QStringLiteral("four.png"));
    });
    clickControl(use()->loadControl());
    EXPECT_EQ(shownType, "Supported File Types");
    // The dialog's own order is not under test. Sorted, "four.png" comes before "four8.bmp"
    // because a full stop sorts before a digit.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"four.gif", "four.png", "four8.bmp", "scene-im-grey.jpg"}));
    EXPECT_FALSE(use()->image().empty());
}

// "&Save as..." writes the indexed PNG the engine makes as well as the bitmap: the kind the
// name's extension says, else the type chosen in the real dialog, which gives a bare name
// that type's extension ("All Files" the bitmap's).
TEST_F(UseFilesTest, TheRealSaveDialogWritesPngOrBitmapByTypeOrExtension) {
    useRealDialogs();
    // The small result of showSmallResult, its image pasted: "&Load..." would ask the real
    // dialog.
    openPage(2, 16);
    putDibOnClipboard(directDib(9, 3, [](int x, int y) { return paletteEntry((x + 3 * y) % 16); }),
                      QImage());
    command(CommandId::Paste);
    processImage();
    ASSERT_EQ(use()->result().width, 9);
    struct Case {
        int type;  // 0 bitmap, 1 PNG, 2 all files
        const char* typed;
        const char* written;
        bool png;
    };
    // The first three names are bare and take their extension from the type. "d.png" and "e.BMP"
    // overrule the type, whatever the letter case. "f.dib" does not select the bitmap, so the PNG
    // type decides the content and the name stays as typed.
    const Case cases[] = {
        {1, "a", "a.png", true},     {0, "b", "b.bmp", false},     {2, "c", "c.bmp", false},
        {0, "d.png", "d.png", true}, {1, "e.BMP", "e.BMP", false}, {1, "f.dib", "f.dib", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        bool shown = false;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            // Noted before the type is changed. The round after "a" also shows that saving a PNG
            // does not make PNG the next proposal.
            shown = fileDialogParts(dialog).types->currentIndex() == 0;
            dialog->setDirectory(QString::fromStdString(dir.path().string()));
            chooseTypeAndName(dialog, c.type, QString::fromLatin1(c.typed));
        });
        clickControl(use()->saveControl());
        EXPECT_TRUE(shown) << "the bitmap is the type proposed";
        const Bytes bytes = readFile(dir.file(c.written));
        ASSERT_GE(bytes.size(), 8u);
        // The kind is told by the file's first bytes, not its name; "f.dib" must start as a PNG
        // does.
        EXPECT_EQ(bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G', c.png);
        EXPECT_EQ(bytes[0] == 'B' && bytes[1] == 'M', !c.png);
        ImageRead back = readImageFile(dir.file(c.written));
        ASSERT_TRUE(back.ok()) << back.error();
        ASSERT_TRUE(back->indexed());
        ASSERT_EQ(back->width, 9);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(back->pixels[size_t(y) * 9 + x], (x + 3 * y) % 16);
        EXPECT_EQ(back->palette->color(5), paletteEntry(5));
    }
}

TEST_F(UseFilesTest, PasteTakesBitmapsFromOtherProgramsAndRefusesSixteenBits) {
    openPage(2, 16);
    // Another program's picture, as it would place one.
    QImage picture(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) picture.setPixel(x, y, qRgb(x * 30, y * 40, 200));
    QGuiApplication::clipboard()->setImage(picture);
    command(CommandId::Paste);
    const Image& image = use()->image();
    ASSERT_EQ(image.width, 7);
    ASSERT_EQ(image.height, 5);
    EXPECT_FALSE(image.indexed());
    for (const QPoint p : {QPoint(0, 0), QPoint(6, 0), QPoint(3, 4)}) {
        // Three bytes a pixel in the order blue, green, red, and rows of 21 bytes without padding:
        // (3, 4) starts at (4 * 7 + 3) * 3 = 93.
        const uint8_t* px = image.pixels.data() + (size_t(p.y()) * 7 + p.x()) * 3;
        EXPECT_EQ(px[2], p.x() * 30);
        EXPECT_EQ(px[1], p.y() * 40);
        EXPECT_EQ(px[0], 200);
    }
    EXPECT_TRUE(use()->nearestControl()->isChecked());
    EXPECT_TRUE(use()->processControl()->isEnabled());

    // A 16-bit bitmap block is refused with its message, and the image stays.
    putDibOnClipboard(dibBlock(16, 4, 2, {}, [](int) { return Bytes(8, 0x1F); }), QImage());
    prompter.expectError();
    command(CommandId::Paste);
    EXPECT_EQ(prompter.last().text, image_messages::ClipboardDepth);
    // Still the 7 wide picture; the refused block was 4 wide.
    EXPECT_EQ(use()->image().width, 7);

    // Nothing usable on the clipboard: silently nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("words"));
    command(CommandId::Paste);
    EXPECT_EQ(use()->image().width, 7);
}

TEST_F(UseFilesTest, CopyGivesTheResultWithAFullColourTable) {
    showSmallResult(16);
    command(CommandId::Copy);
    const auto dib = dibFromClipboard();
    ASSERT_TRUE(dib);
    // Rows of 12 bytes (9 rounded up), three of them, after 40 + 1024 bytes.
    ASSERT_EQ(dib->size(), 1064u + 12u * 3u);
    // The offsets are those of a BITMAPINFOHEADER: size at 0, width at 4, height at 8, bits per
    // pixel at 14, colours used at 32 and colours that matter at 36.
    EXPECT_EQ(u32(*dib, 0), 40u);
    EXPECT_EQ(int32_t(u32(*dib, 4)), 9);
    EXPECT_EQ(int32_t(u32(*dib, 8)), 3) << "bottom-up";
    EXPECT_EQ((*dib)[14], 8);
    EXPECT_EQ(u32(*dib, 32), 256u);
    // All 256 table entries are present, but only the palette's 16 are marked as important.
    EXPECT_EQ(u32(*dib, 36), 16u);
    // Table entries are blue, green, red and a spare byte, so the red of entry 5 is at 40 + 20 + 2
    // = 62.
    EXPECT_EQ((*dib)[40 + 4 * 5 + 2], paletteEntry(5).red);
    // From byte 104 on, the 240 entries beyond the palette must be zero.
    for (size_t i = 40 + 4 * 16; i < 1064; ++i) ASSERT_EQ((*dib)[i], 0) << i;
    // The first row stored is the image's bottom row.
    EXPECT_EQ((*dib)[1064 + 4], (4 + 3 * 2) % 16);
    // The third row stored is the image's top row, where pixel (4, 0) has index 4.
    EXPECT_EQ((*dib)[1064 + 2 * 12 + 4], 4);

    // Other programs get the same picture.
    const QImage image =
        qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
    ASSERT_EQ(image.size(), QSize(9, 3));
    EXPECT_EQ(QColor(image.pixel(4, 1)), qcolor(paletteEntry(4 + 3)));

    // Cut is Copy, then Clear.
    QGuiApplication::clipboard()->clear();
    // The clipboard was emptied first, so a block found now comes from Cut and is not left over
    // from Copy.
    command(CommandId::Cut);
    EXPECT_TRUE(dibFromClipboard());
    EXPECT_TRUE(use()->result().empty());
    EXPECT_FALSE(use()->saveControl()->isEnabled());
}

}  // namespace
}  // namespace tintwell::testing
