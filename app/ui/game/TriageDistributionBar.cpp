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
}

TriageDistributionBar::~TriageDistributionBar() = default;

void TriageDistributionBar::setSegments(QList<DistributionSegment> segments)
{
    const bool first = !m_started;
    m_segments = std::move(segments);
    setToolTip(distributionTooltip(m_segments));
    if (first) {
        // The bar begins with its first segments, not with the header that holds it:
        // drawn empty, it grows a quarter second later.
        m_started = true;
        m_delay = Clock::current().singleShot(growthDelay, [this] {
            m_target = 1.0;
            m_growth->forward(0);
        });
    }
    // Later counts (a reload after an unlock) keep the drawn width and only move the
    // parts: growing again would empty the bar each time a toast shows.
    update();
}

void TriageDistributionBar::reset()
{
    m_delay.cancel();
    m_growth->stop();
    m_started = false;
    m_target = 0;
    m_segments.clear();
    setToolTip(QString());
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
    // The whole row is laid out over the drawn width: while it grows out of the left
    // edge every part shows, each narrower in its share.
    const std::vector<SegmentSpan> spans = distributionSpans(counts, drawn, gap);
    for (int i = 0; i < m_segments.size(); ++i)
        painter.fillRect(QRect(spans[size_t(i)].x, 0, spans[size_t(i)].width, height()), m_segments[i].color);
}

} // namespace kestrovin
