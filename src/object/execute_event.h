#pragma once

#include "host/input/handlers.h"

namespace skiff {

/// Tells the event system who listens on a scene object: the enabled components of its node, if that is active, then
/// the object's enabled host behaviours. Either takes part by deriving from the handler interfaces that it wants.
class RGUIExcuteEvent final : public host::IRGUIExecuteEvent {
public:
    void GetEventList(host::GameObject& object, host::UiEventKind kind,
                      std::vector<host::UiHandler*>& results) override;
};

}  // namespace skiff
