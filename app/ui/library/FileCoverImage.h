#pragma once

#include "app/ui/library/CoverPainting.h"
#include "app/ui/library/ImagePainter.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace kestrovin {

class NetworkImageLoader;

// A local file's image, decoded off the UI thread at the drawn size and faded in over
// 150 ms like a downloaded one; the fallback when the file cannot be read or decoded.
class FileCoverImage final : public ImagePainter {
public:
    using FallbackFactory = std::function<std::unique_ptr<ImagePainter>()>;
    static constexpr int fadeMs = 150;

    FileCoverImage(std::shared_ptr<NetworkImageLoader> loader, QString file, QSize decodeSize,
                   FallbackFactory makeFallback);

    void paint(QPainter& painter, const QRectF& rect, const ImageColors& colors) override;
    bool isAnimating() const override;
    void setDecodeSize(QSize size) override;
    std::optional<qreal> fadeOverBox() const override;
    void paintSettled(QPainter& painter, const QRectF& rect, const ImageColors& colors) override;

    const QString& file() const { return m_file; }
    bool isLoaded() const { return !m_image.isNull(); }
    const QImage& image() const { return m_image; }
    // 0 to 1 over the fade after the first decode.
    qreal opacity() const;
    ImagePainter* fallback() const { return m_fallback.get(); }

private:
    void decode();
    void finished(QImage image, int generation);

    std::shared_ptr<NetworkImageLoader> m_loader;
    QString m_file;
    QSize m_decodeSize;
    FallbackFactory m_makeFallback;
    std::unique_ptr<ImagePainter> m_fallback;
    QImage m_image;
    FittedCover m_fitted;
    qint64 m_loadedAtMs = 0;
    // Each decode counts one up; an answer of an older one is dropped.
    int m_generation = 0;
    std::shared_ptr<FileCoverImage*> m_alive;
};

} // namespace kestrovin
