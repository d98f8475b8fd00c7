#pragma once

#include <QString>
#include <QStringList>

namespace kestrovin {

// Registers every font file in `folder` (by default the "fonts" folder of the program's
// assets) with the application, and lets the family names the app asks for, "NotoSans"
// and "NotoSansMono", stand for the families the files declare ("Noto Sans" and
// "Noto Sans Mono"). Call it once, before the first window shows. Answers the families
// the files declared, each once, in file-name order; files that fail to load are left out.
QStringList loadAssetFonts(const QString& folder = {});

} // namespace kestrovin
