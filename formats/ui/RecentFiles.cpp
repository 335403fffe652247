/*
 * Keeps the list of recent files in the workspace settings and mirrors it in the menu. Remembering
 * a file, or finding one gone, changes the list first and then rebuilds the menu items from it.
 * Names are held as UTF-8 strings and turned into paths only for file system work.
 */
#include "formats/ui/RecentFiles.h"

#include <filesystem>
#include <system_error>

#include "formats/ui/FileFlows.h"
#include "model/CommandIds.h"
#include "model/RecentFiles.h"
#include "platform/Menus.h"

namespace tintwell {

namespace {

// Going through char8_t makes the path read the bytes as UTF-8, whatever the platform's narrow
// encoding is.
std::filesystem::path pathOf(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

QString qt(const std::filesystem::path& path) {
    return QString::fromStdString(utf8(path));
}

}  // namespace

void rememberFile(const PageContext& context, const std::string& path) {
    // Standard input has no name to come back to.
    if (path.empty() || path == "-") return;
    std::error_code failed;
    // A relative name would mean another file once the current directory changes. The normal form
    // is worked out from the text alone: "/p/a/../b.pal" becomes "/p/b.pal", and links aren't
    // resolved.
    const std::filesystem::path absolute = std::filesystem::absolute(pathOf(path), failed);
    rememberRecentFile(context.workspace->settings.recentFiles,
                       failed ? path : utf8(absolute.lexically_normal()));
    showRecentFiles(context);
}

QString recentFileText(const std::vector<std::string>& files, size_t index) {
    const std::filesystem::path path = pathOf(files[index]);
    bool sameName = false;
    // Compares file names without folders, skipping the entry itself. `index` must be within the
    // list.
    for (size_t i = 0; i < files.size(); ++i)
        sameName = sameName || (i != index && pathOf(files[i]).filename() == path.filename());
    QString text = qt(path.filename());
    if (sameName) text += QStringLiteral(" (") + qt(path.parent_path()) + QStringLiteral(")");
    // An ampersand in a name would underline the letter after it.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The number is filled in before the name is added, so a "%1" in a file name stays as it is.
    return QStringLiteral("&%1 ").arg(index + 1) + text;
}

void showRecentFiles(const PageContext& context) {
    if (!context.menus) return;
    const std::vector<std::string>& files = context.workspace->settings.recentFiles;
    std::vector<Menus::ListedItem> items;
    for (size_t i = 0; i < files.size(); ++i)
        items.push_back({recentFileText(files, i), QString::fromStdString(files[i])});
    context.menus->setItemsAbove(CommandId::Exit, CommandId::FirstRecentFile, items);
}

bool openRecentFile(const PageContext& context, size_t index) {
    std::vector<std::string>& files = context.workspace->settings.recentFiles;
    if (index >= files.size()) return true;
    // A copy, because forgetting the file changes the list this string lives in.
    const std::string path = files[index];
    std::error_code failed;
    if (!std::filesystem::exists(pathOf(path), failed)) {
        forgetRecentFile(files, path);
        showRecentFiles(context);
        context.showError("The file \"" + path +
                          "\" is no longer there; it has been taken off the list of recent files.");
        return false;
    }
    // A refused save question still returns true: false is kept for a file that is gone.
    if (context.workspace->document && !querySave(context)) return true;
    loadPaletteFile(context, path);
    return true;
}

}  // namespace tintwell
