#include "host/loop/deferred_libraries.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <memory>

namespace skiff::host {
namespace {

#if defined(__x86_64__)

struct CurlFree {
    void operator()(char* text) const { curl_free(text); }
};

std::string Escape(const char* text) {
    const std::unique_ptr<char, CurlFree> escaped(curl_easy_escape(nullptr, text, 0));
    return escaped ? escaped.get() : "(null)";
}

// Each test runs in a process of its own, so the first call here is the one that loads curl and binds it.
TEST(DeferredLibraries, TheFirstCallBindsTheLibraryAndKeepsItsArguments) {
    // The stub lies with the host layer's own code, in the program or in the library that holds the host layer.
    Dl_info stub{};
    Dl_info host{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&curl_easy_escape), &stub), 0);
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&LoadDeferredLibrary), &host), 0);
    EXPECT_EQ(std::filesystem::canonical(stub.dli_fname), std::filesystem::canonical(host.dli_fname))
        << "the program calls curl directly, so nothing here is deferred";

    EXPECT_EQ(Escape("a b/\xC3\xBC"), "a%20b%2F%C3%BC");
    EXPECT_EQ(Escape("plain"), "plain");
    LoadDeferredLibrary(DeferredLibrary::Curl);
    EXPECT_EQ(Escape("100%"), "100%25");
}

TEST(DeferredLibraries, VariadicCallsPassEveryKindOfArgument) {
    LoadDeferredLibrary(DeferredLibrary::Curl);
    CURL* const handle = curl_easy_init();
    ASSERT_NE(handle, nullptr);
    constexpr long kTimeout = 7;
    EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_URL, "http://127.0.0.1:1/a"), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_TIMEOUT, kTimeout), CURLE_OK);
    char* url = nullptr;
    EXPECT_EQ(curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url), CURLE_OK);
    EXPECT_STREQ(url, "http://127.0.0.1:1/a");
    EXPECT_STREQ(curl_easy_strerror(CURLE_COULDNT_CONNECT), "Couldn't connect to server");
    curl_easy_cleanup(handle);
}

#endif

}  // namespace
}  // namespace skiff::host
