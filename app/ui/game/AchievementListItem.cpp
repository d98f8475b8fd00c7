#include "app/ui/game/AchievementListItem.h"

#include "app/ui/game/AchievementDescription.h"
#include "app/ui/game/AchievementIcon.h"
#include "app/ui/game/AchievementMetaLine.h"
#include "app/ui/game/AchievementRowSurface.h"
#include "app/ui/game/AchievementTitleLine.h"
#include "app/ui/game/ExpandedAchievementsNotifier.h"
#include "app/ui/game/HasHint.h"
#include "app/ui/game/HowToUnlockBlock.h"
#include "app/ui/game/RowAccentColor.h"
#include "app/ui/kit/AppTheme.h"
#include "engine/async/Clock.h"
#include "engine/canvas/CubicBezier.h"
#include "engine/state/Container.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace kestrovin {

namespace {

constexpr int framePadding = 1; // the thin accent border
constexpr int rowPadding = 12;
constexpr int verticalPadding = 10;
constexpr int columnGap = 12;
// The hint block lines up with the text column.
constexpr int textIndent = rowPadding + AchievementIcon::defaultSide + columnGap;
constexpr int blockTopPadding = 12;
constexpr int blockBottomPadding = 14;

} // namespace

AchievementListItem::AchievementListItem(Container& container, qint64 appId, const AchievementRow& row, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_appId(appId)
    , m_row(row)
    , m_accent(rowAccentSlot(row))
    , m_upper(new AchievementRowSurface(this))
    , m_icon(new AchievementIcon(container, appId, row.iconName, row.unlocked))
    , m_title(new AchievementTitleLine(row))
    , m_description(new AchievementDescription(row.description.value_or(QString()), &AppPalette::textSecondary))
    , m_meta(new AchievementMetaLine(row, m_accent, false))
    , m_lower(new QWidget(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(framePadding, framePadding, framePadding, framePadding);
    frame->setSpacing(0);

    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(rowPadding, verticalPadding, rowPadding, verticalPadding);
    line->setSpacing(columnGap);
    line->addWidget(m_icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(m_title);
    column->addWidget(m_description);
    line->addLayout(column, 1);
    line->addWidget(m_meta, 0, Qt::AlignVCenter);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_upper->setContent(content);
    frame->addWidget(m_upper);

    // The lower part has no layout: its height is animated and the block inside keeps
    // its own height, anchored at the top, so the part clips it while it slides.
    m_lower->setFixedHeight(0);
    frame->addWidget(m_lower);

    followTheme(this);
    applyRow();
}

AchievementListItem::~AchievementListItem() = default;

QWidget* AchievementListItem::upperPart() const
{
    return m_upper;
}

void AchievementListItem::setRow(qint64 appId, const AchievementRow& row)
{
    if (appId == m_appId && row == m_row)
        return;
    const bool hintChanged = row.hint != m_row.hint;
    m_appId = appId;
    m_row = row;
    m_icon->setConfiguration(appId, row.iconName, row.unlocked);
    m_title->setRow(row);
    applyRow();
    if (hintChanged && m_block) {
        // The open block shows the new hint.
        delete m_block;
        m_block = nullptr;
    }
    applyExpanded();
}

void AchievementListItem::applyRow()
{
    ++m_refreshes;
    // The row is painted around its parts; assistive tools name it by its title.
    setAccessibleName(m_row.displayName);
    m_accent = rowAccentSlot(m_row);
    const QString description = m_row.description.value_or(QString());
    m_description->setText(description);
    m_description->setVisible(!description.isEmpty());
    m_description->setColorSlot(m_row.unlocked ? &AppPalette::textMuted : &AppPalette::textSecondary);
    m_meta->setValues(m_row, m_accent, m_expanded);
    m_upper->setLook(m_accent, m_row.unlocked, m_expanded);
    if (hasHint(m_row)) {
        m_upper->setOnTap([this] {
            m_container->notifier(expandedAchievementsProvider).toggleExpandedAchievement(m_row.apiName);
        });
    } else {
        m_upper->setOnTap({});
    }
    update();
}

void AchievementListItem::setOpenInSet(bool open)
{
    if (open == m_inOpenSet)
        return;
    m_inOpenSet = open;
    applyExpanded();
}

void AchievementListItem::applyExpanded()
{
    const bool expanded = m_inOpenSet && hasHint(m_row);
    if (expanded == m_expanded && (!expanded || m_block))
        return;
    ++m_refreshes;
    const bool opening = expanded && !m_expanded;
    m_expanded = expanded;
    m_meta->setValues(m_row, m_accent, m_expanded);
    m_upper->setLook(m_accent, m_row.unlocked, m_expanded);
    if (expanded) {
        if (opening && m_block) {
            // Reopened while still closing: the closed block is dropped all the same, so
            // the new one starts with its guide hidden.
            delete m_block;
            m_block = nullptr;
        }
        if (!m_block) {
            m_block = new HowToUnlockBlock(m_row, m_lower);
            m_block->installEventFilter(this);
            m_block->show();
        }
        placeBlock();
        animateLowerTo(openHeight());
    } else {
        animateLowerTo(0);
    }
    update();
}

int AchievementListItem::blockHeight() const
{
    if (!m_block)
        return 0;
    const int width = qMax(1, m_lower->width() - textIndent - rowPadding);
    return m_block->hasHeightForWidth() ? m_block->heightForWidth(width) : m_block->sizeHint().height();
}

int AchievementListItem::openHeight() const
{
    return blockHeight() + blockTopPadding + blockBottomPadding;
}

void AchievementListItem::placeBlock()
{
    if (!m_block)
        return;
    const int width = qMax(1, m_lower->width() - textIndent - rowPadding);
    m_block->setGeometry(textIndent, blockTopPadding, width, blockHeight());
}

void AchievementListItem::animateLowerTo(int height)
{
    m_fromHeight = m_lower->height();
    m_toHeight = height;
    m_transitionStart = Clock::current().monotonicMs();
    if (!m_ticker.isActive())
        m_ticker = Clock::current().periodic(std::chrono::milliseconds(16), [this] { stepTransition(); });
}

void AchievementListItem::stepTransition()
{
    const qreal t = qBound<qreal>(0, qreal(Clock::current().monotonicMs() - m_transitionStart) / transitionMs, 1);
    const qreal eased = CubicBezier::easeOut.transform(t);
    m_lower->setFixedHeight(static_cast<int>(std::lround(m_fromHeight + (m_toHeight - m_fromHeight) * eased)));
    if (t < 1)
        return;
    m_ticker.cancel();
    if (m_toHeight == 0 && m_block) {
        // Closed: the block goes, and with it whether its guide was revealed.
        delete m_block;
        m_block = nullptr;
    }
}

void AchievementListItem::followBlock()
{
    if (!m_block || !m_expanded)
        return;
    placeBlock();
    const int target = openHeight();
    if (target != m_toHeight)
        animateLowerTo(target);
}

bool AchievementListItem::eventFilter(QObject* watched, QEvent* event)
{
    // A child of the block that changes its size hint asks the block for a new layout;
    // the block's height for its width is asked again then, before that layout runs.
    if (watched == m_block && event->type() == QEvent::LayoutRequest)
        followBlock();
    return QWidget::eventFilter(watched, event);
}

void AchievementListItem::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_block)
        return;
    placeBlock();
    if (!m_expanded)
        return;
    // A new width can wrap the block over more or fewer lines: an opening transition
    // heads for the height at this width, an open row takes it at once.
    if (m_ticker.isActive())
        m_toHeight = openHeight();
    else
        m_lower->setFixedHeight(openHeight());
}

void AchievementListItem::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = paletteOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), AchievementRowSurface::tinted(palette, m_accent, m_row.unlocked, 0.04));
    painter.setPen(QPen(palette.*m_accent, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace kestrovin
