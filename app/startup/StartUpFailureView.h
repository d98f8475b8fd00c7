#pragma once

#include "app/core/WindowBounds.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace kestrovin {

// Shows why start-up failed in the window the app was to run in, in the theme the saved
// settings ask for, and shows that window where the main window would have gone when
// start-up had not placed it yet. Never throws.
QCoro::Task<> showStartUpFailure(QString reason);

// Puts a window not shown yet where window placement would: at its saved bounds fitted
// to today's displays, else at the default size centred on the primary display.
void placeLikeTheMainWindow(QWidget* window, const std::optional<WindowBounds>& savedBounds);

} // namespace kestrovin
