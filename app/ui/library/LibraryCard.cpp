#include "app/ui/library/LibraryCard.h"

#include "app/content/ContentProviders.h"
#include "app/steam/local/RunningGameHolders.h"
#include "app/sync/progress/ProgressHolders.h"
#include "app/ui/library/GameImages.h"
#include "app/ui/library/LibraryCardCover.h"
#include "app/ui/library/LibraryCardDetails.h"
#include "app/ui/library/LibraryGridLayout.h"
#include "app/ui/library/LibrarySearch.h"
#include "app/ui/shell/AppPalette.h"
#include "engine/async/Clock.h"
#include "engine/canvas/Paragraph.h"
#include "engine/canvas/CubicBezier.h"
#include "engine/state/HolderWatcher.h"

#include <QPainter>

#include <algorithm>

namespace kestrovin {

namespace {

const CubicBezier hoverCurve(0.0, 0.0, 0.58, 1.0);

} // namespace

LibraryCard::LibraryCard(Container& container, OwnedGame game, QSize coverDecodeSize, std::function<void()> onChanged)
    : m_game(std::move(game))
    , m_onChanged(std::move(onChanged))
{
    m_cover = std::make_unique<GameCover>(gameImageContext(container, coverDecodeSize), m_game.appid);
    m_cover->setOnChanged([this] { m_onChanged(); });
    m_watcher = std::make_unique<HolderWatcher>(container, [this] { refresh(); }, nullptr);
    m_watcher->refreshNow();
}

LibraryCard::~LibraryCard() = default;

void LibraryCard::refresh()
{
    const AsyncValue<GameProgress> progress = m_watcher->watch(gameProgressProvider(m_game.appid));
    m_progress = progress.hasValue() && !progress.hasError() ? std::optional<GameProgress>(progress.value())
                                                              : std::nullopt;
    m_running = runningAppIdOf(m_watcher->watch(runningAppIdProvider)) == m_game.appid;
    const QMap<int, ContentIndexEntry> entries = m_watcher->watch(contentIndexEntriesProvider);
    const auto entry = entries.constFind(m_game.appid);
    m_contentEntry = entry == entries.constEnd() ? std::nullopt : std::optional<ContentIndexEntry>(*entry);
    m_onChanged();
}

void LibraryCard::setGame(const OwnedGame& game)
{
    if (game == m_game)
        return;
    m_game = game;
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
    m_scaleStartMs = Clock::current().monotonicMs();
    m_onChanged();
}

qreal LibraryCard::coverScale() const
{
    const qreal target = m_hovered ? hoverScale : 1.0;
    if (m_scaleStartMs == 0)
        return target;
    const qreal t = std::clamp(qreal(Clock::current().monotonicMs() - m_scaleStartMs) / hoverMs, 0.0, 1.0);
    return m_scaleFrom + (target - m_scaleFrom) * hoverCurve.transform(t);
}

bool LibraryCard::isAnimating() const
{
    if (m_scaleStartMs != 0 && Clock::current().monotonicMs() - m_scaleStartMs < hoverMs)
        return true;
    return m_cover && m_cover->isAnimating();
}

QRectF LibraryCard::coverRect(const QRectF& tile)
{
    return QRectF(tile.left(), tile.top(), tile.width(), tile.height() - LibraryGridLayout::libraryCardTextHeight);
}

QRectF LibraryCard::detailsRect(const QRectF& tile)
{
    return QRectF(tile.left(), tile.bottom() - LibraryGridLayout::libraryCardTextHeight, tile.width(),
                  LibraryGridLayout::libraryCardTextHeight);
}

void LibraryCard::paint(QPainter& painter, const QRectF& tile, const AppPalette& palette) const
{
    const LibraryCardCover cover{m_game.appid, m_hovered, coverScale(), m_running, m_cover.get()};
    cover.paint(painter, coverRect(tile), palette);
    const QRectF details = detailsRect(tile);
    const qreal width = LibraryCardDetails::nameWidth(details, m_progress);
    if (!m_name || m_nameWidth != width || m_nameText != m_game.name || m_nameColor != palette.textPrimary) {
        m_name = std::make_shared<Paragraph>(layoutCardName(m_game.name, width, palette));
        m_nameWidth = width;
        m_nameText = m_game.name;
        m_nameColor = palette.textPrimary;
    }
    LibraryCardDetails text{m_game, m_progress, complete(), m_hovered, m_contentEntry, m_name.get()};
    text.paint(painter, details, palette);
}

QString LibraryCard::toolTipAt(const QPointF& point, const QRectF& tile) const
{
    const QRectF row = LibraryCardDetails::countRowRect(detailsRect(tile));
    return CardProgressCount{m_game.appid, m_progress, complete(), m_hovered, m_contentEntry}.toolTipAt(point, row);
}

} // namespace kestrovin
