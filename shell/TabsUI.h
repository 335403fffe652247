#pragma once

#include <QRect>

#include <memory>

#include "pagekit/Tab.h"
#include "platform/Controls.h"
#include "shell/MainUI.h"

namespace tintwell {

// The tabbed editor: a tab control with the pages "Edit Values", "Apply Effects" and "Use
// Palette", of which one is current. It carries the document commands the welcome screen
// lacks (Save, Save As, Undo, Redo, Cut, Copy, Paste, Clear, Resize, the two reports) and
// passes everything else to the current page, and hosts the pages in the client area.
class TabsUI : public MainUI, public PageHost {
  public:
    TabsUI();
    ~TabsUI() override;

    void onCommand(int id) override;
    bool mouseInput(const MouseInput& input) override;
    void contextMenu(int screenX, int screenY) override;
    void updateCursor(int x, int y) override;
    void mouseWheel(int x, int y, int delta) override;
    bool controlWheel(int x, int y, int delta) override;
    int upDownDelta(UpDownChange& change) override;
    void resize(int width, int height) override;
    void controlCommand(QObject* control, int code) override;
    void paint(Canvas& canvas, const ClientRect& rect) override;
    void paletteChanged() override;

    // PageHost
    void confinePointer(const QRect& rect) override;
    void releasePointer() override;
    bool pointerConfined() const override;
    void placeSurface(QWidget* surface) override;

    // Switching pages as a tab click does.
    void selectTab(int index);
    // Puts another page in place of page `index` (for probes and tests); the old page is
    // handed back. The caller selects it to show it.
    std::unique_ptr<Tab> replacePage(int index, std::unique_ptr<Tab> page);

    Tab* currentPage() const { return currentTab_; }
    Tab* page(int index) const;
    int currentIndex() const;
    TabControl* tabControl() const { return tabControl_; }
    QRect tabControlRect() const;
    QRect pageRect() const;

  private:
    void undoOrRedo(bool undo);

    Tab* currentTab_ = nullptr;
    std::unique_ptr<Tab> valuesTab_;
    std::unique_ptr<Tab> effectsTab_;
    std::unique_ptr<Tab> useTab_;
    TabControl* tabControl_ = nullptr;
};

}  // namespace tintwell
