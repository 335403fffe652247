#include "remap/ui/UseTab.h"

#include <QAbstractSpinBox>
#include <QActionGroup>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <new>
#include <utility>

#include "io/PositionedReader.h"
#include "model/CommandIds.h"
#include "pagekit/Prompter.h"
#include "platform/Clipboard.h"
#include "remap/ImageFiles.h"
#include "remap/Transparency.h"

namespace tintwell {

namespace {

const std::vector<FileFilter>& loadFilters() {
    static const std::vector<FileFilter> filters = {
        {"Supported File Types", "*.bmp;*.clp;*.dib;*.lbm;*.pcx;*.png;*.jpg;*.jpeg;*.gif"},
        {"PNG, JPEG and GIF Images (*.png, *.jpg, *.jpeg, *.gif)", "*.png;*.jpg;*.jpeg;*.gif"},
        {"All Files", "*"},
    };
    return filters;
}

// The bitmap first, as the default; the indexed PNG beside it.
constexpr int PngSaveFilter = 2;
const std::vector<FileFilter>& saveFilters() {
    static const std::vector<FileFilter> filters = {
        {"Windows Bitmap (*.bmp)", "*.bmp"},
        {"PNG Image (*.png)", "*.png"},
        {"All Files", "*"},
    };
    return filters;
}

// What a save writes: the kind the name's extension says, ".png" or ".bmp", or else the kind
// chosen in the dialog; "All Files" keeps the bitmap.
bool savesPng(const SaveChoice& choice) {
    if (namesPngFile(choice.path)) return true;
    std::string extension = std::filesystem::path(choice.path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension != ".bmp" && choice.filterIndex == PngSaveFilter;
}

// The grid labels, drawn beside the two cell boxes.
const QString WidthLabel = QStringLiteral("Width:");
const QString HeightLabel = QStringLiteral("Height:");

QRect span(int left, int top, int width, int height) {
    return QRect(left, top, width, height);
}

// The dither kinds as the menu names them, in DitherKind's order.
constexpr const char* DitherKindTitles[DitherKindCount] = {
    "&Floyd-Steinberg", "&Atkinson", "&Sierra",    "Sierra &Lite", "&Jarvis-Judice-Ninke",
    "S&tucki",          "&Burkes",   "Bayer &2x2", "Bayer &4x4",   "Bayer &8x8"};

// Hands the application's events to a function before their receivers see them.
class EventWatch : public QObject {
  public:
    explicit EventWatch(std::function<bool(QObject*, QEvent*)> watch) : watch_(std::move(watch)) {}
    bool eventFilter(QObject* watched, QEvent* event) override { return watch_(watched, event); }

  private:
    std::function<bool(QObject*, QEvent*)> watch_;
};

// A drop-down button that shows its arrow alone, without the style's second, smaller one for
// the menu.
class ArrowButton : public QToolButton {
  public:
    explicit ArrowButton(QWidget* parent) : QToolButton(parent) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.features &= ~QStyleOptionToolButton::HasMenu;
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
};

// Whether the key goes to a text box, which keeps what is typed into it.
bool typesIntoText(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
            return true;
    return false;
}

}  // namespace

// Where everything sits on a page of w x h, in page coordinates.
struct UseTab::Geometry {
    QRect horizontalBar, verticalBar, load, maintain, nearest, dither, protectColor, protectIndex,
        protectGrid, cellWidth, cellHeight, process, save;
    // Added beside the page's first controls, which stay where they were: over the right of
    // "&Dither"'s rectangle, which its text leaves empty, in the column of the boxes below.
    QRect choices;
    QRect view;
    int previewRight = 0;  // the preview area is [0, previewRight) x [0, h)
    int columnLeft = 0;    // the control column starts here
    QRect labels;
    QPoint widthLabel, heightLabel;
};

UseTab::Geometry UseTab::geometry() const {
    const int w = pageWidth;
    const int h = pageHeight;
    const int d = dpi();
    Geometry g;
    g.horizontalBar = span(d / 24, h - scaled(20), w - scaled(168), scaled(17));
    g.verticalBar = span(w - scaled(164), d / 24, scaled(17), h - d / 4);
    g.load = span(w - scaled(132), d / 12, scaled(56), scaled(22));
    g.maintain = span(w - scaled(132), scaled(36), scaled(132), scaled(20));
    g.nearest = span(w - scaled(132), scaled(56), scaled(132), scaled(20));
    g.dither = span(w - scaled(132), scaled(76), scaled(132), scaled(20));
    g.protectColor = span(w - scaled(120), d, scaled(120), scaled(20));
    g.protectIndex = span(w - scaled(64), scaled(116), d / 2, scaled(22));
    g.protectGrid = span(w - scaled(120), scaled(140), scaled(120), scaled(20));
    g.cellWidth = span(w - scaled(64), scaled(160), d / 2, scaled(22));
    g.cellHeight = span(w - scaled(64), scaled(184), d / 2, scaled(22));
    g.choices = span(w - scaled(64), scaled(76), scaled(24), scaled(20));
    // The layout was drawn for a narrower interface font than most systems have: a button
    // too narrow for its text widens into the gap beside it, and a grid label too long for
    // the label area ends just before its box instead of running under it.
    auto fitted = [&](int textWidth, int width, int room) {
        return std::clamp(textWidth + scaled(10), width, room);
    };
    g.process = span(w - scaled(132), scaled(214),
                     fitted(textWidths.process, scaled(56), scaled(58)), scaled(22));
    g.save = span(w - scaled(72), scaled(214), fitted(textWidths.save, scaled(56), scaled(70)),
                  scaled(22));
    g.view = span(d / 24, d / 24, w - scaled(168), h - d / 4);
    g.previewRight = w - scaled(147);
    g.columnLeft = w - scaled(147);
    const int boxLeft = w - scaled(64);
    auto labelLeft = [&](int textWidth) {
        return std::min(w - scaled(104), boxLeft - scaled(2) - textWidth);
    };
    g.widthLabel = QPoint(labelLeft(textWidths.widthLabel), scaled(162));
    g.heightLabel = QPoint(labelLeft(textWidths.heightLabel), scaled(186));
    g.labels = QRect(QPoint(std::min(g.widthLabel.x(), g.heightLabel.x()), scaled(162)),
                     QPoint(boxLeft - 1, scaled(204) - 1));
    return g;
}

int32_t UseTab::viewWidth() const {
    return pageWidth - scaled(168);
}

int32_t UseTab::viewHeight() const {
    return pageHeight - dpi() / 4;
}

int32_t UseTab::shownWidth() const {
    return viewWidth() / zoom_;
}

int32_t UseTab::shownHeight() const {
    return viewHeight() / zoom_;
}

QRect UseTab::viewRect() const {
    return geometry().view;
}

UseTab::UseTab(const PageContext& context, int x, int y, int width, int height) : Tab(context) {
    setPageRect(x, y, width, height);
    const QFontMetrics metrics(context.font);
    textWidths = {metrics.horizontalAdvance(QStringLiteral("Process")),
                  metrics.horizontalAdvance(QStringLiteral("Save as...")),
                  metrics.horizontalAdvance(WidthLabel), metrics.horizontalAdvance(HeightLabel)};
    QWidget* parent = context.parent;
    ControlSink* sink = context.sink;

    horizontalScrollBar = adopt(new ScrollBar(Qt::Horizontal, parent, sink));
    verticalScrollBar = adopt(new ScrollBar(Qt::Vertical, parent, sink));
    loadButton = adopt(new PushButton(parent, QStringLiteral("&Load..."), sink));
    maintainButton = adopt(new RadioButton(parent, QStringLiteral("&Maintain mapping"), sink));
    nearestButton = adopt(new RadioButton(parent, QStringLiteral("&Nearest match"), sink));
    ditherButton = adopt(new RadioButton(parent, QStringLiteral("&Dither"), sink));
    protectColorCheck = adopt(new CheckBox(parent, QStringLiteral("Protect &color:"), sink));
    protectColorEdit = adopt(new UpDownEdit(parent, sink));
    protectGridCheck = adopt(new CheckBox(parent, QStringLiteral("Protect gr&id:"), sink));
    cellWidthEdit = adopt(new UpDownEdit(parent, sink));
    cellHeightEdit = adopt(new UpDownEdit(parent, sink));
    processButton = adopt(new PushButton(parent, QStringLiteral("&Process"), sink));
    saveButton = adopt(new PushButton(parent, QStringLiteral("&Save as..."), sink));
    for (QWidget* control :
         std::initializer_list<QWidget*>{loadButton, maintainButton, nearestButton, ditherButton,
                                         protectColorCheck, protectColorEdit, protectGridCheck,
                                         cellWidthEdit, cellHeightEdit, processButton, saveButton})
        control->setFont(context.font);
    horizontalScrollBar->setEnabled(false);
    verticalScrollBar->setEnabled(false);
    const PaletteDocument* doc = document();
    protectColorEdit->setRange32(0, doc ? doc->size() - 1 : 0);
    protectColorEdit->setPosition(0);
    cellWidthEdit->setRange32(1, 1000);
    cellWidthEdit->setPosition(32);
    cellHeightEdit->setRange32(1, 1000);
    cellHeightEdit->setPosition(32);
    makeChoices();
    placeControls(false);

    createPageWindow(x, y, width, height);
    maintainButton->setChecked(true);
    for (QWidget* control :
         std::initializer_list<QWidget*>{protectColorCheck, protectColorEdit, protectGridCheck,
                                         cellWidthEdit, cellHeightEdit, processButton, saveButton})
        control->setEnabled(false);
    updateChoices();

    keyWatch_ = std::make_unique<EventWatch>(
        [this](QObject* watched, QEvent* event) { return originalKeyEvent(watched, event); });
    qApp->installEventFilter(keyWatch_.get());
}

UseTab::~UseTab() {
    // Processing, if it runs further down the stack, sees the token gone and stops; its
    // threads must be gone before the image and the result are, the measuring's too.
    if (stopper_ && stopper_->stop) stopper_->stop();
    waitForMeasuring();
    alive_.reset();
    qApp->removeEventFilter(keyWatch_.get());
}

void UseTab::makeChoices() {
    QWidget* parent = context().parent;
    choicesButton = adopt(new ArrowButton(parent));
    choicesButton->setArrowType(Qt::DownArrow);
    choicesButton->setPopupMode(QToolButton::InstantPopup);
    choicesButton->setFont(context().font);
    choicesButton->setFocusPolicy(Qt::TabFocus);
    choicesButton->hide();
    // A child of the button, so it goes with the page.
    choicesMenu_ = new QMenu(choicesButton);
    choicesMenu_->setFont(context().font);
    choicesButton->setMenu(choicesMenu_);
    // The button sits 64 pixels from the window's right edge, and the menu is wider: opened
    // rightward it ran past the edge. A tool button laid out right to left opens its menu
    // with the right edges aligned, so the menu falls leftward, over the page; the menu
    // itself keeps the left-to-right layout of its text.
    choicesButton->setLayoutDirection(Qt::RightToLeft);
    choicesMenu_->setLayoutDirection(Qt::LeftToRight);
    QObject::connect(choicesMenu_, &QMenu::aboutToShow, choicesMenu_,
                     [this] { updateChoiceItems(); });

    choicesMenu_->addSection(QStringLiteral("Distance"));
    auto* distances = new QActionGroup(choicesMenu_);
    const char* distanceTitles[2] = {"&RGB", "&OKLab (closer to the eye)"};
    for (size_t i = 0; i < distanceItems_.size(); ++i) {
        QAction* item = choicesMenu_->addAction(QString::fromLatin1(distanceTitles[i]));
        item->setCheckable(true);
        distances->addAction(item);
        distanceItems_[i] = item;
        QObject::connect(item, &QAction::triggered, choicesMenu_,
                         [this, i] { settings().remapDistance = static_cast<uint8_t>(i); });
    }
    auto* kinds = new QActionGroup(choicesMenu_);
    for (int32_t k = 0; k < DitherKindCount; ++k) {
        if (k == 0) choicesMenu_->addSection(QStringLiteral("Error diffusion"));
        if (orderedDither(static_cast<DitherKind>(k)) && k > 0 &&
            !orderedDither(static_cast<DitherKind>(k - 1))) {
            serpentineItem_ = choicesMenu_->addAction(QStringLiteral("Ser&pentine"));
            serpentineItem_->setCheckable(true);
            QObject::connect(serpentineItem_, &QAction::triggered, choicesMenu_,
                             [this](bool on) { settings().serpentine = on ? 1 : 0; });
            choicesMenu_->addSection(QStringLiteral("Ordered"));
        }
        QAction* item = choicesMenu_->addAction(QString::fromLatin1(DitherKindTitles[k]));
        item->setCheckable(true);
        kinds->addAction(item);
        kindItems_[static_cast<size_t>(k)] = item;
        QObject::connect(item, &QAction::triggered, choicesMenu_, [this, k] {
            settings().ditherKind = static_cast<uint8_t>(k);
            updateChoiceItems();
        });
    }
    // The strength is a number: a box of its own inside the menu.
    auto* strength = new QWidgetAction(choicesMenu_);
    auto* row = new QWidget(choicesMenu_);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(scaled(24), scaled(2), scaled(8), scaled(2));
    auto* label = new QLabel(QStringLiteral("Strength:"), row);
    label->setFont(context().font);
    strengthSpin_ = new QSpinBox(row);
    strengthSpin_->setFont(context().font);
    strengthSpin_->setRange(0, MaxOrderedStrength);
    label->setBuddy(strengthSpin_);
    rowLayout->addWidget(label);
    rowLayout->addWidget(strengthSpin_);
    rowLayout->addStretch(1);
    strength->setDefaultWidget(row);
    choicesMenu_->addAction(strength);
    strengthItem_ = strength;
    QObject::connect(strengthSpin_, &QSpinBox::valueChanged, choicesMenu_, [this](int value) {
        settings().ditherStrength = static_cast<uint8_t>(value);
    });
}

void UseTab::updateChoices() {
    // Nothing to choose for maintain mapping, which searches for no entry.
    choicesButton->setEnabled(mode != MaintainMapping && !image_.empty());
    const Settings& s = settings();
    choicesButton->setToolTip(
        QStringLiteral("Distance: %1; dither: %2")
            .arg(s.remapDistance == 1 ? QStringLiteral("OKLab") : QStringLiteral("RGB"),
                 QString::fromLatin1(DitherKindTitles[s.ditherKind % DitherKindCount])
                     .remove(QLatin1Char('&'))));
}

void UseTab::updateChoiceItems() {
    const Settings& s = settings();
    const auto kind = static_cast<DitherKind>(s.ditherKind % DitherKindCount);
    const bool searches = !processing && mode != MaintainMapping && !image_.empty();
    const bool dithers = searches && mode == Dither;
    for (size_t i = 0; i < distanceItems_.size(); ++i) {
        distanceItems_[i]->setChecked(s.remapDistance == i);
        distanceItems_[i]->setEnabled(searches);
    }
    for (size_t k = 0; k < kindItems_.size(); ++k) {
        kindItems_[k]->setChecked(static_cast<size_t>(kind) == k);
        kindItems_[k]->setEnabled(dithers);
    }
    serpentineItem_->setChecked(s.serpentine != 0);
    serpentineItem_->setEnabled(dithers && !orderedDither(kind));
    {
        const QSignalBlocker quiet(strengthSpin_);
        strengthSpin_->setValue(s.ditherStrength);
    }
    strengthItem_->setEnabled(dithers && orderedDither(kind));
    strengthSpin_->parentWidget()->setEnabled(strengthItem_->isEnabled());
    updateChoices();
}

void UseTab::contextMenu(int screenX, int screenY) {
    QPoint at(screenX, screenY);
    // From the keyboard: where the button opens it, under the button, right edges aligned
    // (to the pixel the button itself leaves).
    if (screenX == -1 && screenY == -1)
        at = choicesButton->mapToGlobal(
                 QPoint(choicesButton->width() - 1, choicesButton->height())) -
             QPoint(choicesMenu_->sizeHint().width(), 0);
    choicesMenu_->popup(at);
}

void UseTab::placeControls(bool visible) {
    const Geometry g = geometry();
    // The controls are children of the client area; the geometry is the page's.
    const QPoint corner(pageLeft, pageTop);
    const std::pair<QWidget*, QRect> places[] = {{horizontalScrollBar, g.horizontalBar},
                                                 {verticalScrollBar, g.verticalBar},
                                                 {loadButton, g.load},
                                                 {maintainButton, g.maintain},
                                                 {nearestButton, g.nearest},
                                                 {ditherButton, g.dither},
                                                 {protectColorCheck, g.protectColor},
                                                 {protectGridCheck, g.protectGrid},
                                                 {processButton, g.process},
                                                 {saveButton, g.save},
                                                 {choicesButton, g.choices}};
    for (const auto& [control, rect] : places) control->setGeometry(rect.translated(corner));
    const std::pair<UpDownEdit*, QRect> boxes[] = {{protectColorEdit, g.protectIndex},
                                                   {cellWidthEdit, g.cellWidth},
                                                   {cellHeightEdit, g.cellHeight}};
    const PaletteDocument* doc = document();
    for (const auto& [edit, rect] : boxes) {
        edit->setGeometry(rect.translated(corner));
        // The range is set again on every layout: the palette may have changed size.
        const int32_t position = edit->position();
        if (edit == protectColorEdit)
            edit->setRange32(0, doc ? doc->size() - 1 : 0);
        else
            edit->setRange32(1, 1000);
        edit->setPosition(position);
        edit->setVisible(visible);
    }
}

void UseTab::layout(int x, int y, int width, int height, bool visible) {
    if (hasPageRect(x, y, width, height)) return;
    const bool sameColumns = x == pageLeft && width == pageWidth;
    setPageRect(x, y, width, height);
    // Keep the view within the result, so growing the page does not leave a gap past its end.
    if (!sameColumns && result_.width - scrollX < shownWidth())
        scrollX = result_.width - shownWidth();
    if (result_.height - scrollY < shownHeight()) scrollY = result_.height - shownHeight();
    updateScrollBars();
    placeControls(visible);
    pageWindow->setGeometry(x, y, width, height);
    invalidate();
}

void UseTab::updateScrollBars() {
    auto update = [](ScrollBar* bar, int32_t size, int32_t view, int32_t& position) {
        if (size <= view) {
            // Nothing to scroll: the thumb covers the whole bar.
            bar->setInfo(0, 0, 0, 0);
            bar->setEnabled(false);
            position = 0;
            return;
        }
        bar->setInfo(0, size - 1, view, position);
        bar->setEnabled(true);
    };
    update(horizontalScrollBar, result_.width, shownWidth(), scrollX);
    update(verticalScrollBar, result_.height, shownHeight(), scrollY);
}

void UseTab::updateMethodButtons() {
    if (image_.empty()) {
        for (QWidget* b : std::initializer_list<QWidget*>{maintainButton, nearestButton,
                                                          ditherButton, processButton})
            b->setEnabled(false);
        updateChoices();
        return;
    }
    maintainButton->setEnabled(image_.indexed());
    nearestButton->setEnabled(true);
    ditherButton->setEnabled(true);
    processButton->setEnabled(true);
    if (!image_.indexed() && maintainButton->isChecked()) {
        nearestButton->setChecked(true);
        mode = NearestMatch;
    }
    updateChoices();
}

void UseTab::enableProtectControls(bool enable) {
    protectColorCheck->setEnabled(enable);
    if (enable) {
        protectColorEdit->setEnabled(protectColorCheck->isChecked());
        protectGridCheck->setEnabled(true);
        cellWidthEdit->setEnabled(protectGridCheck->isChecked());
        cellHeightEdit->setEnabled(protectGridCheck->isChecked());
    } else {
        for (QWidget* c : std::initializer_list<QWidget*>{protectColorEdit, protectGridCheck,
                                                          cellWidthEdit, cellHeightEdit})
            c->setEnabled(false);
    }
    updateChoices();
    invalidateLabels();
}

int32_t UseTab::previewRight() const {
    return geometry().previewRight;
}

void UseTab::invalidatePreview() {
    invalidateRect(0, 0, previewRight(), pageHeight);
}

void UseTab::invalidateLabels() {
    const QRect r = geometry().labels;
    invalidateRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
}

bool UseTab::setWorkingControlsEnabled(bool enabled) {
    bool changed = false;
    for (QWidget* c : std::initializer_list<QWidget*>{
             loadButton, maintainButton, nearestButton, ditherButton, protectColorCheck,
             protectColorEdit, protectGridCheck, cellWidthEdit, cellHeightEdit, saveButton,
             choicesButton}) {
        changed = changed || c->isEnabled() != enabled;
        c->setEnabled(enabled);
    }
    return changed;
}

void UseTab::controlCommand(QObject* control, int code) {
    if (control == horizontalScrollBar || control == verticalScrollBar) {
        auto* bar = static_cast<ScrollBar*>(control);
        int32_t position = bar->position();
        switch (code) {
            case Scroll::LineUp:
                position -= 1;
                break;
            case Scroll::LineDown:
                position += 1;
                break;
            case Scroll::PageUp:
                position -= bar->pageSize();
                break;
            case Scroll::PageDown:
                position += bar->pageSize();
                break;
            case Scroll::ThumbTrack:
                position = bar->trackPosition();
                break;
            default:
                break;
        }
        scrollTo(bar, position);
        return;
    }
    if (control == loadButton) {
        loadImage();
    } else if (control == maintainButton) {
        if (image_.indexed() && maintainButton->isChecked() && mode != MaintainMapping) {
            mode = MaintainMapping;
            enableProtectControls(false);
        }
    } else if (control == nearestButton) {
        if (nearestButton->isChecked() && mode != NearestMatch) {
            mode = NearestMatch;
            enableProtectControls(false);
        }
    } else if (control == ditherButton) {
        if (ditherButton->isChecked() && mode != Dither) {
            mode = Dither;
            enableProtectControls(true);
        }
    } else if (control == protectColorCheck) {
        protectColorEdit->setEnabled(protectColorCheck->isChecked());
    } else if (control == protectGridCheck) {
        cellWidthEdit->setEnabled(protectGridCheck->isChecked());
        cellHeightEdit->setEnabled(protectGridCheck->isChecked());
        invalidateLabels();
    } else if (control == processButton) {
        if (processing) {
            stopRequested_ = true;
            return;
        }
        // Started from the event loop rather than from inside the button's own click, since
        // a message pumped while processing may destroy the page and the button with it.
        std::weak_ptr<const bool> alive = alive_;
        QTimer::singleShot(0, context().parent, [this, alive] {
            if (!alive.expired()) process();
        });
    } else if (control == saveButton) {
        saveResult();
    }
}

void UseTab::scrollTo(ScrollBar* bar, int32_t position) {
    const bool across = bar == horizontalScrollBar;
    int32_t& scroll = across ? scrollX : scrollY;
    const int32_t moved = scroll - bar->setPosition(position);
    scroll -= moved;
    if (moved == 0) return;
    // The view shows the result at the scroll position, and where the result ends, button
    // face that is the same all along the way it scrolls: what is already on screen moves, and
    // only the strip it uncovers is drawn. The rest of the preview area does not change.
    const QRect v = viewRect();
    scrollRect(across ? moved * zoom_ : 0, across ? 0 : moved * zoom_, v.left(), v.top(),
               v.right() + 1, v.bottom() + 1);
}

bool UseTab::controlWheel(int x, int y, int delta) {
    setZoom(delta > 0 ? zoom_ * 2 : zoom_ / 2, QPoint(x, y));
    return true;
}

void UseTab::command(int id) {
    if (id == CommandId::ZoomIn || id == CommandId::ZoomOut) {
        const QRect v = viewRect();
        setZoom(id == CommandId::ZoomIn ? zoom_ * 2 : zoom_ / 2, v.center());
    }
}

void UseTab::setZoom(int32_t zoom, QPoint keep) {
    zoom = std::clamp(zoom, 1, 16);
    if (zoom == zoom_) return;
    const QRect v = viewRect();
    if (!v.contains(keep)) keep = v.center();
    // The result pixel at `keep` stays under it.
    const int32_t atX = scrollX + (keep.x() - v.left()) / zoom_;
    const int32_t atY = scrollY + (keep.y() - v.top()) / zoom_;
    zoom_ = zoom;
    scrollX = std::clamp(atX - (keep.x() - v.left()) / zoom_, 0,
                         std::max(0, result_.width - shownWidth()));
    scrollY = std::clamp(atY - (keep.y() - v.top()) / zoom_, 0,
                         std::max(0, result_.height - shownHeight()));
    updateScrollBars();
    invalidatePreview();
}

bool UseTab::mouseInput(const MouseInput& input) {
    const bool middleDown = input.action == MouseAction::MiddleDown;
    if (middleDown || input.action == MouseAction::MiddleUp) {
        setOriginalHeld(middleHeld_,
                        middleDown && !result_.empty() &&
                            viewRect().contains(QPoint(input.x - pageLeft, input.y - pageTop)));
        return false;
    }
    return Tab::mouseInput(input);
}

void UseTab::setOriginalHeld(bool& held, bool value) {
    const bool before = showsOriginal();
    held = value;
    if (showsOriginal() != before) invalidatePreview();
}

bool UseTab::originalKeyEvent(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowDeactivate || type == QEvent::ApplicationDeactivate) {
        // The release would go to another window: the view goes back to the result now.
        if (keyHeld_) setOriginalHeld(keyHeld_, false);
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (key->key() != OriginalKey || !widget || !pageWindow || !pageWindow->isVisible() ||
        widget->window() != context().parent->window() || typesIntoText(widget))
        return false;
    // A key held down repeats as presses and releases; only its first press and its last
    // release count.
    if (!key->isAutoRepeat()) setOriginalHeld(keyHeld_, type == QEvent::KeyPress);
    return true;
}

void UseTab::mouseWheel(int, int, int delta) {
    ScrollBar* bar = verticalScrollBar->isEnabled()     ? verticalScrollBar
                     : horizontalScrollBar->isEnabled() ? horizontalScrollBar
                                                        : nullptr;
    if (!bar) return;
    // A turn moves the same distance on screen at every zoom (at least one pixel of the
    // result).
    int32_t step = delta / zoom_;
    if (step == 0) step = delta > 0 ? 1 : -1;
    scrollTo(bar, bar->position() - step);
}

int UseTab::upDownDelta(UpDownChange& change) {
    int64_t low = 0;
    int64_t high = 0;
    if (change.control == protectColorEdit) {
        const PaletteDocument* doc = document();
        high = doc ? doc->size() - 1 : -1;
    } else if (change.control == cellWidthEdit) {
        low = 1;
        high = image_.width;
    } else if (change.control == cellHeightEdit) {
        low = 1;
        high = image_.height;
    } else {
        return 1;
    }
    int32_t delta = change.delta;
    while (delta != 0) {
        const int64_t p = int64_t(change.position) + delta;
        if (p >= low && p <= high) break;
        delta += delta > 0 ? -1 : 1;
    }
    if (delta == 0) return 1;
    change.delta = delta;
    return 0;
}

void UseTab::paint(Canvas& canvas) {
    const Geometry g = geometry();
    const QRect& v = g.view;
    const Rgb face = systemColor(SystemColor::ButtonFace);
    if (!result_.empty()) {
        // What the result covers from the scroll position on: zoomed and scrolled to the
        // end, the view may reach a part of a result pixel past the last row or column.
        const auto covered = [this](int32_t size, int32_t scroll, int room) {
            return int(std::clamp<int64_t>(int64_t(size - scroll) * zoom_, 0, room));
        };
        const int bw = covered(result_.width, scrollX, v.width());
        const int bh = covered(result_.height, scrollY, v.height());
        const QRect shown(v.left(), v.top(), bw, bh);
        if (showsOriginal() && image_.width == result_.width && image_.height == result_.height)
            screenCopy_.drawOriginal(canvas, shown, image_, scrollX, scrollY, zoom_);
        else
            screenCopy_.drawResult(canvas, shown, result_, scrollX, scrollY, rowsFinished(), zoom_);
        canvas.fillRect(v.left() + bw, v.top(), v.right() + 1, v.bottom() + 1, face);
        canvas.fillRect(v.left(), v.top() + bh, v.left() + bw, v.bottom() + 1, face);
    } else {
        canvas.fillRect(v.left(), v.top(), v.right() + 1, v.bottom() + 1, face);
        canvas.setFont(context().font);
        canvas.setTransparentText(true);
        canvas.setTextColor(SystemColor::ButtonText);
        canvas.textOut(
            dpi() / 12, dpi() / 12,
            image_.empty() ? QStringLiteral("No image") : QStringLiteral("Image available"));
    }

    // The window colour everywhere else: the margins around the view, the square between
    // the scroll bars and the control column (the controls are drawn over it).
    const Rgb window = systemColor(SystemColor::Window);
    const int w = pageWidth;
    const int h = pageHeight;
    canvas.fillRect(0, 0, g.columnLeft, v.top(), window);
    canvas.fillRect(0, v.top(), v.left(), v.bottom() + 1, window);
    canvas.fillRect(v.right() + 1, v.top(), g.columnLeft, v.bottom() + 1, window);
    canvas.fillRect(0, v.bottom() + 1, g.columnLeft, h, window);
    canvas.fillRect(g.columnLeft, 0, w, h, window);

    canvas.setFont(context().font);
    canvas.setTransparentText(true);
    const bool gridInUse = ditherButton->isChecked() && protectGridCheck->isChecked();
    canvas.setTextColor(gridInUse ? SystemColor::WindowText : SystemColor::GrayText);
    canvas.textOut(g.widthLabel.x(), g.widthLabel.y(), WidthLabel);
    canvas.textOut(g.heightLabel.x(), g.heightLabel.y(), HeightLabel);
}

void UseTab::colorsChanged() {
    screenCopy_.takeDisplayColors(document());
    screenCopy_.staleRows(0, result_.height);
    invalidatePreview();
}

void UseTab::paletteChanged(bool) {
    clear();
    // The protected index cannot point past the palette, even before the next layout.
    const PaletteDocument* doc = document();
    const int32_t position = protectColorEdit->position();
    protectColorEdit->setRange32(0, doc ? doc->size() - 1 : 0);
    protectColorEdit->setPosition(std::min(position, doc ? doc->size() - 1 : 0));
}

void UseTab::show() {
    pageWindow->show();
    horizontalScrollBar->show();
    verticalScrollBar->show();
    loadButton->show();
    updateMethodButtons();
    maintainButton->show();
    nearestButton->show();
    ditherButton->show();
    choicesButton->show();
    choicesButton->raise();
    enableProtectControls(ditherButton->isChecked());
    for (QWidget* c :
         std::initializer_list<QWidget*>{protectColorCheck, protectColorEdit, protectGridCheck,
                                         cellWidthEdit, cellHeightEdit, processButton, saveButton})
        c->show();
    showEntryIndex(context().workspace->host, -1);
    if (DocumentHost* host = context().workspace->host; host && !result_.empty())
        host->showNotice(OriginalKeyHint);
    colorsChanged();
}

void UseTab::hide() {
    middleHeld_ = false;
    keyHeld_ = false;
    pageWindow->hide();
    for (QWidget* c : std::initializer_list<QWidget*>{
             horizontalScrollBar, verticalScrollBar, loadButton, maintainButton, nearestButton,
             ditherButton, protectColorCheck, protectColorEdit, protectGridCheck, cellWidthEdit,
             cellHeightEdit, processButton, saveButton, choicesButton})
        c->hide();
}

void UseTab::clear() {
    if (processing) return;
    waitForMeasuring();
    // The notice (the mean difference, the key that shows the image) told of this result.
    if (DocumentHost* host = context().workspace->host; host && !result_.empty())
        host->clearNotice();
    result_.clear();
    screenCopy_.drop();
    scrollX = 0;
    scrollY = 0;
    // Nothing is left to scroll.
    updateScrollBars();
    invalidatePreview();
    saveButton->setEnabled(false);
}

void UseTab::replaceImage(Image image) {
    waitForMeasuring();
    image_ = std::move(image);
    clear();
    updateMethodButtons();
}

void UseTab::loadImage() {
    if (processing || !prompter()) return;
    const auto path = prompter()->openFile(loadFilters(), 1);
    if (!path) return;
    ImageRead read = readImageFile(*path);
    if (!read.ok()) {
        prompter()->showError(read.error());
        return;
    }
    replaceImage(std::move(*read));
}

void UseTab::paste() {
    if (processing) return;
    auto dib = dibFromClipboard();
    if (!dib) return;
    ImageRead read = readDibBlock(PositionedReader::fromBytes(std::move(*dib)));
    if (!read.ok()) {
        if (prompter()) prompter()->showError(read.error());
        return;
    }
    replaceImage(std::move(*read));
}

void UseTab::copy() {
    const PaletteDocument* doc = document();
    if (result_.empty() || !doc) return;
    std::vector<uint8_t> block;
    QImage image;
    try {
        // While processing runs, the rows finished so far, the rest as cleared: rows below may
        // be being written.
        RemapResult finished;
        if (processing) {
            finished.width = result_.width;
            finished.stride = result_.stride;
            finished.height = result_.height;
            finished.pixels.assign(result_.pixels.size(), 0);
            std::copy_n(result_.pixels.begin(), size_t(rowsDone) * size_t(result_.stride),
                        finished.pixels.begin());
        }
        const RemapResult& shown = processing ? finished : result_;
        block = buildDibBlock(doc->palette(), shown);
        // For programs that take images rather than bitmap blocks: the same pixels.
        image = QImage(reinterpret_cast<const uchar*>(shown.pixels.data()), shown.width,
                       shown.height, shown.stride, QImage::Format_Indexed8)
                    .copy();
    } catch (const std::bad_alloc&) {
        return;
    }
    if (image.isNull()) return;
    QList<QRgb> table;
    const int32_t count = std::min<int32_t>(doc->size(), 256);
    for (int32_t i = 0; i < 256; ++i)
        table.append(i < count ? qRgb(doc->red(i), doc->green(i), doc->blue(i)) : qRgb(0, 0, 0));
    image.setColorTable(table);
    putDibOnClipboard(block, image);
}

void UseTab::saveResult() {
    const PaletteDocument* doc = document();
    if (processing || result_.empty() || !doc || !prompter()) return;
    // The dialog adds the chosen type's extension (".bmp" for "All Files") to a bare name and
    // asks before it replaces a file.
    const auto choice = prompter()->saveFile(saveFilters(), 1, SaveOptions{"bmp", true});
    if (!choice) return;
    // An indexed PNG, as the CLI writes one, with the image's transparent pixels kept, where
    // the name or the chosen type says PNG; the page's bitmap otherwise.
    DocumentHost* host = context().workspace->host;
    if (savesPng(*choice)) {
        const auto saved = saveResultPngKeepingAlpha(choice->path, doc->palette(), result_,
                                                     image_.alpha, settings().blank);
        if (!saved)
            prompter()->showError(saved.error());
        else if (!*saved && host)
            host->showNotice(
                "Saved without transparency: the palette leaves no room for a transparent entry.");
        return;
    }
    if (auto saved = saveResultBitmap(choice->path, doc->palette(), result_, settings().blank);
        !saved)
        prompter()->showError(saved.error());
    else if (hasTransparentPixels(image_.alpha) && host)
        host->showNotice("Saved without transparency, which a Windows bitmap cannot hold.");
}

}  // namespace tintwell
