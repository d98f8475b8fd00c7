#pragma once

#include "app/sync/loader/AchievementRow.h"
#include "app/ui/shell/UnlockToastTransform.h"
#include "engine/canvas/Paragraph.h"

#include <QWidget>

namespace kestrovin {

// The card of one new unlock: a glowing `success` card with the Perfect Game mark, the
// caption "Achievement unlocked" and the achievement's name in at most two lines. It
// paints itself where the overlay's transform puts it, and takes no pointer input.
class UnlockToastCard : public QWidget {
    Q_OBJECT

public:
    explicit UnlockToastCard(QWidget* parent = nullptr);

    const AchievementRow& row() const { return m_row; }
    void setRow(const AchievementRow& row);
    void setTransform(const UnlockToastTransform& transform);
    const UnlockToastTransform& transform() const { return m_transform; }

    // The card's own box for an area `availableWidth` wide (no glow, no motion).
    QSize cardSize(int availableWidth) const;
    // Room around the box for the glow, and above it for the drop-in.
    static QMargins outerMargins();
    // Where the mark sits in the card at rest (no motion).
    QRectF iconRect() const;
    // The name as laid out: at most two lines.
    const Paragraph& nameParagraph() const { return m_name; }

    static constexpr int maxWidth = 420;
    static constexpr int dropIn = 36;
    static const QString captionText;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOutName();
    int textWidth(int cardWidth) const;

    AchievementRow m_row;
    UnlockToastTransform m_transform;
    Paragraph m_name;
};

} // namespace kestrovin
