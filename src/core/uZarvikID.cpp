#include "uZarvikID.h"

#include "Exceptions.h"

#include <QRandomGenerator>
#include <QSet>

#include <mutex>
#include <openssl/rand.h>

namespace {

constexpr int kLength = 15;
constexpr int kBase = 34;
constexpr qint64 kEpochDay = 41000; // 2012-04-01 as a day count since 1899-12-30
constexpr qint64 kUnitsPerDay = 1000000000;

struct Generator {
    std::mutex lock;
    std::function<QDateTime()> clock;
    // Every identifier handed out under the current stamp: the clock ticks in milliseconds, so
    // hundreds share a stamp and only their random part tells them apart.
    QString stamp;
    QSet<QString> sameStamp;
};

Generator& generator()
{
    static Generator g;
    return g;
}

// Units of 1e-9 day since 2012-04-01, truncated. Integer arithmetic keeps the truncation exact
// (a millisecond is 10^9 / 86400000 = 625/54 units). Times before the epoch count as 0 rather
// than giving a negative stamp that the base-34 writing cannot express.
qint64 stampOf(const QDateTime& moment)
{
    const qint64 day = QDate(1899, 12, 30).daysTo(moment.date()) - kEpochDay;
    const qint64 ms = moment.time().msecsSinceStartOfDay();
    if (day < 0)
        return 0;
    return day * kUnitsPerDay + ms * 625 / 54;
}

} // namespace

QString GerarIDCarimbo(const QDateTime& Momento)
{
    qint64 stamp = stampOf(Momento);
    QString text;
    while (stamp >= kBase) {
        text.prepend(QLatin1Char(ZarvikIDAlfabeto[stamp % kBase]));
        stamp /= kBase;
    }
    text.prepend(QLatin1Char(ZarvikIDAlfabeto[stamp]));
    return text;
}

QString GerarID()
{
    Generator& g = generator();
    const std::lock_guard<std::mutex> guard(g.lock);
    const QString stamp = GerarIDCarimbo(g.clock ? g.clock() : QDateTime::currentDateTime());
    if (stamp != g.stamp) {
        g.stamp = stamp;
        g.sameStamp.clear();
    }
    // The stamp has at most 13 digits, so at least two random characters follow: redrawing them
    // ends, and no identifier is handed out twice under one stamp.
    QString id;
    do {
        id = stamp;
        while (id.size() < kLength)
            id += QLatin1Char(ZarvikIDAlfabeto[QRandomGenerator::system()->bounded(kBase)]);
    } while (g.sameStamp.contains(id));
    g.sameStamp.insert(id);
    return id;
}

std::function<QDateTime()> setGerarIDClock(std::function<QDateTime()> clock)
{
    Generator& g = generator();
    const std::lock_guard<std::mutex> guard(g.lock);
    std::swap(g.clock, clock);
    return clock;
}

QString GerarChaveAPI()
{
    // bytes at or above 238 (7 * 34) are drawn again, so every character is equally likely
    constexpr int kLimite = 7 * kBase;
    QString chave;
    while (chave.size() < kLength) {
        unsigned char bytes[32];
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            throw mv::Exception(QStringLiteral("Não foi possível gerar a chave."));
        for (unsigned char b : bytes)
            if (b < kLimite && chave.size() < kLength)
                chave += QLatin1Char(ZarvikIDAlfabeto[b % kBase]);
    }
    return chave;
}
