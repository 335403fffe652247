#pragma once

#include <QCursor>

namespace tintwell {

// "ROWCURSOR": shown over the grid while whole rows are being selected; its hot spot is the
// arrow's tip.
QCursor rowCursor();

}  // namespace tintwell
