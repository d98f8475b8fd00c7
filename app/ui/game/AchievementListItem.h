#pragma once

#include "app/sync/loader/AchievementRow.h"
#include "app/ui/kit/AppPalette.h"
#include "engine/async/TimerHandle.h"

#include <QWidget>

namespace kestrovin {

class AchievementDescription;
class AchievementIcon;
class AchievementMetaLine;
class AchievementRowSurface;
class AchievementTitleLine;
class Container;
class HowToUnlockBlock;

// One achievement of the list: a frame in the row's accent colour around the upper part
// (icon, title line, description, meta line), which a row with a hint opens and closes
// with a tap, and the lower part, which slides open to the hint block.
class AchievementListItem : public QWidget {
    Q_OBJECT

public:
    static constexpr int transitionMs = 180;

    AchievementListItem(Container& container, qint64 appId, const AchievementRow& row, QWidget* parent = nullptr);
    ~AchievementListItem() override;

    static QString keyOf(const AchievementRow& row) { return QStringLiteral("ach-") + row.apiName; }
    QString key() const { return keyOf(m_row); }
    const AchievementRow& row() const { return m_row; }
    qint64 appId() const { return m_appId; }

    // A new value for the row; one equal to the current leaves the item untouched.
    void setRow(qint64 appId, const AchievementRow& row);
    // Whether the open-row set holds this row. The item opens only when it has a hint.
    void setOpenInSet(bool open);
    bool isExpanded() const { return m_expanded; }
    PaletteSlot accentSlot() const { return m_accent; }

    AchievementIcon* icon() const { return m_icon; }
    AchievementTitleLine* titleLine() const { return m_title; }
    AchievementDescription* description() const { return m_description; }
    AchievementMetaLine* metaLine() const { return m_meta; }
    QWidget* upperPart() const;
    QWidget* lowerPart() const { return m_lower; }
    // The open hint block; null while the row is closed.
    HowToUnlockBlock* howToUnlock() const { return m_block; }
    // How many times the item changed how it looks since it was made.
    int refreshCount() const { return m_refreshes; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyRow();
    void applyExpanded();
    void animateLowerTo(int height);
    void stepTransition();
    int blockHeight() const;
    // The lower part's height while open: the block at the part's width and its padding.
    int openHeight() const;
    void placeBlock();
    // The block's content changed (a guide revealed): it takes its new height at once and
    // the lower part follows through the transition.
    void followBlock();

    Container* m_container;
    qint64 m_appId;
    AchievementRow m_row;
    PaletteSlot m_accent;
    bool m_inOpenSet = false;
    bool m_expanded = false;
    int m_refreshes = 0;

    AchievementRowSurface* m_upper;
    AchievementIcon* m_icon;
    AchievementTitleLine* m_title;
    AchievementDescription* m_description;
    AchievementMetaLine* m_meta;
    QWidget* m_lower;
    HowToUnlockBlock* m_block = nullptr;

    // The lower part's size transition.
    qreal m_fromHeight = 0;
    qreal m_toHeight = 0;
    qint64 m_transitionStart = 0;
    TimerHandle m_ticker;
};

} // namespace kestrovin
