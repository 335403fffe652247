/*
 * Builds the tabbed screen and routes what reaches it to currentTab_, a bare pointer to one of the
 * three pages that the unique_ptr members own. Input and control notifications go to that page
 * alone, while paletteChanged reaches all three. selectTab switches pages: it hides the old one,
 * then lays out and shows the new one. The tab control has to exist before the pages, because
 * pageRect is measured from it.
 */
#include "shell/TabsUI.h"

#include "colormodes/ui/ValuesTabFactory.h"
#include "effects/ui/EffectsTabFactory.h"
#include "formats/ui/FileFlows.h"
#include "generate/PaletteOperations.h"
#include "generate/ui/NewCommands.h"
#include "model/CommandIds.h"
#include "platform/Menus.h"
#include "remap/ui/UseTabFactory.h"
#include "shell/MainWindow.h"
#include "shell/Process.h"

namespace tintwell {

TabsUI::TabsUI() {
    Process& p = processObjects();
    p.menuBarFetched = true;
    p.menus->setItemEnabled(MenuScope::Bar, CommandId::Save, true);
    p.menus->setItemEnabled(MenuScope::Bar, CommandId::SaveAs, true);
    p.menus->setTopMenuEnabled(1, true);

    tabControl_ = new TabControl(p.mainWindow->clientArea());
    tabControl_->setFont(p.uiFont);
    // The tab bar itself takes the focus, so the arrow keys switch pages from the start.
    tabControl_->tabBar()->setFocusPolicy(Qt::TabFocus);
    tabControl_->setFocusProxy(tabControl_->tabBar());
    tabControl_->addTab(QStringLiteral("Edit Values"));
    tabControl_->addTab(QStringLiteral("Apply Effects"));
    tabControl_->addTab(QStringLiteral("Use Palette"));
    tabControl_->setGeometry(tabControlRect());
    tabControl_->lower();
    // selectTab uses currentTab_ without a null check, so the pages are made and currentTab_ is
    // set before setCurrentIndex below can change the selection.
    QObject::connect(tabControl_, &TabControl::selectionChanged, tabControl_,
                     [this](int index) { selectTab(index); });

    PageContext context = pageContext();
    context.host = this;
    // Needs the geometry set above: the page area is what the tab control leaves inside its own
    // rectangle.
    const QRect r = pageRect();
    valuesTab_ = createValuesTab(context, r.x(), r.y(), r.width(), r.height());
    effectsTab_ = createEffectsTab(context, r.x(), r.y(), r.width(), r.height());
    useTab_ = createUseTab(context, r.x(), r.y(), r.width(), r.height());

    currentTab_ = valuesTab_.get();
    tabControl_->setCurrentIndex(0);
    tabControl_->show();
    effectsTab_->hide();
    useTab_->hide();
    valuesTab_->show();
    tabControl_->setFocus();
}

// The pages are destroyed here, before the tab control, rather than after this body as members
// would be. currentTab_ owns nothing and is cleared first so that it never points at a destroyed
// page.
TabsUI::~TabsUI() {
    currentTab_ = nullptr;
    valuesTab_.reset();
    effectsTab_.reset();
    useTab_.reset();
    delete tabControl_;
}

void TabsUI::confinePointer(const QRect& rect) {
    processObjects().mainWindow->clientArea()->confinePointer(rect);
}

void TabsUI::releasePointer() {
    processObjects().mainWindow->clientArea()->releasePointer();
}

bool TabsUI::pointerConfined() const {
    return processObjects().mainWindow->clientArea()->confinement().has_value();
}

void TabsUI::placeSurface(QWidget* surface) {
    // Each lower() puts a widget at the very bottom, so the order matters: the tab control goes
    // last and ends up beneath the surface, which would otherwise be covered by it.
    surface->lower();
    tabControl_->lower();
}

Tab* TabsUI::page(int index) const {
    switch (index) {
        case 0:
            return valuesTab_.get();
        case 1:
            return effectsTab_.get();
        case 2:
            return useTab_.get();
        default:
            return nullptr;
    }
}

// Swaps the new page into its slot and returns the old one, both hidden. An index other than 0 or
// 1 means the third page.
std::unique_ptr<Tab> TabsUI::replacePage(int index, std::unique_ptr<Tab> replacement) {
    std::unique_ptr<Tab>* slot = index == 0 ? &valuesTab_ : index == 1 ? &effectsTab_ : &useTab_;
    // Compared before the swap, while the slot still holds the old page; afterwards currentTab_
    // must be repointed, or it would refer to a page the caller now owns.
    const bool current = currentTab_ == slot->get();
    (*slot)->hide();
    std::swap(*slot, replacement);
    if (current) currentTab_ = slot->get();
    (*slot)->hide();
    return replacement;
}

int TabsUI::currentIndex() const {
    if (currentTab_ == valuesTab_.get()) return 0;
    if (currentTab_ == effectsTab_.get()) return 1;
    return 2;
}

QRect TabsUI::tabControlRect() const {
    // The margin grows with the DPI: 96 / 24 gives 4 pixels. QRect's second point is the last
    // pixel inside, hence the - 1: a width of 800 gives 4 to 795, which is 792 pixels.
    const int d = processObjects().dpi / 24;
    const MainWindow* w = processObjects().mainWindow;
    return QRect(QPoint(d, d), QPoint(w->screenWidth() - d - 1, w->screenHeight() - d - 1));
}

QRect TabsUI::pageRect() const {
    return tabControl_->adjustRect(tabControlRect());
}

void TabsUI::onCommand(int id) {
    // The shared commands may replace the document; this screen and its pages stay.
    MainUI::onCommand(id);
    // The page sees every id, including those the switch below handles.
    currentTab_->command(id);
    // Read after the shared commands, which may have put another document in place. It may be
    // null, so the reports check it.
    PaletteDocument* doc = currentDocument();
    switch (id) {
        case CommandId::Save:
            saveDocument(pageContext());
            break;
        case CommandId::SaveAs:
            saveDocumentAs(pageContext());
            break;
        case CommandId::Undo:
            undoOrRedo(true);
            break;
        case CommandId::Redo:
            undoOrRedo(false);
            break;
        case CommandId::Cut:
            // Copying comes first, since clear would leave nothing of the selection to copy.
            currentTab_->copy();
            currentTab_->clear();
            break;
        case CommandId::Copy:
            currentTab_->copy();
            break;
        case CommandId::Paste:
            currentTab_->paste();
            break;
        case CommandId::Clear:
            currentTab_->clear();
            break;
        case CommandId::Resize:
            resizeCommand(pageContext());
            break;
        case CommandId::CountColors:
            if (doc) showInfo(countColors(*doc));
            break;
        case CommandId::AverageColor:
            if (doc) showInfo(averageColor(*doc));
            break;
        default:
            break;
    }
}

// Tells the pages as little as the step needs. With an unchanged entry count only the current page
// hears of new colours; a different count goes through paletteChanged to all pages. Undoing a
// growth from 16 to 256 entries, for example, finds 256 before and 16 after.
void TabsUI::undoOrRedo(bool undo) {
    PaletteDocument* doc = currentDocument();
    if (!doc) return;
    const int32_t before = doc->size();
    if (undo)
        doc->undo();
    else
        doc->redo();
    if (doc->size() == before)
        currentTab_->colorsChanged();
    else
        paletteChanged();
}

bool TabsUI::mouseInput(const MouseInput& input) {
    return currentTab_->mouseInput(input);
}

void TabsUI::contextMenu(int screenX, int screenY) {
    currentTab_->contextMenu(screenX, screenY);
}

void TabsUI::mouseWheel(int x, int y, int delta) {
    currentTab_->wheelInput(x, y, delta);
}

bool TabsUI::controlWheel(int x, int y, int delta) {
    return currentTab_->controlWheel(x - currentTab_->left(), y - currentTab_->top(), delta);
}

int TabsUI::upDownDelta(UpDownChange& change) {
    return currentTab_->upDownDelta(change);
}

void TabsUI::updateCursor(int x, int y) {
    PageWindow* surface = currentTab_->window();
    if (!surface) return;
    // Without a cursor for this position the surface's own one is unset, so that a cursor from an
    // earlier position does not stick.
    if (auto cursor = currentTab_->cursorAt(x - currentTab_->left(), y - currentTab_->top()))
        surface->setCursor(*cursor);
    else
        surface->unsetCursor();
}

void TabsUI::selectTab(int index) {
    // A gesture does not outlive its page.
    currentTab_->releasePointer();
    currentTab_->hide();
    // A page that tells something in the status bar tells it again when it is shown.
    processObjects().mainWindow->clearNotice();
    Tab* next = page(index);
    // An index outside 0 to 2 falls back to the values page.
    if (!next) next = valuesTab_.get();
    for (int i = 0; i < 3; ++i)
        if (page(i) != next) page(i)->hide();
    currentTab_ = next;
    tabControl_->setCurrentIndex(index);
    // resize lays out the current page only, so a page that was hidden meanwhile needs the present
    // rectangle before it is shown.
    const QRect r = pageRect();
    currentTab_->layout(r.x(), r.y(), r.width(), r.height(), true);
    currentTab_->show();
    processObjects().mainWindow->clientArea()->update();
}

void TabsUI::resize(int, int) {
    tabControl_->setGeometry(tabControlRect());
    const QRect r = pageRect();
    ClientArea* client = processObjects().mainWindow->clientArea();
    // Four strips around the page are repainted, and the page repaints itself below. right() and
    // bottom() are the last pixels inside: in a client 800 wide, a page from 10 to 789 leaves a
    // strip starting at 790 and 800 - 789 - 1 = 10 wide.
    client->update(0, 0, client->width(), r.top());
    client->update(0, r.top(), r.left(), r.height());
    client->update(r.right() + 1, r.top(), client->width() - r.right() - 1, r.height());
    client->update(0, r.bottom() + 1, client->width(), client->height() - r.bottom() - 1);
    currentTab_->layout(r.x(), r.y(), r.width(), r.height(), true);
    currentTab_->invalidate();
}

void TabsUI::controlCommand(QObject* control, int code) {
    currentTab_->controlCommand(control, code);
}

void TabsUI::paint(Canvas& canvas, const ClientRect& r) {
    const QRect t = tabControlRect();
    const int tl = t.left();
    const int tt = t.top();
    // One is added to get the first pixel beyond the tab control; the right and bottom bands then
    // start one pixel back, on its last column and row.
    const int tr = t.right() + 1;
    const int tb = t.bottom() + 1;
    const Rgb face = systemColor(SystemColor::ButtonFace);
    canvas.fillRect(r.left - 1, r.top + 2, r.right, tt, face);
    canvas.fillRect(r.left - 1, tt - 1, tl, tb, face);
    canvas.fillRect(tr - 1, tt - 1, r.right, tb, face);
    canvas.fillRect(r.left - 1, tb - 1, r.right, r.bottom, face);
}

void TabsUI::paletteChanged() {
    // A resize, or the undo of one, changes the count the status bar shows.
    if (const PaletteDocument* doc = currentDocument())
        showEntryCount(processObjects().workspace.host, doc->size());
    // The current page stays hidden while the pages take in the new palette. The notice is cleared
    // before show, so that one set by the page on showing is kept.
    currentTab_->hide();
    processObjects().mainWindow->clearNotice();
    valuesTab_->paletteChanged(currentTab_ == valuesTab_.get());
    effectsTab_->paletteChanged(currentTab_ == effectsTab_.get());
    useTab_->paletteChanged(currentTab_ == useTab_.get());
    currentTab_->show();
    processObjects().mainWindow->clientArea()->update();
}

}  // namespace tintwell
