/*
 * Stands in for the user: a test queues the answers it wants, and the code under test then
 * collects them by asking its usual questions. The expect and answer calls append steps to a
 * queue, and each overridden question passes through one private function that logs it, compares
 * its kind with the front step and hands that step over. Steps must therefore be queued before the
 * question comes up and in the order the questions arrive. A question that does not match gets a
 * declining answer, such as false or Cancel, so the caller can carry on after the failure is
 * reported. Unused steps raise nothing here; the owner has to check finished() at the end.
 */
#pragma once

// A Prompter that answers from a script, in order, and fails the test on a question it was not
// told to expect. What was shown is kept for the test to read.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pagekit/Prompter.h"

namespace tintwell::testing {

class ScriptedPrompter final : public Prompter {
  public:
    // A failure message prints the kind as its position in this list, counted from 0, so "kind 3"
    // is YesNoCancel.
    enum class Kind {
        Info,
        Error,
        YesNo,
        YesNoCancel,
        OpenFile,
        SaveFile,
        Color,
        NewPalette,
        FromImage,
        About,
        Text,
        Popup,
        OpenDocument
    };

    // One record per question, whether or not it was expected. Questions without a caption or text
    // of their own, such as the file dialogs, leave those empty and are told apart by kind and
    // number.
    struct Asked {
        Kind kind;
        std::string caption;
        std::string text;
        int number = 0;  // filter index, submenu, colour count
    };

    // ---- The script ----
    ScriptedPrompter& expectInfo() { return push(step(Kind::Info)); }
    // There is nothing to answer, so the step serves only to permit one error message. Returning
    // the prompter lets several steps be chained in one statement.
    ScriptedPrompter& expectError() { return push(step(Kind::Error)); }
    ScriptedPrompter& answerYesNo(bool yes) {
        Step s = step(Kind::YesNo);
        s.yes = yes;
        return push(s);
    }
    ScriptedPrompter& answerYesNoCancel(Answer a) {
        Step s = step(Kind::YesNoCancel);
        s.answer = a;
        return push(s);
    }
    // A path stands for a chosen file, std::nullopt for a cancelled dialog.
    ScriptedPrompter& answerOpen(std::optional<std::string> path) {
        Step s = step(Kind::OpenFile);
        s.path = std::move(path);
        return push(s);
    }
    ScriptedPrompter& answerSave(std::optional<SaveChoice> choice) {
        Step s = step(Kind::SaveFile);
        s.save = std::move(choice);
        return push(s);
    }
    // The colour dialog: a colour, or std::nullopt for Cancel.
    ScriptedPrompter& answerColor(std::optional<Rgb> color) {
        Step s = step(Kind::Color);
        s.color = color;
        return push(s);
    }
    ScriptedPrompter& answerNewPalette(NewPaletteResult result) {
        Step s = step(Kind::NewPalette);
        s.newPalette = result;
        return push(s);
    }
    ScriptedPrompter& answerFromImage(int32_t choice) {
        Step s = step(Kind::FromImage);
        s.fromImage = choice;
        return push(s);
    }
    ScriptedPrompter& expectAbout() { return push(step(Kind::About)); }
    // The text box: a text for OK, std::nullopt for Cancel. Its label and first text are kept.
    ScriptedPrompter& answerText(std::optional<std::string> text) {
        Step s = step(Kind::Text);
        // Shares the path field with answerOpen. The kind keeps the two apart, because a step is
        // handed out only to a question of its own kind.
        s.path = std::move(text);
        return push(s);
    }
    // A popup menu; `chosen` (0 for none) is dispatched as the menu would.
    ScriptedPrompter& answerPopup(int chosen, std::function<void(int)> dispatch) {
        Step s = step(Kind::Popup);
        s.chosen = chosen;
        s.dispatch = std::move(dispatch);
        return push(s);
    }
    // Opening a document; `opened` false stands for a desktop without a viewer.
    ScriptedPrompter& expectOpenDocument(bool opened = true) {
        Step s = step(Kind::OpenDocument);
        // The yes field doubles as the result of opening, since both are plain true or false
        // answers.
        s.yes = opened;
        return push(s);
    }

    // Also true when nothing was ever queued, so a test that expects no questions passes this
    // check without any setup.
    bool finished() const { return script_.empty(); }
    const std::vector<Asked>& asked() const { return asked_; }
    // Needs at least one question to have been asked, as back() on an empty vector is undefined.
    // The reference can be invalidated when the next question is logged and the vector grows, so
    // copy what must outlive that.
    const Asked& last() const { return asked_.back(); }

