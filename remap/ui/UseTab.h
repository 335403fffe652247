#pragma once

#include <QImage>
#include <QRect>
#include <QShortcut>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pagekit/Tab.h"
#include "remap/Image.h"
#include "remap/Remap.h"
#include "remap/ui/ResultScreenCopy.h"

class QAction;
class QEvent;
class QMenu;
class QSpinBox;
class QToolButton;

namespace tintwell {

// The "Use Palette" page: a scrollable preview of the loaded image re-mapped onto the
// palette, and a column of controls that load the image, choose the method and its
// protections, start the re-mapping and save the result.
class UseTab : public Tab {
  public:
    UseTab(const PageContext& context, int x, int y, int width, int height);
    ~UseTab() override;

    void paint(Canvas& canvas) override;
    int upDownDelta(UpDownChange& change) override;
    void mouseWheel(int x, int y, int delta) override;
    bool controlWheel(int x, int y, int delta) override;
    bool mouseInput(const MouseInput& input) override;
    // The menu of the re-map's choices (see choicesControl), at the pointer, or below the
    // button for a request from the keyboard.
    void contextMenu(int screenX, int screenY) override;
    void command(int id) override;
    void layout(int x, int y, int width, int height, bool visible) override;
    void controlCommand(QObject* control, int code) override;
    void colorsChanged() override;
    void paletteChanged(bool active) override;
    void show() override;
    void hide() override;
    void copy() override;
    void paste() override;
    void clear() override;

    void loadImage();
    void saveResult();
    // Re-maps the image with the chosen method; a direct image or a dither pumps the message
    // queue every 16 rows, with the page's controls disabled meanwhile.
    void process();

    void updateScrollBars();
    void updateMethodButtons();
    void enableProtectControls(bool enable);
    void invalidatePreview();
    void invalidateLabels();

    // What the page holds, for its callers and tests.
    const Image& image() const { return image_; }
    const RemapResult& result() const { return result_; }
    bool isProcessing() const { return processing; }
    // Whether the difference of the last result is still being measured (its notice is due).
    bool isMeasuring() const { return measuring_ != nullptr; }
    // The rows of the result that processing has finished so far; all of them otherwise.
    int32_t rowsFinished() const { return processing ? rowsDone : result_.height; }
    RemapMode method() const { return mode; }
    int32_t scrollPositionX() const { return scrollX; }
    int32_t scrollPositionY() const { return scrollY; }
    // How many screen pixels a pixel of the result takes: 1, 2, 4, 8 or 16. Ctrl+wheel and
    // Ctrl+plus/minus step it, keeping the pixel under the pointer (or the view's middle) in
    // place.
    int32_t zoom() const { return zoom_; }
    void setZoom(int32_t zoom, QPoint keep);
    // While the middle button is held over the view, or the before/after key (OriginalKey)
    // anywhere in the window, the original image is shown in place of the result.
    bool showsOriginal() const { return (middleHeld_ || keyHeld_) && !result_.empty(); }
    static constexpr int OriginalKey = Qt::Key_Backslash;
    // Told in the status bar whenever the page shows a result.
    static constexpr const char* OriginalKeyHint = "Hold \\ for the image.";
    // The view the result is shown in, in pageWindow coordinates.
    QRect viewRect() const;
    // Results of more pixels than this are painted without a screen copy of their own.
    void setBitmapLimit(size_t pixels) { screenCopy_.setBitmapLimit(pixels); }
    // Threads for the re-map: 0, as the editor has it, lets the engine choose by the idle
    // processors; a benchmark fixes a count to compare runs on a busy machine.
    void setThreads(int32_t threads) { threads_ = threads; }

    ScrollBar* horizontalBar() const { return horizontalScrollBar; }
    ScrollBar* verticalBar() const { return verticalScrollBar; }
    PushButton* loadControl() const { return loadButton; }
    RadioButton* maintainControl() const { return maintainButton; }
    RadioButton* nearestControl() const { return nearestButton; }
    RadioButton* ditherControl() const { return ditherButton; }
    CheckBox* protectColorControl() const { return protectColorCheck; }
    UpDownEdit* protectIndexControl() const { return protectColorEdit; }
    CheckBox* protectGridControl() const { return protectGridCheck; }
    UpDownEdit* cellWidthControl() const { return cellWidthEdit; }
    UpDownEdit* cellHeightControl() const { return cellHeightEdit; }
    PushButton* processControl() const { return processButton; }
    PushButton* saveControl() const { return saveButton; }
    // Beside "&Dither": the drop-down of the re-map's further choices, kept in the Settings. The
    // distance applies to nearest match and dither; the kind, serpentine (for error diffusion) and
    // strength (for ordered dithering) to dither only. The page's context menu is the same menu.
    QToolButton* choicesControl() const { return choicesButton; }
    QMenu* choicesMenu() const { return choicesMenu_; }
    QAction* distanceItem(RemapDistance distance) const {
        return distanceItems_[distance == RemapDistance::Oklab ? 1 : 0];
    }
    QAction* ditherKindItem(DitherKind kind) const { return kindItems_[static_cast<size_t>(kind)]; }
    QAction* serpentineItem() const { return serpentineItem_; }
    QAction* strengthItem() const { return strengthItem_; }
    QSpinBox* strengthControl() const { return strengthSpin_; }
    // What the controls and the Settings choose for the re-map.
    RemapSettings remapSettings() const;

