#include <iostream>

#include "cli/Args.h"
#include "cli/Commands.h"
#include "remap/ImageDifference.h"
#include "remap/ImageFiles.h"

namespace tintwell::cli {
namespace {

constexpr const char* CompareUsage =
    "Usage: tintwell-cli compare ORIGINAL RESULT\n"
    "\n"
    "How far RESULT (a re-mapped image, say) lies from ORIGINAL, pixel by pixel: both are read\n"
    "as remap reads images and must be of one size. Prints\n"
    "  pixels: N\n"
    "  changed: K (P%)           pixels whose red, green or blue differ\n"
    "  deltaE76: mean M p95 Q max X   the CIE76 difference (CIELAB, D65 white)\n"
    "  deltaEOK: mean M p95 Q max X   the distance in OKLab (L from 0 to 1)\n"
    "p95 is the least difference that at least 95% of the pixels do not exceed.\n";

int compare(const Args& args) {
    const std::string& first = args.positional[0];
    const std::string& second = args.positional[1];
    if (first == "-" && second == "-")
        return wrongUsage("Only one image can come from standard input.");
    ImageRead original = readImageFile(first);
    if (!original) return failReading(first, original.error());
    ImageRead result = readImageFile(second);
    if (!result) return failReading(second, result.error());
    const auto difference = imageDifference(*original, *result);
    if (!difference) return fail(difference.error());
    std::cout << differenceReport(*difference);
    return 0;
}

}  // namespace

const Command& compareCommand() {
    static const Command command{
        "compare", {{}, {}}, CompareUsage, 2, "compare needs an ORIGINAL and a RESULT image.\n",
        compare};
    return command;
}

}  // namespace tintwell::cli
