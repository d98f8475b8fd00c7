#include "app/ui/game/CoverageRequestedNote.h"

#include "app/ui/kit/IconView.h"
#include "app/ui/kit/TextLabel.h"

#include <QHBoxLayout>

namespace kestrovin {

CoverageRequestedNote::CoverageRequestedNote(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_label(new TextLabel(text, TypeRole::label, &AppPalette::textMuted, this))
{
    // The note takes the width it is given and wraps within it, rather than running
    // past the header's edge.
    m_label->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new IconView(IconRole::check, &AppPalette::success, 12, this), 0, Qt::AlignTop);
    layout->addWidget(m_label, 1);
}

} // namespace kestrovin
