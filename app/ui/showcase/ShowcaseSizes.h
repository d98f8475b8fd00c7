#pragma once

#include "app/core/model/ShowcaseSize.h"

#include <QSize>
#include <QString>

#include <vector>

namespace kestrovin {

// The pixel size of a showcase picture.
QSize showcasePixelSize(ShowcaseSize size);
// "UHD 3840×2160" and the like, as the size chips show them.
QString showcaseSizeLabel(ShowcaseSize size);
// The sizes in the order the chips offer them.
const std::vector<ShowcaseSize>& showcaseSizes();

} // namespace kestrovin
