#pragma once

#include "app/ui/kit/TextLabel.h"

namespace kestrovin {

// The title of the page at the current location, upper-cased, on one line; nothing
// for a location without one.
class PageTitle : public TextLabel {
    Q_OBJECT

public:
    explicit PageTitle(QWidget* parent = nullptr);

    void setLocation(const QString& location);
};

} // namespace kestrovin
