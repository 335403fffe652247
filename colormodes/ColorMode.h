#pragma once

// The colour models of the Edit Values page. A ColorMode shows one palette entry as three
// channels (left, middle, right), converts back when one channel is set, writes the result
// into the current document, and keeps the slider colour tables the page paints from.
//
// Usage by the page:
//   std::unique_ptr<ColorMode> mode;
//   createColorMode(settings.colorMode, entry, mode, workspace);
//   mode->setIndex(entry);               // after another entry became current
//   mode->setMiddleValue(v);             // one channel changed by a control
//   mode->strips()[channel][position];   // colour of a slider band (see SliderGeometry.h)
//
// The mode keeps no pointer to the document: it reaches entry `index()` through the
// workspace's current document at every call, so it survives a replaced palette until the
// page calls setIndex. With no document, or an index outside it, reads give black and writes
// do nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "colormodes/ColorConversions.h"
#include "model/Rgb.h"
#include "model/Workspace.h"

namespace tintwell {

inline constexpr int LeftChannel = 0;
inline constexpr int MiddleChannel = 1;
inline constexpr int RightChannel = 2;

// Slider positions per column; a position p stands for one channel value (positionValue).
inline constexpr int32_t SliderPositions = 256;

// One column of ready-made colours, indexed by slider position. Painting only reads them.
using BrushTable = std::array<Rgb, SliderPositions>;
using BrushTables = std::array<BrushTable, 3>;  // left, middle, right

// Mode numbers: the position in the page's drop-down list and the "Color mode" setting.
inline constexpr int32_t ColorModeCount = 9;
inline constexpr std::array<std::string_view, ColorModeCount> ColorModeNames = {
    "CMY", "HSI", "HSL", "HSV", "RGB", "YCbCr", "YDbDr", "YIQ", "YUV"};
// The mode number for a name of ColorModeNames in any case; nothing for another name.
std::optional<int32_t> colorModeNumber(std::string_view name);

class ColorMode {
  public:
    virtual ~ColorMode() = default;
    ColorMode(const ColorMode&) = delete;
    ColorMode& operator=(const ColorMode&) = delete;

    virtual int32_t getLeftValue() const = 0;
    virtual int32_t getMiddleValue() const = 0;
    virtual int32_t getRightValue() const = 0;
    // Points the mode at another entry and reloads the channel values from its colour. The
    // strips are left as they were: the page sets all three channels next (document locked),
    // and those setters rebuild them.
    virtual void setIndex(int32_t entry) = 0;
    // Each setter stores the value (limited to the channel's range), rebuilds the strips of
    // the two other channels and writes the colour. A locked document ignores the write; the
    // stored value and the rebuilt strips stand all the same.
    virtual void setLeftValue(int32_t value) = 0;
    virtual void setMiddleValue(int32_t value) = 0;
    virtual void setRightValue(int32_t value) = 0;

    // Channel ranges; fixed for the object's life.
    const int32_t leftMin, leftMax;
    const int32_t middleMin, middleMax;
    const int32_t rightMin, rightMax;

    int32_t index() const { return index_; }

    // strips()[c][p]: the entry's colour with channel c at position p and the other two as
    // they are now. ramps()[c][p]: channel c alone, the same for every entry.
    const BrushTables& strips() const { return strips_; }
    const BrushTables& ramps() const { return ramps_; }

    // The channel value that slider position p (0 ... 255) of channel c stands for.
    int32_t positionValue(int channel, int32_t position) const;

    // Channel-numbered forms of the getters, setters and ranges, for code that loops over
    // the three sliders.
    int32_t getValue(int channel) const;
    void setValue(int channel, int32_t value);
    int32_t minimumOf(int channel) const;
    int32_t maximumOf(int channel) const;

  protected:
    struct Ranges {
        int32_t leftMin, leftMax, middleMin, middleMax, rightMin, rightMax;
    };
    ColorMode(Workspace& workspace, int32_t entry, const Ranges& ranges);

    // The entry's colour now; black without a document or for an index outside it.
    Rgb entryColor() const;
    // The current document, or null.
    PaletteDocument* document() const { return workspace_.document.get(); }
    int32_t limit(int channel, int32_t value) const;

    virtual Rgb stripColor(int channel, int32_t position) const = 0;
    virtual Rgb rampColor(int channel, int32_t position) const = 0;

    // Makes every strip and ramp colour. Each concrete constructor calls it last, when the
    // virtual colour functions reach its own class.
    void buildTables();
    // Remakes the strips of the two channels other than `channel`, position 0 to 255.
    void rebuildOtherStrips(int channel);
    // Remakes the strip and the ramp of one channel.
    void rebuildColumn(int channel);

    int32_t index_;

  private:
    Workspace& workspace_;
    BrushTables strips_{};
    BrushTables ramps_{};
};

// Red, green, blue read and written straight through the document.
class RGBmode : public ColorMode {
  public:
    RGBmode(Workspace& workspace, int32_t entry);
    int32_t getLeftValue() const override;
    int32_t getMiddleValue() const override;
    int32_t getRightValue() const override;
    void setIndex(int32_t entry) override;
    void setLeftValue(int32_t value) override;
    void setMiddleValue(int32_t value) override;
    void setRightValue(int32_t value) override;

