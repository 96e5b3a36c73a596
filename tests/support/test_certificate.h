// A self-signed certificate for 127.0.0.1 made with the openssl command, for the in-process test
// servers.
#pragma once

#include <string>

namespace test {

// Writes dir/cert.pem and dir/key.pem; false when openssl fails.
bool makeLoopbackCertificate(const std::string& dir);

} // namespace test
