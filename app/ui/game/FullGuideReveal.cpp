#include "app/ui/game/FullGuideReveal.h"

#include "app/ui/game/HintSection.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrovin {

FullGuideReveal::FullGuideReveal(const QString& guide, bool spoiler, QWidget* parent)
    : QWidget(parent)
    , m_guide(guide)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    if (!spoiler) {
        showGuide();
        return;
    }
    m_guard = new QWidget(this);
    auto* row = new QHBoxLayout(m_guard);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_button = new KitButton(QStringLiteral("Show full guide"), KitButtonLook::outline, KitButtonSize::small, m_guard);
    m_button->setIconRole(IconRole::eye);
    row->addWidget(m_button);
    // Fine print in the small mono face, as written (not upper-cased like its labels).
    m_warning = new TextLabel(QStringLiteral("May contain spoilers"), TypeRole::label, &AppPalette::textMuted, m_guard);
    m_warning->setKeepsCase(true);
    row->addWidget(m_warning);
    row->addStretch(1);
    m_layout->addWidget(m_guard);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        m_revealed = true;
        showGuide();
    });
}

void FullGuideReveal::showGuide()
{
    if (m_guard) {
        m_guard->hide();
        m_guard->deleteLater();
        m_guard = nullptr;
        m_button = nullptr;
        m_warning = nullptr;
    }
    m_section = new HintSection(QStringLiteral("HOW TO UNLOCK"), m_guide, this);
    m_layout->addWidget(m_section);
    updateGeometry();
}

} // namespace kestrovin
