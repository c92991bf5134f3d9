/*
 * Sets a deadline when the node is enabled and switches the node off at the first update that
 * reaches it.
 */
#include "ui/widgets/effects/delay_set_disactive.h"

#include "host/loop/time.h"
#include "object/node.h"
#include "object/runners.h"

namespace skiff {

void RGUIDelaySetDisactive::ReadInPool(int index) {
    settings = RGUIDelaySetDisactiveComDataPool::GetItem(*this, index);
}

void RGUIDelaySetDisactive::OnEnableInNodeTree() {
    // With a delay of 5, enabling at 12 gives a deadline of 17. Enabling again starts a full new
    // delay.
    timeStamp = host::Time::GetRealtimeSinceStartup() + settings.delayTime;
    RGUIRunners::AddUpdate(this);
}

void RGUIDelaySetDisactive::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
}

void RGUIDelaySetDisactive::OnUpdate() {
    if (host::Time::GetRealtimeSinceStartup() >= timeStamp) node->SetGoActive(false);
}

void RGUIDelaySetDisactive::Release() {
    settings = {};
    timeStamp = 0;
}

}  // namespace skiff
