#include "shell/MainWindow.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

#ifdef Q_OS_WIN
#ifndef NOMINMAX  // Qt's own headers may have asked for it already
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "formats/ui/FileFlows.h"
#include "formats/ui/RecentFiles.h"
#include "model/CommandIds.h"
#include "platform/Canvas.h"
#include "platform/Dpi.h"
#include "platform/Keys.h"
#include "platform/Menus.h"
#include "platform/Resources.h"
#include "platform/StatusBar.h"
#include "shell/IntroUI.h"
#include "shell/MainUI.h"
#include "shell/Process.h"
#include "shell/SizingRule.h"
#include "shell/TabsUI.h"

namespace tintwell {

namespace {

QFont makeUiFont(int dpi) {
    QFont font;
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(dpi / 8);
    font.setWeight(QFont::Medium);
    font.setStyleStrategy(QFont::PreferQuality);
    return font;
}

int keysOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    int keys = 0;
    if (buttons & Qt::LeftButton) keys |= MouseKeys::Left;
    if (buttons & Qt::RightButton) keys |= MouseKeys::Right;
    if (buttons & Qt::MiddleButton) keys |= MouseKeys::Middle;
    if (modifiers & Qt::ShiftModifier) keys |= MouseKeys::Shift;
    if (modifiers & Qt::ControlModifier) keys |= MouseKeys::Control;
    return keys;
}

const char* const VersionText = "Version 4.2";

// Every text the three parts show: the entry count, the entry index, the version.
void fitStatusParts(StatusBar& bar) {
    QStringList counts;
    QStringList indices;
    for (int n = 1; n <= 1024; ++n) {
        counts << (n == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(n));
        indices << QString::number(n - 1);
    }
    bar.setLongestTexts(0, counts);
    bar.setLongestTexts(1, indices);
    bar.setLongestTexts(2, {QString::fromLatin1(VersionText)});
}

}  // namespace

ClientArea::ClientArea(MainWindow* window) : QWidget(window), window_(window) {
    // The class background: button face, so the two rows under the menu bar show it.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void ClientArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Canvas canvas(painter);
    window_->clientPaint(canvas);
}

void ClientArea::resizeEvent(QResizeEvent*) {
    window_->clientResized();
}

void ClientArea::confinePointer(const QRect& rect) {
    confinement_ = rect;
}

void ClientArea::releasePointer() {
    confinement_.reset();
}

MouseInput ClientArea::input(const QMouseEvent* e, MouseAction action) {
    QPoint local = e->position().toPoint();
    QPoint global = e->globalPosition().toPoint();
    if (confinement_ && !confinement_->contains(local)) {
        const QRect& r = *confinement_;
        local = QPoint(std::clamp(local.x(), r.left(), r.right()),
                       std::clamp(local.y(), r.top(), r.bottom()));
        global = mapToGlobal(local);
        // Wayland and the offscreen platform ignore this; the clamped position still counts.
        QCursor::setPos(screen(), global);
    }
    return {action,     local.x(), local.y(), keysOf(e->buttons(), e->modifiers()),
            global.x(), global.y()};
}

void ClientArea::updateCursor(const MouseInput& in) {
    if (MainUI* screen = processObjects().currentScreen.get()) screen->updateCursor(in.x, in.y);
}

void ClientArea::mousePressEvent(QMouseEvent* e) {
    MainUI* screen = processObjects().currentScreen.get();
    if (!screen) return;
    if (e->button() == Qt::LeftButton) screen->mouseInput(input(e, MouseAction::LeftDown));
    if (e->button() == Qt::RightButton) screen->mouseInput(input(e, MouseAction::RightDown));
    if (e->button() == Qt::MiddleButton) screen->mouseInput(input(e, MouseAction::MiddleDown));
    updateCursor(input(e, MouseAction::Move));
}

void ClientArea::mouseDoubleClickEvent(QMouseEvent* e) {
    mousePressEvent(e);
}

void ClientArea::mouseReleaseEvent(QMouseEvent* e) {
    MainUI* screen = processObjects().currentScreen.get();
    if (!screen) return;
    if (e->button() == Qt::LeftButton) screen->mouseInput(input(e, MouseAction::LeftUp));
    if (e->button() == Qt::MiddleButton) screen->mouseInput(input(e, MouseAction::MiddleUp));
    if (e->button() == Qt::RightButton) {
        const MouseInput in = input(e, MouseAction::RightUp);
        // The screen may be replaced by the first call; ask the current one for the menu.
        if (screen->mouseInput(in) && processObjects().currentScreen)
            processObjects().currentScreen->contextMenu(in.screenX, in.screenY);
    }
    updateCursor(input(e, MouseAction::Move));
}

