/*
 * Command line front end of the packer: it parses the options, runs Pack and turns the outcome
 * into an exit code. Notes and errors go to stderr, the summary to stdout. The code is 0 on
 * success, 1 for a PackError and 2 for bad arguments.
 */
#include "pack/error.h"
#include "pack/packer.h"

#include <fmt/core.h>
#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
    constexpr int kBadContent = 1;
    constexpr int kBadUsage = 2;

    skiff::pack::PackOptions options;
    CLI::App app("Packs a content folder into OUT/cdn and OUT/builtin.", "skiff-pack");
    app.add_option("SRC", options.source, "The content folder")->required();
    app.add_option("OUT", options.output, "Where the output goes")->required();
    app.add_option("--builtin-sources", options.builtinSources, "The runtime's own built-in sources")
        ->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A request for help also arrives as a ParseError, but exit() returns 0 for it, so it
        // counts as success.
        return app.exit(error) == 0 ? 0 : kBadUsage;
    }

    try {
        const skiff::pack::PackResult result = skiff::pack::Pack(options);
        for (const std::string& note : result.notes) fmt::print(stderr, "skiff-pack: note: {}\n", note);
        fmt::print("Packed {} files, asset version {}\n", result.fileCount, result.assetVersion);
        return 0;
    } catch (const skiff::pack::PackError& error) {
        fmt::print(stderr, "skiff-pack: {}\n", error.what());
        return kBadContent;
    }
}
