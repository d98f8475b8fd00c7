/*
 * Keeps one library tile's state and paints it. A HolderWatcher feeds progress, the running app id
 * and the content index into refresh. A hover change starts an eased scale timed by the monotonic
 * clock. The cover painter is built one event-loop turn later and reports through coverChanged.
 * Every change marks a cached frame stale and calls the owner's callback. paint then re-renders
 * the cover and details images only when they are stale or their size, pixel ratio or colours
 * differ, and otherwise blits them.
 */
#include "app/ui/library/LibraryCard.h"

#include "app/content/ContentProviders.h"
#include "app/steam/local/RunningGameHolders.h"
#include "app/sync/progress/ProgressHolders.h"
#include "app/ui/library/GameImages.h"
#include "app/ui/library/LibraryCardCover.h"
#include "app/ui/library/LibraryCardDetails.h"
#include "app/ui/library/LibraryGridLayout.h"
#include "app/ui/library/LibrarySearch.h"
#include "app/ui/kit/AppPalette.h"
#include "app/ui/kit/PlayingNowBadge.h"
#include "engine/async/Clock.h"
#include "engine/canvas/Paragraph.h"
#include "engine/canvas/CubicBezier.h"
#include "engine/state/HolderWatcher.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovin {

namespace {

// An ease-out curve: the scale moves fast at first and slows into its target; coverScale maps
// elapsed hover time through it.
const CubicBezier hoverCurve(0.0, 0.0, 0.58, 1.0);

} // namespace

LibraryCard::LibraryCard(Container& container, OwnedGame game, QSize coverDecodeSize, std::function<void()> onChanged)
    : m_game(std::move(game))
    , m_onChanged(std::move(onChanged))
{
    // The watcher runs refresh again when a holder it read changes; refreshNow runs it once now,
    // so progress, running state and content entry are set before the first paint.
    m_watcher = std::make_unique<HolderWatcher>(container, [this] { refresh(); }, nullptr);
    m_watcher->refreshNow();
    // The cover's chain (store item, image load, fade) starts at the next turn of the
    // event loop: the cards of a keystroke or a scroll step are laid out and painted
    // first, with their loading boxes. The cards made in one turn still start together,
    // so their store items are asked for in shared requests.
    m_coverDecodeSize = coverDecodeSize;
    // Only a weak pointer to m_alive is captured: if the card is destroyed before the queued call
    // runs, lock fails and the cover is never started on a dead object.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive = std::weak_ptr<LibraryCard*>(m_alive), context = gameImageContext(container, coverDecodeSize)] {
            if (const auto card = alive.lock())
                (*card)->startCover(context);
        },
        Qt::QueuedConnection);
}

void LibraryCard::startCover(GameImageContext context)
{
    // A decode size set through setCoverDecodeSize between construction and this turn wins over
    // the one captured in the context.
    context.decodeSize = m_coverDecodeSize;
    m_cover = std::make_unique<GameCover>(std::move(context), m_game.appid);
    m_cover->setOnChanged([this] { coverChanged(); });
    // Marks the cover frame stale so the next paint replaces the shared empty box with this
    // cover's own frame.
    coverChanged();
}

LibraryCard::~LibraryCard() = default;

void LibraryCard::coverChanged()
{
    // The cached cover image is rebuilt at the next paint rather than here, so several changes
    // between paints cost one render.
    m_coverFrameStale = true;
    m_onChanged();
}

void LibraryCard::setCoverDecodeSize(QSize size)
{
    m_coverDecodeSize = size;
    if (m_cover)
        m_cover->setDecodeSize(size);
}