void ClientArea::mouseMoveEvent(QMouseEvent* e) {
    MainUI* screen = processObjects().currentScreen.get();
    if (!screen) return;
    const MouseInput in = input(e, MouseAction::Move);
    screen->mouseInput(in);
    updateCursor(in);
}

void ClientArea::wheelEvent(QWheelEvent* e) {
    wheelAt(e->position().toPoint(), e->angleDelta().y(), e->modifiers());
}

void ClientArea::wheelAt(QPoint at, int delta, Qt::KeyboardModifiers modifiers) {
    MainUI* screen = processObjects().currentScreen.get();
    if (!screen || delta == 0) return;
    // With Ctrl held a screen may zoom instead; one that does not turns as without it.
    if ((modifiers & Qt::ControlModifier) && screen->controlWheel(at.x(), at.y(), delta)) return;
    screen->mouseWheel(at.x(), at.y(), delta);
}

bool ClientArea::wheelGoesToScreen(const QWidget* widget) const {
    // Qt hands the turn to the widget under the pointer and no further; the window passes it
    // to the screen as the main window gets what its children leave. Up-downs and drop-down
    // lists turn themselves.
    if (widget != this && !isAncestorOf(widget)) return false;
    for (const QWidget* w = widget; w && w != this; w = w->parentWidget())
        if (qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w))
            return false;
    return true;
}

void ClientArea::contextMenuEvent(QContextMenuEvent* e) {
    // Mouse requests come from the right-button release; only the keyboard asks here.
    if (e->reason() != QContextMenuEvent::Keyboard) return;
    if (MainUI* screen = processObjects().currentScreen.get()) screen->contextMenu(-1, -1);
}

