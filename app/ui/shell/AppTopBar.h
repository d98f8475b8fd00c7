#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;

namespace kestrovin {

class Container;
class ContentUpdateButton;
class HolderWatcher;
class PageTitle;
class Router;
class SearchClearButton;

// The bar above the page: the page title, the library search box and the content-update
// button, left to right, over a divider line. The box shows the query typed earlier
// when the bar starts; only the player's own edits change the query.
class AppTopBar : public QWidget {
    Q_OBJECT

public:
    // The container and the router must outlive the bar.
    AppTopBar(Container& container, Router& router, QWidget* parent = nullptr);

    // A change the player made to the search text.
    void onSearchChanged(const QString& text);
    // Empties the box and the query; stays on the page.
    void clearSearch();

    PageTitle* pageTitle() const { return m_title; }
    QLineEdit* searchField() const { return m_field; }
    SearchClearButton* clearButton() const { return m_clear; }
    ContentUpdateButton* contentUpdateButton() const { return m_update; }

    static constexpr int barHeight = 64;
    static const QString placeholderText;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void followLocation();
    void applyFieldColors();

    Container* m_container;
    QPointer<Router> m_router;
    HolderWatcher* m_watcher;
    PageTitle* m_title;
    QWidget* m_searchBox;
    QLineEdit* m_field;
    SearchClearButton* m_clear;
    ContentUpdateButton* m_update;
};

// Replaces the field's text without a selection, and without counting as an edit of
// the player's.
void setSearchFieldText(QLineEdit* field, const QString& text);

} // namespace kestrovin
