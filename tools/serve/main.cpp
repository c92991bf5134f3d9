#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>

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

    if (!std::filesystem::is_directory(std::filesystem::path(options.folder) / "cdn")) {
        std::fprintf(stderr,
                     "skiff-serve: %s has no cdn folder. Serve what skiff-pack made: skiff-pack SRC OUT, then "
                     "skiff-serve OUT\n",
                     options.folder.c_str());
        return kBadUsage;
    }
    try {
        const skiff::serve::Server server(options);
        // Scripts read the query URL from this first line.
        std::printf("%s\n", server.GetQueryUrl().c_str());
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stopSignals, &signal);
    } catch (const std::exception& error) {
        // The only thing that fails here is taking the port.
        std::fprintf(stderr, "skiff-serve: %s%s\n", error.what(),
                     options.port ? ". Give another --port, or none to have a free one" : "");
        return kFailure;
    }
    return 0;
}
