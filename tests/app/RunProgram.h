#pragma once

// A program run to its end as a subprocess without a display.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>

namespace zelk::test {

struct Finished {
    int status; // the exit code of a normal exit, else -1
    std::string out;
    std::string err;
};

// `environment` without a display.
inline QProcessEnvironment
offscreen(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment()) {
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

// Runs `program` in `environment` (offscreen) and kills it when it has not ended in a minute.
inline Finished
run(const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(offscreen(environment));
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {-1, {}, "did not end"};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

} // namespace zelk::test
