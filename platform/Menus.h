#pragma once

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tintwell {

// Which menu an operation addresses: the menu bar, or one submenu of the popup menus.
enum class MenuScope { Bar = -1, NewPopup = 0, ValuesPopup = 1, EffectsPopup = 2 };

// The menu bar and popup menus built from the resource tables, and the accelerator table.
// Every item, whichever menu it sits in, reaches `dispatch` with its command number.
class Menus : public QObject {
    Q_OBJECT
  public:
    Menus(QMenuBar* bar, std::function<void(int)> dispatch);
    ~Menus() override;

    QMenuBar* bar() const { return bar_; }
    QMenu* popup(MenuScope scope) const;

    // Enables or greys every item with this command number in the given menu (nested
    // submenus included). No effect for a number that menu lacks.
    void setItemEnabled(MenuScope scope, int id, bool enabled);
    // The first item with this number in the menu; null when there is none.
    QAction* item(MenuScope scope, int id) const;
    bool isItemEnabled(MenuScope scope, int id) const;

    // The top-level popups of the menu bar by position (0 "&File" ... 4 "&Help").
    void setTopMenuEnabled(int position, bool enabled);
    bool isTopMenuEnabled(int position) const;

    // Marks `id` and clears the other items of its radio group in the menu bar.
    void checkRadioItem(int id);
    bool isItemChecked(int id) const;

    // The command an accelerator key gives, if any. Like the platform's accelerator
    // translation, a key whose command is greyed in the menu bar sends nothing.
    std::optional<int> acceleratorCommand(int key, Qt::KeyboardModifiers modifiers) const;
    // Whether the key is an accelerator that is taken even while its command is greyed.
    bool holdsGreyKey(int key, Qt::KeyboardModifiers modifiers) const;

    // A run of items the program changes as it goes, numbered firstId, firstId + 1 ..., in the
    // menu bar just above the item `beforeId`, with a separator between them and it; nothing,
    // not even the separator, when `items` is empty. Each call replaces the run before.
    struct ListedItem {
        QString text;
        QString tip;  // shown in the status tip and tool tip
    };
    void setItemsAbove(int beforeId, int firstId, const std::vector<ListedItem>& items);

    void dispatch(int id) { dispatch_(id); }

  private:
    QMenuBar* bar_;
    std::function<void(int)> dispatch_;
    std::vector<QMenu*> topMenus_;
    std::vector<QMenu*> popups_;  // owned
    std::map<MenuScope, std::vector<QAction*>> actions_;
    // The run of setItemsAbove and its separator.
    std::vector<QAction*> listed_;
};

}  // namespace tintwell
