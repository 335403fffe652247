#pragma once

// The command numbers of the menu bar, the popup menus, the accelerators and the welcome
// screen's buttons. Menus, accelerators and the stored settings depend on the numbers
// themselves, so they never change; code names them through these constants.

namespace tintwell {

namespace CommandId {
// "&File"
inline constexpr int NewBlank = 1;
inline constexpr int CgaCold = 2;  // "New system palette": 2 to 10
inline constexpr int CgaWarm = 3;
inline constexpr int CgaMode5 = 4;
inline constexpr int Cga4Bit = 5;
inline constexpr int Ega = 6;
inline constexpr int Vga = 7;
inline constexpr int WebSafe = 8;
inline constexpr int Windows4Bit = 9;
inline constexpr int WindowsHalftone = 10;
inline constexpr int FirstSystemPalette = CgaCold;
inline constexpr int LastSystemPalette = WindowsHalftone;
inline constexpr int NewGreyscale = 11;
inline constexpr int NewRgb = 12;
inline constexpr int Open = 13;
inline constexpr int Save = 14;
inline constexpr int SaveAs = 15;
inline constexpr int Exit = 16;

// "&Edit"
inline constexpr int Undo = 20;
inline constexpr int Redo = 21;
inline constexpr int Cut = 22;
inline constexpr int Copy = 23;
inline constexpr int Paste = 24;
inline constexpr int Clear = 25;
inline constexpr int Resize = 26;
inline constexpr int CountColors = 27;
inline constexpr int AverageColor = 28;

// "&Select": the three selection modes form one radio group.
inline constexpr int FreeSelection = 30;
inline constexpr int RowSelection = 31;
inline constexpr int RangeSelection = 32;
inline constexpr int SelectAll = 33;
inline constexpr int SelectNone = 34;
inline constexpr int InvertSelection = 35;
inline constexpr int SelectMatches = 36;
inline constexpr int SelectBrighter = 37;
inline constexpr int SelectDarker = 38;
inline constexpr int SelectRedundant = 39;

// "&Colors"
inline constexpr int Gradient = 40;
inline constexpr int BrightGradient = 41;
inline constexpr int SwapRedGreen = 42;
inline constexpr int SwapGreenBlue = 43;
inline constexpr int SwapBlueRed = 44;
inline constexpr int Reverse = 45;
inline constexpr int SortByIntensity = 46;
inline constexpr int SortByRed = 47;
inline constexpr int SortByGreen = 48;
inline constexpr int SortByBlue = 49;
inline constexpr int SortByDeviation = 50;
// The sorts people ask for today, after the ones above in "S&ort".
inline constexpr int SortByHue = 90;
inline constexpr int SortBySaturation = 91;
inline constexpr int SortByLightness = 92;
inline constexpr int SortBySimilarity = 93;
// Each run of selected entries one place toward the start or the end, after "S&ort".
inline constexpr int MoveLeft = 96;
inline constexpr int MoveRight = 97;

// "&Help"
inline constexpr int ReadMe = 60;
inline constexpr int About = 61;

// Accelerators only: Ctrl+plus and Ctrl+minus zoom the Use page's preview.
inline constexpr int ZoomIn = 94;
inline constexpr int ZoomOut = 95;

// "&File": the recent files, listed above "E&xit" once there are any; the first is the most
// recent.
inline constexpr int FirstRecentFile = 80;
inline constexpr int LastRecentFile = 87;

// The grid popups only.
inline constexpr int EditColor = 70;   // "&Edit..."
inline constexpr int Fill = 71;        // "&Fill"
inline constexpr int UseAsBlank = 72;  // "Use as &blank color"
inline constexpr int Rename = 73;      // "Re&name...", the entry's colour name
}  // namespace CommandId

}  // namespace tintwell
