#pragma once

#include "app/content/ContentIndexEntry.h"

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;

namespace kestrovin {

struct AppPalette;
class Container;
class HolderWatcher;

// A small icon that says curated content exists for a game: a hint icon in the
// warning colour when the game has hints, else a tag icon in the muted text colour;
// nothing at all (zero size) for a game outside the content index. Circled (in the
// game header) it sits on a translucent circle of the page background.
class ContentBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal defaultSize = 13;

    ContentBadge(Container& container, int appId, bool circled, QWidget* parent = nullptr);
    ~ContentBadge() override;

    QSize sizeHint() const override;
    const std::optional<ContentIndexEntry>& entry() const { return m_entry; }

    // The badge's painting and tooltip, shared with the library cards.
    static void paint(QPainter& painter, const QRectF& rect, const std::optional<ContentIndexEntry>& entry,
                      bool circled, const AppPalette& palette);
    static QString toolTipFor(const std::optional<ContentIndexEntry>& entry);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    int m_appId;
    bool m_circled;
    std::optional<ContentIndexEntry> m_entry;
    HolderWatcher* m_watcher = nullptr;
};

} // namespace kestrovin
