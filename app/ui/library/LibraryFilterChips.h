#pragma once

#include "app/core/model/LibraryFilter.h"

#include <QWidget>

namespace kestrovin {

class Container;
template<typename T>
class ChoiceGroup;

// The three library filters as one single-choice chip row: "All", "In progress" and
// "Perfect". Choosing a chip saves it as the library filter of the settings.
class LibraryFilterChips : public QWidget {
    Q_OBJECT
public:
    LibraryFilterChips(Container& container, QWidget* parent = nullptr);

    void setFilter(LibraryFilter filter);
    ChoiceGroup<LibraryFilter>* group() const { return m_group; }

    static QString labelOf(LibraryFilter filter);

private:
    ChoiceGroup<LibraryFilter>* m_group = nullptr;
};

} // namespace kestrovin
