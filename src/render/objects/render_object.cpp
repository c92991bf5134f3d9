/*
 * Implements what render objects share: a lazily read name, owned or borrowed host objects, and
 * memory figures that are passed to the object's account.
 */
#include "render/objects/render_object.h"

#include "core/system_infos.h"
#include "host/scene/object.h"

namespace skiff {
namespace {

/// The name of an object that has not been given one, nor asked its host object.
constexpr std::string_view kUnreadName = "s";

int sInstanceId = 0;

}  // namespace

RObject::RObject(RObjectType objectType) : objectType(objectType), instanceId(++sInstanceId), m_name(kUnreadName) {}

// The host name is copied on first use, so a later renaming of the host object itself goes
// unnoticed.
const std::string& RObject::GetName() const {
    if (m_name == kUnreadName) {
        if (const host::Object* hostObject = GetHostObject()) m_name = hostObject->GetName();
    }
    return m_name;
}

void RObject::SetName(std::string_view name) {
    m_name = name;
    if (!SystemInfos::GetIsDebugMode()) return;
    if (host::Object* hostObject = GetHostObject()) hostObject->SetName(m_name);
}

void RObject::Borrow(host::Object& hostObject) {
    isUnsafeHostObj = true;
    hostObject.SetDependant(this);
}

void RObject::LetGoOf(host::Object* hostObject) {
    if (!hostObject) return;
    if (!isUnsafeHostObj) {
        hostObject->Destroy();
    } else if (hostObject->GetDependant() == this) {
        // Another wrapper may have become the dependant since; its link must stay.
        hostObject->SetDependant(nullptr);
    }
}

void RObject::CountUpload(int size, bool keepsCpuCopy, MemoryTag tag) {
    CountUpload(size, keepsCpuCopy);
    memoryTag = tag;
    account.SetTaggedMem(tag, size);
}

// Replaces the earlier figures instead of adding to them: 4096 bytes without a CPU copy give 4096
// graphic and 0 native.
void RObject::CountUpload(int size, bool keepsCpuCopy) {
    graphicMem = size;
    nativeMem = keepsCpuCopy ? size : 0;
    account.SetGraphicMem(graphicMem);
    account.SetNativeMem(nativeMem);
}

void RObject::FreeResources() {
    OnDestroy();
    account.Close();
}

}  // namespace skiff
