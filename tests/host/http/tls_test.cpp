/*
 * Runs a real TLS server on the loopback address inside the test process and sends the host's HTTP
 * client to it, to see which certificates the client accepts. A request goes from `Ask` through
 * the listener to `Answer`, which does the handshake and writes one fixed reply. The CA file is
 * set on `Http` as a whole and not per request, so the order of the checks matters.
 */
#include <gmock/gmock.h>
#include <openssl/ssl.h>

#include <csignal>

#include "host/base/format.h"
#include "host/http/request.h"
#include "serve/listener.h"
#include "support/certificate.h"
#include "support/frames.h"

namespace skiff::host {
namespace {

/// Answers "ok" over TLS, with a self-signed certificate for one name.
class TlsPeer {
public:
    explicit TlsPeer(std::string_view subjectAltName) : certificate(subjectAltName) {
        // A client that refuses the certificate hangs up while we write.
        std::signal(SIGPIPE, SIG_IGN);
        SSL_CTX_use_certificate_file(context.get(), GetCertificate().c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(context.get(), certificate.GetKeyPath().c_str(), SSL_FILETYPE_PEM);
    }

    std::string GetCertificate() const { return certificate.GetPath(); }

    Ref<HttpRequest> Ask() const {
        const Ref<HttpRequest> request = HttpRequest::Get(Format("https://127.0.0.1:{0}/", listener.GetPort()));
        request->Send();
        EXPECT_TRUE(test::AwaitFrames([&] { return request->IsDone(); }));
        return request;
    }

private:
    void Answer(serve::Connection& connection) {
        const std::unique_ptr<SSL, decltype(&SSL_free)> tls(SSL_new(context.get()), &SSL_free);
        SSL_set_fd(tls.get(), connection.GetSocket());
        char request[1024];
        if (SSL_accept(tls.get()) <= 0 || SSL_read(tls.get(), request, sizeof(request)) <= 0) return;
        const std::string_view answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        SSL_write(tls.get(), answer.data(), static_cast<int>(answer.size()));
    }

    // The order of these members counts: the listener's callback uses `context`, so the listener
    // is built after it and destroyed before it.
    test::Certificate certificate;
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context{SSL_CTX_new(TLS_server_method()), &SSL_CTX_free};
    serve::Listener listener{0, [this](serve::Connection& connection) { Answer(connection); }};
};

TEST(Https, NeedsATrustedCertificateForTheRightName) {
    const TlsPeer genuine("IP:127.0.0.1");
    // No CA file has been set yet, so the self-signed certificate is refused although its name
    // fits.
    EXPECT_THAT(genuine.Ask()->GetError(), testing::HasSubstr("certificate"));
    Http::SetCaFile(genuine.GetCertificate());
    EXPECT_EQ(genuine.Ask()->GetText(), "ok");

    const TlsPeer misnamed("DNS:other.invalid");
    Http::SetCaFile(misnamed.GetCertificate());
    EXPECT_THAT(misnamed.Ask()->GetError(), testing::HasSubstr("subject name"));
}

}  // namespace
}  // namespace skiff::host
