#pragma once
// Self-signed certificates made once per test program with the openssl command: one for
// 127.0.0.1 (its name in the subject and as an IP address), one for another host name.
#include <string>

#include "tests/support/LoopbackPeer.h"

namespace nettest {

struct TlsTestCertificates {
    std::string dir;
    std::string loopbackCert;
    std::string loopbackKey;
    std::string otherHostCert;
    std::string otherHostKey;
    bool ok = false;

    static const TlsTestCertificates& get()
    {
        static TlsTestCertificates certificates;
        return certificates;
    }

    ~TlsTestCertificates()
    {
        if (!dir.empty()) {
            zvtest::removeTree(dir);
        }
    }

private:
    TlsTestCertificates()
    {
        dir = zvtest::makeTempDir("zv-tls-");
        ok = !dir.empty() &&
             zvtest::makeSelfSignedCertificate(dir, "loopback", "127.0.0.1", "IP:127.0.0.1", &loopbackCert,
                                               &loopbackKey) &&
             zvtest::makeSelfSignedCertificate(dir, "other", "other-host.invalid", "DNS:other-host.invalid",
                                               &otherHostCert, &otherHostKey);
    }
};

} // namespace nettest
