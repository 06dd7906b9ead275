#include "UpgradeSite.h"

#include "UpgradeSignature.h"

#include <QTemporaryDir>
#include <QFile>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace upgradetest {

// Holds the state that the handler thread and the test thread share; replies, log and
// stallsReleased are read and written only under mutex.
struct UpgradeSite::Impl {
    std::unique_ptr<httplib::Server> owned;
    bool tls = false;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::condition_variable released;
    // Once set it stays set, so every stall after releaseStalls returns at once.
    bool stallsReleased = false;
    QMap<QString, Reply> replies;
    QStringList log;

    void stall()
    {
        std::unique_lock lock(mutex);
        // wait_for releases the mutex while waiting, so put and requests keep working during a
        // stall.
        released.wait_for(lock, std::chrono::seconds(60), [this] { return stallsReleased; });
    }
};

UpgradeSite::UpgradeSite() : d(std::make_unique<Impl>())
{
    d->owned = std::make_unique<httplib::Server>();
    start();
}

UpgradeSite::UpgradeSite(const QString& certificateFile, const QString& keyFile) : d(std::make_unique<Impl>())
{
    d->owned = std::make_unique<httplib::SSLServer>(QFile::encodeName(certificateFile).constData(),
                                                    QFile::encodeName(keyFile).constData());
    d->tls = true;
    start();
}

void UpgradeSite::start()
{
    httplib::Server& server = *d->owned;
    if (!server.is_valid())
        throw std::runtime_error("the upgrade site's certificate or key is unusable");
    // The captured path is what follows /up/, so GET /up/Tool/beta/Tool.ver looks up
    // "Tool/beta/Tool.ver". Every request is logged, whether it is found or not.
    server.Get(R"(/up/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
        const QString path = QString::fromStdString(req.matches[1].str());
        Reply reply;
        bool found = false;
        {
            std::lock_guard lock(d->mutex);
            d->log << path;
            if (d->replies.contains(path)) {
                // The reply is copied under the lock and served after the lock is dropped.
                reply = d->replies.value(path);
                found = true;
            }
        }
        if (!found) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        res.status = reply.status;
        // The body is shared with the providers, which httplib calls after this handler returns.
        auto body = std::make_shared<QByteArray>(reply.body);
        switch (reply.kind) {
        case Reply::Kind::Plain:
            res.set_content_provider(static_cast<size_t>(body->size()), "application/octet-stream",
                                     [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // Writes at most 1 MiB per call; httplib calls again with
                                         // the next offset until the declared length has been
                                         // sent.
                                         const size_t n = std::min<size_t>(length, 1 << 20);
                                         sink.write(body->constData() + offset, n);
                                         return true;
                                     });
            break;
        case Reply::Kind::NoLength:
            // Sends no Content-Length: 4096-byte chunks go out until the offset reaches the body's
            // end, and then done() ends the stream.
            res.set_chunked_content_provider("application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
                if (offset >= static_cast<size_t>(body->size())) {
                    sink.done();
                    return true;
                }
                const size_t n = std::min<size_t>(static_cast<size_t>(body->size()) - offset, 4096);
                sink.write(body->constData() + offset, n);
                return true;
            });
            break;
        case Reply::Kind::Stall:
            // Blocks this server thread until release or timeout, then answers 500.
            d->stall();
            res.status = 500;
            break;
        case Reply::Kind::Trickle: {
            // Each piece is size / chunks + 1, and at least 1. For example, 10000 bytes in 4
            // chunks gives 2501-byte pieces: four writes, each preceded by the delay.
            const size_t piece = std::max<size_t>(1, static_cast<size_t>(body->size()) / static_cast<size_t>(reply.trickleChunks) + 1);
            const int ms = reply.trickleMs;
            res.set_content_provider(static_cast<size_t>(body->size()), "application/octet-stream",
                                     [body, piece, ms](size_t offset, size_t length, httplib::DataSink& sink) {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                                         sink.write(body->constData() + offset, std::min(length, piece));
                                         return true;
                                     });
            break;
        }
        case Reply::Kind::Announce: {
            Impl* impl = d.get();
            // Announces `announced` bytes, sends 4096 zeros and blocks, then returns false so
            // httplib drops the connection and the client gets a short body.
            res.set_content_provider(static_cast<size_t>(reply.announced), "application/octet-stream",
                                     [impl](size_t, size_t, httplib::DataSink& sink) {
                                         static const char zeros[4096] = {};
                                         sink.write(zeros, sizeof zeros);
                                         impl->stall();
                                         return false;
                                     });
            break;
        }
        }
    });
    // The system picks a free loopback port; 0 or below means binding failed.
    d->port = server.bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        throw std::runtime_error("no port for the upgrade site");
    d->thread = std::thread([this] { d->owned->listen_after_bind(); });
    // a stop() before the loop runs would be lost, and the join would never return
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

