#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>

#include "serve/server.h"

namespace {

constexpr int kFailure = 1;
constexpr int kBadUsage = 2;

}  // namespace

int main(int argc, char** argv) {
    skiff::serve::Server::Options options{.isLogPrinted = true};
    CLI::App app("Serves packed content to the Skiff client, on loopback.", "skiff-serve");
    app.add_option("OUT", options.folder, "The output folder of skiff-pack")->required()->check(CLI::ExistingDirectory);
    app.add_option("--port", options.port, "The HTTP port; by default a free one")->check(CLI::Range(0, 65535));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : kBadUsage;
    }

    // Blocked before the server's threads start, so that they inherit the mask and the signals come to sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, signal);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        const skiff::serve::Server server(options);
        // Scripts read the query URL from this first line.
        std::printf("%s\n", server.GetQueryUrl().c_str());
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stopSignals, &signal);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "skiff-serve: %s\n", error.what());
        return kFailure;
    }
    return 0;
}
