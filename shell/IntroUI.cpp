/*
 * Runs the start screen on push buttons that are children of the main window's client area, not of
 * this object. The constructor creates them, place() positions them on each resize, and
 * controlCommand turns a click into the matching command by comparing pointers. When a command
 * installs a palette, paletteChanged replaces this screen while that command is still running, so
 * code after such a call must not use members. paint fills the background around the icon buttons
 * from the same buttonPosition that place() uses.
 */
#include "shell/IntroUI.h"

#include <QIcon>

#include <algorithm>

#include "formats/ui/FileFlows.h"
#include "formats/ui/RecentFiles.h"
#include "generate/ui/NewCommands.h"
#include "model/CommandIds.h"
#include "pagekit/Prompter.h"
#include "platform/Dpi.h"
#include "shell/MainWindow.h"
#include "shell/Process.h"

namespace tintwell {

namespace {

struct ButtonInfo {
    const char* text;
    const char* icon;
    const char* tooltip;
    int dx;  // offsets from the centre at 96 DPI
    int dy;
};

// Indexed by IntroUI::Button, so the rows must stay in the order of the enum. With 64-pixel
// buttons the upper row runs from -176 to 112 + 64 = 176 and Open from -32 to 32, both symmetric
// about the centre.
const ButtonInfo infos[IntroUI::ButtonCount] = {
    {"Blank", ":/icons/sublank.png", "New blank palette...", -176, -80},
    {"16", ":/icons/su16.png", "New Windows 4-bit palette. Right-click for more options.", -80,
     -80},
    {"Grey", ":/icons/sugrey.png", "New greyscale palette...", 16, -80},
    {"RGB", ":/icons/surgb.png", "New RGB palette...", 112, -80},
    {"Open", ":/icons/suload.png", "Open palette...", -32, 16},
};

// Scales the magnitude and puts the sign back, so equal distances left and right of the centre
// round alike. At 144 DPI, -80 becomes -120.
int offset(int n, int dpi) {
    return n < 0 ? -scaled(-n, dpi) : scaled(n, dpi);
}

}  // namespace

QPoint IntroUI::buttonPosition(Button which, int cx, int cy, int dpi) {
    return {cx + offset(infos[which].dx, dpi), cy + offset(infos[which].dy, dpi)};
}

IntroUI::IntroUI(int width, int height) : width_(width), height_(height) {
    // The main window, its client area and the DPI must already be set in the process objects,
    // since the buttons are created from them here.
    Process& p = processObjects();
    const int side = scaled(64, p.dpi);
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QPushButton(p.mainWindow->clientArea());
        b->setAccessibleName(QString::fromUtf8(infos[i].text));
        b->setIcon(QIcon(QString::fromUtf8(infos[i].icon)));
        b->setIconSize(QSize(48, 48));
        b->setToolTip(QString::fromUtf8(infos[i].tooltip));
        b->setFocusPolicy(Qt::TabFocus);
        b->setFixedSize(side, side);
        notifyClicks(b, p.mainWindow);
        buttons_[static_cast<size_t>(i)] = b;
    }
    makeRecentButtons();
    place();
    for (QPushButton* b : buttons_) b->show();
}

// The client area outlives this screen, so the buttons have to be removed by hand. They are hidden
// and disconnected at once because deleteLater frees them only when control returns to the event
// loop.
IntroUI::~IntroUI() {
    // A button may be the sender whose click is still being handled: let it go afterwards.
    for (QPushButton* b : buttons_) {
        b->hide();
        b->disconnect();
        b->deleteLater();
    }
    dropRecentButtons();
}

void IntroUI::makeRecentButtons() {
    Process& p = processObjects();
    const std::vector<std::string>& files = p.workspace.settings.recentFiles;
    for (size_t i = 0; i < files.size(); ++i) {
        auto* b = new QPushButton(recentFileText(files, i), p.mainWindow->clientArea());
        b->setFlat(true);
        b->setFont(p.uiFont);
        b->setToolTip(QString::fromStdString(files[i]));
        b->setFocusPolicy(Qt::TabFocus);
        notifyClicks(b, p.mainWindow);
        // Qt leaves a child added to a visible parent hidden until it is shown, as happens when
        // recentFilesChanged rebuilds the list. The caller must follow with place(), which gives
        // the button its geometry.
        b->show();
        recent_.push_back(b);
    }
}

void IntroUI::dropRecentButtons() {
    for (QPushButton* b : recent_) {
        b->hide();
        b->disconnect();
        b->deleteLater();
    }
    recent_.clear();
}

void IntroUI::recentFilesChanged() {
    dropRecentButtons();
    makeRecentButtons();
    place();
}

