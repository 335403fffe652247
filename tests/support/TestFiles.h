#pragma once

// Temporary folders and whole-file helpers for tests that touch the file system. Names are
// UTF-8, as everywhere in the program, also on Windows.

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace tintwell::testing {

// A UTF-8 name as the file system library takes it; on Windows a plain std::string would be
// read in the ANSI code page.
inline std::filesystem::path fsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// The folder of the tests' data files. The path comes from the environment (set by CTest, or
// by the test program itself at start-up), not from the compiler's command line, so that an
// object file does not depend on where the clone is and a compiler cache can share it.
inline std::string dataDir() {
    const char* dir = std::getenv("TINTWELL_TEST_DATA");
    return dir ? std::string(dir) : std::string("tests/data");
}

class TempDir {
  public:
    TempDir() {
#if defined(_WIN32)
        std::random_device random;
        std::error_code ec;
        do {
            path_ = std::filesystem::temp_directory_path() /
                    ("tintwell-" + std::to_string(random()) + std::to_string(random()));
        } while (!std::filesystem::create_directory(path_, ec) && !ec);
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "tintwell-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        path_ = ::mkdtemp(name.data());
#endif
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const {
        return path_;
    }
    std::string file(const std::string& name) const {
        return utf8Of(path_ / fsPath(name));
    }

  private:
    std::filesystem::path path_;
};

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(fsPath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void writeFile(const std::string& path, const std::string& text) {
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(fsPath(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

inline std::string readText(const std::string& path) {
    auto bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace tintwell::testing
