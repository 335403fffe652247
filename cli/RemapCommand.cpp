#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "remap/ImageDifference.h"
#include "remap/ImageFiles.h"
#include "remap/Remap.h"
#include "remap/StreamRemap.h"
#include "remap/Transparency.h"

namespace tintwell::cli {

namespace {

constexpr const char* RemapUsage =
    "Usage: tintwell-cli remap IMAGE --palette PAL --method maintain|nearest|dither\n"
    "                          [--protect-color INDEX] [--grid WxH] [--distance rgb|oklab]\n"
    "                          -o OUT [--blank R,G,B] [--transparent N|auto] [--threads N]\n"
    "                          [--in-format FMT] [--quiet] [--stats [--json]]\n"
    "                          [--dither KIND [--serpentine] [--strength S]]\n"
    "\n"
    "Re-maps a BMP, DIB, CLP, LBM, PCX, PNG, JPEG or GIF (first frame) image onto the palette\n"
    "in PAL and writes the result as a 4-bit (palettes of up to 16 entries) or 8-bit Windows\n"
    "bitmap, or, when OUT ends in .png, as an indexed PNG of 1, 2, 4 or 8 bits a pixel; an\n"
    "OUT with any other extension is refused (OUT may also have none, or be -).\n"
    "With --out-dir DIR in place of -o OUT, IMAGE may be several files: each is written into\n"
    "DIR under its own name as a .bmp, or a .png with --out-format png (-j N: N at once).\n"
    "  --method maintain   keep the image's own indices (images with a palette only)\n"
    "  --method nearest    the nearest palette entry for every colour\n"
    "  --method dither     Floyd-Steinberg error diffusion, or the kind --dither names:\n"
    "  --dither KIND       (dither) floyd-steinberg (the default), atkinson, sierra (three\n"
    "                      rows), sierra-lite, jarvis-judice-ninke, stucki, burkes: error\n"
    "                      diffusion by that kernel; bayer2, bayer4, bayer8: ordered by a\n"
    "                      Bayer matrix of 2x2, 4x4 or 8x8\n"
    "  --serpentine        (error diffusion) every other row runs right to left\n"
    "  --strength S        (bayer) how far the pattern moves a colour, 0 to 255 levels\n"
    "                      (S/2 either way at most; default 64)\n"
    "  --protect-color I   (dither) pixels of entry I's exact colour get I and spread no error\n"
    "  --grid WxH          (dither) cells of W by H pixels (1 to 1000) that no error leaves\n"
    "  --distance rgb      (nearest, dither) the entry nearest by red, green and blue\n"
    "                      differences, each weighing the same (the default)\n"
    "  --distance oklab    (nearest, dither) the entry nearest in OKLab, closer to what the\n"
    "                      eye sees; a dither still passes on red, green and blue errors\n"
    "  --blank R,G,B       colour of the bitmap's table entries the palette lacks\n"
    "  --transparent N     (PNG) pixels below half opacity get entry N, which no opaque\n"
    "                      pixel gets, and the PNG's transparency table makes it clear\n"
    "  --transparent auto  the same with an entry appended after the palette's own\n"
    "  --threads N         threads to share the work, 1 to 8 (by default as many as pay on\n"
    "                      this image and this machine); the result is the same for each\n"
    "  --in-format FMT     read PAL as this kind (a name of convert's --format) rather than\n"
    "                      by its bytes and name\n"
    "  --quiet             no progress bar (one shows on a terminal once the work has taken\n"
    "                      half a second: rows done, percentage, time left)\n"
    "  --stats             how far the result lies from IMAGE, as compare prints it (on\n"
    "                      standard error when OUT is -)\n"
    "  --json              the statistics as compare --json gives them\n";

std::optional<RemapMode> parseMethod(const std::string& name) {
    if (name == "maintain") return MaintainMapping;
    if (name == "nearest") return NearestMatch;
    if (name == "dither") return Dither;
    return std::nullopt;
}

// "WxH" with both 1..1000, the range of the page's cell spinners.
bool parseGrid(const std::string& text, int32_t& width, int32_t& height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    auto w = parseInteger(text.substr(0, x));
    auto h = parseInteger(text.substr(x + 1));
    if (!w || !h || *w < 1 || *w > 1000 || *h < 1 || *h > 1000) return false;
    width = static_cast<int32_t>(*w);
    height = static_cast<int32_t>(*h);
    return true;
}

enum class OutputKind { Bitmap, Png };

// The output's kind by its name: PNG for ".png" in any case, a bitmap for ".bmp" or a name
// without an extension ("-" too); nothing for any other extension, which would otherwise
// name a file whose bytes are not what it says.
std::optional<OutputKind> outputKind(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos)
        return OutputKind::Bitmap;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "png") return OutputKind::Png;
    if (extension == "bmp") return OutputKind::Bitmap;
    return std::nullopt;
}

