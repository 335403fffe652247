#pragma once

#include <QImage>

#include <array>
#include <cstdint>
#include <memory>

#include "colormodes/ColorMode.h"
#include "colormodes/SliderGeometry.h"
#include "pagekit/PaletteTab.h"
#include "platform/Controls.h"

namespace tintwell {

// The "Edit Values" page: the palette grid with one entry, the current entry, ringed; beside
// it three channel sliders of the chosen colour model, an edit box with arrows for each
// channel and the list of the nine models. Everything the page changes goes to the current
// entry only, and a run of changes to it through the channel controls (one drag, a burst of
// arrow clicks, typing) is one undo step.
class ValuesTab : public PaletteTab {
  public:
    ValuesTab(const PageContext& context, int x, int y, int width, int height);

    void paint(Canvas& canvas) override;
    int upDownDelta(UpDownChange& change) override;
    void mouseWheel(int x, int y, int delta) override;
    void contextMenu(int screenX, int screenY) override;
    void layout(int x, int y, int width, int height, bool visible) override;
    void controlCommand(QObject* control, int code) override;
    void colorsChanged() override;
    void paletteChanged(bool active) override;
    void show() override;
    void hide() override;
    void copy() override;
    void paste() override;
    void clear() override;
    bool mouse(int x, int y, int flags) override;
    void command(int id) override;

    // What the user sees and works with, for tests and the benchmark.
    int32_t currentEntryIndex() const { return currentEntry; }
    const ColorMode& mode() const { return *currentMode; }
    // Channel 0, 1 or 2's edit box with its arrows.
    UpDownEdit* channelControl(int channel) const { return upDowns_[size_t(channel)]; }
    DropDownList* modeList() const { return modeCombo; }
    // The panel as it is laid out now, in page-window coordinates.
    SliderGeometry sliders() const;
    // Entry i's cell in page-window coordinates: [left, right) x [top, bottom).
    PixelRect cellOf(int32_t entry) const;

  private:
    int32_t gridRight() const { return cols * cell + margin() + 2; }
    // The panel centre and the top of the edit-box row in client coordinates.
    int32_t controlCentre() const;
    int32_t controlRowTop() const;
    void placeModeList();
    // The three bars with the gaps between them, drawn as one image of the strip and ramp
    // colours.
    void paintBars(Canvas& canvas, const SliderGeometry& g);

    // The channel whose control `control` is, or -1.
    int channelOf(const QObject* control) const;
    // One change of a channel through the page's own controls: recorded first if a new run
    // begins, then set, the arrows moved to it and the panel repainted.
    void changeChannel(int channel, int32_t value);
    void recordIfPending();

    // The controls and the status bar's name and colour, from the current entry as it is now.
    void refreshControls();
    void showCurrentEntry();
    // Sets the arrows' ranges and positions from the mode, the document locked so that the
    // notifications they cause rebuild the strips without writing the entry.
    void loadControls(bool setRanges);
    void invalidateSliders();
    void invalidateCurrentMove(int32_t newEntry);
    void invalidateCell(int32_t entry, int grow);
    void chooseEntryColor(int32_t entry);
    void renameEntry(int32_t entry);
    bool isEntry(int32_t entry) const;

    UpDownEdit* leftUpDown = nullptr;
    UpDownEdit* middleUpDown = nullptr;
    UpDownEdit* rightUpDown = nullptr;
    std::array<UpDownEdit*, 3> upDowns_{};
    DropDownList* modeCombo = nullptr;
    std::unique_ptr<ColorMode> currentMode;
    int32_t dragChannel = -1;
    int32_t pressedEntry = -1;
    int32_t currentEntry = 0;
    bool recordPending = true;
    // While the page sets its arrows to the mode's values, document locked: the notifications
    // that follow rebuild the strips even where the number did not change.
    bool rewritingControls_ = false;
    QImage bars_;
};

}  // namespace tintwell
