#include "cli/Args.h"
#include "cli/Commands.h"

// Placeholder until these commands are written.
namespace tintwell::cli {
int runEffect(int, char**) { return fail("This command is not available yet."); }
}  // namespace tintwell::cli
