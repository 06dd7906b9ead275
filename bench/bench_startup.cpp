// Start-up to the login window against its floor, a plain Qt dialog process: both are started as
// processes, in turns, each timed from its start to the line it prints when its window is first
// painted (offscreen). The program prints it when ZM_BENCH_LOGIN is set; the floor is this
// executable run with --dialogo, a QApplication and a QDialog of the login's size with its fields.
// Figures are min/median/max of several runs; exits non-zero when the median ratio is over 1.3.

#include "Figures.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <vector>

using bench::Figures;
using bench::figures;

namespace {

constexpr int kRuns = 9;
constexpr double kLimit = 1.3;
constexpr int kTimeoutMs = 30000;

/// Ends the process at its window's first paint, saying so on stdout.
class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            std::fputs("login\n", stdout);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }
};

int plainDialog(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.resize(430, 522);
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Chave"), new QLineEdit);
    form->addRow(QStringLiteral("Usuário"), new QLineEdit);
    auto* password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Senha"), password);
    layout->addWidget(new QLabel(QStringLiteral("Login")));
    layout->addLayout(form);
    layout->addWidget(new QPushButton(QStringLiteral("Entrar")));
    FirstPaint watch;
    dialog.installEventFilter(&watch);
    return dialog.exec();
}

/// Milliseconds from starting `program` to its "login" line; negative when it never came.
double timeToLogin(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    double ms = -1;
    QByteArray out;
    while (t.elapsed() < kTimeoutMs && p.state() != QProcess::NotRunning) {
        if (p.waitForReadyRead(100))
            out += p.readAllStandardOutput();
        if (out.contains("login\n")) {
            ms = double(t.nsecsElapsed()) / 1e6;
            break;
        }
    }
    if (out.isEmpty() || !out.contains("login\n"))
        out += p.readAllStandardOutput();
    if (ms < 0 && out.contains("login\n"))
        ms = double(t.nsecsElapsed()) / 1e6;
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--dialogo") == 0)
        return plainDialog(argc, argv);
    QCoreApplication app(argc, argv);
    // Both start with nothing of the user's: an empty home and configuration.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("ZM_BENCH_LOGIN"), QStringLiteral("1"));
    const QString self = QCoreApplication::applicationFilePath();
    const QString program = QStringLiteral(ZM_PROGRAM_PATH);

    // Once each to warm the page cache, then in turns.
    if (timeToLogin(self, {QStringLiteral("--dialogo")}, env) < 0 || timeToLogin(program, {}, env) < 0) {
        std::printf("start-up: a process never showed its window (%s)\nOVER TARGET\n", qPrintable(program));
        return 1;
    }
    std::vector<double> floorMs, programMs, ratios;
    for (int i = 0; i < kRuns; ++i) {
        const double f = timeToLogin(self, {QStringLiteral("--dialogo")}, env);
        const double p = timeToLogin(program, {}, env);
        if (f < 0 || p < 0) {
            std::printf("start-up: a process never showed its window\nOVER TARGET\n");
            return 1;
        }
        floorMs.push_back(f);
        programMs.push_back(p);
        ratios.push_back(p / f);
    }
    const Figures pf = figures(programMs), ff = figures(floorMs), rf = figures(ratios);
    std::printf("start-up to the login window: program %.1f / %.1f / %.1f ms, floor (a plain Qt dialog process) "
                "%.1f / %.1f / %.1f ms (min / median / max)\n",
                pf.min, pf.median, pf.max, ff.min, ff.median, ff.max);
    std::printf("start-up ratio: %.2f / %.2f / %.2f (limit %.1f on the median)\n", rf.min, rf.median, rf.max, kLimit);
    const bool ok = rf.median <= kLimit;
    std::printf("%s\n", ok ? "within target" : "OVER TARGET");
    return ok ? 0 : 1;
}
