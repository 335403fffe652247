#include "cli/Args.h"
#include "cli/Commands.h"

// Placeholder until these commands are written.
namespace tintwell::cli {
int runInfo(int, char**) { return fail("This command is not available yet."); }
int runConvert(int, char**) { return fail("This command is not available yet."); }
}  // namespace tintwell::cli
