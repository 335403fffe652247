#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/Rgb.h"

namespace tintwell {

// What a file may carry beside an entry's colour: its name, and the named group (a swatch
// exchange group) it belongs to. A group is a run of consecutive entries with one group name.
struct EntryLabel {
    std::string name;
    std::string group;
    bool grouped = false;

    bool empty() const { return name.empty() && !grouped; }
    friend bool operator==(const EntryLabel&, const EntryLabel&) = default;
};

// What a file may carry about the palette as a whole: its name, and the number of columns it
// is shown in (0: none given).
struct PaletteInfo {
    std::string name;
    int32_t columns = 0;

    bool empty() const { return name.empty() && columns == 0; }
    friend bool operator==(const PaletteInfo&, const PaletteInfo&) = default;
};

// Entries of one palette as four separate arrays, so that a channel can be copied or compared
// on its own. The size is fixed for the object's life; another size is a new object.
class Palette {
  public:
    // Builds max(1, size) entries of the given colour, none selected.
    explicit Palette(int32_t size, Rgb color = {});
    Palette(int32_t size, uint8_t red, uint8_t green, uint8_t blue)
        : Palette(size, Rgb{red, green, blue}) {}

    int32_t size() const { return size_; }

    // Direct access for the owning code; indices are not checked.
    std::span<uint8_t> red() { return red_; }
    std::span<uint8_t> green() { return green_; }
    std::span<uint8_t> blue() { return blue_; }
    std::span<uint8_t> selected() { return selected_; }
    std::span<const uint8_t> red() const { return red_; }
    std::span<const uint8_t> green() const { return green_; }
    std::span<const uint8_t> blue() const { return blue_; }
    std::span<const uint8_t> selected() const { return selected_; }

    Rgb color(int32_t i) const { return {red_[i], green_[i], blue_[i]}; }
    void setColor(int32_t i, Rgb c) {
        red_[i] = c.red;
        green_[i] = c.green;
        blue_[i] = c.blue;
    }
    bool isSelected(int32_t i) const { return selected_[i] != 0; }

    // Labels are kept only once an entry has one, so the palettes of the older kinds, the
    // generators and the scratch lists carry no strings at all.
    const EntryLabel& label(int32_t i) const;
    const std::string& name(int32_t i) const { return label(i).name; }
    void setLabel(int32_t i, EntryLabel label);
    void setName(int32_t i, std::string name);
    // Whether any entry has a name or a group.
    bool hasLabels() const;
    bool hasNames() const;
    // Empty, or one label per entry; for the undo records that exchange them as a whole.
    std::vector<EntryLabel>& labelStore() { return labels_; }
    const std::vector<EntryLabel>& labelStore() const { return labels_; }

    PaletteInfo& info() { return info_; }
    const PaletteInfo& info() const { return info_; }
    // Whether the palette holds anything beyond colours that a file kind may fail to keep.
    bool carriesMoreThanColors() const { return hasLabels() || !info_.empty(); }

    // A new palette of max(1, n) entries: the first entries copied (colour and selection),
    // the rest `fill` and not selected. The receiver is unchanged.
    std::unique_ptr<Palette> resized(int32_t n, Rgb fill) const;

    // Labels compare by content: a palette whose labels were all cleared equals one that
    // never had any.
    friend bool operator==(const Palette& a, const Palette& b);

  private:
    int32_t size_;
    std::vector<uint8_t> red_;
    std::vector<uint8_t> green_;
    std::vector<uint8_t> blue_;
    std::vector<uint8_t> selected_;
    std::vector<EntryLabel> labels_;
    PaletteInfo info_;
};

// The twenty fixed Windows system colours: ten for the start of a palette, ten for its end.
struct WindowsColors {
    static const std::array<Rgb, 10> first;
    static const std::array<Rgb, 10> last;
};

// Writes the twenty Windows colours into entries 0..9 and size-10..size-1. The order of the
// writes defines the result when the two groups overlap (16 entries give the classic 16
// colours). Needs at least 10 entries; selection flags are left alone.
void placeWindowsColors(Palette& palette);

}  // namespace tintwell
