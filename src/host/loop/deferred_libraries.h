#pragma once

namespace skiff::host {

/// SDL and curl are not linked into the client: each brings some thirty libraries of its own (sound, X11, Wayland,
/// TLS, LDAP, Kerberos), and resolving them all before `main` took most of the time that the process needed to reach
/// it. The runtime calls their functions as usual; the first call loads the library and binds every function of it.
///
/// A library that cannot be loaded ends the process with its reason, as the system's loader would have.
enum class DeferredLibrary { Sdl, Curl };

/// Loads it now, so that its first call does not wait; once loaded, it stays.
void LoadDeferredLibrary(DeferredLibrary library);

}  // namespace skiff::host
