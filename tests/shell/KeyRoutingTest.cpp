// Keys pressed in the main window, delivered as the platform delivers them (to the window, so
// that shortcuts, mnemonics and accelerators take their turns): a focused number box keeps the
// keys that edit its text, the mnemonics of a page's controls come before the menu bar's on
// every press, and Enter and Space press the focused button.

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "colormodes/ui/ValuesTab.h"
#include "effects/ui/EffectsTab.h"
#include "model/CommandIds.h"
#include "remap/ui/UsePageFixture.h"

namespace tintwell::testing {
namespace {

class KeyRoutingTest : public UsePageTest {
  protected:
    void SetUp() override {
        UsePageTest::SetUp();
        activate();
    }
    // Focus and shortcuts work in the active window only.
    void activate() {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->windowHandle(), k, modifiers);
        QCoreApplication::processEvents();
    }

    EffectsTab* effects() const { return pageAs<EffectsTab>(); }

    // The Use page with a processed result and every box enabled: "&Dither" chosen with both
    // protections ticked.
    void openUseWithResult() {
        openPage(2, 16);
        loadImage(bitmapFile("direct.bmp", directDib(40, 30, [](int x, int y) {
                                 return Rgb{uint8_t(x * 6), uint8_t(y * 8), 90};
                             })));
        clickControl(use()->ditherControl());
        clickControl(use()->protectColorControl());
        clickControl(use()->protectGridControl());
        processImage();
        ASSERT_FALSE(use()->result().empty());
    }

    // The popup menu open now, if any.
    static QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    void closeMenus() {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        QCoreApplication::processEvents();
    }
};

// Delete, Backspace, select all, copy, cut and paste edit a focused box's text on every page,
// where without the box's focus they clear, select or copy entries or the result.
TEST_F(KeyRoutingTest, AFocusedNumberBoxKeepsTheKeysThatEditItsText) {
    struct Key {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int cursor;  // -1: the whole text selected
        QString after;
        QString clipboard;  // what the clipboard holds as text afterwards
    };
    const Key keys[] = {
        {"Delete", Qt::Key_Delete, {}, 0, "23", "42"},
        {"Backspace", Qt::Key_Backspace, {}, 3, "12", "42"},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, 1, "123", "42"},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, -1, "123", "123"},
        {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, -1, "", "123"},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, 1, "14223", "42"},
    };
    struct Page {
        const char* what;
        std::function<UpDownEdit*()> open;
    };
    const Page pages[] = {
        {"Edit Values",
         [&] {
             openPage(0, 16);
             return pageAs<ValuesTab>()->channelControl(LeftChannel);
         }},
        {"Apply Effects",
         [&] {
             openPage(1, 16);
             return effects()->parameterControl();
         }},
        {"Use Palette",
         [&] {
             openUseWithResult();
             return use()->cellWidthControl();
         }},
    };
    for (const Page& p : pages) {
        for (const Key& k : keys) {
            SCOPED_TRACE(std::string(p.what) + ", " + k.what);
            UpDownEdit* box = p.open();
            ASSERT_TRUE(box->isEnabled());
            box->setFocus();
            box->selectAll();
            type(box, "123");
            const Palette colors = document()->palette();
            const int steps = document()->changeCount();
            QGuiApplication::clipboard()->setText(QStringLiteral("42"));
            if (k.cursor < 0)
                box->selectAll();
            else
                box->findChild<QLineEdit*>()->setCursorPosition(k.cursor);
            key(k.key, k.modifiers);
            EXPECT_EQ(box->text(), k.after);
            if (k.key == Qt::Key_A) {
                EXPECT_EQ(box->findChild<QLineEdit*>()->selectedText(), "123");
            }
            EXPECT_EQ(QGuiApplication::clipboard()->text(), k.clipboard);
            // Nothing went to the palette or the result, except what the number changed.
            for (int32_t i = 1; i < colors.size(); ++i)
                EXPECT_EQ(document()->color(i), colors.color(i)) << i;
            for (int32_t i = 0; i < colors.size(); ++i) EXPECT_FALSE(document()->isSelected(i));
            EXPECT_EQ(document()->changeCount(), steps);
            if (use()) {
                EXPECT_FALSE(use()->result().empty());
            }
            stop();
            start(96);
            activate();
        }
    }
}

