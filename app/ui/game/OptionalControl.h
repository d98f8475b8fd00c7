#pragma once

#include <QWidget>

namespace kestrovin {

// A control that decides by itself whether it shows anything, and takes no space when
// it does not. The decision is applied only once the control has a parent: showing a
// widget without one would open it as a window of its own, however briefly.
class OptionalControl : public QWidget {
    Q_OBJECT
public:
    explicit OptionalControl(QWidget* parent = nullptr);

    // Whether the control shows anything (visible or not, as its parent is).
    bool isPresent() const { return m_present; }

signals:
    void presenceChanged(bool present);

protected:
    void setPresent(bool present);
    bool event(QEvent* event) override;

private:
    void applyPresence();

    bool m_present = false;
};

} // namespace kestrovin
