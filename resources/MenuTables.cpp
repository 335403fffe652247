#include "resources/MenuTables.h"

#include <Qt>

namespace tintwell {

namespace {

using K = MenuEntry;
constexpr MenuEntry item(int id, const char* text, bool grey = false, int group = 0) {
    return {K::Item, id, text, grey, group};
}
constexpr MenuEntry sub(const char* text, bool grey = false) {
    return {K::Submenu, 0, text, grey, 0};
}
constexpr MenuEntry sep() {
    return {K::Separator, 0, "", false, 0};
}
constexpr MenuEntry end() {
    return {K::End, 0, "", false, 0};
}

constexpr int SelectionModes = 1;

// The tables keep their nesting visible.
// clang-format off
const MenuEntry mainMenu[] = {
    sub("&File"),
        item(1, "&New blank palette...\tCtrl+N"),
        sub("New system palette"),
            item(2, "CGA (cold 2-bit)"),
            item(3, "CGA (warm 2-bit)"),
            item(4, "CGA (mode 5 2-bit)"),
            item(5, "&CGA (4-bit)"),
            item(6, "&EGA"),
            item(7, "&VGA"),
            item(8, "Web &safe"),
            item(9, "&Windows (4-bit)"),
            item(10, "Windows &halftone"),
        end(),
        item(11, "New &greyscale palette..."),
        item(12, "New &RGB palette..."),
        item(13, "&Open...\tCtrl+O"),
        sep(),
        item(14, "&Save\tCtrl+S", true),
        item(15, "Save &as...\tCtrl+Shift+S", true),
        sep(),
        item(16, "E&xit"),
    end(),
    sub("&Edit", true),
        item(20, "&Undo\tCtrl+Z", true),
        item(21, "&Redo\tCtrl+Y", true),
        sep(),
        item(22, "Cu&t\tCtrl+X"),
        item(23, "&Copy\tCtrl+C"),
        item(24, "&Paste\tCtrl+V"),
        item(25, "C&lear\tDel"),
        sep(),
        item(26, "R&esize..."),
        sep(),
        item(27, "C&ount colors"),
        item(28, "&Average color"),
    end(),
    sub("&Select", true),
        item(33, "Select &all\tCtrl+A"),
        item(34, "Select &none"),
        item(35, "&Invert selection\tCtrl+I"),
        item(39, "Select &redundant"),
        sep(),
        item(30, "Free selection", false, SelectionModes),
        item(31, "Row selection\tCtrl+R", false, SelectionModes),
        item(32, "Range selection", false, SelectionModes),
    end(),
    sub("&Colors", true),
        item(40, "&Gradient"),
        item(41, "&Bright gradient"),
        sub("S&wap channels"),
            item(42, "&Red and green"),
            item(43, "&Green and blue"),
            item(44, "&Blue and red"),
        end(),
        sub("S&ort"),
            item(45, "&Reverse"),
            item(46, "By &intensity"),
            item(47, "By &red value"),
            item(48, "By &green value"),
            item(49, "By &blue value"),
            item(50, "By &deviation"),
        end(),
    end(),
    sub("&Help"),
        item(60, "&Read me"),
        sep(),
        item(61, "&About..."),
    end(),
};

const MenuEntry mainPopup[] = {
    sub("NewPopup"),
        item(2, "CGA (cold 2-bit)"),
        item(3, "CGA (warm 2-bit)"),
        item(4, "CGA (mode 5 2-bit)"),
        item(5, "&CGA (4-bit)"),
        item(6, "&EGA"),
        item(7, "&VGA"),
        item(8, "Web &safe"),
        item(9, "&Windows (4-bit)"),
        item(10, "Windows &halftone"),
    end(),
    sub("ValuesPopup"),
        item(70, "&Edit..."),
        sep(),
        item(20, "&Undo\tCtrl+Z", true),
        item(21, "&Redo\tCtrl+Y", true),
        sep(),
        item(72, "Use as &blank color"),
    end(),
    sub("EffectsPopup"),
        item(71, "&Fill"),
        item(40, "&Gradient"),
        item(41, "Bright gradient"),
        sep(),
        item(20, "&Undo\tCtrl+Z", true),
        item(21, "&Redo\tCtrl+Y", true),
        sep(),
        item(22, "Cu&t\tCtrl+X"),
        item(23, "&Copy\tCtrl+C"),
        item(24, "&Paste\tCtrl+V"),
        item(25, "C&lear\tDel"),
        sep(),
        sub("&Select"),
            item(36, "Select &matches"),
            item(37, "Select &brighter"),
            item(38, "Select &darker"),
            sep(),
            item(33, "&Select all\tCtrl+A"),
            item(34, "Select &none"),
            item(35, "&Invert selection\tCtrl+I"),
            item(39, "Select re&dundant"),
        end(),
        sep(),
        item(72, "Use as &blank color"),
    end(),
};

// clang-format on

constexpr int Ctrl = Qt::ControlModifier;
constexpr int CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

const Accelerator accelerators[] = {
    {Qt::Key_N, Ctrl, 1},       {Qt::Key_O, Ctrl, 13}, {Qt::Key_S, Ctrl, 14},
    {Qt::Key_S, CtrlShift, 15}, {Qt::Key_Z, Ctrl, 20}, {Qt::Key_Y, Ctrl, 21},
    {Qt::Key_X, Ctrl, 22},      {Qt::Key_C, Ctrl, 23}, {Qt::Key_V, Ctrl, 24},
    {Qt::Key_Delete, 0, 25},    {Qt::Key_A, Ctrl, 33}, {Qt::Key_I, Ctrl, 35},
    {Qt::Key_R, Ctrl, 31},
};

}  // namespace

std::span<const MenuEntry> mainMenuTable() {
    return mainMenu;
}
std::span<const MenuEntry> mainPopupTable() {
    return mainPopup;
}
std::span<const Accelerator> acceleratorTable() {
    return accelerators;
}

}  // namespace tintwell