void LibraryCard::refresh()
{
    const AsyncValue<GameProgress> progress = m_watcher->watch(gameProgressProvider(m_game.appid));
    // A failed or still-loading progress is kept as none, so complete() is false for it.
    m_progress = progress.hasValue() && !progress.hasError() ? std::optional<GameProgress>(progress.value())
                                                              : std::nullopt;
    // Only the game whose app id matches the running one gets the pulsing badge.
    m_running = runningAppIdOf(m_watcher->watch(runningAppIdProvider)) == m_game.appid;
    const QMap<int, ContentIndexEntry> entries = m_watcher->watch(contentIndexEntriesProvider);
    const auto entry = entries.constFind(m_game.appid);
    // A game missing from the content index gets no entry, and the details badge is drawn from
    // nullopt.
    m_contentEntry = entry == entries.constEnd() ? std::nullopt : std::optional<ContentIndexEntry>(*entry);
    // Progress and content entry are drawn in the details block, so its cached image must be
    // redrawn.
    m_detailsFrameStale = true;
    m_onChanged();
}

void LibraryCard::setGame(const OwnedGame& game)
{
    // An equal game changes nothing, so the grid can pass the same game on every update without a
    // repaint.
    if (game == m_game)
        return;
    m_game = game;
    m_detailsFrameStale = true;
    m_onChanged();
}

bool LibraryCard::complete() const
{
    return isCompleteProgress(m_progress);
}

void LibraryCard::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    // The scale turns back from wherever it is now.
    m_scaleFrom = coverScale();
    m_hovered = hovered;
    m_detailsFrameStale = true;
    m_scaleStartMs = Clock::current().monotonicMs();
    m_onChanged();
}

qreal LibraryCard::coverScale() const
{
    const qreal target = m_hovered ? hoverScale : 1.0;
    // Zero means hover never changed, so the card sits at its target (1.0) with no clock read.
    if (m_scaleStartMs == 0)
        return target;
    // Worked: 75 ms after a hover, t = 0.5; from 150 ms on, t = 1 and the scale is exactly the
    // target, 1.04 hovered or 1.0 not.
    const qreal t = std::clamp(qreal(Clock::current().monotonicMs() - m_scaleStartMs) / hoverMs, 0.0, 1.0);
    return m_scaleFrom + (target - m_scaleFrom) * hoverCurve.transform(t);
}

bool LibraryCard::isAnimating() const
{
    // The scale animates for hoverMs (150 ms) after each hover change.
    if (m_scaleStartMs != 0 && Clock::current().monotonicMs() - m_scaleStartMs < hoverMs)
        return true;
    // The badge of the running game pulses for as long as it shows.
    if (m_running)
        return true;
    return m_cover && m_cover->isAnimating();
}

QRectF LibraryCard::coverRect(const QRectF& tile)
{
    // The cover takes the tile minus the fixed text height at its bottom; detailsRect below is
    // that bottom strip.
    return QRectF(tile.left(), tile.top(), tile.width(), tile.height() - LibraryGridLayout::libraryCardTextHeight);
}

QRectF LibraryCard::detailsRect(const QRectF& tile)
{
    return QRectF(tile.left(), tile.bottom() - LibraryGridLayout::libraryCardTextHeight, tile.width(),
                  LibraryGridLayout::libraryCardTextHeight);
}

