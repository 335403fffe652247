#pragma once

// The fifteen effects of the Apply Effects page. An effect never changes the document:
// apply() reads the current document's entries and selection and writes the transformed
// palette into a separate Palette, which the page shows as its preview and copies back into
// the document (as one undo step) when the user applies it.
//
// Usage:
//   std::unique_ptr<Effect> effect;
//   createEffect(settings.effect, effect, workspace, &clipboardSource);
//   effect->setValue(v);                       // the page keeps v in minimum() ... maximum()
//   effect->apply(mask, previewPalette);       // every entry of previewPalette is written

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "model/Palette.h"
#include "model/Rgb.h"
#include "model/Workspace.h"

namespace tintwell {

// Where "Translucent paste" gets the palette it blends in: the clipboard in the editor, a
// palette file in the command-line tool. Asked once per apply().
class PaletteSource {
  public:
    virtual ~PaletteSource() = default;
    // The colours of the palette on offer, in order; nothing when there is none.
    virtual std::optional<std::vector<Rgb>> palette() = 0;
};

// At most this many entries of a pasted palette are used.
inline constexpr size_t MaxPasteEntries = 1024;

class Effect {
  public:
    virtual ~Effect() = default;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    int32_t minimum() const { return minimum_; }
    int32_t maximum() const { return maximum_; }
    int32_t value() const { return value_; }
    // Stores the value as given; the caller keeps it within minimum() ... maximum().
    void setValue(int32_t value) { value_ = value; }

    // Writes every entry of `out`: the transformed colour in the channels of `mask` for a
    // selected entry, the document's colour otherwise; selection flags are copied too. `out`
    // is made the document's size first if it is not. Without a document `out` is left alone.
    virtual void apply(ChannelMask mask, Palette& out) const = 0;

  protected:
    Effect(const Workspace& workspace, int32_t minimum, int32_t maximum, int32_t initial);

    // The current document, or null.
    const PaletteDocument* document() const { return workspace_.document.get(); }
    // Sizes `out` to the document and copies every entry's colour and selection into it;
    // returns the document, or null (out untouched) when there is none.
    const PaletteDocument* copyDocument(Palette& out) const;

  private:
    const Workspace& workspace_;
    int32_t minimum_;
    int32_t maximum_;
    int32_t value_;
};

// The effects that change each masked channel of each selected entry on its own.
class ChannelEffect : public Effect {
  public:
    void apply(ChannelMask mask, Palette& out) const override;

  protected:
    using Effect::Effect;
    // The new value of one channel c (0 ... 255) for the current value; already clamped.
    virtual uint8_t transform(int32_t c) const = 0;
};

class andEffect : public ChannelEffect {
  public:
    explicit andEffect(const Workspace& ws) : ChannelEffect(ws, 0, 255, 255) {}

  protected:
    uint8_t transform(int32_t c) const override;
};

class orEffect : public ChannelEffect {
  public:
    explicit orEffect(const Workspace& ws) : ChannelEffect(ws, 0, 255, 0) {}

  protected:
    uint8_t transform(int32_t c) const override;
};

class xorEffect : public ChannelEffect {
  public:
    explicit xorEffect(const Workspace& ws) : ChannelEffect(ws, 0, 255, 0) {}

  protected:
    uint8_t transform(int32_t c) const override;
};

// Adds the value: "Brightness (±)".
class brightnessEffect : public ChannelEffect {
  public:
    explicit brightnessEffect(const Workspace& ws) : ChannelEffect(ws, -255, 255, 0) {}

  protected:
    uint8_t transform(int32_t c) const override;
};

// Scales by the value in per cent: "Brightness (%)".
class multBrightnessEffect : public ChannelEffect {
  public:
    explicit multBrightnessEffect(const Workspace& ws) : ChannelEffect(ws, -100, 200, 100) {}

