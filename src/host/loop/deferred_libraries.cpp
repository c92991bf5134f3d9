#include "host/loop/deferred_libraries.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <span>

#if defined(__x86_64__)

// Every function of SDL, curl and OpenSSL that the runtime calls, optimised or not. A call of one that is missing here
// fails to link.
// clang-format off
#define SKIFF_SDL_FUNCTIONS(X) \
    X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_DisableScreenSaver) X(SDL_EnableScreenSaver)                  \
    X(SDL_GL_CreateContext) X(SDL_GL_DeleteContext) X(SDL_GL_GetDrawableSize) X(SDL_GL_GetProcAddress)           \
    X(SDL_GL_SetAttribute) X(SDL_GL_SetSwapInterval) X(SDL_GL_SwapWindow) X(SDL_GetClipboardText)                \
    X(SDL_GetError) X(SDL_GetNumTouchDevices) X(SDL_HasEvent) X(SDL_Init) X(SDL_IsTextInputActive)               \
    X(SDL_PollEvent) X(SDL_PumpEvents) X(SDL_Quit) X(SDL_SetClipboardText) X(SDL_SetHint)                        \
    X(SDL_SetHintWithPriority) X(SDL_SetTextInputRect) X(SDL_SetWindowSize) X(SDL_StartTextInput)                \
    X(SDL_StopTextInput) X(SDL_WasInit) X(SDL_free)

#define SKIFF_CURL_FUNCTIONS(X) \
    X(curl_easy_cleanup) X(curl_easy_escape) X(curl_easy_getinfo) X(curl_easy_init) X(curl_easy_setopt)          \
    X(curl_easy_strerror) X(curl_free) X(curl_global_init) X(curl_mime_addpart) X(curl_mime_data)                \
    X(curl_mime_filename) X(curl_mime_free) X(curl_mime_init) X(curl_mime_name) X(curl_mime_type)                \
    X(curl_multi_add_handle) X(curl_multi_info_read) X(curl_multi_init) X(curl_multi_perform)                    \
    X(curl_multi_remove_handle) X(curl_multi_setopt) X(curl_multi_wait) X(curl_slist_append)                     \
    X(curl_slist_free_all)

// Both of OpenSSL's libraries: the second is found through the first.
#define SKIFF_OPENSSL_FUNCTIONS(X) \
    X(BIO_ctrl) X(BIO_ctrl_pending) X(BIO_free) X(BIO_new_bio_pair) X(BIO_read) X(BIO_write) X(CRYPTO_free)      \
    X(ERR_clear_error) X(ERR_get_error) X(ERR_lib_error_string) X(ERR_reason_error_string) X(EVP_DecodeBlock)    \
    X(EVP_Digest) X(EVP_EncodeBlock) X(EVP_MD_fetch) X(EVP_md5) X(SSL_CTX_ctrl) X(SSL_CTX_free)                  \
    X(SSL_CTX_get_default_passwd_cb_userdata) X(SSL_CTX_get_ex_data) X(SSL_CTX_load_verify_locations)            \
    X(SSL_CTX_new) X(SSL_CTX_set_default_passwd_cb_userdata) X(SSL_CTX_set_default_verify_paths)                 \
    X(SSL_CTX_set_ex_data) X(SSL_CTX_set_options) X(SSL_accept) X(SSL_connect) X(SSL_ctrl) X(SSL_free)           \
    X(SSL_get_error) X(SSL_get_ex_data) X(SSL_get_ex_data_X509_STORE_CTX_idx) X(SSL_get_shutdown)                \
    X(SSL_get_verify_callback) X(SSL_get_verify_mode) X(SSL_new) X(SSL_read) X(SSL_set_bio) X(SSL_set_ex_data)   \
    X(SSL_set_verify) X(SSL_shutdown) X(SSL_write) X(TLS_client_method) X(TLS_method) X(TLS_server_method)       \
    X(X509_STORE_CTX_get_current_cert) X(X509_STORE_CTX_get_error_depth) X(X509_STORE_CTX_get_ex_data)           \
    X(X509_check_host) X(X509_check_ip_asc)

// OpenAL Soft mixes, libsndfile decodes WAV and libmpg123 MP3. None is needed before the first sound.
#define SKIFF_OPENAL_FUNCTIONS(X) \
    X(alBufferData) X(alBufferSubDataSOFT) X(alDeleteBuffers) X(alDeleteSources) X(alDistanceModel) X(alGenBuffers) X(alGenSources)      \
    X(alGetError) X(alGetSourcef) X(alGetSourcei) X(alListener3f) X(alListenerf) X(alListenerfv) X(alSource3f)    \
    X(alSourcePlay) X(alSourceStop) X(alSourceRewind) X(alSourcef) X(alSourcei) X(alcCloseDevice)                 \
    X(alcCreateContext) X(alcDestroyContext) X(alcGetError) X(alcGetInteger64vSOFT) X(alcGetIntegerv)             \
    X(alcIsExtensionPresent) X(alcLoopbackOpenDeviceSOFT) X(alcMakeContextCurrent) X(alcOpenDevice)               \
    X(alcRenderSamplesSOFT)

