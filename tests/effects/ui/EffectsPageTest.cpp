// The page in the running editor.

#include "shell/PageFixture.h"

namespace tintwell::testing {
namespace {

class EffectsPageTest : public PageTest {};

TEST_F(EffectsPageTest, IsShownWhenItsTabIsChosen) {
    openPage(1, 16);
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page(), tabs()->page(1));
    ASSERT_NE(page()->window(), nullptr);
    EXPECT_TRUE(page()->window()->isVisible());
    EXPECT_EQ(page()->window()->geometry(), tabs()->pageRect());
}

}  // namespace
}  // namespace tintwell::testing
