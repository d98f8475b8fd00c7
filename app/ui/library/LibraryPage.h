#pragma once

#include "app/ui/library/LibraryPageState.h"

#include <QWidget>

#include <memory>

class QStackedLayout;

namespace kestrovin {

class Container;
class HolderWatcher;
class LibraryBody;
class LibraryCompletionWatch;
class LibraryHeader;
class LibraryMessage;
class LinkSteamAccountNotice;

// The page of "/library": every game of the account's library as cards, under a
// header with the count and the filter chips, narrowed by the top bar's search and
// the chosen filter. It keeps nothing of its own: each change of the holders it
// watches is reconciled into the widgets it already has.
class LibraryPage : public QWidget {
    Q_OBJECT
public:
    explicit LibraryPage(Container& container, QWidget* parent = nullptr);
    ~LibraryPage() override;

    LibraryPageState state() const { return m_state; }
    LibraryHeader* header() const { return m_header; }
    LibraryBody* body() const { return m_body; }
    LibraryMessage* failure() const { return m_failure; }
    QWidget* current() const;

private:
    void refresh();

    HolderWatcher* m_watcher = nullptr;
    QStackedLayout* m_stack = nullptr;
    LinkSteamAccountNotice* m_notice = nullptr;
    QWidget* m_loading = nullptr;
    LibraryMessage* m_failure = nullptr;
    QWidget* m_list = nullptr;
    LibraryHeader* m_header = nullptr;
    LibraryBody* m_body = nullptr;
    LibraryPageState m_state = LibraryPageState::loading;
    std::unique_ptr<LibraryCompletionWatch> m_completion;
};

} // namespace kestrovin
