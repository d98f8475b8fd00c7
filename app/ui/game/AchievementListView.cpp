#include "app/ui/game/AchievementListView.h"

#include "app/ui/game/AchievementSliverList.h"
#include "app/ui/game/ExpandedAchievementsNotifier.h"
#include "app/ui/game/GameHeroHeader.h"
#include "app/ui/game/PlayingNowNotices.h"
#include "app/ui/game/RemainingSection.h"
#include "app/ui/game/ScrollOffsetStore.h"
#include "app/ui/game/TriageGrouping.h"
#include "app/ui/kit/AnimationController.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/showcase/PerfectGameCardPreview.h"
#include "engine/state/Container.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace kestrovin {

namespace {

constexpr int sideMargin = 40;

QWidget* padded(QWidget* inner, int top, int bottom)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(sideMargin, top, sideMargin, bottom);
    layout->addWidget(inner);
    return box;
}

} // namespace

AchievementListView::AchievementListView(Container& container, int appId, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_appId(appId)
    , m_offsets(container.read(scrollOffsetsProvider))
{
    setObjectName(QStringLiteral("achievementListView"));
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    m_column = column;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new GameHeroHeader(container, appId);
    column->addWidget(m_header);
    m_localNotice = new LocalSourceNotice;
    column->addWidget(padded(m_localNotice, 8, 8));

    auto* spinner = new Spinner;
    spinner->setFixedSize(28, 28);
    m_spinner = new QWidget;
    m_spinner->setMinimumHeight(240);
    auto* spinnerLayout = new QVBoxLayout(m_spinner);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    // The spinner and the error take the rest of the page below the header, centred
    // in it.
    column->addWidget(m_spinner, 1);

    m_error = new AchievementLoadError(std::move(onRetry));
    column->addWidget(m_error, 1);
    m_noAchievements = new NoAchievementsNotice;
    column->addWidget(m_noAchievements);
    m_perfect = new PerfectGamePanel([this] { toggleShowUnlocked(); });
    column->addWidget(padded(m_perfect, 16, 16));
    m_remaining = new RemainingSection(container);
    column->addWidget(padded(m_remaining, 16, 12));
    m_allFiltered = new AllFilteredNotice;
    column->addWidget(padded(m_allFiltered, 0, 0));
    m_list = new AchievementSliverList(container);
    m_list->setInsets(QMargins(sideMargin, 0, sideMargin, 48));
    column->addWidget(m_list);
    column->addStretch(1);
    m_scroll->setWidget(content);
    // After setWidget, which turns the content's own fill on: the page's grain shows
    // under the list, not a flat window colour.
    content->setAutoFillBackground(false);

    m_reloadBar = new ReloadBar(this);
    m_reloadBar->raise();

    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &AchievementListView::scrolled);
    // A restore waits for the list's last batch of rows: before it the list is too short
    // and the offset would be clamped.
    connect(m_list, &AchievementSliverList::completed, this, [this] {
        if (std::exchange(m_restoreWhenComplete, false))
            scheduleRestore();
    });
    // A shorter list clamps the bar right after announcing its new range: that move is
    // the layout's, not the user's, and must not overwrite the stored offset.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        m_rangeChanging = true;
        QTimer::singleShot(0, this, [this] { m_rangeChanging = false; });
    });

    apply();
    // A new list state starts with every hint closed and its own scroll position.
    QTimer::singleShot(0, this, [this] { m_container->notifier(expandedAchievementsProvider).clearExpandedAchievements(); });
    scheduleRestore();
}

AchievementListView::~AchievementListView() = default;

void AchievementListView::setInput(AchievementListViewInput input)
{
    const bool firstView = !m_input.view && input.view;
    const bool same = input.view == m_input.view && input.isLoading == m_input.isLoading && input.error == m_input.error
        && input.name == m_input.name && input.isRunning == m_input.isRunning && input.hidden == m_input.hidden;
    if (same)
        return;
    m_input = std::move(input);
    apply();
    if (firstView)
        scheduleRestore();
}

