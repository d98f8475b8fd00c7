#pragma once

#include <QWidget>

#include <QPointer>

#include <utility>
#include <vector>

class QVBoxLayout;

namespace kestrovin {

// Shows a control, or, while disabled, shows it dimmed with the forbidden cursor and
// lets no pointer or keyboard input reach it. The wrapper itself stays enabled, so the
// cursor shows and the control keeps its own look under the dimming.
class DisabledWrapper : public QWidget {
    Q_OBJECT
public:
    explicit DisabledWrapper(QWidget* control, QWidget* parent = nullptr);

    QWidget* control() const { return m_control; }
    bool isControlDisabled() const { return m_disabled; }
    void setControlDisabled(bool disabled);

    // The kit draws disabled controls at this opacity.
    static constexpr qreal disabledOpacity = 0.5;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void blockKeyboard();
    void restoreKeyboard();

    QPointer<QWidget> m_control;
    QVBoxLayout* m_layout = nullptr;
    // Lies over the control while disabled and takes every pointer event.
    QWidget* m_shield = nullptr;
    bool m_disabled = false;
    std::vector<std::pair<QPointer<QWidget>, Qt::FocusPolicy>> m_focusPolicies;
};

} // namespace kestrovin
