#pragma once

#include "app/ui/kit/ClickableSurface.h"

namespace kestrovin {

// One row of a settings-style page: its content with a divider along the bottom. With
// a tap action the whole row is clickable and fills with the surface colour on hover;
// without one it does not react to the pointer.
class SettingsRow : public ClickableSurface {
    Q_OBJECT
public:
    explicit SettingsRow(QWidget* content = nullptr, std::function<void()> onTap = {}, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kestrovin
