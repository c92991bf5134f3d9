#include "host/base/ref.h"

#include "host/base/log.h"
#include "host/base/memory.h"

namespace skiff {

void RefCounted::Destroy() {
    if (life != Life::Alive) return;
    life = Life::Destroying;

    // Freeing may drop the last reference to this very object. One that nobody holds has an owner of another kind.
    const bool isHeld = holders > 0;
    ++holders;
    RunGuarded([this] { FreeResources(); });
    life = Life::Destroyed;
    AfterDestroy();
    if (--holders == 0 && isHeld) delete this;
}

void RefCounted::Delete() {
    Destroy();
    if (holders == 0) delete this;
}

void* RefCounted::operator new(std::size_t size) {
    host::Memory::AddReserved(static_cast<int64_t>(size));
    return ::operator new(size);
}

void RefCounted::operator delete(void* memory, std::size_t size) {
    host::Memory::AddReserved(-static_cast<int64_t>(size));
    ::operator delete(memory, size);
}

}  // namespace skiff