// The dither's protected entry, when --protect-color gave one (`protect` from 0), once the
// palette is known; the exit status when it lies outside the palette.
std::optional<int> protectEntry(long long protect, const PaletteDocument& document,
                                RemapSettings& settings) {
    if (protect < 0) return std::nullopt;
    // An 8-bit result holds only the first 256 entries: a later one would never be given to a
    // pixel, and protecting it would protect nothing.
    constexpr int ResultEntries = 256;
    const int last = std::min(document.size(), ResultEntries) - 1;
    if (protect > last)
        return wrongUsage("--protect-color must be an entry of the palette, 0 to " +
                          std::to_string(last) + ".");
    settings.protectColor = true;
    settings.protectIndex = static_cast<int32_t>(protect);
    return std::nullopt;
}

// Nearest match, maintain mapping and the default dither of a BMP or PNG into a bitmap or PNG
// written early go as a stream: the rows are read in the image's order (a bitmap's from the
// end of the file up), re-mapped and written to their places while the next are read, and
// neither the image nor the result is held whole. Nothing when the case is another: the whole image
// is read then, as ever. Checks and messages come in the order the whole-image path gives them. The
// palette read (from standard input, say) is kept in `palette` for the whole-image path.
std::optional<int> remapStreamed(const std::string& imagePath, const PositionedReader& file,
                                 RemapSettings settings, long long protect,
                                 const std::string& palettePath, const std::string& outPath,
                                 bool pngOut, const ReadOptions& options, bool quiet,
                                 std::optional<Result<InputPalette>>& palette) {
    if (!streams(settings)) return std::nullopt;
    auto opened = openImageRows(file);
    if (!opened) return failReading(imagePath, opened.error());
    std::unique_ptr<ImageRowFile> image = std::move(*opened);
    if (!image || (settings.mode == MaintainMapping && !image->palette)) return std::nullopt;
    palette = readInputPalette(palettePath, options);
    if (!*palette) return std::nullopt;
    const InputPalette& input = **palette;
    PaletteDocument document(std::make_unique<Palette>(*input.palette), false, palettePath,
                             input.format);
    if (const auto refused = protectEntry(protect, document, settings)) return *refused;
    std::optional<StreamedBitmap> bitmap;
    std::optional<StreamedPng> png;
    if (pngOut) {
        png.emplace(outPath, document.palette(), image->width, image->height);
        if (!png->early()) return std::nullopt;
    } else {
        bitmap.emplace(outPath, document.palette(), image->width, image->height);
        if (!bitmap->early()) return std::nullopt;
    }

    RowSource source;
    source.width = image->width;
    source.height = image->height;
    source.palette = image->palette.get();
    source.read = [&image](int32_t first, int32_t count, uint8_t* rows) {
        return image->read(first, count, rows);
    };
    const auto sink = [&](int32_t first, int32_t count, const uint8_t* rows, size_t stride) {
        return png ? png->write(first, count, rows, stride)
                   : bitmap->write(first, count, rows, stride);
    };
    RemapHooks hooks;
    ProgressBar bar("Re-mapping", image->height, quiet);
    if (bar.wanted()) {
        hooks.progress = [&bar](int32_t row) {
            bar.update(row + 1);
            return true;
        };
    }
    const auto outcome = remapStream(
        document, source, sink,
        png ? besideCompression(settings, image->width, image->height) : settings, hooks);
    bar.erase();
    if (!outcome) return failReading(imagePath, outcome.error());
    if (*outcome == ProcessOutcome::OutOfMemory)
        return failReading(imagePath, "There is not enough free memory to re-map this image.");
    if (*outcome != ProcessOutcome::Finished)
        return failReading(imagePath, "The image could not be re-mapped.");
    const auto saved = png ? png->finish() : bitmap->finish(document.palette(), options.blank);
    if (!saved) return failWriting(outPath, saved.error());
    return 0;
}

