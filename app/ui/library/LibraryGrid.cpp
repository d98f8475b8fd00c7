#include "app/ui/library/LibraryGrid.h"

#include "app/ui/library/LibraryCard.h"
#include "app/ui/library/LibraryNavigation.h"
#include "app/ui/kit/AppPalette.h"
#include "app/ui/kit/AppTheme.h"
#include "engine/async/Clock.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <cmath>

namespace kestrovin {

LibraryGrid::LibraryGrid(Container& container, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_container(&container)
{
    setObjectName(QStringLiteral("libraryGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    followTheme(this, [this] { viewport()->update(); });
    m_layout = libraryGridLayout(availableWidth());
}

LibraryGrid::~LibraryGrid()
{
    // The cards go before the container's subscriptions they hold can dangle.
    m_cards.clear();
}

void LibraryGrid::setGames(const QList<OwnedGame>& games)
{
    // A refresh that leaves the list as it was (another holder changed) costs a compare.
    if (games == m_games)
        return;
    m_games = games;
    // The cards are painted, not widgets: assistive tools read the shown games, in
    // grid order, from the description, written here in one buffer.
    qsizetype length = 0;
    for (const OwnedGame& game : games)
        length += game.name.size() + 1;
    QString description;
    description.reserve(length);
    for (qsizetype i = 0; i < games.size(); ++i) {
        if (i > 0)
            description += QLatin1Char('\n');
        description += games.at(i).name;
    }
    setAccessibleDescription(description);
    relayout();
    viewport()->update();
}

int LibraryGrid::indexInBand(int appId) const
{
    // Only the cards of the band live, so a card's game is looked for there alone.
    const int count = int(m_games.size());
    const int endIndex = std::min(count, (m_band.second + 1) * m_layout.columns);
    for (int index = std::max(0, m_band.first * m_layout.columns); index < endIndex; ++index) {
        if (m_games[index].appid == appId)
            return index;
    }
    return -1;
}

qreal LibraryGrid::availableWidth() const
{
    // The whole width of the grid, whether or not the scroll bar shows: the bar sits
    // in the right inset. Laid out from the viewport, the grid would shrink when the
    // bar came, and grow when it went again.
    return contentsRect().width();
}

void LibraryGrid::relayout()
{
    m_layout = libraryGridLayout(availableWidth());
    const int content = int(std::ceil(m_layout.contentHeight(int(m_games.size()))));
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, content - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(int(m_layout.rowPitch() / 3));
    updateBand();
}

void LibraryGrid::updateBand()
{
    const int count = int(m_games.size());
    const qreal top = verticalScrollBar()->value();
    const auto [firstVisible, lastVisible] = m_layout.rowsIn(top, top + viewport()->height(), count);
    const int rows = m_layout.rowCount(count);
    std::pair<int, int> band{0, -1};
    if (lastVisible >= firstVisible)
        band = {std::max(0, firstVisible - 1), std::min(rows - 1, lastVisible + 1)};
    m_band = band;

    std::map<int, std::unique_ptr<LibraryCard>> kept;
    const int firstIndex = band.first * m_layout.columns;
    const int endIndex = std::min(count, (band.second + 1) * m_layout.columns);
    const qreal dpr = devicePixelRatioF();
    const QSize decodeSize(int(std::ceil(m_layout.tileWidth * dpr)),
                           int(std::ceil(m_layout.tileWidth * LibraryGridLayout::coverAspect * dpr)));
    // Every card new to the band is made here, in this one turn.
    for (int index = firstIndex; index < endIndex; ++index) {
        // Read through at(): the list stays shared with the page's rather than copied.
        const OwnedGame& game = m_games.at(index);
        if (auto it = m_cards.find(game.appid); it != m_cards.end()) {
            // After a resize the kept covers load again at their new drawn size.
            it->second->setCoverDecodeSize(decodeSize);
            // The list may bring the same game with another name or playtime.
            it->second->setGame(game);
            kept.insert(m_cards.extract(it));
            continue;
        }
        const int appId = game.appid;
        kept.emplace(appId, std::make_unique<LibraryCard>(*m_container, game, decodeSize, [this, appId] {
                         cardChanged(appId);
                     }));
    }
    if (m_hoveredAppId != -1 && !kept.contains(m_hoveredAppId))
        m_hoveredAppId = -1;
    m_cards.swap(kept);
    // `kept` now holds the cards that left the band; they go here.
}

QRectF LibraryGrid::tileInViewport(int index) const
{
    return m_layout.tileRect(index).translated(0, -verticalScrollBar()->value());
}

LibraryCard* LibraryGrid::cardAt(const QPoint& point, int* index) const
{
    const qreal y = point.y() + verticalScrollBar()->value();
    const int count = int(m_games.size());
    const auto [first, last] = m_layout.rowsIn(y, y + 1, count);
    if (last < first)
        return nullptr;
    for (int column = 0; column < m_layout.columns; ++column) {
        const int i = first * m_layout.columns + column;
        if (i >= count)
            break;
        if (tileInViewport(i).contains(point)) {
            const auto it = m_cards.find(m_games[i].appid);
            if (it == m_cards.end())
                return nullptr;
            if (index)
                *index = i;
            return it->second.get();
        }
    }
    return nullptr;
}

void LibraryGrid::cardChanged(int appId)
{
    if (const int index = indexInBand(appId); index >= 0)
        viewport()->update(tileInViewport(index).toAlignedRect().adjusted(-2, -2, 2, 2));
    keepTicking();
}

void LibraryGrid::keepTicking()
{
    if (m_ticker.isActive())
        return;
    m_ticker = Clock::current().periodic(Clock::Duration(16), [this] {
        bool animating = false;
        for (const auto& [appId, card] : m_cards) {
            if (card->isAnimating()) {
                animating = true;
                if (const int index = indexInBand(appId); index >= 0)
                    viewport()->update(tileInViewport(index).toAlignedRect().adjusted(-2, -2, 2, 2));
            }
        }
        if (!animating) {
            // One last frame at the resting state, then stop.
            viewport()->update();
            m_ticker.cancel();
        }
    });
}

void LibraryGrid::setHoveredCard(int appId)
{
    if (appId == m_hoveredAppId)
        return;
    if (const auto it = m_cards.find(m_hoveredAppId); it != m_cards.end())
        it->second->setHovered(false);
    m_hoveredAppId = appId;
    if (const auto it = m_cards.find(appId); it != m_cards.end())
        it->second->setHovered(true);
    viewport()->setCursor(appId == -1 ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void LibraryGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = paletteOf(this);
    const QRect dirty = event->rect();
    const qreal top = verticalScrollBar()->value();
    const int count = int(m_games.size());
    const auto [first, last] = m_layout.rowsIn(top + dirty.top(), top + dirty.bottom() + 1, count);
    for (int row = first; row <= last; ++row) {
        for (int column = 0; column < m_layout.columns; ++column) {
            const int index = row * m_layout.columns + column;
            if (index >= count)
                break;
            const QRectF tile = tileInViewport(index);
            if (!tile.intersects(dirty))
                continue;
            if (const auto it = m_cards.find(m_games.at(index).appid); it != m_cards.end())
                it->second->paint(painter, tile, palette);
        }
    }
}

void LibraryGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void LibraryGrid::scrollContentsBy(int, int)
{
    updateBand();
    viewport()->update();
}

void LibraryGrid::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        viewport()->update();
}

bool LibraryGrid::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        LibraryCard* card = cardAt(move->position().toPoint());
        setHoveredCard(card ? card->appId() : -1);
        break;
    }
    case QEvent::Leave:
        setHoveredCard(-1);
        break;
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        LibraryCard* card = press->button() == Qt::LeftButton ? cardAt(press->position().toPoint()) : nullptr;
        m_pressedAppId = card ? card->appId() : -1;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* release = static_cast<QMouseEvent*>(event);
        LibraryCard* card = release->button() == Qt::LeftButton ? cardAt(release->position().toPoint()) : nullptr;
        const int pressed = std::exchange(m_pressedAppId, -1);
        if (card && card->appId() == pressed)
            openGameFromLibrary(*m_container, this, pressed);
        return true;
    }
    case QEvent::ToolTip: {
        const auto* help = static_cast<QHelpEvent*>(event);
        int index = -1;
        LibraryCard* card = cardAt(help->pos(), &index);
        const QString text = card ? card->toolTipAt(help->pos(), tileInViewport(index)) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace kestrovin
