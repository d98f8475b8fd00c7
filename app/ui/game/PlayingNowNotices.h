#pragma once

#include "app/ui/kit/TexturedPanel.h"

#include <QWidget>

#include <exception>
#include <functional>

namespace kestrovin {

class KitButton;
class TextLabel;

// Shown when no game is running and none was picked: how to get one, and the way back
// to the library.
class NoGameInFocus : public QWidget {
    Q_OBJECT
public:
    explicit NoGameInFocus(QWidget* parent = nullptr);
    KitButton* openLibraryButton() const { return m_button; }

private:
    KitButton* m_button = nullptr;
};

// A failed load with nothing to show: what went wrong and a way to try again.
class AchievementLoadError : public QWidget {
    Q_OBJECT
public:
    AchievementLoadError(std::function<void()> onRetry, QWidget* parent = nullptr);
    void setError(const std::exception_ptr& error);

    TextLabel* titleLabel() const { return m_title; }
    TextLabel* messageLabel() const { return m_message; }
    KitButton* retryButton() const { return m_retry; }

private:
    TextLabel* m_title = nullptr;
    TextLabel* m_message = nullptr;
    KitButton* m_retry = nullptr;
    class IconView* m_icon = nullptr;
};

// A game without achievements.
class NoAchievementsNotice : public QWidget {
    Q_OBJECT
public:
    explicit NoAchievementsNotice(QWidget* parent = nullptr);
};

// The strip that says the list was read from Steam's files on this PC.
class LocalSourceNotice : public TexturedPanel {
    Q_OBJECT
public:
    explicit LocalSourceNotice(QWidget* parent = nullptr);
};

// Everything left is in hidden buckets.
class AllFilteredNotice : public QWidget {
    Q_OBJECT
public:
    explicit AllFilteredNotice(QWidget* parent = nullptr);
};

// A game with every achievement unlocked: the news, the game's card, and a button that
// shows or hides the whole list.
class PerfectGamePanel : public TexturedPanel {
    Q_OBJECT
public:
    PerfectGamePanel(std::function<void()> onToggle, QWidget* parent = nullptr);

    void setShowing(bool showing);
    bool isShowing() const { return m_showing; }
    KitButton* toggleButton() const { return m_toggle; }
    // The 16:9 slot the per-game card preview goes in.
    QWidget* cardSlot() const { return m_cardSlot; }
    void setCard(QWidget* card);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KitButton* m_toggle = nullptr;
    QWidget* m_cardSlot = nullptr;
    bool m_showing = false;
};

} // namespace kestrovin
