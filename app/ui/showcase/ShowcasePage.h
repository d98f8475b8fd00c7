#pragma once

#include "app/core/model/OwnedGame.h"
#include "app/core/model/ShowcaseSize.h"
#include "app/ui/kit/SettingsSection.h"
#include "app/ui/kit/TexturedPanel.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

#include <optional>

namespace kestrovin {

class Container;
class HolderWatcher;
class KitButton;
class LibraryCheckSection;
class TextLabel;
template<typename T>
class ChoiceGroup;

// What the page keeps while it is open; it starts afresh each time the page opens.
struct ShowcasePageState {
    ShowcaseSize selectedSize = ShowcaseSize::fhd;
    bool creating = false;
};

// "Create showcase": busy (spinner, disabled) while a collage is made; else enabled,
// also for an empty list.
class CreateShowcaseButton : public QWidget {
    Q_OBJECT
public:
    CreateShowcaseButton(std::function<void()> onPressed, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    KitButton* button() const { return m_button; }

private:
    KitButton* m_button = nullptr;
    bool m_busy = false;
};

// The warning that a private profile's list may be incomplete.
class ShowcasePrivateNotice : public QWidget {
    Q_OBJECT
public:
    explicit ShowcasePrivateNotice(QWidget* parent = nullptr);
};

// The page of "/showcase": the platinum count, the size choice, the button that makes
// the collage, and the library check panel.
class ShowcasePage : public TexturedPanel {
    Q_OBJECT
public:
    explicit ShowcasePage(Container& container, QWidget* parent = nullptr);

    const ShowcasePageState& state() const { return m_state; }
    const QList<OwnedGame>& games() const { return m_games; }
    TextLabel* countLabel() const { return m_count; }
    ChoiceGroup<ShowcaseSize>* sizeChoices() const { return m_sizes; }
    ShowcasePrivateNotice* privateNotice() const { return m_notice; }
    CreateShowcaseButton* createButton() const { return m_create; }
    LibraryCheckSection* libraryCheckSection() const { return m_libraryCheck; }

    void selectSize(ShowcaseSize size);

    // The button's action, numbered as the page's steps: collects the covers, paints the
    // collage in a worker and shows it. Does nothing while one runs or for an empty list.
    static QCoro::Task<> createShowcase(QPointer<ShowcasePage> page, QList<OwnedGame> games);

private:
    void refresh();
    void applyState();

    Container* m_container;
    HolderWatcher* m_watcher = nullptr;
    ShowcasePageState m_state;
    QList<OwnedGame> m_games;
    TextLabel* m_count = nullptr;
    ChoiceGroup<ShowcaseSize>* m_sizes = nullptr;
    ShowcasePrivateNotice* m_notice = nullptr;
    CreateShowcaseButton* m_create = nullptr;
    LibraryCheckSection* m_libraryCheck = nullptr;
};

} // namespace kestrovin