void AchievementListView::apply()
{
    m_replacing = true;
    const auto& view = m_input.view;
    const bool hasRows = view && !view->rows.isEmpty();
    const int unlocked = view ? countUnlockedRows(*view) : 0;
    const bool allUnlocked = hasRows && unlocked == view->rows.size();
    const bool hasRemaining = hasRows && !allUnlocked;

    m_header->setContent(m_input.name, view, m_input.isRunning, hasRemaining);
    m_localNotice->parentWidget()->setVisible(view && view->fromDisk);
    m_spinner->setVisible(!view && !m_input.error);
    m_error->setVisible(!view && m_input.error);
    // The closing stretch keeps a short list at the top; it gives way to a body that
    // fills the page.
    m_column->setStretch(m_column->count() - 1, view ? 1 : 0);
    if (!view && m_input.error)
        m_error->setError(m_input.error);
    m_noAchievements->setVisible(view && view->rows.isEmpty());
    m_perfect->parentWidget()->setVisible(allUnlocked);
    // The card loads its art and renders, so it is made only for a game that earns it.
    if (allUnlocked && !m_cardMade) {
        m_cardMade = true;
        m_perfect->setCard(new PerfectGameCardPreview(*m_container, m_appId));
    }
    m_perfect->setShowing(m_state.showUnlocked);

    QList<AchievementRow> shown;
    bool filteredOut = false;
    if (allUnlocked && m_state.showUnlocked) {
        shown = view->rows;
        std::stable_sort(shown.begin(), shown.end(),
                         [](const AchievementRow& a, const AchievementRow& b) { return compareByGlobalPercent(a, b) < 0; });
    } else if (hasRemaining) {
        shown = groupByTriageBucket(lockedRows(*view), m_input.hidden);
        m_remaining->setContent(*view, shown, m_input.hidden);
        filteredOut = shown.isEmpty();
    }
    m_remaining->parentWidget()->setVisible(hasRemaining);
    m_allFiltered->parentWidget()->setVisible(filteredOut);
    m_list->setRows(m_appId, shown);
    m_list->setVisible(!shown.isEmpty());

    m_reloadBar->setRunning(m_input.isLoading && view.has_value());
    // The scroll bar settles with the new content in this turn's layout pass.
    QTimer::singleShot(0, this, [this] { m_replacing = false; });
}

void AchievementListView::toggleShowUnlocked()
{
    m_state.showUnlocked = !m_state.showUnlocked;
    apply();
}

void AchievementListView::scrolled(int value)
{
    m_header->setScrollOffset(value);
    if (!m_replacing && !m_rangeChanging)
        m_offsets->setOffset(m_appId, value);
}

void AchievementListView::scheduleRestore()
{
    m_replacing = true;
    // After layout: activate it now, then restore once the event loop has run the
    // scroll area's own resizing.
    if (QWidget* content = m_scroll->widget(); content && content->layout())
        content->layout()->activate();
    QTimer::singleShot(0, this, [this] { restoreScrollOffset(); });
}

void AchievementListView::restoreScrollOffset()
{
    if (!m_list->isComplete()) {
        m_restoreWhenComplete = true;
        return;
    }
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int target = int(restoredScrollOffset(*m_offsets, m_appId, bar->maximum()));
    // The clamped value is where the list goes now, not an offset to keep.
    m_replacing = true;
    if (bar->value() != target)
        bar->setValue(target);
    m_header->setScrollOffset(bar->value());
    m_replacing = false;
}

void AchievementListView::resizeEvent(QResizeEvent*)
{
    m_scroll->setGeometry(rect());
    m_reloadBar->setGeometry(0, 0, width(), 3);
}

ReloadBar::ReloadBar(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followTheme(this);
    m_sweep = new AnimationController(std::chrono::milliseconds(1200), this);
    connect(m_sweep, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    hide();
}

void ReloadBar::setRunning(bool running)
{
    if (running == isVisible())
        return;
    setVisible(running);
    if (running)
        m_sweep->repeat(false);
    else
        m_sweep->stop();
}

void ReloadBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor accent = paletteOf(this).accent;
    QColor track = accent;
    track.setAlphaF(0.2);
    painter.fillRect(rect(), track);
    // A third of the width sweeping from left to right.
    const qreal span = width() / 3.0;
    const qreal x = -span + (width() + span) * m_sweep->value();
    painter.fillRect(QRectF(x, 0, span, height()), accent);
}

} // namespace kestrovin
