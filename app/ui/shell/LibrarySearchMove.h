#pragma once

#include <QString>

namespace kestrovin {

class Container;
class Router;

// A change of the search box's text: the query takes the text exactly as typed, and a
// non-empty text brings the library forward so that it shows at once. An emptied box
// stays where it is.
void searchLibraryFor(Container& container, Router& router, const QString& text);

} // namespace kestrovin
