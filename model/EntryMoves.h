#pragma once

// Moving the selected entries to another place in the palette, whole: colour, name, group and
// selection flag go together, and the selection stays on the entries that moved.
//
// An order says where each entry comes from: entry i of the result is entry order[i] of the
// palette as it was.

#include <cstdint>
#include <span>
#include <vector>

#include "model/PaletteDocument.h"

namespace tintwell {

// The selected entries, in their order, gathered in the gap before entry `gap` (0 to the
// number of entries; the number itself is the end). The other entries keep their order
// around them. A gap outside that range is taken as the nearer end.
std::vector<int32_t> orderAfterDrop(std::span<const uint8_t> selected, int32_t gap);

// Where the first of the selected entries lands when they are dropped in `gap`: the number of
// unselected entries before it. And back: the gap that lands it at `landing` (0 to the number
// of unselected entries).
int32_t landingOf(std::span<const uint8_t> selected, int32_t gap);
int32_t gapForLanding(std::span<const uint8_t> selected, int32_t landing);

enum class MoveStep { Left = -1, Right = 1 };

// Each run of selected entries one place toward the start (Left) or the end (Right), past
// the unselected entry beside it. A run already at that end stays where it is.
std::vector<int32_t> orderAfterStep(std::span<const uint8_t> selected, MoveStep step);

// Whether some selected entry has an unselected one on that side, so that a step moves it.
bool canStep(std::span<const uint8_t> selected, MoveStep step);

// The two moves on a document: one undo step (colours, labels and selection together), and
// none at all when the order stays as it is. Return whether anything moved.
bool moveSelectedTo(PaletteDocument& document, int32_t gap);
bool stepSelected(PaletteDocument& document, MoveStep step);

}  // namespace tintwell
