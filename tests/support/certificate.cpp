/*
 * Makes a throwaway self-signed certificate and key by running the openssl command, which must
 * therefore be installed; a non-zero exit becomes an exception.
 */
#include "support/certificate.h"

#include <cstdlib>
#include <stdexcept>

#include "host/base/format.h"

namespace skiff::test {

Certificate::Certificate(std::string_view subjectAltName) {
    const std::string command = Format(
        "openssl req -x509 -newkey ed25519 -nodes -subj /CN=peer -addext subjectAltName={0} -keyout '{1}' -out '{2}' "
        "2>/dev/null",
        subjectAltName, GetKeyPath(), GetPath());
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl made no certificate");
}

}  // namespace skiff::test
