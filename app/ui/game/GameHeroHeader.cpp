#include "app/ui/game/GameHeroHeader.h"

#include "app/ui/game/CoverageRequestButton.h"
#include "app/ui/game/DistributionSegments.h"
#include "app/ui/game/GameHeaderImages.h"
#include "app/ui/game/GameProgressText.h"
#include "app/ui/game/ReportProblemButton.h"
#include "app/ui/game/ReportProblemDialog.h"
#include "app/ui/game/TriageDistributionBar.h"
#include "app/ui/game/TriageGrouping.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrovin {

HeroFade::HeroFade(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followTheme(this);
}

UnlockedCountLine::UnlockedCountLine(Container& container, int appId, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_count = new TextLabel(QString(), TypeRole::label, &AppPalette::textSecondary);
    m_badge = makeContentBadge(container, appId);
    row->addWidget(m_count);
    row->addWidget(m_badge);
    row->addStretch(1);
}

void UnlockedCountLine::setView(const std::optional<GameAchievementsView>& view, bool hasRemaining)
{
    const bool hasRows = view && !view->rows.isEmpty();
    m_count->setVisible(hasRows);
    if (hasRows)
        m_count->setText(unlockedCountText(countUnlockedRows(*view), int(view->rows.size())));
    m_badge->setVisible(hasRemaining);
}

ProgressSummary::ProgressSummary(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    m_bar = new TriageDistributionBar;
    m_percent = new TextLabel(QString(), TypeRole::label, &AppPalette::accent);
    row->addWidget(m_bar, 1, Qt::AlignVCenter);
    row->addWidget(m_percent, 0, Qt::AlignVCenter);
}

void ProgressSummary::setView(const GameAchievementsView& view)
{
    const int unlocked = countUnlockedRows(view);
    const int total = int(view.rows.size());
    m_bar->setSegments(buildDistributionSegments(paletteOf(this), view));
    m_percent->setText(percentText(completionPercent(unlocked, total)));
    m_percent->setColorSlot(total > 0 && unlocked == total ? &AppPalette::success : &AppPalette::accent);
}

GameHeaderContent::GameHeaderContent(Container& container, int appId, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_appId(appId)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(40, 0, 40, 28);
    row->setSpacing(28);
    QWidget* cover = makeGameHeaderCover(container, appId);
    cover->setFixedSize(coverSize);
    row->addWidget(cover, 0, Qt::AlignBottom);

    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    column->addStretch(1);
    m_badge = makeRunningBadge();
    column->addWidget(m_badge, 0, Qt::AlignLeft);
    m_name = new TextLabel(QString(), TypeRole::pageHeading, &AppPalette::textPrimary);
    m_name->setMaxLines(2);
    column->addWidget(m_name);
    m_countLine = new UnlockedCountLine(container, appId);
    column->addWidget(m_countLine);
    m_progress = new ProgressSummary;
    column->addWidget(m_progress);

    m_controls = new QWidget;
    auto* controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 4, 0, 0);
    controls->setSpacing(10);
    controls->addWidget(new ReportProblemButton(container, appId));
    controls->addWidget(new CoverageRequestButton(container, appId));
    controls->addStretch(1);
    column->addWidget(m_controls);
    row->addLayout(column, 1);
}

void GameHeaderContent::setContent(const QString& name, const std::optional<GameAchievementsView>& view, bool isRunning,
                                   bool hasRemaining)
{
    m_badge->setVisible(isRunning);
    if (m_name->text() != name)
        m_name->setText(name);
    m_countLine->setView(view, hasRemaining);
    const bool hasRows = view && !view->rows.isEmpty();
    m_progress->setVisible(hasRows);
    if (hasRows)
        m_progress->setView(*view);
    m_controls->setVisible(hasRemaining);
}

GameHeroHeader::GameHeroHeader(Container& container, int appId, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("gameHeroHeader"));
    setFixedHeight(headerHeight);
    followTheme(this);
    m_hero = makeGameHeroImage(container, appId);
    m_hero->setParent(this);
    m_fade = new HeroFade(this);
    m_content = new GameHeaderContent(container, appId, this);
}

void GameHeroHeader::setContent(const QString& name, const std::optional<GameAchievementsView>& view, bool isRunning,
                                bool hasRemaining)
{
    m_content->setContent(name, view, isRunning, hasRemaining);
}

void GameHeroHeader::setScrollOffset(int offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    placeHero();
}

void GameHeroHeader::placeHero()
{
    // Parallax: while the header scrolls away the art follows at half the speed.
    m_hero->setGeometry(0, std::max(0, m_offset) / 2, width(), height());
}

void GameHeroHeader::resizeEvent(QResizeEvent*)
{
    placeHero();
    m_fade->setGeometry(rect());
    m_content->setGeometry(rect());
}

void HeroFade::paintEvent(QPaintEvent*)
{
    // The art fades into the page: background at 0, 0.36, 0.8 and 1 opacity.
    const QColor background = paletteOf(this).background;
    QLinearGradient fade(0, 0, 0, height());
    const std::pair<qreal, qreal> stops[] = {{0.0, 0.0}, {0.5, 0.36}, {0.88, 0.8}, {1.0, 1.0}};
    for (const auto& [at, opacity] : stops) {
        QColor color = background;
        color.setAlphaF(opacity);
        fade.setColorAt(at, color);
    }
    QPainter painter(this);
    painter.fillRect(rect(), fade);
}

} // namespace kestrovin
