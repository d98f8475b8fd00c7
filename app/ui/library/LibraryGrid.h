#pragma once

#include "app/core/model/OwnedGame.h"
#include "app/ui/library/LibraryGridLayout.h"
#include "engine/async/TimerHandle.h"

#include <QAbstractScrollArea>
#include <QList>

#include <map>
#include <memory>

namespace kestrovin {

class Container;
class LibraryCard;

// The library's games as a grid of cards in one scroll area. It lays out and paints
// only the rows in view, and keeps one LibraryCard per app id for the rows in view and
// one row above and below; a card leaving that band goes with all it started. Cards
// that come into the band together are made in the same turn of the event loop, so
// their store items are asked for in shared requests. Cards are matched by app id
// when the list changes, so a hovered card stays hovered.
class LibraryGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LibraryGrid(Container& container, QWidget* parent = nullptr);
    ~LibraryGrid() override;

    void setGames(const QList<OwnedGame>& games);
    const QList<OwnedGame>& games() const { return m_games; }
    const LibraryGridLayout& gridLayout() const { return m_layout; }

    // The live cards by app id.
    const std::map<int, std::unique_ptr<LibraryCard>>& cards() const { return m_cards; }
    // The rows that have cards now, as [first, last].
    std::pair<int, int> cardRows() const { return m_band; }
    // The tile of a game's index, in viewport coordinates.
    QRectF tileInViewport(int index) const;
    // The card under a viewport point; its index through `index`.
    LibraryCard* cardAt(const QPoint& point, int* index = nullptr) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    qreal availableWidth() const;
    void relayout();
    void updateBand();
    void cardChanged(int appId);
    // The index of a card's game in the list, or -1 when it is not in the band.
    int indexInBand(int appId) const;
    void setHoveredCard(int appId);
    void keepTicking();

    Container* m_container;
    QList<OwnedGame> m_games;
    LibraryGridLayout m_layout;
    std::map<int, std::unique_ptr<LibraryCard>> m_cards;
    std::pair<int, int> m_band{0, -1};
    int m_hoveredAppId = -1;
    int m_pressedAppId = -1;
    TimerHandle m_ticker;
};

} // namespace kestrovin
