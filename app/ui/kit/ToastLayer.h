#pragma once

#include "app/ui/kit/StatusTone.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <vector>

namespace kestrovin {

class StatusToast;

// The root's layer of status toasts: it lies over the whole window without taking any
// input. Toasts stack upward from the bottom-right corner, newest at the bottom, and
// each goes after `toastDuration` on the engine clock.
class ToastLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds toastDuration{4000};
    static constexpr int margin = 24;
    static constexpr int spacing = 8;

    explicit ToastLayer(QWidget* root);

    StatusToast* show(const QString& message, StatusTone tone);
    std::vector<StatusToast*> toasts() const;

    // The layer of the window the widget is in, or none.
    static ToastLayer* of(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void expire(StatusToast* toast);
    void arrange();

    std::vector<QPointer<StatusToast>> m_toasts;
};

} // namespace kestrovin
