#pragma once

#include "app/ui/kit/Icons.h"
#include "app/ui/kit/TexturedPanel.h"

class QHBoxLayout;

namespace kestrovin {

class IconView;

// A warning panel: the icon in the warning colour and, beside it, the content, which
// takes the rest of the width, on the warning background with a thin warning border.
class Callout : public TexturedPanel {
    Q_OBJECT
public:
    Callout(IconRole icon, QWidget* content, QWidget* parent = nullptr);

    IconView* iconView() const { return m_icon; }
    QWidget* calloutContent() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconView* m_icon = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace kestrovin
