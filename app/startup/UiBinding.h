#pragma once

#include <QPointer>

namespace kestrovin {

class EngineView;

// The app library's connection to the engine view it runs in: named channels and the
// view the root app is handed to.
class UiBinding {
public:
    // Called by the library's entry with the view that loaded it.
    static void attach(EngineView* view);
    // Makes the view's channels the ones the app talks to. Throws std::logic_error when
    // no view was attached.
    static void ensureInitialized();
    // The attached view; null before attach and after the view is gone.
    static EngineView* view();
    // Forgets the view; only tests start over.
    static void detachForTests();
};

} // namespace kestrovin
