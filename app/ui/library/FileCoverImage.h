#pragma once

#include "app/ui/library/ImagePainter.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace kestrovin {

class NetworkImageLoader;

// A local file's image, decoded off the UI thread at the drawn size; the fallback when
// the file cannot be read or decoded.
class FileCoverImage final : public ImagePainter {
public:
    using FallbackFactory = std::function<std::unique_ptr<ImagePainter>()>;

    FileCoverImage(std::shared_ptr<NetworkImageLoader> loader, QString file, QSize decodeSize,
                   FallbackFactory makeFallback);

    void paint(QPainter& painter, const QRectF& rect, const ImageColors& colors) override;
    bool isAnimating() const override;

    const QString& file() const { return m_file; }
    bool isLoaded() const { return !m_image.isNull(); }
    ImagePainter* fallback() const { return m_fallback.get(); }

private:
    void finished(QImage image);

    QString m_file;
    FallbackFactory m_makeFallback;
    std::unique_ptr<ImagePainter> m_fallback;
    QImage m_image;
    bool m_done = false;
    std::shared_ptr<FileCoverImage*> m_alive;
};

} // namespace kestrovin