  protected:
    uint8_t transform(int32_t c) const override;
};

// Saturation: blends each entry between its grey level (0) and itself (100), and beyond.
class colorEffect : public Effect {
  public:
    explicit colorEffect(const Workspace& ws) : Effect(ws, -100, 200, 100) {}
    void apply(ChannelMask mask, Palette& out) const override;
};

class contrastEffect : public ChannelEffect {
  public:
    explicit contrastEffect(const Workspace& ws) : ChannelEffect(ws, -100, 200, 100) {}

  protected:
    uint8_t transform(int32_t c) const override;
};

// Power curve with exponent value / 100, in double precision.
class gammaEffect : public ChannelEffect {
  public:
    explicit gammaEffect(const Workspace& ws) : ChannelEffect(ws, 1, 1000, 100) {}

  protected:
    uint8_t transform(int32_t c) const override;
};

// The value is the largest channel value allowed.
class maxEffect : public ChannelEffect {
  public:
    explicit maxEffect(const Workspace& ws) : ChannelEffect(ws, 0, 255, 255) {}

  protected:
    uint8_t transform(int32_t c) const override;
};

// The value is the smallest channel value allowed.
class minEffect : public ChannelEffect {
  public:
    explicit minEffect(const Workspace& ws) : ChannelEffect(ws, 0, 255, 0) {}

  protected:
    uint8_t transform(int32_t c) const override;
};

// Inverts the entries on one side of a threshold (the value), judged by the average of the
// masked channels: 0 is the full negative, 255 changes nothing.
class negativeEffect : public Effect {
  public:
    explicit negativeEffect(const Workspace& ws) : Effect(ws, 0, 255, 255) {}
    void apply(ChannelMask mask, Palette& out) const override;
};

// The value is the number of levels spread evenly over 0 ... 255.
class quantiseEffect : public ChannelEffect {
  public:
    explicit quantiseEffect(const Workspace& ws) : ChannelEffect(ws, 2, 256, 256) {}

  protected:
    uint8_t transform(int32_t c) const override;
};

// Moves the selected colours `value` places toward higher indices among the selected
// entries, wrapping around. The range is minus to plus the palette size at creation.
class rotateEffect : public Effect {
  public:
    explicit rotateEffect(const Workspace& ws);
    void apply(ChannelMask mask, Palette& out) const override;
};

// "Translucent paste": blends a palette from `source` into the selected entries in order,
// value per cent of the pasted colour.
class pasteEffect : public Effect {
  public:
    pasteEffect(const Workspace& ws, PaletteSource* source)
        : Effect(ws, 0, 100, 0), source_(source) {}
    void apply(ChannelMask mask, Palette& out) const override;

  private:
    PaletteSource* source_;  // not owned; may be null (no palette ever on offer)
};

// An S-curve around the middle: above 100 values are pulled toward 127/128, below 100 pushed
// toward the ends; 0, 127, 128 and 255 stay.
class twistEffect : public ChannelEffect {
  public:
    explicit twistEffect(const Workspace& ws) : ChannelEffect(ws, 1, 1000, 100) {}

  protected:
    uint8_t transform(int32_t c) const override;
};

// Effect numbers: the position in the page's list and the "Effect" setting.
inline constexpr int32_t EffectCount = 15;
// The list texts, in list order.
extern const std::array<std::string_view, EffectCount> EffectListTexts;
// The command-line names, in list order ("and" ... "twist").
extern const std::array<std::string_view, EffectCount> EffectCommandNames;
// The effect number of a command-line name; nothing for another name.
std::optional<int32_t> effectNumber(std::string_view commandName);

// Destroys the effect in `slot` and puts there a new effect of number `index` with its range
// and initial value; any number outside 0 ... 14 makes "Color". `pasteSource` serves
// "Translucent paste" and may be null.
void createEffect(int32_t index, std::unique_ptr<Effect>& slot, const Workspace& workspace,
                  PaletteSource* pasteSource = nullptr);

}  // namespace tintwell
