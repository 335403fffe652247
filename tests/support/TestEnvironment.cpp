// Linked into every test program: the paths the tests need, as environment variables, so a
// test program finds them whether CTest, a shell or a debugger started it.

#include <cstdlib>

namespace {
struct TestEnvironment {
    TestEnvironment() {
        ::setenv("TINTWELL_TEST_DATA", TINTWELL_TEST_DATA_DIR, 0);
        ::setenv("TINTWELL_CLI", TINTWELL_CLI_PATH, 0);
    }
} environment;
}  // namespace
