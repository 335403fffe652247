// Windows only: the preferences in the per-user registry, as the registry itself holds them.

#if defined(_WIN32)

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "platform/WindowsRegistryKey.h"
#include "shell/ShellFixture.h"

namespace tintwell::testing {
namespace {

using T = RegistryKey::Type;

// A key of this run's own under the editor's, removed again at the end.
class WindowsRegistryTest : public ShellTest {
  protected:
    // Does not call ShellTest::SetUp, so a test that needs the window calls start() itself. The
    // process id in the name keeps test programs running at the same time out of each other's
    // values.
    void SetUp() override {
        subkey = L"SOFTWARE\\Tintwell\\test-" + std::to_wstring(GetCurrentProcessId());
    }
    // The key is deleted last, so nothing written to it during the base teardown stays behind.
    void TearDown() override {
        ShellTest::TearDown();
        RegDeleteTreeW(HKEY_CURRENT_USER, subkey.c_str());
    }

    struct Raw {
        DWORD type = REG_NONE;
        std::vector<uint8_t> data;
    };
    // A value as the registry hands it to any program.
    std::optional<Raw> raw(const wchar_t* name) const {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) !=
            ERROR_SUCCESS)
            return std::nullopt;
        Raw value;
        // A value longer than these 64 bytes makes the query fail with ERROR_MORE_DATA and so
        // comes back as nullopt, like a missing one.
        value.data.resize(64);
        DWORD size = 64;
        const LONG status =
            RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &size);
        // Closed before the status is checked, so the failing path releases the handle too.
        RegCloseKey(key);
        if (status != ERROR_SUCCESS) return std::nullopt;
        // The query has set size to the bytes it stored, so a three-byte value shrinks the buffer
        // from 64 to 3 and whole vectors can be compared.
        value.data.resize(size);
        return value;
    }

    // Relative to HKEY_CURRENT_USER; the key under test, raw() and TearDown must all use this same
    // path.
    std::wstring subkey;
};

TEST_F(WindowsRegistryTest, ValuesKeepTheirTypeAndExactLengthAndOversizedOnesReadAsAbsent) {
    WindowsRegistryKey key(subkey);
    EXPECT_EQ(key.query("Blank", 3), std::nullopt);  // no key yet
    key.set("Blank", T::Binary, {1, 2, 3});
    key.set("Long", T::Binary, {1, 2, 3, 4});
    // Low byte first: 0x68, 0x03 is 0x0368, or 872.
    key.set("Window width", T::Dword, {0x68, 0x03, 0, 0});
    EXPECT_EQ(key.query("Blank", 3), (std::vector<uint8_t>{1, 2, 3}));
    // Four stored bytes do not fit a limit of 3, and the result is nothing rather than the first
    // three.
    EXPECT_EQ(key.query("Long", 3), std::nullopt);
    EXPECT_EQ(key.query("Long", 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(key.query("Window width", 4), (std::vector<uint8_t>{0x68, 0x03, 0, 0}));
    EXPECT_EQ(key.query("Window width", 1), std::nullopt);
    EXPECT_EQ(key.query("Missing", 4), std::nullopt);

    // Read through the Win32 calls, so a mistake that set() and query() share would still show.
    const auto blank = raw(L"Blank");
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->type, DWORD(REG_BINARY));
    EXPECT_EQ(blank->data, (std::vector<uint8_t>{1, 2, 3}));
    const auto width = raw(L"Window width");
    ASSERT_TRUE(width);
    EXPECT_EQ(width->type, DWORD(REG_DWORD));
    EXPECT_EQ(width->data, (std::vector<uint8_t>{0x68, 0x03, 0, 0}));
}

TEST_F(WindowsRegistryTest, ClosingStoresEveryValueAsTheRegistryTypeOfItsKind) {
    WindowsRegistryKey key(subkey);
    start(96, &key);
    settings().blank = Rgb{10, 20, 30};
    settings().paletteSize = 77;
    // The registry is read only after the window has closed and stop() has returned.
    window->close();
    stop();

    const std::pair<const wchar_t*, size_t> binary[] = {{L"Blank", 3},      {L"Windows colors", 1},
                                                        {L"RGB levels", 3}, {L"Color mode", 1},
                                                        {L"Effect", 1},     {L"Selection mode", 1}};
    for (auto [name, size] : binary) {
        const auto value = raw(name);
        ASSERT_TRUE(value) << name;
        EXPECT_EQ(value->type, DWORD(REG_BINARY)) << name;
        EXPECT_EQ(value->data.size(), size) << name;
    }
    for (const wchar_t* name : {L"Window width", L"Window height", L"Palette size"}) {
        const auto value = raw(name);
        ASSERT_TRUE(value) << name;
        EXPECT_EQ(value->type, DWORD(REG_DWORD)) << name;
    }
    // Dereferenced unchecked because the ASSERT_TRUE in the loops above ends the test if either
    // value is absent.
    EXPECT_EQ(raw(L"Blank")->data, (std::vector<uint8_t>{10, 20, 30}));
    EXPECT_EQ(raw(L"Palette size")->data, (std::vector<uint8_t>{77, 0, 0, 0}));

    // A fresh Settings, so the values compared can only have come through the key.
    Settings s;
    loadSettings(&key, 96, s);
    EXPECT_EQ(s.blank, (Rgb{10, 20, 30}));
    EXPECT_EQ(s.paletteSize, 77);
}

}  // namespace
}  // namespace tintwell::testing

#endif
