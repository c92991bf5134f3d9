#pragma once

namespace skiff::host {

/// SDL, curl, OpenSSL, OpenAL, libsndfile and libmpg123 are not linked into the client: SDL and curl each bring some
/// thirty libraries of their own (sound, X11, Wayland, TLS, LDAP, Kerberos), OpenSSL is large, and resolving them all
/// before `main` took most of the time that the process needed to reach it. The runtime calls their functions as usual;
/// the first call loads the library and binds every function of it.
///
/// A library that cannot be loaded ends the process with its reason, as the system's loader would have.
enum class DeferredLibrary { Sdl, Curl, OpenSsl, OpenAl, Sndfile, Mpg123 };

/// Loads it now, so that its first call does not wait; once loaded, it stays.
void LoadDeferredLibrary(DeferredLibrary library);

/// Called before any thread starts, since it sets the environment. The system's curl links a second TLS library for
/// protocols that the runtime never asks for (RTMP, LDAP), which would otherwise ready itself as soon as it is loaded:
/// some 0.7 MiB of its pages and its helpers' that no HTTP request reads. Told to wait, it is readied by the first use
/// of those protocols, which asks for that itself. HTTPS goes through OpenSSL as before.
void PostponeUnusedLibraryStartUps();

}  // namespace skiff::host
