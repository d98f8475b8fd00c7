/*
 * Builds the open part of an achievement row from its hint: a short-hint section, then a
 * full-guide reveal. Either part is left out when its text is absent or empty.
 */
#include "app/ui/game/HowToUnlockBlock.h"

#include "app/ui/game/FullGuideReveal.h"
#include "app/ui/game/HintSection.h"

#include <QVBoxLayout>

namespace kestrovin {

HowToUnlockBlock::HowToUnlockBlock(const AchievementRow& row, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Without a hint the block keeps only its empty layout, and both accessors return null.
    if (!row.hint)
        return;
    const QString shortHint = row.hint->shortHint.value_or(QString());
    const QString fullGuide = row.hint->fullGuide.value_or(QString());
    if (!shortHint.isEmpty()) {
        m_shortHint = new HintSection(QStringLiteral("HOW TO UNLOCK"), shortHint, this);
        layout->addWidget(m_shortHint);
    }
    if (!fullGuide.isEmpty()) {
        // Any spoiler level other than none puts the guide behind the reveal button.
        m_fullGuide = new FullGuideReveal(fullGuide, row.hint->spoilerLevel != SpoilerLevel::none, this);
        layout->addWidget(m_fullGuide);
    }
}

} // namespace kestrovin
