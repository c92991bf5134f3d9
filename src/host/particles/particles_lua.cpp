#include "host/lua/binding.h"
#include "host/particles/particle_system.h"

namespace skiff {

/// The host's particle system, by which scripts ask for the component; the engine's particle components drive it.
void BindHostParticles(lua::State& state) {
    lua::Class<host::ParticleSystem, host::Behaviour>(state, "OrvelEngine.ParticleSystem");
}

}  // namespace skiff
