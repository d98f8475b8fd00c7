/*
 * Builds what sits above the remaining rows: the missable warning, the header with its count and
 * expand/collapse toggle, and the bucket chips. RemainingSection::setContent derives all three
 * again from the view and the visible rows on each call. The header also listens to the
 * container's shared set of expanded achievements, so its toggle follows rows opened or closed
 * anywhere. Pressing the toggle writes back to that set through its notifier and never touches
 * rows directly. Chip clicks likewise go to the hidden-bucket holder's notifier.
 */
#include "app/ui/game/RemainingSection.h"

#include "app/ui/game/ExpandedAchievementsNotifier.h"
#include "app/ui/game/HasHint.h"
#include "app/ui/game/HiddenTriageBuckets.h"
#include "app/ui/game/TriageFilterChips.h"
#include "app/ui/game/TriageText.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/IconView.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/TextLabel.h"
#include "engine/state/Container.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrovin {

MissableWarning::MissableWarning(QWidget* parent)
    : TexturedPanel(&AppPalette::missableBackground, parent)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    row->addWidget(new IconView(IconRole::alert, &AppPalette::tagMissable, 20), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    m_count = new TextLabel(QString(), TypeRole::rowTitle, &AppPalette::tagMissable);
    auto* explanation = new TextLabel(missableWarningText, TypeRole::body, &AppPalette::textPrimary);
    explanation->setWordWrap(true);
    // Fine print in the small mono face, as written (not upper-cased like its labels).
    m_unverified = new TextLabel(QString(), TypeRole::label, &AppPalette::textMuted);
    m_unverified->setKeepsCase(true);
    m_unverified->setWordWrap(true);
    column->addWidget(m_count);
    column->addWidget(explanation);
    column->addWidget(m_unverified);
    row->addLayout(column, 1);
    setContent(content);
}

void MissableWarning::setCounts(MissableCounts counts)
{
    m_count->setText(missableCountText(counts.missable));
    // With no unverified missables the fine print is both emptied and hidden, so it leaves no
    // blank line under the explanation.
    m_unverified->setText(counts.unverified > 0 ? missableUnverifiedText(counts.unverified) : QString());
    m_unverified->setVisible(counts.unverified > 0);
}

void MissableWarning::paintEvent(QPaintEvent* event)
{
    TexturedPanel::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(paletteOf(this).tagMissable, 1));
    // A 1 px border in the missable colour, inset half a pixel so it lands on whole pixels inside
    // the panel.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

RemainingHeader::RemainingHeader(Container& container, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_label = new TextLabel(QString(), TypeRole::label, &AppPalette::textMuted);
    m_toggle = new KitButton(QStringLiteral("EXPAND ALL"), KitButtonLook::outline, KitButtonSize::small);
    row->addWidget(m_label, 1);
    row->addWidget(m_toggle);
    connect(m_toggle, &QAbstractButton::clicked, this, &RemainingHeader::pressed);
    m_openRows = container.listen(
        expandedAchievementsProvider,
        [this](const QSet<QString>& open) {
            // The header keeps its own copy of the open set, so refreshToggle can run again from
            // setRemaining without asking the container.
            m_open = open;
            refreshToggle();
        },
        true);
}

RemainingHeader::~RemainingHeader()
{
    // The open set outlives every list: its listener must not call into a header that is gone.
    m_openRows.close();
}

void RemainingHeader::setRemaining(int remaining, QStringList hintIds)
{
    m_label->setText(remainingLabelText(remaining));
    // New hint ids are compared with the last open set that arrived from the listener.
    m_hintIds = std::move(hintIds);
    refreshToggle();
}

void RemainingHeader::refreshToggle()
{
    // With no hint ids the toggle is hidden. The isEmpty check on the next lines is still needed,
    // because all_of over an empty range is true.
    m_toggle->setVisible(!m_hintIds.isEmpty());
    const bool allExpanded = std::all_of(m_hintIds.cbegin(), m_hintIds.cend(), [this](const QString& id) { return m_open.contains(id); });
    // Example: with hints {a, b} and open {a} the button reads EXPAND ALL; with open {a, b, c} it
    // reads COLLAPSE ALL.
    m_toggle->setText(allExpanded && !m_hintIds.isEmpty() ? QStringLiteral("COLLAPSE ALL") : QStringLiteral("EXPAND ALL"));
}

void RemainingHeader::pressed()
{
    auto& expanded = m_container->notifier(expandedAchievementsProvider);
    // The action is chosen from the text the button shows, so a press always does what the label
    // said at that moment.
    if (m_toggle->text() == QStringLiteral("COLLAPSE ALL"))
        expanded.clearExpandedAchievements();
    else
        expanded.expandAllAchievements(m_hintIds);
}

RemainingSection::RemainingSection(Container& container, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_warning = new MissableWarning;
    m_header = new RemainingHeader(container);
    m_chips = new TriageFilterChips(
        [&container](TriageBucket bucket) { container.notifier(hiddenTriageBucketsProvider).toggleHiddenTriageBucket(bucket); });
    column->addWidget(m_warning);
    column->addWidget(m_header);
    column->addWidget(m_chips);
}

void RemainingSection::setContent(const GameAchievementsView& view, const QList<AchievementRow>& grouped,
                                  const QSet<TriageBucket>& hidden)
{
    // The counts come from the locked rows of the whole view, not from grouped, so rows in hidden
    // buckets still count toward the warning and the chips.
    const QList<AchievementRow> locked = lockedRows(view);
    const std::map<TriageBucket, int> counts = countByTriageBucket(locked);
    const MissableCounts missables = countMissables(locked);
    m_warning->setVisible(missables.missable > 0);
    // Counts are written only while the warning is shown; a hidden warning keeps its old texts.
    if (missables.missable > 0)
        m_warning->setCounts(missables);

    QStringList hintIds;
    // Hint ids come only from visible rows, so expanding all opens only what the user can see.
    for (const AchievementRow& row : grouped) {
        if (hasHint(row))
            hintIds.append(row.apiName);
    }
    m_header->setRemaining(countRemainingRows(view), hintIds);

    m_chips->setCounts(counts, hidden);
    // The chips show when at least two buckets have rows, or when nothing is visible. Example: if
    // all locked rows share one bucket the chips are hidden; once that bucket is hidden, grouped
    // is empty and the chips come back so it can be shown again.
    m_chips->setVisible(counts.size() >= 2 || grouped.isEmpty());
}

} // namespace kestrovin
