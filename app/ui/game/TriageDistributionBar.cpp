#include "app/ui/game/TriageDistributionBar.h"

#include "app/ui/game/DistributionLayout.h"
#include "app/ui/kit/AnimationController.h"
#include "app/ui/kit/AppTheme.h"
#include "engine/async/Clock.h"
#include "engine/canvas/CubicBezier.h"

#include <QPainter>

#include <chrono>

namespace kestrovin {

namespace {

constexpr CubicBezier growthCurve(0.67, 0.03, 0.65, 0.09);
constexpr std::chrono::milliseconds growthDelay{250};
constexpr std::chrono::milliseconds growthDuration{500};

} // namespace

TriageDistributionBar::TriageDistributionBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("triageDistributionBar"));
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followTheme(this);
    m_growth = new AnimationController(growthDuration, this);
    connect(m_growth, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    // Drawn empty first; the growth starts a quarter second after the bar is made.
    m_delay = Clock::current().singleShot(growthDelay, [this] {
        m_target = 1.0;
        m_growth->forward(0);
    });
}

TriageDistributionBar::~TriageDistributionBar() = default;

void TriageDistributionBar::setSegments(QList<DistributionSegment> segments)
{
    const QString key = distributionCountsKey(segments);
    const bool countsChanged = key != m_countsKey;
    m_segments = std::move(segments);
    setToolTip(distributionTooltip(m_segments));
    if (countsChanged && !m_countsKey.isEmpty() && m_target > 0)
        m_growth->forward(0); // new counts grow again from the left, with no delay
    m_countsKey = key;
    update();
}

qreal TriageDistributionBar::growth() const
{
    if (m_target <= 0)
        return 0;
    return m_target * growthCurve.transform(std::clamp(m_growth->value(), 0.0, 1.0));
}

void TriageDistributionBar::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = paletteOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), palette.border);

    const int drawn = int(std::lround(width() * growth()));
    if (drawn <= 0 || m_segments.isEmpty())
        return;
    std::vector<int> counts;
    for (const DistributionSegment& segment : m_segments)
        counts.push_back(segment.count);
    // Laid out over the full width and clipped, so the parts keep their shares while
    // the row grows out of the left edge.
    const std::vector<SegmentSpan> spans = distributionSpans(counts, width(), gap);
    painter.setClipRect(QRect(0, 0, drawn, height()));
    for (int i = 0; i < m_segments.size(); ++i)
        painter.fillRect(QRect(spans[size_t(i)].x, 0, spans[size_t(i)].width, height()), m_segments[i].color);
}

} // namespace kestrovin