  private:
    struct Geometry;
    Geometry geometry() const;
    int32_t viewWidth() const;
    int32_t viewHeight() const;
    // The part of the result the view shows at the zoom, in result pixels.
    int32_t shownWidth() const;
    int32_t shownHeight() const;
    void placeControls(bool visible);
    // Every control but the scroll bars and "&Process", as a long re-map keeps them while it
    // runs; whether any of them changed.
    bool setWorkingControlsEnabled(bool enabled);
    // The message pump of the progress step: false when processing must stop, because the
    // page is gone, or its document was closed or replaced.
    bool pumpMessages(const std::weak_ptr<const bool>& alive, const PaletteDocument* started,
                      uint64_t serial);
    // The progress step with rows up to y finished: repaints those of them in view since the
    // last step, then pumps messages. False when processing must stop.
    bool progressStep(int32_t y, const std::weak_ptr<const bool>& alive,
                      const PaletteDocument* started, uint64_t serial);
    // After the re-map, with the page still there: the controls back, the result shown.
    void processingEnded(ProcessOutcome outcome, bool pumping);
    // The mean CIE76 difference of the result from the image, as a notice in the status bar,
    // once the event loop comes round.
    void showMeanDifferenceSoon();
    uint64_t resultsMade_ = 0;
    // The measuring runs on a thread of its own, so the window answers meanwhile (it looks
    // at every pixel, seconds for a large image). It reads image_ and result_: whatever
    // changes them waits for it first.
    struct Measuring;
    std::shared_ptr<Measuring> measuring_;
    void waitForMeasuring();
    // The measuring of result `made` has ended: its notice, if that result is still shown.
    void measured(uint64_t made);
    // "&Process" reads "Stop" while a long re-map runs, and stops it.
    void offerStop(bool offer);
    // The preview area is [0, previewRight) x [0, pageHeight).
    int32_t previewRight() const;
    void scrollTo(ScrollBar* bar, int32_t position);
    void replaceImage(Image image);
    // The choices' menu, made once with the page; its items are checked and greyed afresh
    // each time it opens (updateChoiceItems), the button with the method (updateChoices).
    void makeChoices();
    void updateChoices();
    void updateChoiceItems();
    // The before/after key as the application hands it round: true when the page took it.
    bool originalKeyEvent(QObject* watched, QEvent* event);
    void setOriginalHeld(bool& held, bool value);

    // What the layout fits its lower buttons and grid labels to, in the interface font; the
    // font stays, so they are measured once.
    struct TextWidths {
        int process = 0, save = 0, widthLabel = 0, heightLabel = 0;
    };
    TextWidths textWidths;

    ScrollBar* horizontalScrollBar = nullptr;
    ScrollBar* verticalScrollBar = nullptr;
    PushButton* loadButton = nullptr;
    RadioButton* maintainButton = nullptr;
    RadioButton* nearestButton = nullptr;
    RadioButton* ditherButton = nullptr;
    CheckBox* protectColorCheck = nullptr;
    UpDownEdit* protectColorEdit = nullptr;
    CheckBox* protectGridCheck = nullptr;
    UpDownEdit* cellWidthEdit = nullptr;
    UpDownEdit* cellHeightEdit = nullptr;
    PushButton* processButton = nullptr;
    PushButton* saveButton = nullptr;
    QToolButton* choicesButton = nullptr;
    QMenu* choicesMenu_ = nullptr;
    std::array<QAction*, 2> distanceItems_{};
    std::array<QAction*, DitherKindCount> kindItems_{};
    QAction* serpentineItem_ = nullptr;
    QAction* strengthItem_ = nullptr;
    QSpinBox* strengthSpin_ = nullptr;
    // Watches the application's key events for OriginalKey; goes with the page.
    std::unique_ptr<QObject> keyWatch_;

    // While processing runs: the rows of the result finished so far, as far as the page
    // knows; rows below may be in the making on other threads and are not read.
    int32_t rowsDone = 0;
    // What is on screen of the result, and the colours it is shown in.
    ResultScreenCopy screenCopy_;
    Image image_;
    RemapResult result_;
    bool processing = false;
    // While processing runs: the palette size it started with, and whether the user asked it
    // to stop.
    int32_t processedSize_ = 0;
    bool stopRequested_ = false;
    // Escape, for "Stop"; made with the first long re-map, a child of its button.
    QShortcut* stopKey_ = nullptr;
    RemapMode mode = MaintainMapping;
    int32_t scrollX = 0;
    int32_t scrollY = 0;
    int32_t threads_ = 0;
    int32_t zoom_ = 1;
    bool middleHeld_ = false;
    bool keyHeld_ = false;
    // Expires with the page: processing, which may see the page destroyed by a message it
    // pumps, looks at it before touching anything of the page again.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    // While processing runs: stops its worker threads, which write the result from the image.
    RemapStopper* stopper_ = nullptr;
};

}  // namespace tintwell
