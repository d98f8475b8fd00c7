/*
 * Keeps the attached engine view in one process-wide QPointer, which becomes null once the view is
 * destroyed; start-up reads it to hand over the root and to point the channel registry at the
 * view's channels.
 */
#include "app/startup/UiBinding.h"

#include "engine/channels/ChannelRegistry.h"
#include "engine/view/EngineView.h"

#include <stdexcept>

namespace kestrovin {

namespace {

QPointer<EngineView>& attachedView()
{
    static QPointer<EngineView> view;
    return view;
}

} // namespace

void UiBinding::attach(EngineView* view)
{
    attachedView() = view;
}

void UiBinding::ensureInitialized()
{
    EngineView* view = attachedView();
    if (!view)
        throw std::logic_error("the app library runs without an engine view");
    // The registry is replaced only when it points elsewhere, so repeated calls change nothing.
    if (ChannelRegistry::instance() != view->channels())
        ChannelRegistry::setInstance(view->channels());
}

EngineView* UiBinding::view()
{
    return attachedView();
}

void UiBinding::detachForTests()
{
    attachedView() = nullptr;
}

} // namespace kestrovin
