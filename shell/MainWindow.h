#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <string>

#include "model/DocumentHost.h"
#include "model/Settings.h"
#include "platform/Controls.h"
#include "platform/MouseInput.h"

namespace tintwell {

class MainWindow;

// The main window's client area: the status bar and every child control live here, and what
// the screens paint, the mouse input they get and the coordinates they use are its own.
class ClientArea : public QWidget {
    Q_OBJECT
  public:
    explicit ClientArea(MainWindow* window);

    // While confined, the positions handed to the screen are clamped to `rect` (client
    // coordinates) and the pointer is moved back into it where the platform lets us.
    void confinePointer(const QRect& rect);
    void releasePointer();
    std::optional<QRect> confinement() const { return confinement_; }

    // A wheel turn at a client point, for the current screen.
    void wheelAt(QPoint at, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Whether a turn over `widget` (this or one of its children) is the screen's.
    bool wheelGoesToScreen(const QWidget* widget) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // The input as the screen sees it: clamped while the pointer is confined.
    MouseInput input(const QMouseEvent* event, MouseAction action);
    void updateCursor(const MouseInput& input);

    MainWindow* window_;
    std::optional<QRect> confinement_;
};

// The one top-level window. It owns the client area, shows the current screen and reports to
// it; as the document's host it keeps the title, the Undo/Redo items and the status bar in
// step.
class MainWindow : public QMainWindow, public DocumentHost, public ControlSink {
    Q_OBJECT
  public:
    // Builds the window and its contents (status bar, UI font, menus, welcome screen) with the
    // outer size `size`, and becomes the workspace's host. The process objects (settings,
    // prompter, registry) are set up by the caller; `dpi` becomes the process DPI.
    MainWindow(int dpi, WindowSize size);
    ~MainWindow() override;

    ClientArea* clientArea() const { return client_; }
    // Client area less the status bar.
    int screenWidth() const;
    int screenHeight() const;

    // "E&xit": asks the window to close once the current command has finished.
    void postClose();
    // Files dropped on the window: only the first counts, opened once the drop has finished.
    void filesDropped(const QList<QUrl>& urls);
    // The first dropped file (the save question comes first).
    void openDroppedFile(const std::string& path);
    // The program's arguments as the entry point got them: the second, if any, is a file to
    // open at once, or as soon as the window is on screen; the first gives the program's
    // folder.
    void openCommandLine(const QStringList& arguments);
    // The welcome screen gives way to the tabbed editor.
    void switchToEditor();
    // Dispatch of a menu, accelerator or popup command to the current screen.
    void command(int id);

    // The outer size stored when the window goes away (the last one known while it exists).
    WindowSize outerSize() const;
    // The outer size limits: dragging an edge stops at 436 x 376 scaled to the DPI.
    WindowSize minimumOuterSize() const;

    // DocumentHost
    void setWindowTitle(const std::string& title) override;
    void setUndoRedoEnabled(bool canUndo, bool canRedo) override;
    void setStatusText(int part, const std::string& text) override;
    void showEntryLabel(const std::string& text) override;
    void showNotice(const std::string& text) override;
    // Takes away a notice: it told of the page that showed it, or of a result no longer there.
    void clearNotice() override;
    void paletteChanged() override;

    // ControlSink
    void controlCommand(QObject* control, int code) override;
    int upDownDelta(UpDownChange& change) override;

    // Client-area events, from ClientArea.
    void clientResized();
    void clientPaint(class Canvas& canvas);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    void destroyContents();
    void fitOuterSize();
    void openPendingFile();

    ClientArea* client_;
    WindowSize requested_;
    bool sizeFitted_ = false;
    QElapsedTimer shownAt_;
    bool destroyed_ = false;
    std::optional<std::string> pendingFile_;
    // The note beside the status bar's parts holds a notice until the next entry name
    // replaces it; an entry without a name clears only a name.
    bool noticeShown_ = false;
};

}  // namespace tintwell
