#pragma once

#include "app/ui/kit/StatusTone.h"
#include "engine/async/TimerHandle.h"

#include <QWidget>

namespace kestrovin {

// One short notice: the message in the tone's colour on a surface tinted with it.
class StatusToast : public QWidget {
    Q_OBJECT
public:
    StatusToast(const QString& message, StatusTone tone, QWidget* parent = nullptr);

    const QString& message() const { return m_message; }
    StatusTone tone() const { return m_tone; }
    // The expiry timer; the toast's lifetime ends its timer.
    void setExpiry(TimerHandle expiry) { m_expiry = std::move(expiry); }

    QSize sizeHint() const override;
    // The colours it paints with now.
    QColor fillColor() const;
    QColor textColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_message;
    StatusTone m_tone;
    TimerHandle m_expiry;
};

// Shows a short notice in the toast layer of the widget's root window: `success` for
// good news, `danger` for a failure, `primary` for a thank-you. Nothing shows for a
// widget outside a root.
void showStatusToast(QWidget* anyWidgetInWindow, const QString& text, StatusTone tone);

} // namespace kestrovin