TEST_F(KeyRoutingTest, OutsideABoxTheAcceleratorsAct) {
    openPage(1, 16);
    effects()->resetControl()->setFocus();
    key(Qt::Key_A, Qt::ControlModifier);
    for (int32_t i = 0; i < 16; ++i) EXPECT_TRUE(document()->isSelected(i));
    key(Qt::Key_Delete);
    EXPECT_EQ(document()->color(5), settings().blank);
}

// "Re&set" and the "&Select" menu share Alt+S: the button has it, at every press. A letter no
// control of the page uses still opens its menu.
TEST_F(KeyRoutingTest, ThePagesMnemonicsComeBeforeTheMenuBarsOnEveryPress) {
    openPage(1, 16);
    EffectsTab* fx = effects();
    const int32_t initial = fx->effect().value();
    for (int press = 0; press < 3; ++press) {
        SCOPED_TRACE(press);
        fx->parameterControl()->setPosition(initial / 2);
        ASSERT_NE(fx->effect().value(), initial);
        key(Qt::Key_S, Qt::AltModifier);
        EXPECT_EQ(openMenu(), nullptr);
        closeMenus();
        EXPECT_EQ(fx->effect().value(), initial);
    }
    // A check box takes the focus and toggles.
    key(Qt::Key_R, Qt::AltModifier);
    EXPECT_FALSE(fx->redBox()->isChecked());
    EXPECT_TRUE(fx->redBox()->hasFocus());
    key(Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(fx->redBox()->isChecked());
    key(Qt::Key_C, Qt::AltModifier);
    ASSERT_NE(openMenu(), nullptr);
    EXPECT_EQ(openMenu()->title(), "&Colors");
    closeMenus();

    // The Use page: "&Save as..." over "&Select", "Protect &color:" over "&Colors".
    openUseWithResult();
    clickControl(use()->protectColorControl());
    ASSERT_FALSE(use()->protectColorControl()->isChecked());
    for (int press = 0; press < 2; ++press) {
        key(Qt::Key_C, Qt::AltModifier);
        EXPECT_EQ(openMenu(), nullptr);
        closeMenus();
        EXPECT_EQ(use()->protectColorControl()->isChecked(), press == 0);
        EXPECT_EQ(use()->protectIndexControl()->isEnabled(), press == 0);
    }
    prompter.answerSave(std::nullopt);
    key(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(prompter.last().kind, ScriptedPrompter::Kind::SaveFile);
    EXPECT_EQ(openMenu(), nullptr);
    closeMenus();
    // A greyed control leaves its letter to the menu bar.
    key(Qt::Key_F, Qt::AltModifier);
    ASSERT_NE(openMenu(), nullptr);
    EXPECT_EQ(openMenu()->title(), "&File");
    closeMenus();
}

TEST_F(KeyRoutingTest, EnterAndSpacePressTheFocusedButton) {
    openPage(1, 16);
    EffectsTab* fx = effects();
    document()->select(3);
    // A drag on the strip leaves the focus on "&Apply".
    const EffectsTab::Geometry g = fx->geometry();
    const QPoint strip = pagePoint((g.stripLeft + g.stripRight) / 2, g.stripTop + g.strip / 2);
    press(strip);
    release(strip);
    ASSERT_TRUE(fx->applyControl()->hasFocus());
    const Rgb preview = fx->preview().color(3);
    ASSERT_NE(preview, document()->color(3));
    key(Qt::Key_Return);
    EXPECT_EQ(document()->color(3), preview);
    EXPECT_EQ(document()->changeCount(), 1);
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(document()->changeCount(), 2);

    // "&Apply" put the parameter back where the effect starts.
    const int32_t initial = fx->effect().value();
    fx->parameterControl()->setPosition(initial / 2);
    ASSERT_NE(fx->effect().value(), initial);
    fx->resetControl()->setFocus();
    key(Qt::Key_Space);
    EXPECT_EQ(fx->effect().value(), initial);
    EXPECT_EQ(fx->parameterControl()->position(), initial);
    EXPECT_EQ(document()->changeCount(), 2);
}

}  // namespace
}  // namespace tintwell::testing
