#pragma once
// The tests' server certificate: made once per test process in a private temporary folder; the
// process trusts it by its fingerprint (ZM_SERVER_FINGERPRINT), as an installation would.

#include "ServerSettings.h"
#include "Tls.h"

#include <QDir>
#include <QTemporaryDir>

namespace testsupport {

struct TlsFiles {
    QString certificate;
    QString privateKey;
    QString fingerprint;
};

inline const TlsFiles& testTls()
{
    static const TlsFiles files = [] {
        static QTemporaryDir dir;
        TlsFiles f{dir.filePath(QStringLiteral("server.crt")), dir.filePath(QStringLiteral("server.key")), {}};
        mv::net::makeSelfSignedCertificate(f.certificate, f.privateKey, QStringLiteral("zm-test"));
        f.fingerprint = mv::net::certificateFingerprint(f.certificate);
        qputenv("ZM_SERVER_FINGERPRINT", f.fingerprint.toLatin1());
        return f;
    }();
    return files;
}

/// Gives the settings the tests' certificate.
inline void useTestTls(srv::ServerSettings& s)
{
    s.certificateFile = testTls().certificate;
    s.privateKeyFile = testTls().privateKey;
}

} // namespace testsupport
