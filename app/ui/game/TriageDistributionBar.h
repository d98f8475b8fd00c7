#pragma once

#include "app/ui/game/DistributionSegments.h"
#include "engine/async/TimerHandle.h"

#include <QWidget>

namespace kestrovin {

class AnimationController;

// The thin bar of a game's progress: one coloured part per segment, in proportion to
// its count, with hairline gaps. It is drawn empty when it gets its first segments and
// grows out of its left edge a quarter second later; later counts keep its width and
// move the parts.
class TriageDistributionBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 6;
    static constexpr int gap = 1;

    explicit TriageDistributionBar(QWidget* parent = nullptr);
    ~TriageDistributionBar() override;

    // The first segments start the bar: empty, then growing a quarter second later.
    void setSegments(QList<DistributionSegment> segments);
    // Back to a bar without segments, as if new; a pending start does nothing.
    void reset();
    const QList<DistributionSegment>& segments() const { return m_segments; }
    // The drawn share of the width, 0 to 1.
    qreal growth() const;
    qreal target() const { return m_target; }

    QSize sizeHint() const override { return {200, barHeight}; }
    QSize minimumSizeHint() const override { return {24, barHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<DistributionSegment> m_segments;
    bool m_started = false;
    qreal m_target = 0;
    AnimationController* m_growth = nullptr;
    TimerHandle m_delay;
};

} // namespace kestrovin
