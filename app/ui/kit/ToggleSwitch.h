#pragma once

#include <QWidget>

namespace kestrovin {

// Shows an on/off value as a switch and tells assistive tools its state (a check box
// that is checked or not). It takes no input: the row around it does the toggling,
// so a tap on the switch goes through to the row.
class ToggleSwitch : public QWidget {
    Q_OBJECT
public:
    explicit ToggleSwitch(bool value = false, QWidget* parent = nullptr);

    bool value() const { return m_value; }
    void setValue(bool value);

    QSize sizeHint() const override { return {36, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_value;
};

} // namespace kestrovin
