#pragma once

#include <QObject>

#include <memory>

namespace kestrovin {

// Whether the operating system's appearance is dark, and a signal when that changes
// while the program runs. One variant per platform.
class SystemAppearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SystemAppearance() override = default;

    virtual bool isDark() const = 0;

    // The platform's variant.
    static std::unique_ptr<SystemAppearance> create();

signals:
    void changed();
};

} // namespace kestrovin
