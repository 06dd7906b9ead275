// The upgrader on a 200 MiB archive from a loopback site: download, signature check and
// extraction of the program file.
// - Time: at most 2x the plain form (the same bytes fetched into memory with Qt Network, hashed
//   and verified with OpenSSL, the entry written with libzip), in the same run.
// - Memory: the process's peak at most 1.5x the archive's size above what it held before.
#include "Figures.h"

#include "UpgradeSignature.h"
#include "UpgradeSite.h"
#include "Zarvik.Melvane.AutoUpgrader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdio>

namespace {

// 200 MiB of program content (209,715,200 bytes); the archive's own size is measured separately
// into archiveSize.
constexpr qint64 kSize = qint64(200) * 1024 * 1024;
constexpr int kRuns = 3;
constexpr double kTimeLimit = 2.0;
constexpr double kMemoryLimit = 1.5;

// Returns the first number after field on the matching line of /proc/self/status, in kB as the
// file writes it, or 0 when no line matches; for example "VmHWM:   123456 kB" gives 123456.
qint64 statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The peak from here on (Linux resets the high-water mark on "5").
qint64 resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
    // The current RSS in bytes, which becomes the baseline the later VmHWM peak is measured
    // against.
    return statusKb("VmRSS:") * 1024;
}

// Collects the whole body in memory; the lambdas capture locals by reference, which holds because
// r is deleted before returning.
QByteArray get(QNetworkAccessManager& nam, const QString& url)
{
    QNetworkReply* r = nam.get(QNetworkRequest(QUrl(url)));
    QByteArray data;
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [&] {
        const QVariant n = r->header(QNetworkRequest::ContentLengthHeader);
        // Reserving the Content-Length once the headers arrive lets 200 MiB be appended without
        // repeated growth.
        if (n.isValid())
            data.reserve(n.toLongLong());
    });
    QObject::connect(r, &QNetworkReply::readyRead, r, [&] { data += r->readAll(); });
    QEventLoop loop;
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is entered only if the reply has not already finished; otherwise the quit signal
    // was already emitted and would never come again.
    if (!r->isFinished())
        loop.exec();
    // Takes any bytes that arrived after the last readyRead.
    data += r->readAll();
    delete r;
    return data;
}

// The plain form: fetch, hash, verify, write the entry.
bool plain(const upgradetest::UpgradeSite& site, const QByteArray& key, const QString& out)
{
    QNetworkAccessManager nam;
    const QString base = site.root() + QStringLiteral("/OUTRO/Default/OUTRO");
    const QByteArray sig = get(nam, base + QStringLiteral(".sig"));
    const QByteArray zipBytes = get(nam, base + QStringLiteral(".zip"));
    // The file name, channel "Default" and version 51 must match what main publishes, or verify
    // fails.
    const QByteArray text = mv::UpgradeSignature::signedText(QStringLiteral("OUTRO.bin"), QStringLiteral("Default"), 51, zipBytes);
    if (!mv::UpgradeSignature::verify(key, text, sig))
        return false;
    zip_error_t err;
    zip_error_init(&err);
    // A buffer source with freep 0 reads zipBytes in place without owning it, so zipBytes must
    // outlive za.
    zip_source_t* src = zip_source_buffer_create(zipBytes.constData(), zip_uint64_t(zipBytes.size()), 0, &err);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
    zip_file_t* zf = zip_fopen(za, "OUTRO.bin", 0);
    QFile f(out);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The entry is copied out in 1 MiB blocks.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (zip_int64_t n; (n = zip_fread(zf, block.data(), zip_uint64_t(block.size()))) > 0;)
        f.write(block.constData(), n);
    zip_fclose(zf);
    zip_discard(za);
    // Success means the written file has exactly kSize bytes.
    return f.size() == kSize;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Temporary files the process creates land in dir and are removed with it.
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    const QByteArray pem = upgradetest::newPrivateKey();
    const QString publicKey = upgradetest::publicKeyOf(pem);
    upgradetest::UpgradeSite site;
    qint64 archiveSize = 0;
    {
        // The random program lives only in this scope, so it is freed after publishing and does
        // not count in the later peaks; fillRange writes kSize / 4 32-bit words.
        QByteArray program(kSize, Qt::Uninitialized);
        QRandomGenerator gen(42);
        gen.fillRange(reinterpret_cast<quint32*>(program.data()), kSize / 4);
        const QByteArray zipBytes = upgradetest::makeZip({{QStringLiteral("OUTRO.bin"), program, false, true}});
        archiveSize = zipBytes.size();
        site.publish(QStringLiteral("OUTRO.bin"), QStringLiteral("Default"), 51, zipBytes, pem);
    }
    const QString program = dir.filePath(QStringLiteral("APP"));
    // An empty file at the path the upgrader is pointed at.
    QFile(program).open(QIODevice::WriteOnly);

    std::vector<double> ours, floor, ratios, memory;
    bool ok = true;
    for (int i = 0; i < kRuns; ++i) {
        const qint64 before = resetPeak();
        QElapsedTimer t;
        t.start();
        TMvAutoUpgrader upgrader;
        upgrader.RootURL = site.root();
        upgrader.TrustedPublicKey = publicKey;
        upgrader.ActiveUpdate = true;
        // 50 is below the published 51, so an update is offered.
        upgrader.CurrentVersion = 50;
        upgrader.Programa = program;
        upgrader.UpgradeFileName = QStringLiteral("OUTRO.bin");
        bool extracted = false;
        // extracted becomes true only if the callback sees a file of the full size.
        upgrader.OnReplaceUpgradeFile = [&](const QString& f) { extracted = QFileInfo(f).size() == kSize; };
        upgrader.OnError = [&](const mv::Exception& e) { std::printf("error: %s\n", qPrintable(e.message())); };
        upgrader.CheckUpdates(true);
        ours.push_back(double(t.nsecsElapsed()) / 1e6);
        // Peak bytes above the baseline divided by the archive's size; for example, a 50 MiB
        // baseline, a 300 MiB peak and a 200 MiB archive give 1.25.
        memory.push_back(double(statusKb("VmHWM:") * 1024 - before) / double(archiveSize));
        ok = ok && extracted;

        // The peak is reset before the plain form, but only its time is recorded.
        resetPeak();
        t.restart();
        ok = plain(site, mv::UpgradeSignature::decodePublicKey(publicKey), dir.filePath(QStringLiteral("plain.bin"))) && ok;
        floor.push_back(double(t.nsecsElapsed()) / 1e6);
        ratios.push_back(ours.back() / floor.back());
        QFile::remove(dir.filePath(QStringLiteral("plain.bin")));
    }
    const bench::Figures o = bench::figures(ours), f = bench::figures(floor), r = bench::figures(ratios),
                         m = bench::figures(memory);
    std::printf("archive of %.0f MiB\n", double(archiveSize) / 1048576.0);
    std::printf("update: ours %.0f / %.0f / %.0f ms, floor %.0f / %.0f / %.0f ms, ratio %.2f / %.2f / %.2f (limit %.1f on the median)\n",
                o.min, o.median, o.max, f.min, f.median, f.max, r.min, r.median, r.max, kTimeLimit);
    std::printf("peak memory above the start, in archives: %.2f / %.2f / %.2f (limit %.1f on the max)\n", m.min, m.median,
                m.max, kMemoryLimit);
    // The time limit applies to the median ratio, and the memory limit to the largest of the runs.
    ok = ok && r.median <= kTimeLimit && m.max <= kMemoryLimit;
    std::printf("%s\n", ok ? "within target" : "OVER TARGET");
    return ok ? 0 : 1;
}
