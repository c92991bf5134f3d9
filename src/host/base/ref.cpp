#include "host/base/ref.h"

#include "host/base/log.h"
#include "host/base/memory.h"
#include "host/base/ref_blocks.h"

namespace skiff {
namespace {

#ifndef __SANITIZE_ADDRESS__
RefBlocks& Blocks() {
    // Never destroyed: shared objects may still be let go of while the process exits.
    static auto& blocks = *new RefBlocks();
    return blocks;
}
#endif

}  // namespace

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
#ifdef __SANITIZE_ADDRESS__
    // Each object an allocation of its own, for the sanitizer to watch over.
    return ::operator new(size);
#else
    return Blocks().New(size);
#endif
}

void* RefCounted::operator new(std::size_t size, std::align_val_t alignment) {
    host::Memory::AddReserved(static_cast<int64_t>(size));
#ifdef __SANITIZE_ADDRESS__
    return ::operator new(size, alignment);
#else
    return Blocks().New(size, alignment);
#endif
}

void RefCounted::operator delete(void* memory, std::size_t size, std::align_val_t alignment) {
    host::Memory::AddReserved(-static_cast<int64_t>(size));
#ifdef __SANITIZE_ADDRESS__
    ::operator delete(memory, size, alignment);
#else
    Blocks().Delete(memory, size, alignment);
#endif
}

void RefCounted::operator delete(void* memory, std::size_t size) {
    host::Memory::AddReserved(-static_cast<int64_t>(size));
#ifdef __SANITIZE_ADDRESS__
    ::operator delete(memory, size);
#else
    Blocks().Delete(memory, size);
#endif
}

}  // namespace skiff