#define SKIFF_SNDFILE_FUNCTIONS(X) \
    X(sf_close) X(sf_command) X(sf_error) X(sf_open_virtual) X(sf_readf_short) X(sf_strerror) X(sf_writef_short)

#define SKIFF_MPG123_FUNCTIONS(X) \
    X(mpg123_delete) X(mpg123_format) X(mpg123_format_none) X(mpg123_getformat) X(mpg123_length) X(mpg123_new)    \
    X(mpg123_open_handle) X(mpg123_param2) X(mpg123_plain_strerror) X(mpg123_rates) X(mpg123_read)                 \
    X(mpg123_replace_reader_handle) X(mpg123_scan) X(mpg123_strerror)
// clang-format on

namespace {

struct Binding {
    const char* name;
    void** address;
};

struct DeferredSet {
    const char* soname;
    std::span<const Binding> bindings;
    std::once_flag once;
};

[[noreturn]] void Die(const char* soname, const char* reason) {
    std::fprintf(stderr, "skiff: cannot load %s: %s\n", soname, reason);
    std::_Exit(127);
}

void Bind(DeferredSet& set) {
    std::call_once(set.once, [&set] {
        void* const library = dlopen(set.soname, RTLD_LAZY | RTLD_LOCAL);
        if (!library) Die(set.soname, dlerror());
        // Looked up through the library's handle, so that a name never finds its own stub in the program.
        for (const Binding& binding : set.bindings) {
            void* const function = dlsym(library, binding.name);
            if (!function) Die(set.soname, dlerror());
            std::atomic_ref(*binding.address).store(function, std::memory_order_release);
        }
    });
}

}  // namespace

// The stubs, in assembly so that they pass any argument list on untouched, variadic ones included. Each public name
// jumps through its own address, which at first leads to a few instructions that bind the whole library and jump
// again. The binder keeps every argument register, since it runs in the middle of a call.
// clang-format off
#define SKIFF_STUB(set, name)                                  \
    asm(".text\n"                                              \
        ".globl " #name "\n"                                   \
        ".type " #name ", @function\n"                         \
        #name ":\n"                                            \
        "    jmp *skiff_bound_" #name "(%rip)\n"               \
        ".Lbind_" #name ":\n"                                  \
        "    leaq " #set "(%rip), %r11\n"                      \
        "    call skiff_bind_deferred\n"                       \
        "    jmp *skiff_bound_" #name "(%rip)\n"               \
        ".size " #name ", .-" #name "\n"                       \
        ".data\n"                                              \
        ".p2align 3\n"                                         \
        ".globl skiff_bound_" #name "\n"                       \
        ".hidden skiff_bound_" #name "\n"                      \
        "skiff_bound_" #name ":\n"                             \
        "    .quad .Lbind_" #name "\n"                         \
        ".text\n");                                            \
    extern "C" __attribute__((visibility("hidden"))) void* skiff_bound_##name;
// clang-format on

#define SKIFF_SDL_STUB(name) SKIFF_STUB(skiff_deferred_sdl, name)
#define SKIFF_CURL_STUB(name) SKIFF_STUB(skiff_deferred_curl, name)
#define SKIFF_OPENSSL_STUB(name) SKIFF_STUB(skiff_deferred_openssl, name)
#define SKIFF_OPENAL_STUB(name) SKIFF_STUB(skiff_deferred_openal, name)
#define SKIFF_SNDFILE_STUB(name) SKIFF_STUB(skiff_deferred_sndfile, name)
#define SKIFF_MPG123_STUB(name) SKIFF_STUB(skiff_deferred_mpg123, name)
#define SKIFF_BINDING(name) Binding{#name, &skiff_bound_##name},

SKIFF_SDL_FUNCTIONS(SKIFF_SDL_STUB)
SKIFF_CURL_FUNCTIONS(SKIFF_CURL_STUB)
SKIFF_OPENSSL_FUNCTIONS(SKIFF_OPENSSL_STUB)
SKIFF_OPENAL_FUNCTIONS(SKIFF_OPENAL_STUB)
SKIFF_SNDFILE_FUNCTIONS(SKIFF_SNDFILE_STUB)
SKIFF_MPG123_FUNCTIONS(SKIFF_MPG123_STUB)

