/*
 * Holds the main menu, the popup menus and the keyboard shortcuts as constant tables, handed out
 * as read-only spans. Each menu is a flat list in display order, whose nesting comes from entries
 * that open and close submenus. Small constexpr helpers build those entries, so a row states only
 * what differs from the defaults. Menus and shortcuts meet only in the command ids: a key shown in
 * a menu text binds nothing here, so changing a shortcut means editing both the text and the
 * accelerator row.
 */
#include "resources/MenuTables.h"

#include <Qt>

#include "model/CommandIds.h"

namespace tintwell {

namespace {

namespace C = CommandId;
using K = MenuEntry;
// The braces fill MenuEntry by position, so the order must follow its fields. An entry in a group
// has to spell out grey as well, as "Free selection" does with false before SelectionModes.
constexpr MenuEntry item(int id, const char* text, bool grey = false, int group = 0) {
    return {K::Item, id, text, grey, group};
}
// Opens a level: the entries after it belong to it until the matching end(). It carries id 0,
// since it stands for no command.
constexpr MenuEntry sub(const char* text, bool grey = false) {
    return {K::Submenu, 0, text, grey, 0};
}
constexpr MenuEntry sep() {
    return {K::Separator, 0, "", false, 0};
}
// Closes the innermost open submenu, so each sub() needs exactly one. In "&File" the depth goes 1,
// then 2 at "New system palette"; the first end() returns it to 1 and the one after "E&xit" to 0.
// A missing one would pull the following menus inside.
constexpr MenuEntry end() {
    return {K::End, 0, "", false, 0};
}

// Shared by the three selection modes. The other entries keep group 0, so a further group needs a
// different nonzero number.
constexpr int SelectionModes = 1;

// The tables keep their nesting visible.
// clang-format off
// The system palettes stand both in "New system palette" and in the grid's "NewPopup".
#define SYSTEM_PALETTE_ITEMS \
    item(C::CgaCold, "CGA (cold 2-bit)"), \
    item(C::CgaWarm, "CGA (warm 2-bit)"), \
    item(C::CgaMode5, "CGA (mode 5 2-bit)"), \
    item(C::Cga4Bit, "&CGA (4-bit)"), \
    item(C::Ega, "&EGA"), \
    item(C::Vga, "&VGA"), \
    item(C::WebSafe, "Web &safe"), \
    item(C::Windows4Bit, "&Windows (4-bit)"), \
    item(C::WindowsHalftone, "Windows &halftone"),

// The palette macro ends in a comma of its own, so none follows it where it is used. In the texts
// "&" marks the mnemonic letter and "\t" sets off the shortcut.
const MenuEntry mainMenu[] = {
    sub("&File"),
        item(C::NewBlank, "&New blank palette...\tCtrl+N"),
        sub("New system palette"),
            SYSTEM_PALETTE_ITEMS
        end(),
        item(C::NewGreyscale, "New &greyscale palette..."),
        item(C::NewRgb, "New &RGB palette..."),
        item(C::Open, "&Open...\tCtrl+O"),
        sep(),
        item(C::Save, "&Save\tCtrl+S", true),
        item(C::SaveAs, "Save &as...\tCtrl+Shift+S", true),
        sep(),
        item(C::Exit, "E&xit"),
    end(),
    sub("&Edit", true),
        item(C::Undo, "&Undo\tCtrl+Z", true),
        item(C::Redo, "&Redo\tCtrl+Y", true),
        sep(),
        item(C::Cut, "Cu&t\tCtrl+X"),
        item(C::Copy, "&Copy\tCtrl+C"),
        item(C::Paste, "&Paste\tCtrl+V"),
        item(C::Clear, "C&lear\tDel"),
        sep(),
        item(C::Resize, "R&esize..."),
        sep(),
        item(C::CountColors, "C&ount colors"),
        item(C::AverageColor, "&Average color"),
    end(),
    sub("&Select", true),
        item(C::SelectAll, "Select &all\tCtrl+A"),
        item(C::SelectNone, "Select &none"),
        item(C::InvertSelection, "&Invert selection\tCtrl+I"),
        item(C::SelectRedundant, "Select &redundant"),
        sep(),
        item(C::FreeSelection, "Free selection", false, SelectionModes),
        item(C::RowSelection, "Row selection\tCtrl+R", false, SelectionModes),
        item(C::RangeSelection, "Range selection", false, SelectionModes),
    end(),
    sub("&Colors", true),
        item(C::Gradient, "&Gradient"),
        item(C::BrightGradient, "&Bright gradient"),
        sub("S&wap channels"),
            item(C::SwapRedGreen, "&Red and green"),
            item(C::SwapGreenBlue, "&Green and blue"),
            item(C::SwapBlueRed, "&Blue and red"),
        end(),
        sub("S&ort"),
            item(C::Reverse, "&Reverse"),
            item(C::SortByIntensity, "By &intensity"),
            item(C::SortByRed, "By &red value"),
            item(C::SortByGreen, "By &green value"),
            item(C::SortByBlue, "By &blue value"),
            item(C::SortByDeviation, "By &deviation"),
            item(C::SortByHue, "By &hue"),
            item(C::SortBySaturation, "By &saturation"),
            item(C::SortByLightness, "By &lightness"),
            item(C::SortBySimilarity, "By si&milarity"),
        end(),
        sep(),
        item(C::MoveLeft, "Move &left\tAlt+Left", true),
        item(C::MoveRight, "Move &right\tAlt+Right", true),
    end(),
    sub("&Help"),
        item(C::ReadMe, "&Read me"),
        sep(),
        item(C::About, "&About..."),
    end(),
};

// Three separate popups, one per top-level submenu. Undo, Redo and UseAsBlank each stand in two of
// them, and many ids are in the main menu too, so an id does not identify a single entry.
const MenuEntry mainPopup[] = {
    sub("NewPopup"),
        SYSTEM_PALETTE_ITEMS
    end(),
    sub("ValuesPopup"),
        item(C::EditColor, "&Edit..."),
        sep(),
        item(C::Undo, "&Undo\tCtrl+Z", true),
        item(C::Redo, "&Redo\tCtrl+Y", true),
        sep(),
        item(C::UseAsBlank, "Use as &blank color"),
        sep(),
        item(C::Rename, "Re&name..."),
    end(),
    sub("EffectsPopup"),
        item(C::Fill, "&Fill"),
        item(C::Gradient, "&Gradient"),
        item(C::BrightGradient, "Bright gradient"),
        sep(),
        item(C::Undo, "&Undo\tCtrl+Z", true),
        item(C::Redo, "&Redo\tCtrl+Y", true),
        sep(),
        item(C::Cut, "Cu&t\tCtrl+X"),
        item(C::Copy, "&Copy\tCtrl+C"),
        item(C::Paste, "&Paste\tCtrl+V"),
        item(C::Clear, "C&lear\tDel"),
        sep(),
        sub("&Select"),
            item(C::SelectMatches, "Select &matches"),
            item(C::SelectBrighter, "Select &brighter"),
            item(C::SelectDarker, "Select &darker"),
            sep(),
            item(C::SelectAll, "&Select all\tCtrl+A"),
            item(C::SelectNone, "Select &none"),
            item(C::InvertSelection, "&Invert selection\tCtrl+I"),
            item(C::SelectRedundant, "Select re&dundant"),
        end(),
        sep(),
        item(C::UseAsBlank, "Use as &blank color"),
    end(),
};

#undef SYSTEM_PALETTE_ITEMS
// clang-format on

constexpr int Ctrl = Qt::ControlModifier;
// Differs from Ctrl alone, which lets S mean Save with one and SaveAs with the other.
constexpr int CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr int Alt = Qt::AltModifier;

// No pair of key and modifiers occurs twice; keep it so, or one press would name two commands. The
// reverse does not hold: Redo has two rows and ZoomIn three. The zoom commands appear in neither
// menu table. Rows without a fourth value take that field's default.
const Accelerator accelerators[] = {
    {Qt::Key_N, Ctrl, C::NewBlank},
    {Qt::Key_O, Ctrl, C::Open},
    {Qt::Key_S, Ctrl, C::Save},
    {Qt::Key_S, CtrlShift, C::SaveAs},
    {Qt::Key_Z, Ctrl, C::Undo},
    {Qt::Key_Y, Ctrl, C::Redo},
    {Qt::Key_X, Ctrl, C::Cut},
    {Qt::Key_C, Ctrl, C::Copy},
    {Qt::Key_V, Ctrl, C::Paste},
    {Qt::Key_Delete, 0, C::Clear},
    {Qt::Key_A, Ctrl, C::SelectAll},
    {Qt::Key_I, Ctrl, C::InvertSelection},
    {Qt::Key_R, Ctrl, C::RowSelection},
    // The keys today's desktop programs have taught their users, beside the ones above; the
    // menus keep showing those.
    {Qt::Key_Z, CtrlShift, C::Redo},
    {Qt::Key_Q, Ctrl, C::Exit},
    {Qt::Key_F1, 0, C::ReadMe},
    // "+" is a shifted key on many layouts, "=" beside it an unshifted one.
    {Qt::Key_Plus, Ctrl, C::ZoomIn},
    {Qt::Key_Plus, CtrlShift, C::ZoomIn},
    {Qt::Key_Equal, Ctrl, C::ZoomIn},
    {Qt::Key_Minus, Ctrl, C::ZoomOut},
    // A focused tab bar would take these for a change of page, whatever the modifiers.
    {Qt::Key_Left, Alt, C::MoveLeft, true},
    {Qt::Key_Right, Alt, C::MoveRight, true},
};

}  // namespace

// The span refers to an array of static lifetime, so it stays valid after the return and the
// caller frees nothing.
std::span<const MenuEntry> mainMenuTable() {
    return mainMenu;
}
std::span<const MenuEntry> mainPopupTable() {
    return mainPopup;
}
// The length comes from the array itself, so a new row needs no count changed.
std::span<const Accelerator> acceleratorTable() {
    return accelerators;
}

}  // namespace tintwell