UpgradeSite::~UpgradeSite()
{
    // Stalls are released first so blocked handlers return; otherwise stop and join could wait up
    // to sixty seconds on each stall.
    releaseStalls();
    d->owned->stop();
    if (d->thread.joinable())
        d->thread.join();
}

int UpgradeSite::port() const
{
    return d->port;
}

QString UpgradeSite::root() const
{
    return QStringLiteral("%1://127.0.0.1:%2/up").arg(d->tls ? QStringLiteral("https") : QStringLiteral("http")).arg(d->port);
}

void UpgradeSite::put(const QString& path, const Reply& reply)
{
    std::lock_guard lock(d->mutex);
    // A second put on the same path replaces the first reply.
    d->replies.insert(path, reply);
}

void UpgradeSite::remove(const QString& path)
{
    std::lock_guard lock(d->mutex);
    d->replies.remove(path);
}

QStringList UpgradeSite::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->log;
}

void UpgradeSite::clearRequests()
{
    std::lock_guard lock(d->mutex);
    d->log.clear();
}

void UpgradeSite::releaseStalls()
{
    {
        std::lock_guard lock(d->mutex);
        d->stallsReleased = true;
    }
    d->released.notify_all();
}

void UpgradeSite::publish(const QString& fileName, const QString& channel, int build, const QByteArray& archive,
                          const QByteArray& privateKeyPem)
{
    // The name is cut at its last dot unless that dot is first. "Tool.exe" on channel "beta" at
    // build 12 gives Tool/beta/Tool.ver holding "12\n", plus Tool/beta/Tool.zip and
    // Tool/beta/Tool.sig; ".cfg" keeps its full name.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    const QString folder = base + QLatin1Char('/') + channel + QLatin1Char('/');
    put(folder + base + QStringLiteral(".ver"), QByteArray::number(build) + '\n');
    put(folder + base + QStringLiteral(".zip"), archive);
    // signedText is given the full file name, not the base.
    const QByteArray text = mv::UpgradeSignature::signedText(fileName, channel, build, archive);
    put(folder + base + QStringLiteral(".sig"), mv::UpgradeSignature::sign(privateKeyPem, text) + '\n');
}

QByteArray newPrivateKey()
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key)
        throw std::runtime_error("no Ed25519 key");
    BIO* bio = BIO_new(BIO_s_mem());
    // The key is written as PEM with no cipher and no passphrase.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The bytes are copied before BIO_free releases the buffer that data points into.
    QByteArray pem(data, static_cast<qsizetype>(size));
    BIO_free(bio);
    EVP_PKEY_free(key);
    return pem;
}

QString publicKeyOf(const QByteArray& privateKeyPem)
{
    return mv::UpgradeSignature::publicKeyOf(privateKeyPem);
}

namespace {

// A source of n zero bytes for libzip, made as they are read.
struct Zeros {
    qint64 size;
    qint64 at = 0;
};

// This libzip callback makes zeros on demand, so a large entry needs no buffer of that size. OPEN
// rewinds so the source can be read again, READ returns 0 once size bytes have been given, and
// FREE deletes the state, which libzip owns from zip_source_function on.
zip_int64_t zerosCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* z = static_cast<Zeros*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        z->at = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t n = std::min<zip_uint64_t>(len, static_cast<zip_uint64_t>(z->size - z->at));
        std::memset(data, 0, n);
        z->at += static_cast<qint64>(n);
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = static_cast<zip_uint64_t>(z->size);
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        delete z;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

} // namespace

QByteArray makeZip(const QList<ZipEntry>& entries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    int err = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!zip)
        throw std::runtime_error("zip_open");
    // zip_source_buffer does not copy, and libzip reads sources at zip_close, so every entry's
    // bytes are kept alive in `keep` until then.
    std::vector<std::shared_ptr<QByteArray>> keep;
    for (const ZipEntry& e : entries) {
        keep.push_back(std::make_shared<QByteArray>(e.data));
        // A positive zeros count replaces the entry's data with that many zero bytes.
        zip_source_t* src = e.zeros > 0 ? zip_source_function(zip, zerosCallback, new Zeros{e.zeros})
                                        : zip_source_buffer(zip, keep.back()->constData(),
                                                            static_cast<zip_uint64_t>(keep.back()->size()), 0);
        const zip_int64_t index = zip_file_add(zip, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            throw std::runtime_error(zip_strerror(zip));
        }
        // The Unix mode goes in the high 16 bits of the external attributes: a symlink entry gets
        // 0777, a regular file 0755.
        const zip_uint32_t mode = e.symlink ? (S_IFLNK | 0777) : (S_IFREG | 0755);
        zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, mode << 16);
        if (e.stored)
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(zip) != 0)
        throw std::runtime_error("zip_close");
    // The archive is written as a file in a temporary folder and read back whole; the folder is
    // removed when dir goes out of scope.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace upgradetest
