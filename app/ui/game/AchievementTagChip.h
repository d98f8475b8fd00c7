#pragma once

#include "app/core/model/AchievementTag.h"

#include <QWidget>

namespace kestrovin {

// A curated tag of a row: its label in small upper-case mono text inside a thin border,
// both in the tag's colour; a tag whose value is not yet verified shows a small warning
// marker before the label.
class AchievementTagChip : public QWidget {
    Q_OBJECT

public:
    AchievementTagChip(AchievementTag tag, bool unverified, QWidget* parent = nullptr);

    AchievementTag tag() const { return m_tag; }
    bool isUnverified() const { return m_unverified; }
    // "Missable", "NG+", ... as written; shown upper-cased.
    static QString label(AchievementTag tag);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont chipFont() const;

    AchievementTag m_tag;
    bool m_unverified;
};

} // namespace kestrovin
