// Copy and paste inside the editor carry the colours' names with them; colours from other
// programs leave the entries' names in place.

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "effects/ui/EffectsFixture.h"
#include "model/CommandIds.h"

namespace tintwell::testing {
namespace {

class EffectsNamesTest : public EffectsTest {};

TEST_F(EffectsNamesTest, PastedEntriesBringTheirNamesAndUndoTakesThemBack) {
    open(8);
    document()->setName(1, "One");
    document()->setName(3, "Three");
    document()->setName(6, "Six");
    selectOnly({1, 2, 3});
    command(CommandId::Copy);
    selectOnly({5, 6, 7});
    command(CommandId::Paste);
    for (int i : {5, 6, 7}) EXPECT_EQ(document()->color(i), document()->color(i - 4)) << i;
    EXPECT_EQ(document()->name(5), "One");
    EXPECT_EQ(document()->name(6), "");  // entry 2 had none: the copy has none either
    EXPECT_EQ(document()->name(7), "Three");
    command(CommandId::Undo);
    EXPECT_EQ(document()->name(5), "");
    EXPECT_EQ(document()->name(6), "Six");

    // A colour another program placed: the entry keeps its name.
    auto* mime = new QMimeData;
    mime->setText("#102030");
    QGuiApplication::clipboard()->setMimeData(mime);
    selectOnly({6});
    command(CommandId::Paste);
    EXPECT_EQ(document()->color(6), (Rgb{0x10, 0x20, 0x30}));
    EXPECT_EQ(document()->name(6), "Six");
}

}  // namespace
}  // namespace tintwell::testing
