#pragma once

// The recent files in the editor: remembered when a palette is opened or saved, listed in the
// File menu above "E&xit" (and on the welcome screen), opened again from there.

#include <QString>

#include <string>
#include <vector>

#include "pagekit/PageContext.h"

namespace tintwell {

// `path`, made absolute, becomes the most recent file, and the File menu shows it.
void rememberFile(const PageContext& context, const std::string& path);
// Lists the context's recent files in the File menu.
void showRecentFiles(const PageContext& context);
// The File menu's text for entry `index`: "&1 name.pal"; the folder follows in brackets when
// another entry has the same name.
QString recentFileText(const std::vector<std::string>& files, size_t index);

// Recent file `index`, chosen: the save question, then the file. False when the file is no
// longer there: the user is told, and it leaves the list (nothing else changed then).
bool openRecentFile(const PageContext& context, size_t index);

}  // namespace tintwell
