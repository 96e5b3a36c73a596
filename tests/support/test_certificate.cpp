#include "tests/support/test_certificate.h"

#include <cstdlib>

namespace test {

bool makeLoopbackCertificate(const std::string& dir) {
    // An EC key: made in a millisecond, where an RSA key costs a test process most of a second.
    const std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                            " -days 2 -subj /CN=127.0.0.1"
                            " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                            dir + "/key.pem' -out '" + dir + "/cert.pem' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

} // namespace test