// Entered by a call from a stub, with the set in r11 and the stack 16-byte aligned.
asm(".text\n"
    ".type skiff_bind_deferred, @function\n"
    "skiff_bind_deferred:\n"
    "    pushq %rdi\n"
    "    pushq %rsi\n"
    "    pushq %rdx\n"
    "    pushq %rcx\n"
    "    pushq %r8\n"
    "    pushq %r9\n"
    "    pushq %rax\n"
    "    subq $136, %rsp\n"
    "    movdqu %xmm0, 0(%rsp)\n"
    "    movdqu %xmm1, 16(%rsp)\n"
    "    movdqu %xmm2, 32(%rsp)\n"
    "    movdqu %xmm3, 48(%rsp)\n"
    "    movdqu %xmm4, 64(%rsp)\n"
    "    movdqu %xmm5, 80(%rsp)\n"
    "    movdqu %xmm6, 96(%rsp)\n"
    "    movdqu %xmm7, 112(%rsp)\n"
    "    movq %r11, %rdi\n"
    "    call skiff_bind_set\n"
    "    movdqu 0(%rsp), %xmm0\n"
    "    movdqu 16(%rsp), %xmm1\n"
    "    movdqu 32(%rsp), %xmm2\n"
    "    movdqu 48(%rsp), %xmm3\n"
    "    movdqu 64(%rsp), %xmm4\n"
    "    movdqu 80(%rsp), %xmm5\n"
    "    movdqu 96(%rsp), %xmm6\n"
    "    movdqu 112(%rsp), %xmm7\n"
    "    addq $136, %rsp\n"
    "    popq %rax\n"
    "    popq %r9\n"
    "    popq %r8\n"
    "    popq %rcx\n"
    "    popq %rdx\n"
    "    popq %rsi\n"
    "    popq %rdi\n"
    "    ret\n"
    ".size skiff_bind_deferred, .-skiff_bind_deferred\n");

namespace {

constexpr Binding kSdlBindings[] = {SKIFF_SDL_FUNCTIONS(SKIFF_BINDING)};
constexpr Binding kCurlBindings[] = {SKIFF_CURL_FUNCTIONS(SKIFF_BINDING)};
constexpr Binding kOpenSslBindings[] = {SKIFF_OPENSSL_FUNCTIONS(SKIFF_BINDING)};
constexpr Binding kOpenAlBindings[] = {SKIFF_OPENAL_FUNCTIONS(SKIFF_BINDING)};
constexpr Binding kSndfileBindings[] = {SKIFF_SNDFILE_FUNCTIONS(SKIFF_BINDING)};
constexpr Binding kMpg123Bindings[] = {SKIFF_MPG123_FUNCTIONS(SKIFF_BINDING)};

}  // namespace

// The names of the ABI, which stay while the libraries' versions move on.
extern "C" {
constinit __attribute__((visibility("hidden"))) DeferredSet skiff_deferred_sdl{"libSDL2-2.0.so.0", kSdlBindings, {}};
constinit __attribute__((visibility("hidden"))) DeferredSet skiff_deferred_curl{"libcurl.so.4", kCurlBindings, {}};
constinit __attribute__((visibility("hidden"))) DeferredSet skiff_deferred_openssl{"libssl.so.3", kOpenSslBindings, {}};
constinit __attribute__((visibility("hidden")))
DeferredSet skiff_deferred_openal{"libopenal.so.1", kOpenAlBindings, {}};
constinit __attribute__((visibility("hidden")))
DeferredSet skiff_deferred_sndfile{"libsndfile.so.1", kSndfileBindings, {}};
constinit __attribute__((visibility("hidden")))
DeferredSet skiff_deferred_mpg123{"libmpg123.so.0", kMpg123Bindings, {}};
}

extern "C" __attribute__((used, visibility("hidden"))) void skiff_bind_set(DeferredSet* set) {
    Bind(*set);
}

namespace skiff::host {

void LoadDeferredLibrary(DeferredLibrary library) {
    switch (library) {
        case DeferredLibrary::Sdl: return Bind(skiff_deferred_sdl);
        case DeferredLibrary::Curl: return Bind(skiff_deferred_curl);
        case DeferredLibrary::OpenSsl: return Bind(skiff_deferred_openssl);
        case DeferredLibrary::OpenAl: return Bind(skiff_deferred_openal);
        case DeferredLibrary::Sndfile: return Bind(skiff_deferred_sndfile);
        case DeferredLibrary::Mpg123: return Bind(skiff_deferred_mpg123);
    }
}

}  // namespace skiff::host

#else

namespace skiff::host {

// Linked as usual, and so loaded already.
void LoadDeferredLibrary(DeferredLibrary) {}

}  // namespace skiff::host

#endif

namespace skiff::host {

void PostponeUnusedLibraryStartUps() {
    // A value of the user's own stands. Where curl is linked, it has been loaded before `main`, and this comes late.
    setenv("GNUTLS_NO_IMPLICIT_INIT", "1", 0);
}

}  // namespace skiff::host
