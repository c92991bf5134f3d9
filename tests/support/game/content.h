#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "serve/server.h"
#include "support/temp_folder.h"

namespace skiff::pack {
class Package;
}

namespace skiff::test {

/// A small game made for one test, packed by the real packer and served by the real server.
///
///     Content content;
///     content.Write("assets/texts/hello.txt", "Hello");
///     content.Pack();
///     Fetch(content.GetServer().GetUpdateUrl());
class Content {
public:
    /// Writes a source file, such as "game.json".
    Content& Write(std::string_view path, std::string_view text);
    /// Adds what would be awkward as files, each time before the packer's stages run.
    Content& Generate(std::function<void(pack::Package&)> generator);
    /// Throws pack::PackError. Pack again after a change to publish a new version.
    void Pack();

    /// Started on first use.
    serve::Server& GetServer();
    const std::string& GetAssetVersion() const { return assetVersion; }
    /// What the last pack said was read and left unused.
    const std::vector<std::string>& GetNotes() const { return notes; }

    std::string GetSourceFolder() const { return folder / "source"; }
    std::string GetOutputFolder() const { return folder / "output"; }
    std::string GetCdnFolder() const { return folder / "output/cdn"; }
    std::string GetBuiltinFolder() const { return folder / "output/builtin"; }
    /// For the client's persistent files.
    std::string GetDataFolder() const { return folder / "data"; }
    /// The path below the CDN folder of the first published file whose path begins and ends so; throws if there is
    /// none.
    std::string FindPublished(std::string_view prefix, std::string_view suffix = {}) const;

private:
    TempFolder folder;
    std::vector<std::function<void(pack::Package&)>> generators;
    std::string assetVersion;
    std::vector<std::string> notes;
    std::unique_ptr<serve::Server> server;
};

}  // namespace skiff::test
