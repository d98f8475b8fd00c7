#pragma once

#include "app/ui/kit/ClickableSurface.h"

namespace kestrovin {

// One option of a ChoiceGroup: filled with the accent and its label in the on-accent
// colour when selected, else outlined with a muted label.
class ChoiceChip : public ClickableSurface {
    Q_OBJECT
public:
    ChoiceChip(const QString& label, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    void setLabel(const QString& label);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    bool m_selected;
};

} // namespace kestrovin
