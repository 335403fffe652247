// Linked into every test program: the paths the tests need, as environment variables, so a
// test program finds them whether CTest, a shell or a debugger started it.

#include <cstdlib>

namespace {

// Sets `name` unless the environment already has it: a cross-built test program run under
// Wine is given the paths as Windows sees them.
void setDefault(const char* name, const char* value) {
#if defined(_WIN32)
    if (!std::getenv(name)) ::_putenv_s(name, value);
#else
    ::setenv(name, value, 0);
#endif
}

struct TestEnvironment {
    TestEnvironment() {
        setDefault("TINTWELL_TEST_DATA", TINTWELL_TEST_DATA_DIR);
        setDefault("TINTWELL_CLI", TINTWELL_CLI_PATH);
    }
} environment;
}  // namespace
