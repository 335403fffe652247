#pragma once

// The pages as the tabbed editor hosts them until their own implementations arrive: the two
// palette pages show the grid with its context menu and "Use as &blank color"; the Use page is
// an empty surface.

#include "shell/PaletteTab.h"

namespace tintwell {

class GridPage : public PaletteTab {
  public:
    // `submenu`: the popup it opens over an entry (1 "ValuesPopup", 2 "EffectsPopup").
    GridPage(const PageContext& context, int x, int y, int width, int height, int submenu);

    void paint(Canvas& canvas) override;
    int upDownDelta(UpDownChange&) override { return 0; }
    void mouseWheel(int, int, int) override {}
    void contextMenu(int screenX, int screenY) override;
    void layout(int x, int y, int width, int height, bool visible) override;
    void controlCommand(QObject*, int) override {}
    void colorsChanged() override { invalidate(); }
    void show() override;
    void hide() override;
    void copy() override {}
    void paste() override {}
    void clear() override {}
    bool mouse(int x, int y, int flags) override;

  private:
    int submenu_;
};

class EmptyPage : public Tab {
  public:
    EmptyPage(const PageContext& context, int x, int y, int width, int height);

    void paint(Canvas& canvas) override;
    int upDownDelta(UpDownChange&) override { return 0; }
    void mouseWheel(int, int, int) override {}
    void layout(int x, int y, int width, int height, bool visible) override;
    void controlCommand(QObject*, int) override {}
    void colorsChanged() override {}
    void paletteChanged(bool active) override;
    void show() override;
    void hide() override;
    void copy() override {}
    void paste() override {}
    void clear() override {}
};

}  // namespace tintwell
