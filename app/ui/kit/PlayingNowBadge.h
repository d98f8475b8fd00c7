#pragma once

#include <QWidget>

class QPainter;

namespace kestrovin {

class AnimationController;
struct AppPalette;

// The pulsing mark of the game running now. Full: a `success` label with a dot and
// "PLAYING NOW" (the game header). Compact: a small `success` disc ringed in
// `highlightRing`, with the tooltip "Playing now" (the library card). Its glow pulses
// back and forth, 1100 ms each way, for as long as it lives.
class PlayingNowBadge : public QWidget {
    Q_OBJECT

public:
    explicit PlayingNowBadge(bool compact, QWidget* parent = nullptr);

    bool isCompact() const { return m_compact; }
    AnimationController* controller() const { return m_controller; }
    // The eased pulse, 0 to 1.
    qreal pulse() const;
    // The text the full form shows.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int compactSide = 12;
    static constexpr qreal glowSigma = 5;
    static const QString labelText;

    // The compact disc (ringed, with its glow) filling `disc`, at pulse v. The widget
    // paints through it, and so does the library card, which has no widget per badge.
    static void paintCompact(QPainter& painter, const QRectF& disc, qreal v, const AppPalette& palette);
    // The eased pulse at a time on the clock: the controller's back-and-forth, for
    // painters that keep no controller of their own.
    static qreal pulseAt(qint64 monotonicMs);

    // The dot's opacity and the glow's at pulse v.
    static qreal dotOpacity(qreal v) { return 1.0 - 0.65 * v; }
    static qreal glowOpacity(qreal v) { return 0.15 + 0.45 * v; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize labelSize() const;

    bool m_compact;
    AnimationController* m_controller;
};

} // namespace kestrovin
