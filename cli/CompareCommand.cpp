/*
 * Measures how far one image lies from another and prints the figures as text or JSON. runCommand
 * makes sure there are two positional words before it calls compare, which reads both images,
 * passes them to imageDifference and formats the result. Figures go to standard output and
 * failures through the message helpers, so the output can be piped.
 */
#include <iostream>

#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "remap/ImageDifference.h"
#include "remap/ImageFiles.h"

namespace tintwell::cli {
namespace {

constexpr const char* CompareUsage =
    "Usage: tintwell-cli compare ORIGINAL RESULT [--json]\n"
    "\n"
    "How far RESULT (a re-mapped image, say) lies from ORIGINAL, pixel by pixel: both are read\n"
    "as remap reads images and must be of one size. Prints\n"
    "  pixels: N\n"
    "  changed: K (P%)           pixels whose red, green or blue differ\n"
    "  deltaE76: mean M p95 Q max X   the CIE76 difference (CIELAB, D65 white)\n"
    "  deltaEOK: mean M p95 Q max X   the distance in OKLab (L from 0 to 1)\n"
    "p95 is the least difference that at least 95% of the pixels do not exceed.\n"
    "\n"
    "  --json   the same figures as one JSON document (see the README for its fields)\n";

// Mean, 95th percentile and maximum, rounded as the text rounds them.
void summaryJson(Json& json, const char* name, const DifferenceSummary& s, int decimals) {
    json.key(name).beginObject();
    json.key("mean").value(s.mean, decimals).key("p95").value(s.p95, decimals);
    json.key("max").value(s.max, decimals).endObject();
}

int compare(const Args& args) {
    const std::string& first = args.positional[0];
    const std::string& second = args.positional[1];
    // Both reads would draw on the same stream, and the first would leave nothing for the second.
    if (first == "-" && second == "-")
        return wrongUsage("Only one image can come from standard input.");
    ImageRead original = readImageFile(first);
    if (!original) return failReading(first, original.error());
    ImageRead result = readImageFile(second);
    if (!result) return failReading(second, result.error());
    const auto difference = imageDifference(*original, *result);
    // The failure concerns the pair, so the message names neither file.
    if (!difference) return fail(difference.error());
    std::cout << (args.has("--json") ? differenceJson(*difference, first, second)
                                     : differenceReport(*difference));
    // Success means that the comparison was made; images that differ also give 0.
    return 0;
}

}  // namespace

std::string differenceJson(const ImageDifference& d, const std::string& original,
                           const std::string& result) {
    // A percentage, worked out in double because the counts would divide as integers: 1 changed
    // pixel of 8 gives 12.5. With no pixels it is 0 instead of a division by zero.
    const double share =
        d.pixels > 0 ? 100.0 * static_cast<double>(d.changed) / static_cast<double>(d.pixels) : 0;
    Json json;
    json.beginObject().key("original").value(original).key("result").value(result);
    json.key("pixels").value(d.pixels).key("changed").value(d.changed);
    json.key("changedPercent").value(share, 2);
    // OKLab lightness runs from 0 to 1 where CIELAB's runs to 100, so its distances are far
    // smaller and get five decimals instead of three.
    summaryJson(json, "deltaE76", d.cie76, 3);
    summaryJson(json, "deltaEOK", d.oklab, 5);
    json.endObject();
    return json.text() + "\n";
}

const Command& compareCommand() {
    // Built on the first call and kept for the life of the program, so the reference stays valid.
    // `batch` is left at None, which makes --out-dir an unknown option here. The wrong-count
    // message ends its own line because runCommand appends the usage directly to it.
    static const Command command{"compare",
                                 {{}, {"--json"}},
                                 CompareUsage,
                                 2,
                                 "compare needs an ORIGINAL and a RESULT image.\n",
                                 compare};
    return command;
}

}  // namespace tintwell::cli
