#pragma once

#include "app/content/ContentIndexEntry.h"
#include "app/core/model/OwnedGame.h"
#include "app/sync/progress/GameProgress.h"

#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace kestrovin {

struct AppPalette;
class Paragraph;

// The count row under a card's bar: "12/40" (with "≈" when approximate, brighter
// while hovered), then at the right the check icon when complete, else the content
// badge.
struct CardProgressCount {
    int appId = 0;
    std::optional<GameProgress> progress;
    bool complete = false;
    bool hovered = false;
    std::optional<ContentIndexEntry> contentEntry;

    void paint(QPainter& painter, const QRectF& rect, const AppPalette& palette) const;
    QString toolTipAt(const QPointF& point, const QRectF& rect) const;
    QRectF countRect(const QRectF& rect) const;
    static QRectF iconRect(const QRectF& rect);
};

// The text block of a card: the name (two lines at most) with the percent at its
// right, the progress bar, and the count row.
struct LibraryCardDetails {
    static constexpr qreal top = 8;
    static constexpr qreal nameLines = 2;
    static constexpr qreal barTop = 45;
    static constexpr qreal countTop = 55;
    static constexpr qreal countHeight = 15;

    OwnedGame game;
    std::optional<GameProgress> progress;
    bool complete = false;
    bool hovered = false;
    std::optional<ContentIndexEntry> contentEntry;
    // The laid-out name, kept by the card between paints; made here when null.
    const Paragraph* name = nullptr;

    void paint(QPainter& painter, const QRectF& rect, const AppPalette& palette) const;
    CardProgressCount count() const;
    static QRectF countRowRect(const QRectF& rect);
    // The width the name may take beside the percent.
    static qreal nameWidth(const QRectF& rect, const std::optional<GameProgress>& progress);
};

// The laid-out name of a card.
Paragraph layoutCardName(const QString& name, qreal width, const AppPalette& palette);

} // namespace kestrovin
