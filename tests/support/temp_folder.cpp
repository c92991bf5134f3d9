#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/base/files.h"

namespace skiff::test {

TempFolder::TempFolder() : path(testing::TempDir() + "skiff-XXXXXX") {
    if (!mkdtemp(path.data())) throw std::runtime_error("cannot make " + path);
}

TempFolder::~TempFolder() {
    host::RemoveFolder(path);
}

std::string TempFolder::Write(std::string_view relative, std::string_view content) const {
    std::string file = *this / relative;
    if (!host::WriteTextFile(file, content)) throw std::runtime_error("cannot write " + file);
    return file;
}

}  // namespace skiff::test