int remap(const Args& args) {
    auto palettePath = args.value("--palette");
    auto methodName = args.value("--method");
    auto outPath = args.value("-o");
    if (!palettePath) return wrongUsage("remap needs --palette PAL.");
    if (!methodName) return wrongUsage("remap needs --method maintain, nearest or dither.");
    if (!outPath) return wrongUsage("remap needs -o OUT (a .bmp or .png file).");
    const auto kind = outputKind(*outPath);
    if (!kind)
        return wrongUsage(*outPath +
                          ": remap writes a Windows bitmap (.bmp) or an indexed PNG (.png); "
                          "name OUT with one of these extensions.");
    auto method = parseMethod(*methodName);
    if (!method)
        return wrongUsage("Unknown method \"" + *methodName +
                          "\": use maintain, nearest or dither.");
    const auto options = readOptions(args);
    if (!options) return wrongUsage(options.error());

    RemapSettings settings;
    settings.mode = *method;
    if ((args.has("--protect-color") || args.has("--grid")) && *method != Dither)
        return wrongUsage("--protect-color and --grid apply to --method dither only.");
    if (auto grid = args.value("--grid")) {
        settings.protectGrid = true;
        if (!parseGrid(*grid, settings.cellWidth, settings.cellHeight))
            return wrongUsage("--grid takes WxH with both sizes from 1 to 1000.");
    }
    // Whether the entry lies in the palette is checked once the palette is read.
    long long protect = -1;
    if (const auto text = args.value("--protect-color")) {
        const auto index = parseInteger(*text);
        if (!index || *index < 0)
            return wrongUsage("--protect-color must be an entry of the palette, from 0.");
        protect = *index;
    }

    if (auto distance = args.value("--distance")) {
        if (*distance == "oklab") {
            settings.distance = RemapDistance::Oklab;
        } else if (*distance != "rgb") {
            return wrongUsage("Unknown distance \"" + *distance + "\": use rgb or oklab.");
        }
    }
    if (args.has("--dither") || args.has("--serpentine") || args.has("--strength")) {
        if (*method != Dither)
            return wrongUsage(
                "--dither, --serpentine and --strength apply to --method dither only.");
        if (const auto name = args.value("--dither")) {
            const auto* end = std::end(DitherKindNames);
            const auto* found = std::find(std::begin(DitherKindNames), end, *name);
            if (found == end)
                return wrongUsage("Unknown dither \"" + *name +
                                  "\": use floyd-steinberg, atkinson, sierra, sierra-lite, "
                                  "jarvis-judice-ninke, stucki, burkes, bayer2, bayer4 or bayer8.");
            settings.ditherKind = static_cast<DitherKind>(found - std::begin(DitherKindNames));
        }
        const bool ordered = orderedDither(settings.ditherKind);
        settings.serpentine = args.has("--serpentine");
        if (settings.serpentine && ordered)
            return wrongUsage("--serpentine applies to error diffusion only, not to bayer.");
        if (const auto text = args.value("--strength")) {
            if (!ordered)
                return wrongUsage("--strength applies to --dither bayer2, bayer4 or bayer8 only.");
            const auto n = parseInteger(*text);
            if (!n || *n < 0 || *n > MaxOrderedStrength)
                return wrongUsage("--strength takes a number from 0 to " +
                                  std::to_string(MaxOrderedStrength) + ".");
            settings.strength = static_cast<int32_t>(*n);
        }
    }
    if (auto threads = args.value("--threads")) {
        auto n = parseInteger(*threads);
        if (!n || *n < 1 || *n > MaxRemapThreads)
            return wrongUsage("--threads takes a number from 1 to " +
                              std::to_string(MaxRemapThreads) + ".");
        settings.threads = static_cast<int32_t>(*n);
    }

    const std::string& imagePath = args.positional[0];
    // Opened once: standard input can only be read once.
    const auto file = PositionedReader::open(imagePath);
    if (!file) return failReading(imagePath, image_messages::CannotOpen);
    if (args.has("--json") && !args.has("--stats")) return wrongUsage("--json goes with --stats.");
    // Transparency is the whole-image path's, and so are the statistics, which need the whole
    // image beside the result.
    std::optional<Result<InputPalette>> palette;
    if (!args.has("--transparent") && !args.has("--stats")) {
        if (auto streamed =
                remapStreamed(imagePath, *file, settings, protect, *palettePath, *outPath,
                              *kind == OutputKind::Png, *options, args.has("--quiet"), palette))
            return *streamed;
    }
    ImageRead image = readImage(*file);
    if (!image) return failReading(imagePath, image.error());
    if (*method == MaintainMapping && !image->indexed())
        return failReading(imagePath,
                           "Maintain mapping needs an image with a palette (4-bit or 8-bit): "
                           "use --method nearest or dither.");

    auto input = palette ? std::move(*palette) : readInputPalette(*palettePath, *options);
    if (!input) return failReading(*palettePath, input.error());
    PaletteDocument document(std::move(input->palette), false, *palettePath, input->format);

    if (const auto refused = protectEntry(protect, document, settings)) return *refused;

    // Transparent pixels get an entry of their own; the opaque ones are matched against the
    // palette without it, so that none of them turns transparent.
    std::optional<TransparentEntry> transparent;
    std::unique_ptr<PaletteDocument> opaqueDocument;
    if (auto text = args.value("--transparent")) {
        if (*kind != OutputKind::Png)
            return wrongUsage(
                "A Windows bitmap cannot hold transparency: write a .png file to keep it.");
        std::optional<int32_t> entry;
        if (*text != "auto") {
            auto index = parseInteger(*text);
            if (!index) return wrongUsage("--transparent takes an entry of the palette or auto.");
            entry = static_cast<int32_t>(std::clamp<int64_t>(*index, -1, PngTableEntries));
        }
        auto chosen =
            chooseTransparentEntry(document.palette(), entry, hasTransparentPixels(image->alpha));
        if (!chosen) return wrongUsage(chosen.error());
        transparent = *chosen;
    }
    const bool excludeEntry = transparent && !transparent->appended && *method != MaintainMapping;
    if (excludeEntry) {
        if (settings.protectColor && settings.protectIndex == transparent->index)
            return wrongUsage("The protected colour cannot be the transparent entry.");
        if (settings.protectColor && settings.protectIndex > transparent->index)
            --settings.protectIndex;
        opaqueDocument = std::make_unique<PaletteDocument>(
            paletteWithout(document.palette(), transparent->index), false, std::nullopt, 0);
    }

    RemapHooks hooks;
    const int32_t height = image->height;
    ProgressBar bar("Re-mapping", height, args.has("--quiet"));
    if (bar.wanted()) {
        hooks.progress = [&bar](int32_t row) {
            bar.update(row + 1);
            return true;
        };
        // The step changes no colour, so the workers need not wait for it.
        hooks.stepsAlongside = true;
    }
    // A bitmap's rows go to the file as they are finished, so that its last flush has little
    // left to wait for.
    RemapResult result;
    std::optional<ResultBitmapSaver> saver;
    if (*kind == OutputKind::Bitmap) {
        saver.emplace(*outPath, document.palette(), image->width, height);
        hooks.rowsDone = [&saver, &result](int32_t first, int32_t count) {
            saver->rows(result, first, count);
        };
    }
    const ProcessOutcome outcome =
        process(opaqueDocument ? *opaqueDocument : document, *image, result, settings, hooks);
    bar.erase();
    if (outcome == ProcessOutcome::OutOfMemory)
        return failReading(imagePath, "There is not enough free memory to re-map this image.");
    if (outcome != ProcessOutcome::Finished)
        return failReading(imagePath, "The image could not be re-mapped.");

    std::string stats;
    if (args.has("--stats")) {
        const auto difference = resultDifference(
            *image, result, (opaqueDocument ? *opaqueDocument : document).palette());
        if (difference)
            stats = args.has("--json") ? differenceJson(*difference, imagePath, *outPath)
                                       : differenceReport(*difference);
    }
    // Printed once the file is written, which may still fail.
    auto report = [&] {
        if (stats.empty()) return 0;
        (*outPath == "-" ? std::cerr : std::cout) << stats;
        return 0;
    };

    // The image is no longer needed; letting it go first keeps the peak memory at the image
    // and the result, not the image, the result and the file's bytes.
    image->pixels = {};
    image->pixels.shrink_to_fit();
    if (transparent) {
        // The alpha stays while the file is written: with the image's pixels gone, the result,
        // the alpha and the file's bytes still take less than the re-map itself did.
        const auto saved =
            saveTransparentResultPng(*outPath, document.palette(), result, image->alpha,
                                     *transparent, excludeEntry, options->blank);
        if (!saved) return failWriting(*outPath, saved.error());
        return report();
    }
    const auto saved = saver ? saver->finish(document.palette(), result, options->blank)
                             : saveResultPng(*outPath, document.palette(), result);
    if (!saved) return failWriting(*outPath, saved.error());
    return report();
}

}  // namespace

const Command& remapCommand() {
    static const Command command{
        "remap",
        {{"--palette", "--method", "--protect-color", "--grid", "--distance", "-o", "--blank",
          "--transparent", "--threads", "--in-format", "--dither", "--strength"},
         {"--quiet", "--stats", "--json", "--serpentine"}},
        RemapUsage,
        1,
        "remap needs exactly one IMAGE.\n",
        remap,
        Batch::Images};
    return command;
}

}  // namespace tintwell::cli
