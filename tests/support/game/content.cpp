/*
 * Keeps a game's sources and packed output under one temporary folder, and serves that output. The
 * server and the search for published files both work on what packing leaves there.
 */
#include "support/game/content.h"

#include "host/base/files.h"
#include "host/base/format.h"
#include "pack/content_folder.h"
#include "pack/packer.h"

namespace skiff::test {

Content& Content::Write(std::string_view path, std::string_view text) {
    folder.Write(Format("source/{0}", path), text);
    return *this;
}

Content& Content::Generate(std::function<void(pack::Package&)> generator) {
    generators.push_back(std::move(generator));
    return *this;
}

void Content::Pack() {
    // A test that only generates has written no source file, so the folder may not exist yet.
    host::CreateFolders(GetSourceFolder());
    const auto generate = [this](pack::Package& package) {
        // The generators stay in the list, so each later pack runs them again, in the order they
        // were added.
        for (const auto& generator : generators) generator(package);
    };
    pack::PackResult result =
        pack::Pack({.source = GetSourceFolder(), .output = GetOutputFolder(), .prepare = generate});
    // Reached only when packing did not throw; after a failure the previous version and notes
    // stand.
    assetVersion = std::move(result.assetVersion);
    notes = std::move(result.notes);
}

serve::Server& Content::GetServer() {
    if (!server) server = std::make_unique<serve::Server>(serve::Server::Options{.folder = GetOutputFolder()});
    return *server;
}

std::string Content::FindPublished(std::string_view prefix, std::string_view suffix) const {
    for (const std::string& path : pack::ContentFolder(GetCdnFolder(), {}).List("", suffix))
        if (path.starts_with(prefix)) return path;
    throw std::runtime_error(Format("nothing was published as {0}*{1}", prefix, suffix));
}

}  // namespace skiff::test
