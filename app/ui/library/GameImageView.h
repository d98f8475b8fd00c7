#pragma once

#include "app/ui/library/ImagePainter.h"
#include "engine/async/TimerHandle.h"

#include <QWidget>

#include <memory>

namespace kestrovin {

// The one widget that shows a game image painter (a GameCover in the game header, a
// GameHeroImage behind it): it clips to its rounded rectangle, repaints when the image
// changes and keeps repainting while the image fades in.
class GameImageView : public QWidget {
    Q_OBJECT
public:
    explicit GameImageView(std::unique_ptr<ImagePainter> image, qreal cornerRadius = 0, QWidget* parent = nullptr);
    ~GameImageView() override;

    ImagePainter* image() const { return m_image.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void imageChanged();

    std::unique_ptr<ImagePainter> m_image;
    qreal m_radius;
    TimerHandle m_ticker;
};

// The colours images take from the widget's palette.
ImageColors imageColorsOf(const QWidget* widget);

} // namespace kestrovin
