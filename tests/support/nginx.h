#pragma once

#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "host/base/files.h"
#include "host/base/format.h"

namespace skiff::test {

/// A real web server for a folder, on loopback. It ends with this object, or with this process.
class Nginx {
public:
    /// Its own files go into `workFolder`. With a certificate and key there ("cert.pem", "key.pem") it speaks HTTPS.
    Nginx(const std::string& root, const std::string& workFolder) {
        // A port found free stays free only until another process binds it or takes it for a connection of its own;
        // nginx then fails to listen and ends, and starts again on another.
        for (int attempt = 1; !TryStart(root, workFolder); ++attempt)
            if (attempt == kAttempts) throw std::runtime_error("nginx did not start");
    }
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;
    ~Nginx() {
        kill(process, SIGKILL);
        waitpid(process, nullptr, 0);
    }

    /// Writes a key and a self-signed certificate for "localhost" into a work folder.
    static void MakeCertificate(const std::string& workFolder) {
        const std::string command = Format(
            "cd '{0}' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
            "-subj /CN=localhost -addext subjectAltName=DNS:localhost -keyout key.pem -out cert.pem 2>/dev/null",
            workFolder);
        if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl made no certificate");
    }

    int GetPort() const { return port; }

private:
    static constexpr std::string_view kSecure = " ssl; ssl_certificate cert.pem; ssl_certificate_key key.pem;";
    static constexpr std::string_view kConfig = R"(
        daemon off; master_process off; pid nginx.pid;
        events {{}}
        http {{
            access_log off; sendfile on; tcp_nopush on;
            client_body_temp_path t; proxy_temp_path t; fastcgi_temp_path t; uwsgi_temp_path t; scgi_temp_path t;
            server {{ listen 127.0.0.1:{0}{2} root {1}; }}
        }})";

    static constexpr int kAttempts = 5;

    bool TryStart(const std::string& root, const std::string& workFolder) {
        port = FindFreePort();
        const bool isSecure = host::FileExists(workFolder + "/cert.pem");
        const std::string config = workFolder + "/nginx.conf";
        const std::string pidFile = workFolder + "/nginx.pid";
        host::RemoveFile(pidFile);
        host::WriteTextFile(config, Format(kConfig, port, root, isSecure ? kSecure : ";"));
        process = fork();
        if (process == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            execl("/usr/sbin/nginx", "nginx", "-p", workFolder.c_str(), "-c", config.c_str(), "-e", "stderr", nullptr);
            _exit(EXIT_FAILURE);
        }
        // nginx writes its pid file once it listens; until then a connection could reach whoever else holds the port.
        while (!host::FileExists(pidFile)) {
            if (waitpid(process, nullptr, WNOHANG) != 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    /// A port that is free now, from a socket bound to any for a moment.
    static int FindFreePort() {
        sockaddr_in address{AF_INET, 0, {htonl(INADDR_LOOPBACK)}, {}};
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        socklen_t size = sizeof address;
        const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
        const bool isBound = bind(descriptor, generic, size) == 0 && getsockname(descriptor, generic, &size) == 0;
        close(descriptor);
        if (!isBound) throw std::runtime_error("no port is free");
        return ntohs(address.sin_port);
    }

    int port = 0;
    pid_t process = 0;
};

}  // namespace skiff::test
