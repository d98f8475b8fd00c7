#pragma once

#include "app/ui/kit/AppPalette.h"
#include "app/ui/kit/Icons.h"

#include <QWidget>

namespace kestrovin {

// One icon in one palette colour, as a widget of a fixed size.
class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(IconRole role, PaletteSlot colorSlot, int side = 16, QWidget* parent = nullptr);

    void setIconRole(IconRole role);
    IconRole iconRole() const { return m_role; }
    void setColorSlot(PaletteSlot slot);
    PaletteSlot colorSlot() const { return m_colorSlot; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconRole m_role;
    PaletteSlot m_colorSlot;
};

} // namespace kestrovin
