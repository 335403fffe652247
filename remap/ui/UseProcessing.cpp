// The Use page's processing driver: the re-map with the progress step beside the engine's
// threads. A step marks the rows finished since the last one, repaints those in view and pumps
// the message queue, with the page's working controls disabled meanwhile; anything pumped may
// close the document or destroy the page, which the step looks for before it touches the page
// again.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "model/DocumentHost.h"
#include "pagekit/Prompter.h"
#include "remap/ImageDifference.h"
#include "remap/ui/UseTab.h"

namespace tintwell {

namespace {

constexpr const char* NoMemoryToProcess = "There is not enough free memory to process this image.";

std::string meanDifferenceNotice(const ImageDifference& d) {
    char text[96];
    std::snprintf(text, sizeof text, "Mean difference: %.2f (CIE76 deltaE). ", d.cie76.mean);
    return text + std::string(UseTab::OriginalKeyHint);
}

}  // namespace

bool UseTab::pumpMessages(const std::weak_ptr<const bool>& alive, const PaletteDocument* started,
                          uint64_t serial) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // What was painted may wait in the connection to the window system until an event comes
    // in, a move of the pointer say: it goes out now, so the step shows whatever the pointer
    // does.
    QGuiApplication::sync();
    // Nothing of the page may be touched before this test: the page may be gone.
    if (alive.expired()) return false;
    const Workspace& workspace = *context().workspace;
    if (workspace.document.get() != started || workspace.documentSerial != serial) return false;
    // A palette of another size (a resize or its undo) ends it as a new palette does: rows
    // made before would keep indices the palette may no longer have.
    if (started->size() != processedSize_ || stopRequested_) return false;
    // A message handled in between, such as a change of pages, may have enabled them; the
    // labels, whose grey follows them, are drawn again then (the same pixels otherwise).
    if (setWorkingControlsEnabled(false)) invalidateLabels();
    return true;
}

void UseTab::process() {
    if (image_.empty() || processing) return;
    const PaletteDocument* doc = document();
    if (!doc) return;
    waitForMeasuring();
    processing = true;
    processedSize_ = doc->size();
    stopRequested_ = false;
    screenCopy_.takeDisplayColors(doc);
    const bool pumping = !image_.indexed() || mode == Dither;
    if (pumping) {
        setWorkingControlsEnabled(false);
        offerStop(true);
        invalidateLabels();
    }

    const RemapSettings settings = remapSettings();
    const std::weak_ptr<const bool> alive = alive_;
    const uint64_t serial = context().workspace->documentSerial;
    RemapHooks hooks;
    // The engine's threads go on with later rows while a step pumps messages and redraws.
    hooks.stepsAlongside = true;
    RemapStopper stopper;
    hooks.stopper = &stopper;
    stopper_ = &stopper;
    hooks.resultReplaced = [this] {
        screenCopy_.makeResultBitmap(result_);
        scrollX = 0;
        scrollY = 0;
        updateScrollBars();
        horizontalScrollBar->update();
        verticalScrollBar->update();
    };
    if (!screenCopy_.hasBitmap() && !result_.empty()) screenCopy_.makeResultBitmap(result_);
    rowsDone = 0;
    hooks.progress = [this, &alive, doc, serial](int32_t y) {
        return progressStep(y, alive, doc, serial);
    };
    const ProcessOutcome outcome = tintwell::process(*doc, image_, result_, settings, hooks);
    // The page may have been destroyed by a message pumped on the way: then nothing of it
    // is left to touch.
    if (alive.expired()) return;
    stopper_ = nullptr;
    processingEnded(outcome, pumping);
}

RemapSettings UseTab::remapSettings() const {
    RemapSettings settings;
    settings.mode = mode;
    settings.protectColor = protectColorCheck->isChecked();
    settings.protectIndex = protectColorEdit->position();
    settings.protectGrid = protectGridCheck->isChecked();
    settings.cellWidth = cellWidthEdit->position();
    settings.cellHeight = cellHeightEdit->position();
    // The choices of the drop-down beside "&Dither", as the CLI's --distance, --dither,
    // --serpentine and --strength give them.
    const Settings& chosen = this->settings();
    settings.distance = chosen.remapDistance == 1 ? RemapDistance::Oklab : RemapDistance::Rgb;
    settings.ditherKind = static_cast<DitherKind>(chosen.ditherKind % DitherKindCount);
    settings.serpentine = chosen.serpentine != 0 && !orderedDither(settings.ditherKind);
    settings.strength = chosen.ditherStrength;
    settings.threads = threads_;
    return settings;
}

