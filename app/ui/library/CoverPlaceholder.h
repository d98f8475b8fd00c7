#pragma once

#include "app/ui/library/ImagePainter.h"

namespace kestrovin {

// The end of every image chain: a muted box with a muted image icon in its middle.
class CoverPlaceholder final : public ImagePainter {
public:
    void paint(QPainter& painter, const QRectF& rect, const ImageColors& colors) override;
};

} // namespace kestrovin