  protected:
    Rgb stripColor(int channel, int32_t position) const override;
    Rgb rampColor(int channel, int32_t position) const override;

  private:
    // The colour the strips are made from: the entry's, with the channel being set already
    // at its new value (the document is written only after the strips).
    Rgb base_{};
};

// Cyan, magenta, yellow as the complements of red, green, blue, through the document.
class CMYmode : public ColorMode {
  public:
    CMYmode(Workspace& workspace, int32_t entry);
    int32_t getLeftValue() const override;
    int32_t getMiddleValue() const override;
    int32_t getRightValue() const override;
    void setIndex(int32_t entry) override;
    void setLeftValue(int32_t value) override;
    void setMiddleValue(int32_t value) override;
    void setRightValue(int32_t value) override;

  protected:
    Rgb stripColor(int channel, int32_t position) const override;
    Rgb rampColor(int channel, int32_t position) const override;

  private:
    Rgb base_{};
};

// The models that keep their own channel values. After a setter the other two channels keep
// their values and nothing is derived again from the colour just written, so a run of changes
// stays in the model's coordinates (an HSV hue survives a detour through grey).
class ConvertingMode : public ColorMode {
  public:
    int32_t getLeftValue() const override { return leftValue; }
    int32_t getMiddleValue() const override { return middleValue; }
    int32_t getRightValue() const override { return rightValue; }
    void setIndex(int32_t entry) override;
    void setLeftValue(int32_t value) override;
    void setMiddleValue(int32_t value) override;
    void setRightValue(int32_t value) override;

  protected:
    ConvertingMode(Workspace& workspace, int32_t entry, const Ranges& ranges);

    virtual Channels forward(Rgb color) const = 0;
    virtual Rgb inverse(Channels channels) const = 0;
    // The value stored in the channel's field for slider position p.
    virtual int32_t positionField(int channel, int32_t position) const;

    Rgb stripColor(int channel, int32_t position) const override;
    // Stores a field value, rebuilds the other strips and writes the colour.
    void store(int channel, int32_t field);
    // Sets the three fields from the entry's colour. Each concrete constructor calls it.
    void load();

    int32_t leftValue = 0;
    int32_t middleValue = 0;
    int32_t rightValue = 0;
};

class HSImode : public ConvertingMode {
  public:
    HSImode(Workspace& workspace, int32_t entry);

  protected:
    Channels forward(Rgb color) const override { return hsiFromRgb(color); }
    Rgb inverse(Channels c) const override { return rgbFromHsi(c); }
    Rgb rampColor(int channel, int32_t position) const override;
};

class HSLmode : public ConvertingMode {
  public:
    HSLmode(Workspace& workspace, int32_t entry);

  protected:
    Channels forward(Rgb color) const override { return hslFromRgb(color); }
    Rgb inverse(Channels c) const override { return rgbFromHsl(c); }
    Rgb rampColor(int channel, int32_t position) const override;
};

class HSVmode : public ConvertingMode {
  public:
    HSVmode(Workspace& workspace, int32_t entry);

  protected:
    Channels forward(Rgb color) const override { return hsvFromRgb(color); }
    Rgb inverse(Channels c) const override { return rgbFromHsv(c); }
    Rgb rampColor(int channel, int32_t position) const override;
};

class YIQmode : public ConvertingMode {
  public:
    YIQmode(Workspace& workspace, int32_t entry);

  protected:
    Channels forward(Rgb color) const override { return yiqFromRgb(color); }
    Rgb inverse(Channels c) const override { return rgbFromYiq(c); }
    Rgb rampColor(int channel, int32_t position) const override;
};

// YUV; also what "YCbCr" builds.
class YUVmode : public ConvertingMode {
  public:
    YUVmode(Workspace& workspace, int32_t entry);

  protected:
    Channels forward(Rgb color) const override { return yuvFromRgb(color); }
    Rgb inverse(Channels c) const override { return rgbFromYuv(c); }
    Rgb rampColor(int channel, int32_t position) const override;
};

// YUV with its third axis reversed: the right channel shows and takes Dr = -V, and its strip
// and ramp run the other way.
class YDbDrmode : public YUVmode {
  public:
    YDbDrmode(Workspace& workspace, int32_t entry);
    int32_t getRightValue() const override { return -rightValue; }
    void setRightValue(int32_t value) override;

  protected:
    int32_t positionField(int channel, int32_t position) const override;
    Rgb rampColor(int channel, int32_t position) const override;
};

// The only way a mode is made: destroys the mode in `slot`, builds the model of `modeNumber`
// (0 CMY, 1 HSI, 2 HSL, 3 HSV, 4 RGB, 5 YCbCr, 6 YDbDr, 7 YIQ, 8 YUV; any other number RGB)
// for `entry` of the workspace's document with all its tables, and stores it in `slot`.
void createColorMode(int32_t modeNumber, int32_t entry, std::unique_ptr<ColorMode>& slot,
                     Workspace& workspace);

}  // namespace tintwell
