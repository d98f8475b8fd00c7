#pragma once

#include "app/ui/kit/AppPalette.h"
#include "app/ui/kit/ClickableSurface.h"

namespace kestrovin {

// The upper part of an achievement row: its background (tinted with the row's accent
// for a locked row), the hover highlight, and a bottom border in the accent while the
// row is open.
class AchievementRowSurface : public ClickableSurface {
    Q_OBJECT

public:
    explicit AchievementRowSurface(QWidget* parent = nullptr);

    void setLook(PaletteSlot accent, bool unlocked, bool expanded);

    // The row background with a share of the accent mixed in.
    static QColor tinted(const AppPalette& palette, PaletteSlot accent, bool unlocked, qreal share);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaletteSlot m_accent = &AppPalette::border;
    bool m_unlocked = false;
    bool m_expanded = false;
};

} // namespace kestrovin
