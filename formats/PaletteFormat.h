#pragma once

#include <cstdint>

namespace tintwell {

// The format code a document keeps for Save: the low four bits are the 1-based index in the
// Save As list, 0 is none. ExtraDataFlag marks files that may hold what the editor drops.
namespace PaletteFormat {
inline constexpr uint32_t None = 0;
inline constexpr uint32_t Act = 1;
inline constexpr uint32_t Cmp = 2;
inline constexpr uint32_t ColorTable = 3;
inline constexpr uint32_t Csv = 4;
inline constexpr uint32_t DrHalo = 5;
inline constexpr uint32_t Gimp = 6;
inline constexpr uint32_t Jasc = 7;
inline constexpr uint32_t Map = 8;
inline constexpr uint32_t MsDraw = 9;
inline constexpr uint32_t Riff = 10;
inline constexpr uint32_t Clipboard = 11;
// Kinds of today's palette sites and design tools, after the eleven of the Save As list.
inline constexpr uint32_t Hex = 12;
inline constexpr uint32_t PaintNet = 13;
inline constexpr uint32_t Aco = 14;
inline constexpr uint32_t Ase = 15;
inline constexpr uint32_t ExtraDataFlag = 16;
inline constexpr uint32_t Count = 11;  // the Save As list of the older kinds
inline constexpr uint32_t LastFormat = 15;
// Codes 1 to 15 fill the four bits below the flag, so kinds added since lie above it: a code
// without the flag is still the kind, and every stored code keeps its meaning.
inline constexpr uint32_t Kpl = 32;  // Krita palettes
inline constexpr uint32_t SaveFilterCount = 16;

// The kind of a code: the code without the extra-data flag.
inline constexpr uint32_t kindOf(uint32_t code) {
    return code & ~ExtraDataFlag;
}
// A writable kind's 1-based place in the Save As list, and back; 0 for none.
inline constexpr uint32_t filterOfKind(uint32_t kind) {
    return kind >= Act && kind <= LastFormat ? kind : kind == Kpl ? SaveFilterCount : 0;
}
inline constexpr uint32_t kindOfFilter(uint32_t filter) {
    return filter >= Act && filter <= LastFormat ? filter : filter == SaveFilterCount ? Kpl : 0;
}
}  // namespace PaletteFormat

}  // namespace tintwell
