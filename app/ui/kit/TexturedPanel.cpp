/*
 * A panel paints through a GrainPainter built from its palette colour, the current texture and an
 * alpha factor, and rebuilds it when the colour, the theme or the texture changes. The grain asset
 * is chosen by the theme's brightness when the panel first shows, and again on theme changes after
 * that. It is decoded by a process-wide loader that can be replaced, and a QFutureWatcher owned by
 * the panel brings the result back to the UI thread. A decoded image is kept only if its path
 * still matches the panel's current asset. The content fills a layout with no margins.
 */
#include "app/ui/kit/TexturedPanel.h"

#include "app/ui/kit/AppTheme.h"
#include "engine/images/AssetFiles.h"
#include "engine/images/ImageDecoding.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace kestrovin {

namespace {

TexturedPanel::TextureLoader& textureLoader()
{
    // One loader for every panel, set to the default on first use.
    static TexturedPanel::TextureLoader loader = &TexturedPanel::loadTextureAsset;
    return loader;
}

} // namespace

TexturedPanel::TexturedPanel(PaletteSlot colorSlot, QWidget* parent)
    : QWidget(parent)
    , m_colorSlot(colorSlot)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The grain covers every pixel, so Qt can skip erasing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Before the first show, showEvent does the pick; afterwards the theme callback does it.
    followTheme(this, [this] {
        if (m_shown)
            pickTexture();
        refreshPainter();
    });
    refreshPainter();
}

TexturedPanel::~TexturedPanel() = default;

TexturedPanel::TextureLoader TexturedPanel::installTextureLoader(TextureLoader loader)
{
    TextureLoader previous = std::move(textureLoader());
    // An empty loader puts back the default, so the shared loader is never empty.
    textureLoader() = loader ? std::move(loader) : TextureLoader(&TexturedPanel::loadTextureAsset);
    return previous;
}

QFuture<QImage> TexturedPanel::loadTextureAsset(const QString& assetPath)
{
    const QString file = assetFilePath(assetPath);
    // A path that resolves to no file yields a null image, which textureDecoded drops.
    return QtConcurrent::run([file] { return file.isEmpty() ? QImage() : decodeImageFile(file, QSize()); });
}

void TexturedPanel::setColorSlot(PaletteSlot colorSlot)
{
    m_colorSlot = colorSlot;
    refreshPainter();
}

void TexturedPanel::setContent(QWidget* content)
{
    if (content == m_content)
        return;
    delete m_content;
    m_content = content;
    if (content)
        m_layout->addWidget(content);
}

void TexturedPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_shown = true;
    pickTexture();
}

void TexturedPanel::pickTexture()
{
    const QString path = QString::fromLatin1(isDarkTheme(this) ? darkGrainAsset : lightGrainAsset);
    // A theme change that keeps the brightness keeps the asset, and nothing reloads.
    if (path == m_assetPath)
        return;
    m_assetPath = path;
    // A newer pick abandons the decode in flight: after quick theme flips only the
    // texture of the current brightness may land.
    delete m_loading;
    m_loading = new QFutureWatcher<QImage>(this);
    QFutureWatcher<QImage>* watcher = m_loading;
    // Captures the watcher and the path instead of reading the members, which a newer pick may
    // have replaced by the time this runs.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path] {
        QImage image;
        if (!watcher->future().isCanceled() && watcher->future().resultCount() > 0)
            image = watcher->future().result();
        // Clears the slot only if no newer pick has taken it.
        if (m_loading == watcher)
            m_loading = nullptr;
        // Deleted later because this runs inside the watcher's own signal.
        watcher->deleteLater();
        textureDecoded(path, std::move(image));
    });
    // Set after the connection, so even a future that has already finished still reports it.
    watcher->setFuture(textureLoader()(path));
}

void TexturedPanel::textureDecoded(const QString& assetPath, QImage image)
{
    // A texture whose asset is no longer the panel's current one is dropped.
    if (assetPath != m_assetPath || image.isNull())
        return;
    m_texture = std::move(image);
    refreshPainter();
}

void TexturedPanel::refreshPainter()
{
    // An alpha factor of 2.0 in a dark theme doubles the grain; 1.0 in a light theme uses it as
    // stored.
    GrainPainter next(paletteOf(this).*m_colorSlot, m_texture, isDarkTheme(this) ? 2.0 : 1.0);
    const bool repaint = next.shouldRepaint(m_painter);
    m_painter = std::move(next);
    if (repaint)
        update();
}

void TexturedPanel::paintGrain(QPainter& painter)
{
    m_painter.paint(painter, rect());
}

void TexturedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintGrain(painter);
}

} // namespace kestrovin
