#include "tests/support/test_certificate.h"

#include <cstdlib>

namespace test {

bool makeLoopbackCertificate(const std::string& dir) {
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                            " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                            dir + "/key.pem' -out '" + dir + "/cert.pem' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

} // namespace test
