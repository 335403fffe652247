#pragma once

#include <QCursor>
#include <QPoint>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "effects/Effect.h"
#include "model/Palette.h"
#include "model/Rgb.h"
#include "pagekit/PaletteTab.h"
#include "platform/Controls.h"

namespace tintwell {

// "Translucent paste" blends in whatever palette is on the clipboard at the time it is drawn.
class ClipboardPaletteSource : public PaletteSource {
  public:
    std::optional<std::vector<Rgb>> palette() override;
};

// The "Apply Effects" page: the palette grid on the left, where the mouse selects entries
// (free, row and range gestures), and a column of controls on the right: the three channel
// boxes that form the channel mask, "Pre&view", the value strip with its marker, "Re&set",
// the parameter box with its spinner, the effect list and "&Apply". The chosen effect is drawn
// into a preview palette of the page's own; "&Apply" writes that back as one undo step. The
// page also carries out the "&Select" and "&Colors" commands and the clipboard commands,
// always on the ticked channels of the selected entries.
class EffectsTab : public PaletteTab {
  public:
    // Selection modes of a gesture, as the `selectionMode` setting numbers them.
    static constexpr int32_t FreeMode = 0;
    static constexpr int32_t RowMode = 1;
    static constexpr int32_t RangeMode = 2;

    EffectsTab(const PageContext& context, int x, int y, int width, int height);

    void paint(Canvas& canvas) override;
    int upDownDelta(UpDownChange& change) override;
    void mouseWheel(int x, int y, int delta) override;
    bool mouseInput(const MouseInput& input) override;
    void contextMenu(int screenX, int screenY) override;
    std::optional<QCursor> cursorAt(int x, int y) override;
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

    // The channels whose boxes are ticked.
    ChannelMask channelMask() const;

    // What the page shows, for its tests.
    const Effect& effect() const { return *currentEffect; }
    const Palette& preview() const { return *previewPalette; }
    int32_t gestureMode() const { return dragMode; }
    bool gesturePending() const { return paintValue != -1; }
    // Where a Ctrl drag of the selection would drop it now: the gap before that entry (the
    // palette's size for the end), or nothing while no such drag is under way.
    std::optional<int32_t> dropGap() const;
    CheckBox* redBox() const { return redCheck; }
    CheckBox* greenBox() const { return greenCheck; }
    CheckBox* blueBox() const { return blueCheck; }
    CheckBox* previewBox() const { return previewCheck; }
    PushButton* resetControl() const { return resetButton; }
    UpDownEdit* parameterControl() const { return parameterSpin; }
    DropDownList* effectControl() const { return effectList; }
    PushButton* applyControl() const { return applyButton; }

    // The page's measures, in `pageWindow` coordinates.
    struct Geometry {
        int margin;     // m
        int gridRight;  // right edge of the grid area
        int centre;     // c, the centre line of the control column
        int bottom;     // b, the top of the bottom group of controls
        int strip;      // S, the strip's height in pixels
        int stripLeft;
        int stripRight;  // exclusive
        int stripTop;    // the row of the maximum
    };
    Geometry geometry() const;
    // The marker's vertical position for the current parameter.
    int markerY() const;

  private:
    void createEffect(int32_t index);
    void updateSpinner();
    void setParameter(int32_t value);
    void placeControls();
    void invalidateGrid();
    void finishGesture(bool leftReleased);
    void paintEntry(int32_t entry);
    void paintRows(int32_t firstRow, int32_t lastRow);
    void leftGesture(int32_t entry, bool pressed, bool released);
    void recordGestureSelection();
    bool inStripBand(int x, int y) const;
    std::array<QWidget*, 8> controls() const;
    // The Ctrl drag that moves the selected entries.
    struct DropPoint {
        int32_t gap = -1;
        int32_t cell = -1;  // the bar stands at this cell's left edge, or its right one
        bool right = false;
    };
    DropPoint dropPointAt(int x, int y) const;
    void moveGesture(int x, int y, bool released);
    void endMoveGesture();
    void paintDropBar(Canvas& canvas) const;
    void updateMoveItems();

    QCursor rowCursor;
    CheckBox* redCheck = nullptr;
    CheckBox* greenCheck = nullptr;
    CheckBox* blueCheck = nullptr;
    CheckBox* previewCheck = nullptr;
    PushButton* resetButton = nullptr;
    UpDownEdit* parameterSpin = nullptr;
    DropDownList* effectList = nullptr;
    PushButton* applyButton = nullptr;
    std::array<Rgb, 256> greyBrushes{};
    std::unique_ptr<Effect> currentEffect;
    std::unique_ptr<Palette> previewPalette;
    int32_t stripDrag = -1;
    int32_t dragMode = FreeMode;
    int32_t paintValue = -1;
    int32_t lastEntry = -1;
    int32_t rangeEnd = -1;

    ClipboardPaletteSource clipboardSource_;
    // Whether the gesture under way has recorded the selection yet: it is recorded once,
    // before the first entry it changes, whatever mode it switched through.
    bool gestureRecorded_ = false;
    // A Ctrl press on a selected entry starts a move: pending until the pointer has gone the
    // platform's drag distance (a click is the Ctrl click it always was), then dragging.
    enum class MoveDrag { Idle, Pending, Dragging };
    MoveDrag moveDrag_ = MoveDrag::Idle;
    int32_t moveFrom_ = -1;
    QPoint movePress_;
    DropPoint drop_;
    bool current_ = false;  // between show and hide
    // The grid edge the controls were last placed for: the column moves with it even where
    // the grid keeps its rectangle and cell size.
    int placedGridRight_ = -1;
};

}  // namespace tintwell
