#include "app/ui/game/CoverageRequestedNote.h"

#include "app/ui/kit/IconView.h"
#include "app/ui/kit/TextLabel.h"

#include <QHBoxLayout>

namespace kestrovin {

CoverageRequestedNote::CoverageRequestedNote(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_label(new TextLabel(text, TypeRole::caption, &AppPalette::textMuted, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new IconView(IconRole::check, &AppPalette::success, 12, this));
    layout->addWidget(m_label);
    layout->addStretch(1);
}

} // namespace kestrovin
