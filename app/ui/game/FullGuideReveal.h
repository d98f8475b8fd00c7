#pragma once

#include <QWidget>

class QVBoxLayout;

namespace kestrovin {

class HintSection;
class KitButton;
class TextLabel;

// A full guide. One that may spoil the game starts behind a "Show full guide" button;
// the guide shows once it is pressed, for as long as this block lives.
class FullGuideReveal : public QWidget {
    Q_OBJECT

public:
    FullGuideReveal(const QString& guide, bool spoiler, QWidget* parent = nullptr);

    bool isRevealed() const { return m_revealed; }
    // The guide's section once it shows; null while hidden behind the button.
    HintSection* guideSection() const { return m_section; }
    KitButton* revealButton() const { return m_button; }
    // "May contain spoilers" beside the button; null once the guide shows.
    TextLabel* spoilerWarning() const { return m_warning; }

private:
    void showGuide();

    QString m_guide;
    bool m_revealed = false;
    QVBoxLayout* m_layout;
    QWidget* m_guard = nullptr;
    KitButton* m_button = nullptr;
    TextLabel* m_warning = nullptr;
    HintSection* m_section = nullptr;
};

} // namespace kestrovin
