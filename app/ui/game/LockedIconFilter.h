#pragma once

#include <QImage>

namespace kestrovin {

// The look of a locked achievement's icon: every pixel grey at its luminance
// (0.2126 R + 0.7152 G + 0.0722 B, alpha kept), then at 65 % opacity. Applied once to a
// decoded icon, not at every paint.
class LockedIconFilter {
public:
    static constexpr qreal opacity = 0.65;

    static QImage apply(const QImage& image);
};

} // namespace kestrovin
