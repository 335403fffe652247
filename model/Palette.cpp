/*
 * Keeps a palette's channels and selection flags in parallel vectors of equal length, and its
 * labels in one more vector that stays empty until a label with content is stored. Reading goes
 * through label(), which hides whether that vector exists; setName and the comparison rely on
 * this. placeWindowsColors works from outside through size() and setColor(), so it leaves labels
 * untouched.
 */
#include "model/Palette.h"

#include <algorithm>

namespace tintwell {

// size_ is declared ahead of the vectors, so it is already clamped when they take their length
// from it.
Palette::Palette(int32_t size, Rgb color)
    : size_(std::max<int32_t>(1, size)),
      red_(size_, color.red),
      green_(size_, color.green),
      blue_(size_, color.blue),
      selected_(size_, 0) {}

std::unique_ptr<Palette> Palette::resized(int32_t n, Rgb fill) const {
    auto out = std::make_unique<Palette>(n, fill);
    // Counts with the clamped size rather than n: for n = 0 the result has one entry, and that
    // entry is still copied.
    const int32_t kept = std::min(size_, out->size_);
    std::copy_n(red_.begin(), kept, out->red_.begin());
    std::copy_n(green_.begin(), kept, out->green_.begin());
    std::copy_n(blue_.begin(), kept, out->blue_.begin());
    std::copy_n(selected_.begin(), kept, out->selected_.begin());
    if (!labels_.empty()) {
        out->labels_.resize(static_cast<size_t>(out->size_));
        std::copy_n(labels_.begin(), kept, out->labels_.begin());
    }
    out->info_ = info_;
    return out;
}

// The reference may point into labels_, so it must not be kept across a call that resizes or
// replaces the labels.
const EntryLabel& Palette::label(int32_t i) const {
    static const EntryLabel none;
    return labels_.empty() ? none : labels_[static_cast<size_t>(i)];
}

void Palette::setLabel(int32_t i, EntryLabel label) {
    if (labels_.empty()) {
        // Clearing a label that was never there allocates nothing. Once the vector exists, empty
        // labels are stored in it.
        if (label.empty()) return;
        labels_.resize(static_cast<size_t>(size_));
    }
    labels_[static_cast<size_t>(i)] = std::move(label);
}

void Palette::setName(int32_t i, std::string name) {
    // Works on a copy so that the entry's group survives the renaming.
    EntryLabel changed = label(i);
    changed.name = std::move(name);
    setLabel(i, std::move(changed));
}

bool Palette::hasLabels() const {
    return std::any_of(labels_.begin(), labels_.end(),
                       [](const EntryLabel& l) { return !l.empty(); });
}

bool Palette::hasNames() const {
    return std::any_of(labels_.begin(), labels_.end(),
                       [](const EntryLabel& l) { return !l.name.empty(); });
}

bool operator==(const Palette& a, const Palette& b) {
    if (a.size_ != b.size_ || a.red_ != b.red_ || a.green_ != b.green_ || a.blue_ != b.blue_ ||
        a.selected_ != b.selected_ || a.info_ != b.info_)
        return false;
    for (int32_t i = 0; i < a.size_; ++i)
        if (a.label(i) != b.label(i)) return false;
    return true;
}

const std::array<Rgb, 10> WindowsColors::first = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {192, 220, 192},
    {166, 202, 240},
}};

const std::array<Rgb, 10> WindowsColors::last = {{
    {255, 251, 240},
    {160, 160, 164},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

void placeWindowsColors(Palette& palette) {
    const int32_t n = palette.size();
    if (n < 10) return;  // callers guarantee 16 or at least 20; never write outside the arrays
    // The two "extra" colours of each group go first, so that on a 16-entry palette the
    // classic sixteen colours overwrite them.
    palette.setColor(8, WindowsColors::first[8]);
    palette.setColor(9, WindowsColors::first[9]);
    // With 16 entries these two land on 6 and 7, which the first loop overwrites; entries 8 and 9
    // are overwritten by the second loop.
    palette.setColor(n - 10, WindowsColors::last[0]);
    palette.setColor(n - 9, WindowsColors::last[1]);
    for (int i = 0; i < 8; ++i) palette.setColor(i, WindowsColors::first[i]);
    for (int i = 0; i < 8; ++i) palette.setColor(n - 8 + i, WindowsColors::last[2 + i]);
}

}  // namespace tintwell
