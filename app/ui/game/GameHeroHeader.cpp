/*
 * Builds the Playing-now header. GameHeroHeader stacks three overlapping children, the hero art, a
 * HeroFade gradient and a GameHeaderContent row, and sizes them in resizeEvent. setContent passes
 * the name, view, running flag and remaining flag down to the content, which feeds the view to
 * UnlockedCountLine and ProgressSummary and decides which parts show. setScrollOffset moves only
 * the art. ProgressSummary keeps a copy of its last view so that a theme change can rebuild the
 * bar's coloured segments.
 */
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
    // Clicks and hovers pass through the gradient to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followTheme(this);
}

UnlockedCountLine::UnlockedCountLine(Container& container, int appId, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Made without a parent; addWidget below moves it under this widget.
    m_count = new TextLabel(QString(), TypeRole::label, &AppPalette::textSecondary);
    m_badge = makeContentBadge(container, appId);
    row->addWidget(m_count);
    row->addWidget(m_badge);
    row->addStretch(1);
}

// The count shows only for a view with at least one row. The badge follows hasRemaining alone, so
// it can show when there is no view at all.
void UnlockedCountLine::setView(const std::optional<GameAchievementsView>& view, bool hasRemaining)
{
    const bool hasRows = view && !view->rows.isEmpty();
    m_count->setVisible(hasRows);
    // For example, 12 unlocked rows out of 40 give "12 OF 40 UNLOCKED".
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
    // The bar takes all spare width (stretch 1), and the percent keeps its natural width.
    row->addWidget(m_bar, 1, Qt::AlignVCenter);
    row->addWidget(m_percent, 0, Qt::AlignVCenter);
    // The segments carry colours of the palette: another theme, or the first themed
    // root above a summary made before it sat under one, colours them again.
    followTheme(this, [this] {
        // With no view yet, or after clear, there are no segments to colour again.
        if (m_view)
            m_bar->setSegments(buildDistributionSegments(paletteOf(this), *m_view));
    });
}

void ProgressSummary::clear()
{
    // Dropping the view also stops the theme callback from rebuilding segments from stale data.
    m_view.reset();
    m_bar->reset();
}

void ProgressSummary::setView(const GameAchievementsView& view)
{
    // The copy is what the theme callback rebuilds the segments from.
    m_view = view;
    const int unlocked = countUnlockedRows(view);
    const int total = int(view.rows.size());
    m_bar->setSegments(buildDistributionSegments(paletteOf(this), view));
    // For example, 29 of 50 unlocked shows "58%".
    m_percent->setText(percentText(completionPercent(unlocked, total)));
    // The success colour needs at least one row with all of them unlocked. An empty view, 0 of 0,
    // stays in the accent colour.
    m_percent->setColorSlot(total > 0 && unlocked == total ? &AppPalette::success : &AppPalette::accent);
}

GameHeaderContent::GameHeaderContent(Container& container, int appId, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_appId(appId)
{
    // Along the bottom of the header: a row whose cover and text column are centred on
    // each other.
    auto* outer = new QVBoxLayout(this);
    // 40 px on both sides and 28 px below the row.
    outer->setContentsMargins(40, 0, 40, 28);
    outer->setSpacing(0);
    // This stretch takes all the spare height above the row and pushes the row to the header's
    // bottom edge.
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(28);
    m_cover = makeGameHeaderCover(container, appId);
    // Fixed at coverSize, the size whose double the cover image is decoded at.
    m_cover->setFixedSize(coverSize);
    row->addWidget(m_cover, 0, Qt::AlignVCenter);

    m_column = new QWidget;
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_badge = makeRunningBadge();
    column->addWidget(m_badge, 0, Qt::AlignLeft);
    m_name = new TextLabel(QString(), TypeRole::pageHeading, &AppPalette::textPrimary);
    // A long name wraps to at most two lines.
    m_name->setMaxLines(2);
    column->addWidget(m_name);
    m_countLine = new UnlockedCountLine(container, appId);
    column->addWidget(m_countLine);
    m_progress = new ProgressSummary;
    column->addWidget(m_progress);

    // Each control sits below the one above it and decides by itself whether it shows;
    // they get their parent before that, so neither ever shows as a window of its own.
    m_controls = new QWidget;
    auto* controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 4, 0, 0);
    controls->setSpacing(10);
    m_report = new ReportProblemButton(container, appId, m_controls);
    m_coverage = new CoverageRequestButton(container, appId, m_controls);
    controls->addWidget(m_report);
    controls->addWidget(m_coverage);
    column->addWidget(m_controls);
    // When either button's presence changes, the code checks again whether the controls box should
    // show.
    connect(m_report, &ReportProblemButton::presenceChanged, this, &GameHeaderContent::placeControls);
    connect(m_coverage, &CoverageRequestButton::presenceChanged, this, &GameHeaderContent::placeControls);
    row->addWidget(m_column, 1, Qt::AlignVCenter);
    outer->addLayout(row);
}

void GameHeaderContent::setContent(const QString& name, const std::optional<GameAchievementsView>& view, bool isRunning,
                                   bool hasRemaining)
{
    m_badge->setVisible(isRunning);
    if (m_name->text() != name)
        m_name->setText(name);
    m_countLine->setView(view, hasRemaining);
    // This is the same test UnlockedCountLine uses, so the count and the progress bar show and
    // hide together.
    const bool hasRows = view && !view->rows.isEmpty();
    m_progress->setVisible(hasRows);
    if (hasRows)
        m_progress->setView(*view);
    else
        m_progress->clear(); // a later view with rows starts the bar anew
    // Stored before placeControls reads it. Later presenceChanged signals run placeControls again
    // with this value.
    m_hasRemaining = hasRemaining;
    placeControls();
}

// The controls box shows only while rows remain and at least one of the two buttons is present.
void GameHeaderContent::placeControls()
{
    // Neither control showing: the row takes no space, not even its spacing.
    m_controls->setVisible(m_hasRemaining && (m_report->isPresent() || m_coverage->isPresent()));
}

GameHeroHeader::GameHeroHeader(Container& container, int appId, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("gameHeroHeader"));
    setFixedHeight(headerHeight);
    followTheme(this);
    // The art is reparented to the header but kept out of any layout, so placeHero alone sets its
    // geometry.
    m_hero = makeGameHeroImage(container, appId);
    m_hero->setParent(this);
    // Creation order sets the stacking: the fade paints over the art, and the content paints over
    // both.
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
    // When the offset has not changed, the art is not placed again.
    if (offset == m_offset)
        return;
    m_offset = offset;
    placeHero();
}

// A negative offset is clamped to 0, so the art never rises above the top. An offset of 200 puts
// the art at y 100, still at the header's full size.
void GameHeroHeader::placeHero()
{
    // Parallax: while the header scrolls away the art follows at half the speed.
    m_hero->setGeometry(0, std::max(0, m_offset) / 2, width(), height());
}

void GameHeroHeader::resizeEvent(QResizeEvent*)
{
    // On each resize the art is placed again, and the fade and content are stretched over the
    // whole header.
    placeHero();
    m_fade->setGeometry(rect());
    m_content->setGeometry(rect());
}

void HeroFade::paintEvent(QPaintEvent*)
{
    // The art fades into the page: background at 0, 0.36, 0.8 and 1 opacity.
    const QColor background = paletteOf(this).background;
    // A vertical gradient from the header's top edge to its bottom edge.
    QLinearGradient fade(0, 0, 0, height());
    // Each pair is a position along the gradient and the background's opacity at that point.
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