void LibraryCard::paint(QPainter& painter, const QRectF& tile, const AppPalette& palette) const
{
    const qreal scale = coverScale();
    const LibraryCardCover cover{m_game.appid, m_hovered, scale, m_running, m_cover.get(),
                                 m_running ? PlayingNowBadge::pulseAt(Clock::current().monotonicMs()) : 0.0};
    const QRectF coverArea = coverRect(tile);
    // Without a paint device the frames are rendered at ratio 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A fade is only drawn from cached images while the cover is unscaled.
    const std::optional<qreal> fade = scale == 1.0 && m_cover ? m_cover->fadeOverBox() : std::nullopt;
    // The cached path needs scale 1 and either a fade over the box, no cover yet, or a cover that
    // has stopped animating; any other fade or a hover scale paints directly every frame.
    if (scale == 1.0 && (fade || !m_cover || !m_cover->isAnimating())) {
        // At rest the cover is one image blitted into place: no clip path, no scaling;
        // a fade in draws that image over the rounded box, at the fade's opacity.
        const QSize pixels(int(std::ceil(coverArea.width() * ratio)), int(std::ceil(coverArea.height() * ratio)));
        // Re-rendering happens on a cover change, a new device-pixel size or ratio, or a palette
        // change in either colour the cover is drawn with.
        if (m_coverFrameStale || m_coverFrame.size() != pixels || m_coverFrame.devicePixelRatio() != ratio
            || m_coverFrameGround != palette.surfaceMuted || m_coverFrameIcon != palette.textMuted) {
            m_coverFrame = cover.renderCover(coverArea, ratio, palette);
            // The ground image is dropped with the cover image so it is rebuilt at the same size
            // and colours.
            m_groundFrame = QImage();
            m_coverFrameStale = false;
            m_coverFrameGround = palette.surfaceMuted;
            m_coverFrameIcon = palette.textMuted;
        }
        if (fade) {
            if (m_groundFrame.isNull()) {
                // A copy without a cover renders the plain rounded loading box, which renderCover
                // shares across cards.
                LibraryCardCover box = cover;
                box.cover = nullptr;
                m_groundFrame = box.renderCover(coverArea, ratio, palette);
            }
            painter.drawImage(coverArea.topLeft(), m_groundFrame);
            painter.save();
            // Multiplying keeps any opacity the owner already set on the painter.
            painter.setOpacity(painter.opacity() * *fade);
            painter.drawImage(coverArea.topLeft(), m_coverFrame);
            painter.restore();
        } else {
            painter.drawImage(coverArea.topLeft(), m_coverFrame);
        }
        // The badge is drawn live over the cached image because it pulses every frame.
        cover.paintBadge(painter, coverArea, palette);
    } else {
        // While scaling or animating the cached images are freed, so the next rest paint renders
        // them fresh.
        m_coverFrame = QImage();
        m_groundFrame = QImage();
        cover.paint(painter, coverArea, palette);
    }
    const QRectF details = detailsRect(tile);
    const QSize detailPixels(int(std::ceil(details.width() * ratio)), int(std::ceil(details.height() * ratio)));
    if (m_detailsFrameStale || m_detailsFrame.size() != detailPixels || m_detailsFrame.devicePixelRatio() != ratio
        || m_detailsFrameInk != palette.textPrimary || m_detailsFrameAccent != palette.accent) {
        const QRectF area(QPointF(0, 0), details.size());
        // The name's width shrinks when a percent is shown beside it, so it depends on the
        // progress.
        const qreal width = LibraryCardDetails::nameWidth(area, m_progress);
        // The name is laid out again only when its width, text or colour changed; hover or count
        // changes reuse it.
        if (!m_name || m_nameWidth != width || m_nameText != m_game.name || m_nameColor != palette.textPrimary) {
            m_name = std::make_shared<Paragraph>(layoutCardName(m_game.name, width, palette));
            m_nameWidth = width;
            m_nameText = m_game.name;
            m_nameColor = palette.textPrimary;
        }
        // At least 1×1 pixel, so a zero-height strip still gives a valid image to paint into.
        m_detailsFrame = QImage(detailPixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        m_detailsFrame.setDevicePixelRatio(ratio);
        m_detailsFrame.fill(Qt::transparent);
        QPainter framePainter(&m_detailsFrame);
        framePainter.setRenderHint(QPainter::Antialiasing);
        LibraryCardDetails text{m_game, m_progress, complete(), m_hovered, m_contentEntry, m_name.get()};
        text.paint(framePainter, area, palette);
        m_detailsFrameStale = false;
        m_detailsFrameInk = palette.textPrimary;
        m_detailsFrameAccent = palette.accent;
    }
    painter.drawImage(details.topLeft(), m_detailsFrame);
}

QString LibraryCard::toolTipAt(const QPointF& point, const QRectF& tile) const
{
    // The badge's hit area is grown by 3 px on each side so the small disc is easy to point at.
    if (m_running && LibraryCardCover::badgeRect(coverRect(tile)).adjusted(-3, -3, 3, 3).contains(point))
        return PlayingNowBadge::labelText;
    const QRectF row = LibraryCardDetails::countRowRect(detailsRect(tile));
    // Anywhere else the count row decides, returning an empty string where there is no tooltip.
    return CardProgressCount{m_game.appid, m_progress, complete(), m_hovered, m_contentEntry}.toolTipAt(point, row);
}

} // namespace kestrovin
