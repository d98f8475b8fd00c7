/*
 * Stacks a caption label over a body label, with no margins and 4 px between them.
 */
#include "app/ui/game/HintSection.h"

#include "app/ui/kit/TextLabel.h"

#include <QVBoxLayout>

namespace kestrovin {

// Both labels are parented to this widget before the layout exists; the layout then orders them
// caption first, text second.
HintSection::HintSection(const QString& caption, const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_caption(new TextLabel(caption, TypeRole::caption, &AppPalette::textMuted, this))
    , m_text(new TextLabel(text, TypeRole::body, &AppPalette::textPrimary, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Only the body text wraps.
    m_text->setWordWrap(true);
    layout->addWidget(m_caption);
    layout->addWidget(m_text);
}

} // namespace kestrovin
