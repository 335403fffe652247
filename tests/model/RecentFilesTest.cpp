/*
 * Checks the list of recent files: how names enter and leave it, how it becomes bytes and is read
 * back, and when the settings store it. The newest name comes first, each name appears once and at
 * most eight are held. The reader applies the same rules to stored bytes, so a damaged value still
 * gives a usable list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/RecentFiles.h"
#include "model/Settings.h"

namespace tintwell {
namespace {

using Names = std::vector<std::string>;

TEST(RecentFiles, TheLatestGoesFirstOnceAndTheOldestDropOffPastEight) {
    Names files;
    // Ten names go in, so 1 and 2 drop off the end and 10 stands first.
    for (int i = 1; i <= 10; ++i) rememberRecentFile(files, "/p/" + std::to_string(i) + ".pal");
    EXPECT_EQ(files, (Names{"/p/10.pal", "/p/9.pal", "/p/8.pal", "/p/7.pal", "/p/6.pal", "/p/5.pal",
                            "/p/4.pal", "/p/3.pal"}));
    // A name already in the list moves to the front; the size stays at 8 and no other name is
    // pushed out.
    rememberRecentFile(files, "/p/5.pal");
    EXPECT_EQ(files.front(), "/p/5.pal");
    EXPECT_EQ(files.size(), 8u);
    EXPECT_EQ(std::count(files.begin(), files.end(), "/p/5.pal"), 1);
    // An empty name is ignored and does not become the first entry.
    rememberRecentFile(files, "");
    EXPECT_EQ(files.front(), "/p/5.pal");
    forgetRecentFile(files, "/p/9.pal");
    EXPECT_EQ(files, (Names{"/p/5.pal", "/p/10.pal", "/p/8.pal", "/p/7.pal", "/p/6.pal", "/p/4.pal",
                            "/p/3.pal"}));
}

TEST(RecentFiles, StoredBytesReadBackAndJunkIsTolerated) {
    const Names files = {"/home/a b/palette.gpl", "C:\\Paletten\\Grün.pal", "x"};
    EXPECT_EQ(recentFilesFromBytes(recentFilesBytes(files)), files);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        Names read;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"no closing zero", {'a', 0, 'b'}, {"a", "b"}},
        {"empty names and repeats", {0, 'a', 0, 0, 'a', 0, 'b', 0}, {"a", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(recentFilesFromBytes(c.bytes), c.read) << c.what;
    // Twenty-six names, each closed by a zero, exceed the limit, so the reader must cut the list
    // itself.
    std::vector<uint8_t> many;
    for (char c = 'a'; c <= 'z'; ++c) many.insert(many.end(), {uint8_t(c), 0});
    EXPECT_EQ(recentFilesFromBytes(many).size(), MaxRecentFiles);
}

TEST(RecentFiles, StoredBesideTheSettingsOnlyOnceThereAreAny) {
    Settings s;
    MemoryRegistryKey key;
    // With no names and nothing stored before, the value is not created at all.
    storeSettings(key, s, 800, 600);
    EXPECT_EQ(key.values().count("Recent files"), 0u);

    s.recentFiles = {"/p/b.pal", "/p/a.pal"};
    storeSettings(key, s, 800, 600);
    EXPECT_EQ(key.writeOrder().back(), "Recent files");
    Settings back;
    loadSettings(&key, 96, back);
    EXPECT_EQ(back.recentFiles, s.recentFiles);

    // Emptied, the list is stored empty, so that it does not come back.
    s.recentFiles.clear();
    // The key still holds the two names from the earlier store. Skipping the empty list here would
    // let the next load bring them back.
    storeSettings(key, s, 800, 600);
    loadSettings(&key, 96, back);
    EXPECT_TRUE(back.recentFiles.empty());
}

}  // namespace
}  // namespace tintwell