void IntroUI::place() {
    const int dpi = processObjects().dpi;
    const int cx = width_ / 2;
    const int cy = height_ / 2;
    for (int i = 0; i < ButtonCount; ++i)
        buttons_[static_cast<size_t>(i)]->move(buttonPosition(static_cast<Button>(i), cx, cy, dpi));
    // The recent files in a column below the Open button, centred, as wide as the widest.
    int width = scaled(200, dpi);
    for (const QPushButton* b : recent_) width = std::max(width, b->sizeHint().width());
    // The cap leaves a margin of 10 at each side but never falls below 64. At 96 DPI a client
    // width of 800 allows up to 780, 150 narrows the column to 130, and 70 gives 64.
    width = std::min(width, std::max(width_ - scaled(20, dpi), scaled(64, dpi)));
    const int rowHeight = scaled(24, dpi);
    // Open's top, plus its height, plus a gap of 16. At 96 DPI and a client height of 600 that is
    // 316 + 64 + 16 = 396, with the next row at 420.
    int top = buttonPosition(OpenButton, cx, cy, dpi).y() + scaled(64, dpi) + scaled(16, dpi);
    for (QPushButton* b : recent_) {
        b->setGeometry(cx - width / 2, top, width, rowHeight);
        top += rowHeight;
    }
}

void IntroUI::resize(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    place();
    for (QPushButton* b : buttons_) b->update();
}

bool IntroUI::mouseInput(const MouseInput& input) {
    // A right-button release asks for the context menu, as default processing does.
    return input.action == MouseAction::RightUp;
}

void IntroUI::contextMenu(int screenX, int screenY) {
    const int side = scaled(64, processObjects().dpi);
    // The test is made in the button's own coordinates, so it holds wherever place() has put it.
    // Only a point inside the 4-bit button opens the popup; a request elsewhere does nothing.
    const QPoint local = buttons_[SixteenButton]->mapFromGlobal(QPoint(screenX, screenY));
    if (local.x() >= 0 && local.x() < side && local.y() >= 0 && local.y() < side) {
        if (Prompter* p = processObjects().prompter) p->popupMenu(0, screenX, screenY);
    }
}

void IntroUI::controlCommand(QObject* control, int) {
    // Each action may install a document and so end this screen: nothing follows it here.
    for (size_t i = 0; i < recent_.size(); ++i) {
        // The position in recent_ is also the index into the recent files list, which is why the
        // buttons are rebuilt whenever that list changes. The loop cannot go on after a match, as
        // recent_ may have been refilled or destroyed by then.
        if (control != recent_[i]) continue;
        // Only a file found missing leaves this screen, with a shorter list.
        if (!openRecentFile(pageContext(), i)) recentFilesChanged();
        return;
    }
    if (control == buttons_[BlankButton]) {
        newPaletteCommand(pageContext(), NewPaletteKind::Blank);
    } else if (control == buttons_[SixteenButton]) {
        systemPaletteCommand(pageContext(), CommandId::Windows4Bit);
    } else if (control == buttons_[GreyButton]) {
        newPaletteCommand(pageContext(), NewPaletteKind::Greyscale);
    } else if (control == buttons_[RgbButton]) {
        newPaletteCommand(pageContext(), NewPaletteKind::Rgb);
    } else if (control == buttons_[OpenButton]) {
        openCommand(pageContext());
    }
}

void IntroUI::paint(Canvas& canvas, const ClientRect& r) {
    const int dpi = processObjects().dpi;
    // This centre must agree with the one in place(), or the bands would miss the gaps between the
    // buttons. It does because the main window passes the same width and height to both, with left
    // and top at 0.
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    const int side = scaled(64, dpi);
    const Rgb window = systemColor(SystemColor::Window);
    // Left edges of the upper row. For a centre at x = 400 and 96 DPI they are 224, 320, 416 and
    // 512, so the first gap filled below runs from 288 to 320.
    int bx[4];
    for (int i = 0; i < 4; ++i) bx[i] = buttonPosition(static_cast<Button>(i), cx, cy, dpi).x();
    const int rowTop = buttonPosition(BlankButton, cx, cy, dpi).y();
    const int rowBottom = rowTop + side;
    const QPoint open = buttonPosition(OpenButton, cx, cy, dpi);
    // Bands that tile everything but the buttons and the two rows under the menu bar.
    canvas.fillRect(r.left, r.top + 2, r.right, rowTop, window);
    canvas.fillRect(r.left, rowTop, bx[0], rowBottom, window);
    for (int i = 0; i < 3; ++i) canvas.fillRect(bx[i] + side, rowTop, bx[i + 1], rowBottom, window);
    canvas.fillRect(bx[3] + side, rowTop, r.right, rowBottom, window);
    canvas.fillRect(r.left, rowBottom, r.right, open.y(), window);
    canvas.fillRect(r.left, open.y(), open.x(), open.y() + side, window);
    canvas.fillRect(open.x() + side, open.y(), r.right, open.y() + side, window);
    canvas.fillRect(r.left, open.y() + side, r.right, r.bottom, window);
}

void IntroUI::paletteChanged() {
    // This object is destroyed here; nothing may touch it afterwards.
    processObjects().mainWindow->switchToEditor();
}

}  // namespace tintwell
