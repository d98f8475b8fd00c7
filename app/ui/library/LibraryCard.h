#pragma once

#include "app/content/ContentIndexEntry.h"
#include "app/core/model/OwnedGame.h"
#include "app/sync/progress/GameProgress.h"
#include "app/ui/library/GameImages.h"
#include "app/ui/library/ImagePainter.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QRectF>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace kestrovin {

struct AppPalette;
class Container;
class HolderWatcher;
class Paragraph;

// One tile of the library grid and everything it keeps while it is near the view:
// its hover state and cover scale, the watch on its progress, the running game and the
// content index, and its cover image with the loads and timers that image started.
// The grid makes one per app id for the rows around the view and paints through it;
// when the tile leaves that band the object goes, and all it started with it.
class LibraryCard {
public:
    static constexpr qreal cornerRadius = 10;
    static constexpr qreal hoverScale = 1.04;
    static constexpr int hoverMs = 150;

    LibraryCard(Container& container, OwnedGame game, QSize coverDecodeSize, std::function<void()> onChanged);
    ~LibraryCard();
    LibraryCard(const LibraryCard&) = delete;
    LibraryCard& operator=(const LibraryCard&) = delete;

    int appId() const { return m_game.appid; }
    const OwnedGame& game() const { return m_game; }
    void setGame(const OwnedGame& game);

    bool hovered() const { return m_hovered; }
    void setHovered(bool hovered);
    // The cover's scale now, between 1 and 1.04.
    qreal coverScale() const;
    bool isAnimating() const;

    const std::optional<GameProgress>& progress() const { return m_progress; }
    // Something unlocked, and all of it; false while the progress loads or failed.
    bool complete() const;
    bool isRunning() const { return m_running; }
    // The cover's image chain; none until the turn after the card was made.
    ImagePainter* cover() const { return m_cover.get(); }
    // The size the cover is drawn at, in device pixels: a change loads it again at the
    // new size (the image shown stays until the new one is there).
    void setCoverDecodeSize(QSize size);

    void paint(QPainter& painter, const QRectF& tile, const AppPalette& palette) const;
    // The tooltip of what lies under `point` (tile coordinates as in paint).
    QString toolTipAt(const QPointF& point, const QRectF& tile) const;

    static QRectF coverRect(const QRectF& tile);
    static QRectF detailsRect(const QRectF& tile);

private:
    void refresh();
    void startCover(GameImageContext context);
    void coverChanged();

    OwnedGame m_game;
    std::function<void()> m_onChanged;
    bool m_hovered = false;
    qreal m_scaleFrom = 1.0;
    qint64 m_scaleStartMs = 0;
    std::optional<GameProgress> m_progress;
    bool m_running = false;
    std::optional<ContentIndexEntry> m_contentEntry;
    std::unique_ptr<ImagePainter> m_cover;
    std::unique_ptr<HolderWatcher> m_watcher;
    QSize m_coverDecodeSize;
    // Tells the deferred start of the cover whether the card still lives.
    std::shared_ptr<LibraryCard*> m_alive = std::make_shared<LibraryCard*>(this);
    // The rounded cover at rest, rendered once and drawn as is until the image, the
    // size or the colours change.
    mutable QImage m_coverFrame;
    mutable bool m_coverFrameStale = true;
    mutable QColor m_coverFrameGround;
    mutable QColor m_coverFrameIcon;
    // The rounded loading box a fade starts from.
    mutable QImage m_groundFrame;
    // The text block rendered once, the same way, until the progress, the name, the
    // hover, the size or the colours change.
    mutable QImage m_detailsFrame;
    mutable bool m_detailsFrameStale = true;
    mutable QColor m_detailsFrameInk;
    mutable QColor m_detailsFrameAccent;
    // The laid-out name, kept between paints.
    mutable std::shared_ptr<Paragraph> m_name;
    mutable qreal m_nameWidth = 0;
    mutable QString m_nameText;
    mutable QColor m_nameColor;
};

} // namespace kestrovin
