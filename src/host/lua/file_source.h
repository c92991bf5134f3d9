#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::lua {

/// Where `require`, `dofile` and State::DoFile get their files. The one made last is the current
/// one, until it is disposed; with none, no file is found. This base reads from folders on disk.
class FileSource {
public:
    FileSource();
    virtual ~FileSource();
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    static FileSource* Current();

    /// Stops being the current source and forgets the search paths.
    virtual void Dispose();
    /// Frees the text of the file read last.
    virtual void UnloadTextAssets();
    /// The file's source or bytecode, valid until the next read. ".lua" may be left out.
    virtual std::optional<std::string_view> ReadFile(std::string_view fileName);
    /// What `require` adds to its message when the file is missing.
    virtual std::string FindFileError(std::string_view fileName) const;

    void AddSearchPath(std::string folder);

private:
    std::vector<std::string> searchPaths;
    std::string lastRead;
};

}  // namespace skiff::lua
