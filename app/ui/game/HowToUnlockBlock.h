#pragma once

#include "app/sync/loader/AchievementRow.h"

#include <QWidget>

namespace kestrovin {

class FullGuideReveal;
class HintSection;

// The open part of a row with a hint: "HOW TO UNLOCK" with the short hint, then the
// full guide (behind a spoiler guard when it may spoil).
class HowToUnlockBlock : public QWidget {
    Q_OBJECT

public:
    explicit HowToUnlockBlock(const AchievementRow& row, QWidget* parent = nullptr);

    HintSection* shortHintSection() const { return m_shortHint; }
    FullGuideReveal* fullGuide() const { return m_fullGuide; }

private:
    HintSection* m_shortHint = nullptr;
    FullGuideReveal* m_fullGuide = nullptr;
};

} // namespace kestrovin