bool UseTab::progressStep(int32_t y, const std::weak_ptr<const bool>& alive,
                          const PaletteDocument* started, uint64_t serial) {
    // Rows up to y are finished; rows below may still be in the making.
    const int32_t first = rowsDone;
    rowsDone = y + 1;
    screenCopy_.staleRows(first, rowsDone);
    if (progressRedrawsRows(first, y, scrollY, pageHeight, dpi())) {
        // Only the rows done since the last step have changed on screen.
        const QRect v = viewRect();
        invalidateRect(0, std::max(v.top(), v.top() + (first - scrollY) * zoom_), previewRight(),
                       std::min(v.bottom() + 1, v.top() + (y + 1 - scrollY) * zoom_));
    }
    return pumpMessages(alive, started, serial);
}

void UseTab::offerStop(bool offer) {
    // While a long re-map runs, its button stops it, and so does Escape, at once rather than
    // after the pressed look a button's own shortcut shows first.
    processButton->setText(offer ? QStringLiteral("Stop") : QStringLiteral("&Process"));
    if (offer) processButton->setEnabled(true);
    if (!stopKey_) {
        stopKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), processButton);
        QObject::connect(stopKey_, &QShortcut::activated, processButton,
                         [this] { stopRequested_ = processing; });
    }
    stopKey_->setEnabled(offer);
}

struct UseTab::Measuring {
    std::thread thread;
    uint64_t made = 0;  // which result it measures
    std::optional<ImageDifference> difference;
};

void UseTab::waitForMeasuring() {
    if (!measuring_) return;
    measuring_->thread.join();
    measuring_.reset();
}

void UseTab::showMeanDifferenceSoon() {
    waitForMeasuring();
    const uint64_t made = ++resultsMade_;
    const PaletteDocument* doc = document();
    if (!doc || result_.empty()) return;
    auto measuring = std::make_shared<Measuring>();
    measuring->made = made;
    Measuring* m = measuring.get();
    QObject* receiver = pageWindow;
    // The colours as they are now; the image and the result stay as they are until the
    // thread has been joined.
    const auto measure = [this, m, receiver, palette = doc->palette()] {
        try {
            if (auto d = resultDifference(image_, result_, palette)) m->difference = *d;
        } catch (const std::bad_alloc&) {
            // No room to measure: the notice tells of the key alone.
        }
        // Told on the page's own thread. The page joins this thread before it goes, so the
        // receiver is still there now, and a call still queued goes with it.
        QMetaObject::invokeMethod(
            receiver, [this, made = m->made] { measured(made); }, Qt::QueuedConnection);
    };
    try {
        measuring->thread = std::thread(measure);
    } catch (const std::system_error&) {
        // No thread to measure on: the notice tells of the key alone.
        if (DocumentHost* host = context().workspace->host) host->showNotice(OriginalKeyHint);
        return;
    }
    measuring_ = std::move(measuring);
}

void UseTab::measured(uint64_t made) {
    // A measuring waited for meanwhile has told nothing, and tells nothing now.
    if (!measuring_ || measuring_->made != made) return;
    measuring_->thread.join();  // telling was its last step
    const std::optional<ImageDifference> d = std::move(measuring_->difference);
    measuring_.reset();
    DocumentHost* host = context().workspace->host;
    // Not at all if the result has gone or been made again meanwhile.
    if (!host || made != resultsMade_ || processing || result_.empty()) return;
    host->showNotice(d ? meanDifferenceNotice(*d) : std::string(OriginalKeyHint));
}

void UseTab::processingEnded(ProcessOutcome outcome, bool pumping) {
    if (pumping) {
        offerStop(false);
        loadButton->setEnabled(true);
        updateMethodButtons();
        enableProtectControls(ditherButton->isChecked());
    }
    processing = false;
    switch (outcome) {
        case ProcessOutcome::Finished: {
            // Rows finished after the last step have not been shown; all rows, if the
            // colours changed meanwhile.
            const auto before = screenCopy_.colors();
            screenCopy_.takeDisplayColors(document());
            screenCopy_.staleRows(screenCopy_.colors() == before ? rowsDone : 0, result_.height);
            invalidatePreview();
            saveButton->setEnabled(true);
            showMeanDifferenceSoon();
            break;
        }
        case ProcessOutcome::Stopped:
            // Stopped by the user, or the palette it was made for is gone or has another size:
            // the unfinished result means nothing.
            clear();
            break;
        case ProcessOutcome::OutOfMemory:
            clear();
            if (prompter()) prompter()->showError(NoMemoryToProcess);
            break;
        case ProcessOutcome::NoImage:
            break;
    }
}

}  // namespace tintwell