MainWindow::MainWindow(int dpi, WindowSize size) : client_(nullptr), requested_(size) {
    initResources();
    Process& p = processObjects();
    p.dpi = dpi;
    p.mainWindow = this;
    p.workspace.host = this;
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAcceptDrops(true);
    QMainWindow::setWindowTitle(QStringLiteral("Tintwell - Welcome"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/mainicon.png")));

    client_ = new ClientArea(this);
    setCentralWidget(client_);

    p.uiFont = makeUiFont(dpi);
    p.statusBar = new StatusBar(client_, dpi);
    p.statusBar->setFont(p.uiFont);
    fitStatusParts(*p.statusBar);
    p.statusBar->setPartText(2, QString::fromLatin1(VersionText));
    p.menus = new Menus(menuBar(), [this](int id) { command(id); });
    p.menuBarFetched = false;
    showRecentFiles(pageContext());

    // At a large scale the stored or default size may not fit the screen; the window starts
    // no larger than the screen's free area.
    if (const QScreen* where = screen()) {
        const QRect area = where->availableGeometry();
        requested_ = firstSizeWithin(size, area.width(), area.height());
    }
    resize(requested_.width, requested_.height);
    const WindowSize min = minimumWindowSize(dpi);
    setMinimumSize(min.width, min.height);
    // Lay the client area out now, so the welcome screen starts with its real size.
    layout()->activate();
    clientResized();
    p.currentScreen = std::make_unique<IntroUI>(screenWidth(), screenHeight());

    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    destroyContents();
    Process& p = processObjects();
    if (p.workspace.host == this) p.workspace.host = nullptr;
    if (p.mainWindow == this) {
        p.mainWindow = nullptr;
        p.statusBar = nullptr;
        p.menus = nullptr;
    }
}

int MainWindow::screenWidth() const {
    return client_->width();
}

int MainWindow::screenHeight() const {
    const int bar = processObjects().statusBar ? processObjects().statusBar->barHeight() : 0;
    return client_->height() - bar;
}

void MainWindow::postClose() {
    QTimer::singleShot(0, this, [this] { close(); });
}

void MainWindow::openDroppedFile(const std::string& path) {
    if (currentDocument() && !querySave(pageContext())) return;
    loadPaletteFile(pageContext(), path);
}

void MainWindow::openCommandLine(const QStringList& arguments) {
    if (arguments.size() < 2) return;
    // The document keeps a full path, so Save finds the file whatever the working folder.
    // Qt writes names with '/'; on Windows the name the editor keeps and shows uses '\'.
    const std::string path =
        QDir::toNativeSeparators(QFileInfo(arguments[1]).absoluteFilePath()).toStdString();
    // A message about the file is centred on this window: before the window is on screen the
    // window manager may not have placed it yet, and the message would sit where the window
    // was created. A window that never shows still gets its file.
    if (windowHandle() && windowHandle()->isExposed()) {
        loadPaletteFile(pageContext(), path);
        return;
    }
    pendingFile_ = path;
    QTimer::singleShot(3000, this, [this] { openPendingFile(); });
}

void MainWindow::openPendingFile() {
    if (!pendingFile_) return;
    const std::string path = std::move(*pendingFile_);
    pendingFile_.reset();
    loadPaletteFile(pageContext(), path);
}

void MainWindow::switchToEditor() {
    Process& p = processObjects();
    // The welcome screen's buttons may be the ones whose click got us here: they go away
    // once that click has been handled.
    p.currentScreen.reset();
    p.currentScreen = std::make_unique<TabsUI>();
    client_->update();
}

void MainWindow::command(int id) {
    if (MainUI* screen = processObjects().currentScreen.get()) screen->onCommand(id & 0xFFFF);
}

WindowSize MainWindow::outerSize() const {
    const QRect frame = frameGeometry();
    return {frame.width(), frame.height()};
}

WindowSize MainWindow::minimumOuterSize() const {
    return minimumWindowSize(processObjects().dpi);
}

void MainWindow::setWindowTitle(const std::string& title) {
    QMainWindow::setWindowTitle(QString::fromStdString(title));
}

void MainWindow::setUndoRedoEnabled(bool canUndo, bool canRedo) {
    Process& p = processObjects();
    if (!p.menus) return;
    for (MenuScope scope : {MenuScope::Bar, MenuScope::ValuesPopup, MenuScope::EffectsPopup}) {
        if (scope == MenuScope::Bar && !p.menuBarFetched) continue;
        p.menus->setItemEnabled(scope, CommandId::Undo, canUndo);
        p.menus->setItemEnabled(scope, CommandId::Redo, canRedo);
    }
}

void MainWindow::setStatusText(int part, const std::string& text) {
    if (processObjects().statusBar)
        processObjects().statusBar->setPartText(part, QString::fromStdString(text));
}

void MainWindow::showEntryLabel(const std::string& text) {
    StatusBar* bar = processObjects().statusBar;
    if (!bar || (text.empty() && noticeShown_)) return;
    noticeShown_ = false;
    bar->setNoteText(QString::fromStdString(text));
}

void MainWindow::showNotice(const std::string& text) {
    StatusBar* bar = processObjects().statusBar;
    if (!bar) return;
    noticeShown_ = true;
    bar->setNoteText(QString::fromStdString(text));
}

void MainWindow::clearNotice() {
    StatusBar* bar = processObjects().statusBar;
    if (!bar || !noticeShown_) return;
    noticeShown_ = false;
    bar->setNoteText({});
}

void MainWindow::paletteChanged() {
    if (MainUI* screen = processObjects().currentScreen.get()) screen->paletteChanged();
}

void MainWindow::controlCommand(QObject* control, int code) {
    if (MainUI* screen = processObjects().currentScreen.get())
        screen->controlCommand(control, code);
}

int MainWindow::upDownDelta(UpDownChange& change) {
    if (MainUI* screen = processObjects().currentScreen.get()) return screen->upDownDelta(change);
    return 0;
}

void MainWindow::clientResized() {
    // A minimised window keeps its screen as it was.
    if (isMinimized()) return;
    StatusBar* bar = processObjects().statusBar;
    if (!bar) return;
    const int h = bar->barHeight();
    bar->setGeometry(0, client_->height() - h, client_->width(), h);
    if (MainUI* screen = processObjects().currentScreen.get())
        screen->resize(screenWidth(), screenHeight());
    client_->update();
}

void MainWindow::clientPaint(Canvas& canvas) {
    MainUI* screen = processObjects().currentScreen.get();
    if (!screen) return;
    screen->paint(canvas, ClientRect{0, 0, screenWidth(), screenHeight()});
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (currentDocument() && !querySave(pageContext())) {
        event->ignore();
        return;
    }
    event->accept();
    destroyContents();
    QCoreApplication::quit();
}

void MainWindow::destroyContents() {
    if (destroyed_) return;
    destroyed_ = true;
    Process& p = processObjects();
    p.workspace.document.reset();
    const WindowSize outer = outerSize();
    p.currentScreen.reset();
    if (p.registry) storeSettings(*p.registry, p.workspace.settings, outer.width, outer.height);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    filesDropped(event->mimeData()->urls());
}

void MainWindow::filesDropped(const QList<QUrl>& urls) {
    // Only the first file counts; the others are ignored.
    if (urls.isEmpty() || !urls.front().isLocalFile()) return;
    const std::string path = QDir::toNativeSeparators(urls.front().toLocalFile()).toStdString();
    // Let the drag finish before any dialog opens.
    QTimer::singleShot(0, this, [this, path] { openDroppedFile(path); });
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!sizeFitted_) {
        shownAt_.start();
        QTimer::singleShot(0, this, [this] { fitOuterSize(); });
    }
}

bool MainWindow::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    // The window manager adds its frame some time after the window is shown.
    if (!sizeFitted_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        fitOuterSize();
    return handled;
}

void MainWindow::fitOuterSize() {
    // The stored size is the outer one, frame included; the frame is known only once the
    // window manager has framed the window. Without a frame there is nothing to fit, and a
    // frame that appears long after start-up is left alone.
    if (sizeFitted_ || !isVisible()) return;
    if (isMaximized() || isFullScreen() || (shownAt_.isValid() && shownAt_.elapsed() > 3000)) {
        sizeFitted_ = true;
        return;
    }
    const int dw = frameGeometry().width() - geometry().width();
    const int dh = frameGeometry().height() - geometry().height();
    if (dw <= 0 && dh <= 0) return;
    sizeFitted_ = true;
    const WindowSize min = minimumWindowSize(processObjects().dpi);
    setMinimumSize(std::max(1, min.width - dw), std::max(1, min.height - dh));
    resize(requested_.width - dw, requested_.height - dh);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (pendingFile_ && event->type() == QEvent::Expose && watched == windowHandle() &&
        windowHandle()->isExposed())
        QTimer::singleShot(0, this, [this] { openPendingFile(); });
    if (event->type() == QEvent::Wheel) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && client_->wheelGoesToScreen(widget)) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            client_->wheelAt(widget->mapTo(client_, wheel->position().toPoint()),
                             wheel->angleDelta().y(), wheel->modifiers());
            return true;
        }
        return QMainWindow::eventFilter(watched, event);
    }
    // Keys pressed in this window (not in its dialogs) go to the accelerators first, then to
    // the mnemonics of the controls shown, and only then to the focused control and the menu
    // bar. A focused text box keeps the keys that edit its text.
    const bool keyPress = event->type() == QEvent::KeyPress;
    if ((!keyPress && event->type() != QEvent::ShortcutOverride) || !processObjects().menus)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QAbstractButton* mnemonic = mnemonicButton(client_, *key);
    if (!keyPress) {
        // Claimed for the control, the key reaches it as a key press instead of working a
        // menu of the same letter.
        if (!mnemonic) return QMainWindow::eventFilter(watched, event);
        event->accept();
        return true;
    }
    if (editsFocusedText(widget, *key)) return QMainWindow::eventFilter(watched, event);
    if (auto id = processObjects().menus->acceleratorCommand(key->key(), key->modifiers())) {
        command(*id);
        return true;
    }
    if (processObjects().menus->holdsGreyKey(key->key(), key->modifiers())) return true;
    if (mnemonic) {
        pressMnemonic(mnemonic);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
#ifdef Q_OS_WIN
    auto* msg = static_cast<MSG*>(message);
    if (eventType == "windows_generic_MSG" && msg->message == WM_SIZING) {
        auto* r = reinterpret_cast<RECT*>(msg->lParam);
        EdgeRect rect{r->left, r->top, r->right, r->bottom};
        applyMinimumSize(rect, static_cast<SizingEdge>(msg->wParam), processObjects().dpi);
        r->left = rect.left;
        r->top = rect.top;
        r->right = rect.right;
        r->bottom = rect.bottom;
        *result = TRUE;
        return true;
    }
#endif
    return QMainWindow::nativeEvent(eventType, message, result);
}

}  // namespace tintwell
