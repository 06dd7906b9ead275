#pragma once
// A loopback upgrade site for the tests: a cpp-httplib server on a free port that serves what a
// test puts there, misbehaves on request (404, no length, a stall, a trickle) and logs every
// path asked for. Also throwaway Ed25519 keys and ZIP archives built with libzip.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace upgradetest {

/// How a path answers.
struct Reply {
    enum class Kind { Plain, NoLength, Stall, Trickle, Announce };
    QByteArray body;
    Kind kind = Kind::Plain;
    int status = 200;
    int trickleChunks = 8;   ///< Trickle: pieces, one every trickleMs
    int trickleMs = 250;
    qint64 announced = 0;    ///< Announce: the Content-Length sent, then a stall
};

class UpgradeSite {
public:
    UpgradeSite();
    /// Over TLS with that certificate and key (PEM files).
    UpgradeSite(const QString& certificateFile, const QString& keyFile);
    ~UpgradeSite();

    int port() const;
    /// "http://127.0.0.1:<port>/up" ("https://" over TLS)
    QString root() const;
    /// Serves `reply` at `path` (below the root, e.g. "APP/Default/APP.ver").
    void put(const QString& path, const Reply& reply);
    void put(const QString& path, const QByteArray& body) { put(path, Reply{body}); }
    void remove(const QString& path);
    /// The paths asked for, below the root, in order.
    QStringList requests() const;
    void clearRequests();
    /// Ends every stalled reply (the destructor does it too).
    void releaseStalls();

    /// Puts APP.ver, APP.zip and APP.sig for that build, signed for (name, channel, build).
    void publish(const QString& fileName, const QString& channel, int build, const QByteArray& archive,
                 const QByteArray& privateKeyPem);

private:
    void start();
    struct Impl;
    std::unique_ptr<Impl> d;
};

/// A fresh Ed25519 private key (PEM) and its base64 public key.
QByteArray newPrivateKey();
QString publicKeyOf(const QByteArray& privateKeyPem);

struct ZipEntry {
    QString name;
    QByteArray data;
    bool symlink = false;
    bool stored = false; ///< no compression
    qint64 zeros = 0;    ///< when set, the data is that many zero bytes, made while writing
};
QByteArray makeZip(const QList<ZipEntry>& entries);

} // namespace upgradetest
