#pragma once

// A main window on the offscreen platform with the process objects set up as the entry point
// does, but with an in-memory preferences key and a scripted prompter.

#include <QCoreApplication>

#include <memory>

#include <gtest/gtest.h>

#include "model/RegistryKey.h"
#include "model/Settings.h"
#include "platform/Menus.h"
#include "platform/StatusBar.h"
#include "shell/IntroUI.h"
#include "shell/MainWindow.h"
#include "shell/Process.h"
#include "shell/ScriptedPrompter.h"
#include "shell/TabsUI.h"
#include "support/TestFiles.h"

namespace tintwell::testing {

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override { start(96); }
    void TearDown() override {
        stop();
        EXPECT_TRUE(prompter.finished()) << "the script has answers left";
    }

    void start(int dpi, RegistryKey* key = nullptr) {
        Process& p = processObjects();
        p.prompter = &prompter;
        p.registry = key ? key : &registry;
        p.workspace.settings = Settings{};
        const WindowSize size = loadSettings(p.registry, dpi, p.workspace.settings);
        window = std::make_unique<MainWindow>(dpi, size);
        p.programDirectory = dir.path().string();
        window->show();
        QCoreApplication::processEvents();
    }

    void stop() {
        window.reset();
        releaseWindowObjects();
        // Let the welcome screen's buttons, deleted later, go now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    MainUI* screen() const { return processObjects().currentScreen.get(); }
    IntroUI* intro() const { return dynamic_cast<IntroUI*>(screen()); }
    TabsUI* tabs() const { return dynamic_cast<TabsUI*>(screen()); }
    PaletteDocument* document() const { return currentDocument(); }
    Menus& menus() const { return *processObjects().menus; }
    QString title() const { return window->windowTitle(); }
    QString status(int part) const { return processObjects().statusBar->partText(part); }
    void command(int id) { window->command(id); }

    // A JASC palette file of `n` entries, entry i being (i, 2i, 3i) modulo 256.
    std::string jascFile(const std::string& name, int n) {
        std::string text = "JASC-PAL\r\n0100\r\n" + std::to_string(n) + "\r\n";
        for (int i = 0; i < n; ++i)
            text += std::to_string(i % 256) + " " + std::to_string((2 * i) % 256) + " " +
                    std::to_string((3 * i) % 256) + "\r\n";
        const std::string path = dir.file(name);
        writeFile(path, text);
        return path;
    }

    TempDir dir;
    MemoryRegistryKey registry;
    ScriptedPrompter prompter;
    std::unique_ptr<MainWindow> window;
};

}  // namespace tintwell::testing
