/*
 * Turns flat menu tables into Qt menus and routes chosen items to one callback by command number.
 * The constructor walks the bar table and then the popup table, with buildInto recursing for
 * nested submenus, and files each item under its scope in actions_. The methods that find, grey or
 * check items work by scanning those lists, so an action must leave its list before it is deleted.
 * Accelerator lookups consult the same bar items, which lets a greyed item silence its key.
 */
#include "platform/Menus.h"

#include <QActionGroup>

#include <algorithm>

#include "resources/MenuTables.h"

namespace tintwell {

namespace {

// Builds the entries from `pos` up to the End that closes `menu`; returns the position after it.
size_t buildInto(QMenu* menu, std::span<const MenuEntry> table, size_t pos,
                 std::vector<QAction*>& actions, std::map<int, QActionGroup*>& groups,
                 Menus* owner) {
    // Nesting is carried by the recursion and the position it returns. With File at 0, an item at
    // 1, a submenu at 2, its item at 3 and Ends at 4 and 5, the inner call starts at 3 and returns
    // 5; the outer call then reads the End at 5 and returns 6, where the next top menu begins.
    while (pos < table.size()) {
        const MenuEntry& e = table[pos++];
        switch (e.kind) {
            case MenuEntry::End:
                return pos;
            case MenuEntry::Separator:
                menu->addSeparator();
                break;
            case MenuEntry::Submenu: {
                QMenu* child = menu->addMenu(QString::fromUtf8(e.text));
                // Greys only the entry that opens the submenu; the items inside keep their own
                // enabled state.
                child->menuAction()->setEnabled(!e.grey);
                // The child's items go into the same `actions` list, which is how a lookup by
                // scope reaches nested items without walking the menus.
                pos = buildInto(child, table, pos, actions, groups, owner);
                break;
            }
            case MenuEntry::Item: {
                QAction* action = menu->addAction(QString::fromUtf8(e.text));
                action->setData(e.id);
                action->setEnabled(!e.grey);
                if (e.radioGroup != 0) {
                    // A reference into the map, so the group made here is stored for later items
                    // with the same number. The menu where the number first appears becomes the
                    // group's parent.
                    QActionGroup*& group = groups[e.radioGroup];
                    if (!group) {
                        group = new QActionGroup(menu);
                        group->setExclusive(true);
                    }
                    action->setCheckable(true);
                    group->addAction(action);
                }
                // The handler runs long after this loop, so it captures a copy of the number and
                // not the table entry.
                const int id = e.id;
                QObject::connect(action, &QAction::triggered, owner,
                                 [owner, id] { owner->dispatch(id); });
                actions.push_back(action);
                break;
            }
        }
    }
    return pos;
}

}  // namespace

Menus::Menus(QMenuBar* bar, std::function<void(int)> dispatch)
    : QObject(bar), bar_(bar), dispatch_(std::move(dispatch)) {
    // Shared by all top menus, so a radio group number means one group across the whole bar.
    std::map<int, QActionGroup*> groups;
    const auto menuTable = mainMenuTable();
    size_t pos = 0;
    while (pos < menuTable.size()) {
        const MenuEntry& top = menuTable[pos++];
        QMenu* menu = bar_->addMenu(QString::fromUtf8(top.text));
        menu->menuAction()->setEnabled(!top.grey);
        topMenus_.push_back(menu);
        pos = buildInto(menu, menuTable, pos, actions_[MenuScope::Bar], groups, this);
    }
    const auto popupTable = mainPopupTable();
    pos = 0;
    int index = 0;
    while (pos < popupTable.size()) {
        const MenuEntry& top = popupTable[pos++];
        // Made without a parent, so no Qt object deletes it; popups_ owns it until the destructor.
        auto* menu = new QMenu(QString::fromUtf8(top.text));
        popups_.push_back(menu);
        // Fresh for each popup: the same group number in two popups, or in a popup and the bar,
        // gives separate groups that do not clear each other.
        std::map<int, QActionGroup*> popupGroups;
        // The table's order decides the scope: the first popup is filed under 0, NewPopup, the
        // second under 1, ValuesPopup, and so on. Reordering the table without the enum would
        // misdirect every lookup by scope.
        pos = buildInto(menu, popupTable, pos, actions_[static_cast<MenuScope>(index)], popupGroups,
                        this);
        ++index;
    }
}

Menus::~Menus() {
    for (QMenu* menu : popups_) delete menu;
}

QMenu* Menus::popup(MenuScope scope) const {
    const int index = static_cast<int>(scope);
    // Bar is -1, so asking for the bar's popup gives null too.
    if (index < 0 || index >= static_cast<int>(popups_.size())) return nullptr;
    return popups_[static_cast<size_t>(index)];
}

void Menus::setItemEnabled(MenuScope scope, int id, bool enabled) {
    auto it = actions_.find(scope);
    if (it == actions_.end()) return;
    for (QAction* action : it->second)
        if (action->data().toInt() == id) action->setEnabled(enabled);
}

QAction* Menus::item(MenuScope scope, int id) const {
    auto it = actions_.find(scope);
    if (it == actions_.end()) return nullptr;
    // Table items come first, in table order, and the runs of setItemsAbove are appended after
    // them, so a table item wins over a listed one with the same number.
    for (QAction* action : it->second)
        if (action->data().toInt() == id) return action;
    return nullptr;
}

bool Menus::isItemEnabled(MenuScope scope, int id) const {
    QAction* action = item(scope, id);
    return action && action->isEnabled();
}

void Menus::setTopMenuEnabled(int position, bool enabled) {
    if (position < 0 || position >= static_cast<int>(topMenus_.size())) return;
    topMenus_[static_cast<size_t>(position)]->menuAction()->setEnabled(enabled);
}

bool Menus::isTopMenuEnabled(int position) const {
    if (position < 0 || position >= static_cast<int>(topMenus_.size())) return false;
    return topMenus_[static_cast<size_t>(position)]->menuAction()->isEnabled();
}

void Menus::setItemsAbove(int beforeId, int firstId, const std::vector<ListedItem>& items) {
    std::vector<QAction*>& bar = actions_[MenuScope::Bar];
    // The old run goes first, even when the new one is empty. Each action leaves the lookup list
    // before its deletion, or item() would read a dangling pointer; the separator was never in
    // that list, so for it the erase removes nothing.
    for (QAction* old : listed_) {
        bar.erase(std::remove(bar.begin(), bar.end(), old), bar.end());
        delete old;
    }
    listed_.clear();
    QAction* before = item(MenuScope::Bar, beforeId);
    // An action made by QMenu::addAction has that menu as its parent, which finds the right menu
    // even when `beforeId` sits in a submenu.
    QMenu* menu = before ? qobject_cast<QMenu*>(before->parent()) : nullptr;
    if (!menu || items.empty()) return;
    for (size_t i = 0; i < items.size(); ++i) {
        auto* action = new QAction(items[i].text, menu);
        // The number follows the position: with firstId 500, three items get 500, 501 and 502.
        const int id = firstId + static_cast<int>(i);
        action->setData(id);
        action->setStatusTip(items[i].tip);
        action->setToolTip(items[i].tip);
        connect(action, &QAction::triggered, this, [this, id] { dispatch(id); });
        // Each item lands directly above `before` and so below those inserted earlier, which keeps
        // the order of `items`.
        menu->insertAction(before, action);
        bar.push_back(action);
        listed_.push_back(action);
    }
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    menu->insertAction(before, separator);
    listed_.push_back(separator);
}

void Menus::checkRadioItem(int id) {
    // The exclusive group does the clearing. setChecked does not emit triggered, so marking an
    // item this way dispatches no command.
    if (QAction* action = item(MenuScope::Bar, id); action && action->isCheckable())
        action->setChecked(true);
}

bool Menus::isItemChecked(int id) const {
    QAction* action = item(MenuScope::Bar, id);
    return action && action->isChecked();
}

namespace {

const Accelerator* acceleratorFor(int key, Qt::KeyboardModifiers modifiers) {
    // Other modifiers, such as the keypad flag, are masked off; the three that remain must match
    // exactly, so Ctrl+Shift+S does not match an entry for Ctrl+S.
    const int held =
        static_cast<int>(modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier));
    for (const Accelerator& a : acceleratorTable())
        if (a.key == key && a.modifiers == held) return &a;
    return nullptr;
}

}  // namespace

std::optional<int> Menus::acceleratorCommand(int key, Qt::KeyboardModifiers modifiers) const {
    const Accelerator* a = acceleratorFor(key, modifiers);
    if (!a) return std::nullopt;
    // A command with no item in the bar cannot be grey, so its key still gives the command.
    if (QAction* action = item(MenuScope::Bar, a->id); action && !action->isEnabled())
        return std::nullopt;
    return a->id;
}

bool Menus::holdsGreyKey(int key, Qt::KeyboardModifiers modifiers) const {
    const Accelerator* a = acceleratorFor(key, modifiers);
    return a && a->heldWhenGrey;
}

}  // namespace tintwell
