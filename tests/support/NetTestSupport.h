/*
 * Generates a self-signed certificate with the openssl tool, starts a Python server script that is
 * given the certificate and key, and reads the port from the first line the script prints. The
 * constructor does this in order and blocks until it is done, so a test can call Url() straight
 * afterwards. Certificate, key and output file share one temporary folder that lasts as long as
 * the object.
 */
#pragma once
// A loopback server of servers.py with a self-signed certificate for
// "localhost" made for the test.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class LoopbackServer {
public:
    explicit LoopbackServer(const char* kind) {
        cert = dir.filePath("cert.pem");
        key = dir.filePath("key.pem");
        out = dir.filePath("out.txt");
        QProcess openssl;
        // -nodes leaves the key unencrypted, so nothing has to supply a passphrase.
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                  "-out", cert, "-days", "1", "-subj", "/CN=localhost",
                                  "-addext", "subjectAltName=DNS:localhost"});
        openssl.waitForFinished(60000);
        EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
        // Debian's own interpreter, which has the packaged SMTP server.
        const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        server.start(python, {QStringLiteral(QUILBA_SOURCE_DIR "/tests/core/net/servers.py"),
                                 QString::fromLatin1(kind), cert, key, out});
        // The port stays 0 when no output comes within 30 seconds, and becomes 0 when the line is
        // no number; the check below reports both.
        if (server.waitForReadyRead(30000)) port = server.readLine().trimmed().toInt();
        EXPECT_GT(port, 0) << server.readAllStandardError().toStdString();
    }
    ~LoopbackServer() {
        // End of input comes first, then a kill after three seconds; the last wait collects a
        // killed process before its QProcess is destroyed.
        server.closeWriteChannel();
        if (!server.waitForFinished(3000)) server.kill();
        server.waitForFinished(3000);
    }
    QString Url(const QString& scheme, const QString& path = QString()) const {
        return QStringLiteral("%1://localhost:%2%3").arg(scheme).arg(port).arg(path);
    }

    // Declared before server, so it is destroyed after it and the files outlast the process.
    QTemporaryDir dir;
    QString cert, key, out;
    QProcess server;
    int port = 0;
};
