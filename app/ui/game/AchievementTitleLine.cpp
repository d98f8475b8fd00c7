/*
 * Builds the title line as a horizontal layout: the eye icon, the name, and a trailing stretch,
 * with the tag chips inserted just before the stretch. setRow updates the eye's visibility, the
 * name's text and its colour on every call. It rebuilds the chips only when the tag list or the
 * unverified set differs from the stored copies.
 */
#include "app/ui/game/AchievementTitleLine.h"

#include "app/ui/game/AchievementTagChip.h"
#include "app/ui/kit/IconView.h"
#include "app/ui/kit/TextLabel.h"

#include <QHBoxLayout>

namespace kestrovin {

AchievementTitleLine::AchievementTitleLine(const AchievementRow& row, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_hiddenMark(new IconView(IconRole::eye, &AppPalette::textMuted, 13, this))
    , m_name(new TextLabel(row.displayName, TypeRole::rowTitle, &AppPalette::textPrimary, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    m_hiddenMark->setToolTip(QStringLiteral("Hidden achievement"));
    m_layout->addWidget(m_hiddenMark);
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A zero minimum width lets the layout give the name less than its text wants when space is
    // short.
    m_name->setMinimumWidth(0);
    m_layout->addWidget(m_name, 0);
    // The chips follow the name; the space left over goes after them.
    m_layout->addStretch(1);
    setRow(row);
}

bool AchievementTitleLine::showsHiddenMark() const
{
    // Uses isHidden rather than isVisible, so the answer holds before the line itself is shown.
    return !m_hiddenMark->isHidden();
}

void AchievementTitleLine::setRow(const AchievementRow& row)
{
    m_hiddenMark->setVisible(row.hidden);
    m_name->setText(row.displayName);
    m_name->setColorSlot(row.unlocked ? &AppPalette::textSecondary : &AppPalette::textPrimary);
    if (row.tags != m_tags || row.unverifiedTags != m_unverified || (m_chips.isEmpty() && !row.tags.isEmpty()))
        rebuildChips(row);
}

void AchievementTitleLine::rebuildChips(const AchievementRow& row)
{
    qDeleteAll(m_chips);
    m_chips.clear();
    m_tags = row.tags;
    m_unverified = row.unverifiedTags;
    for (AchievementTag tag : row.tags) {
        auto* chip = new AchievementTagChip(tag, row.unverifiedTags.contains(tag), this);
        // count() - 1 is the stretch's index, so each chip lands just before it and the chips keep
        // the row's tag order.
        m_layout->insertWidget(m_layout->count() - 1, chip, 0);
        m_chips.push_back(chip);
    }
}

} // namespace kestrovin
