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
        // A guard that holds the keyboard focus (its button does, once pressed) would pass
        // it on as it hides, to the next control in the tab order, and the list's scroll
        // area would scroll that one into view: the page would jump away from the row just
        // pressed. The focus stays here instead, where the guide now shows.
        if (QWidget* focused = window()->focusWidget(); focused && (focused == m_guard || m_guard->isAncestorOf(focused)))
            setFocus(Qt::OtherFocusReason);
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
