// Several inputs at once: convert, op, effect and remap with --out-dir DIR [-j N].

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "cli/Args.h"
#include "cli/Progress.h"
#include "formats/PaletteFormat.h"
#include "formats/Saving.h"

namespace tintwell::cli {

namespace {

// The last part of a path without its extension: "a/b/x.pal" gives "x".
std::string stemOf(const std::string& path) {
#if defined(_WIN32)
    const size_t slash = path.find_last_of("/\\");
#else
    const size_t slash = path.find_last_of('/');
#endif
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// The extension the files of a kind get; GIMP palettes, which Save As leaves without one,
// get the GIMP's own .gpl.
std::string extensionOf(uint32_t kind) {
    const uint32_t filter = PaletteFormat::filterOfKind(kind);
    if (filter == 0) return "";
    if (kind == PaletteFormat::Gimp) return "gpl";
    return saveFilters()[filter - 1].extension;
}

std::string inFolder(const std::string& folder, const std::string& name) {
    const char last = folder.empty() ? '/' : folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

struct Job {
    std::string in;
    std::string out;
    bool taken = false;  // an earlier input is written to the same file
};

// The output of every input: named after it, with the extension of the kind it is written
// in (--format, else the input's own, which means reading it here; an input without one
// fails in the command itself, with its own message). The command line's own faults, as a
// status.
std::variant<std::vector<Job>, int> plan(const Command& command, const Args& args) {
    const std::string folder = *args.value("--out-dir");
    std::string imageExtension = "bmp";
    std::optional<uint32_t> chosen;
    ReadOptions options;
    if (command.batch == Batch::Images) {
        imageExtension = args.value("--out-format").value_or("bmp");
        if (imageExtension != "bmp" && imageExtension != "png")
            return wrongUsage("--out-format takes bmp or png.");
    } else {
        const auto format = formatOption(args);
        if (!format) return wrongUsage(format.error());
        chosen = *format;
        const auto read = readOptions(args);
        if (!read) return wrongUsage(read.error());
        options = *read;
    }
    if (args.positional.empty()) return wrongUsage("Name the inputs to write into --out-dir.");
    std::vector<Job> jobs;
    std::set<std::string> outputs;
    for (const std::string& in : args.positional) {
        // Standard input cannot be read twice, nor named.
        if (in == "-")
            return wrongUsage("Standard input cannot be one of the inputs of --out-dir.");
        std::string extension = imageExtension;
        if (command.batch == Batch::Palettes) {
            uint32_t kind = chosen.value_or(PaletteFormat::None);
            if (!chosen) {
                const LoadOutcome outcome = readInput(in, options);
                if (outcome)
                    if (const auto* loaded = std::get_if<LoadedPalette>(&*outcome))
                        kind = PaletteFormat::kindOf(loaded->format);
            }
            extension = extensionOf(kind);
        }
        Job job{in, inFolder(folder, stemOf(in) + (extension.empty() ? "" : "." + extension))};
        job.taken = !outputs.insert(job.out).second;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

int runJob(const Command& command, const Args& args, const Job& job) {
    if (job.taken)
        return failWriting(job.out,
                           "An earlier input is written to this file; " + job.in + " is left out.");
    Args one = args;
    for (const char* option : {"--out-dir", "-j", "--out-format"}) one.values.erase(option);
    one.positional = {job.in};
    if (command.batch == Batch::Palettes)
        one.positional.push_back(job.out);
    else
        one.values["-o"] = job.out;
    // The batch's own bar counts the files; one of each file's would draw over it, and
    // those of files done at once over each other.
    if (command.accepted.flagOptions.count("--quiet")) one.flags.insert("--quiet");
    return runBody(command, one);
}

}  // namespace

int runBatch(const Command& command, const Args& args) {
    int32_t workers = 1;
    if (const auto text = args.value("-j")) {
        const auto n = parseInteger(*text);
        if (!n || *n < 1 || *n > 64) return wrongUsage("-j takes a number from 1 to 64.");
        workers = static_cast<int32_t>(*n);
    }
    auto planned = plan(command, args);
    if (const int* status = std::get_if<int>(&planned)) return *status;
    const std::vector<Job>& jobs = std::get<std::vector<Job>>(planned);

    // The first alone: when the command line is wrong for it, it is wrong for all, and one
    // message says so rather than one a file.
    // Not when the files' figures come on standard output, which may be the terminal too.
    ProgressBar bar(command.name, static_cast<int64_t>(jobs.size()),
                    jobs.size() < 2 || args.has("--quiet") || args.has("--stats"), "file");
    std::mutex counting;  // so that the count on the bar never goes back
    int64_t finished = 0;
    const auto oneMore = [&] {
        std::lock_guard<std::mutex> lock(counting);
        bar.update(++finished);
    };
    std::vector<int> statuses(jobs.size(), 0);
    statuses[0] = runJob(command, args, jobs[0]);
    if (statuses[0] == WrongCommandLine) return WrongCommandLine;
    oneMore();
    std::atomic<size_t> next{1};
    const auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            statuses[i] = runJob(command, args, jobs[i]);
            oneMore();
        }
    };
    std::vector<std::thread> threads;
    for (int32_t t = 1; t < std::min<int32_t>(workers, static_cast<int32_t>(jobs.size())); ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();
    const bool failed = std::any_of(statuses.begin(), statuses.end(), [](int s) { return s != 0; });
    return failed ? FileFailed : 0;
}

}  // namespace tintwell::cli
