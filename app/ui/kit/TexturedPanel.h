#pragma once

#include "app/ui/kit/AppPalette.h"
#include "app/ui/kit/GrainPainter.h"

#include <QFuture>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

template<typename T>
class QFutureWatcher;
class QVBoxLayout;

namespace kestrovin {

// A surface in one palette colour with the app's grain over it: the soft grain in a
// dark theme (its alpha doubled), the light grain as stored in a light theme. Until
// the texture is decoded it paints the plain colour. It takes its content's size.
class TexturedPanel : public QWidget {
    Q_OBJECT
public:
    // Decodes a grain asset ("assets/textures/...") off the UI thread.
    using TextureLoader = std::function<QFuture<QImage>(const QString& assetPath)>;

    static constexpr auto darkGrainAsset = "assets/textures/grain-soft.png";
    static constexpr auto lightGrainAsset = "assets/textures/grain-light.png";

    explicit TexturedPanel(PaletteSlot colorSlot, QWidget* parent = nullptr);
    ~TexturedPanel() override;

    void setColorSlot(PaletteSlot colorSlot);
    PaletteSlot colorSlot() const { return m_colorSlot; }

    // The panel's one child, stretched over it; replaces (and deletes) the previous one.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // The asset the panel shows or is loading, and the texture it holds.
    const QString& assetPath() const { return m_assetPath; }
    const QImage& texture() const { return m_texture; }
    const GrainPainter& grainPainter() const { return m_painter; }

    // The loader every panel uses; answers the previous one. Tests install their own.
    static TextureLoader installTextureLoader(TextureLoader loader);
    // Decodes the asset beside the program in a worker.
    static QFuture<QImage> loadTextureAsset(const QString& assetPath);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Paints the grain; subclasses draw over it.
    void paintGrain(QPainter& painter);

private:
    void pickTexture();
    void textureDecoded(const QString& assetPath, QImage image);
    void refreshPainter();

    PaletteSlot m_colorSlot;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
    bool m_shown = false;
    QString m_assetPath;
    QImage m_texture;
    QFutureWatcher<QImage>* m_loading = nullptr;
    GrainPainter m_painter;
};

} // namespace kestrovin
