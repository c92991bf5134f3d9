#pragma once

#include "support/temp_folder.h"

namespace skiff::test {

/// A self-signed certificate and its key, as PEM files. Trust it by making it the CA file.
class Certificate {
public:
    /// For example "DNS:localhost" or "IP:127.0.0.1".
    explicit Certificate(std::string_view subjectAltName);

    std::string GetPath() const { return folder / "certificate.pem"; }
    std::string GetKeyPath() const { return folder / "key.pem"; }

private:
    TempFolder folder;
};

}  // namespace skiff::test
