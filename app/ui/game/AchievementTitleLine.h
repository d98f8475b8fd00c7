#pragma once

#include "app/sync/loader/AchievementRow.h"

#include <QWidget>

class QHBoxLayout;

namespace kestrovin {

class AchievementTagChip;
class IconView;
class TextLabel;

// The first line of a row: an eye for an achievement Steam hides, the display name on
// one line, then a chip per tag in the row's order.
class AchievementTitleLine : public QWidget {
    Q_OBJECT

public:
    explicit AchievementTitleLine(const AchievementRow& row, QWidget* parent = nullptr);

    // Takes a new value of the row, touching only what changed.
    void setRow(const AchievementRow& row);

    TextLabel* nameLabel() const { return m_name; }
    bool showsHiddenMark() const;
    QList<AchievementTagChip*> chips() const { return m_chips; }

private:
    void rebuildChips(const AchievementRow& row);

    QHBoxLayout* m_layout;
    QWidget* m_hiddenMark;
    TextLabel* m_name;
    QList<AchievementTagChip*> m_chips;
    QList<AchievementTag> m_tags;
    QSet<AchievementTag> m_unverified;
};

} // namespace kestrovin
