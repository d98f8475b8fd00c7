#pragma once

#include "app/ui/kit/Icons.h"
#include "app/ui/kit/KitButtonColors.h"
#include "app/ui/kit/KitButtonLook.h"
#include "app/ui/kit/KitButtonSize.h"
#include "engine/async/TimerHandle.h"

#include <QAbstractButton>

#include <optional>

namespace kestrovin {

// The kit's button: square corners, a thin border, the label in the sans family, in
// one of five looks and two sizes. It shows the pointing hand, or the forbidden cursor
// while disabled; while busy a spinner takes the place of its icon.
class KitButton : public QAbstractButton {
    Q_OBJECT
public:
    KitButton(const QString& text, KitButtonLook look, KitButtonSize size = KitButtonSize::regular,
              QWidget* parent = nullptr);

    KitButtonLook look() const { return m_look; }
    KitButtonSize buttonSize() const { return m_size; }
    void setLook(KitButtonLook look);

    void setIconRole(std::optional<IconRole> role);
    std::optional<IconRole> iconRole() const { return m_iconRole; }

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

    bool isHovered() const { return m_hovered; }

    // The colours the button paints with now (hover and focus applied).
    QColor currentFill() const;
    QColor currentLabelColor() const;
    QColor currentBorder() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    KitButtonColors colors() const;
    QFont labelFont() const;
    qreal iconSide() const;
    bool showsIconSlot() const { return m_iconRole.has_value() || m_busy; }
    void updateCursor();

    KitButtonLook m_look;
    KitButtonSize m_size;
    std::optional<IconRole> m_iconRole;
    bool m_busy = false;
    bool m_hovered = false;
    TimerHandle m_spinnerTicker;
};

} // namespace kestrovin
