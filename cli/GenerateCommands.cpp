#include "cli/Args.h"
#include "cli/Commands.h"

// Placeholder until these commands are written.
namespace tintwell::cli {
int runNew(int, char**) { return fail("This command is not available yet."); }
int runResize(int, char**) { return fail("This command is not available yet."); }
int runOp(int, char**) { return fail("This command is not available yet."); }
int runReport(int, char**) { return fail("This command is not available yet."); }
}  // namespace tintwell::cli