    // ---- Prompter ----
    void showInfo(const std::string& text) override { next(Kind::Info, "Tintwell", text); }
    void showError(const std::string& text) override { next(Kind::Error, "Error", text); }
    bool askYesNo(const std::string& caption, const std::string& text) override {
        auto s = next(Kind::YesNo, caption, text);
        return s && s->yes;
    }
    Answer askYesNoCancel(const std::string& caption, const std::string& text) override {
        auto s = next(Kind::YesNoCancel, caption, text);
        // An unexpected question is answered with Cancel.
        return s ? s->answer : Answer::Cancel;
    }
    std::optional<std::string> openFile(const std::vector<FileFilter>& filters,
                                        int filterIndex) override {
        // Stored before the script is consulted, so the test can read the filters even when the
        // question was unexpected.
        lastFilters_ = filters;
        auto s = next(Kind::OpenFile, "", "", filterIndex);
        // std::nullopt comes back both for a scripted cancel and for an unexpected question; only
        // the latter also records a test failure.
        return s ? s->path : std::nullopt;
    }
    std::optional<SaveChoice> saveFile(const std::vector<FileFilter>& filters, int proposedIndex,
                                       const SaveOptions& options) override {
        lastFilters_ = filters;
        lastSaveOptions_ = options;
        auto s = next(Kind::SaveFile, "", "", proposedIndex);
        return s ? s->save : std::nullopt;
    }
    std::optional<Rgb> chooseColor(Rgb initial, std::array<Rgb, 16>& customColors) override {
        lastColorInitial_ = initial;
        // A copy of the colours as they were passed in. The caller's array is left unchanged, so a
        // scripted dialog never edits the custom colours.
        lastCustomColors_ = customColors;
        auto s = next(Kind::Color, "", "");
        return s ? s->color : std::nullopt;
    }
    std::optional<std::string> askText(const std::string& title, const std::string& label,
                                       const std::string& current) override {
        lastTextShown_ = current;
        auto s = next(Kind::Text, title, label);
        return s ? s->path : std::nullopt;
    }
    // The settings argument is unused: the scripted result comes back as it was queued, and
    // nothing is remembered in the settings.
    NewPaletteResult newPalette(NewPaletteMode mode, Settings&) override {
        auto s = next(Kind::NewPalette, "", "", static_cast<int>(mode));
        return s ? s->newPalette : NewPaletteResult{};
    }
    int32_t createFromImage(int64_t count, Settings&) override {
        auto s = next(Kind::FromImage, "", "", static_cast<int>(count));
        return s ? s->fromImage : 0;
    }
    void about() override { next(Kind::About, "", ""); }
    void popupMenu(int submenu, int, int) override {
        auto s = next(Kind::Popup, "", "", submenu);
        // The step has already left the queue here, so the dispatched command can ask questions of
        // its own and will meet the steps queued after this one.
        if (s && s->chosen != 0 && s->dispatch) s->dispatch(s->chosen);
    }
    bool openDocument(const std::string& path) override {
        auto s = next(Kind::OpenDocument, "", path);
        return s && s->yes;
    }

    const std::vector<FileFilter>& lastFilters() const { return lastFilters_; }
    const SaveOptions& lastSaveOptions() const { return lastSaveOptions_; }
    // What the last colour dialog was given.
    Rgb lastColorInitial() const { return lastColorInitial_; }
    const std::string& lastTextShown() const { return lastTextShown_; }
    const std::array<Rgb, 16>& lastCustomColors() const { return lastCustomColors_; }

  private:
    // One structure serves all kinds, and each question reads only the field that belongs to it.
    // The defaults are the declining answers, so a step that sets nothing says no or Cancel.
    struct Step {
        Kind kind = Kind::Info;
        bool yes = false;
        Answer answer = Answer::Cancel;
        std::optional<std::string> path;
        std::optional<SaveChoice> save;
        std::optional<Rgb> color;
        NewPaletteResult newPalette;
        int32_t fromImage = 0;
        int chosen = 0;
        std::function<void(int)> dispatch;
    };

    static Step step(Kind kind) {
        Step s;
        s.kind = kind;
        return s;
    }

    ScriptedPrompter& push(Step s) {
        script_.push_back(std::move(s));
        return *this;
    }

    // Logs the question first, then matches it. On a mismatch the front step stays where it is:
    // with Error and YesNo queued, a YesNo question fails and both steps remain, so finished()
    // stays false as well. Only the front is compared; a matching step further back is not
    // searched for.
    std::optional<Step> next(Kind kind, const std::string& caption, const std::string& text,
                             int number = 0) {
        asked_.push_back({kind, caption, text, number});
        if (script_.empty() || script_.front().kind != kind) {
            ADD_FAILURE() << "unexpected question (kind " << static_cast<int>(kind)
                          << "): " << caption << " / " << text;
            return std::nullopt;
        }
        // Moved out before pop_front(), which destroys the element in the queue.
        Step s = std::move(script_.front());
        script_.pop_front();
        return s;
    }

    std::deque<Step> script_;
    std::vector<Asked> asked_;
    std::vector<FileFilter> lastFilters_;
    SaveOptions lastSaveOptions_;
    // Value-initialised, so reading it before any colour dialog has been shown gives a defined
    // value.
    Rgb lastColorInitial_{};
    std::string lastTextShown_;
    std::array<Rgb, 16> lastCustomColors_{};
};

}  // namespace tintwell::testing
