#pragma once

#include <QColor>
#include <QImage>

#include <atomic>
#include <cstdlib>

namespace kestrovin::test {

// Images whose pixels count themselves: `liveImages` is how many such buffers exist now.
inline std::atomic<int> liveImages{0};

inline QImage countedImage(QColor color, int width = 40, int height = 60)
{
    auto* pixels = static_cast<uchar*>(std::malloc(size_t(width) * height * 4));
    ++liveImages;
    QImage image(pixels, width, height, width * 4, QImage::Format_ARGB32,
                 [](void* data) {
                     std::free(data);
                     --liveImages;
                 },
                 pixels);
    image.fill(color);
    return image;
}

} // namespace kestrovin::test
